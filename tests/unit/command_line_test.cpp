// The command line as GNU programs read theirs: operands in order, --help and
// --version wherever they stand, unknown options refused by name, "--" ends
// the options.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using Action = CommandLine::Action;

// Each row pairs an argument list with the action and operands it must give. Operands are expected
// only with Run; "a.swf" before --help is dropped rather than returned beside Help.
TEST(CommandLine, OperandsOptionsAndTheirEnd) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> operands;
  };
  // An unambiguous beginning of a long option counts as the whole, so "--he" is Help and "--vers"
  // is Version. When both are given the first one decides. A lone "-" is an operand, and only the
  // first "--" is consumed: "a", "--", "--" leaves "a" and "--".
  const Case cases[] = {
      {{}, Action::Run, {}},
      {{"a.swf", "http://x/", "b c.swf"}, Action::Run, {"a.swf", "http://x/", "b c.swf"}},
      {{"a.swf", "--help"}, Action::Help, {}},
      {{"--version", "--help"}, Action::Version, {}},
      {{"--he"}, Action::Help, {}},
      {{"--vers"}, Action::Version, {}},
      {{"--", "--help", "-x"}, Action::Run, {"--help", "-x"}},
      {{"-"}, Action::Run, {"-"}},
      {{"a", "--", "--"}, Action::Run, {"a", "--"}},
      {{"-x", "a.swf"}, Action::UsageError, {}},
      {{"a.swf", "--helpme"}, Action::UsageError, {}},
      {{"--gapplication-service"}, Action::UsageError, {}},
      {{"-h"}, Action::UsageError, {}},
  };
  for (const Case& c : cases) {
    CommandLine cl = ParseCommandLine(c.args);
    std::string shown;
    // Brackets keep argument boundaries visible in a failure message: "b c.swf" prints as one [b
    // c.swf], not as two words.
    for (auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(cl.action, c.action) << shown;
    EXPECT_EQ(cl.operands, c.operands) << shown;
  }
  EXPECT_NE(ParseCommandLine({"--frobnicate"}).error.find("--frobnicate"), std::string::npos);
  EXPECT_NE(ParseCommandLine({"-q"}).error.find("-q"), std::string::npos);
}

TEST(CommandLine, TheCollectionOptionsTakeOneFileAndNothingToOpen) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string file;
  };
  // The file may follow as the next argument or after "=", but an empty one is refused in both
  // forms. --version after a complete export still wins and clears the file.
  const Case cases[] = {
      {{"--export-collection", "all.orvix"}, Action::ExportCollection, "all.orvix"},
      {{"--import-collection=/tmp/a b.orvix"}, Action::ImportCollection, "/tmp/a b.orvix"},
      {{"--exp", "x"}, Action::ExportCollection, "x"},
      {{"--i=x"}, Action::ImportCollection, "x"},
      // The file may look like an option, as getopt_long takes it.
      {{"--import-collection", "--help"}, Action::ImportCollection, "--help"},
      {{"--export-collection", "x", "--version"}, Action::Version, ""},
      {{"--export-collection"}, Action::UsageError, ""},
      {{"--export-collection="}, Action::UsageError, ""},
      {{"--export-collection", "x", "--import-collection", "y"}, Action::UsageError, ""},
      {{"--import-collection", "x", "game.swf"}, Action::UsageError, ""},
      {{"game.swf", "--export-collection", "x"}, Action::UsageError, ""},
      {{"--", "--export-collection", "x"}, Action::Run, ""},
      {{"--export-collectionx", "x"}, Action::UsageError, ""},
  };
  for (const Case& c : cases) {
    CommandLine cl = ParseCommandLine(c.args);
    std::string shown;
    for (auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(cl.action, c.action) << shown;
    EXPECT_EQ(cl.collectionFile, c.file) << shown;
    if (c.action == Action::UsageError) {
      EXPECT_FALSE(cl.error.empty()) << shown;
    }
    // Run is left out because the row starting with "--" turns "--export-collection" and "x" into
    // operands.
    if (c.action != Action::Run) {
      EXPECT_TRUE(cl.operands.empty()) << shown;
    }
  }
  // The option is known here and only its file is missing, yet the message must still name it.
  EXPECT_NE(ParseCommandLine({"--export-collection"}).error.find("--export-collection"), std::string::npos);
}

TEST(CommandLine, HelpAndVersionTexts) {
  const std::string help = UsageText();
  for (const char* part :
       {"orvix", "--help", "--version", ".swf", ".ruf", "http", "--export-collection", "--import-collection"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  // The newline belongs to the text, so a caller prints it unchanged.
  EXPECT_EQ(VersionText("1.2.3.4"), "orvix 1.2.3.4\n");
}
