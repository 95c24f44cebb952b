#pragma once
// What the start page asks of the program: its address field and its "open
// a file" button. The program's helper on that page posts each as an object
// {type, ...}; this is the one place that reads them.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

// The longest text the address field hands over, in bytes: far above any
// address or path a person types.
inline constexpr std::size_t kMaxTypedAddress = 8192;

// {type: "open", address: "<what was typed>"}
struct OpenTypedRequest {
  std::string address;  // valid UTF-8, no NUL, at most kMaxTypedAddress bytes
  bool operator==(const OpenTypedRequest&) const = default;
};
// {type: "choose-file"}
struct ChooseFileRequest {
  bool operator==(const ChooseFileRequest&) const = default;
};
using StartPageRequest = std::variant<OpenTypedRequest, ChooseFileRequest>;

// The request `json` holds, exactly in one of the forms above (no other
// member); nothing for anything else.
std::optional<StartPageRequest> ReadStartPageMessage(const std::string& json);

// What was typed as it is judged: without the white space around it, as a
// field that was pasted into often has. Empty when nothing is left.
std::string TypedTarget(const std::string& typed);
