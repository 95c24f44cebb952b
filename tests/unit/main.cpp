// Every test process runs from a program folder of its own.
#include <gtest/gtest.h>

#include "tests/support/ProgramFolderCopy.h"
#include "tests/support/TestLocale.h"

int main(int argc, char** argv) {
  FixTestLocale();
  if (auto status = RunFromOwnProgramFolder(argc, argv)) return *status;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
