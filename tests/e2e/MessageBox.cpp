/*
 * Looks for the text on the accessibility bus first, then for a second wide window with the same
 * title, and presses Return there through xdotool. A missing text, window or failed command gives
 * false.
 */
#include "tests/e2e/MessageBox.h"

#include "tests/e2e/ProgramFolder.h"

using namespace std::chrono_literals;

bool AnswerMessage(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long mainWindow,
                   const std::string& text) {
  if (!FindElement(bus, title, ElementBy::Text, text, 60s)) return false;
  unsigned long box = 0;
  WaitUntil(
      [&] {
        // The main window carries this title too, so its id is excluded.
        for (unsigned long id : VisibleWindowsNamed(title))
          if (id != mainWindow && GeometryOf(id).width > 100) box = id;
        return box != 0;
      },
      10s);
  if (!box) return false;
  return Run({"xdotool", "windowfocus", "--sync", std::to_string(box), "key", "Return"}).status == 0;
}
