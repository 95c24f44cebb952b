/*
 * Exports or imports a collection, in this process or in the Orvix already running on the same
 * data root. RunCollectionCommand looks for a running one on the session bus and, if there is one,
 * hands it a mark and the file, which TakeCollectionRequest recognises there. Otherwise it takes
 * the data root lock and works alone. Both ways lead to DoCollection, which turns results and
 * exceptions into one outcome; Print writes that to the standard streams, Answer sends it to the
 * waiting starter.
 */
#include "app/CollectionCommand.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "app/ApplicationId.h"
#include "app/DataRootLock.h"
#include "app/F_MainForm.h"
#include "bundle/BundleFormat.h"
#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "library/Collection.h"
#include "library/GameList.h"
#include "library/Leftovers.h"
#include "platform/GuardedCallback.h"
#include "platform/PlayerSaves.h"

namespace {

// What a later start hands the running program: this mark, then the file.
// Ordinary hand-overs start with "--", so the two never meet.
constexpr const char* kExportMark = "--orvix-export-collection";
constexpr const char* kImportMark = "--orvix-import-collection";

// For messages only: the displayable form may differ from the real name, so it must not be used to
// open the file.
std::string Shown(const std::string& path) {
  gchar* shown = g_filename_display_name(path.c_str());
  std::string s = shown;
  g_free(shown);
  return s;
}

std::string Quoted(const std::string& s) { return "“" + s + "”"; }

// Titles as one text: the first few, and how many more.
std::string TitleList(const std::vector<std::string>& titles) {
  constexpr std::size_t kShown = 20;
  std::string out;
  for (std::size_t i = 0; i < titles.size() && i < kShown; ++i) {
    if (i) out += Tr("、");
    out += Quoted(BundleShown(titles[i]));
  }
  // The number filled in is that of the whole list: of 23 titles, 20 are named and the text says
  // 23.
  if (titles.size() > kShown) out += Fill(Tr("等 %1 个"), {std::to_string(titles.size())});
  return out;
}

// The process doing the work may have another working folder than the starter, so the path is
// completed before it is handed over. "a.zip" in "/home" becomes "/home/a.zip"; a folder of "/"
// gets no second slash.
std::string Absolute(const std::string& file, const std::string& cwd) {
  if (!file.empty() && file[0] == '/') return file;
  return (cwd.empty() || cwd.back() != '/' ? cwd + "/" : cwd) + file;
}

std::string CurrentFolder() {
  // Given a null buffer, glibc's getcwd allocates one of the needed size, which is freed below.
  char* cwd = getcwd(nullptr, 0);
  std::string r = cwd ? cwd : "/";
  free(cwd);
  return r;
}

std::string Why(const std::system_error& e) {
  if (e.code().value() == EEXIST) return Tr("这个文件已经存在，没有覆盖它");
  if (e.code().value() == ENOSPC) return Tr("磁盘已满");
  return e.what();
}

}  // namespace

CollectionOutcome DoCollection(CommandLine::Action action, const std::string& file, const std::string& dataRoot,
                               const std::map<std::string, std::string>& saves) {
  CollectionOutcome o;
  const std::string shown = Quoted(Shown(file));
  if (action == CommandLine::Action::ExportCollection) {
    // The system_error handler must stand before the one for std::exception, its base, or the
    // texts from Why would not be reached.
    try {
      CollectionExport e = ExportCollection(dataRoot, file, saves);
      o.out = Fill(Tr("已把 %1 个收藏和 %2 个下载的游戏导出到%3。"),
                   {std::to_string(e.favourites), std::to_string(e.games), shown}) +
              "\n";
      // Games left out for want of a movie are named, but the export still counts as done and
      // status stays 0.
      if (!e.incomplete.empty())
        o.out += Fill(Tr("找不到影片文件、没有导出的游戏：%1。"), {TitleList(e.incomplete)}) + "\n";
    } catch (const std::system_error& e) {
      o.status = 1;
      o.err = Fill(Tr("无法导出到%1：%2。"), {shown, Why(e)}) + "\n";
    } catch (const std::exception& e) {
      o.status = 1;
      o.err = Fill(Tr("无法导出到%1：%2。"), {shown, e.what()}) + "\n";
    }
    return o;
  }
  // Only a missing file is answered here; after any other failure of access the import is still
  // tried, and what it throws is reported below.
  if (access(file.c_str(), F_OK) != 0 && errno == ENOENT) {
    o.status = 1;
    o.err = Fill(Tr("无法导入%1：%2。什么都没有改动。"), {shown, Tr("找不到这个文件")}) + "\n";
    return o;
  }
  try {
    CollectionImport i = ImportCollection(file, dataRoot);
    // Tells a running program that its lists need reloading; see TakeCollectionRequest.
    o.changedLists = i.Added();
    if (i.Added()) {
      o.out = Fill(Tr("已从%1导入 %2 个收藏和 %3 个下载的游戏。"),
                   {shown, std::to_string(i.favourites.size()), std::to_string(i.games.size())}) +
              "\n";
      if (!i.favourites.empty()) o.out += Fill(Tr("新的收藏：%1。"), {TitleList(i.favourites)}) + "\n";
      if (!i.games.empty()) o.out += Fill(Tr("新的下载游戏：%1。"), {TitleList(i.games)}) + "\n";
    } else {
      o.out = Fill(Tr("%1里没有这里还没有的游戏，什么都没有添加。"), {shown}) + "\n";
    }
    if (!i.present.empty()) o.out += Fill(Tr("已经有了、没有再添加：%1。"), {TitleList(i.present)}) + "\n";
    if (!i.incomplete.empty()) o.out += Fill(Tr("文件里没有影片、没有导入：%1。"), {TitleList(i.incomplete)}) + "\n";
  } catch (const BundleRefused& e) {
    o.status = 1;
    const std::string reason = (e.Entry().empty() ? "" : Quoted(e.Entry()) + " ") + e.Reason();
    o.err = Fill(Tr("无法导入%1：%2。什么都没有改动。"), {shown, reason}) + "\n";
  } catch (const std::system_error& e) {
    o.status = 1;
    o.err = Fill(Tr("无法导入%1：%2。什么都没有改动。"), {shown, Why(e)}) + "\n";
  } catch (const std::exception& e) {
    o.status = 1;
    o.err = Fill(Tr("无法导入%1：%2。什么都没有改动。"), {shown, e.what()}) + "\n";
  }
  return o;
}

namespace {

int Print(const CollectionOutcome& o) {
  std::fputs(o.out.c_str(), stdout);
  std::fputs(o.err.c_str(), stderr);
  return o.status;
}

void Answer(GApplicationCommandLine* cl, const CollectionOutcome& o) {
  // Titles and file names may contain percent signs, so the text is passed as an argument and not
  // as the format.
  if (!o.out.empty()) g_application_command_line_print(cl, "%s", o.out.c_str());
  if (!o.err.empty()) g_application_command_line_printerr(cl, "%s", o.err.c_str());
  g_application_command_line_set_exit_status(cl, o.status);
}

// A start that comes while this process does the work alone.
int Busy(GApplication*, GApplicationCommandLine* cl, gpointer) {
  g_application_command_line_printerr(cl, "%s\n", Tr("Orvix 正在导出或导入收藏，请稍后再启动。"));
  return 1;
}

}  // namespace

int RunCollectionCommand(const CommandLine& commandLine, const char* programName) {
  const std::string dataRoot = UserDataPath("");
  const std::string file = Absolute(commandLine.collectionFile, CurrentFolder());
  const bool exporting = commandLine.action == CommandLine::Action::ExportCollection;
  std::unique_ptr<GApplication, decltype(&g_object_unref)> app(nullptr, g_object_unref);
  if (SessionBusKnown()) {
    // The real path is hashed so that a data root reached through a symbolic link gives the same
    // id.
    app.reset(g_application_new(ApplicationIdFor(RealDataRoot(dataRoot)).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
    // A running Orvix does the work; without one this process holds the
    // name meanwhile, so that no program starts on the data root under it.
    if (g_application_register(app.get(), nullptr, nullptr) && g_application_get_is_remote(app.get())) {
      // The file goes last because TakeCollectionRequest reads the final argument.
      std::vector<std::string> handed = {programName, exporting ? kExportMark : kImportMark, "--", file};
      std::vector<char*> argv;
      // These pointers lead into the strings of handed, which must stay unchanged until
      // g_application_run returns.
      for (std::string& a : handed) argv.push_back(a.data());
      argv.push_back(nullptr);
      // The exit status set by the running program comes back as this result.
      return g_application_run(app.get(), static_cast<int>(handed.size()), argv.data());
    }
    g_signal_connect(app.get(), "command-line", G_CALLBACK(Busy), nullptr);
  }
  // Lives until the function returns, so the lock covers all the work below.
  TDataRootLock lock(dataRoot);
  if (lock.GetState() == TDataRootLock::State::Taken) {
    std::fprintf(stderr, "%s\n", DataRootTakenMessage(dataRoot).c_str());
    return 1;
  }
  // Leftovers are cleared only under a held lock, when no other process has the data root. If the
  // folder could not be locked, this step is skipped and the command still goes ahead.
  if (lock.GetState() == TDataRootLock::State::Held) RemoveLeftovers(dataRoot);
  // Without the engine the saves are those each game's metadata keeps.
  return Print(DoCollection(commandLine.action, file, dataRoot, {}));
}

bool TakeCollectionRequest(GApplicationCommandLine* cl, int& status) {
  int n = 0;
  gchar** argv = g_application_command_line_get_arguments(cl, &n);
  std::vector<std::string> given(argv, argv + n);
  g_strfreev(argv);
  // Element 0 is the program name, so the mark is at 1 and something must follow it; other command
  // lines are left to the caller.
  if (given.size() < 3 || (given[1] != kExportMark && given[1] != kImportMark)) return false;
  const CommandLine::Action action =
      given[1] == kExportMark ? CommandLine::Action::ExportCollection : CommandLine::Action::ImportCollection;
  const std::string file = given.back(), dataRoot = UserDataPath("");
  // These cases are answered at once without player saves; an export with a main form open reads
  // the saves first.
  if (action == CommandLine::Action::ImportCollection || !MainForm) {
    CollectionOutcome o = DoCollection(action, file, dataRoot, {});
    Answer(cl, o);
    status = o.status;
    if (o.changedLists && MainForm && MainForm->library) {
      MainForm->library->ReloadList(std::string(kLocalList));
      MainForm->library->ReloadList(std::string(kFavoritesList));
    }
    return true;
  }
  // The starter waits until its command line is let go; its status is
  // set once the work is done.
  status = 1;
  // Keeps the command line, and with it the waiting starter, until the callback has answered. The
  // unref there balances this one.
  g_object_ref(cl);
  ReadPlayerSaves([cl, file, dataRoot](std::map<std::string, std::string> saves) {
    Guarded([&] { Answer(cl, DoCollection(CommandLine::Action::ExportCollection, file, dataRoot, saves)); });
    g_object_unref(cl);
  });
  return true;
}
