// One ordered log of everything the driver did to the port and the platform,
// so that tests can check the exact order of sends, receives, sleeps and purges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mbrtu::test {

struct Event {
    enum Type { Prepare, BracketOpen, BracketClose, Send, Receive, Sleep, PurgeRx, PurgeTx, LineSpeed };
    Type type;
    std::vector<uint8_t> bytes;  // Send: the frame; Receive: what was delivered
    int64_t value = 0;           // Prepare: argument; Receive: bytes asked for; Sleep: value; LineSpeed: speed
    bool operator==(const Event&) const = default;
};

std::string Describe(const Event& e);
std::string Describe(const std::vector<Event>& events);

// The log the recording platform writes to; scripted ports write here too.
std::vector<Event>& TheLog();

// Platform behaviour the tests can set.
struct PlatformScript {
    bool lineStateReadable = true;  // false: SetLineSpeed fails to read the settings
    uintptr_t lastHandle = 0;       // the handle of the last platform call
};
PlatformScript& ThePlatform();

}  // namespace mbrtu::test
