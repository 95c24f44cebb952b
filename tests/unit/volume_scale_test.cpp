#include "sound/VolumeScale.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(VolumeScale, EndsMapExactly) {
  EXPECT_EQ(ToServerVolume(0), 0u);
  EXPECT_EQ(ToServerVolume(65535), kServerVolumeNorm);
  EXPECT_EQ(FromServerVolume(0), 0u);
  EXPECT_EQ(FromServerVolume(kServerVolumeNorm), 65535u);
}

TEST(VolumeScale, EveryValueWrittenReadsBackTheSame) {
  std::uint32_t previous = 0;
  for (std::uint32_t w = 0; w <= 65535; ++w) {
    auto v = ToServerVolume(static_cast<std::uint16_t>(w));
    ASSERT_EQ(FromServerVolume(v), w) << w;
    // Linear: never a whole step away from the exact value, and rising.
    ASSERT_LT(std::abs(double(v) - double(w) * kServerVolumeNorm / 65535.0), 1.0) << w;
    if (w > 0) {
      ASSERT_GT(v, previous) << w;
    }
    previous = v;
  }
}

TEST(VolumeScale, ServerVolumesSurviveAReadAndAWriteBack) {
  // There is one more server step than slider steps, so one value must move;
  // it is the inaudible 1, never a level a user sets.
  for (std::uint32_t v = 0; v <= kServerVolumeNorm; ++v) {
    auto back = ToServerVolume(FromServerVolume(v));
    if (v == 1) {
      EXPECT_EQ(back, 0u);
    } else {
      ASSERT_EQ(back, v) << v;
    }
  }
}

TEST(VolumeScale, AmplifiedVolumesReadAsFull) {
  for (std::uint32_t v : {kServerVolumeNorm + 1, 3 * kServerVolumeNorm / 2, 0xFFFFFFFFu})
    EXPECT_EQ(FromServerVolume(v), 65535u) << v;
}

TEST(VolumeScale, AWriteBackLeavesTheLoudestChannelWhereItIs) {
  struct Case {
    std::uint32_t loudest;
    std::uint16_t value;
    std::uint32_t after;
  } cases[] = {
      {40000, FromServerVolume(40000), 40000},          // read and written back
      {kServerVolumeNorm, 65535, kServerVolumeNorm},    // full volume
      {98304, 65535, 98304},                            // 150 %: not lowered
      {0xFFFFFFFFu, 65535, 0xFFFFFFFFu},
      {98304, 60000, ToServerVolume(60000)},            // moved down from 150 %
      {40000, 20000, ToServerVolume(20000)},            // moved
      {1, 0, 0},                                        // 0 silences
      {0, 100, ToServerVolume(100)},
  };
  for (auto& c : cases) EXPECT_EQ(LoudestAfterWrite(c.loudest, c.value), c.after) << c.loudest << " " << c.value;
}
