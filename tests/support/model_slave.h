// The one in-memory Modbus slave of the tests, benchmarks and fuzz targets:
// answers functions 1, 2, 3, 4, 5, 6, 15 and 16 from four tables of 65536
// elements, with the exception replies a standard slave gives, and carries
// out broadcast writes (station 0) without a reply. It allocates nothing:
// tables, request log and violation log are fixed arrays.
//
// With checks on, it also notes every request that a standard slave could not
// take (over the Modbus quantity limits, past element 65535, a frame over 256
// bytes, a bad CRC, a length or byte count that does not fit the function).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mbrtu::test {

inline constexpr std::size_t SlaveElements = 65536;
// The largest RTU frame, CRC included.
inline constexpr std::size_t MaxFrameBytes = 256;
using Frame = std::array<uint8_t, MaxFrameBytes>;

// The Modbus limits of one request.
inline constexpr uint16_t MaxReadBits = 2000;
inline constexpr uint16_t MaxReadRegisters = 125;
inline constexpr uint16_t MaxWriteCoils = 1968;
inline constexpr uint16_t MaxWriteRegisters = 123;

enum class Table : uint8_t { Coils, DiscreteInputs, HoldingRegisters, InputRegisters, None };
Table TableOf(uint8_t function);

struct SlaveTables {
    std::array<uint8_t, SlaveElements> coils{};           // 0 or 1
    std::array<uint8_t, SlaveElements> discreteInputs{};  // 0 or 1
    std::array<uint16_t, SlaveElements> holdingRegisters{};
    std::array<uint16_t, SlaveElements> inputRegisters{};

    // A recognisable pattern: every element a hash of its number and table.
    void FillPattern();
};

// What a standard slave could not take; None for a sound request.
enum class Violation : uint8_t {
    None,
    FrameOver256,
    FrameTooShort,
    BadCrc,
    UnknownFunction,
    ReadLength,
    ReadOfNothing,
    ReadOverLimit,
    SingleWriteLength,
    CoilValue,
    WriteLength,
    WriteOfNothing,
    WriteOverLimit,
    WriteByteCount,
    PastLastElement,
    BroadcastRead,
};
const char* Describe(Violation v);

// A request frame as a standard slave reads it.
struct SlaveRequest {
    uint8_t station = 0;
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t quantity = 0;          // 1 for functions 5 and 6
    uint16_t value = 0;             // functions 5 and 6
    std::span<const uint8_t> data;  // functions 15 and 16: the data bytes
    Table table = Table::None;
};

// Parses `frame`, CRC included. The first thing a standard slave could not
// take goes to `violation` (None when there is nothing); fields past it are 0.
SlaveRequest ParseRequest(std::span<const uint8_t> frame, Violation& violation);

// A sound slave's reply to a parsed, sound request, without CRC, in `out`
// (its length returned); with `apply` a write changes `tables`.
std::size_t RespondInto(const SlaveRequest& r, SlaveTables& tables, bool apply, Frame& out);
// The same reply in a value of its own.
struct SlaveAnswer {
    Frame bytes{};
    std::size_t length = 0;
    std::span<const uint8_t> view() const { return {bytes.data(), length}; }
};
SlaveAnswer Respond(const SlaveRequest& r, SlaveTables& tables, bool apply);

// A fixed-capacity log: the first Capacity entries, and whether more came.
template <class Entry, std::size_t Capacity>
class FixedLog {
public:
    using value_type = Entry;
    using const_iterator = const Entry*;
    using iterator = const_iterator;

    void Add(const Entry& e)
    {
        if (size_ < Capacity) entries_[size_++] = e;
        else overflowed_ = true;
    }
    void Clear() { size_ = 0, overflowed_ = false; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0 && !overflowed_; }
    bool overflowed() const { return overflowed_; }
    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + size_; }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }
    const Entry& back() const { return entries_[size_ - 1]; }

    // Equal to a list of entries when it holds exactly those, none lost.
    template <class Range>
    bool operator==(const Range& other) const
    {
        if (overflowed_ || std::size(other) != size_) return false;
        std::size_t i = 0;
        for (const auto& e : other)
            if (!(entries_[i++] == e)) return false;
        return true;
    }

private:
    std::array<Entry, Capacity> entries_{};
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

class ModelSlave : public SlaveTables {
public:
    static constexpr std::size_t Elements = SlaveElements;
    enum class Checks : uint8_t { Off, On };

    explicit ModelSlave(uint8_t station = 1, Checks checks = Checks::Off) : station_(station), checks_(checks) {}
    void SetChecks(Checks checks) { checks_ = checks; }

    // The reply to one request frame in `reply`, CRC included; 0 for silence
    // (another station, a bad CRC, a frame too short, a broadcast).
    std::size_t Answer(std::span<const uint8_t> request, Frame& reply);

    // Attaches the slave to a scripted port as its responder.
    void AttachTo(class ScriptedPort& port);

    // A request as the slave understood it.
    struct Request {
        uint8_t function = 0;
        uint16_t start = 0;
        uint16_t quantity = 0;  // function 5 and 6: the value
        bool operator==(const Request&) const = default;
    };
    static constexpr std::size_t LoggedRequests = 64;
    const FixedLog<Request, LoggedRequests>& requests() const { return requests_; }

    // One line for every request a standard slave could not take (checks
    // on); empty when all were fine.
    struct Noted {
        Violation what = Violation::None;
        std::array<char, 96> text{};  // what, the frame's first bytes and its length
        const char* c_str() const { return text.data(); }
    };
    static constexpr std::size_t LoggedViolations = 16;
    const FixedLog<Noted, LoggedViolations>& violations() const { return violations_; }

    // What went over the line.
    struct Traffic {
        long exchanges = 0;
        long requestBytes = 0;
        long replyBytes = 0;
        long exceptions = 0;
    };
    Traffic traffic;

private:
    std::size_t Exception(uint8_t function, uint8_t code, Frame& reply);
    void Note(Violation v, std::span<const uint8_t> frame);

    uint8_t station_;
    Checks checks_;
    FixedLog<Request, LoggedRequests> requests_;
    FixedLog<Noted, LoggedViolations> violations_;
};

}  // namespace mbrtu::test
