// The platform layer as tests see it: every call is logged, nothing reaches an OS.
#include "platform/platform.h"
#include "tests/support/event_log.h"

#include <cstdio>

namespace mbrtu::test {

// Built on the first call, so it exists however early a caller runs. All tests in the process
// share it, and entries stay until someone clears them, as TestDevice's constructor does.
std::vector<Event>& TheLog()
{
    static std::vector<Event> log;
    return log;
}

PlatformScript& ThePlatform()
{
    static PlatformScript script;
    return script;
}

std::string Describe(const Event& e)
{
    static const char* const names[] = {"Prepare", "BracketOpen", "BracketClose", "Send",     "Receive",
                                        "Sleep",   "PurgeRx",     "PurgeTx",      "LineSpeed"};
    // The event type is the index, so the names must stand in the order of the enum's values.
    std::string s = names[e.type];
    s += "(" + std::to_string(e.value);
    for (uint8_t b : e.bytes) {
        // Room for a space, two hex digits and the terminating zero.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        s += hex;
    }
    return s + ")";
}

std::string Describe(const std::vector<Event>& events)
{
    std::string s;
    for (const auto& e : events) s += Describe(e) + "\n";
    return s;
}

}  // namespace mbrtu::test

namespace mbrtu::platform {

void PurgeLine(PlcCommHandle handle, uint32_t what)
{
    test::ThePlatform().lastHandle = reinterpret_cast<uintptr_t>(handle);
    // The two flags are tested separately: a call with both logs two events, receive before
    // transmit.
    if (what & PurgeRxClear) test::TheLog().push_back({test::Event::PurgeRx, {}, 0});
    if (what & PurgeTxClear) test::TheLog().push_back({test::Event::PurgeTx, {}, 0});
}

bool SetLineSpeed(PlcCommHandle handle, uint32_t bitsPerSecond)
{
    test::ThePlatform().lastHandle = reinterpret_cast<uintptr_t>(handle);
    // A scripted failure still records the handle but leaves no event in the log.
    if (!test::ThePlatform().lineStateReadable) return false;
    test::TheLog().push_back({test::Event::LineSpeed, {}, bitsPerSecond});
    return true;
}

void HostSleep(uint32_t value) { test::TheLog().push_back({test::Event::Sleep, {}, value}); }

}  // namespace mbrtu::platform
