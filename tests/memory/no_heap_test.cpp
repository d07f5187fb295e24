// No read or write path allocates: every kind and area through both read/write
// entries, against the model slave and against a silent line, with each
// heap call of the driver counted while slot 3 runs. The host's port and the
// recording platform are the host's code, so heap calls made inside them do
// not count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/memory/heap_count.h"
#include "tests/support/model_slave.h"
#include "tests/support/test_device.h"

namespace mbrtu::test {
namespace {

// Counting pauses while the host's code runs.
struct HostCode {
    bool was = heap::counting;
    HostCode() { heap::counting = false; }
    ~HostCode() { heap::counting = was; }
};

// The host's port: the scripted port's operations with counting paused.
class HostPort {
public:
    explicit HostPort(ScriptedPort& inner) : inner_(inner) { port()->commHandle = inner.port()->commHandle; }
    PlcPort* port() { return adapter_.port(); }

    int32_t Prepare(int32_t zero)
    {
        HostCode host;
        return inner_.Prepare(zero);
    }
    int32_t Bracket(int32_t open)
    {
        HostCode host;
        return inner_.Bracket(open);
    }
    int32_t Send(void* block, const uint8_t* frame, int32_t n)
    {
        HostCode host;
        return inner_.Send(block, frame, n);
    }
    int32_t Receive(int32_t zero, uint8_t* buffer, int32_t n)
    {
        HostCode host;
        return inner_.Receive(zero, buffer, n);
    }

private:
    ScriptedPort& inner_;
    PortAdapter<HostPort> adapter_{*this};
};

struct Case {
    std::string name;
    RegAddress address;
    int32_t direction;
    int32_t count;
};

// Every kind and area in both directions, with counts of several requests,
// and the paths that read before they write.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const struct {
        char letter;
        int32_t count;
    } areas[] = {{'X', 2100}, {'B', 130}, {'W', 130}, {'D', 4}};
    const uint8_t kinds[] = {KindCoil, KindDiscreteInput, KindInputRegister, KindHoldingRegister, KindStationStatus};
    for (const auto& area : areas)
        for (uint8_t kind : kinds)
            for (int32_t direction : {DirectionRead, DirectionWrite})
                cases.push_back({std::string(1, area.letter) + " kind " + std::to_string(kind) +
                                     (direction == DirectionRead ? " read" : " write"),
                                 Address(3, area.letter, kind, kind == KindStationStatus ? 0 : 101), direction,
                                 kind == KindStationStatus ? 8 : area.count});
    cases.push_back({"W bit-number write", Address(3, 'W', KindHoldingRegister, 100, 3), DirectionWrite, 20});
    cases.push_back({"X holding bits, one bit", Address(3, 'X', KindHoldingRegister, 35), DirectionWrite, 1});
    cases.push_back({"X coil, one", Address(3, 'X', KindCoil, 9), DirectionWrite, 1});
    cases.push_back({"W holding, one", Address(3, 'W', KindHoldingRegister, 70 + 64), DirectionWrite, 1});
    return cases;
}

TEST(HeapCounting, SeesHeapCallsInThisBuild)
{
    // Proof that the counting works in this build: a heap call of our own is seen.
    // (Volatile, so that the compiler cannot drop the pairs.)
    static void* volatile p;
    static int* volatile q;
    heap::calls = 0;
    heap::counting = true;
    p = std::malloc(16);
    q = new int(1);
    heap::counting = false;
    std::free(p);
    delete q;
    EXPECT_GE(heap::calls, 2) << "heap calls are not counted in this build";
}

class NoHeap : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(NoHeap, ReadsAndWritesAllocateNothing)
{
    for (bool answering : {true, false}) {
        for (const Case& c : Cases()) {
            TestDevice device(GetParam(), 1, 3);
            HostPort host(device.port());
            device.device().port = host.port();
            ModelSlave slave(3, ModelSlave::Checks::On);
            slave.FillPattern();
            if (answering) slave.AttachTo(device.port());
            ASSERT_EQ(device.Bind(), 1);
            TheLog().reserve(1 << 16);  // the recording platform's log must not grow while counted

            std::vector<uint16_t> buffer(static_cast<std::size_t>(c.count), 1);
            heap::calls = 0;
            heap::counting = true;
            const int32_t result = device.ReadWrite(c.address, c.direction, buffer);
            heap::counting = false;
            EXPECT_EQ(heap::calls, 0) << c.name << (answering ? ", slave answering" : ", silent line");

            // The path really ran: the slave's answers carry every served request.
            const bool station = c.address.kind == KindStationStatus;
            const bool refused = c.direction == DirectionWrite &&
                                 (c.address.kind == KindDiscreteInput || c.address.kind == KindInputRegister);
            if (answering || station) EXPECT_EQ(result, refused ? 0 : 1) << c.name;
            if (!station && !refused) EXPECT_GT(device.port().Exchanges(), 0) << c.name;
            EXPECT_TRUE(slave.violations().empty()) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothEntries, NoHeap, ::testing::Values(u"Modbus RTU", u"TianHong"),
                         [](const auto& info) { return info.index == 0 ? std::string("Generic") : std::string("Doubled"); });

}  // namespace
}  // namespace mbrtu::test
