/*
 * Polls the X11 root window to tell when a colour covers an area, how often an area changes, and
 * where a colour lies. The two watcher classes each run Look on a thread of their own with its own
 * display connection, and hand results to the caller through atomics. Their destructors raise a
 * stop flag and join. FindColour instead makes one grab on the calling thread.
 */
#include "bench/ScreenWatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/GameSite.h"

namespace {

bool Near(unsigned long pixel, std::uint32_t rgb) {
  // The smaller is taken from the larger because unsigned subtraction would wrap; 0x33 matches
  // 0x30 to 0x36.
  auto close = [](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= 3; };
  return close(pixel >> 16 & 0xFF, rgb >> 16 & 0xFF) && close(pixel >> 8 & 0xFF, rgb >> 8 & 0xFF) &&
         close(pixel & 0xFF, rgb & 0xFF);
}

XImage* Grab(Display* d, const ScreenRect& r) {
  return XGetImage(d, DefaultRootWindow(d), r.x, r.y, static_cast<unsigned>(r.width),
                   static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
}

}  // namespace

ScreenWatch::ScreenWatch(ScreenRect area, std::uint32_t rgb) : area_(area), rgb_(rgb) {
  thread_ = std::thread([this] { Look(); });
}

ScreenWatch::~ScreenWatch() {
  stop_ = true;
  thread_.join();
}

void ScreenWatch::Look() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  constexpr int kColumns = 16, kRows = 12;
  while (!stop_) {
    // Taken before the grab, so the time reported excludes the cost of grabbing and comparing.
    const double t = EpochMs();
    if (XImage* img = Grab(d, area_)) {
      int match = 0;
      // Samples cell centres: at a width of 640, x runs from 20 to 620 in steps of 40.
      for (int i = 0; i < kColumns; ++i)
        for (int j = 0; j < kRows; ++j)
          match += Near(XGetPixel(img, (2 * i + 1) * area_.width / (2 * kColumns),
                                  (2 * j + 1) * area_.height / (2 * kRows)),
                        rgb_);
      XDestroyImage(img);
      // Of 192 points, 173 must match: 1730 reaches 1728, 1720 does not.
      if (match * 10 >= kColumns * kRows * 9) {
        seen_ = t;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  XCloseDisplay(d);
}

std::optional<double> ScreenWatch::Wait(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (seen_ == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Zero means not seen, which is also how a display that failed to open ends, after the full
  // timeout.
  if (seen_ == 0) return std::nullopt;
  return seen_.load();
}

ScreenFrames::ScreenFrames(ScreenRect area) : area_(area), since_(EpochMs()) {
  thread_ = std::thread([this] { Look(); });
}

ScreenFrames::~ScreenFrames() {
  stop_ = true;
  thread_.join();
}

void ScreenFrames::Look() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  std::string last;
  while (!stop_) {
    if (XImage* img = Grab(d, area_)) {
      std::string now(img->data, static_cast<std::size_t>(img->bytes_per_line) * img->height);
      XDestroyImage(img);
      // The first grab has nothing to compare with; several changes between two grabs count once.
      if (!last.empty() && now != last) ++changes_;
      last = std::move(now);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XCloseDisplay(d);
}

double ScreenFrames::Rate() const { return changes_ * 1000.0 / (EpochMs() - since_); }

std::optional<ScreenRect> FindColour(std::uint32_t rgb) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  const ScreenRect all{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
  XImage* img = Grab(d, all);
  // Inverted start values let the first match set all four edges; x1 still at -1 means none
  // matched.
  int x0 = all.width, y0 = all.height, x1 = -1, y1 = -1;
  for (int y = 0; img && y < all.height; ++y)
    for (int x = 0; x < all.width; ++x)
      if (Near(XGetPixel(img, x, y), rgb)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (img) XDestroyImage(img);
  XCloseDisplay(d);
  if (x1 < 0) return std::nullopt;
  // Both edges are inclusive, hence the + 1: columns 10 to 649 are 640 wide.
  return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
