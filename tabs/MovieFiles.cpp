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
    if (words[i].empty() || (words[i][0] != 'm' && words[i][0] != 'f')) return false;
    auto url = PercentDecodeOnce(words[i].substr(1));
    if (!url || !IsMovieAddress(*url)) continue;
    auto& list = words[i][0] == 'm' ? it->movies : it->files;
    // The players fetch their own movies too.
    const std::size_t bound = words[i][0] == 'm' ? kMaxFrameMovies : kMaxMovieFiles + kMaxFrameMovies;
    if (list.size() < bound && !Has(list, *url)) list.push_back(*url);
  }
  return true;
}

std::vector<std::string> MovieFileRecord::FilesOf(const std::string& movie, bool topDeclares) const {
  std::vector<std::string> out;
  if (movie.empty()) return out;
  std::set<std::string> seen{movie};
  auto counts = [&](const Frame& f) { return (f.top && topDeclares) || Has(f.movies, movie); };
  for (const Frame& f : frames_)
    if (counts(f)) seen.insert(f.movies.begin(), f.movies.end());
  for (const Frame& f : frames_) {
    if (!counts(f)) continue;
    for (const std::string& file : f.files) {
      if (out.size() >= kMaxMovieFiles) return out;
      if (seen.insert(file).second) out.push_back(file);
    }
  }
  return out;
}
