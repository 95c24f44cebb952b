/*
 * Pins down, as exact values, which ids name a header command, which display writes a toolbar
 * state yields and in what order, how text becomes a JavaScript literal, and which strings count
 * as an entry's place.
 */
#include "pages/SideContract.h"

#include <gtest/gtest.h>

TEST(SideContract, CommandsMatchExactIds) {
  EXPECT_EQ(CommandForId("Back"), HeaderCommand::Back);
  EXPECT_EQ(CommandForId("Down_active_click"), HeaderCommand::Download);
  EXPECT_EQ(CommandForId("BossKey"), HeaderCommand::BossKey);
  // Near misses yield no command: matching is case-sensitive, a trailing space counts, and
  // "Down_active" fails without its "_click".
  for (const char* id : {"back", "BACK", "Back ", "", "Down_active", "Back_active", "ShowLeftview"})
    EXPECT_FALSE(CommandForId(id)) << id;
}

TEST(SideContract, ToolbarWritesFollowTheTableOrder) {
  ToolbarInputs in;
  in.hasActiveTab = true;
  in.canBack = true;
  in.isBusy = true;
  in.leftVisible = false;
  // Vector equality checks order too. Nothing is set for forward, so its active half gets "none"
  // and its inactive half "".
  std::vector<std::pair<std::string, std::string>> expected = {
      {"Back_active", ""},        {"Back_inactive", "none"},   {"Forward_active", "none"},
      {"Forward_inactive", ""},   {"Stop_active", ""},         {"Stop_inactive", "none"},
      {"Down_active", "none"},    {"Down_inactive", ""},       {"Retract_leftBar", "none"},
      {"Open_leftBar", ""}};
  EXPECT_EQ(ToolbarWrites(in), expected);

  ToolbarInputs none;  // no active tab: only the side list pair
  none.leftVisible = true;
  EXPECT_EQ(ToolbarWrites(none), (std::vector<std::pair<std::string, std::string>>{
                                     {"Retract_leftBar", ""}, {"Open_leftBar", "none"}}));
}

TEST(SideContract, JsStringsHoldAnyText) {
  EXPECT_EQ(JsString("a\"b\\c"), R"("a\"b\\c")");
  // Escaping "<" keeps the text from closing an inline script element.
  EXPECT_EQ(JsString("</script>"), R"("\u003C/script>")");
  EXPECT_EQ(JsString("x\ny\x01"), R"("x\ny\u0001")");
  EXPECT_EQ(JsString("\xE2\x80\xA8"), R"("\u2028")");
  EXPECT_EQ(JsString("游戏"), "\"游戏\"");
}

TEST(SideContract, AnEntrysPlaceIsPlainDigits) {
  EXPECT_EQ(EntryPlace("0"), 0u);
  EXPECT_EQ(EntryPlace("17"), 17u);
  EXPECT_EQ(EntryPlace("999999999"), 999999999u);
  // 999999999 passes but 1000000000 does not; the last entry is a digit outside ASCII.
  for (const char* bad : {"", "-1", "+1", "01", " 1", "1 ", "1.0", "1e3", "0x1", "1000000000", "١"})
    EXPECT_FALSE(EntryPlace(bad)) << bad;
}
