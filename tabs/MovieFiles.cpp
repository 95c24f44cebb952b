/*
 * Keeps, for each frame, the movies its players play and the files they fetched, and answers which
 * files go with one movie. Add merges reports into the frames within fixed bounds. Collect walks
 * the frames for both FilesOf and TooManyFilesOf, so the list and its flag follow the same rules.
 */
#include "tabs/MovieFiles.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/SchemePaths.h"
#include "tabs/GameDetection.h"

namespace {
// A page can make frames without end; the first ones are the page's.
constexpr std::size_t kMaxFrames = 64;
constexpr std::size_t kMaxFrameMovies = 16;

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
}  // namespace

void MovieFileRecord::Add(const FilesMessage& report) {
  auto it = std::find_if(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.id == report.frame; });
  if (it == frames_.end()) {
    if (frames_.size() >= kMaxFrames) return;
    frames_.push_back(Frame{report.frame, report.top, {}, {}});
    it = frames_.end() - 1;
  }
  if (report.overflow) it->overflow = true;
  for (const std::string& url : report.movies)
    if (IsMovieAddress(url) && it->movies.size() < kMaxFrameMovies && !Has(it->movies, url)) it->movies.push_back(url);
  for (const auto& [asked, url] : report.files) {
    if (!IsMovieAddress(url)) continue;
    // The players fetch their own movies too.
    auto& files = it->files;
    // The first asking keeps its place. This is tested before the bound, so a repeated file does
    // not mark a full frame as overflowing.
    if (std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.second == url; })) continue;
    // 2000 + 16: room for the frame's own movies, which Collect leaves out.
    if (files.size() >= kMaxMovieFiles + kMaxFrameMovies) {
      it->overflow = true;
      continue;
    }
    auto at = std::upper_bound(files.begin(), files.end(), asked,
                               [](unsigned long n, const auto& f) { return n < f.first; });
    files.insert(at, {asked, url});
  }
}

std::vector<std::string> MovieFileRecord::Collect(const std::string& movie, bool topDeclares, bool& tooMany) const {
  std::vector<std::string> out;
  tooMany = false;
  if (movie.empty()) return out;
  std::set<std::string> seen{movie};
  auto counts = [&](const Frame& f) { return (f.top && topDeclares) || Has(f.movies, movie); };
  // The movies of all counted frames go in before any file is looked at, so a movie of a later
  // frame is not listed as a file of an earlier one.
  for (const Frame& f : frames_)
    if (counts(f)) seen.insert(f.movies.begin(), f.movies.end());
  for (const Frame& f : frames_) {
    if (!counts(f)) continue;
    tooMany = tooMany || f.overflow;
    for (const auto& [asked, file] : f.files) {
      if (!seen.insert(file).second) continue;
      // Reached only by a file not seen yet: exactly 2000 files are not too many, the 2001st is.
      if (out.size() >= kMaxMovieFiles) {
        tooMany = true;
        return out;
      }
      out.push_back(file);
    }
  }
  return out;
}

std::vector<std::string> MovieFileRecord::FilesOf(const std::string& movie, bool topDeclares) const {
  bool tooMany = false;
  return Collect(movie, topDeclares, tooMany);
}

bool MovieFileRecord::TooManyFilesOf(const std::string& movie, bool topDeclares) const {
  bool tooMany = false;
  Collect(movie, topDeclares, tooMany);
  return tooMany;
}
