// Conversions between the host's 16-bit elements, frame bytes and bit maps.
//
// A flag is one bit held in a 16-bit element: unpacking stores exactly 1 or
// 0, packing takes any non-zero element as 1. Bit runs begin at `startBit`
// of the first byte (word) and climb, least significant bit first. Each
// routine converts as many bits or values as its flag or element span holds,
// and never touches anything outside the two spans it is given.
#pragma once

#include <cstdint>
#include <span>

namespace mbrtu {

// flags[k] = bit (startBit + k) of the byte run; startBit 0-7.
void BytesToFlags(std::span<const uint8_t> bytes, std::span<uint16_t> flags, int startBit);
// Sets or clears bit (startBit + k) of the byte run from flags[k]; other bits keep their values.
void FlagsToBytes(std::span<const uint16_t> flags, std::span<uint8_t> bytes, int startBit);
// As above over 16-bit words; startBit 0-15.
void WordsToFlags(std::span<const uint16_t> words, std::span<uint16_t> flags, int startBit);
void FlagsToWords(std::span<const uint16_t> flags, std::span<uint16_t> words, int startBit);

// Registers on the wire, high byte first: one word per two bytes.
void WordsToBytesBE(std::span<const uint16_t> words, std::span<uint8_t> bytes);
void BytesToWordsBE(std::span<uint16_t> words, std::span<const uint8_t> bytes);

// 32-bit values of area "D": on the wire four bytes, most significant first;
// in the host's buffer elements 2k (low half) and 2k + 1 (high half). One
// value per element pair.
void BytesToDwordsBE(std::span<uint16_t> elements, std::span<const uint8_t> bytes);
void DwordsToBytesBE(std::span<const uint16_t> elements, std::span<uint8_t> bytes);

}  // namespace mbrtu
