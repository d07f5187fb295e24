// What a TCP line does alike on POSIX and Windows: opening, connecting to
// the first address of the target that answers, closing; a lost connection
// is opened again before the next access, once, after a short pause.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <thread>

#include "host/base/errors.h"
#include "host/line/tcp_line.h"
#include "host/line/tcp_socket.h"

namespace mbrtu::host {
namespace {

constexpr auto ReconnectPause = std::chrono::milliseconds(200);

}  // namespace

TcpLine::TcpLine(const TcpTarget& target, int timeoutMs)
    : Line("tcp:" + (target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host) + ":" + target.service,
           timeoutMs),
      target_(target), socket_(tcp::NoSocket)
{
}

std::unique_ptr<TcpLine> TcpLine::Open(const TcpTarget& target, const LineSettings& settings)
{
    if (settings.rs485) FailBadInput("--rs485 sets a serial port of this machine; the server's port is set on the server");
    tcp::StartSockets();
    std::unique_ptr<TcpLine> line(new TcpLine(target, settings.timeoutMs));
    const std::string why = line->Connect();
    if (!why.empty()) FailSetup("cannot connect to " + line->Path() + ": " + why);
    return line;
}

TcpLine::~TcpLine() { Close(); }

std::string TcpLine::Connect()
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(target_.host.c_str(), target_.service.c_str(), &hints, &found);
    if (resolved != 0) return "cannot resolve " + target_.host + ": " + tcp::ResolveErrorText(resolved);
    const auto deadline = Deadline();
    int error = 0;
    for (const addrinfo* a = found; a != nullptr && !connected_; a = a->ai_next) {
        const intptr_t s = tcp::ConnectOne(*a, deadline, error);
        if (s != tcp::NoSocket) {
            socket_ = s;
            connected_ = true;
        }
    }
    freeaddrinfo(found);
    if (connected_) {
        fresh_ = true;
        return {};
    }
    return tcp::TimedOut(error) ? "no answer within " + std::to_string(TimeoutMs()) + " ms" : tcp::ErrorText(error);
}

void TcpLine::Close()
{
    if (socket_ != tcp::NoSocket) tcp::CloseSocket(socket_);
    socket_ = tcp::NoSocket;
    connected_ = false;
}

void TcpLine::PrepareAccess()
{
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
