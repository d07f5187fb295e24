// The simulator is a Linux program: on Windows the host needs a real port.
#include "host/base/errors.h"
#include "host/line/simulator.h"

namespace mbrtu::host {

Simulator::Simulator(const std::string& /*path*/, const std::vector<std::string>& /*arguments*/)
{
    FailSetup("no --port given: give --port COMn (the simulator runs on Linux, at the far end of a COM port)");
}

Simulator::~Simulator() = default;

}  // namespace mbrtu::host
