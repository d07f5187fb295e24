// Binds an object to a host port record: the four port operations the driver
// calls go to the object's members
//     int32_t Prepare(int32_t zero);
//     int32_t Bracket(int32_t open);
//     int32_t Send(void* sendBlock, const uint8_t* frame, int32_t length);
//     int32_t Receive(int32_t zero, uint8_t* buffer, int32_t expected);
// with the arguments the driver passed. The record is handed to the driver
// by address, so the adapter neither moves nor copies.
#pragma once

#include <cstdint>

#include "mbrtu/abi.h"

namespace mbrtu::test {

template <class Line>
class PortAdapter {
public:
    explicit PortAdapter(Line& line)
    {
        record_.line = &line;
        record_.port.PortPrepare = &OnPrepare;
        record_.port.PortBracket = &OnBracket;
        record_.port.PortReceive = &OnReceive;
        record_.port.PortSend = &OnSend;
    }
    PortAdapter(const PortAdapter&) = delete;
    PortAdapter& operator=(const PortAdapter&) = delete;

    PlcPort* port() { return &record_.port; }

private:
    struct Record {
        PlcPort port;  // first: the operations get this pointer back
        Line* line;
    };
    static Line& LineOf(PlcPort* p) { return *reinterpret_cast<Record*>(p)->line; }

    static int32_t MBRTU_CALL OnPrepare(PlcPort* p, int32_t zero) { return LineOf(p).Prepare(zero); }
    static int32_t MBRTU_CALL OnBracket(PlcPort* p, int32_t open) { return LineOf(p).Bracket(open); }
    static int32_t MBRTU_CALL OnSend(PlcPort* p, void* sendBlock, const uint8_t* frame, int32_t length)
    {
        return LineOf(p).Send(sendBlock, frame, length);
    }
    static int32_t MBRTU_CALL OnReceive(PlcPort* p, int32_t zero, uint8_t* buffer, int32_t expected)
    {
        return LineOf(p).Receive(zero, buffer, expected);
    }

    Record record_{};
};

}  // namespace mbrtu::test
