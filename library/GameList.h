#pragma once
// The game list files (Data/gamefavorites.xml, Data/gamelocal.xml): the one
// reader and writer of the lists. Lists have no copy in memory: each library
// operation loads its file, walks it, changes it, saves it and lets the
// TGameList go.
//
// Reading:
//  - the file is parsed in the encoding it declares (UTF-8 when it declares
//    none); white-space-only text nodes are dropped everywhere, CDATA kept;
//  - every child node of the document element is one entry, in document
//    order, comments and processing instructions included; its name is never
//    read. A position is the 0-based index among these nodes;
//  - an entry's title is the value of its first child node, its address the
//    value of its second; names are not tested. The value of such a child
//    element is its single text or CDATA child, or "" when it has no child.
//    Anything else (no such child, a child that is not an element, more than
//    one child, some other kind of child) is a malformed entry;
//  - texts compare byte for byte (UTF-8), nothing trimmed.
// Writing:
//  - Append adds <item><txt>title</txt><url><![CDATA[address]]></url></item>
//    as the last child, without indentation. An address that one CDATA
//    section cannot hold exactly (it holds "]]>" or a CR, or characters the
//    file's encoding lacks) goes into url as escaped text instead, which the
//    reading rules read back as the same value. A title is always text, so
//    a title of white space alone reads back as "";
//  - Save writes the whole document back to the file it was read from, with
//    the declaration it was read with (none when it had none), atomically.
//    Bytes in the declared encoding that would not parse back to the same
//    entries are written in UTF-8 instead, declared so.
//
// Failures, and what the operations do with them:
//  - EGameListOpen (Missing, Unparsable): Collect and Download test
//    ListFileExists first and end without a word on either; removal and
//    local play let it go on to the exception log.
//  - EGameListStop (a malformed entry, a value that cannot be stored, a
//    failed save): a SilentAbort, so every operation stops there without a
//    message and nothing is logged; what was done before stays. Collect and
//    Download alone tell the user of a failed save.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/SilentAbort.h"

struct _xmlDoc;  // libxml2
struct _xmlNode;

inline constexpr std::string_view kFavoritesList = "gamefavorites";
inline constexpr std::string_view kLocalList = "gamelocal";

// The list's short name towards the side page: list name + ".xml".
std::string ListFileName(std::string_view listName);
// Its file: Data/ + list name + ".xml" beside the program.
std::string ListFilePath(std::string_view listName);
// A save writes first to a hidden file beside the list: this prefix of the
// list's file name, then six characters.
std::string TemporaryFilePrefix(std::string_view fileName);
// A regular file (after links) is there.
bool ListFileExists(const std::string& path);

class EGameListOpen : public std::runtime_error {
 public:
  enum class Kind {
    Missing,     // no regular file at the path
    Unparsable,  // cannot be read, is not well-formed, or has no document element
  };
  EGameListOpen(Kind kind, const std::string& message) : std::runtime_error(message), FKind(kind) {}
  Kind GetKind() const { return FKind; }

 private:
  Kind FKind;
};

class EGameListStop : public SilentAbort {
 public:
  enum class Kind { MalformedEntry, UnstorableValue, SaveFailed };
  EGameListStop(Kind kind, std::string message) : FKind(kind), FMessage(std::move(message)) {}
  Kind GetKind() const { return FKind; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  Kind FKind;
  std::string FMessage;
};

class TGameList {
 public:
  // Parses the whole file; throws EGameListOpen.
  static TGameList Load(const std::string& path);

  TGameList(TGameList&&) noexcept = default;
  TGameList& operator=(TGameList&&) noexcept = default;

  const std::string& Path() const { return FPath; }
  std::size_t Count() const { return FEntries.size(); }

  // Values of the entry at `position` (< Count()); throw EGameListStop
  // (MalformedEntry) when the entry does not have one.
  std::string Title(std::size_t position) const;
  std::string Address(std::size_t position) const;

  // The walk: positions 0 to Count() - 1 in order; the first entry whose
  // value equals `key` wins. A malformed entry met before it stops the walk
  // with EGameListStop; entries after the match are never read.
  std::optional<std::size_t> FindTitle(std::string_view key) const;
  std::optional<std::size_t> FindAddress(std::string_view key) const;
  // The entry a click on the side list meant: the side page showed `title`
  // at `place`. The walk for `title` first, as FindTitle (so a title that
  // is there once is that entry, wherever it was shown); of several, the one
  // at `place` when its title is still `title`. When the list has changed
  // since the page showed it and the title is there more than once, which
  // one was meant cannot be told: none.
  std::optional<std::size_t> FindClicked(std::string_view title, std::optional<std::size_t> place) const;

  // Appends a new entry (UTF-8 texts). A text that is not valid UTF-8 or
  // holds characters XML cannot carry (control characters, NUL), or an
  // address that neither form can hold exactly, throws EGameListStop
  // (UnstorableValue) and leaves the list unchanged.
  void Append(std::string_view title, std::string_view address);
  // Throws what Append would throw for these values, and changes nothing.
  void CheckStorable(std::string_view title, std::string_view address) const;

  // Removes the entry at `position` (< Count(), else std::out_of_range).
  void RemoveAt(std::size_t position);

  // Replaces the file it was read from: a hidden temporary file in the same
  // folder, flushed to disk, renamed over the old one. On failure the old
  // file is untouched, the temporary file removed, and EGameListStop
  // (SaveFailed) thrown.
  void Save() const;

 private:
  struct DocFree {
    void operator()(_xmlDoc* doc) const;
  };
  TGameList(std::string path, _xmlDoc* doc);
  // Throws when a value cannot be stored; true when the address fits CDATA.
  bool Storable(std::string_view title, std::string_view address) const;
  std::string Value(std::size_t position, std::size_t child, const char* what) const;
  std::optional<std::size_t> Find(std::size_t child, const char* what, std::string_view key) const;
  // The document in `encoding` with its declaration; nullptr: UTF-8 and the
  // declaration as it was read (none when there was none).
  std::string Serialize(const char* encoding) const;

  std::string FPath;
  std::unique_ptr<_xmlDoc, DocFree> FDoc;
  std::vector<_xmlNode*> FEntries;  // the document element's child nodes
};
