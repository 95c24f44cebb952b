#pragma once
// A default web browser of the test's own (through the XDG settings of the
// test process and of the programs it starts) that records each start as
// "argc=<n>" and one "arg=<a>" line per argument.
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

class RecordingBrowser {
 public:
  RecordingBrowser();
  std::string Launches() const;

 private:
  TempDir dir_;
  ScopedEnv config_, data_;
};
