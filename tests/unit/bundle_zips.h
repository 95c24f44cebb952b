#pragma once
// Zip archives made in the tests with libzip, and the few byte edits that
// make hostile ones libzip would never write itself (a name twice, a size
// that lies).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <deque>
#include <string>

class ZipMaker {
 public:
  explicit ZipMaker(const std::string& path) {
    int err = 0;
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(zip_, nullptr) << path << " " << err;
  }
  ~ZipMaker() {
    if (zip_) Close();
  }

  // An entry named `name` (bytes as given) holding `data`.
  ZipMaker& File(const std::string& name, const std::string& data, zip_int32_t method = ZIP_CM_DEFLATE) {
    data_.push_back(data);
    zip_source_t* source = zip_source_buffer(zip_, data_.back().data(), data_.back().size(), 0);
    zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_GUESS);
    EXPECT_GE(index, 0) << name << ": " << zip_strerror(zip_);
    if (index < 0) {
      zip_source_free(source);
      return *this;
    }
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), method, 0);
    last_ = static_cast<zip_uint64_t>(index);
    return *this;
  }
  // An entry whose Unix mode says it is of the kind `type` (S_IFLNK...).
  ZipMaker& Kind(const std::string& name, const std::string& data, mode_t type) {
    File(name, data, ZIP_CM_STORE);
    EXPECT_EQ(
        zip_file_set_external_attributes(zip_, last_, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(type | 0777) << 16),
        0);
    return *this;
  }
  ZipMaker& Folder(const std::string& name) {
    EXPECT_GE(zip_dir_add(zip_, name.c_str(), ZIP_FL_ENC_GUESS), 0) << name;
    return *this;
  }
  void Close() {
    EXPECT_EQ(zip_close(zip_), 0) << zip_strerror(zip_);
    zip_ = nullptr;
  }

 private:
  zip_t* zip_ = nullptr;
  zip_uint64_t last_ = 0;
  std::deque<std::string> data_;  // alive until the archive is written
};

inline std::uint32_t ZipU16(const std::string& z, std::size_t at) {
  return static_cast<unsigned char>(z[at]) | static_cast<unsigned char>(z[at + 1]) << 8;
}

inline void ZipPutU32(std::string& z, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) z[at + i] = static_cast<char>(v >> (8 * i));
}

// Calls `edit(offset of the record, offset of its name)` for the local and
// the central record of the entry `name`.
template <typename Edit>
void ZipRecordsOf(const std::string& z, const std::string& name, const Edit& edit) {
  int found = 0;
  for (std::size_t i = 0; i + 46 < z.size(); ++i) {
    if (z.compare(i, 4, "PK\x03\x04") == 0 && z.compare(i + 30, name.size(), name) == 0 &&
        ZipU16(z, i + 26) == name.size()) {
      edit(i, true);
      ++found;
    } else if (z.compare(i, 4, "PK\x01\x02") == 0 && z.compare(i + 46, name.size(), name) == 0 &&
               ZipU16(z, i + 28) == name.size()) {
      edit(i, false);
      ++found;
    }
  }
  EXPECT_EQ(found, 2) << name;
}

// Makes both records of `name` declare `size` unpacked bytes.
inline void ZipDeclareSize(std::string& z, const std::string& name, std::uint32_t size) {
  ZipRecordsOf(z, name, [&](std::size_t at, bool local) { ZipPutU32(z, at + (local ? 22 : 24), size); });
}

// Spoils some bytes in the middle of the packed data of `name`.
inline void ZipSpoilData(std::string& z, const std::string& name) {
  ZipRecordsOf(z, name, [&](std::size_t at, bool local) {
    if (!local) return;
    std::size_t data = at + 30 + ZipU16(z, at + 26) + ZipU16(z, at + 28);
    for (std::size_t i = data + 8; i < data + 24; ++i) z[i] = static_cast<char>(z[i] ^ 0x5a);
  });
}

// Renames the entry `from` to `to` (of the same length) in both records.
inline void ZipRename(std::string& z, const std::string& from, const std::string& to) {
  ZipRecordsOf(z, from, [&](std::size_t at, bool local) { z.replace(at + (local ? 30 : 46), from.size(), to); });
}
