/*
 * Reads the arguments from left to right into one CommandLine and supplies the help and version
 * texts. Nothing is printed or opened here: errors come back as an action with a message. Reading
 * stops at the first error or at a help or version option, while the ban on mixing operands with a
 * collection option waits for the end, since either may come first.
 */
#include "app/CommandLine.h"

#include "config/Translation.h"

namespace {
// Starts from a fresh CommandLine, so whatever was read before the error is dropped.
CommandLine UsageError(std::string error) {
  CommandLine cl;
  cl.action = CommandLine::Action::UsageError;
  cl.error = std::move(error);
  return cl;
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    // "--h" or "--v" is enough. What was gathered before is cleared and later arguments go unread,
    // so an error after it is not reported.
    if (names("--help") || names("--version")) {
      cl.action = names("--help") ? CommandLine::Action::Help : CommandLine::Action::Version;
      cl.operands.clear();
      cl.collectionFile.clear();
      return cl;
    }
    // Without "=" find returns npos and the whole argument is the name; "--exp=a.zip" is matched
    // as "--exp".
    const std::string name = a.substr(0, a.find('='));
    auto namesCollection = [&](const std::string& full) {
      return name.size() > 2 && full.compare(0, name.size(), name) == 0;
    };
    // The two names differ in their third character, so a prefix of three or more fits one at
    // most.
    const bool exporting = namesCollection("--export-collection"), importing = namesCollection("--import-collection");
    if (exporting || importing) {
      const std::string full = exporting ? "--export-collection" : "--import-collection";
      if (cl.action != CommandLine::Action::Run) return UsageError(Tr("只能给出一个收藏导出或导入的选项"));
      // Without "=" the next argument is taken whatever it looks like, even "--help", and ++i
      // keeps the loop from reading it again. "--export-collection=" leaves the name empty and
      // ends in the error below.
      if (a.find('=') != std::string::npos)
        cl.collectionFile = a.substr(a.find('=') + 1);
      else if (i + 1 < args.size())
        cl.collectionFile = args[++i];
      if (cl.collectionFile.empty()) return UsageError(Fill(Tr("选项“%1”需要一个文件名"), {full}));
      cl.action = exporting ? CommandLine::Action::ExportCollection : CommandLine::Action::ImportCollection;
      continue;
    }
    return UsageError(Fill(a.compare(0, 2, "--") == 0 ? Tr("无法识别的选项“%1”") : Tr("无效的选项“%1”"), {a}));
  }
  if (cl.action != CommandLine::Action::Run && !cl.operands.empty())
    return UsageError(Tr("导出或导入收藏时不能同时打开地址或文件"));
  return cl;
}

std::string UsageText() {
  return Tr(
      "用法：orvix [选项] [地址 | 文件.swf | 游戏包.ruf]…\n"
      "  或：orvix --export-collection 文件 | --import-collection 文件\n"
      "打开游戏盒子 Orvix。每个网页地址（http 或 https）在新的标签页中打开；\n"
      "每个本地 Flash 游戏文件（.swf，也可写成 file:// 地址）和 Ruffle 游戏包\n"
      "（.ruf 文件或游戏包文件夹）在播放标签页中播放。\n"
      "Orvix 已在运行时，这些地址和文件交给正在运行的 Orvix 打开。\n"
      "\n"
      "      --export-collection 文件  把两个列表和所有下载的游戏（连同存档）导出到一个文件\n"
      "      --import-collection 文件  从这样的文件导入，只添加这里还没有的游戏\n"
      "      --help     显示此帮助并退出\n"
      "      --version  显示版本信息并退出\n");
}

std::string VersionText(const std::string& version) {
  return "orvix " + (version.empty() ? std::string("(unknown version)") : version) + "\n";
}
