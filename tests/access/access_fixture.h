// What the data-access tests share: a bound device on a scripted port, host
// buffers fenced by guard elements, and the requests as the line saw them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/model_slave.h"
#include "tests/support/test_device.h"

namespace mbrtu::test {

inline constexpr uint16_t GuardValue = 0xA5A5;
inline constexpr std::size_t GuardElements = 4;

// count elements between guard elements; the body starts filled with `fill`.
class HostBuffer {
public:
    explicit HostBuffer(std::size_t count, uint16_t fill = GuardValue)
        : all_(count + 2 * GuardElements, GuardValue), count_(count)
    {
        for (std::size_t i = 0; i < count; ++i) all_[GuardElements + i] = fill;
    }
    HostBuffer(std::initializer_list<uint16_t> values) : HostBuffer(values.size())
    {
        std::copy(values.begin(), values.end(), data());
    }
    uint16_t* data() { return all_.data() + GuardElements; }
    int32_t count() const { return static_cast<int32_t>(count_); }
    std::vector<uint16_t> body() const
    {
        return {all_.begin() + GuardElements, all_.begin() + static_cast<std::ptrdiff_t>(GuardElements + count_)};
    }
    uint16_t operator[](std::size_t i) const { return all_[GuardElements + i]; }
    uint16_t& operator[](std::size_t i) { return all_[GuardElements + i]; }
    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < GuardElements; ++i)
            if (all_[i] != GuardValue || all_[GuardElements + count_ + i] != GuardValue) return false;
        return true;
    }

private:
    std::vector<uint16_t> all_;
    std::size_t count_;
};

std::string Hex(const std::vector<uint8_t>& bytes);

// The request frames the driver sent, without their CRC (checked here).
std::vector<std::vector<uint8_t>> Requests(const ScriptedPort& port);

// Reply lengths asked of the port, CRC included, one per receive.
std::vector<int64_t> ReceiveLengths();

// One exchange: the request expected on the line and the reply given.
struct Step {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;  // empty: the write's echo, the first six request bytes
};

// Scripts the port with the steps' replies; returns the requests they expect.
std::vector<std::vector<uint8_t>> ScriptSteps(ScriptedPort& port, const std::vector<Step>& steps);

// Prepare + open first, close last, exactly one batch.
::testing::AssertionResult BracketedOnce();

// A device bound on a scripted port, log cleared.
class AccessTest : public ::testing::Test {
protected:
    explicit AccessTest(std::u16string_view model = u"Modbus RTU") : dev_(model) {}
    void SetUp() override
    {
        ASSERT_EQ(dev_.Bind(), 1);
        TheLog().clear();
    }
    int32_t Read(RegAddress a, HostBuffer& b) { return dev_.ReadWrite(Pack(a), DirectionRead, b.data(), b.count()); }
    int32_t Write(RegAddress a, HostBuffer& b) { return dev_.ReadWrite(Pack(a), DirectionWrite, b.data(), b.count()); }
    std::vector<std::vector<uint8_t>> Sent() { return Requests(dev_.port()); }
    ScriptedPort& port() { return dev_.port(); }

    TestDevice dev_;
};

}  // namespace mbrtu::test
