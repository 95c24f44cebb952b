/*
 * Rules for naming and storing a downloaded movie, and the texts that report its transfer. A name
 * is built from a local time stamp and the extension cut from the movie's address, then numbered
 * until a free one is found, and the move itself decides whether it is free. The progress text
 * combines sizes, a speed measured over recent samples and the time left worked out from both.
 * Apart from the sample history of the speed, nothing is kept between calls.
 */
#include "library/LibraryRules.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <system_error>

#include <glib.h>

#include "config/Translation.h"
#include "platform/SchemePaths.h"

std::tm CurrentLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string DownloadStamp(const std::tm& t) {
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions: 5 March 2024, 07:08:09 gives
  // "20240305070809". The fixed widths make stamps sort by time.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string DownloadExtension(std::string_view movieUrl) {
  // The path alone: a query or fragment is no part of a file's name.
  std::string address(movieUrl);
  gchar* path = nullptr;
  // The path stays percent-encoded, so an escaped slash ("%2F") is not mistaken for the end of a
  // segment. A failed split sets no path, so that return has nothing to free.
  if (!g_uri_split(address.c_str(), G_URI_FLAGS_ENCODED, nullptr, nullptr, nullptr, nullptr, &path, nullptr,
                   nullptr, nullptr))
    return "";
  std::string_view name(path);
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  auto dot = name.rfind('.');
  std::string extension;
  if (dot != std::string_view::npos) {
    // Letters and digits only, as a movie's own extension is; whatever
    // follows them (";jsessionid=...", "%20") stays behind.
    std::string_view tail = name.substr(dot + 1);
    std::size_t run = 0;
    while (run < tail.size() && std::isalnum(static_cast<unsigned char>(tail[run]))) ++run;
    // A run that is too long gives no extension at all rather than a shortened one.
    if (run > 0 && run <= kMaxDownloadExtension) extension = "." + std::string(tail.substr(0, run));
  }
  g_free(path);
  return extension;
}

std::string DownloadFileName(std::string_view movieUrl, const std::tm& local) {
  return DownloadStamp(local) + DownloadExtension(movieUrl);
}

std::string NumberedFileName(std::string_view stamp, std::string_view extension, unsigned n) {
  std::string name(stamp);
  if (n > 0) name += "-" + std::to_string(n);
  name += extension;
  return name;
}

std::string NumberedTitle(std::string_view title, unsigned n) {
  std::string numbered(title);
  if (n >= 2) numbered += " (" + std::to_string(n) + ")";
  return numbered;
}

bool IsBareFileName(std::string_view name) {
  // A NUL would end the name early once it is passed on as a C string.
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}


std::string LocalPlayerAddress(std::string_view fileName) {
  return "orvix://player/swf.htm?" + PercentEncode(fileName);
}

namespace {

[[noreturn]] void MoveFailed(int err, const std::string& target) {
  throw std::system_error(err, std::generic_category(), "Cannot store the movie as " + target);
}

// The file's bytes reach the disk before its name does.
void FlushFile(const std::string& path) {
  // Reading access is enough for fsync. A failure here is ignored and the move goes ahead.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void FlushFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string StoreWithoutReplacing(const std::string& source, const std::string& folder,
                                  std::string_view stamp, std::string_view extension,
                                  const std::function<bool(const std::string& name)>& taken) {
  FlushFile(source);
  // An empty folder stays empty, which makes the target relative to the current directory instead
  // of "/".
  std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // Far more than a second's worth of downloads.
  constexpr unsigned kMaxNumber = 100000;
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    std::string name = NumberedFileName(stamp, extension, n);
    // An empty `taken` must not be called: std::function would throw.
    if (taken && taken(name)) continue;
    std::string target = dir + name;
    // The check and the move are one step in the kernel, so no other process can create the target
    // in between.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      FlushFolder(dir);
      return name;
    }
    // Saved at once, since later calls may overwrite errno.
    int err = errno;
    if (err == EEXIST) continue;
    if (err != EINVAL && err != ENOSYS) MoveFailed(err, target);
    // A file system without RENAME_NOREPLACE: a new link never replaces
    // either.
    if (link(source.c_str(), target.c_str()) == 0) {
      // The file has both names until this point, so it is never without one.
      unlink(source.c_str());
      FlushFolder(dir);
      return name;
    }
    err = errno;
    if (err == EEXIST) continue;
    MoveFailed(err, target);
  }
  // Reached only when every candidate was taken; the last one is named in the error.
  MoveFailed(EEXIST, dir + NumberedFileName(stamp, extension, kMaxNumber));
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return Fill(Tr("%1 字节"), {std::to_string(bytes)});
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // The division comes before the test, so 1536 bytes leave at once as 1.5 KiB. The last unit
  // takes whatever remains: 2 TiB shows as 2048.0 GiB.
  for (;; ++unit) {
    value /= 1024.0;
    // What the one decimal would show: 1023.96 KiB is 1.0 MiB.
    if (std::round(value * 10) < 10240 || unit + 1 == std::size(kUnits)) break;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f %s", value, kUnits[unit]);
  return buf;
}

void TransferRate::Add(std::int64_t nowUs, std::uint64_t received) {
  // Kept apart from the samples, whose oldest are dropped, because the first second is counted
  // from the very first call.
  if (firstUs_ < 0) firstUs_ = nowUs;
  // With one sample a second from 0 to 6 s, the one at 0 goes and the one at 1 s, exactly a window
  // old, becomes the start. Two samples always survive the trimming, so a long pause still leaves
  // a difference to measure.
  samples_.push_back({nowUs, received});
  // The oldest sample kept is the last one at least a window old.
  while (samples_.size() > 2 && nowUs - samples_[1].us >= kWindowUs) samples_.pop_front();
}

std::optional<double> TransferRate::BytesPerSecond(std::int64_t nowUs) const {
  if (samples_.empty() || nowUs - firstUs_ < kFirstUs) return std::nullopt;
  const Sample& from = samples_.front();
  const Sample& to = samples_.back();
  // Keeps the divisor positive and the unsigned subtraction below from wrapping.
  if (nowUs <= from.us || to.received < from.received) return std::nullopt;
  // Divided by the time up to now, not up to the last sample: 2,500,000 bytes over 5 s give
  // 500,000 a second, and 250,000 after 5 s more of silence.
  return static_cast<double>(to.received - from.received) * 1e6 / static_cast<double>(nowUs - from.us);
}

std::string TimeLeftText(std::uint64_t seconds) {
  if (seconds < 60) return Fill(Tr("%1 秒"), {std::to_string(seconds)});
  if (seconds < 3600)
    return Fill(Tr("%1 分 %2 秒"), {std::to_string(seconds / 60), std::to_string(seconds % 60)});
  // Leftover seconds are dropped: 3839 s shows 1 hour 3 minutes.
  return Fill(Tr("%1 小时 %2 分"), {std::to_string(seconds / 3600), std::to_string(seconds / 60 % 60)});
}

std::string TransferProgressText(std::uint64_t received, std::uint64_t total, std::optional<double> bytesPerSecond) {
  std::string text = Fill(Tr("已接收 %1"), {SizeText(received)});
  if (total > 0) {
    // A compressed answer may decode to more than its announced size.
    std::uint64_t percent = received >= total ? 100 : received * 100 / total;
    // The percentage is cut, not rounded: 999 of 1000 bytes shows 99, so 100 means everything has
    // come.
    text += " / " + SizeText(total) + Fill(Tr("（%1%%）"), {std::to_string(percent)});
  }
  // Written as a negated comparison so that NaN is turned away too.
  if (!bytesPerSecond || !(*bytesPerSecond >= 0)) return text;
  // The cap keeps llround within the range of its result type.
  const std::string speed = SizeText(static_cast<std::uint64_t>(std::llround(std::min(*bytesPerSecond, 1e18))));
  // At least a byte a second: slower than that the line has stopped.
  if (total == 0 || received >= total || *bytesPerSecond < 1) return text + "\n" + Fill(Tr("%1/秒"), {speed});
  // `received` is below `total` here, so the difference cannot wrap. 1000 bytes at 300 a second
  // take 3.33 s, shown as 4.
  const double left = std::ceil(static_cast<double>(total - received) / *bytesPerSecond);
  return text + "\n" + Fill(Tr("%1/秒，还剩 %2"), {speed, TimeLeftText(static_cast<std::uint64_t>(left))});
}

std::string TransferCountText(std::size_t current, std::size_t total) {
  return Fill(Tr("第 %1/%2 个文件"), {std::to_string(current), std::to_string(total)});
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  // Must come first: the loop indexes `s` up to the prefix's length.
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string DownloadReferer(std::string_view pageUrl, std::string_view movieUrl) {
  const bool https = StartsWithNoCase(pageUrl, "https://");
  if (!https && !StartsWithNoCase(pageUrl, "http://")) return "";
  if (https && !StartsWithNoCase(movieUrl, "https://")) return "";
  for (char c : pageUrl)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return "";
  std::string_view page = pageUrl.substr(0, pageUrl.find('#'));
  // A user name (and password) sits between the scheme and the host.
  const std::size_t host = page.find("://") + 3;
  // The search for "@" stops where the path or query begins, as one found there belongs to the
  // address: after the scheme, "u:p@h/x@y" becomes "h/x@y".
  const std::size_t authorityEnd = std::min(page.find_first_of("/?", host), page.size());
  const std::size_t at = page.substr(0, authorityEnd).rfind('@');
  if (at != std::string_view::npos && at >= host)
    return std::string(page.substr(0, host)) + std::string(page.substr(at + 1));
  return std::string(page);
}
