#include "tests/support/TestLocale.h"

#include <cstdlib>
#include <initializer_list>

void FixTestLocale() {
  // No catalogue matches C.UTF-8, so the source texts stand; it is always
  // installed, unlike zh_CN.UTF-8.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
  setenv("LANG", "C.UTF-8", 1);
}
