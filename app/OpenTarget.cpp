/*
 * Decides what a given string refers to, then turns the decisions of one start into a bounded list
 * of tabs and the text of its refusals. JudgeOpenTarget sorts by scheme: web addresses are checked
 * for form only, while file addresses and plain paths become a full path for JudgeFile, which
 * looks for a bundle first and a movie second. A refusal travels as an ordinary OpenTarget, so
 * SettleStart can separate the two kinds afterwards and keep their order.
 */
#include "app/OpenTarget.h"

#include <glib.h>

#include <algorithm>

#include "app/BundleTarget.h"
#include "config/DisplayText.h"
#include "config/Translation.h"
#include "platform/SchemePaths.h"

namespace {

// The scheme of an absolute address ("" when `s` has none), lower-cased.
std::string SchemeOf(const std::string& s) {
  const char* scheme = g_uri_peek_scheme(s.c_str());
  return scheme ? scheme : "";
}

// The bytes are taken as unsigned, so those of UTF-8 text, 0x80 and up, do not compare as negative
// and pass for control characters.
bool HasSpaceOrControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

OpenTarget Refuse(std::string why) {
  OpenTarget t;
  t.refusal = std::move(why);
  return t;
}

// What the user gave, as a message shows it: an argument need not be text.
std::string Quoted(const std::string& given) { return "“" + DisplayFileName(given) + "”"; }

// `path` is what is looked up on disk; `given` is what the messages name, so the user sees their
// own wording.
OpenTarget JudgeFile(const std::string& given, const std::string& path) {
  if (std::optional<OpenTarget> bundle = JudgeBundle(given, path)) return *bundle;
  MovieFileFacts facts = InspectMovieFile(path);
  const std::string q = Quoted(given);
  switch (facts.problem) {
    case MovieFileProblem::None: {
      OpenTarget t;
      t.kind = OpenTarget::Kind::Movie;
      t.path = path;
      t.facts = facts;
      return t;
    }
    case MovieFileProblem::Missing:
      return Refuse(Fill(Tr("找不到文件%1。"), {q}));
    case MovieFileProblem::Directory:
      return Refuse(Fill(Tr("%1是一个文件夹，不是 Flash 游戏文件。"), {q}));
    case MovieFileProblem::NotRegular:
      return Refuse(Fill(Tr("%1不是普通文件，不能作为 Flash 游戏打开。"), {q}));
    case MovieFileProblem::Unreadable:
      return Refuse(Fill(Tr("无法读取文件%1。"), {q}));
    case MovieFileProblem::TooLarge:
      return Refuse(Fill(Tr("文件%1太大（2 GiB 或更大），不能作为 Flash 游戏打开。"), {q}));
    case MovieFileProblem::NotSwf:
      return Refuse(Fill(Tr("%1不是 Flash 游戏文件（SWF）。"), {q}));
  }
  return Refuse(Fill(Tr("无法打开%1。"), {q}));
}

// The local path of a file: address, or nothing for another machine's file
// or a malformed one.
std::optional<std::string> FileUriPath(const std::string& uri) {
  std::optional<UriParts> parts = SplitUri(uri);
  if (!parts || !parts->host || parts->userinfo || parts->port != -1 || parts->path.empty()) return std::nullopt;
  if (!parts->host->empty() && g_ascii_strcasecmp(parts->host->c_str(), "localhost") != 0) return std::nullopt;
  auto decoded = PercentDecodeOnce(parts->path);
  // An encoded NUL is refused because C file calls would end the path there and reach a different
  // file.
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

}  // namespace

OpenTarget JudgeOpenTarget(const std::string& given, const std::string& cwd) {
  if (given.empty()) return Refuse(Tr("不能打开空的参数。"));
  const std::string scheme = SchemeOf(given);
  if (scheme == "http" || scheme == "https") {
    const std::optional<UriParts> parts = SplitUri(given);
    if (!parts || !parts->host || parts->host->empty() || HasSpaceOrControl(given))
      return Refuse(Fill(Tr("%1不是有效的网页地址。"), {Quoted(given)}));
    OpenTarget t;
    t.kind = OpenTarget::Kind::Address;
    t.address = AddressText(given);
    return t;
  }
  if (scheme == "file") {
    auto path = FileUriPath(given);
    if (!path) return Refuse(Fill(Tr("无法打开%1：只能打开这台电脑上的文件。"), {Quoted(given)}));
    return JudgeFile(given, *path);
  }
  // A relative name with a colon can read as a scheme: a:b.swf ends here, while ./a:b.swf goes on
  // as a path.
  if (!scheme.empty())
    return Refuse(
        Fill(Tr("无法打开%1：只能打开 http 或 https 网页地址和本地的 Flash 游戏文件（.swf）。"), {Quoted(given)}));
  if (given[0] == '/') return JudgeFile(given, given);
  // The base is never empty, so back() is valid. With cwd /tmp, games/a.swf becomes
  // /tmp/games/a.swf.
  std::string base = cwd.empty() ? std::string("/") : cwd;
  if (base.back() != '/') base += '/';
  return JudgeFile(given, base + given);
}

// With 23 accepted targets and 12 refused, 20 open, the message names 10 refusals, counts 2 more
// and ends with a line for the 3 left unopened. The list of refusals holds all 12 and that last
// line, but not the line that counts the rest.
StartOutcome SettleStart(std::vector<OpenTarget> judged) {
  StartOutcome out;
  std::size_t unopened = 0;
  for (OpenTarget& t : judged) {
    if (t.kind == OpenTarget::Kind::Refused)
      out.refusals.push_back(std::move(t.refusal));
    else if (out.open.size() < kMaxTabsPerStart)
      out.open.push_back(std::move(t));
    else
      ++unopened;
  }
  // Taken before the line about unopened tabs is added, so that line is not counted among the
  // named refusals.
  const std::size_t named = out.refusals.size();
  for (std::size_t i = 0; i < named && i < kMaxRefusalsListed; ++i)
    out.message += (out.message.empty() ? "" : "\n") + out.refusals[i];
  if (named > kMaxRefusalsListed)
    out.message += "\n" + Fill(Tr("……以及另外 %1 项。"), {std::to_string(named - kMaxRefusalsListed)});
  if (unopened) {
    out.refusals.push_back(Fill(Tr("一次最多打开 %1 个标签页，另有 %2 个没有打开。"),
                                {std::to_string(kMaxTabsPerStart), std::to_string(unopened)}));
    out.message += (out.message.empty() ? "" : "\n") + out.refusals.back();
  }
  return out;
}

std::string MovieFileTitle(const std::string& path) {
  // The file keeps its name on disk; the title is text.
  std::string name = DisplayFileName(path.substr(path.find_last_of('/') + 1));
  // Only the last extension goes: a.b.swf gives a.b. A name whose only dot comes first, such as
  // .swf, stays whole.
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string OpenedMovieAddress(const std::string& token) { return "orvix://player/swf.htm?local=" + token; }
