/*
 * Translates between the program and its side pages. A clicked element's id becomes a
 * HeaderCommand, and the toolbar's state becomes a list of display writes that ToolbarScript hands
 * to a page script as configuration. The remaining functions quote text for JavaScript and read an
 * entry's place back from its attribute.
 */
#include "pages/SideContract.h"

#include <cstdio>

#include "platform/PageScripts.h"

std::optional<HeaderCommand> CommandForId(std::string_view id) {
  static const std::pair<const char*, HeaderCommand> table[] = {
      {"ShowLeftView", HeaderCommand::ShowLeftView},
      {"Back", HeaderCommand::Back},
      {"Forward", HeaderCommand::Forward},
      {"Stop", HeaderCommand::Stop},
      {"Refresh", HeaderCommand::Refresh},
      {"HomePage", HeaderCommand::HomePage},
      {"Collect", HeaderCommand::Collect},
      {"Down_active_click", HeaderCommand::Download},
      {"BossKey", HeaderCommand::BossKey},
  };
  for (auto& [name, cmd] : table)
    if (id == name) return cmd;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> ToolbarWrites(const ToolbarInputs& in) {
  std::vector<std::pair<std::string, std::string>> w;
  // Both halves are written every time, so one shows and the other hides whatever the page had
  // before: with canBack false, Back_active gets "none" and Back_inactive gets "".
  auto pair = [&](const char* on, const char* off, bool cond) {
    w.emplace_back(on, cond ? "" : "none");
    w.emplace_back(off, cond ? "none" : "");
  };
  if (in.hasActiveTab) {
    pair("Back_active", "Back_inactive", in.canBack);
    pair("Forward_active", "Forward_inactive", in.canForward);
    pair("Stop_active", "Stop_inactive", in.isBusy);
    pair("Down_active", "Down_inactive", in.hasMovie);
  }
  pair("Retract_leftBar", "Open_leftBar", in.leftVisible);
  return w;
}

std::string JsString(std::string_view s) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and don't pass the control
  // character test below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '<': out += "\\u003C"; break;  // never closes a script element
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  // U+2028/U+2029 are line ends inside older script parsers.
  for (std::size_t p; (p = out.find("\xE2\x80\xA8")) != std::string::npos;) out.replace(p, 3, "\\u2028");
  for (std::size_t p; (p = out.find("\xE2\x80\xA9")) != std::string::npos;) out.replace(p, 3, "\\u2029");
  return out + "\"";
}

std::string ToolbarScript(const std::vector<std::pair<std::string, std::string>>& writes) {
  return PageScriptCall("toolbar.js", ScriptConfig().Set("writes", writes));
}

std::optional<std::size_t> EntryPlace(std::string_view text) {
  // Far more entries than a list file holds.
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::size_t place = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "42" goes 0, 4, 42.
    place = place * 10 + static_cast<std::size_t>(c - '0');
  }
  return place;
}
