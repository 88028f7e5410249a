#include "io/file_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "io/errors.h"
#include "support/case_name.h"
#include "support/folder_snapshot.h"
#include "support/scratch_dir.h"

namespace kivora::io {
namespace {

using test_support::Bytes;
using test_support::CaseName;
using test_support::Entry;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::Snapshot;
using test_support::WriteBytes;

Bytes Ramp(std::size_t length) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(saved_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t saved_;
};

TEST(WriteFileAtomically, NewFileHasMode0666LessTheUmask) {
  ScratchDir dir;
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    const UmaskGuard guard(mask);
    const auto path = dir / ("mode-" + std::to_string(mask) + ".wav");
    WriteFileAtomically(path, Bytes(2, 128));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
  }
}

// The write stops part way (as on a full disk): a file size limit holds for
// root too, so this runs wherever the tests run.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = nullptr;
};

// A save that hits a 1000-byte file size limit fails naming the file and the
// system's reason.
void ExpectSaveRunsOutOfRoom(const std::filesystem::path& path) {
  try {
    const FileSizeLimit limit(1000);
    WriteFileAtomically(path, Bytes(22050, 128));
    FAIL() << "no error";
  } catch (const WriteError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  }
}

TEST(WriteFileAtomically, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  const Bytes old = Ramp(100);
  WriteBytes(path, old);
  ExpectSaveRunsOutOfRoom(path);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"saved.wav"});
}

struct FailureCase {
  const char* name;
  const char* target;  // inside the scratch directory, which holds "file" and "folder/inside"
  const char* reason;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFileAtomicallyFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFileAtomicallyFailure, ThrowsWithPathAndReasonAndChangesNothing) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "file", Bytes{1, 2, 3});
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "folder" / "inside", Bytes{4});
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto target = dir / c.target;
  try {
    WriteFileAtomically(target, Bytes(64, 128));
    FAIL() << "no error";
  } catch (const WriteError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"file", "folder", "fifo"}));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_EQ(ReadBytes(dir / "file"), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir / "folder" / "inside"), Bytes{4});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WriteFileAtomicallyFailure,
    ::testing::Values(FailureCase{"ParentIsAFile", "file/saved.wav", "Not a directory"},
                      FailureCase{"ParentDoesNotExist", "missing/saved.wav", "No such file or directory"},
                      FailureCase{"TargetIsADirectory", "folder", "Is a directory"},
                      // Renaming over it would put a file in place of the node.
                      FailureCase{"TargetIsAFifo", "fifo", "not a regular file"}),
    CaseName());

// Written in place, a failure part way cannot keep the old file; it is
// reported all the same.
TEST(WriteFileAtomically, FailedWriteInPlaceIsReported) {
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  WriteBytes(path, Bytes(100, 1));
  std::filesystem::create_hard_link(path, dir / "other.wav");
  ExpectSaveRunsOutOfRoom(path);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"saved.wav", "other.wav"}));
}

TEST(WriteFileAtomically, ThroughASymbolicLinkReplacesTheFileAndKeepsTheLink) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sounds");
  WriteBytes(dir / "sounds" / "real.wav", Bytes(100, 0xAA));
  std::filesystem::create_symlink("sounds/real.wav", dir / "link.wav");
  WriteFileAtomically(dir / "link.wav", Ramp(6));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.wav"));
  EXPECT_EQ(ReadBytes(dir / "sounds" / "real.wav"), Ramp(6));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"link.wav", "sounds"}));
}

// The uid and gid of a user other than root, for the cases that need one.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// As root, the save runs with the other user's effective ids, so that
// permissions are not bypassed.
class EffectiveUser {
 public:
  EffectiveUser(uid_t user, gid_t group) {
    if (::setegid(group) != 0 || ::seteuid(user) != 0) ADD_FAILURE() << "cannot take uid " << user;
  }
  ~EffectiveUser() {
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();  // the rest of the tests would run as another user
  }
  EffectiveUser(const EffectiveUser&) = delete;
  EffectiveUser& operator=(const EffectiveUser&) = delete;
};

bool IsRoot() { return ::geteuid() == 0; }

struct Scene {
  const ScratchDir& dir;
  void File(const std::string& name, mode_t mode = 0644) const {
    WriteBytes(dir / name, Bytes(5000, 0xAA));  // longer than the new sound: in place must cut it
    std::filesystem::permissions(dir / name, static_cast<std::filesystem::perms>(mode));
  }
  void Folder(const std::string& name) const { std::filesystem::create_directory(dir / name); }
  void Link(const std::string& name, const std::string& text) const { std::filesystem::create_symlink(text, dir / name); }
  void Owner(const std::string& name, uid_t user, gid_t group) const {
    if (::lchown((dir / name).c_str(), user, group) != 0) ADD_FAILURE() << "chown " << name;
  }
};

struct IdentityCase {
  const char* name;
  void (*arrange)(const Scene&);
  const char* target;                     // the name saved to
  bool needsRoot;                         // to give a file to another user
  bool saveAsOtherUser;                   // as root: the save runs as kOtherUser
  std::vector<std::string> newSound;      // names that must read as the new file
  std::vector<std::string> created;       // new entries (mode 0666 less the umask)
  bool replaced;                          // the target's name points at a new inode
  const char* error;                      // part of the refusal; nothing may change
  friend void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<IdentityCase> IdentityCases() {
  return {
      {"Mode0600Stays", [](const Scene& s) { s.File("saved.wav", 0600); }, "saved.wav", false, false,
       {"saved.wav"}, {}, true, nullptr},
      {"OtherUsersFileKeepsOwnerAndGroup",
       [](const Scene& s) {
         s.File("saved.wav", 0640);
         s.Owner("saved.wav", kOtherUser, kOtherGroup);
       },
       "saved.wav", true, false, {"saved.wav"}, {}, true, nullptr},
      {"SecondHardLinkHoldsTheNewSoundToo",
       [](const Scene& s) {
         s.File("saved.wav");
         std::filesystem::create_hard_link(s.dir / "saved.wav", s.dir / "other.wav");
       },
       "saved.wav", false, false, {"saved.wav", "other.wav"}, {}, false, nullptr},
      {"WritableFileInAFolderTheUserCannotWrite",
       [](const Scene& s) {
         s.Folder("locked");
         s.File("locked/saved.wav", 0644);
         std::filesystem::permissions(s.dir / "locked", std::filesystem::perms(0555));
         if (IsRoot()) {
           // The other user must reach the folder and own the file.
           std::filesystem::permissions(s.dir.path(), std::filesystem::perms(0755));
           s.Owner("locked/saved.wav", kOtherUser, kOtherGroup);
         }
       },
       "locked/saved.wav", false, true, {"locked/saved.wav"}, {}, false, nullptr},
      {"DanglingLinkIsKeptAndItsTargetCreated",
       [](const Scene& s) {
         s.Folder("links");
         s.Folder("sounds");
         s.Link("links/saved.wav", "../sounds/new.wav");  // relative to the link's folder
       },
       "links/saved.wav", false, false, {"links/saved.wav", "sounds/new.wav"}, {"sounds/new.wav"}, false, nullptr},
      {"DanglingLinkIntoAMissingFolderIsRefused", [](const Scene& s) { s.Link("saved.wav", "missing/new.wav"); },
       "saved.wav", false, false, {}, {}, false, "No such file or directory"},
      {"LinkLoopIsRefused",
       [](const Scene& s) {
         s.Link("saved.wav", "other.wav");
         s.Link("other.wav", "saved.wav");
       },
       "saved.wav", false, false, {}, {}, false, "Too many levels of symbolic links"},
      {"LoopInTheFolderIsRefused", [](const Scene& s) { s.Link("loop", "loop"); }, "loop/saved.wav", false, false,
       {}, {}, false, "Too many levels of symbolic links"},
  };
}

class WriteFileAtomicallyIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(WriteFileAtomicallyIdentity, KeepsTheFileItReplaces) {
  const IdentityCase& c = GetParam();
  if (c.needsRoot && !IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  const UmaskGuard umask(022);
  ScratchDir dir;
  c.arrange(Scene{dir});
  const auto before = Snapshot(dir.path());
  const Bytes image = Ramp(301);
  const auto target = dir / c.target;

  std::string error;
  try {
    std::optional<EffectiveUser> user;
    if (c.saveAsOtherUser && IsRoot()) user.emplace(kOtherUser, kOtherGroup);
    WriteFileAtomically(target, image);
  } catch (const WriteError& failure) {
    error = failure.what();
  }
  const auto after = Snapshot(dir.path());
  // Lets the scratch folder remove itself.
  for (const auto& [name, entry] : after) {
    if (entry.kind == 'd') std::filesystem::permissions(dir / name, std::filesystem::perms(0755));
  }

  if (c.error != nullptr) {
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(after, before);
    return;
  }
  ASSERT_EQ(error, "");
  for (const std::string& name : c.newSound) EXPECT_EQ(ReadBytes(dir / name), image) << name;
  for (const auto& [name, entry] : after) {
    const auto old = before.find(name);
    if (old == before.end()) {
      EXPECT_NE(std::find(c.created.begin(), c.created.end(), name), c.created.end()) << "left behind: " << name;
      EXPECT_EQ(entry.mode, 0644u) << name;
      continue;
    }
    Entry expected = old->second;
    if (std::find(c.newSound.begin(), c.newSound.end(), name) != c.newSound.end() && expected.kind == 'f') {
      expected.contents = image;
      if (c.replaced && name == c.target) expected.inode = entry.inode;
    }
    EXPECT_EQ(entry, expected) << name << " changed beyond its contents";
  }
  EXPECT_EQ(after.size(), before.size() + c.created.size());
  if (c.replaced) {
    EXPECT_NE(after.at(c.target).inode, before.at(c.target).inode) << "written in place, not replaced whole";
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, WriteFileAtomicallyIdentity, ::testing::ValuesIn(IdentityCases()),
                         CaseName());

TEST(WriteFileAtomically, WritesTheBytesAsGiven) {
  ScratchDir dir;
  const Bytes bytes = Ramp(301);
  WriteFileAtomically(dir / "raw.u8", bytes);
  EXPECT_EQ(ReadBytes(dir / "raw.u8"), bytes);
}

}  // namespace
}  // namespace kivora::audio
