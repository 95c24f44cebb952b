#pragma once
// The program's texts in the user's language, through GNU gettext. The
// Chinese texts are the source strings; a catalogue per language
// (po/<language>.po, compiled into <locale folder>/<language>/LC_MESSAGES/
// orvix.mo) translates them. Where no catalogue matches, Chinese stands.
//
// Every user-visible text is written Tr("…") (or TrNoop("…") in a table
// that is translated where it is shown), so xgettext finds it; a text with
// values in it names them %1, %2 … and is filled by Fill().
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The gettext domain: the catalogues' file name.
inline constexpr char kTextDomain[] = "orvix";
// The language of the source strings.
inline constexpr char kSourceLanguage[] = "zh_CN";

// The variables gettext reads, as the environment holds them ("" when unset).
struct LocaleEnvironment {
  std::string language;    // LANGUAGE: a list of languages, ':' between
  std::string lcAll;       // LC_ALL
  std::string lcMessages;  // LC_MESSAGES
  std::string lang;        // LANG
};
LocaleEnvironment LocaleEnvironmentOfProcess();

// The catalogue names to look for, best first, as GNU gettext looks for
// them: the messages locale is LC_ALL, else LC_MESSAGES, else LANG; a C or
// POSIX locale translates nothing (LANGUAGE included); otherwise LANGUAGE's
// entries, else the locale, each from its full form ("en_GB.UTF-8@euro")
// down to its bare language ("en"). A "C" entry in LANGUAGE ends the list.
std::vector<std::string> CatalogueCandidates(const LocaleEnvironment& env);

// The first candidate for which `hasCatalogue` holds; "" for none: the
// source language.
std::string ChooseCatalogue(const LocaleEnvironment& env, const std::function<bool(const std::string&)>& hasCatalogue);

// Readies gettext for the process: the locale from the environment, the
// domain bound to `localeDir` (with its '/') in UTF-8, and the catalogue
// chosen above made the one gettext reads, also where the system has no
// locale of that language installed. Returns the catalogue's name ("" for
// the source language). Call once, early, before any thread starts.
std::string StartTranslation(const std::string& localeDir);

// The catalogue StartTranslation chose ("" before it or for Chinese).
const std::string& ChosenCatalogue();

// The table of page texts for `catalogue` ("" for the source language),
// relative to the shipped Data/ folder: texts/<catalogue>.js, generated from
// po/<catalogue>.po by the build.
std::string PageTextsFile(const std::string& catalogue);

// The text in the user's language.
const char* Tr(const char* msgid);
// Marks a text for extraction where it is not translated yet.
constexpr const char* TrNoop(const char* msgid) { return msgid; }

// `pattern` with %1 … %9 replaced by `values` in their order; "%%" is "%".
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);
