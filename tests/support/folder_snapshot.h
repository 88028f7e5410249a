// What a save may and may not change, as seen from outside: every entry of a
// folder with its kind, inode, permission bits, owner, group, link count,
// extended attributes (the ACL among them) and contents (or link text).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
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
  std::map<std::string, Bytes> attributes;  // "system.posix_acl_access" is the ACL
  friend bool operator==(const Entry&, const Entry&) = default;
  friend void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.kind << " inode " << e.inode << " mode " << std::oct << e.mode << std::dec << " owner " << e.owner << ":"
        << e.group << " links " << e.links << " " << e.contents.size() << " bytes";
    if (!e.linkText.empty()) *os << " -> " << e.linkText;
    for (const auto& [name, value] : e.attributes) *os << " " << name << "(" << value.size() << ")";
  }
};

// The entry's own extended attributes (a link's, not its target's).
inline std::map<std::string, Bytes> Attributes(const std::filesystem::path& path) {
  std::map<std::string, Bytes> attributes;
  std::string names(65536, '\0');
  const ssize_t length = ::llistxattr(path.c_str(), names.data(), names.size());
  if (length < 0) return attributes;  // a file system without them
  for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    Bytes value(65536);
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0) ADD_FAILURE() << "lgetxattr " << path << " " << name;
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
    attributes.emplace(name, std::move(value));
  }
  return attributes;
}

// Walks by lstat, so links (loops among them) are recorded, never followed.
inline void AddEntries(const std::filesystem::path& root, const std::filesystem::path& folder,
                       std::map<std::string, Entry>& entries) {
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(item.path().c_str(), &info) != 0) ADD_FAILURE() << "lstat " << item.path();
    Entry entry{'?', info.st_ino, info.st_mode & 07777, info.st_uid, info.st_gid, info.st_nlink, {}, {},
                Attributes(item.path())};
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
