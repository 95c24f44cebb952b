// End-to-end tests: the built program under a private display, the test
// process itself in a program folder of its own.
#include <gtest/gtest.h>

#include "tests/support/Display.h"
#include "tests/support/ProgramFolderCopy.h"
#include "tests/support/TestLocale.h"

int main(int argc, char** argv) {
  FixTestLocale();
  if (auto status = RunFromOwnProgramFolder(argc, argv)) return *status;
  auto display = DisplayForTests(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
