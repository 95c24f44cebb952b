#pragma once
// What a tab shows as its caption.
#include <string>
#include <string_view>

// At a navigation start: the address whole when it measures at most 40 in
// the ANSI measure, else its first 20 UTF-16 code units + "..".
std::string NavigationCaption(std::string_view url);
// A document title: whole up to 30 UTF-16 code units, else the first 30 + "..".
std::string TitleCaption(std::string_view title);
