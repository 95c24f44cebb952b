#include "config/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "config/AnsiText.h"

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

std::vector<Line> Parse(std::string_view text) {
  std::vector<Line> lines;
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
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

struct Found {
  std::optional<std::size_t> header;   // line of the first section of the name
  std::optional<std::size_t> key;      // line of the first key of the name in it
  std::optional<std::size_t> lastKey;  // last key line of that section
};

Found Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Found f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.kind == Kind::Section) {
      if (f.header) break;  // the first section of the name has ended
      if (SameName(l.name, section)) f.header = i;
    } else if (l.kind == Kind::Key && f.header) {
      f.lastKey = i;
      if (!f.key && !key.empty() && SameName(l.name, key)) f.key = i;
    }
  }
  return f;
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

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (key.empty()) return std::nullopt;
  auto lines = Parse(text);
  Found f = Find(lines, section, key);
  if (!f.key) return std::nullopt;
  return Unquote(lines[*f.key].value);
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  Validate(section, key, value);
  auto lines = Parse(text);
  Found f = Find(lines, section, key);
  const std::string eol = LineEnding(text);
  std::string out(text);
  if (f.key) {
    const Line& l = lines[*f.key];
    std::string repl = std::string(l.name) + "=" + std::string(value);
    out.replace(l.begin, l.end - l.begin, repl);
  } else if (f.header) {
    const Line& l = lines[f.lastKey.value_or(*f.header)];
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
  for (const Line& l : Parse(text)) {
    if (l.kind != Kind::Section) continue;
    bool seen = false;
    for (auto& n : names) seen = seen || SameName(n, l.name);
    if (!seen) names.emplace_back(l.name);
  }
  return names;
}

std::vector<std::string> KeyNames(std::string_view text, std::string_view section) {
  section = Trim(section);
  std::vector<std::string> names;
  bool in = false;
  for (const Line& l : Parse(text)) {
    if (l.kind == Kind::Section) {
      if (in) break;
      in = SameName(l.name, section);
    } else if (l.kind == Kind::Key && in) {
      bool seen = false;
      for (auto& n : names) seen = seen || SameName(n, l.name);
      if (!seen) names.emplace_back(l.name);
    }
  }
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
  auto v = ini::FindValue(ReadText(), section, ident);
  return AnsiCut(v ? std::string_view(*v) : def, ini::kMaxValueLength);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  Validate(Trim(section), Trim(ident), value);
  const EIniFileException failure("Unable to write to " + FFileName);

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
