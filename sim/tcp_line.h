// The simulator on a TCP port, as a serial device server offers a line: RTU
// frames pass unchanged over the stream, CRC included. One master at a
// time; a new connection replaces the old one.
#pragma once

#include <string>

#include "sim/line.h"

namespace mbrtu::sim {

class TcpLine final : public Line {
public:
    TcpLine() = default;
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;
    ~TcpLine() override;

    // Listens on `host` (a name or a numeric address) and `port` (0: any
    // free port). On failure returns false with `error` saying what failed.
    bool Listen(const std::string& host, unsigned port, std::string& error);

    const std::string& Name() const override { return name_; }
    int Fd() const override { return client_; }
    int ListenFd() const override { return listener_; }
    bool TakeNewPeer(std::string& note) override;
    void DropPeer() override;
    bool CanDropPeer() const override { return true; }
    int PendingForReader() const override;

private:
    int listener_ = -1;
    int client_ = -1;
    std::string name_;  // tcp:HOST:PORT as bound
    std::string clientName_;
};

}  // namespace mbrtu::sim
