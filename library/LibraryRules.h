#pragma once
// The game library's rules apart from any window: the name a downloaded movie
// is stored under, the local player's address, which stored names may be used
// as paths, and storing a finished download without replacing a movie.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The local date and time; downloads are named from it.
using LocalClock = std::function<std::tm()>;
std::tm CurrentLocalTime();

// "yyyymmddhhmmss": four digits of the year, then two each of month, day,
// hour (00 to 23), minute and second.
std::string DownloadStamp(const std::tm& local);

// The letters and digits after the last "." of the last segment of the movie
// address's path, dot included: never the query or the fragment. Empty when
// there is none, or more than kMaxDownloadExtension of them.
inline constexpr std::size_t kMaxDownloadExtension = 8;
std::string DownloadExtension(std::string_view movieUrl);

// The name a download is stored under when it is free: stamp + extension.
std::string DownloadFileName(std::string_view movieUrl, const std::tm& local);

// The n-th candidate for a name that is taken: n = 0 gives stamp + extension,
// n >= 1 gives stamp + "-" + n + extension.
std::string NumberedFileName(std::string_view stamp, std::string_view extension, unsigned n);

// The title a downloaded game is listed under when `title` is taken by
// another game: n < 2 gives `title`, n >= 2 gives title + " (" + n + ")".
std::string NumberedTitle(std::string_view title, unsigned n);

// A name that can only mean a file directly inside its folder: not empty, no
// "/", no NUL, and not hidden (no leading ".", which also rules out "." and
// "..").
bool IsBareFileName(std::string_view name);

// "orvix://player/swf.htm?" + the movie's file name, percent-encoded.
std::string LocalPlayerAddress(std::string_view fileName);

// Moves the finished file `source` into `folder` under the first free name
// of NumberedFileName(stamp, extension, 0, 1, 2, ...); an existing file is
// never replaced, nor is a name that `taken` holds taken. Returns the name
// used. Throws std::system_error when the move fails for another reason
// (`source` then stays where it was).
std::string StoreWithoutReplacing(const std::string& source, const std::string& folder,
                                  std::string_view stamp, std::string_view extension,
                                  const std::function<bool(const std::string& name)>& taken = {});

// Whether `s` starts with `prefix` (lower case) in any case: "HTTP://" and
// "http://" alike.
bool StartsWithNoCase(std::string_view s, std::string_view prefix);

// The Referer a movie's download sends from the game page `pageUrl`, as a
// browser sends it: the page's web address without its fragment and user
// name; nothing from a page that is not on the web, nor from an https page
// to a plain http movie, nor from an address that holds a space or a control
// character (a line break would end the header): that is no address a
// browser parsed, and none is sent for it.
std::string DownloadReferer(std::string_view pageUrl, std::string_view movieUrl);

// A size in the unit it is divided into: bytes below 1 KiB, then KiB, MiB
// and GiB (each 1,024 of the one before) with one decimal, in the larger
// unit once the smaller one would show 1024.0.
std::string SizeText(std::uint64_t bytes);

// The speed of a transfer, from how much had come at which moments: over
// the last few seconds, so that it follows the line as it changes, and only
// once a second has passed since the first moment (before that it says
// more of the connection than of the line).
class TransferRate {
 public:
  static constexpr std::int64_t kFirstUs = 1000000;   // known after this long
  static constexpr std::int64_t kWindowUs = 5000000;  // measured over about this long
  // `received` bytes had come at `nowUs` (a monotonic clock, microseconds).
  void Add(std::int64_t nowUs, std::uint64_t received);
  // Bytes per second at `nowUs` (no later moment than the last Add is
  // needed: a line that has stopped shows its speed falling); nothing
  // until it can be known.
  std::optional<double> BytesPerSecond(std::int64_t nowUs) const;

 private:
  struct Sample {
    std::int64_t us;
    std::uint64_t received;
  };
  std::int64_t firstUs_ = -1;
  std::deque<Sample> samples_;
};

// How long a transfer has left, in whole seconds rounded up: "45 秒",
// "2 分 5 秒", "1 小时 3 分".
std::string TimeLeftText(std::uint64_t seconds);

// What the download's progress dialog says: the bytes received and, when the
// size is known (`total` > 0), that size and the percentage; once the speed
// is known, a second line with it and, when the size is known and the line
// moves, the time left.
std::string TransferProgressText(std::uint64_t received, std::uint64_t total,
                                 std::optional<double> bytesPerSecond = std::nullopt);

// Which of a game's files the progress dialog is at: "第 3/200 个文件".
std::string TransferCountText(std::size_t current, std::size_t total);
