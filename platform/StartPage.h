#pragma once
// Orvix's own start page, shown in the home tab when no home page is set.
#include <string>
#include <string_view>

inline constexpr std::string_view kStartPageAddress = "orvix://start/index.html";

// What the home tab loads for the configured home page `homePage`: the start
// page when it is empty or about:blank, else the home page unchanged.
std::string HomeTabAddress(const std::string& homePage);

// The start page `page` in the user's language (the plain text of each
// element marked data-tr translated, <!--language--> its language tag), with
// every mark <!--config-path--> replaced by `configPath` as HTML text.
std::string StartPageText(const std::string& page, const std::string& configPath);
