#pragma once
// What the program and its two side pages agree on.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class HeaderCommand { ShowLeftView, Back, Forward, Stop, Refresh, HomePage, Collect, Download, BossKey };

// The command of a clicked header element, by its id: exact and
// case-sensitive, first match of the table.
std::optional<HeaderCommand> CommandForId(std::string_view id);

struct ToolbarInputs {
  bool hasActiveTab = false;
  bool canBack = false, canForward = false, isBusy = false, hasMovie = false;
  bool leftVisible = true;
};

// The display writes of the toolbar, in the order they are made: element id
// and "" (shown) or "none" (hidden). Rows of the active tab only when there
// is one.
std::vector<std::pair<std::string, std::string>> ToolbarWrites(const ToolbarInputs& in);

// The script that makes the writes in the header page, stopping at the first
// element that is missing (it then throws, naming the element).
std::string ToolbarScript(const std::vector<std::pair<std::string, std::string>>& writes);

// The side list's entries: an element whose class is its list's name and
// whose text is its title carries, in this attribute, its place in the list
// file (its position among the document element's child nodes), so that a
// click tells one game from another of the same title.
inline constexpr std::string_view kEntryPlaceAttribute = "data-place";
// The place an entry's attribute gives: decimal digits without a leading
// zero, as the side page writes them; nothing for anything else.
std::optional<std::size_t> EntryPlace(std::string_view text);

// A JavaScript string literal holding `s` exactly.
std::string JsString(std::string_view s);
