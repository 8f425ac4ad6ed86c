// Hand-built bit streams for the decoder tests, written bit by bit in the order the decoder reads
// them and independent of the encoder's writers: "0110" appends four bits, first-read first;
// U(v, n) appends an n-bit number least significant bit first (a field as the format stores it).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct BitFixture {
  std::vector<uint8_t> bytes;
  uint64_t count = 0;

  BitFixture& Bit(uint32_t b) {
    if (count % 8 == 0) bytes.push_back(0);
    if (b) bytes.back() |= (uint8_t)(1u << (count % 8));
    count++;
    return *this;
  }
  BitFixture& S(const std::string& bits) {
    for (char c : bits)
      if (c == '0' || c == '1') Bit(c == '1');
    return *this;
  }
  BitFixture& U(uint32_t value, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) Bit((value >> i) & 1);
    return *this;
  }
  BitFixture& Zeros(uint32_t n) {
    for (uint32_t i = 0; i < n; i++) Bit(0);
    return *this;
  }
  // The stream padded with zero bits to whole 32-bit words, as a writer leaves it.
  std::vector<uint8_t> Words() const {
    std::vector<uint8_t> w = bytes;
    while (w.size() % 4) w.push_back(0);
    return w;
  }
};
