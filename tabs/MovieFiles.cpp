#include "tabs/MovieFiles.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/SchemePaths.h"
#include "tabs/HelperMessage.h"
#include "tabs/GameDetection.h"

namespace {
// A page can make frames without end; the first ones are the page's.
constexpr std::size_t kMaxFrames = 64;
constexpr std::size_t kMaxFrameMovies = 16;

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
}  // namespace

bool MovieFileRecord::Add(const std::string& json) {
  auto split = MessageWords(json);
  if (!split) return false;
  const std::vector<std::string_view>& words = *split;
  if (words.size() < 2 || words[0].empty() || words[0].size() > 32 || (words[1] != "top" && words[1] != "frame"))
    return false;
  const std::string id(words[0]);
  auto it = std::find_if(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.id == id; });
  if (it == frames_.end()) {
    if (frames_.size() >= kMaxFrames) return true;
    frames_.push_back(Frame{id, words[1] == "top", {}, {}});
    it = frames_.end() - 1;
  }
  for (std::size_t i = 2; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (word == "o") {
      it->overflow = true;
      continue;
    }
    if (word.empty() || (word[0] != 'm' && word[0] != 'f')) return false;
    const bool movie = word[0] == 'm';
    unsigned long asked = 0;
    if (!movie) {
      const std::size_t colon = word.find(':');
      if (colon == std::string_view::npos || colon < 2 || colon > 10 ||
          word.substr(1, colon - 1).find_first_not_of("0123456789") != std::string_view::npos)
        return false;
      asked = std::stoul(std::string(word.substr(1, colon - 1)));
      word.remove_prefix(colon);
    }
    auto url = PercentDecodeOnce(word.substr(1));
    if (!url || !IsMovieAddress(*url)) continue;
    if (movie) {
      if (it->movies.size() < kMaxFrameMovies && !Has(it->movies, *url)) it->movies.push_back(*url);
      continue;
    }
    // The players fetch their own movies too.
    auto& files = it->files;
    if (std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.second == *url; })) continue;
    if (files.size() >= kMaxMovieFiles + kMaxFrameMovies) {
      it->overflow = true;
      continue;
    }
    auto at = std::upper_bound(files.begin(), files.end(), asked,
                               [](unsigned long n, const auto& f) { return n < f.first; });
    files.insert(at, {asked, *url});
  }
  return true;
}

std::vector<std::string> MovieFileRecord::Collect(const std::string& movie, bool topDeclares, bool& tooMany) const {
  std::vector<std::string> out;
  tooMany = false;
  if (movie.empty()) return out;
  std::set<std::string> seen{movie};
  auto counts = [&](const Frame& f) { return (f.top && topDeclares) || Has(f.movies, movie); };
  for (const Frame& f : frames_)
    if (counts(f)) seen.insert(f.movies.begin(), f.movies.end());
  for (const Frame& f : frames_) {
    if (!counts(f)) continue;
    tooMany = tooMany || f.overflow;
    for (const auto& [asked, file] : f.files) {
      if (!seen.insert(file).second) continue;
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
