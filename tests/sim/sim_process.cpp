/*
 * Puts the simulator's path, a macro set by the build, before a test's arguments and hands that
 * command to ChildProcess, allowing 20 seconds for the first line, or to test::Run, whose outcome
 * it repacks as a SimRun.
 */
#include "sim_process.h"

namespace mbrtu::testing {
namespace {

constexpr int FirstLineMs = 20000;

std::vector<std::string> Command(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{SimProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

const char* SimProgram() { return MBRTU_SIM_PROGRAM; }

bool SimProcess::Start(const std::vector<std::string>& args, bool keepErrors)
{
    return ChildProcess::Start(Command(args), keepErrors, FirstLineMs);
}

SimRun RunSim(const std::vector<std::string>& args, int waitMs)
{
    const test::Outcome o = test::Run(Command(args), waitMs);
    return SimRun{o.status, o.err, o.out};
}

}  // namespace mbrtu::testing
