#pragma once
// Tiny Flash movies for tests: one frame filled with a background colour.
#include <cstdint>
#include <string>

std::string MakeSwf(std::uint8_t r, std::uint8_t g, std::uint8_t b, int widthPx = 200, int heightPx = 150);
