// Which catalogue the program's texts come from, as GNU gettext chooses, and
// the English catalogue the build made from po/en.po.
#include "config/Translation.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/ProgramPaths.h"
#include "platform/StartPage.h"
#include "tests/support/ScopedEnv.h"

using Names = std::vector<std::string>;

TEST(Translation, CandidatesFollowTheVariablesAsGettextReadsThem) {
  struct Case {
    LocaleEnvironment env;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    Names candidates;
  } cases[] = {
      // LANG alone, from its full form down to its language.
      {{"", "", "", "en_US.UTF-8"}, {"en_US.UTF-8", "en_US.utf8", "en_US", "en.UTF-8", "en.utf8", "en"}},
      {{"", "", "", "en_GB"}, {"en_GB", "en"}},
      {{"", "", "", "de_DE@euro"}, {"de_DE@euro", "de@euro", "de_DE", "de"}},
      {{"", "", "", "fr.ISO-8859-1"}, {"fr.ISO-8859-1", "fr.iso88591", "fr"}},
      // LC_ALL over LC_MESSAGES over LANG.
      {{"", "fr_FR", "de_DE", "en_US"}, {"fr_FR", "fr"}},
      {{"", "", "de_DE", "en_US"}, {"de_DE", "de"}},
      // LANGUAGE's list, in its order, over the locale.
      {{"fr:en_GB", "", "", "de_DE.UTF-8"}, {"fr", "en_GB", "en"}},
      {{"en:", "", "", "zh_CN.UTF-8"}, {"en"}},
      // A C entry ends the list.
      {{"fr:C:en", "", "", "de_DE"}, {"fr"}},
      // The plain C or POSIX locale translates nothing, LANGUAGE or not.
      {{"", "", "", ""}, {}},
      {{"", "", "", "C"}, {}},
      {{"en", "", "", "C"}, {}},
      {{"en", "POSIX", "", "en_US"}, {}},
      {{"en", "", "C", "en_US"}, {}},
      // C.UTF-8 is not plain C: LANGUAGE holds; by itself it names no language.
      {{"en", "", "", "C.UTF-8"}, {"en"}},
      {{"", "", "", "C.UTF-8"}, {"C.UTF-8", "C.utf8", "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("LANGUAGE=" + c.env.language + " LC_ALL=" + c.env.lcAll + " LC_MESSAGES=" + c.env.lcMessages +
                 " LANG=" + c.env.lang);
    EXPECT_EQ(CatalogueCandidates(c.env), c.candidates);
  }
}

TEST(Translation, TheFirstCandidateWithACatalogueWinsElseChineseStands) {
  const std::set<std::string> shipped = {"en", "fr_CA"};
  auto has = [&](const std::string& n) { return shipped.count(n) > 0; };
  struct Case {
    LocaleEnvironment env;
    std::string chosen;
  } cases[] = {
      {{"", "", "", "en_US.UTF-8"}, "en"},
      {{"", "", "", "en_AU"}, "en"},
      {{"", "", "", "fr_CA.UTF-8"}, "fr_CA"},
      {{"", "", "", "fr_FR.UTF-8"}, ""},
      {{"de:fr_CA:en", "", "", "de_DE.UTF-8"}, "fr_CA"},
      {{"de:en", "", "", "de_DE.UTF-8"}, "en"},
      {{"", "", "", "zh_CN.UTF-8"}, ""},
      {{"", "", "", "zh_TW.UTF-8"}, ""},
      {{"", "", "", "C"}, ""},
      {{"", "", "", "POSIX"}, ""},
      {{"", "", "", "C.UTF-8"}, ""},
      {{"", "", "", ""}, ""},
      {{"en", "", "", "C"}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseCatalogue(c.env, has), c.chosen) << c.env.language << " / " << c.env.lang;
}

TEST(Translation, FillPutsTheValuesInTheirPlaces) {
  EXPECT_EQ(Fill("游戏“%1”下载失败：%2。", {"坦克", "磁盘空间不足"}), "游戏“坦克”下载失败：磁盘空间不足。");
  EXPECT_EQ(Fill("%2 before %1", {"a", "b"}), "b before a");
  EXPECT_EQ(Fill(" (%1%%)", {"42"}), " (42%)");
  // Values are never read as patterns; a missing value is empty.
  EXPECT_EQ(Fill("%1|%2", {"%2"}), "%2|");
  EXPECT_EQ(Fill("100% %", {}), "100% %");
}

TEST(Translation, CataloguesLieBesideAPortableProgramAndUnderShareWhenInstalled) {
  EXPECT_EQ(ChooseDataRoots("/opt/o/", false, "", "/home/u").locale, "/opt/o/locale/");
  // The default install: <prefix>/lib/orvix/ and <prefix>/share/locale/.
  EXPECT_EQ(std::filesystem::path(ChooseDataRoots("/usr/lib/orvix/", true, "", "/home/u").locale).lexically_normal(),
            "/usr/share/locale/");
  EXPECT_EQ(PageTextsFile("en"), "texts/en.js");
  EXPECT_EQ(PageTextsFile(""), "texts/zh_CN.js");
}

// The catalogue as the build compiled it, read through gettext as the
// program reads it: chosen for an English desktop also where the system has
// no English locale installed (as on the test machine).
TEST(Translation, TheBuiltEnglishCatalogueTranslatesTheProgramsTexts) {
  const std::string localeDir = std::string(ORVIX_BINARY_DIR) + "/locale/";
  ASSERT_TRUE(std::filesystem::exists(localeDir + "en/LC_MESSAGES/orvix.mo"));
  {
    ScopedEnv language("LANGUAGE", std::nullopt), all("LC_ALL", std::nullopt), lang("LANG", "en_US.UTF-8");
    EXPECT_EQ(StartTranslation(localeDir), "en");
    EXPECT_EQ(ChosenCatalogue(), "en");
    EXPECT_STREQ(Tr("确定"), "OK");
    EXPECT_STREQ(Tr("删除"), "Delete");
    EXPECT_EQ(Fill(Tr("游戏“%1”下载失败：%2。"), {"Tank", Tr("磁盘空间不足")}),
              "The game \u201cTank\u201d could not be downloaded: the disk is full.");
    // A text no catalogue knows stays as it is.
    EXPECT_STREQ(Tr("没有这句"), "没有这句");
    // The start page has no script: its marked texts are translated as it is served.
    EXPECT_EQ(StartPageText("<html lang=\"<!--language-->\"><h2 data-tr>快捷键</h2><p data-tr>没有这句</p>"
                            "<p>快捷键</p><code><!--config-path--></code>",
                            "/a&b"),
              "<html lang=\"en\"><h2 data-tr>Keys</h2><p data-tr>没有这句</p><p>快捷键</p><code>/a&amp;b</code>");
  }
  {
    // Back to the harness's locale: Chinese.
    ScopedEnv language("LANGUAGE", std::nullopt);
    EXPECT_EQ(StartTranslation(localeDir), "");
    EXPECT_STREQ(Tr("确定"), "确定");
    EXPECT_EQ(StartPageText("<html lang=\"<!--language-->\"><h2 data-tr>快捷键</h2>", ""),
              "<html lang=\"zh-CN\"><h2 data-tr>快捷键</h2>");
  }
}
