/*
 * Chains SwfMovie calls into a version 10 movie holding one frame.
 */
#include "tests/support/Swf.h"

#include "tests/support/SwfMovie.h"

std::string MakeSwf(std::uint8_t r, std::uint8_t g, std::uint8_t b, int widthPx, int heightPx) {
  return SwfMovie(10, widthPx, heightPx).Background({r, g, b}).ShowFrame().Bytes();
}
