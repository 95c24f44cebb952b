/*
 * Decides whether a path is meant as a bundle and, if so, opens it. The cheap test by name or
 * signature comes first, so a path that fails it yields nothing, while one that passes ends as an
 * opened bundle or a refusal text.
 */
#include "app/BundleTarget.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bundle/BundleFiles.h"
#include "bundle/BundleReader.h"
#include "config/Translation.h"

bool LooksLikeBundle(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    struct stat info;
    // Only the entry's presence counts; a symbolic link of this name is not followed.
    return fstatat(AT_FDCWD, (path + "/" + std::string(kBundleInfoName)).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  }
  if (!S_ISREG(st.st_mode)) return false;
  const std::string name = BaseOf(path);
  if (name == kBundleInfoName) return true;
  // Something must precede the extension: "a.RUF" passes, but a file named just ".ruf" goes on to
  // the signature test.
  if (name.size() > 4 && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".ruf") == 0) return true;
  // A bundle is a renamed zip file: its first local header or, empty, its
  // end record.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  char head[4];
  return fd && pread(fd.get(), head, sizeof head, 0) == 4 &&
         (std::string(head, 4) == std::string("PK\x03\x04", 4) || std::string(head, 4) == std::string("PK\x05\x06", 4));
}

std::optional<OpenTarget> JudgeBundle(const std::string& given, const std::string& path) {
  if (!LooksLikeBundle(path)) return std::nullopt;
  OpenTarget t;
  try {
    t.bundle = std::make_shared<const RuffleBundle>(RuffleBundle::Open(path));
  } catch (const BundleRefused& e) {
    // File names need not be valid UTF-8, so the message gets a displayable form.
    gchar* shown = g_filename_display_name(given.c_str());
    const std::string reason = (e.Entry().empty() ? "" : "“" + e.Entry() + "” ") + e.Reason();
    t.refusal = Fill(Tr("无法打开游戏包“%1”：%2。"), {shown, reason});
    g_free(shown);
    return t;
  }
  t.kind = OpenTarget::Kind::Bundle;
  t.path = path;
  return t;
}
