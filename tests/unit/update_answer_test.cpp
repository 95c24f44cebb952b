#include "update/UpdateAnswer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(UpdateRequest, CarriesVersionThenFingerprintEncoded) {
  struct Case {
    std::string checkURL, version, machineID, expected;
  } cases[] = {
      {"http://u.example/check.asp", "1.0.0.1", "001122AABBCCWD-12345678",
       "http://u.example/check.asp?var=1.0.0.1&MAC=001122AABBCCWD-12345678"},
      // BIOS text: spaces, separators of the query and the fragment.
      {"http://u.example/c", "1.0.0.1", "AB Award BIOS&x=1#top",
       "http://u.example/c?var=1.0.0.1&MAC=AB%20Award%20BIOS%26x%3D1%23top"},
      {"http://u.example/c", "1.2", "a+b/c?d%e", "http://u.example/c?var=1.2&MAC=a%2Bb%2Fc%3Fd%25e"},
      // BIOS bytes are kept as they are, so they are not always UTF-8.
      {"http://u.example/c", "1.2", std::string("\xB0\xC2\x7F\x01", 4),
       "http://u.example/c?var=1.2&MAC=%B0%C2%7F%01"},
      {"http://u.example/c", "", "", "http://u.example/c?var=&MAC="},
      {"http://u.example/c", "-1", "~_.-", "http://u.example/c?var=-1&MAC=~_.-"},
      // The check address is used as it stands, even with a query of its own.
      {"http://u.example/c?x=a b", "1 0", "M", "http://u.example/c?x=a b?var=1%200&MAC=M"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UpdateRequestURL(c.checkURL, c.version, c.machineID), c.expected) << c.machineID;
}

TEST(UpdateAnswer, VersionBetweenPrefixAndSemicolon) {
  const std::string own = "1.0.0.1";
  struct Case {
    std::string body;
    std::optional<std::string> version;
    bool hint;
  } cases[] = {
      {"CurrentVersion=1.0.0.1;", "1.0.0.1", false},
      {"CurrentVersion=1.0.0.2;", "1.0.0.2", true},
      {"CurrentVersion=0.9.0.0;", "0.9.0.0", true},    // lower still differs
      {"CurrentVersion=1.0.0.01;", "1.0.0.01", true},  // textual, not numeric
      {"CurrentVersion=;", "", true},
      {"CurrentVersion=1.0.0.1", std::nullopt, false},
      {"currentversion=2.0;", std::nullopt, false},
      {"CURRENTVERSION=2.0;", std::nullopt, false},
      {"", std::nullopt, false},
      {"Version=2.0;", std::nullopt, false},
      {"<html>x CurrentVersion=1.0.0.1; y=2;</html>", "1.0.0.1", false},
      {"a;CurrentVersion=2.0.0.0;CurrentVersion=1.0.0.1;", "2.0.0.0", true},  // the first one counts
      {"CurrentVersion=1.0.0.1 ;", "1.0.0.1 ", true},
      {"CurrentVersion=1.0.0.1\r\n;", "1.0.0.1\r\n", true},
      {"CurrentVersion=CurrentVersion=1.0.0.1;", "CurrentVersion=1.0.0.1", true},
      {"CurrentVersion=版本;", "版本", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrentVersionOf(c.body), c.version) << c.body;
    EXPECT_EQ(AnnouncesUpdate(c.body, own), c.hint) << c.body;
  }
  // An empty own version (a program file without its version note) matches
  // only an empty announced one.
  EXPECT_FALSE(AnnouncesUpdate("CurrentVersion=;", ""));
  EXPECT_TRUE(AnnouncesUpdate("CurrentVersion=1;", ""));
}

namespace {
// `text` in UTF-16 of the given byte order.
std::string Utf16(const std::u16string& text, bool littleEndian) {
  std::string bytes;
  for (char16_t u : text) {
    const char hi = char(u >> 8), lo = char(u & 0xFF);
    bytes += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return bytes;
}
}  // namespace

TEST(UpdateAnswer, TextFollowsTheByteOrderMarkThenTheCharset) {
  const std::u16string answer = u"CurrentVersion=版本2;";
  const std::string utf8 = "CurrentVersion=版本2;";
  struct Case {
    std::string body, charset, text;
  } cases[] = {
      {utf8, "", utf8},
      {utf8, "UTF-8", utf8},
      {"\xFF\xFE" + Utf16(answer, true), "", utf8},
      {"\xFE\xFF" + Utf16(answer, false), "", utf8},
      {"\xEF\xBB\xBF" + utf8, "", utf8},
      // The mark decides over the charset.
      {"\xFF\xFE" + Utf16(answer, true), "iso-8859-1", utf8},
      {"\xEF\xBB\xBF" + utf8, "windows-1252", utf8},
      {Utf16(answer, true), "UTF-16LE", utf8},
      {Utf16(answer, false), "utf-16be", utf8},
      {Utf16(answer, true), "utf-16", utf8},  // without a mark: little-endian
      {"CurrentVersion=\xB0\xE6\xB1\xBE" "2;", "GBK", utf8},
      {"CurrentVersion=\xE9;", "ISO-8859-1", "CurrentVersion=é;"},
      // Unknown charsets and undeclared bytes are taken as they are.
      {"CurrentVersion=\xE9;", "x-no-such-charset", "CurrentVersion=\xE9;"},
      {"CurrentVersion=\xE9;", "", "CurrentVersion=\xE9;"},
      // What does not decode is replaced, the rest still read.
      {"CurrentVersion=\xFF" "1;", "UTF-8", "CurrentVersion=\xEF\xBF\xBD" "1;"},
      {"\xFF\xFE" + Utf16(u"CurrentVersion=1;", true) + "x", "", "CurrentVersion=1;\xEF\xBF\xBD"},
      {"", "UTF-16LE", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerText(c.body, c.charset), c.text) << c.charset << " " << c.body;
  // A UTF-16 answer names the version as the same text in UTF-8 would.
  EXPECT_EQ(CurrentVersionOf(AnswerText("\xFF\xFE" + Utf16(answer, true), "")), "版本2");
  EXPECT_FALSE(AnnouncesUpdate(AnswerText(Utf16(u"CurrentVersion=1.0.0.1;", false), "UTF-16BE"), "1.0.0.1"));
}
