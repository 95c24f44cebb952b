#include "library/GameList.h"

#include <fcntl.h>
#include <glib.h>
#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "config/ProgramPaths.h"

namespace {

const xmlChar* Xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* Chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

std::string ErrnoText(int err) { return std::strerror(err); }

[[noreturn]] void Malformed(const std::string& path, std::size_t position, const char* what,
                            const char* why) {
  throw EGameListStop(EGameListStop::Kind::MalformedEntry, "Entry " + std::to_string(position) + " of " +
                                                               path + ": its " + what + " " + why);
}

[[noreturn]] void Unstorable(const char* what) {
  throw EGameListStop(EGameListStop::Kind::UnstorableValue,
                      std::string("The ") + what + " cannot be stored in a list file");
}

[[noreturn]] void SaveFailed(const std::string& path, const char* step, int err) {
  throw EGameListStop(EGameListStop::Kind::SaveFailed,
                      "Cannot save " + path + " (" + step + "): " + ErrnoText(err));
}

// Keeps libxml2's errors off standard error while a list is parsed or
// written, and keeps the first one for the failure's message. Some errors
// (those of the encoding converters) bypass the parser context.
class LibxmlErrors {
 public:
  LibxmlErrors() : FOld(xmlStructuredError), FOldContext(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, Keep);
  }
  ~LibxmlErrors() { xmlSetStructuredErrorFunc(FOldContext, FOld); }
  LibxmlErrors(const LibxmlErrors&) = delete;
  LibxmlErrors& operator=(const LibxmlErrors&) = delete;
  // The first error: its message and line, or "" when there was none.
  const std::string& First() const { return FFirst; }

 private:
  template <typename Error>  // const xmlError* from libxml2 2.12 on
  static void Keep(void* self, Error e) {
    auto* errors = static_cast<LibxmlErrors*>(self);
    if (!errors->FFirst.empty() || !e || !e->message) return;
    std::string text = e->message;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (e->line > 0) text += " (line " + std::to_string(e->line) + ")";
    errors->FFirst = text;
  }
  xmlStructuredErrorFunc FOld;
  void* FOldContext;
  std::string FFirst;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlankText(std::string_view s) {
  for (char c : s)
    if (!IsBlank(c)) return false;
  return true;
}

// White-space-only text is layout, not content. The parser nests at most a
// few hundred levels, so recursion is bounded.
void DropBlankText(xmlNode* parent) {
  for (xmlNode* n = parent->children; n;) {
    xmlNode* next = n->next;
    if (n->type == XML_TEXT_NODE && IsBlankText(n->content ? Chars(n->content) : "")) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    } else if (n->type == XML_ELEMENT_NODE) {
      DropBlankText(n);
    }
    n = next;
  }
}

// Valid UTF-8 made only of characters that XML 1.0 can carry.
bool IsXmlText(std::string_view s) {
  if (s.size() > INT_MAX) return false;  // libxml2 takes int lengths
  if (!g_utf8_validate_len(s.data(), s.size(), nullptr)) return false;
  for (const char* p = s.data(); p < s.data() + s.size(); p = g_utf8_next_char(p)) {
    gunichar cp = g_utf8_get_char(p);
    bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                   (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!allowed) return false;
  }
  return true;
}

// The encoding Save writes in: the declared one, or UTF-8 (nullptr).
const char* OutputEncoding(const xmlDoc* doc) {
  bool declared = doc->standalone != -1;  // libxml2: -1 = no XML declaration
  return declared && doc->encoding ? Chars(doc->encoding) : nullptr;
}

// Every character of `text` exists in `encoding`. The serializer turns the
// others into character references, which inside CDATA would be literal text.
bool Encodable(std::string_view text, const char* encoding) {
  if (!encoding || !strcasecmp(encoding, "UTF-8") || !strcasecmp(encoding, "UTF8")) return true;
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in(text);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  bool ok = true;
  while (ok && inLeft > 0) {
    char out[256];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r == static_cast<std::size_t>(-1))
      ok = errno == E2BIG;
    else if (r > 0)
      ok = false;  // converted, but not reversibly
  }
  iconv_close(cd);
  return ok;
}

// One CDATA section reads back as exactly `text`: it cannot hold "]]>", and
// the parser turns a CR inside it into LF.
bool CdataHolds(std::string_view text, const char* encoding) {
  return text.find("]]>") == std::string_view::npos && text.find('\r') == std::string_view::npos &&
         Encodable(text, encoding);
}

template <typename T>
T* Made(T* node) {
  if (!node) throw std::bad_alloc();
  return node;
}

xmlNode* NewText(xmlDoc* doc, std::string_view text) {
  return Made(xmlNewDocTextLen(doc, Xml(text.data()), static_cast<int>(text.size())));
}

// The whole file. A node that is not a regular file counts as missing, as a
// file-exists test would see it.
std::string ReadWhole(const std::string& path) {
  using Kind = EGameListOpen::Kind;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    Kind kind = err == ENOENT || err == ENOTDIR ? Kind::Missing : Kind::Unparsable;
    throw EGameListOpen(kind, "Cannot open list file " + path + ": " + ErrnoText(err));
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw EGameListOpen(Kind::Missing, "List file " + path + " is not a file");
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      throw EGameListOpen(Kind::Unparsable, "Cannot read list file " + path + ": " + ErrnoText(err));
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

// Replaces `path` by `bytes` so that the file is always either the old or the
// new one, even when the process dies midway.
void ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A linked list keeps its link: what it points to is replaced.
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      free(real);
    }
  }
  // A file the user made read-only stays as it is, as an in-place write
  // would have failed on it.
  if (access(target.c_str(), W_OK) != 0 && errno != ENOENT) SaveFailed(path, "not writable", errno);

  std::string dir = DirOf(target);
  std::string temp = dir + TemporaryFilePrefix(target.substr(dir.size())) + "XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) SaveFailed(path, "temporary file", errno);
  auto fail = [&](const char* step) {
    int err = errno;
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    SaveFailed(path, step, err);
  };
  if (stat(target.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);

  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) fail("flush");
  int closed = close(fd);
  fd = -1;
  if (closed != 0) fail("close");
  if (rename(temp.c_str(), target.c_str()) != 0) fail("rename");

  // The rename reaches the disk with its folder; the save has happened even
  // if this fails.
  int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
}

// The document element that `bytes` parse to, as a later Load sees it,
// written out in one form whatever the file's encoding; nothing when they do
// not parse.
std::optional<std::string> ReadBack(const std::string& bytes, const std::string& path) {
  LibxmlErrors errors;
  xmlParserCtxt* ctxt = Made(xmlNewParserCtxt());
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
      xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  xmlFreeParserCtxt(ctxt);
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root) return std::nullopt;
  DropBlankText(root);
  std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> buffer(Made(xmlBufferCreate()), xmlBufferFree);
  if (xmlNodeDump(buffer.get(), doc.get(), root, 0, 0) < 0) return std::nullopt;
  return std::string(Chars(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace

std::string ListFileName(std::string_view listName) { return std::string(listName) + ".xml"; }

std::string TemporaryFilePrefix(std::string_view fileName) { return "." + std::string(fileName) + ".tmp-"; }

std::string ListFilePath(std::string_view listName) { return DataPath(ListFileName(listName)); }

bool ListFileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void TGameList::DocFree::operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }

TGameList::TGameList(std::string path, xmlDoc* doc) : FPath(std::move(path)), FDoc(doc) {
  for (xmlNode* n = xmlDocGetRootElement(doc)->children; n; n = n->next) FEntries.push_back(n);
}

TGameList TGameList::Load(const std::string& path) {
  using Kind = EGameListOpen::Kind;
  std::string bytes = ReadWhole(path);
  if (bytes.size() > INT_MAX) throw EGameListOpen(Kind::Unparsable, "List file " + path + " is too large");

  LibxmlErrors errors;
  xmlParserCtxt* ctxt = Made(xmlNewParserCtxt());
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlFreeParserCtxt(ctxt);
  if (!doc || !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    std::string reason = errors.First().empty() ? "no document element" : errors.First();
    throw EGameListOpen(Kind::Unparsable, "List file " + path + " cannot be parsed: " + reason);
  }
  DropBlankText(xmlDocGetRootElement(doc));
  return TGameList(path, doc);
}

std::string TGameList::Value(std::size_t position, std::size_t child, const char* what) const {
  xmlNode* entry = FEntries.at(position);
  // Only an element has child nodes (libxml2 hangs other things there).
  xmlNode* node = entry->type == XML_ELEMENT_NODE ? entry->children : nullptr;
  for (std::size_t i = 0; node && i < child; ++i) node = node->next;
  if (!node) Malformed(FPath, position, what, "is missing");
  if (node->type != XML_ELEMENT_NODE) Malformed(FPath, position, what, "is not an element");
  xmlNode* value = node->children;
  if (!value) return "";
  if (value->next) Malformed(FPath, position, what, "has more than one child node");
  if (value->type != XML_TEXT_NODE && value->type != XML_CDATA_SECTION_NODE)
    Malformed(FPath, position, what, "is neither text nor CDATA");
  return value->content ? Chars(value->content) : "";
}

std::string TGameList::Title(std::size_t position) const { return Value(position, 0, "title"); }

std::string TGameList::Address(std::size_t position) const { return Value(position, 1, "address"); }

std::optional<std::size_t> TGameList::Find(std::size_t child, const char* what, std::string_view key) const {
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (Value(i, child, what) == key) return i;
  return std::nullopt;
}

std::optional<std::size_t> TGameList::FindTitle(std::string_view key) const { return Find(0, "title", key); }

std::optional<std::size_t> TGameList::FindAddress(std::string_view key) const {
  return Find(1, "address", key);
}

std::optional<std::size_t> TGameList::FindClicked(std::string_view title, std::optional<std::size_t> place) const {
  std::optional<std::size_t> first = FindTitle(title);
  if (!first || !place || *place == *first) return first;
  // Entries after the first of the title: one that cannot be read is none
  // of it.
  auto titled = [&](std::size_t i) {
    try {
      return Title(i) == title;
    } catch (const EGameListStop&) {
      return false;
    }
  };
  if (*place < FEntries.size() && titled(*place)) return place;
  for (std::size_t i = *first + 1; i < FEntries.size(); ++i)
    if (titled(i)) return std::nullopt;
  return first;
}

bool TGameList::Storable(std::string_view title, std::string_view address) const {
  if (!IsXmlText(title)) Unstorable("title");
  if (!IsXmlText(address)) Unstorable("address");
  bool cdata = CdataHolds(address, OutputEncoding(FDoc.get()));
  // As text, white space alone would be dropped when the file is next read.
  if (!cdata && !address.empty() && IsBlankText(address)) Unstorable("address");
  return cdata;
}

void TGameList::CheckStorable(std::string_view title, std::string_view address) const {
  Storable(title, address);
}

void TGameList::Append(std::string_view title, std::string_view address) {
  bool cdata = Storable(title, address);
  xmlDoc* doc = FDoc.get();

  std::unique_ptr<xmlNode, void (*)(xmlNode*)> item(Made(xmlNewDocNode(doc, nullptr, Xml("item"), nullptr)),
                                                    xmlFreeNode);  // until it is in the tree
  xmlNode* txt = xmlAddChild(item.get(), Made(xmlNewDocNode(doc, nullptr, Xml("txt"), nullptr)));
  if (!title.empty()) xmlAddChild(txt, NewText(doc, title));
  xmlNode* url = xmlAddChild(item.get(), Made(xmlNewDocNode(doc, nullptr, Xml("url"), nullptr)));
  xmlAddChild(url, cdata ? Made(xmlNewCDataBlock(doc, Xml(address.data()), static_cast<int>(address.size())))
                         : NewText(doc, address));
  xmlAddChild(xmlDocGetRootElement(doc), item.get());
  FEntries.push_back(item.release());
}

void TGameList::RemoveAt(std::size_t position) {
  xmlNode* entry = FEntries.at(position);
  FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(position));
  xmlUnlinkNode(entry);
  xmlFreeNode(entry);
}

std::string TGameList::Serialize(const char* encoding) const {
  xmlDoc* doc = FDoc.get();
  std::string out;
  if (doc->standalone != -1 && !encoding) {
    // A declaration without an encoding: libxml2 would add one, so it is
    // written here as it was read and the rest follows in UTF-8.
    out = "<?xml version=\"";
    out += doc->version ? Chars(doc->version) : "1.0";
    out += "\"";
    if (doc->standalone == 1) out += " standalone=\"yes\"";
    if (doc->standalone == 0) out += " standalone=\"no\"";
    out += "?>\n";
  }
  LibxmlErrors errors;
  std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> buffer(Made(xmlBufferCreate()), xmlBufferFree);
  // Given an encoding libxml2 writes the declaration and converts.
  xmlSaveCtxt* ctxt =
      xmlSaveToBuffer(buffer.get(), encoding ? encoding : "UTF-8", encoding ? 0 : XML_SAVE_NO_DECL);
  if (!ctxt) SaveFailed(FPath, "serialize", ENOMEM);
  long saved = xmlSaveDoc(ctxt, doc);
  int closed = xmlSaveClose(ctxt);
  if (saved < 0 || closed < 0)
    throw EGameListStop(EGameListStop::Kind::SaveFailed, "Cannot save " + FPath + ": " + errors.First());
  out.append(Chars(xmlBufferContent(buffer.get())), static_cast<std::size_t>(xmlBufferLength(buffer.get())));
  return out;
}

void TGameList::Save() const {
  const char* encoding = OutputEncoding(FDoc.get());
  std::string bytes = Serialize(encoding);
  // A declared encoding the file cannot come back from (UTF-7 writes even
  // its markup encoded) gives way to UTF-8, which every reader takes.
  if (encoding && strcasecmp(encoding, "UTF-8") && strcasecmp(encoding, "UTF8")) {
    std::string utf8 = Serialize("UTF-8");
    std::optional<std::string> back = ReadBack(bytes, FPath);
    if (!back || back != ReadBack(utf8, FPath)) bytes = std::move(utf8);
  }
  ReplaceFile(FPath, bytes);
}
