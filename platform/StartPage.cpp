#include "platform/StartPage.h"

#include <glib.h>

#include "config/Translation.h"

namespace {

// `s` as HTML text. A path need not be UTF-8: bytes that are not become
// U+FFFD first, as g_markup_escape_text takes only UTF-8.
std::string HtmlText(std::string_view s) {
  if (s.empty()) return "";
  gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
  gchar* escaped = g_markup_escape_text(valid, -1);
  std::string text(escaped);
  g_free(escaped);
  g_free(valid);
  return text;
}

void ReplaceAll(std::string& s, std::string_view mark, const std::string& by) {
  // The search resumes behind the inserted text, so a replacement that contains the mark is not
  // expanded again.
  for (std::size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + by.size()))
    s.replace(at, mark.size(), by);
}

}  // namespace

std::string HomeTabAddress(const std::string& homePage) {
  if (homePage.empty() || homePage == "about:blank") return std::string(kStartPageAddress);
  return homePage;
}

std::string StartPageText(const std::string& page, const std::string& configPath) {
  // The page has no script: its marked texts are put in the user's language
  // here. A marked element holds plain text only (no markup, no entities).
  std::string out;
  static const std::string kMarked = " data-tr>";
  std::size_t from = 0;
  for (std::size_t at; (at = page.find(kMarked, from)) != std::string::npos;) {
    const std::size_t text = at + kMarked.size(), end = page.find('<', text);
    // A text without a following '<' ends the loop, and the append after it copies the rest
    // unchanged.
    if (end == std::string::npos) break;
    out.append(page, from, text - from);
    out += HtmlText(Tr(page.substr(text, end - text).c_str()));
    // Stops on the '<' itself, so the closing tag is copied with the next piece.
    from = end;
  }
  out.append(page, from, std::string::npos);
  ReplaceAll(out, "<!--language-->", ChosenCatalogue().empty() ? "zh-CN" : ChosenCatalogue());
  ReplaceAll(out, "<!--config-path-->", HtmlText(configPath));
  return out;
}
