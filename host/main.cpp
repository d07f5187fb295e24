// mbrtu-host: what the panel runtime does with the driver, on a command line.
#include <string>
#include <vector>

#include "host/commands/commands.h"

int main(int argc, char** argv) { return mbrtu::host::HostMain(std::vector<std::string>(argv + 1, argv + argc), nullptr); }
