/*
 * Runs TGameList against real files in a temporary directory: reading by position, failing to
 * open, looking up a title or address, and appending, removing and saving. The tests write XML
 * bytes with WriteFile, load them, and compare either the values that Read and ReadAll collect or
 * the exact bytes that ReadFile returns after Save. Item builds the compact entry form that a
 * saved list is expected to have, so it serves both as input and as expected output. Round trips
 * load the file again, to show that what was written also parses.
 */
#include "library/GameList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using Value = std::optional<std::string>;  // nothing: a malformed entry
// An empty string is a good value in these tables, so a malformed one needs a marker of its own.
const Value kBad = std::nullopt;
using Entry = std::pair<Value, Value>;     // title, address

// Turns the exception of one accessor into kBad, so that a bad title does not hide a good address
// in the same entry. A stop of another kind also gives kBad but fails the test as well; an
// exception of another type passes through.
Value Read(const TGameList& list, std::size_t position, bool address) {
  try {
    return address ? list.Address(position) : list.Title(position);
  } catch (const EGameListStop& e) {
    EXPECT_EQ(e.GetKind(), EGameListStop::Kind::MalformedEntry);
    return kBad;
  }
}

std::vector<Entry> ReadAll(const TGameList& list) {
  std::vector<Entry> out;
  // Both reads are arguments of one call, so their order is unspecified and neither may depend on
  // the other.
  for (std::size_t i = 0; i < list.Count(); ++i) out.emplace_back(Read(list, i, false), Read(list, i, true));
  return out;
}

// Nothing is escaped here: a title must come without markup characters, and an address without
// "]]>", which would end its CDATA section.
std::string Item(const std::string& title, const std::string& url) {
  return "<item><txt>" + title + "</txt><url><![CDATA[" + url + "]]></url></item>";
}

// The line break at the end counts, as saved files are compared byte for byte with this text in
// front.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// One file and the pairs expected from it in document order. With kBad on one side of a pair, the
// other side is still checked.
struct ReadCase {
  const char* name;
  std::string file;
  std::vector<Entry> entries;
};

// The rows fix what takes a place. White space between entries does not, while comments,
// processing instructions and loose text do. Within an entry the first child is the title and the
// second the address, whatever their names: <a>, <b>, <c> gives a and b and ignores c. In
// "loose<url>u</url>" the text takes the title's place, so the title is bad and the address is
// "u". White space alone reads as "" when it is plain text, but is kept inside CDATA.
const std::vector<ReadCase>& ReadCases() {
  static const std::vector<ReadCase> cases = {
      {"indented by hand",
       std::string(kDecl) +
           "<games>\n  <item>\n    <txt>Tank</txt>\n    <url><![CDATA[http://g/a?x=1&y=2]]></url>\n"
           "  </item>\r\n  <item>\n\t<txt> a  b </txt>\n\t<url>text.swf</url>\n  </item>\n</games>\n",
       {{"Tank", "http://g/a?x=1&y=2"}, {" a  b ", "text.swf"}}},
      {"empty document element", "<games/>", {}},
      {"document element holding white space only", "<games>\n \t\r\n</games>", {}},
      {"comments and processing instructions are entries",
       "<g><!-- note -->" + Item("A", "a") + "<?pi data?></g>",
       {{kBad, kBad}, {"A", "a"}, {kBad, kBad}}},
      {"empty, blank and CDATA values",
       "<g><item><txt/><url></url></item><item><txt>  </txt><url><![CDATA[  ]]></url></item>"
       "<item><txt><![CDATA[]]></txt><url><![CDATA[x]]></url></item></g>",
       {{"", ""}, {"", "  "}, {"", "x"}}},
      {"positions, not names; CDATA title, escaped text address",
       "<g><e><a><![CDATA[<b>&amp;]]></a><b>&lt;&amp;&#x4E2D;&#13;&quot;</b><c>third</c></e></g>",
       {{"<b>&amp;", "<&\xe4\xb8\xad\r\""}}},
      {"malformed values",
       "<g><item><txt>a<![CDATA[b]]></txt><url>u</url></item>"
       "<item><txt><b>x</b></txt><url/></item>"
       "<item><txt>only</txt></item>"
       "<item>loose<url>u</url></item>"
       "<item><!--c--><url>u</url></item>"
       "<item/>"
       "loose text</g>",
       {{kBad, "u"}, {kBad, ""}, {"only", kBad}, {kBad, "u"}, {kBad, "u"}, {kBad, kBad}, {kBad, kBad}}},
      {"entity reference is not text",
       "<!DOCTYPE g [<!ENTITY e \"E\">]><g><item><txt>&e;</txt><url>u</url></item></g>",
       {{kBad, "u"}}},
  };
  return cases;
}

}  // namespace

TEST(GameListRead, CasesTable) {
  for (const auto& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "list.xml", c.file);
    auto list = TGameList::Load((dir / "list.xml").string());
    // Comparing whole vectors checks Count as well, since ReadAll makes one pair for each
    // position.
    EXPECT_EQ(ReadAll(list), c.entries);
  }
}

// Load must throw for each row, and ListFileExists must agree with the kind: true where a file is
// there but does not parse, false where no regular file can be opened.
TEST(GameListRead, OpenFailuresTellMissingFromUnparsable) {
  using Kind = EGameListOpen::Kind;
  TempDir dir;
  // A directory named like a list, and below it a plain file used as if it were a directory: both
  // must count as Missing, not as Unparsable.
  std::filesystem::create_directory(dir / "folder.xml");
  WriteFile(dir / "plain", "x");
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no file written
    Kind kind;
  } cases[] = {
      {"missing.xml", std::nullopt, Kind::Missing},
      {"folder.xml", std::nullopt, Kind::Missing},
      {"plain/under-a-file.xml", std::nullopt, Kind::Missing},
      {"empty.xml", "", Kind::Unparsable},
      {"declaration-only.xml", kDecl, Kind::Unparsable},
      {"unclosed.xml", "<games><item></games>", Kind::Unparsable},
      {"two-roots.xml", "<a/><b/>", Kind::Unparsable},
      {"bad-utf8.xml", "<games>\xff\xfe</games>", Kind::Unparsable},
      {"bad-gb2312.xml", "<?xml version=\"1.0\" encoding=\"GB2312\"?><games>\xff\xff</games>", Kind::Unparsable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = (dir / c.name).string();
    // An empty string still writes a file, one of zero bytes; a row without bytes leaves the path
    // as it is.
    if (c.bytes) WriteFile(path, *c.bytes);
    EXPECT_EQ(ListFileExists(path), c.kind == Kind::Unparsable);
    try {
      TGameList::Load(path);
      // Reached when Load returns. The failure is recorded without leaving the test, so the
      // remaining rows still run.
      ADD_FAILURE() << "loaded";
    } catch (const EGameListOpen& e) {
      EXPECT_EQ(e.GetKind(), c.kind);
      // The message has to name the path that could not be opened.
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

TEST(GameListWalk, FirstExactMatchWinsAndMalformedEntryStopsTheWalk) {
  TempDir dir;
  auto path = (dir / "list.xml").string();
  WriteFile(path, "<g>\n" + Item("Same", "first") + Item("same", "http://x/") + Item("Same", "second") +
                      Item("Same ", "http://x") + "\n<!-- stop -->\n" + Item("After", "after") + "</g>");
  auto list = TGameList::Load(path);
  EXPECT_EQ(list.FindTitle("Same"), 0u);  // the comment further on is never reached
  EXPECT_EQ(list.Address(0), "first");
  EXPECT_EQ(list.FindTitle("same"), 1u);
  EXPECT_EQ(list.FindTitle("Same "), 3u);
  EXPECT_EQ(list.FindAddress("http://x"), 3u);
  EXPECT_EQ(list.FindAddress("http://x/"), 1u);
  // One key lies behind the comment and the other is nowhere in the list, yet both lookups end in
  // the same exception: the walk throws at a malformed entry instead of answering that there is no
  // match.
  for (const char* key : {"After", "absent"}) {
    SCOPED_TRACE(key);
    try {
      list.FindTitle(key);
      ADD_FAILURE() << "the walk went past the comment";
    } catch (const EGameListStop& e) {
      EXPECT_EQ(e.GetKind(), EGameListStop::Kind::MalformedEntry);
    }
  }

  // A list read to its end without a match gives nullopt and does not throw. Titles and addresses
  // are not mixed: "a" is an address here and "A" a title.
  WriteFile(path, "<g>" + Item("A", "a") + "</g>");
  EXPECT_EQ(TGameList::Load(path).FindTitle("a"), std::nullopt);
  EXPECT_EQ(TGameList::Load(path).FindAddress("A"), std::nullopt);
  WriteFile(path, "<g/>");
  EXPECT_EQ(TGameList::Load(path).FindTitle(""), std::nullopt);
}

// Two games of one title: the side page says where the clicked one was shown.
TEST(GameListWalk, AClickedEntryIsTheOneAtItsPlaceWhileItsTitleIsStillThere) {
  TempDir dir;
  auto path = (dir / "list.xml").string();
  // The positions are "Same" 0, "Other" 1, "Same" 2, "Once" 3, "Same" 4 and the comment 5. Having
  // the malformed entry last gives a place that exists but cannot be read.
  WriteFile(path, "<g>" + Item("Same", "a") + Item("Other", "b") + Item("Same", "c") + Item("Once", "d") +
                      Item("Same", "e") + "<!-- x --></g>");
  auto list = TGameList::Load(path);
  const std::optional<std::size_t> none;
  // The rows follow one order of choice. The entry at the place is taken if it has the title;
  // failing that, a title that occurs once is taken wherever it is; failing that, the answer is
  // nothing. With no place given, the first entry of the title is taken.
  struct Case {
    const char* title;
    std::optional<std::size_t> place;
    std::optional<std::size_t> entry;
  } cases[] = {
      {"Same", none, 0},  // no place said: the first, as ever
      {"Same", 0, 0},
      {"Same", 2, 2},
      {"Same", 4, 4},
      {"Once", 3, 3},
      // The list changed since it was shown: a title there once is that entry.
      {"Once", 0, 3},
      {"Once", 99, 3},
      {"Other", 5, 1},  // a place that cannot be read is no match
      // Of several, a place whose title is another cannot tell which.
      {"Same", 1, none},
      {"Same", 5, none},
      {"Same", 99, none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.FindClicked(c.title, c.place), c.entry)
        << c.title << " at " << (c.place ? std::to_string(*c.place) : "-");
  WriteFile(path, "<g>" + Item("Same", "a") + "</g>");
  // A place that can be read does not help when its title differs and the wanted title is nowhere.
  EXPECT_EQ(TGameList::Load(path).FindClicked("Absent", 0), none);
  // A malformed entry before the first of the title stops it, as the walk.
  WriteFile(path, "<g><!-- x -->" + Item("Same", "a") + Item("Same", "b") + "</g>");
  // Place 2 does hold "Same", so the throw shows that a readable place does not bypass the comment
  // at 0.
  EXPECT_THROW(TGameList::Load(path).FindClicked("Same", 2), EGameListStop);
}

// The title is escaped, so "<" and "&" become "&lt;" and "&amp;", while the address goes into
// CDATA with both left as they are.
TEST(GameListWrite, AppendsCompactItemWithEscapedTitleAndCdataAddress) {
  TempDir dir;
  auto path = (dir / "gamefavorites.xml").string();
  // Works on a copy of the shipped file, so that Save does not write into the source tree.
  WriteFile(path, ReadFile(std::string(ORVIX_SOURCE_DIR) + "/Data/gamefavorites.xml"));
  auto list = TGameList::Load(path);
  EXPECT_EQ(list.Count(), 0u);
  list.Append("A < & B", "http://a/?b&c=<d>");
  list.Save();
  EXPECT_EQ(ReadFile(path), std::string(kDecl) +
                                "<games><item><txt>A &lt; &amp; B</txt>"
                                "<url><![CDATA[http://a/?b&c=<d>]]></url></item></games>\n");
}

// The values are those that XML easily alters. A parser turns a literal CR LF into LF, and "]]>"
// ends a CDATA section early, so each needs another written form to come back unchanged.
TEST(GameListWrite, RoundTripKeepsEveryValueExactly) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"Tank <1> & \"Co\" 'x'", "http://g.example/play?id=1&x=<2>#top"},
      {"\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80", "20240131235959.swf?v=2"},
      {"  lead and trail  ", " spaced address "},
      {"", ""},
      {"line\r\nbreak\tand tab", "a]]>b]]>"},
      {"x]]>y", "cr\rin address"},
      {"]]", "]]"},
  };
  TempDir dir;
  auto path = (dir / "gamelocal.xml").string();
  WriteFile(path, std::string(kDecl) + "<games>\n  " + Item("old", "old.swf") + "\n</games>\n");
  auto list = TGameList::Load(path);
  for (const auto& [title, url] : entries) list.Append(title, url);
  list.Save();

  std::vector<Entry> expected = {{"old", "old.swf"}};
  for (const auto& [title, url] : entries) expected.emplace_back(title, url);
  EXPECT_EQ(ReadAll(TGameList::Load(path)), expected);
  std::string bytes = ReadFile(path);
  // The file started with an indented entry, and saving must write that one compactly too. No
  // value in the list holds a line break followed by two spaces, so a hit could come from layout
  // alone.
  EXPECT_EQ(bytes.find("\n  "), std::string::npos) << "indentation kept:\n" << bytes;
  // One CDATA section cannot hold "]]>" nor keep a CR; those go in as text.
  EXPECT_NE(bytes.find("<url>a]]&gt;b]]&gt;</url>"), std::string::npos) << bytes;
  // The address "]]" lacks the ">", so it stays in CDATA: its two brackets and the two of the
  // closing "]]>" make four in a row.
  EXPECT_NE(bytes.find("<url><![CDATA[]]]]></url>"), std::string::npos) << bytes;
}

// Covers control characters, NUL, bytes that are not valid UTF-8 and a code point that XML
// excludes. The address "\r\n" is refused for another reason: CDATA cannot keep its CR, and as
// plain text white space alone would read back as "".
TEST(GameListWrite, RefusesValuesXmlCannotCarry) {
  const std::pair<std::string, std::string> refused[] = {
      {"bell\x07", "a"},         {std::string("nul\0x", 5), "a"}, {"bad \xff utf-8", "a"},
      {"overlong \xc0\xaf", "a"}, {"surrogate \xed\xa0\x80", "a"},  {"not a char \xef\xbf\xbe", "a"},
      {"t", "esc\x1b"},           {"t", "\r\n"},
  };
  TempDir dir;
  auto path = (dir / "list.xml").string();
  WriteFile(path, "<games/>");
  auto list = TGameList::Load(path);
  for (const auto& [title, url] : refused) {
    SCOPED_TRACE(testing::PrintToString(title) + " / " + testing::PrintToString(url));
    // The check alone must refuse the same pairs as Append, so a caller can ask before changing
    // the list.
    EXPECT_THROW(list.CheckStorable(title, url), EGameListStop);
    try {
      list.Append(title, url);
      ADD_FAILURE() << "appended";
    } catch (const EGameListStop& e) {
      EXPECT_EQ(e.GetKind(), EGameListStop::Kind::UnstorableValue);
    }
    // A refused pair must leave no half-built entry behind, or it would be counted here and
    // written by the Save below.
    EXPECT_EQ(list.Count(), 0u);
  }
  list.Save();
  // No declaration is added to a file that had none, and the empty root keeps its short form.
  EXPECT_EQ(ReadFile(path), "<games/>\n");
}

TEST(GameListWrite, RemovesByPosition) {
  TempDir dir;
  auto path = (dir / "list.xml").string();
  WriteFile(path, "<g><!--c-->" + Item("A", "a1") + Item("B", "b") + Item("A", "a2") + "</g>");
  auto list = TGameList::Load(path);
  // Later entries move down by one after a removal, so the first "A" goes from 1 to 0.
  list.RemoveAt(0);  // the comment: an entry like any other
  auto first = list.FindTitle("A");
  // Fatal on failure, because the position is dereferenced next.
  ASSERT_EQ(first, 0u);
  list.RemoveAt(*first);
  // Two entries are left, so 2 is the first position out of range.
  EXPECT_THROW(list.RemoveAt(2), std::out_of_range);
  list.Save();
  EXPECT_EQ(ReadAll(TGameList::Load(path)), (std::vector<Entry>{{"B", "b"}, {"A", "a2"}}));
  EXPECT_EQ(ReadFile(path), "<g>" + Item("B", "b") + Item("A", "a2") + "</g>\n");

  auto again = TGameList::Load(path);
  // Removed from the back: taking 0 first would move the other entry from 1 to 0 and leave 1 out
  // of range.
  again.RemoveAt(1);
  again.RemoveAt(0);
  again.Append("C", "c");  // the list works on after emptying
  again.Save();
  EXPECT_EQ(ReadAll(TGameList::Load(path)), (std::vector<Entry>{{"C", "c"}}));
}

// A saved file carries the declaration it was read with, and is written in
// the encoding it declares (UTF-8 without one).
TEST(GameListWrite, KeepsTheDeclarationAndItsEncoding) {
  const std::string zhong = "\xe4\xb8\xad", zhongGb = "\xd6\xd0";  // 中 in UTF-8, in GB2312/GBK
  // The saved text is the exact file after one Append. Quotes in the declaration become double,
  // the encoding name keeps its spelling, and comments outside the root get lines of their own.
  // The list holds UTF-8 in memory, so the gbk row expects the same character as the two bytes D6
  // D0.
  struct Case {
    std::string file, saved;
  } cases[] = {
      {"<!-- head --><games/><!-- tail -->",
       "<!-- head -->\n<games>" + Item(zhong, zhong) + "</games>\n<!-- tail -->\n"},
      {"<?xml version=\"1.0\"?>\n<games/>", "<?xml version=\"1.0\"?>\n<games>" + Item(zhong, zhong) + "</games>\n"},
      {"<?xml version='1.0' standalone='yes'?><games/>",
       "<?xml version=\"1.0\" standalone=\"yes\"?>\n<games>" + Item(zhong, zhong) + "</games>\n"},
      {"<?xml version='1.0' encoding='utf-8' standalone='no'?><games/>",
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<games>" + Item(zhong, zhong) +
           "</games>\n"},
      {"<?xml version=\"1.0\" encoding=\"gbk\"?><games/>",
       "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<games>" + Item(zhongGb, zhongGb) + "</games>\n"},
      // Written in UTF-7 the markup itself is encoded and never parses again.
      {"<?xml version=\"1.0\" encoding=\"UTF-7\"?><games/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>" + Item(zhong, zhong) + "</games>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    auto path = (dir / "list.xml").string();
    WriteFile(path, c.file);
    auto list = TGameList::Load(path);
    list.Append(zhong, zhong);
    list.Save();
    EXPECT_EQ(ReadFile(path), c.saved);
    // Values read as UTF-8 whatever the file declares, so one expected entry serves all rows.
    EXPECT_EQ(ReadAll(TGameList::Load(path)), (std::vector<Entry>{{zhong, zhong}}));
  }
}

// A title of white space alone reads back as "", in any encoding: the file
// keeps its own.
TEST(GameListWrite, ABlankTitleKeepsTheDeclaredEncoding) {
  TempDir dir;
  auto path = (dir / "list.xml").string();
  WriteFile(path, "<?xml version=\"1.0\" encoding=\"gbk\"?><games/>");
  auto list = TGameList::Load(path);
  list.Append("   ", "blank.swf");
  list.Save();
  // The three spaces do reach the file; they are lost on reading, where plain text of white space
  // alone becomes "".
  EXPECT_EQ(ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<games>" + Item("   ", "blank.swf") + "</games>\n");
  EXPECT_EQ(ReadAll(TGameList::Load(path)), (std::vector<Entry>{{"", "blank.swf"}}));
}

TEST(GameListWrite, Gb2312FileReadsAndSavesBackInGb2312) {
  // 中文 D6D0 CEC4, 小 D0A1, 游戏 D3CE CFB7; 한 has no GB2312 code.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
  TempDir dir;
  auto path = (dir / "gamelocal.xml").string();
  // The parts are separated by CR LF here, while the saved file is expected to have LF after the
  // declaration and nothing between the entries.
  WriteFile(path, decl + "\r\n<games>\r\n" + Item("\xd6\xd0\xce\xc4", "\xd0\xa1.swf") + "\r\n</games>\r\n");
  auto list = TGameList::Load(path);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Title(0), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(list.Address(0), "\xe5\xb0\x8f.swf");
  EXPECT_EQ(list.FindTitle("\xe4\xb8\xad\xe6\x96\x87"), 0u);
  list.Append("\xe6\xb8\xb8\xe6\x88\x8f", "\xe6\xb8\xb8\xe6\x88\x8f.swf");
  // GB2312 bytes cannot express this title, so the test leaves its written form open and asks only
  // that loading gives it back.
  list.Append("\xed\x95\x9c <", "\xed\x95\x9c.swf");
  list.Save();

  std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.substr(0, decl.size() + 1), decl + "\n");
  EXPECT_NE(bytes.find("<games>" + Item("\xd6\xd0\xce\xc4", "\xd0\xa1.swf") +
                       Item("\xd3\xce\xcf\xb7", "\xd3\xce\xcf\xb7.swf")),
            std::string::npos)
      << bytes;
  EXPECT_EQ(bytes.find("\xe4\xb8\xad"), std::string::npos) << "UTF-8 bytes in a GB2312 file";
  EXPECT_EQ(ReadAll(TGameList::Load(path)),
            (std::vector<Entry>{{"\xe4\xb8\xad\xe6\x96\x87", "\xe5\xb0\x8f.swf"},
                                {"\xe6\xb8\xb8\xe6\x88\x8f", "\xe6\xb8\xb8\xe6\x88\x8f.swf"},
                                {"\xed\x95\x9c <", "\xed\x95\x9c.swf"}}));
}

TEST(GameListFiles, ListNamesMakeFileNames) {
  EXPECT_EQ(ListFileName(kFavoritesList), "gamefavorites.xml");
  EXPECT_EQ(ListFileName(kLocalList), "gamelocal.xml");
  // Just the end of the path is fixed; the directory in front of it is left open.
  std::string path = ListFilePath(kLocalList);
  EXPECT_TRUE(path.ends_with("/Data/gamelocal.xml")) << path;
}

TEST(GameListFiles, ShippedListsAreEmptyAndDeclared) {
  for (auto name : {kFavoritesList, kLocalList}) {
    SCOPED_TRACE(std::string(name));
    auto path = std::string(ORVIX_SOURCE_DIR) + "/Data/" + ListFileName(name);
    // A search backwards from position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(ReadFile(path).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_EQ(TGameList::Load(path).Count(), 0u);
  }
}
