/*
 * Turns the outcome of a download into the sentence a message box shows. DownloadFailedText asks
 * Reason for the cause, which hands HTTP errors on to StatusReason, and sets it beside the title
 * ShownTitle has repaired and shortened. WriteFailure works at the other end, sorting an errno
 * value into a failure that Reason can word.
 */
#include "library/DownloadFailure.h"

#include <glib.h>

#include <cerrno>

#include "config/Translation.h"
#include "library/KeptGame.h"

namespace {

// Characters of a title shown in full; a page may name its game at length.
constexpr std::size_t kTitleCharacters = 40;

// `title` is valid UTF-8.
std::string ShortTitle(std::string_view title) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation.
    if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
    // The cut falls where the 41st character starts, so 40 whole ones stay before the ellipsis; a
    // title of exactly 40 is returned unchanged.
    if (++characters > kTitleCharacters) return std::string(title.substr(0, i)) + "…";
  }
  return std::string(title);
}

std::string StatusReason(unsigned status) {
  const std::string code = Fill(Tr("（HTTP %1）"), {std::to_string(status)});
  if (status == 401 || status == 403) return Tr("服务器拒绝提供影片") + code;
  if (status == 404 || status == 410) return Tr("服务器上没有这个影片") + code;
  if (status >= 500 && status <= 599) return Tr("服务器出错") + code;
  return Tr("服务器返回了错误") + code;
}

std::string Reason(const DownloadOutcome& o) {
  switch (o.failure) {
    case DownloadFailure::NotWebAddress:
      return Tr("影片地址不是网络地址");
    case DownloadFailure::LeftTheWeb:
      return Tr("影片地址被转到了网络以外");
    case DownloadFailure::ErrorStatus:
      return StatusReason(o.status);
    case DownloadFailure::NoConnection:
      return Tr("无法连接到服务器");
    case DownloadFailure::NoAnswer:
      return Tr("服务器没有应答");
    case DownloadFailure::CutOff:
      return Tr("传输中断，影片没有完整收到");
    case DownloadFailure::FolderUnwritable:
      return Tr("影片文件夹无法写入");
    case DownloadFailure::DiskFull:
      return Tr("磁盘空间不足");
    case DownloadFailure::TooManyFiles:
      return Fill(Tr("游戏的文件超过 %1 个"), {std::to_string(kKeptMaxFiles)});
    case DownloadFailure::TooLarge:
      // Shifting by 30 turns bytes into whole GB, rounding down.
      return Fill(Tr("游戏的文件超过 %1 GB"), {std::to_string(kKeptMaxBytes >> 30)});
    // An empty reason makes DownloadFailedText return no text at all.
    case DownloadFailure::None:
    case DownloadFailure::Cancelled:
      break;
  }
  return "";
}

}  // namespace

// Repair comes before the cut, since ShortTitle counts characters by their start bytes.
std::string ShownTitle(std::string_view title) {
  gchar* valid = g_utf8_make_valid(title.data(), static_cast<gssize>(title.size()));
  std::string shown = ShortTitle(valid);
  g_free(valid);
  return shown;
}

std::string DownloadFailedText(std::string_view title, const DownloadOutcome& outcome) {
  std::string reason = Reason(outcome);
  if (reason.empty()) return "";
  return Fill(Tr("游戏“%1”下载失败：%2。"), {ShownTitle(title), reason});
}

// A used-up quota (EDQUOT) counts as a full disk; every other value, even 0, gives
// FolderUnwritable.
DownloadFailure WriteFailure(int error) {
  return error == ENOSPC || error == EDQUOT ? DownloadFailure::DiskFull : DownloadFailure::FolderUnwritable;
}
