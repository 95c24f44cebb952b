#pragma once
// The program's message box, answered as a user does.
#include <string>

#include "tests/e2e/FindElement.h"

// Answers the message box of the program titled `title` that shows `text`
// with Return; false when none showed.
bool AnswerMessage(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long mainWindow,
                   const std::string& text);
