// Win32 serial port: CreateFile on \\.\COMn, SetCommState, SetCommTimeouts.
#include <windows.h>

#include "host/base/errors.h"
#include "host/line/serial_line.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

std::string LastError()
{
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

// COM5 and com5 open as \\.\COM5, which also reaches ports above COM9.
std::string DevicePath(const std::string& path)
{
    if (path.rfind("\\\\.\\", 0) == 0) return path;
    return "\\\\.\\" + path;
}

HANDLE Native(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// A wait on the line is cut into slices this long, so a stop request ends it soon.
constexpr long long StopSliceMs = 20;

}  // namespace

std::unique_ptr<SerialLine> SerialLine::Open(const std::string& path, const LineSettings& s, std::vector<std::string>& notes)
{
    const std::string device = DevicePath(path);
    HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Windows opens a serial port for one program at a time.
        const bool busy = GetLastError() == ERROR_ACCESS_DENIED;
        FailSetup("cannot open port " + path + ": " + (busy ? "busy: another program has it open" : LastError()));
    }
    // Windows tells a UART from anything else no better than by its name: every port is a real one.
    std::unique_ptr<SerialLine> line(new SerialLine(path, reinterpret_cast<intptr_t>(h), ResolveTiming(s, true)));
    if (s.rs485 && (s.rtsPolarity == RtsPolarity::Low || s.rtsDelayBeforeUs != 0 || s.rtsDelayAfterUs != 0)) {
        FailSetup(path + ": Windows raises RTS itself while sending (RTS toggle), with no delays and no other "
                         "polarity; leave out --rts-polarity low and the RTS delays");
    }

    DCB dcb;
    ZeroMemory(&dcb, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb)) FailSetup(path + " is not a serial port: " + LastError());
    dcb.BaudRate = s.baud;
    dcb.ByteSize = static_cast<BYTE>(s.dataBits);
    dcb.Parity = s.parity == Parity::Even ? EVENPARITY : s.parity == Parity::Odd ? ODDPARITY : NOPARITY;
    dcb.StopBits = s.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = s.parity != Parity::None;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // Half-duplex RS-485 adapters switch their driver on RTS.
    dcb.fRtsControl = s.rs485 ? RTS_CONTROL_TOGGLE : RTS_CONTROL_ENABLE;
    if (!SetCommState(h, &dcb)) {
        if (s.rs485) FailSetup(path + " has no RS-485 mode (RTS toggle refused: " + LastError() + ")");
        notes.push_back("note: " + path + " did not take all line settings (" + LastError() + "); going on");
    }

    // ReadFile returns when the bytes asked for arrived or the reply time-out ran out.
    COMMTIMEOUTS timeouts;
    ZeroMemory(&timeouts, sizeof timeouts);
    timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(line->TimeoutMs());
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(line->TimeoutMs());
    if (!SetCommTimeouts(h, &timeouts)) FailSetup("cannot set time-outs on " + path + ": " + LastError());

    (void)PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return line;
}

SerialLine::~SerialLine() { CloseHandle(Native(native_)); }

PlcCommHandle SerialLine::Handle() const { return reinterpret_cast<PlcCommHandle>(native_); }

std::string SerialLine::SpeedText() const
{
    DCB dcb;
    ZeroMemory(&dcb, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(Native(native_), &dcb)) return "unknown (" + LastError() + ")";
    return std::to_string(dcb.BaudRate) + " bit/s";
}

void SerialLine::NoteError(unsigned long error)
{
    // What Windows answers for a handle whose device was unplugged or whose
    // driver let it go; a time-out or a framing error is none of these.
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_NOT_FOUND: gone_ = true; break;
    default: break;
    }
}

bool SerialLine::Gone() const { return gone_; }

int SerialLine::Write(const uint8_t* bytes, int length)
{
    if (StopRequested()) return 0;
    DWORD written = 0;
    if (!WriteFile(Native(native_), bytes, static_cast<DWORD>(length), &written, nullptr)) {
        NoteError(GetLastError());
        return 0;
    }
    return static_cast<int>(written);
}

int SerialLine::Read(uint8_t* bytes, int length, Clock::time_point deadline)
{
    int received = 0;
    // Back with the first bytes that came: the line's receive asks again for the rest.
    while (received == 0 && !StopRequested()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        if (left > StopSliceMs) left = StopSliceMs;
        // ReadFile returns with what came within the time left.
        COMMTIMEOUTS timeouts;
        ZeroMemory(&timeouts, sizeof timeouts);
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(left);
        timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(TimeoutMs());
        (void)SetCommTimeouts(Native(native_), &timeouts);
        DWORD got = 0;
        if (!ReadFile(Native(native_), bytes + received, static_cast<DWORD>(length - received), &got, nullptr)) {
            NoteError(GetLastError());
            break;
        }
        received += static_cast<int>(got);
    }
    return received;
}

int SerialLine::DiscardPending()
{
    COMSTAT status;
    DWORD errors = 0;
    if (!ClearCommError(Native(native_), &errors, &status)) {
        NoteError(GetLastError());
        return 0;
    }
    if (status.cbInQue == 0) {
        (void)PurgeComm(Native(native_), PURGE_RXCLEAR);
        return 0;
    }
    int dropped = 0;
    uint8_t scratch[256];
    DWORD waiting = status.cbInQue;
    while (waiting > 0) {
        DWORD got = 0;
        const DWORD ask = waiting < sizeof scratch ? waiting : sizeof scratch;
        if (!ReadFile(Native(native_), scratch, ask, &got, nullptr)) NoteError(GetLastError());
        if (got == 0) break;
        dropped += static_cast<int>(got);
        waiting -= got;
    }
    return dropped;
}

int SerialLine::DiscardUntilQuiet(int quietMs)
{
    int dropped = DiscardPending();
    for (;;) {
        for (long long waited = 0; waited < quietMs && !StopRequested(); waited += StopSliceMs) {
            Sleep(static_cast<DWORD>(quietMs - waited < StopSliceMs ? quietMs - waited : StopSliceMs));
        }
        if (StopRequested()) return dropped;
        const int more = DiscardPending();
        if (more == 0) return dropped;
        dropped += more;
    }
}

}  // namespace mbrtu::host
