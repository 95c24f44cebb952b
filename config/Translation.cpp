#include "config/Translation.h"

#include <libintl.h>
#include <sys/stat.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

namespace {

std::string EnvOf(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool IsPlainLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

// The parts of a locale name language[_territory][.codeset][@modifier].
struct LocaleName {
  std::string language, territory, codeset, normalized, modifier;
};

// A codeset as gettext normalises it: letters in lower case, digits, nothing
// else; all digits gain "iso" ("UTF-8" is "utf8", "8859-1" is "iso88591").
std::string NormalizedCodeset(std::string_view codeset) {
  std::string out;
  bool onlyDigits = true;
  for (unsigned char c : codeset) {
    if (std::isalpha(c)) {
      out += static_cast<char>(std::tolower(c));
      onlyDigits = false;
    } else if (std::isdigit(c)) {
      out += static_cast<char>(c);
    }
  }
  return onlyDigits ? "iso" + out : out;
}

LocaleName Explode(std::string_view name) {
  LocaleName n;
  if (auto at = name.find('@'); at != std::string_view::npos) {
    n.modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (auto dot = name.find('.'); dot != std::string_view::npos) {
    n.codeset = name.substr(dot + 1);
    name = name.substr(0, dot);
    if (!n.codeset.empty()) n.normalized = NormalizedCodeset(n.codeset);
    if (n.normalized == n.codeset) n.normalized.clear();
  }
  if (auto us = name.find('_'); us != std::string_view::npos) {
    n.territory = name.substr(us + 1);
    name = name.substr(0, us);
  }
  n.language = name;
  return n;
}

// The forms of one name in gettext's order: the modifier weighs most, then
// the territory, then the codeset as written, then as normalised.
void AddForms(std::string_view name, std::vector<std::string>& out) {
  const LocaleName n = Explode(name);
  if (n.language.empty()) return;
  enum { kNorm = 1, kCodeset = 2, kTerritory = 4, kModifier = 8 };
  for (int mask = 15; mask >= 0; --mask) {
    if ((mask & kCodeset) && (mask & kNorm)) continue;
    if ((mask & kModifier) && n.modifier.empty()) continue;
    if ((mask & kTerritory) && n.territory.empty()) continue;
    if ((mask & kCodeset) && n.codeset.empty()) continue;
    if ((mask & kNorm) && n.normalized.empty()) continue;
    std::string form = n.language;
    if (mask & kTerritory) form += "_" + n.territory;
    if (mask & kCodeset) form += "." + n.codeset;
    if (mask & kNorm) form += "." + n.normalized;
    if (mask & kModifier) form += "@" + n.modifier;
    out.push_back(std::move(form));
  }
}

bool HasCatalogueIn(const std::string& localeDir, const std::string& name) {
  struct stat st {};
  const std::string mo = localeDir + name + "/LC_MESSAGES/" + kTextDomain + ".mo";
  return ::stat(mo.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string& Chosen() {
  static std::string chosen;
  return chosen;
}

}  // namespace

LocaleEnvironment LocaleEnvironmentOfProcess() {
  return {EnvOf("LANGUAGE"), EnvOf("LC_ALL"), EnvOf("LC_MESSAGES"), EnvOf("LANG")};
}

std::vector<std::string> CatalogueCandidates(const LocaleEnvironment& env) {
  const std::string& locale = !env.lcAll.empty()        ? env.lcAll
                              : !env.lcMessages.empty() ? env.lcMessages
                              : !env.lang.empty()       ? env.lang
                                                        : std::string("C");
  std::vector<std::string> out;
  if (IsPlainLocale(locale)) return out;
  if (env.language.empty()) {
    AddForms(locale, out);
    return out;
  }
  std::string_view list = env.language;
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (IsPlainLocale(entry)) break;
    AddForms(entry, out);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return out;
}

std::string ChooseCatalogue(const LocaleEnvironment& env, const std::function<bool(const std::string&)>& hasCatalogue) {
  for (const std::string& name : CatalogueCandidates(env))
    if (hasCatalogue(name)) return name;
  return "";
}

std::string StartTranslation(const std::string& localeDir) {
  // A locale the system lacks (LANG=en_US.UTF-8 where it was never
  // generated) would leave the plain C locale, in ASCII; C.UTF-8 keeps the
  // program's texts, titles and file names in UTF-8.
  if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_ALL, "C.UTF-8");
  bindtextdomain(kTextDomain, localeDir.c_str());
  // The texts are UTF-8 whatever the locale's own character set.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  const std::string chosen =
      ChooseCatalogue(LocaleEnvironmentOfProcess(), [&](const std::string& n) { return HasCatalogueIn(localeDir, n); });
  if (!chosen.empty()) {
    // gettext reads the catalogue named first in LANGUAGE, so the choice
    // holds whatever locales the system has installed; it ignores LANGUAGE
    // under the plain C locale only, which C.UTF-8 is not.
    setenv("LANGUAGE", chosen.c_str(), 1);
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || IsPlainLocale(messages)) std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  Chosen() = chosen;
  return chosen;
}

const std::string& ChosenCatalogue() { return Chosen(); }

std::string PageTextsFile(const std::string& catalogue) {
  return "texts/" + (catalogue.empty() ? std::string(kSourceLanguage) : catalogue) + ".js";
}

const char* Tr(const char* msgid) { return dgettext(kTextDomain, msgid); }

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 32);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char next = pattern[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (next >= '1' && next <= '9') {
        const std::size_t index = static_cast<std::size_t>(next - '1');
        if (index < values.size()) out += *(values.begin() + index);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
