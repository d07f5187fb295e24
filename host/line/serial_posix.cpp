// POSIX serial port: termios in raw mode, exact-length receive with poll.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__linux__)
#include <linux/serial.h>
#endif

#include "host/base/errors.h"
#include "host/line/port_list.h"
#include "host/line/rs485_mode.h"
#include "host/line/serial_line.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {
namespace {

// Opens a serial port, puts it in raw mode and moves bytes with time limits. Open creates the
// SerialLine, configures speed and framing, switches on RS-485 if asked, and finally throws away
// stale input. The descriptor is non-blocking, so reads and writes return at once and the waiting
// is done in WaitUnlessStopped, which also ends on a stop request. The termios helpers serve Open;
// SpeedText later uses the same speed table in reverse.
std::string SystemError(int error) { return std::strerror(error); }

struct SpeedRow {
    uint32_t baud;
    speed_t constant;
};

const SpeedRow SpeedRows[] = {
    {50, B50},         {75, B75},         {110, B110},     {134, B134},     {150, B150},       {200, B200},
    {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},   {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800}, {921600, B921600},
#endif
};

// Leaves speed untouched and returns false for a rate outside the table; Configure then refuses
// it.
bool SpeedConstant(uint32_t baud, speed_t& speed)
{
    for (const SpeedRow& row : SpeedRows) {
        if (row.baud == baud) {
            speed = row.constant;
            return true;
        }
    }
    return false;
}

tcflag_t CharacterSize(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

const char* ParityLetter(Parity parity)
{
    switch (parity) {
    case Parity::Even: return "E";
    case Parity::Odd: return "O";
    default: return "N";
    }
}

void ApplyFraming(termios& t, const LineSettings& s)
{
    // The old bits must go first, because the character size is a field of several bits: cfmakeraw
    // has set CS8, and on Linux OR-ing CS7 onto it would still read as CS8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= CharacterSize(s.dataBits);
    if (s.parity != Parity::None) t.c_cflag |= PARENB;
    if (s.parity == Parity::Odd) t.c_cflag |= PARODD;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
}

// Needed because tcsetattr reports success when it could carry out any of the changes, not
// necessarily all of them.
bool FramingTookEffect(int fd, const LineSettings& s)
{
    termios now{};
    if (tcgetattr(fd, &now) != 0) return false;
    // Starting from the port's present state means that just the framing bits can differ.
    termios wanted = now;
    ApplyFraming(wanted, s);
    const tcflag_t mask = CSIZE | PARENB | PARODD | CSTOPB;
    return (now.c_cflag & mask) == (wanted.c_cflag & mask);
}

void Configure(int fd, const std::string& path, const LineSettings& s, std::vector<std::string>& notes)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) FailSetup(path + " is not a serial port: " + SystemError(errno));

    // Raw mode before the first frame: a terminal in cooked mode takes 0x03
    // as an interrupt, turns 0x0D into 0x0A and stops output at 0x13.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // With both at 0 a read returns at once with whatever is there; the waiting is left to poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed{};
    // Checked before the first tcsetattr, so an unknown speed leaves the port's settings as they
    // were.
    if (!SpeedConstant(s.baud, speed)) FailSetup("--baud " + std::to_string(s.baud) + " is not a speed this port knows");
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);

    termios framed = t;
    ApplyFraming(framed, s);
    if (tcsetattr(fd, TCSANOW, &framed) == 0 && FramingTookEffect(fd, s)) return;

    // A pseudo-terminal takes the speed and raw mode but not every framing.
    termios plain = t;
    // Parity and data bits are given up, speed and stop bits kept: 7E2 is retried as 8N2.
    LineSettings eightNone = s;
    eightNone.parity = Parity::None;
    eightNone.dataBits = 8;
    ApplyFraming(plain, eightNone);
    if (tcsetattr(fd, TCSANOW, &plain) != 0) FailSetup("cannot configure " + path + ": " + SystemError(errno));
    notes.push_back(std::string("note: ") + path + " does not take " + std::to_string(s.dataBits) + ParityLetter(s.parity) +
                    std::to_string(s.stopBits) + " (a pseudo-terminal?); going on with 8 data bits and no parity");
}

void EnableRs485(int fd, const std::string& path, const LineSettings& s, std::vector<std::string>& notes)
{
#if defined(__linux__) && defined(TIOCSRS485)
    ApplyRs485(fd, path, s, SystemIoctl, notes);
#else
    (void)fd;
    (void)s;
    (void)notes;
    // Setup fails rather than going on without the direction switching that was asked for.
    FailSetup(path + ": this system has no RS-485 mode for serial ports; leave out --rs485");
#endif
}

// A UART or USB adapter answers TIOCGSERIAL; a pseudo-terminal does not.
bool AnswersSerialInfo(int fd)
{
#if defined(__linux__) && defined(TIOCGSERIAL)
    serial_struct info{};
    // Whether the call succeeds is the whole answer; the contents are not used.
    return ::ioctl(fd, TIOCGSERIAL, &info) == 0;
#else
    (void)fd;
    return false;
#endif
}

// Waits until the line has bytes, the time is up or a stop is asked for;
// true only for bytes.
bool WaitForBytes(int fd, Clock::time_point deadline) { return WaitUnlessStopped(fd, POLLIN, deadline) == WaitResult::Ready; }

}  // namespace

std::unique_ptr<SerialLine> SerialLine::Open(const std::string& path, const LineSettings& settings,
                                             std::vector<std::string>& notes)
{
    // O_NONBLOCK avoids waiting for a carrier here, and the read loops below depend on it:
    // DiscardPending would otherwise have no sure end.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message makes further system calls that may change
        // errno.
        const int error = errno;
        // Busy and no permission say what to do about them.
        const bool explained = error == EACCES || error == EPERM || error == EBUSY;
        FailSetup("cannot open port " + path + ": " + (explained ? PortOpenProblem(path, error) : SystemError(error)));
    }
    // From here the object owns the descriptor, so a failure thrown by the steps below closes it.
    // Whether the port answers as real hardware goes into the timing, where it decides on the
    // automatic gap and on how long written bytes take to leave.
    std::unique_ptr<SerialLine> line(new SerialLine(path, fd, ResolveTiming(settings, AnswersSerialInfo(fd))));
    Configure(fd, path, settings, notes);
    if (settings.rs485) EnableRs485(fd, path, settings, notes);
    // What a previous user of the line left, or what was written before we
    // opened it, is not an answer to anything we ask.
    (void)tcflush(fd, TCIOFLUSH);
    (void)line->DiscardPending();
    return line;
}

SerialLine::~SerialLine() { ::close(static_cast<int>(native_)); }

// The handle is the descriptor itself, not a duplicate, so it is valid only while this line
// exists.
PlcCommHandle SerialLine::Handle() const { return reinterpret_cast<PlcCommHandle>(native_); }

// Asks the port rather than the settings, so a speed changed through the handle shows here.
std::string SerialLine::SpeedText() const
{
    termios t{};
    if (tcgetattr(static_cast<int>(native_), &t) != 0) return "unknown";
    const speed_t speed = cfgetospeed(&t);
    for (const SpeedRow& row : SpeedRows) {
        if (row.constant == speed) return std::to_string(row.baud) + " bit/s";
    }
    return "a speed of its own (no standard rate)";
}

bool SerialLine::Gone() const
{
    // The device node goes with the device: a pulled USB adapter, a closed
    // pseudo-terminal's far side.
    std::error_code error;
    return !Path().empty() && Path().front() == '/' && !std::filesystem::exists(Path(), error);
}

// Returns the number of bytes the system accepted, which is less than length after an error, a
// stop request or the deadline. Accepted bytes may still be on their way out.
int SerialLine::Write(const uint8_t* bytes, int length)
{
    const int fd = static_cast<int>(native_);
    int sent = 0;
    // Taken once, so a write that goes through in pieces shares one time limit.
    const auto deadline = Deadline();
    while (sent < length && !StopRequested()) {
        const ssize_t n = ::write(fd, bytes + sent, static_cast<std::size_t>(length - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        // The output queue is full: wait for room, then send the rest from where it stopped.
        if (WaitUnlessStopped(fd, POLLOUT, deadline) != WaitResult::Ready) break;
    }
    return sent;
}

// Returns as soon as some bytes are there, perhaps fewer than length, so a caller that needs a
// whole frame calls again. 0 means time up, a stop request or a port that failed; the deadline is
// a fixed point, so retries do not extend it.
int SerialLine::Read(uint8_t* bytes, int length, Clock::time_point deadline)
{
    const int fd = static_cast<int>(native_);
    for (;;) {
        if (!WaitForBytes(fd, deadline)) return 0;
        const ssize_t n = ::read(fd, bytes, static_cast<std::size_t>(length));
        if (n > 0) return static_cast<int>(n);
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return 0;  // the far end went away
    }
}

// Empties the input without waiting and returns the number of bytes dropped; an empty queue and an
// error both end the loop.
int SerialLine::DiscardPending()
{
    const int fd = static_cast<int>(native_);
    int dropped = 0;
    uint8_t scratch[256];
    for (;;) {
        const ssize_t n = ::read(fd, scratch, sizeof scratch);
        if (n <= 0) break;
        dropped += static_cast<int>(n);
    }
    return dropped;
}

int SerialLine::DiscardUntilQuiet(int quietMs)
{
    const int fd = static_cast<int>(native_);
    int dropped = DiscardPending();
    for (;;) {
        // Each arrival starts the quiet time anew: with quietMs 20, bytes at 15 ms move the end to
        // about 35 ms. A stop request also ends the wait, so returning does not prove the line was
        // quiet.
        if (!WaitForBytes(fd, Clock::now() + std::chrono::milliseconds(quietMs))) return dropped;
        const int more = DiscardPending();
        if (more == 0) return dropped;  // the far end went away
        dropped += more;
    }
}

}  // namespace mbrtu::host
