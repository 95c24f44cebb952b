/*
 * Sorts the arguments into operands and options in one pass and builds the help and version texts.
 * The parser neither prints nor exits; its caller acts on the returned action. The first option
 * met settles the result, and operands gathered before it are dropped.
 */
#include "app/CommandLine.h"

#include "config/Translation.h"

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
      continue;
    }
    // "-" alone is an operand, as it is for GNU programs.
    if (!options || a.size() < 2 || a[0] != '-') {
      cl.operands.push_back(a);
      continue;
    }
    // As getopt_long does, an unambiguous abbreviation of a long option counts.
    auto names = [&](const std::string& full) { return a.size() > 2 && full.compare(0, a.size(), a) == 0; };
    // The two names differ right after the dashes, so "--h" and "--v" already suffice, while
    // "--help=x" matches neither and becomes a usage error.
    if (names("--help") || names("--version")) {
      cl.action = names("--help") ? CommandLine::Action::Help : CommandLine::Action::Version;
      cl.operands.clear();
      return cl;
    }
    cl.action = CommandLine::Action::UsageError;
    cl.error = Fill(a.compare(0, 2, "--") == 0 ? Tr("无法识别的选项“%1”") : Tr("无效的选项“%1”"), {a});
    cl.operands.clear();
    return cl;
  }
  return cl;
}

std::string UsageText() {
  return Tr(
      "用法：orvix [选项] [地址 | 文件.swf]…\n"
      "打开游戏盒子 Orvix。每个网页地址（http 或 https）在新的标签页中打开；\n"
      "每个本地 Flash 游戏文件（.swf，也可写成 file:// 地址）在播放标签页中播放。\n"
      "Orvix 已在运行时，这些地址和文件交给正在运行的 Orvix 打开。\n"
      "\n"
      "      --help     显示此帮助并退出\n"
      "      --version  显示版本信息并退出\n");
}

std::string VersionText(const std::string& version) {
  return "orvix " + (version.empty() ? std::string("(unknown version)") : version) + "\n";
}
