// What every line does alike: the silences before a request, the echo check,
// and choosing the kind of line from the port's name.
#include "host/line/line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include "host/base/errors.h"
#include "host/line/serial_line.h"
#include "host/line/stop_request.h"
#include "host/line/tcp_line.h"
#include "modbus/crc.h"

namespace mbrtu::host {
namespace {

constexpr int EchoShownBytes = 16;

std::string Milliseconds(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", ms);
    return text;
}

std::string Hex(const uint8_t* bytes, int length)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < length && i < EchoShownBytes; ++i) {
        if (i > 0) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    if (length > EchoShownBytes) text += " ...";
    return text.empty() ? "nothing" : text;
}

}  // namespace

void Line::BeginAccess()
{
    ClearFault();
    try {
        PrepareAccess();
    } catch (const std::exception& e) {
        SetFault(LineFault::NotReady, Path() + " could not be made ready for this access: " + e.what());
    } catch (...) {
        SetFault(LineFault::NotReady, Path() + " could not be made ready for this access, for a reason it did not give");
    }
}

void Line::SetNoteSink(std::function<void(const std::string&)> sink)
{
    notes_ = std::move(sink);
    if (timing_.frameGapMs > 0 || timing_.turnaroundMs > 0) {
        Note("frame gap " + Milliseconds(timing_.frameGapMs) + (timing_.gapAuto ? " (auto)" : "") + ", turnaround " +
             Milliseconds(timing_.turnaroundMs) + ", after the previous frame's last byte");
    }
    if (echo_) Note("echo: every request is read back and checked before its reply");
}

void Line::WaitForSilence() const
{
    const double ms = std::max(timing_.frameGapMs, lastWasReply_ ? timing_.turnaroundMs : 0.0);
    if (ms <= 0) return;
    const auto due = lastFrameEnd_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    // The gap is a least, not a most: a sleep that ends late only lengthens it.
    // A stop ends it at once; the send that follows then sends nothing.
    (void)SleepUnlessStopped(due);
}

int Line::Send(const uint8_t* bytes, int length)
{
    WaitForSilence();
    if (StopRequested()) return 0;
    ++framesSent_;
    const int sent = Write(bytes, length);
    // On a serial port the write returns when the bytes are queued; the last
    // of them leaves about a character time each later.
    lastFrameEnd_ =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(timing_.LeavesWithinMs(sent)));
    lastWasReply_ = false;
    if (sent == length && echo_ && !EchoMatches(bytes, length)) return 0;
    return sent;
}

bool Line::EchoMatches(const uint8_t* bytes, int length)
{
    std::vector<uint8_t> echo(static_cast<std::size_t>(length));
    const LineFault faultBefore = FaultKind();
    const int got = ReadAll(echo.data(), length, Deadline());
    if (got == length && std::memcmp(echo.data(), bytes, static_cast<std::size_t>(length)) == 0) {
        lastFrameEnd_ = Clock::now();
        return true;
    }
    // A line that went down while the echo came says so itself; a stop is no fault of the line.
    if (FaultKind() != faultBefore || StopRequested()) return false;
    // Nothing at all, or in its place a whole frame with a good CRC: the
    // station's reply, on a line that does not echo.
    constexpr int LeastFrame = 4;
    const bool replyInstead =
        got >= LeastFrame &&
        CrcMatches(std::span<const uint8_t>(echo.data(), static_cast<std::size_t>(got)), static_cast<std::size_t>(got - 2));
    if (got == 0 || replyInstead) {
        SetFault(LineFault::NoEcho, "the adapter gave no echo: sent " + Hex(bytes, length) +
                                        (got == 0 ? " and nothing came back before the reply time-out"
                                                  : " and what came back, " + Hex(echo.data(), got) +
                                                        ", is a whole frame of its own (the reply)") +
                                        "; leave out --echo for an adapter that does not echo");
    } else {
        SetFault(LineFault::EchoDiffers,
                 "echo differs: sent " + Hex(bytes, length) + ", the line gave back " + Hex(echo.data(), got));
    }
    // The station may still answer what it heard: its reply must not pass
    // for the answer to the next request.
    const int dropped = DiscardUntilQuiet(TimeoutMs());
    if (dropped > 0) Note("discarded " + std::to_string(dropped) + " bytes after an echo that differs");
    lastFrameEnd_ = Clock::now();
    return false;
}

int Line::ReadAll(uint8_t* bytes, int length, Clock::time_point deadline)
{
    int received = 0;
    while (received < length) {
        const int n = Read(bytes + received, length - received, deadline);
        if (n <= 0) break;
        received += n;
    }
    return received;
}

int Line::ReceiveSome(uint8_t* bytes, int length, Clock::time_point deadline)
{
    const int received = length > 0 ? Read(bytes, length, deadline) : 0;
    if (received > 0) {
        lastFrameEnd_ = Clock::now();
        lastWasReply_ = true;
    }
    return received > 0 ? received : 0;
}

int Line::Receive(uint8_t* bytes, int length, Clock::time_point deadline)
{
    const int received = ReadAll(bytes, length, deadline);
    if (received > 0) {
        lastFrameEnd_ = Clock::now();
        lastWasReply_ = true;
    }
    return received;
}

std::unique_ptr<Line> OpenLine(const std::string& port, const LineSettings& settings, std::vector<std::string>& notes)
{
    std::unique_ptr<Line> line;
    if (IsTcpPort(port)) {
        line = TcpLine::Open(ParseTcpTarget(port), settings);
        // The device server's serial side is the server's own.
        if (settings.framingGiven) {
            notes.push_back("note: --baud, --parity, --data-bits and --stop-bits do not reach the device through " +
                            line->Path() + ": its serial side is set on the server" +
                            (settings.frameGap == FrameGap::Auto ? " (--frame-gap auto still takes its time from --baud)"
                                                                 : ""));
        }
    } else {
        line = SerialLine::Open(port, settings, notes);
    }
    line->SetEcho(settings.echo);
    return line;
}

}  // namespace mbrtu::host
