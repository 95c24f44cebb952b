/*
 * Checks how ReadTimerLengths lays a comma-separated list of name=number pairs over the built-in
 * timer lengths. A pair it cannot use leaves its timer at the built-in length.
 */
#include "platform/ProgramTimers.h"

#include <gtest/gtest.h>

TEST(ProgramTimers, ATestShortensTheTimersItNamesAndNothingElse) {
  // In order: update-check, update-hint, saves-answers, saves-patience, transfer-answer,
  // transfer-tick, transfer-redraw. These must equal the built-in values, since an empty spec has
  // to give them back.
  const TimerLengths designed{8000, 10000, 3000, 5000, 15000, 1000, 50};
  // Of two pairs for one name the later wins (70 over 60). 600000 is still taken, 600001 and 0 are
  // not.
  struct Case {
    const char* spec;
    TimerLengths lengths;
  } cases[] = {
      {"", designed},
      {"update-check=500", {500, 10000, 3000, 5000, 15000, 1000, 50}},
      {"update-hint=800,saves-answers=40,saves-patience=50,transfer-answer=60", {8000, 800, 40, 50, 60, 1000, 50}},
      {"transfer-tick=20,transfer-redraw=5", {8000, 10000, 3000, 5000, 15000, 20, 5}},
      {"transfer-answer=60,transfer-answer=70", {8000, 10000, 3000, 5000, 70, 1000, 50}},
      // What it does not know leaves the timer as designed.
      {"update-check", designed},
      {"update-check=", designed},
      {"update-check=0", designed},
      {"update-check=-5", designed},
      {"update-check=5s", designed},
      {"update-check= 5", designed},
      {"update-check=600001", designed},
      {"update-check=99999999999999999999", designed},
      {"Update-Check=500", designed},
      {"other=500", designed},
      {",,update-check=500,", {500, 10000, 3000, 5000, 15000, 1000, 50}},
      {"update-check=600000", {600000, 10000, 3000, 5000, 15000, 1000, 50}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadTimerLengths(c.spec), c.lengths) << c.spec;
}
