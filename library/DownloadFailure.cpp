/*
 * Turns a download's outcome into the sentence shown to the user, and an errno value into a kind
 * of failure. DownloadFailedText gets the cause from Reason, which passes HTTP errors on to
 * StatusReason, and puts it after the title as cut by ShortTitle. An empty cause stands for
 * silence and makes the whole text empty.
 */
#include "library/DownloadFailure.h"

#include <cerrno>

#include "library/KeptGame.h"

namespace {

// Characters of a title shown in full; a page may name its game at length.
constexpr std::size_t kTitleCharacters = 40;

std::string ShortTitle(std::string_view title) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation.
    if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
    // The cut falls on the first byte of character 41, so 40 characters stay whole, while 41
    // characters of three bytes each are cut at byte 120.
    if (++characters > kTitleCharacters) return std::string(title.substr(0, i)) + "…";
  }
  return std::string(title);
}

std::string StatusReason(unsigned status) {
  const std::string code = "（HTTP " + std::to_string(status) + "）";
  if (status == 401 || status == 403) return "服务器拒绝提供影片" + code;
  if (status == 404 || status == 410) return "服务器上没有这个影片" + code;
  if (status >= 500 && status <= 599) return "服务器出错" + code;
  return "服务器返回了错误" + code;
}

std::string Reason(const DownloadOutcome& o) {
  switch (o.failure) {
    case DownloadFailure::NotWebAddress:
      return "影片地址不是网络地址";
    case DownloadFailure::LeftTheWeb:
      return "影片地址被转到了网络以外";
    case DownloadFailure::ErrorStatus:
      return StatusReason(o.status);
    case DownloadFailure::NoConnection:
      return "无法连接到服务器";
    case DownloadFailure::NoAnswer:
      return "服务器没有应答";
    case DownloadFailure::CutOff:
      return "传输中断，影片没有完整收到";
    case DownloadFailure::FolderUnwritable:
      return "影片文件夹无法写入";
    case DownloadFailure::DiskFull:
      return "磁盘空间不足";
    case DownloadFailure::TooManyFiles:
      return "游戏的文件超过 " + std::to_string(kKeptMaxFiles) + " 个";
    case DownloadFailure::TooLarge:
      return "游戏的文件超过 " + std::to_string(kKeptMaxBytes >> 30) + " GB";
    case DownloadFailure::None:
    case DownloadFailure::Cancelled:
      break;
  }
  // Stored and cancelled downloads end here, and DownloadFailedText takes the empty string as
  // nothing to tell.
  return "";
}

}  // namespace

std::string DownloadFailedText(std::string_view title, const DownloadOutcome& outcome) {
  std::string reason = Reason(outcome);
  if (reason.empty()) return "";
  return "游戏“" + ShortTitle(title) + "”下载失败：" + reason + "。";
}

DownloadFailure WriteFailure(int error) {
  // A used-up quota counts as a full disk; every other value, such as EACCES or EIO, blames the
  // folder.
  return error == ENOSPC || error == EDQUOT ? DownloadFailure::DiskFull : DownloadFailure::FolderUnwritable;
}
