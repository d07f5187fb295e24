// The folder of the running program.
#pragma once

#include <string>

namespace mbrtu::host {

// The folder the running program lives in, with a trailing separator.
std::string ProgramFolder();

}  // namespace mbrtu::host
