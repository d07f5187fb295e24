// What the build writes from the option table: the man page's list of
// options and the bash completion the package installs.
#pragma once

#include <string>
#include <string_view>

namespace mbrtu::host {

// The body of the man page's OPTIONS section, in roff: one .TP entry an option.
std::string ManPageOptions();
// A bash completion script: the commands, the options each takes, the
// words a value may be and files where a value is a path.
std::string BashCompletion();

// "man-options" or "complete-bash"; throws HostError (BadInput) for another.
std::string GeneratedText(std::string_view what);

}  // namespace mbrtu::host
