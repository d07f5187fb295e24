// Frame log: timestamps, hex, and a verdict on every reply.
#include "host/report/trace.h"

#include <cerrno>
#include <cstring>

#include "host/base/errors.h"
#include "host/report/output.h"
#include "host/report/output_fault.h"
#include "host/report/timestamp.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t BytesPerLine = 32;

}  // namespace

std::string HexBytes(const std::vector<uint8_t>& bytes, bool wrap)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // With wrap, the break comes before bytes 32, 64 and so on, so a frame of exactly 32 bytes
        // stays on one line.
        if (i > 0) text += (wrap && i % BytesPerLine == 0) ? "\n                                 " : " ";
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// wallStart_ is the wall time at which the exchange clock stood at zero: with the clock at 250 ms,
// it is 250 ms before now. Record adds a frame's own milliseconds to it, so the file shows when
// the frame passed, not when it was logged.
Trace::Trace(const ExchangeRecord& clock, bool live, std::FILE* out, const std::string& filePath)
    : clock_(clock), live_(live), out_(out), filePath_(filePath),
      wallStart_(WallNow() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double, std::milli>(clock.Now())))
{
    if (filePath.empty()) return;
    file_ = std::fopen(filePath.c_str(), "w");
    if (file_ == nullptr) FailSetup("--trace-file " + filePath + ": the file cannot be created: " + std::strerror(errno));
}

Trace::~Trace()
{
    if (file_ == nullptr) return;
    // FileFailed reads errno, so a value left by an earlier call must not pass for the reason of
    // this failure. Closing can fail where the writes did not, and a destructor can only note the
    // fault.
    errno = 0;
    if (std::fclose(file_) != 0) FileFailed();
    file_ = nullptr;
}

void Trace::FileFailed()
{
    // Saved first, since building the message may change errno.
    const int error = errno;
    NoteOutputFault("--trace-file " + filePath_ + " could not be written" +
                    (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

// Puts one event on the screen, in the file, or both. A null exchange marks an event that is not a
// frame: its file line carries the discarded count in place of station, access, request and
// attempt.
void Trace::Record(const char* direction, double atMs, const std::vector<uint8_t>& bytes, const std::string& verdict,
                   const Exchange* exchange, int discarded)
{
    const bool frame = exchange != nullptr;
    // A negative lastFrameMs_ means no frame has been recorded yet, so there is no gap to give.
    const bool first = lastFrameMs_ < 0;
    const double gapMs = first ? 0 : atMs - lastFrameMs_;
    // Only frames move the mark. With frames at 10 and 25 ms and a discard at 20, the discard's
    // gap is 10 and the second frame's is 15.
    if (frame) lastFrameMs_ = atMs;
    char gap[32] = "";
    if (!first) std::snprintf(gap, sizeof gap, "%+.3f", gapMs);
    if (live_) {
        if (frame) {
            // A frame sent in full needs no word on the screen.
            const std::string shown = verdict == "sent" ? "" : verdict;
            std::fprintf(out_, "%10.3f ms %10s  %s  %s%s%s\n", atMs, gap, direction, HexBytes(bytes).c_str(),
                         shown.empty() ? "" : "   ", shown.c_str());
        } else {
            std::fprintf(out_, "%10.3f ms %10s  --  %s\n", atMs, "", verdict.c_str());
        }
        std::fflush(out_);
    }
    if (file_ == nullptr) return;
    const auto wall =
        wallStart_ +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double, std::milli>(atMs));
    std::string line = "{\"time\": " + JsonString(Rfc3339(wall, 6)) + ", \"gap_ms\": ";
    if (first) {
        line += "null";
    } else {
        // Formatted again without the plus sign the screen shows, because a JSON number may not
        // begin with one.
        std::snprintf(gap, sizeof gap, "%.3f", gapMs);
        line += gap;
    }
    line += ", \"dir\": " + JsonString(direction) + ", \"bytes\": " + JsonString(HexBytes(bytes, false)) +
            ", \"verdict\": " + JsonString(verdict);
    if (frame) {
        // The first byte of a request is its station; an empty request has none and gives null.
        const std::string station = exchange->request.empty() ? "null" : std::to_string(exchange->request[0]);
        line += ", \"station\": " + station + ", \"access\": " + std::to_string(exchange->access) +
                ", \"request\": " + std::to_string(exchange->requestNumber) +
                ", \"attempt\": " + std::to_string(exchange->attempt);
    } else {
        line += ", \"count\": " + std::to_string(discarded);
    }
    // A frame the file did not take ends the file: the fault is kept for the
    // command's end, and no later frame is written after the gap.
    errno = 0;
    // Flushing after each line makes a full disk show at the frame it hits, and keeps earlier
    // lines if the run is cut short.
    if (std::fprintf(file_, "%s}\n", line.c_str()) < 0 || std::fflush(file_) != 0) {
        FileFailed();
        (void)std::fclose(file_);
        // Null makes later Record calls skip the file and keeps the destructor from closing it
        // twice.
        file_ = nullptr;
    }
}

void Trace::Sent(const Exchange& e, int sent, const std::string& lineFault)
{
    const int length = static_cast<int>(e.request.size());
    // The order matters: a full send wins over a stop or a line fault, and the byte count is given
    // only when neither explains the shortfall. The whole request is logged even when only part of
    // it went out.
    const std::string verdict = sent >= length ? "sent"
                                : e.stopped    ? "stopped before it was sent in full"
                                : !lineFault.empty()
                                    ? lineFault
                                    : "sent only " + std::to_string(sent) + " of " + std::to_string(length) + " bytes";
    Record("tx", e.sentAtMs, e.request, verdict, &e);
}

void Trace::Received(const Exchange& e) { Record("rx", e.receivedAtMs, e.reply, Describe(e), &e); }

void Trace::Discarded(int bytes)
{
    if (bytes <= 0) return;
    if (live_) Note("discarded " + std::to_string(bytes) + " stale bytes waiting on the line");
    if (file_ != nullptr) {
        // Note has already put the discard on the screen, so live_ is off while Record writes the
        // file line; otherwise it would show twice.
        const bool live = live_;
        live_ = false;
        Record("line", clock_.Now(), {}, "stale bytes discarded", nullptr, bytes);
        live_ = live;
    }
}

// Goes to the screen only, never to the file, and leaves the gap between frames as it was.
void Trace::Note(const std::string& text)
{
    if (live_) {
        std::fprintf(out_, "%10.3f ms %10s  --  %s\n", clock_.Now(), "", text.c_str());
        std::fflush(out_);
    }
}

}  // namespace mbrtu::host
