// Helpers of the audio tests: whole-file reads, a little-endian cursor over reference files, and
// a plain bit packer for building coded frames by hand (independent of the encoder's writer).
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

inline std::vector<uint8_t> ReadWholeFile(const std::string& name) {
  std::vector<uint8_t> data;
  FILE* f = fopen(name.c_str(), "rb");
  if (!f) return data;
  uint8_t buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + got);
  fclose(f);
  return data;
}

inline bool WriteWholeFile(const std::string& name, const void* data, size_t size) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

struct Cursor {
  const std::vector<uint8_t>& data;
  size_t pos = 0;
  bool bad = false;
  explicit Cursor(const std::vector<uint8_t>& d) : data(d) {}
  bool Take(void* out, size_t n) {
    if (bad || data.size() - pos < n) {
      bad = true;
      memset(out, 0, n);
      return false;
    }
    memcpy(out, data.data() + pos, n);
    pos += n;
    return true;
  }
  uint32_t U32() {
    uint32_t v;
    Take(&v, 4);
    return v;
  }
  template <typename T>
  std::vector<T> Array(size_t n) {
    std::vector<T> v(n);
    if (n) Take(v.data(), n * sizeof(T));
    return v;
  }
};

// Packs values least significant bit first into 32-bit little-endian words.
struct TestBits {
  std::vector<uint8_t> bytes;
  uint64_t bits = 0;
  uint32_t count = 0;
  void Put(uint32_t v, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
      bits |= (uint64_t)((v >> i) & 1) << count;
      if (++count == 32) Flush();
    }
  }
  void Flush() {
    for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(bits >> (8 * i)));
    bits = 0;
    count = 0;
  }
  std::vector<uint8_t> Packet() {
    if (count) Flush();
    return bytes;
  }
};
