// The one reader of the helpers' messages: each type into its struct, and
// anything malformed dropped there.
#include <gtest/gtest.h>

#include <string>

#include "platform/PageMessage.h"

namespace {
// Gives exactly n bytes that need no JSON escaping, so the length in the message is also the
// length once parsed, and a case can stand on a limit or one byte past it.
std::string Long(std::size_t n) { return std::string(n, 'a'); }
}  // namespace

// Each block with fields first asserts that there is a value and that it holds the expected
// struct, because std::get on another alternative throws.
TEST(PageMessage, EachTypeIntoItsStruct) {
  // The space and the '#' must come through as sent: the address is neither encoded nor cut at its
  // fragment.
  auto complete = ParsePageMessage(R"({"type":"complete","top":false,"url":"http://h/a b#x"})");
  ASSERT_TRUE(complete && std::holds_alternative<CompleteMessage>(*complete));
  EXPECT_FALSE(std::get<CompleteMessage>(*complete).top);
  EXPECT_EQ(std::get<CompleteMessage>(*complete).url, "http://h/a b#x");

  auto header = ParsePageMessage(R"({"type":"header","id":"Back","top":true})");
  ASSERT_TRUE(header && std::holds_alternative<HeaderMessage>(*header));
  EXPECT_EQ(std::get<HeaderMessage>(*header).id, "Back");
  EXPECT_TRUE(std::get<HeaderMessage>(*header).top);

  // The raw literal hands the parser a backslash and a quote, which JSON turns into one plain
  // quote. The place is text, "3", not a number.
  auto side = ParsePageMessage(
      R"({"type":"side","kind":"play","className":"gamelocal","innerText":"游戏 \"x\"","place":"3","top":true})");
  ASSERT_TRUE(side && std::holds_alternative<SideMessage>(*side));
  EXPECT_EQ(std::get<SideMessage>(*side).innerText, "游戏 \"x\"");
  EXPECT_EQ(std::get<SideMessage>(*side).place, "3");

  EXPECT_TRUE(std::holds_alternative<MovieLoadedMessage>(*ParsePageMessage(R"({"type":"movie"})")));

  auto player = ParsePageMessage(
      R"({"type":"player","url":"http://h/g.swf?a=1","area":1200.5,"flashVars":"a=1&b=游","base":"http://h/"})");
  ASSERT_TRUE(player && std::holds_alternative<PlayerMessage>(*player));
  EXPECT_EQ(std::get<PlayerMessage>(*player).area, 1200.5);
  EXPECT_EQ(std::get<PlayerMessage>(*player).flashVars, "a=1&b=游");
  EXPECT_EQ(std::get<PlayerMessage>(*player).base, "http://h/");

  // Each file is a pair of number and address. The 3 comes before the 1 here and must still do so
  // afterwards, so sorting the pairs would fail.
  auto files = ParsePageMessage(R"({"type":"files","frame":"1-2","top":true,"movies":["http://h/m.swf"],)"
                                R"("files":[[3,"http://h/b"],[1,"http://h/a"]],"overflow":true})");
  ASSERT_TRUE(files && std::holds_alternative<FilesMessage>(*files));
  const auto& f = std::get<FilesMessage>(*files);
  EXPECT_EQ(f.frame, "1-2");
  EXPECT_TRUE(f.top && f.overflow);
  EXPECT_EQ(f.movies, std::vector<std::string>{"http://h/m.swf"});
  // The outer parentheses keep the macro from taking the commas inside the template arguments and
  // braces as separators between its own arguments.
  EXPECT_EQ(f.files, (std::vector<std::pair<unsigned long, std::string>>{{3, "http://h/b"}, {1, "http://h/a"}}));

  // An entry's second part is handed on as the text it came as, and may be empty, as for "k".
  auto saves = ParsePageMessage(R"({"type":"saves","request":12,"origin":"http://127.0.0.1:8080",)"
                                R"("entries":[["127.0.0.1/m.swf/c","AL8A=="],["k",""]]})");
  ASSERT_TRUE(saves && std::holds_alternative<SavesMessage>(*saves));
  EXPECT_EQ(std::get<SavesMessage>(*saves).request, 12u);
  EXPECT_EQ(std::get<SavesMessage>(*saves).origin, "http://127.0.0.1:8080");
  EXPECT_EQ(std::get<SavesMessage>(*saves).entries,
            (std::vector<std::pair<std::string, std::string>>{{"127.0.0.1/m.swf/c", "AL8A=="}, {"k", ""}}));
}

// One bad field or item drops the whole message: a movies list holding the number 1 gives no
// FilesMessage at all, not one with that item left out.
TEST(PageMessage, MalformedMessagesAreDropped) {
  const std::string tooLongAddress = Long(kMaxMessageAddress + 1), tooLongText = Long(kMaxMessageText + 1);
  // The loop includes i == kMaxMessageItems, which makes one item more than the limit; a limit of
  // 2 would give three. The first goes without a leading comma.
  const std::string manyMovies = [] {
    std::string s;
    for (std::size_t i = 0; i <= kMaxMessageItems; ++i) s += (i ? ",\"a\"" : "\"a\"");
    return s;
  }();
  // Limits are tried from outside: a place of 17 characters, a frame of none or 33, a request of
  // -1 or of 12345678901, which is above the largest unsigned 32-bit number, 4294967295. The last
  // case is an ordinary literal because a raw one would leave \xC0 as four characters instead of
  // one byte.
  const std::string cases[] = {
      "",
      "not json",
      R"("top http%3A%2F%2Fh%2F")",  // the old space-joined form
      R"(["complete"])",
      R"({})",
      R"({"type":1})",
      R"({"type":"unknown"})",
      R"({"type":"complete","top":"true","url":"u"})",
      R"({"type":"complete","top":true})",
      R"({"type":"complete","top":true,"url":1})",
      R"({"type":"complete","top":true,"url":")" + tooLongAddress + R"("})",
      R"({"type":"header","id":null,"top":true})",
      R"({"type":"header","id":")" + tooLongText + R"(","top":true})",
      R"({"type":"side","kind":"play","className":"gamelocal","innerText":"x","top":true})",
      R"({"type":"side","kind":"play","className":"gamelocal","innerText":"x","place":"12345678901234567","top":true})",
      R"({"type":"player","url":"http://h/g.swf","area":-1,"flashVars":"","base":""})",
      R"({"type":"player","url":"http://h/g.swf","area":"1","flashVars":"","base":""})",
      R"({"type":"player","url":"http://h/g.swf","area":1,"flashVars":""})",
      R"({"type":"files","frame":"","top":true,"movies":[],"files":[],"overflow":false})",
      R"({"type":"files","frame":")" + Long(33) + R"(","top":true,"movies":[],"files":[],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":"m","files":[],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":[1],"files":[],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":[)" + manyMovies + R"(],"files":[],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":[],"files":[["1","u"]],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":[],"files":[[1.5,"u"]],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":[],"files":[[-1,"u"]],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":[],"files":[[1]],"overflow":false})",
      R"({"type":"files","frame":"1","top":true,"movies":[],"files":[],"overflow":1})",
      R"({"type":"saves","request":-1,"origin":"o","entries":[]})",
      R"({"type":"saves","request":12345678901,"origin":"o","entries":[]})",
      R"({"type":"saves","request":3,"entries":[]})",
      R"({"type":"saves","request":3,"origin":null,"entries":[]})",
      R"({"type":"saves","request":3,"origin":"o","entries":[["k"]]})",
      R"({"type":"saves","request":3,"origin":"o","entries":[["k",1]]})",
      R"({"type":"saves","request":3,"origin":"o"})",
      "{\"type\":\"header\",\"id\":\"\xC0\xAF\",\"top\":true}",  // an overlong form, not UTF-8
  };
  // The over-long cases would flood the output, so a failure prints at most 200 bytes; substr(0,
  // 200) of a shorter or empty text gives all of it.
  for (const std::string& json : cases) EXPECT_FALSE(ParsePageMessage(json)) << json.substr(0, 200);
}

TEST(PageMessage, TheStartPagesRequestsAndThePlayersShowing) {
  auto open = ParsePageMessage(R"({"type":"open-address","address":" http://h/游戏.html "})");
  ASSERT_TRUE(open && std::holds_alternative<OpenAddressMessage>(*open));
  EXPECT_EQ(std::get<OpenAddressMessage>(*open).address, " http://h/游戏.html ");
  // Exactly the limit is still accepted. The dropped list below adds one 'a' to this same text and
  // so goes one past it.
  const std::string longest = Long(kMaxMessageAddress);
  auto longOpen = ParsePageMessage(R"({"type":"open-address","address":")" + longest + "\"}");
  ASSERT_TRUE(longOpen && std::holds_alternative<OpenAddressMessage>(*longOpen));
  EXPECT_EQ(std::get<OpenAddressMessage>(*longOpen).address, longest);
  EXPECT_TRUE(std::holds_alternative<ChooseFileMessage>(*ParsePageMessage(R"({"type":"choose-file"})")));
  EXPECT_TRUE(std::holds_alternative<PlayerShownMessage>(*ParsePageMessage(R"({"type":"player-shown"})")));

  const std::string dropped[] = {R"({"type":"open-address"})", R"({"type":"open-address","address":7})",
                                R"({"type":"open-address","address":null})",
                                R"({"type":"open-address","address":["x"]})",
                                R"({"type":"open-address","address":"\ud800"})",
                                R"({"type":"open-address","address":")" + longest + "a\"}",
                                R"({"type":"open","address":"x"})", R"({"type":"Choose-File"})"};
  for (const std::string& json : dropped) EXPECT_FALSE(ParsePageMessage(json)) << json;
}
