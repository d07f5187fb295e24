// Where the running program lives: the driver and the simulator are looked for beside it.
#include "host/base/program_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace mbrtu::host {

std::string ProgramFolder()
{
#if defined(_WIN32)
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, n);
    const auto slash = full.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : full.substr(0, slash + 1);
#else
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string full(path, static_cast<std::size_t>(n));
    return full.substr(0, full.find_last_of('/') + 1);
#endif
}

}  // namespace mbrtu::host
