#include "platform/StartPage.h"

std::string HomeTabAddress(const std::string& homePage) {
  if (homePage.empty() || homePage == "about:blank") return std::string(kStartPageAddress);
  return homePage;
}

std::string StartPageText(const std::string& page, const std::string& configPath) {
  std::string text;
  for (char c : configPath) {
    switch (c) {
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '&':
        text += "&amp;";
        break;
      case '"':
        text += "&quot;";
        break;
      default:
        text += c;
    }
  }
  static const std::string kMark = "<!--config-path-->";
  std::string out = page;
  for (std::size_t at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + text.size()))
    out.replace(at, kMark.size(), text);
  return out;
}
