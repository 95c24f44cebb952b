/*
 * Shortens addresses and titles for tab captions, marking a cut with two dots.
 */
#include "tabs/CaptionRules.h"

#include "config/AnsiText.h"

std::string NavigationCaption(std::string_view url) {
  if (AnsiLength(url) <= 40) return std::string(url);
  return Utf16Cut(url, 20) + "..";
}

std::string TitleCaption(std::string_view title) {
  std::string cut = Utf16Cut(title, 30);
  // Equal byte sizes mean nothing was cut.
  return cut.size() == title.size() ? cut : cut + "..";
}
