// What a TCP line does alike on POSIX and Windows: a lost connection is
// opened again before the next access, once, after a short pause.
#include <chrono>
#include <thread>

#include "host/line/tcp_line.h"

namespace mbrtu::host {
namespace {

constexpr auto ReconnectPause = std::chrono::milliseconds(200);

}  // namespace

void TcpLine::BeginAccess()
{
    Line::BeginAccess();
    if (connected_) return;
    std::this_thread::sleep_for(ReconnectPause);
    const std::string why = Connect();
    if (why.empty()) {
        Note("connected again to " + Path());
    } else {
        SetFault("the connection to " + Path() + " is down and could not be opened again (" + why +
                 "); the next access tries once more");
        Note("reconnect failed: " + why);
    }
}

}  // namespace mbrtu::host
