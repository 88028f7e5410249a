// What a save may and may not change, as seen from outside: every entry of a
// folder with its kind, inode, permission bits, owner, group, link count and
// contents (or link text).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/scratch_dir.h"

namespace kivora::test_support {

struct Entry {
  char kind;  // 'f' file, 'd' folder, 'l' symbolic link, '?' other
  ino_t inode;
  mode_t mode;
  uid_t owner;
  gid_t group;
  nlink_t links;
  Bytes contents;
  std::string linkText;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Walks by lstat, so links (loops among them) are recorded, never followed.
inline void AddEntries(const std::filesystem::path& root, const std::filesystem::path& folder,
                       std::map<std::string, Entry>& entries) {
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(item.path().c_str(), &info) != 0) ADD_FAILURE() << "lstat " << item.path();
    Entry entry{'?', info.st_ino, info.st_mode & 07777, info.st_uid, info.st_gid, info.st_nlink, {}, {}};
    if (S_ISREG(info.st_mode)) {
      entry.kind = 'f';
      entry.contents = ReadBytes(item.path());
    } else if (S_ISDIR(info.st_mode)) {
      entry.kind = 'd';
      entry.links = 0;  // counts subfolders, not what a save keeps
      AddEntries(root, item.path(), entries);
    } else if (S_ISLNK(info.st_mode)) {
      entry.kind = 'l';
      entry.linkText = std::filesystem::read_symlink(item.path()).string();
    }
    entries.emplace(item.path().lexically_relative(root).string(), std::move(entry));
  }
}

inline std::map<std::string, Entry> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, Entry> entries;
  AddEntries(root, root, entries);
  return entries;
}

}  // namespace kivora::test_support
