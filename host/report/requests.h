// Request frames as a person reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mbrtu::host {

// "read holding registers (function 3) from register 100 (0x0064), quantity 3,
// station 1: 01 03 00 64 00 03 44 14". Station 0 is named as the broadcast.
std::string DescribeRequest(std::span<const uint8_t> frame);

// What one read or write call did, from its result and the frames it sent:
// served without line traffic, refused with nothing sent, or its requests.
std::string DescribeAccess(bool succeeded, std::span<const std::vector<uint8_t>> frames, bool write);

// The frame's bytes in hex, separated by spaces, on one line.
std::string FrameHex(std::span<const uint8_t> bytes);

}  // namespace mbrtu::host
