/*
 * Reads and writes zip archives through libzip. On the reading side, Open checks the records of
 * the whole archive and lists its entries, and Read then unpacks one of them into a sink, holding
 * it to the size listed. On the writing side, ZipFileItem notes a file's identity and size, and
 * WriteZipArchive hands the items to libzip, which calls FileCallback for the files' bytes only
 * while zip_close runs. The archive grows under a temporary name and is moved to its target once
 * complete. Bad input ends in BundleRefused, a failed write in std::system_error.
 */
#include "bundle/ZipArchive.h"

#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <system_error>

#include "bundle/BundleFiles.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Deflate gives at most about 1,032 bytes for each byte it reads.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

std::string ReadFault(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC:
      return "is damaged (its checksum does not match)";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "is damaged (its data does not unpack)";
    case ZIP_ER_INCONS:
      return "is damaged (the archive's records of it disagree)";
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
      return "is damaged or cut short (its data ends early)";
    default:
      return "cannot be read (" + std::string(zip_error_strerror(error)) + ")";
  }
}

}  // namespace

// Takes the S_IFMT bits of a mode. Null means no objection: ordinary files, folders and also 0,
// which an archive has when no file type was recorded.
const char* EntryKindFault(mode_t type) {
  switch (type) {
    case S_IFLNK:
      return "is a symbolic link, which a bundle may not hold";
    case S_IFCHR:
    case S_IFBLK:
      return "is a device, which a bundle may not hold";
    case S_IFIFO:
      return "is a pipe, which a bundle may not hold";
    case S_IFSOCK:
      return "is a socket, which a bundle may not hold";
    default:
      return nullptr;
  }
}

// Owns the libzip handle. zip_discard closes it without writing anything back.
struct CheckedZip::Archive {
  explicit Archive(zip_t* z) : zip(z) {}
  ~Archive() { zip_discard(zip); }
  zip_t* zip;
};

// These are defaulted here and not where the class is declared, because destroying the owned
// Archive needs its full definition above.
CheckedZip::CheckedZip() = default;
CheckedZip::CheckedZip(CheckedZip&&) noexcept = default;
CheckedZip& CheckedZip::operator=(CheckedZip&&) noexcept = default;
CheckedZip::~CheckedZip() = default;

CheckedZip CheckedZip::Open(const std::string& path, const std::string& shown, const ZipBounds& bounds) {
  auto refuse = [&](std::string reason) { throw BundleRefused(shown, {}, std::move(reason)); };
  // O_NONBLOCK keeps the open from waiting on a pipe with no writer; the fstat below then refuses
  // whatever is not an ordinary file. Checking the descriptor, not the path, means the file
  // checked is the one read.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) refuse("cannot be opened (" + std::string(g_strerror(errno)) + ")");
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) refuse("is not an ordinary file");
  if (static_cast<std::uint64_t>(st.st_size) > bounds.maxArchiveBytes) refuse("is larger than " + bounds.bytesText);
  int err = 0;
  // ZIP_CHECKCONS makes libzip compare the central directory with the local headers. When this
  // fails the descriptor is still ours, so fd closes it as the refusal is thrown.
  zip_t* archive = zip_fdopen(fd.get(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!archive) {
    if (err == ZIP_ER_NOZIP) refuse("is not a zip archive, or one cut short (its central directory is missing)");
    if (err == ZIP_ER_INCONS) refuse("is a damaged zip archive (its records disagree)");
    if (err == ZIP_ER_EXISTS) refuse("holds two entries of the same name");
    if (err == ZIP_ER_MULTIDISK) refuse("is a zip archive split over several disks");
    zip_error_t error;
    zip_error_init_with_code(&error, err);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    refuse("cannot be opened as a zip archive (" + message + ")");
  }
  fd.release();  // the archive owns it now
  // From here on z holds the archive, so a refusal thrown below also closes it.
  CheckedZip z;
  z.zip_ = std::make_unique<Archive>(archive);
  z.shown_ = shown;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) refuse("is a damaged zip archive");
  // The count is bounded before memory is reserved or an entry looked at.
  if (static_cast<std::uint64_t>(count) > bounds.maxEntries) refuse("holds more than " + bounds.entriesText);
  z.entries_.reserve(static_cast<std::size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    // ZIP_FL_ENC_RAW gives the name's bytes as stored, with no guessing or converting of character
    // sets, so refusals and later checks see what the archive really holds.
    const char* rawName = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
    if (!rawName) refuse("is a damaged zip archive (an entry has no name)");
    ArchiveEntry entry;
    entry.name = rawName;
    entry.index = i;
    auto refuseEntry = [&](std::string reason) -> void {
      throw BundleRefused(shown, BundleShown(entry.name), std::move(reason));
    };
    zip_stat_t zs;
    zip_stat_init(&zs);
    if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &zs) != 0) refuseEntry("is damaged (its record cannot be read)");
    // libzip marks in `valid` which fields it filled in; the checks below rely on these four.
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((zs.valid & kNeeded) != kNeeded) refuseEntry("is damaged (its record is incomplete)");
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, i, 0, &system, &attributes) != 0)
      refuseEntry("is damaged (its attributes cannot be read)");
    bool folder = !entry.name.empty() && entry.name.back() == '/';
    // Archives made on Unix keep the file mode in the upper 16 bits of the attributes: 0xA1FF0000
    // gives 0120777, whose type is S_IFLNK, and is refused. For other systems those bits have no
    // such meaning and are not looked at.
    if (system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X) {
      mode_t type = (attributes >> 16) & S_IFMT;
      if (const char* fault = EntryKindFault(type)) refuseEntry(fault);
      if (type == S_IFDIR) folder = true;
    }
    if (folder && zs.size != 0) refuseEntry("is a folder that holds data");
    // Encryption is ruled out before the sizes are compared, since an encryption header makes even
    // a stored entry's packed size differ from its unpacked one.
    if (zs.encryption_method != ZIP_EM_NONE) refuseEntry("is encrypted");
    if (!zip_compression_method_supported(static_cast<zip_int32_t>(zs.comp_method), 0))
      refuseEntry("is packed by a method that cannot be read here");
    if (zs.comp_method == ZIP_CM_STORE && zs.size != zs.comp_size)
      refuseEntry("is damaged (stored unpacked, yet its two sizes differ)");
    // Dividing avoids the overflow that multiplying the packed size could bring, and the + 1
    // leaves room for rounding. With 10 packed bytes, 12,383 declared bytes pass (12383 / 1032 =
    // 11) and 12,384 are refused (12 > 11).
    if (zs.comp_method == ZIP_CM_DEFLATE && zs.size / kDeflateMaxRatio > zs.comp_size + 1)
      refuseEntry("claims to unpack to more than its packed data can give (a zip bomb)");
    if (folder) entry.name.pop_back();
    entry.folder = folder;
    entry.size = zs.size;
    z.entries_.push_back(std::move(entry));
  }
  return z;
}

// The entry must come from this archive's own list, as it is found by index. Data reaches the sink
// in pieces of at most 64 KiB before the whole is verified, so a caller must drop what it has
// received when this throws.
void CheckedZip::Read(const ArchiveEntry& entry, const ArchiveSink& sink) const {
  auto refuse = [&](std::string reason) -> void {
    throw BundleRefused(shown_, BundleShown(entry.name), std::move(reason));
  };
  zip_file_t* file = zip_fopen_index(zip_->zip, entry.index, 0);
  if (!file) refuse("cannot be read (" + std::string(zip_strerror(zip_->zip)) + ")");
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> own(file, &zip_fclose);
  std::vector<char> buffer(kChunk);
  std::uint64_t done = 0;
  for (;;) {
    // Reading goes on until 0 comes back, because libzip can report a wrong checksum only at the
    // end of the data.
    zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) refuse(ReadFault(zip_file_get_error(file)));
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
    // Tested before the sink is called, so the sink never gets a byte beyond the declared size.
    if (done > entry.size)
      refuse("unpacks to more than the " + std::to_string(entry.size) + " bytes it declares (a zip bomb)");
    sink(buffer.data(), static_cast<std::size_t>(n));
  }
  if (done != entry.size) refuse("is damaged (it unpacks to other than the bytes it declares)");
}

namespace {

// A file read as libzip asks for it: opened only while its entry is written
// (an archive may hold thousands), never through a link, refused when it is
// not what it was when it was listed.
struct FileSource {
  // A copy, because libzip comes back for it after the loop that added it has moved on.
  ZipItem item;
  int fd = -1;
  std::uint64_t done = 0;
  // The last failure, kept until libzip asks for it with ZIP_SOURCE_ERROR.
  zip_error_t error{};
};

// Returns a descriptor the caller must close, with `st` filled from it, or -1 with errno set.
// EINVAL stands for something that opened but is no ordinary file, which WriteBundle tells apart
// from other errors.
int OpenFile(const std::string& path, struct stat& st) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

zip_int64_t FileCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<FileSource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: {
      struct stat st;
      s->fd = OpenFile(s->item.path, st);
      // `st` is read only if the open succeeded. Device and inode together show whether another
      // file has since taken the same path.
      if (s->fd < 0 || st.st_dev != s->item.device || st.st_ino != s->item.inode) {
        if (s->fd >= 0) close(s->fd);
        s->fd = -1;
        zip_error_set(&s->error, ZIP_ER_OPEN, errno ? errno : ENOENT);
        return -1;
      }
      s->done = 0;
      return 0;
    }
    case ZIP_SOURCE_READ: {
      ssize_t n;
      do n = read(s->fd, data, len);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        zip_error_set(&s->error, ZIP_ER_READ, errno);
        return -1;
      }
      // With 100 bytes listed, a file grown to 150 fails once the count passes 100, and one cut to
      // 80 fails at the read that returns 0.
      s->done += static_cast<std::uint64_t>(n);
      // A file that changed since it was listed is not written half.
      if (s->done > s->item.size || (n == 0 && s->done != s->item.size)) {
        zip_error_set(&s->error, ZIP_ER_CHANGED, 0);
        return -1;
      }
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      if (s->fd >= 0) close(s->fd);
      // Reset so that ZIP_SOURCE_FREE does not close the same descriptor number again.
      s->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      // The macro checks that `len` fits a zip_stat_t and otherwise sets the error and yields
      // null.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      st->size = s->item.size;
      st->mtime = s->item.mtime;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, len);
    // The last call for this source: it deletes the FileSource that WriteZipArchive allocated, so
    // `s` is gone afterwards.
    case ZIP_SOURCE_FREE:
      if (s->fd >= 0) close(s->fd);
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The hidden file the archive is written to, removed unless kept.
class TempFile {
 public:
  // mkstemp creates the file under an unused name, which it writes into `pattern`. Lying beside
  // the target, it can later be renamed without crossing file systems.
  explicit TempFile(const std::string& target) {
    std::string pattern = ParentOf(target) + "/." + BaseOf(target) + ".tmp-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) ThrowErrno(errno, "Cannot write " + target);
    close(fd);
    path_ = pattern;
  }
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }
  // Call only after the file has been moved; the destructor then has nothing to unlink.
  void Kept() { path_.clear(); }

 private:
  std::string path_;
};

// Must run before the archive is discarded, since the error belongs to it. A system error such as
// ENOSPC keeps its code; libzip's own errors, such as a changed file, become EIO.
[[noreturn]] void ZipFailed(zip_t* archive, const std::string& target) {
  zip_error_t* error = zip_get_error(archive);
  int sys = zip_error_code_system(error);
  std::string message = zip_error_strerror(error);
  throw std::system_error(sys > 0 && zip_error_system_type(error) == ZIP_ET_SYS ? sys : EIO, std::generic_category(),
                          "Cannot write " + target + " (" + message + ")");
}

// A null source is reported here with the error libzip left in the archive. zip_file_add takes the
// source over only on success, so a failed add, for example of a name already present, has to free
// it.
void AddEntry(zip_t* archive, const std::string& name, zip_source_t* source, const std::string& target) {
  if (!source) ZipFailed(archive, target);
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    ZipFailed(archive, target);
  }
  // Records mode 0100644 in the upper 16 bits (0x81A40000), where CheckedZip::Open looks for the
  // file type.
  if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFREG | 0644) << 16) != 0)
    ZipFailed(archive, target);
}

}  // namespace

// Opens the file only to record what it is now; FileCallback compares against this when the bytes
// are read. On nullopt errno still tells why, and WriteBundle uses it.
std::optional<ZipItem> ZipFileItem(std::string name, const std::string& path) {
  struct stat st;
  int fd = OpenFile(path, st);
  if (fd < 0) return std::nullopt;
  close(fd);
  ZipItem item;
  item.name = std::move(name);
  item.path = path;
  item.device = st.st_dev;
  item.inode = st.st_ino;
  item.size = static_cast<std::uint64_t>(st.st_size);
  item.mtime = st.st_mtime;
  return item;
}

void WriteZipArchive(const std::string& target, const std::vector<ZipItem>& items) {
  struct stat st;
  // An early answer that spares the work; lstat also counts a dangling link as existing. The move
  // at the end decides, as the target may appear in between.
  if (lstat(target.c_str(), &st) == 0) ThrowErrno(EEXIST, "Cannot write " + target + ": it exists");
  TempFile temp(target);
  int err = 0;
  zip_t* archive = zip_open(temp.Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!archive) ThrowErrno(EIO, "Cannot write " + target);
  try {
    for (const ZipItem& item : items) {
      zip_source_t* source = nullptr;
      if (item.path.empty()) {
        // The 0 leaves the text with the caller: libzip neither copies nor frees it, so `items`
        // must stay unchanged until zip_close returns.
        source = zip_source_buffer(archive, item.text.data(), item.text.size(), 0);
      } else {
        auto* file = new FileSource{item};
        source = zip_source_function(archive, &FileCallback, file);
        // No source was made, so no ZIP_SOURCE_FREE will come for it; AddEntry then throws for the
        // null source.
        if (!source) delete file;
      }
      AddEntry(archive, item.name, source, target);
    }
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  // This is where the sources are read and the archive is written. On success the handle is freed;
  // on failure it stays open and must be discarded, after ZipFailed has taken its error.
  if (zip_close(archive) != 0) {
    try {
      ZipFailed(archive, target);
    } catch (...) {
      zip_discard(archive);
      throw;
    }
  }
  // The handle is gone, so the file is opened again by name. mkstemp creates files for the owner
  // alone, hence the chmod. The fsync comes before the move so that the target's name does not
  // appear ahead of its data.
  UniqueFd written(open(temp.Path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!written || fchmod(written.get(), 0644) != 0 || fsync(written.get()) != 0)
    ThrowErrno(errno, "Cannot write " + target);
  if (int moved = MoveWithoutReplacing(temp.Path(), target, false))
    ThrowErrno(moved, "Cannot write " + target + (moved == EEXIST ? ": it exists" : ""));
  temp.Kept();
  FlushFolder(ParentOf(target));
}
