#pragma once
// The scripts the program puts into pages and the window's style: files of
// their own (resources/), compiled into the program and loaded by name.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text of a resource by its name under resources/ ("scripts/post.js",
// "style/main.css"). Every name is compiled in; an unknown one is a fault of
// the program and aborts.
const std::string& ResourceText(std::string_view name);

// Values a script takes from the program, as one JSON object: the script
// reads them as `config`, never as code spliced into its text.
class ScriptConfig {
 public:
  ScriptConfig& Set(std::string_view key, bool value);
  ScriptConfig& Set(std::string_view key, int value);
  ScriptConfig& Set(std::string_view key, unsigned value);
  ScriptConfig& Set(std::string_view key, std::string_view value);
  ScriptConfig& Set(std::string_view key, const char* value) { return Set(key, std::string_view(value)); }
  ScriptConfig& Set(std::string_view key, const std::vector<std::pair<std::string, std::string>>& pairs);
  // The object as JSON text.
  std::string Json() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;  // key, JSON value
};

// The script scripts/<name> as it is (a user script, or one whose value is
// its last expression).
std::string PageScript(std::string_view name);
// The script scripts/<name>, a function body, called with `config` (a JSON
// object); its value is what the body returns.
std::string PageScriptCall(std::string_view name, const std::string& configJson = "{}");
std::string PageScriptCall(std::string_view name, const ScriptConfig& config);
