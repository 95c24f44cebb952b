// Keeping a movie opened from disk: a copy under the download naming rule,
// never over an existing movie, the user's file untouched, nothing left
// behind when the copy cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "library/MovieCopy.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(MovieCopy, CopiesUnderTheFirstFreeNameAndLeavesTheOriginal) {
  TempDir home, flash;
  const fs::path movie = home / "game.swf";
  const std::string bytes = "FWS\x08" + std::string(70000, 'x');  // more than one buffer
  WriteFile(movie, bytes);
  const MovieFileFacts facts = InspectMovieFile(movie.string());
  ASSERT_TRUE(facts.ok());
  struct stat before {};
  ASSERT_EQ(stat(movie.c_str(), &before), 0);

  MovieCopyResult first = CopyMovieInto(movie.string(), facts, flash.str(), "20240101120000", ".swf");
  EXPECT_EQ(first.readError, 0);
  EXPECT_EQ(first.writeError, 0);
  EXPECT_EQ(first.name, "20240101120000.swf");
  MovieCopyResult second = CopyMovieInto(movie.string(), facts, flash.str() + "/", "20240101120000", ".swf");
  EXPECT_EQ(second.name, "20240101120000-1.swf");
  EXPECT_EQ(EntryNames(flash.path()), (std::vector<std::string>{"20240101120000-1.swf", "20240101120000.swf"}));
  EXPECT_EQ(ReadFile(flash / first.name), bytes);
  EXPECT_EQ(ReadFile(flash / second.name), bytes);

  struct stat after {};
  ASSERT_EQ(stat(movie.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(movie), bytes);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(MovieCopy, AFileThatChangedOrAFolderThatTakesNothingKeepsNothing) {
  TempDir home, flash;
  const fs::path movie = home / "game.swf";
  WriteFile(movie, "FWS\x08 movie");
  const MovieFileFacts facts = InspectMovieFile(movie.string());
  ASSERT_TRUE(facts.ok());

  // Replaced by another file, or no movie any more: not the file opened.
  fs::rename(movie, home / "old.swf");
  WriteFile(movie, "FWS\x08 another");
  MovieCopyResult replaced = CopyMovieInto(movie.string(), facts, flash.str(), "20240101120000", ".swf");
  EXPECT_NE(replaced.readError, 0);
  EXPECT_TRUE(replaced.name.empty());
  fs::remove(movie);
  EXPECT_NE(CopyMovieInto(movie.string(), facts, flash.str(), "20240101120000", ".swf").readError, 0);
  EXPECT_TRUE(EntryNames(flash.path()).empty());

  // The movies folder is missing.
  const MovieFileFacts old = InspectMovieFile((home / "old.swf").string());
  MovieCopyResult missing =
      CopyMovieInto((home / "old.swf").string(), old, (flash / "nowhere").string(), "20240101120000", ".swf");
  EXPECT_EQ(missing.writeError, ENOENT);
  EXPECT_TRUE(EntryNames(flash.path()).empty());
}
