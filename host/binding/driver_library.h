// Loading the driver library and finding its one export.
#pragma once

#include <string>

#include "mbrtu/abi.h"

namespace mbrtu::host {

class DriverLibrary {
public:
    // path empty: the library beside the host, then in ../driver/ (the
    // build), then, on Linux, in the plugin folder it is installed in
    // (../lib/<multiarch>/mbrtu/ from the host's bin/).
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
