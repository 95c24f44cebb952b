#pragma once
// The field encodings of Flash movies: little-endian integers and bit fields
// written from the most significant bit, padded to whole bytes.
#include <cstdint>
#include <string>

inline void AppendU16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

inline void AppendU32(std::string& s, std::uint32_t v) {
  AppendU16(s, v & 0xFFFF);
  AppendU16(s, v >> 16);
}

class BitWriter {
 public:
  void Unsigned(std::uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_));
      used_ = (used_ + 1) % 8;
    }
  }
  // Two's complement in `n` bits.
  void Signed(std::int32_t value, int n) { Unsigned(static_cast<std::uint32_t>(value) & ((1u << n) - 1), n); }
  // The bits a signed field needs to hold `value`, sign included.
  static int SignedBits(std::int32_t value) {
    std::uint32_t magnitude = static_cast<std::uint32_t>(value < 0 ? ~value : value);
    int n = 1;
    while (magnitude) {
      ++n;
      magnitude >>= 1;
    }
    return n;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int used_ = 0;
};
