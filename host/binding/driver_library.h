// Loading the driver library and finding its one export.
#pragma once

#include <string>
#include <vector>

#include "mbrtu/abi.h"

namespace mbrtu::host {

// Where a host in programFolder (with its trailing separator) looks for the
// driver, in order: on Linux first the plugin folder it is installed in
// (../lib/<multiarch>/mbrtu/ from the host's bin/), so that an installed host
// loads the packaged driver whatever else lies beside it; then the library
// beside the host, then ../driver/ (a build tree, which has no plugin folder).
std::vector<std::string> DriverPlaces(const std::string& programFolder);

class DriverLibrary {
public:
    // path empty: the first of DriverPlaces(ProgramFolder()) that exists.
    // Throws HostError (Setup) saying what was tried.
    explicit DriverLibrary(const std::string& path);
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    PlcInitFn Init() const { return init_; }
    const std::string& Path() const { return path_; }

private:
    void* module_ = nullptr;
    PlcInitFn init_ = nullptr;
    std::string path_;
};

}  // namespace mbrtu::host
