#pragma once
// The screen as a person sees it, for the game benchmarks: when a movie's
// colour first covers its place on the display.
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// From its construction on, looks at `area` of the screen every few
// milliseconds until nine in ten of a grid of points there show `rgb`.
class ScreenWatch {
 public:
  ScreenWatch(ScreenRect area, std::uint32_t rgb);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;
  // When it first did (milliseconds since the Unix epoch), once it does
  // within `timeoutMs`.
  std::optional<double> Wait(int timeoutMs);

 private:
  void Look();
  ScreenRect area_;
  std::uint32_t rgb_;
  std::atomic<bool> stop_{false};
  std::atomic<double> seen_{0};
  std::thread thread_;
};

// How often `area` of the screen changes while it lives, looked at every
// two milliseconds: the frames a player that moves everything on every frame
// puts on the screen.
class ScreenFrames {
 public:
  explicit ScreenFrames(ScreenRect area);
  ~ScreenFrames();
  ScreenFrames(const ScreenFrames&) = delete;
  ScreenFrames& operator=(const ScreenFrames&) = delete;
  // Changes a second so far.
  double Rate() const;

 private:
  void Look();
  ScreenRect area_;
  std::atomic<bool> stop_{false};
  std::atomic<int> changes_{0};
  double since_;
  std::thread thread_;
};

// The box around every pixel of the screen showing `rgb`, if any does.
std::optional<ScreenRect> FindColour(std::uint32_t rgb);
