#pragma once
// A small INI reader/writer reproducing the Windows private-profile rules
// (GetPrivateProfileString / WritePrivateProfileString), so configuration
// files written for Windows read the same. Files are UTF-8; GKeyFile does not follow these rules.
//
// Reading:
//  - lines may end in LF or CR LF; a UTF-8 byte-order mark at the start is
//    skipped;
//  - leading spaces and tabs of a line are skipped; a line then starting with
//    ';' is a comment;
//  - "[name]" starts a section (name = text up to the last ']' on the line,
//    trimmed); section names compare case-insensitively (ASCII);
//  - "key=value" (split at the first '=') is a key; key and value are
//    trimmed of spaces and tabs; key names compare case-insensitively; a line
//    without '=' is not a key;
//  - a value enclosed in matching quotes (' or ", at least two characters)
//    loses them;
//  - the section and key names asked for are trimmed the same way;
//  - a duplicate section or key: the first one counts (later ones are kept in
//    the file but never read or written);
//  - a missing or unreadable file reads as an empty one; reading never
//    writes.
//
// Writing (each write goes to the file at once, reading it afresh):
//  - an existing key (the first of the first section of that name) gets the
//    new value in place: its line becomes "<key as spelled in the file>=value";
//  - a new key is inserted after the last key line of its section (or right
//    after the header when the section has no keys), so blank lines and
//    comments that follow the section stay where they are;
//  - a missing section is appended at the end of the file as "[section]"
//    followed by the key;
//  - a missing file is created (its folder is not); new lines end in LF,
//    or in CR LF when the file's first line does;
//  - every other byte of the file stays as it was;
//  - any failure raises EIniFileException("Unable to write to " + fileName).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/U_Config.h"  // EIniFileException

namespace ini {

// The longest value ReadString returns, in the ANSI measure (a 2,048-byte
// buffer less its terminating zero).
inline constexpr std::size_t kMaxValueLength = 2047;

// The raw value of `key` in `section` of INI text `text` (trimmed, quotes
// removed, not cut), or nothing when the key is absent.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);
// FindValue of each of `keys`, all from one pass over the text.
std::vector<std::optional<std::string>> FindValues(std::string_view text, std::string_view section,
                                                   const std::vector<std::string_view>& keys);

// `text` with `key` of `section` set to `value`, following the writing rules.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

// Section names in file order (the first spelling of each, duplicates left out).
std::vector<std::string> SectionNames(std::string_view text);
// Key names of the first section of that name, in file order (duplicates
// left out).
std::vector<std::string> KeyNames(std::string_view text, std::string_view section);

}  // namespace ini

class TIniFile {
 public:
  // `fileName` is used as given (LoadConfig passes a full path); nothing is
  // opened until a read or a write.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FFileName; }

  // The value of `ident` in `section`, cut to kMaxValueLength in the ANSI
  // measure (never inside a character); `def` (also cut) when the key is
  // absent or the file cannot be read. A present, empty key gives "".
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;

  struct KeyDefault {
    std::string_view ident, def;
  };
  // ReadString of each key, all from one read and one pass over the file.
  std::vector<std::string> ReadStrings(std::string_view section, const std::vector<KeyDefault>& keys) const;

  // Sets `ident` of `section` to `value` in the file at once (names trimmed,
  // the value written as given). `section` and `ident` must be non-empty
  // after trimming, none of the three may hold CR or LF, `section` no ']'
  // and `ident` no '=' nor a leading '[' or ';' (std::invalid_argument
  // otherwise: such a write would break the file). Raises EIniFileException when the file cannot be
  // written (or, existing, cannot be read).
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;

 private:
  std::string ReadText() const;  // "" when missing or unreadable
  std::string FFileName;
};
