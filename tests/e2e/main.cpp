// End-to-end tests: the built program under a private display.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/support/Display.h"

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<ScopedXvfb> display;
  if (!listing) display = std::make_unique<ScopedXvfb>();
  return RUN_ALL_TESTS();
}
