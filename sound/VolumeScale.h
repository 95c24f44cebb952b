#pragma once
// The slider's 0..65535 against the sound server's volume scale, where
// kServerVolumeNorm (PA_VOLUME_NORM) is full volume and 0 is silence. Kept
// free of the pulse headers so the unit tests reach it without a server.
#include <cstdint>

inline constexpr std::uint32_t kServerVolumeNorm = 0x10000U;

// Rounded up: together with the rounding down below, every value written
// reads back the same, and every server volume up to full volume except 1
// survives a read and a write back unchanged.
constexpr std::uint32_t ToServerVolume(std::uint16_t value) {
  return static_cast<std::uint32_t>((std::uint64_t{value} * kServerVolumeNorm + 65534U) / 65535U);
}

// Volumes above full volume (the server allows amplification) read as 65535.
constexpr std::uint16_t FromServerVolume(std::uint32_t volume) {
  if (volume >= kServerVolumeNorm) return 65535U;
  return static_cast<std::uint16_t>(std::uint64_t{volume} * 65535U / kServerVolumeNorm);
}

// The loudest channel's volume after the slider writes `value` to a device
// whose loudest channel is at `loudest`; the other channels keep their share
// of it. 65535 over an amplified volume is what that volume reads as, so its
// write back leaves it where it is instead of lowering it to full volume.
constexpr std::uint32_t LoudestAfterWrite(std::uint32_t loudest, std::uint16_t value) {
  return value == 65535U && loudest > kServerVolumeNorm ? loudest : ToServerVolume(value);
}
