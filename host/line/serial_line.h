// The serial port the host owns: opened and configured here, handed to the
// driver only through the port operations and the communications handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/line/line.h"

namespace mbrtu::host {

class SerialLine final : public Line {
public:
    // Opens and configures the port. Settings the port refuses but can do
    // without (parity or character size on a pseudo-terminal) are left out and
    // named in notes; anything else that fails throws HostError (Setup).
    static std::unique_ptr<SerialLine> Open(const std::string& path, const LineSettings& settings,
                                            std::vector<std::string>& notes);
    ~SerialLine() override;

    int DiscardPending() override;
    int DiscardUntilQuiet(int quietMs) override;
    std::string SpeedText() const override;
    PlcCommHandle Handle() const override;
    bool Gone() const override;

protected:
    int Write(const uint8_t* bytes, int length) override;
    int Read(uint8_t* bytes, int length, Clock::time_point deadline) override;

private:
    SerialLine(std::string path, intptr_t native, const LineTiming& timing) : Line(std::move(path), timing), native_(native) {}
#ifdef _WIN32
    // Notes a failed call whose error says the device is no longer there.
    void NoteError(unsigned long error);
    bool gone_ = false;
#endif
    intptr_t native_;
};

}  // namespace mbrtu::host
