#pragma once
// What the program's helpers in a page tell it: one object {type, ...} per
// message, read in one place (ParsePageMessage) into one struct per type.
// Anything else is dropped there, with one log line.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A frame's document completed, or navigated within itself.
struct CompleteMessage {
  bool top = false;
  std::string url;
};
// A click on the header page: the clicked element's id.
struct HeaderMessage {
  std::string id;
  bool top = false;
};
// A release over an entry of the side page.
struct SideMessage {
  std::string kind, className, innerText, place;
  bool top = false;
};
// The player that answers for `movie` has loaded its movie.
struct MovieLoadedMessage {};
// A player loaded a movie: its address, the area it takes, what the page
// gave it and its base.
struct PlayerMessage {
  std::string url;
  double area = 0;
  std::string flashVars, base;
};
// A frame's movies and the files they fetched, each with the number of its
// asking; overflow when the frame left files out for their number.
struct FilesMessage {
  std::string frame;
  bool top = false;
  std::vector<std::string> movies;
  std::vector<std::pair<unsigned long, std::string>> files;
  bool overflow = false;
};
// A frame's answer to a request for saves: the origin whose storage was
// read, and its localStorage keys and values.
struct SavesMessage {
  unsigned request = 0;
  std::string origin;
  std::vector<std::pair<std::string, std::string>> entries;
};

// The start page's address field: what was typed there.
struct OpenAddressMessage {
  std::string address;
};
// The start page's button that opens a file.
struct ChooseFileMessage {};
// The player page's movie has shown, or the page says it cannot play it.
struct PlayerShownMessage {};

using PageMessage = std::variant<CompleteMessage, HeaderMessage, SideMessage, MovieLoadedMessage, PlayerMessage,
                                 FilesMessage, SavesMessage, OpenAddressMessage, ChooseFileMessage,
                                 PlayerShownMessage>;

// Bounds of what a page may send.
inline constexpr std::size_t kMaxMessageAddress = 8192;         // bytes of one address
inline constexpr std::size_t kMaxMessageText = 64 * 1024;       // bytes of any other text
inline constexpr std::size_t kMaxMessageItems = 4096;           // entries of one list
inline constexpr std::size_t kMaxMessageBytes = 16u << 20;      // the whole message as JSON

// The message in `json` (the JSON of the posted object), or nothing when it
// is malformed: not an object, an unknown type, a missing or mistyped field,
// a text that is not UTF-8 or too long, a list too long. A dropped message is
// logged once, with the reason.
std::optional<PageMessage> ParsePageMessage(const std::string& json);
