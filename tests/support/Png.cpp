/*
 * Builds a one-colour PNG in memory without an image or compression library. MakePng lays out the
 * header and the pixel rows, Stored wraps the rows in a zlib stream, and Chunk frames each part
 * with its length and checksum.
 */
#include "tests/support/Png.h"

#include <algorithm>
#include <cstdint>

namespace {

void AppendBigEndian(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::uint32_t Adler32(const std::string& bytes) {
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void Chunk(std::string& png, const std::string& type, const std::string& data) {
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  png += type + data;
  // The checksum covers type and data, but not the length.
  AppendBigEndian(png, Crc32(type + data));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string Stored(const std::string& raw) {
  std::string z = "\x78\x01";
  std::size_t at = 0;
  // A block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465. The body runs once
  // even for empty input, since the stream needs a last block.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    z += static_cast<char>(at + n == raw.size() ? 1 : 0);  // last block?
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  AppendBigEndian(z, Adler32(raw));
  return z;
}

}  // namespace

std::string MakePng(Rgb colour, int width, int height) {
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  // The explicit length keeps the zero bytes, at which the literal would otherwise end.
  header += std::string("\x08\x02\0\0\0", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string row(1, '\0');  // filter: none
  for (int x = 0; x < width; ++x) row += {char(colour.r), char(colour.g), char(colour.b)};
  std::string pixels;
  for (int y = 0; y < height; ++y) pixels += row;
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Stored(pixels));
  Chunk(png, "IEND", "");
  return png;
}
