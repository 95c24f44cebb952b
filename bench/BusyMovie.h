#pragma once
// A busy Flash movie for the playback benchmark: `shapes` squares moving on
// every frame of a 60-frame loop at 60 frames a second, 640x480. Its first
// frame asks for `reportUrl` + "first?t=<ms>", and each time it has shown
// another 60 frames it asks for `reportUrl` + "tick?n=<frames>&t=<ms>" (its
// own frame counter and getTimer()), so that whoever serves the address
// sees the frame rate the player sustains, in the movie's own count.
#include <cstdint>
#include <string>

// Its background, seen between the squares.
constexpr std::uint32_t kBusyBackground = 0x204060;

std::string MakeBusySwf(int shapes, const std::string& reportUrl);
