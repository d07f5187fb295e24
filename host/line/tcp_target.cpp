// The name of a TCP line: tcp:HOST:PORT.
#include <charconv>

#include "host/base/errors.h"
#include "host/line/tcp_line.h"

namespace mbrtu::host {
namespace {

constexpr const char* Prefix = "tcp:";
constexpr std::size_t PrefixLength = 4;

}  // namespace

// rfind from position 0 can match only at the start, so a name with tcp: further in is no TCP
// port.
bool IsTcpPort(const std::string& port) { return port.rfind(Prefix, 0) == 0; }

TcpTarget ParseTcpTarget(const std::string& port)
{
    // Cuts four characters without looking at them, so IsTcpPort must have held for port.
    const std::string rest = port.substr(PrefixLength);
    const auto fail = [&] {
        FailBadInput("--port " + port + " is not tcp:HOST:PORT (e.g. tcp:192.0.2.7:4001, tcp:[::1]:4001)");
    };
    TcpTarget target;
    std::size_t colon = 0;
    // In [::1]:4001 the closing bracket is at 4 and the colon at 5, giving host ::1 and service
    // 4001.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') fail();
        target.host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.rfind(':');
        if (colon == std::string::npos) fail();
        target.host = rest.substr(0, colon);
        if (target.host.find(':') != std::string::npos) fail();  // an IPv6 address wants brackets
    }
    target.service = rest.substr(colon + 1);
    unsigned number = 0;
    const char* last = target.service.data() + target.service.size();
    // from_chars takes no sign or leading space here, and an end short of last means trailing
    // characters: 4001x stops at the x and is refused.
    const auto [end, error] = std::from_chars(target.service.data(), last, number);
    if (target.host.empty() || target.service.empty() || error != std::errc{} || end != last || number < 1 || number > 65535) {
        fail();
    }
    return target;
}

}  // namespace mbrtu::host
