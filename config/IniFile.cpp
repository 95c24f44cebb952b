#include "config/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <unordered_set>

#include "config/AnsiText.h"
#include "config/DisplayText.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

enum class Kind { Other, Section, Key };

struct Line {
  std::size_t begin = 0;  // first byte of the line
  std::size_t end = 0;    // one past its content (before CR LF / LF)
  std::size_t next = 0;   // first byte of the following line
  Kind kind = Kind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed, quotes still on
};

// Calls `visit` with each line of the text in turn until it returns false.
// Nothing is kept: a large file costs one pass and no memory beyond itself.
template <class Visit>
void EachLine(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  // A UTF-8 byte-order mark is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < text.size()) {
    Line l;
    l.begin = pos;
    std::size_t nl = text.find('\n', pos);
    l.next = nl == std::string_view::npos ? text.size() : nl + 1;
    l.end = nl == std::string_view::npos ? text.size() : nl;
    if (l.end > l.begin && text[l.end - 1] == '\r') --l.end;
    std::string_view content = Trim(text.substr(l.begin, l.end - l.begin));
    if (!content.empty() && content.front() == '[') {
      std::size_t close = content.rfind(']');
      if (close != std::string_view::npos) {
        l.kind = Kind::Section;
        l.name = Trim(content.substr(1, close - 1));
      }
    } else if (!content.empty() && content.front() != ';') {
      std::size_t eq = content.find('=');
      if (eq != std::string_view::npos) {
        l.kind = Kind::Key;
        l.name = Trim(content.substr(0, eq));
        l.value = Trim(content.substr(eq + 1));
      }
    }
    if (!visit(l)) return;
    pos = l.next;
  }
}

// Calls `visit` with each key line of the first section named `section`;
// the pass ends with that section. Returns its header line, if any.
template <class Visit>
std::optional<Line> EachKeyOf(std::string_view text, std::string_view section, Visit visit) {
  std::optional<Line> header;
  EachLine(text, [&](const Line& l) {
    if (l.kind == Kind::Section) {
      if (header) return false;  // the first section of the name has ended
      if (SameName(l.name, section)) header = l;
    } else if (l.kind == Kind::Key && header) {
      visit(l);
    }
    return true;
  });
  return header;
}

struct Found {
  std::optional<Line> header;   // the first section of the name
  std::optional<Line> key;      // the first key of the name in it
  std::optional<Line> lastKey;  // the last key line of that section
};

Found Find(std::string_view text, std::string_view section, std::string_view key) {
  Found f;
  f.header = EachKeyOf(text, section, [&](const Line& l) {
    f.lastKey = l;
    if (!f.key && SameName(l.name, key)) f.key = l;
  });
  return f;
}

// Adds `name` to `names` unless a spelling of it is there already.
void AddName(std::vector<std::string>& names, std::unordered_set<std::string>& seen, std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = Lower(c);
  if (seen.insert(std::move(folded)).second) names.emplace_back(name);
}

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

std::string LineEnding(std::string_view text) {
  std::size_t nl = text.find('\n');
  return nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// What completes the line ending of the text's last line: nothing when it
// has one, the LF of a lone CR (which ends no line for the reader), or the
// file's line ending.
std::string_view LastLineEnd(std::string_view text, std::string_view eol) {
  if (text.empty() || text.back() == '\n') return "";
  return text.back() == '\r' ? "\n" : eol;
}

void Validate(std::string_view section, std::string_view key, std::string_view value) {
  auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (section.empty() || key.empty()) throw std::invalid_argument("INI: empty section or key name");
  if (hasBreak(section) || hasBreak(key) || hasBreak(value))
    throw std::invalid_argument("INI: line break in a section, key or value");
  if (section.find(']') != std::string_view::npos) throw std::invalid_argument("INI: ']' in a section name");
  if (key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
    throw std::invalid_argument("INI: key name that would not read back");
}

}  // namespace

namespace ini {

std::vector<std::optional<std::string>> FindValues(std::string_view text, std::string_view section,
                                                   const std::vector<std::string_view>& keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  std::vector<std::string_view> wanted;
  for (auto k : keys) wanted.push_back(Trim(k));
  EachKeyOf(text, Trim(section), [&](const Line& l) {
    for (std::size_t i = 0; i < wanted.size(); ++i)
      if (!values[i] && !wanted[i].empty() && SameName(l.name, wanted[i])) values[i] = Unquote(l.value);
  });
  return values;
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  return FindValues(text, section, {key})[0];
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  Validate(section, key, value);
  Found f = Find(text, section, key);
  const std::string eol = LineEnding(text);
  std::string out(text);
  if (f.key) {
    const Line& l = *f.key;
    std::string repl = std::string(l.name) + "=" + std::string(value);
    out.replace(l.begin, l.end - l.begin, repl);
  } else if (f.header) {
    const Line& l = f.lastKey ? *f.lastKey : *f.header;
    std::string entry = std::string(key) + "=" + std::string(value) + eol;
    if (l.next == text.size()) entry.insert(0, LastLineEnd(text, eol));
    out.insert(l.next, entry);
  } else {
    out += LastLineEnd(text, eol);
    out += "[" + std::string(section) + "]" + eol + std::string(key) + "=" + std::string(value) + eol;
  }
  return out;
}

std::vector<std::string> SectionNames(std::string_view text) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  EachLine(text, [&](const Line& l) {
    if (l.kind == Kind::Section) AddName(names, seen, l.name);
    return true;
  });
  return names;
}

std::vector<std::string> KeyNames(std::string_view text, std::string_view section) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  EachKeyOf(text, Trim(section), [&](const Line& l) { AddName(names, seen, l.name); });
  return names;
}

}  // namespace ini

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadText() const {
  std::string text;
  int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        text.clear();  // unreadable: as if empty
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  return ReadStrings(section, {{ident, def}})[0];
}

std::vector<std::string> TIniFile::ReadStrings(std::string_view section, const std::vector<KeyDefault>& keys) const {
  std::vector<std::string_view> idents;
  for (auto& k : keys) idents.push_back(k.ident);
  const auto found = ini::FindValues(ReadText(), section, idents);
  std::vector<std::string> values;
  for (std::size_t i = 0; i < keys.size(); ++i)
    values.push_back(AnsiCut(found[i] ? std::string_view(*found[i]) : keys[i].def, ini::kMaxValueLength));
  return values;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  Validate(Trim(section), Trim(ident), value);
  // Shown in a message box when the start fails: the path as text.
  const EIniFileException failure("Unable to write to " + DisplayFileName(FFileName));

  // Read the current text; a missing file is empty, any other failure fails
  // the write (writing would lose what the file holds).
  std::string text;
  int fd = ::open(FFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw failure;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw failure;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw failure;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }

  const std::string out = ini::SetValue(text, section, ident, value);
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pwrite(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw failure;
    }
    done += static_cast<std::size_t>(n);
  }
  if (out.size() < text.size() && ::ftruncate(fd, static_cast<off_t>(out.size())) != 0) {
    ::close(fd);
    throw failure;
  }
  if (::close(fd) != 0) throw failure;
}

bool TIniFile::SectionExists(std::string_view section) const {
  for (auto& n : ini::SectionNames(ReadText()))
    if (SameName(n, Trim(section))) return true;
  return false;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  return ini::FindValue(ReadText(), section, ident).has_value();
}

std::vector<std::string> TIniFile::ReadSections() const { return ini::SectionNames(ReadText()); }

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  return ini::KeyNames(ReadText(), section);
}
