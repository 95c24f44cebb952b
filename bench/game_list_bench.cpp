// What a list operation costs as the lists grow: for 100, 1,000 and 10,000
// entries, a Collect (load, duplicate walk over every entry, append, atomic
// save) and a removal (load, walk to the last entry, remove, atomic save),
// beside a bare libxml2 parse and save of the same file.
//
//   orvix_bench_game_list [runs] [folder]   (default 15 runs, the current folder)
//
// The folder should lie on the disk the program's data folder is on: the
// atomic save flushes to disk, which tmpfs makes free.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Headline.h"
#include "bench/Measure.h"
#include "library/GameList.h"

namespace fs = std::filesystem;

namespace {


void Print(const char* what, const Figures& f) {
  std::printf("  %-36s min %9.3f ms   median %9.3f ms   max %9.3f ms\n", what, f.min, f.median, f.max);
}

std::string Title(int i) { return "小游戏 " + std::to_string(i); }
std::string Address(int i) { return "http://games.example/play/" + std::to_string(i) + ".html?from=list"; }

// A list as the program writes it, with `n` entries.
std::string ListOf(int n) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>";
  for (int i = 0; i < n; ++i)
    xml += "<item><txt>" + Title(i) + "</txt><url><![CDATA[" + Address(i) + "]]></url></item>";
  return xml + "</games>\n";
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  if (runs < 1) runs = 1;
  fs::path base = argc > 2 ? fs::path(argv[2]) : fs::current_path();
  std::string tmpl = (base / "orvix-bench-lists-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = tmpl;
  const fs::path list = dir / "gamefavorites.xml";
  std::printf("Game list operations, %d runs each, in %s\n", runs, dir.c_str());

  for (int n : {100, 1000, 10000}) {
    const std::string original = ListOf(n);
    auto restore = [&] { Write(list, original); };
    std::printf("%d entries (%zu bytes):\n", n, original.size());

    // Taking turns, so that the program's operations and libxml2's see the
    // same machine.
    const std::vector<Figures> f = MeasureTogether(
        runs, restore,
        {[&] {
           TGameList l = TGameList::Load(list.string());
           if (!l.FindAddress("http://games.example/new.html")) l.Append("新游戏", "http://games.example/new.html");
           l.Save();
         },
         [&] {
           TGameList l = TGameList::Load(list.string());
           if (auto at = l.FindTitle(Title(n - 1))) l.RemoveAt(*at);
           l.Save();
         },
         [&] {
           xmlDoc* doc = xmlReadFile(list.c_str(), nullptr, XML_PARSE_NONET);
           xmlFreeDoc(doc);
         },
         [&] {
           xmlDoc* doc = xmlReadFile(list.c_str(), nullptr, XML_PARSE_NONET);
           xmlSaveFileEnc(list.c_str(), doc, "UTF-8");
           xmlFreeDoc(doc);
         },
         // The program's save also flushes the file to disk before it
         // replaces the old one: what that durability costs on its own.
         [&] {
           xmlDoc* doc = xmlReadFile(list.c_str(), nullptr, XML_PARSE_NONET);
           xmlSaveFileEnc(list.c_str(), doc, "UTF-8");
           xmlFreeDoc(doc);
           int fd = open(list.c_str(), O_RDONLY | O_CLOEXEC);
           fsync(fd);
           close(fd);
         }});
    const Figures &collect = f[0], &removal = f[1], &bare = f[3], &flushed = f[4];
    Print("Collect (walk, append, save)", collect);
    Print("removal of the last entry", removal);
    Print("libxml2 parse only", f[2]);
    Print("libxml2 parse + save (in place)", bare);
    Print("libxml2 parse + save + fsync", flushed);
    if (n == 10000) {
      Headline("Collect on a 10,000-entry list", collect.median, bare.median, "ms", "libxml2 parse + save");
      Headline("Collect on a 10,000-entry list", collect.median, flushed.median, "ms",
               "libxml2 parse + save + fsync");
      Headline("removal on a 10,000-entry list", removal.median, bare.median, "ms", "libxml2 parse + save");
    }
  }
  fs::remove_all(dir);
  return 0;
}
