// End-to-end tests: the built program under a private display.
#include <gtest/gtest.h>

#include "tests/support/Display.h"

int main(int argc, char** argv) {
  auto display = DisplayForTests(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
