// Where the host tests find the driver built in this tree.
#pragma once

#include <string>

namespace mbrtu::host {

inline std::string DriverPath()
{
#if defined(_WIN32)
    // The tests run under Wine, where the build tree is on drive Z:.
    std::string path = std::string("Z:") + MBRTU_DRIVER_PATH;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
#else
    return MBRTU_DRIVER_PATH;
#endif
}

}  // namespace mbrtu::host
