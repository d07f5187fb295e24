// dlopen or LoadLibrary, then the address of PLC_Init; nothing else is looked up.
#include "host/binding/driver_library.h"

#include "host/base/errors.h"
#include "host/base/program_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace mbrtu::host {
namespace {

#if !defined(_WIN32) && !defined(MBRTU_DRIVER_DIR_FROM_BIN)
#error "MBRTU_DRIVER_DIR_FROM_BIN: the installed driver's folder from bin/, set by the install rules"
#endif

#if defined(_WIN32)
constexpr const char* LibraryName = "mbrtu.dll";
constexpr const char* Separator = "\\";
#else
constexpr const char* LibraryName = "libmbrtu.so";
constexpr const char* Separator = "/";
#endif

// Tests presence only. A folder or an unreadable file also counts, and then fails when it is
// loaded.
bool Exists(const std::string& path)
{
#if defined(_WIN32)
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    return access(path.c_str(), F_OK) == 0;
#endif
}

std::string LoadError()
{
#if defined(_WIN32)
    return "error " + std::to_string(GetLastError());
#else
    // dlerror gives null when no error is pending, and reading it clears it, so it is called once
    // and the result kept.
    const char* text = dlerror();
    return text ? text : "unknown error";
#endif
}

}  // namespace

// Lists the places in the order they are tried. File names are appended directly, so programFolder
// must end with a separator, as ProgramFolder's result does: "/a/bin/" gives "/a/bin/libmbrtu.so"
// and then "/a/bin/../driver/libmbrtu.so".
std::vector<std::string> DriverPlaces(const std::string& programFolder)
{
    std::vector<std::string> places;
#if !defined(_WIN32)
    places.push_back(programFolder + MBRTU_DRIVER_DIR_FROM_BIN + Separator + LibraryName);
#endif
    places.push_back(programFolder + LibraryName);
    places.push_back(programFolder + ".." + Separator + "driver" + Separator + LibraryName);
    return places;
}

// A given path is the only candidate; the usual places are searched only when it is empty. The
// first file that exists decides: if it does not load, the constructor throws and does not go on
// to the next place.
DriverLibrary::DriverLibrary(const std::string& path)
{
    const std::vector<std::string> candidates = path.empty() ? DriverPlaces(ProgramFolder()) : std::vector<std::string>{path};

    for (const std::string& candidate : candidates) {
        if (!Exists(candidate)) continue;
#if defined(_WIN32)
        // The driver's own folder is searched for the libraries it needs (Tockwell.dll).
        HMODULE module = LoadLibraryExA(candidate.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module == nullptr) FailSetup("cannot load driver " + candidate + ": " + LoadError());
        module_ = module;
        init_ = reinterpret_cast<PlcInitFn>(reinterpret_cast<void*>(GetProcAddress(module, "PLC_Init")));
#else
        // RTLD_NOW makes an unresolved symbol fail here and not at some later call; RTLD_LOCAL
        // keeps the driver's symbols from resolving those of libraries loaded afterwards.
        module_ = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module_ == nullptr) FailSetup("cannot load driver " + candidate + ": " + LoadError());
        init_ = reinterpret_cast<PlcInitFn>(dlsym(module_, "PLC_Init"));
#endif
        path_ = candidate;
        if (init_ == nullptr) FailSetup("driver " + candidate + " has no PLC_Init export: not an mbrtu driver");
        return;
    }

    // Reached only when no candidate exists, so the message can list each path that was tried.
    std::string tried;
    for (const std::string& candidate : candidates) tried += (tried.empty() ? "" : ", ") + candidate;
    FailSetup(path.empty() ? "driver not found (looked for " + tried + "); build it or give --driver PATH"
                           : "driver not found: " + tried);
}

// Unloading makes the PLC_Init pointer and the driver's table entries invalid. A Device bound
// through them calls close in its destructor, so it must be destroyed before this object.
DriverLibrary::~DriverLibrary()
{
    if (module_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module_));
#else
    dlclose(module_);
#endif
}

}  // namespace mbrtu::host
