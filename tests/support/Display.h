#pragma once
// A private X display for one test process: Xvfb picks a free display number
// itself (-displayfd), so parallel runs never share one.
#include <memory>
#include <string>

class Process;

class ScopedXvfb {
 public:
  ScopedXvfb();   // starts Xvfb and sets DISPLAY
  ~ScopedXvfb();  // stops it by its own process id
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<Process> xvfb_;
  std::string display_;
};

// The display a test program needs: one of its own, or none when it is only
// asked for its list of tests (test discovery runs without a display).
std::unique_ptr<ScopedXvfb> DisplayForTests(int argc, char** argv);
