#include <string>
#include <vector>

#include "host/line/simulator.h"

namespace mbrtu::host {

std::vector<std::string> EmbeddedSimulatorArguments(int defaultStation)
{
    constexpr int LastEmbeddedStation = 16;
    constexpr int LastSimulatedStation = 247;
    std::string stations = "1-" + std::to_string(LastEmbeddedStation);
    if (defaultStation > LastEmbeddedStation && defaultStation <= LastSimulatedStation) {
        stations += "," + std::to_string(defaultStation);
    }
    return {"--stations", stations, "--identity",
            std::string("mbrtu,mbrtu-sim,") + MBRTU_VERSION + ",,Modbus RTU slave simulator"};
}

}  // namespace mbrtu::host
