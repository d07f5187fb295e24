// RTU frames over TCP to a serial device server, which passes them to its
// serial port unchanged (CRC included; not Modbus TCP).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/line/line.h"

namespace mbrtu::host {

struct TcpTarget {
    std::string host;     // a name or an address; IPv6 without its brackets
    std::string service;  // the port number
};

// "tcp:HOST:PORT", "tcp:[V6ADDRESS]:PORT".
bool IsTcpPort(const std::string& port);
// Throws HostError (BadInput) naming what is missing.
TcpTarget ParseTcpTarget(const std::string& port);

class TcpLine final : public Line {
public:
    // Connects within the reply time-out; throws HostError (Setup) when it cannot.
    static std::unique_ptr<TcpLine> Open(const TcpTarget& target, const LineSettings& settings);
    ~TcpLine() override;

    int DiscardPending() override;
    int DiscardUntilQuiet(int quietMs) override;
    std::string SpeedText() const override;
    PlcCommHandle Handle() const override;
    bool DrainFindsClose() const override { return true; }

protected:
    // A connection lost in an earlier access is opened again here.
    void PrepareAccess() override;
    int Write(const uint8_t* bytes, int length) override;
    int Read(uint8_t* bytes, int length, Clock::time_point deadline) override;

private:
    TcpLine(const TcpTarget& target, const LineTiming& timing);
    // Connects to the target; returns an empty text or why it could not.
    // The socket it replaces is closed only once the new one is there, so
    // the driver never holds a number that another file has taken.
    std::string Connect();
    void Close();
    // idle: nothing was in flight (the close was found before a send), so
    // the connection may be opened again at once for the request that follows.
    void Lost(const std::string& why, bool idle);
    // Whether a send or recv moved bytes; a connection its result shows
    // gone is Lost here, with idle as above.
    bool Took(long result, int error, bool receiving, bool idle);
    // A server that closes after each reply: the close was found before this
    // request went out, and the connection is opened again for it.
    bool ReopenForRequest();

    TcpTarget target_;
    intptr_t socket_;
    bool connected_ = false;
    bool fresh_ = false;       // connected, and nothing sent on this connection yet
    bool closedIdle_ = false;  // the server closed while no request was in flight
};

}  // namespace mbrtu::host
