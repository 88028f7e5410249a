/*
 * Saves files through WriteFileAtomically and WriteFileOrStream on a real file system, then checks
 * what the folder holds afterwards. Most suites are tables: a case says how to arrange a scratch
 * folder and what may differ later, and one body arranges it, snapshots it, saves, snapshots again
 * and compares the second state with the first, edited for the allowed changes. The umask,
 * effective ids, file size limit and environment belong to the whole process, so guard objects
 * change them and restore them when their scope ends; where a guard is declared decides which
 * checks run under it. Cases that need root, a mount or a kernel setting are skipped where these
 * cannot be had. Signal handling is tested in a forked child, since the signal is meant to end the
 * process.
 */
#include "io/file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "io/errors.h"
#include "io/posix_file.h"
#include "io/signal_cleanup.h"
#include "support/case_name.h"
#include "support/folder_snapshot.h"
#include "support/kernel_setting.h"
#include "support/small_file_system.h"
#include "support/scratch_dir.h"
#include "support/wait_child.h"

namespace kivora::io {
namespace {

using test_support::Bytes;
using test_support::CaseName;
using test_support::Entry;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::SmallFileSystem;
using test_support::Snapshot;
using test_support::WriteBytes;

// Bytes that count up from 1 and wrap from 255 to 0, so a shifted, cut or repeated write shows,
// where a constant fill would hide it. Ramp(301) holds every byte value, and its last byte is 301
// - 256 = 45.
Bytes Ramp(std::size_t length) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

class UmaskGuard {
 public:
  // umask() has no way to read the mask without setting it; its return value is the old mask,
  // which the destructor puts back.
  explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(saved_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t saved_;
};

TEST(WriteFileAtomically, NewFileHasMode0666LessTheUmask) {
  ScratchDir dir;
  // Masks 022, 027 and 0 must give 0644, 0640 and 0666.
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    const UmaskGuard guard(mask);
    // The mask is printed in decimal (022 gives "mode-18.wav"). Each round needs a name of its
    // own, because saving over an existing file would keep that file's mode instead of making a
    // new one.
    const auto path = dir / ("mode-" + std::to_string(mask) + ".wav");
    WriteFileAtomically(path, Bytes(2, 128));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // 07777 strips the file type but keeps the set-ID and sticky bits, so a stray one of those
    // fails the check as well.
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
  }
}

// The write stops part way (as on a full disk): a file size limit holds for
// root too, so this runs wherever the tests run.
class FileSizeLimit {
 public:
  // Lowers the limit for the whole process, so an object of this class should live just around the
  // save.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The hard limit stays as it was and the soft one alone is lowered, since a process without
    // privilege may raise its soft limit again but not its hard one.
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the call
    // fail with EFBIG, which is the "File too large" looked for below.
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  // The limit goes back first, so that at no moment is the low limit in force with the signal's
  // old action.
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
  // FAIL() returns from this function alone, so the caller still checks the folder after a save
  // that wrongly succeeded.
  try {
    // Declared inside the try block: unwinding lifts the limit before the handler runs, so the
    // test's own output is not bound by it.
    const FileSizeLimit limit(1000);
    // 22050 bytes against a limit of 1000, so the content cannot fit.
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
  // The exact set of names is compared, so a leftover temporary fails here whatever it is called.
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"saved.wav"});
}

struct FailureCase {
  const char* name;
  const char* target;  // inside the scratch directory, which holds "file" and "folder/inside"
  const char* reason;
  // GoogleTest finds PrintTo by argument lookup and prints the case's name in messages instead of
  // the struct's raw bytes. The other case structs below do the same.
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFileAtomicallyFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFileAtomicallyFailure, ThrowsWithPathAndReasonAndChangesNothing) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "file", Bytes{1, 2, 3});
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "folder" / "inside", Bytes{4});
  // Nobody reads from this FIFO, so a plain blocking open for writing would hang the test; the
  // refusal has to come without one.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto target = dir / c.target;
  try {
    WriteFileAtomically(target, Bytes(64, 128));
    FAIL() << "no error";
  } catch (const WriteError& error) {
    const std::string message = error.what();
    // The message must name the path as the caller gave it, even where the trouble lies in its
    // parent.
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"file", "folder", "fifo"}));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_EQ(ReadBytes(dir / "file"), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir / "folder" / "inside"), Bytes{4});
}

// The first three reasons are the system's texts for ENOTDIR, ENOENT and EISDIR, so they match in
// an untranslated locale. A FIFO has no such errno, and its text is matched as the writer words
// it.
INSTANTIATE_TEST_SUITE_P(
    Paths, WriteFileAtomicallyFailure,
    ::testing::Values(FailureCase{"ParentIsAFile", "file/saved.wav", "Not a directory"},
                      FailureCase{"ParentDoesNotExist", "missing/saved.wav", "No such file or directory"},
                      FailureCase{"TargetIsADirectory", "folder", "Is a directory"},
                      // Renaming over it would put a file in place of the node.
                      FailureCase{"TargetIsAFifo", "fifo", "not a regular file"}),
    CaseName());

// Written in place, the room is reserved first: a write that would not fit
// is refused before the old content is touched.
TEST(WriteFileAtomically, FailedWriteInPlaceIsReportedAndKeepsTheOldContent) {
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  WriteBytes(path, Bytes(100, 1));
  // The second name is what leads to writing in place: a rename would leave other.wav on the old
  // inode with the old sound.
  std::filesystem::create_hard_link(path, dir / "other.wav");
  ExpectSaveRunsOutOfRoom(path);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"saved.wav", "other.wav"}));
  // 22050 bytes were asked for over 100 old ones, so a write begun before the refusal would show
  // as changed or extra bytes.
  EXPECT_EQ(ReadBytes(path), Bytes(100, 1));
}

TEST(WriteFileAtomically, ThroughASymbolicLinkReplacesTheFileAndKeepsTheLink) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sounds");
  WriteBytes(dir / "sounds" / "real.wav", Bytes(100, 0xAA));
  // The link's text is relative and is resolved from the folder that holds the link, here the
  // scratch folder itself.
  std::filesystem::create_symlink("sounds/real.wav", dir / "link.wav");
  WriteFileAtomically(dir / "link.wav", Ramp(6));
  // A rename onto the link's own name would leave a regular file there and the old bytes in
  // sounds/real.wav; this check and the next one catch both halves of that.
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
  // The group is changed first, because once the effective user is no longer root the process may
  // not pick a group freely. Only the effective ids change, so the real ids stay root's and the
  // way back is open. A constructor cannot use ASSERT, which returns a value-less result, hence
  // ADD_FAILURE.
  EffectiveUser(uid_t user, gid_t group) {
    if (::setegid(group) != 0 || ::seteuid(user) != 0) ADD_FAILURE() << "cannot take uid " << user;
  }
  // The reverse order of the constructor: user 0 comes back first and brings the privilege needed
  // to set the group.
  ~EffectiveUser() {
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();  // the rest of the tests would run as another user
  }
  EffectiveUser(const EffectiveUser&) = delete;
  EffectiveUser& operator=(const EffectiveUser&) = delete;
};

// Looks at the effective id, so it answers false while an EffectiveUser is alive. The arrange
// functions call it before one exists.
bool IsRoot() { return ::geteuid() == 0; }

// What an arrange function works with. Those functions are plain function pointers made from
// lambdas without captures, so the folder has to reach them through this argument. It holds a
// reference and must not outlive the ScratchDir.
struct Scene {
  const ScratchDir& dir;
  void File(const std::string& name, mode_t mode = 0644) const {
    WriteBytes(dir / name, Bytes(5000, 0xAA));  // longer than the new sound: in place must cut it
    // Set explicitly after the write, so the mode is exact whatever the umask took away at
    // creation.
    std::filesystem::permissions(dir / name, static_cast<std::filesystem::perms>(mode));
  }
  void Folder(const std::string& name) const { std::filesystem::create_directory(dir / name); }
  // The text is stored as given and need not lead anywhere, which is how the dangling links and
  // loops are made. Note the order: name first, then text, the opposite of create_symlink.
  void Link(const std::string& name, const std::string& text) const { std::filesystem::create_symlink(text, dir / name); }
  // lchown changes a link itself and does not follow it. Giving a file away needs root, so the
  // callers are root cases.
  void Owner(const std::string& name, uid_t user, gid_t group) const {
    if (::lchown((dir / name).c_str(), user, group) != 0) ADD_FAILURE() << "chown " << name;
  }
};

// One row per kind of target. Names are paths relative to the scratch folder, in the form Snapshot
// uses as keys.
struct IdentityCase {
  const char* name;
  void (*arrange)(const Scene&);
  const char* target;                     // the name saved to
  bool needsRoot;                         // to give a file to another user
  bool saveAsOtherUser;                   // as root: the save runs as kOtherUser
  // A link may be listed too: it is read through, so it shows the new sound while its own entry
  // stays the same.
  std::vector<std::string> newSound;      // names that must read as the new file
  std::vector<std::string> created;       // new entries (mode 0666 less the umask)
  bool replaced;                          // the target's name points at a new inode
  // Null when the save must succeed. When set, the lists above are not looked at.
  const char* error;                      // part of the refusal; nothing may change
  friend void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }
};

// Building the table touches no file; the arrange functions run later, inside each test.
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
         // Both names share one inode and must go on doing so, hence replaced is false for this
         // row and both names are listed as holding the new sound.
         std::filesystem::create_hard_link(s.dir / "saved.wav", s.dir / "other.wav");
       },
       "saved.wav", false, false, {"saved.wav", "other.wav"}, {}, false, nullptr},
      {"WritableFileInAFolderTheUserCannotWrite",
       [](const Scene& s) {
         s.Folder("locked");
         s.File("locked/saved.wav", 0644);
         // Locked last, since an ordinary user could not create the file in a 0555 folder. No
         // temporary can be made there either, which leaves writing in place as the way to save.
         std::filesystem::permissions(s.dir / "locked", std::filesystem::perms(0555));
         // An ordinary user running the tests already owns the file and is stopped by the folder's
         // mode. Root would pass that mode, so the save is handed to another user.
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
         // Resolved from "links" this leads to sounds/new.wav; resolved from the scratch folder it
         // would lead outside it, so a wrong base is noticed.
         s.Link("links/saved.wav", "../sounds/new.wav");  // relative to the link's folder
       },
       "links/saved.wav", false, false, {"links/saved.wav", "sounds/new.wav"}, {"sounds/new.wav"}, false, nullptr},
      {"DanglingLinkIntoAMissingFolderIsRefused", [](const Scene& s) { s.Link("saved.wav", "missing/new.wav"); },
       "saved.wav", false, false, {}, {}, false, "No such file or directory"},
      {"LinkLoopIsRefused",
       [](const Scene& s) {
         // Each link names the other, so following them never ends and the kernel reports ELOOP.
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
  // Fixes the mode of created files at 0666 less 022, the 0644 checked below.
  const UmaskGuard umask(022);
  ScratchDir dir;
  c.arrange(Scene{dir});
  // Taken after arrange, so it already contains the modes, owners and links the case set up.
  const auto before = Snapshot(dir.path());
  const Bytes image = Ramp(301);
  const auto target = dir / c.target;

  std::string error;
  try {
    // Inside the try block, so that root's ids are back before the handler and the second
    // snapshot, which must read entries the other user may not.
    std::optional<EffectiveUser> user;
    if (c.saveAsOtherUser && IsRoot()) user.emplace(kOtherUser, kOtherGroup);
    WriteFileAtomically(target, image);
  } catch (const WriteError& failure) {
    error = failure.what();
  }
  // Comes before the loop that opens the folders up again; after it, the changed modes would show
  // as differences made by the save.
  const auto after = Snapshot(dir.path());
  // Lets the scratch folder remove itself.
  for (const auto& [name, entry] : after) {
    if (entry.kind == 'd') std::filesystem::permissions(dir / name, std::filesystem::perms(0755));
  }

  if (c.error != nullptr) {
    // If nothing was thrown, error is empty and this search fails, so a missing refusal is caught
    // here too. The name wanted is the one saved to, not the place a link leads to.
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(after, before);
    return;
  }
  ASSERT_EQ(error, "");
  // Read by name, so a link is followed to the content it leads to.
  for (const std::string& name : c.newSound) EXPECT_EQ(ReadBytes(dir / name), image) << name;
  for (const auto& [name, entry] : after) {
    const auto old = before.find(name);
    // An entry that was not there before must be one the case announces; anything else is a
    // leftover.
    if (old == before.end()) {
      EXPECT_NE(std::find(c.created.begin(), c.created.end(), name), c.created.end()) << "left behind: " << name;
      EXPECT_EQ(entry.mode, 0644u) << name;
      continue;
    }
    // Starts from the old entry and changes just what the save may change. A file not listed, a
    // folder or a link therefore has to be exactly as before.
    Entry expected = old->second;
    // The kind is tested because links/saved.wav is listed as reading like the new file, yet its
    // own entry is a link and must not change.
    if (std::find(c.newSound.begin(), c.newSound.end(), name) != c.newSound.end() && expected.kind == 'f') {
      expected.contents = image;
      // The new inode is taken over for a replaced target alone. In the in-place rows the old
      // inode stays expected, so a replacement there fails the comparison.
      if (c.replaced && name == c.target) expected.inode = entry.inode;
    }
    EXPECT_EQ(entry, expected) << name << " changed beyond its contents";
  }
  // The loop walks the names present afterwards and cannot see one that vanished; the count does.
  EXPECT_EQ(after.size(), before.size() + c.created.size());
  if (c.replaced) {
    // Needed because the expected inode was copied from the result above, which would hide a
    // target that kept its old one.
    EXPECT_NE(after.at(c.target).inode, before.at(c.target).inode) << "written in place, not replaced whole";
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, WriteFileAtomicallyIdentity, ::testing::ValuesIn(IdentityCases()),
                         CaseName());

TEST(WriteFileAtomically, WritesTheBytesAsGiven) {
  ScratchDir dir;
  // All 256 byte values occur, zero and newline among them, so a text conversion or a stop at zero
  // would show.
  const Bytes bytes = Ramp(301);
  WriteFileAtomically(dir / "raw.u8", bytes);
  EXPECT_EQ(ReadBytes(dir / "raw.u8"), bytes);
}

// Runs a command of the acl or attr tools on a fixture.
void Tool(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// What the replaced or rewritten file keeps: its ACL and extended attributes
// (never the folder's default ACL instead), and its permission bits without
// set-user-ID and set-group-ID.
struct AttributeCase {
  const char* name;
  std::function<void(const ScratchDir&)> arrange;  // on "saved.wav"
  bool secondLink;                                  // so it is rewritten in place
  mode_t mode;                                      // its bits after the save
  friend void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFileAtomicallyAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(WriteFileAtomicallyAttributes, KeepsAttributesAndDropsPrivilege) {
  const AttributeCase& c = GetParam();
  const UmaskGuard umask(022);
  ScratchDir dir;
  // Exists before arrange gives the folder a default ACL, so it inherits nothing from it. A
  // temporary created in that folder during the save would inherit it, and that must not reach the
  // result.
  WriteBytes(dir / "saved.wav", Bytes(5000, 0xAA));
  c.arrange(dir);
  // One inode has one set of attributes, so the second name has the ACL and extended attributes
  // set by arrange without more work.
  if (c.secondLink) std::filesystem::create_hard_link(dir / "saved.wav", dir / "other.wav");
  const auto before = Snapshot(dir.path());
  const Bytes image = Ramp(301);
  WriteFileAtomically(dir / "saved.wav", image);
  const auto after = Snapshot(dir.path());

  // The old state, with content, mode and, when replaced, the inode exchanged. What else an Entry
  // compares has to have survived the save.
  auto expected = before;
  for (const char* name : {"saved.wav", "other.wav"}) {
    // other.wav exists in the in-place cases alone.
    if (!expected.contains(name)) continue;
    Entry& entry = expected.at(name);
    entry.contents = image;
    entry.mode = c.mode;
    if (!c.secondLink) entry.inode = after.at(name).inode;
  }
  EXPECT_EQ(after, expected);
  if (!c.secondLink) {
    EXPECT_NE(after.at("saved.wav").inode, before.at("saved.wav").inode) << "not replaced";
  }
}

std::string Saved(const ScratchDir& dir) { return (dir / "saved.wav").string(); }

// In the set-ID rows 06755 has to become 0755 on both paths. The default ACL row expects a plain
// 0644, as the file had before the folder's ACL was set.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteFileAtomicallyAttributes,
    ::testing::Values(
        // The mask grants the user write; the group bits shown are the mask,
        // and must not become the group's own.
        AttributeCase{"AclAndAttributeKept",
                      [](const ScratchDir& dir) {
                        // Leaves the owning group with read alone. The named user's rw then makes
                        // setfacl compute the mask as r | rw = rw, and the mask is what shows as
                        // group bits: 0640 reads as 0660, while the group's own entry is still r.
                        Tool("chmod 0640 " + Saved(dir));
                        Tool("setfacl -m u:65533:rw " + Saved(dir));
                        Tool("setfattr -n user.origin -v field-recording " + Saved(dir));
                      },
                      false, 0660},
        AttributeCase{"AclAndAttributeKeptInPlace",
                      [](const ScratchDir& dir) {
                        // The same reckoning from 0644: the mask becomes rw and the mode reads
                        // 0664.
                        Tool("setfacl -m u:65533:rw " + Saved(dir));
                        Tool("setfattr -n user.origin -v field-recording " + Saved(dir));
                      },
                      true, 0664},
        AttributeCase{"FolderDefaultAclIsNotAdded",
                      [](const ScratchDir& dir) { Tool("setfacl -d -m u:65533:rwx " + dir.path().string()); }, false,
                      0644},
        AttributeCase{"SetUserAndGroupIdDropped", [](const ScratchDir& dir) { Tool("chmod 06755 " + Saved(dir)); },
                      false, 0755},
        AttributeCase{"SetUserAndGroupIdDroppedInPlace",
                      [](const ScratchDir& dir) { Tool("chmod 06755 " + Saved(dir)); }, true, 0755}),
    CaseName());

// A full disk: every way of writing refuses, and the folder is as it was.
struct NoRoomCase {
  const char* name;
  void (*arrange)(const std::filesystem::path& disk);
  friend void PrintTo(const NoRoomCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFileAtomicallyNoRoom : public ::testing::TestWithParam<NoRoomCase> {};

TEST_P(WriteFileAtomicallyNoRoom, RefusesAndChangesNothing) {
  const NoRoomCase& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  ScratchDir dir;
  // Declared after dir, so it is destroyed first, while the folder it is mounted on still exists.
  SmallFileSystem disk;
  // 65536 bytes would hold the 20000 saved below, so it is the filler that makes the save fail. A
  // non-empty text tells why there is no mount, and the case is skipped.
  if (const std::string why = disk.Mount(dir.path(), 64 * 1024); !why.empty()) GTEST_SKIP() << why;
  c.arrange(dir.path());
  // After arrange, which needs room for its own files, and before the snapshot, so the filler
  // counts as part of the old state.
  SmallFileSystem::Fill(dir / "filler");
  const auto before = Snapshot(dir.path());
  try {
    WriteFileAtomically(dir / "saved.wav", Ramp(20000));
    // ADD_FAILURE does not return, so the folder is compared even when the save wrongly succeeds.
    ADD_FAILURE() << "no error";
  } catch (const WriteError& error) {
    EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// One row for each way to write: in place because of a second name, replacing a single name, and
// creating a new one. The old files hold 100 bytes, so 20000 need new room on each way.
INSTANTIATE_TEST_SUITE_P(Paths, WriteFileAtomicallyNoRoom,
                         ::testing::Values(NoRoomCase{"SecondHardLink",
                                                      [](const std::filesystem::path& disk) {
                                                        WriteBytes(disk / "saved.wav", Ramp(100));
                                                        std::filesystem::create_hard_link(disk / "saved.wav",
                                                                                          disk / "other.wav");
                                                      }},
                                           NoRoomCase{"Replaced",
                                                      [](const std::filesystem::path& disk) {
                                                        WriteBytes(disk / "saved.wav", Ramp(100));
                                                      }},
                                           NoRoomCase{"NewFile", [](const std::filesystem::path&) {}}),
                         CaseName());

// The node examined takes the bytes: a FIFO's reader gets them and the FIFO
// stays, also through a link the kernel follows.
TEST(WriteFileOrStream, FifoTakesTheBytesAsAStream) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "player").c_str(), 0600), 0);
  std::filesystem::create_symlink("player", dir / "link");
  for (const char* name : {"player", "link"}) {
    // The reader opens first and without blocking: with no writer yet a blocking open would wait
    // for ever in this single thread, and with a reader present the save can open its end at once.
    const int reader = ::open((dir / "player").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Bytes image = Ramp(301);
    WriteFileOrStream(dir / name, image);
    // Larger than the 301 bytes sent, so surplus bytes would be seen as well.
    Bytes got(1000);
    // One read is enough: 301 bytes fit in the pipe's buffer, so all of them are waiting there
    // when the save returns.
    const ssize_t length = ::read(reader, got.data(), got.size());
    ::close(reader);
    // A failed read returns -1; raised to 0 it gives an empty result that fails the comparison,
    // instead of a huge size.
    got.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    EXPECT_EQ(got, image) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "player"));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"player", "link"}));
}

// A named temporary is gone after SIGINT or SIGTERM, and the process still
// ends by the signal; an ignored signal stays ignored.
struct SignalCase {
  const char* name;
  int signal;
  // The signal is set to be ignored before the handlers are installed, as nohup does for SIGHUP.
  bool ignored;
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class RemovedOnSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RemovedOnSignalTest, RemovesTheNameAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  ScratchDir dir;
  // The signal has to end a process, so a child takes it and the parent looks at the status and
  // the folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Must come before the next call, which is the one that has to respect an action already set
    // to ignore.
    if (c.ignored) std::signal(c.signal, SIG_IGN);
    RemoveTemporariesOnSignals();
    const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Built with the name before the file exists; Created() follows once the open has succeeded.
    // O_EXCL makes that open fail if the name is taken, so the file is known to be this process's
    // own.
    const RemovedOnSignal named(folder, ".kivora-test.tmp");
    const int fd = ::openat(folder, ".kivora-test.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A status of its own, which fails either check in the parent. _exit runs no destructors, so
    // the child does not remove the scratch folder it shares with the parent.
    if (folder < 0 || fd < 0) ::_exit(3);
    named.Created();
    ::raise(c.signal);
    ::_exit(0);  // only when the signal is ignored
  }
  int status = 0;
  // A time limit, so that a child stuck in its handler fails the test instead of hanging the run.
  ASSERT_TRUE(test_support::WaitWithin(child, std::chrono::seconds(10), status)) << "the child did not end";
  if (c.ignored) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The file is still there because _exit skipped the child's destructors, and no signal handler
    // took it away.
    EXPECT_EQ(dir.Entries(), std::set<std::string>{".kivora-test.tmp"});
  } else {
    // WIFSIGNALED holds for a real death by signal. A handler that cleaned up and then called exit
    // would not pass, and a shell or parent process could not tell what had happened.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(dir.Entries(), std::set<std::string>{});
  }
}

// Each of these signals ends a process by default, so one without a handler would leave the
// temporary behind.
INSTANTIATE_TEST_SUITE_P(Signals, RemovedOnSignalTest,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                           SignalCase{"Terminate", SIGTERM, false},
                                           SignalCase{"HangUp", SIGHUP, false}, SignalCase{"Quit", SIGQUIT, false},
                                           SignalCase{"BrokenPipe", SIGPIPE, false},
                                           SignalCase{"FileSizeLimit", SIGXFSZ, false},
                                           SignalCase{"Alarm", SIGALRM, false},
                                           SignalCase{"IgnoredInterrupt", SIGINT, true},
                                           SignalCase{"IgnoredHangUp", SIGHUP, true}),
                         CaseName());

// The environment of this process for as long as this lives.
class ScopedEnvironment {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the callers
  // pass literals. The old value is copied before setenv, which may invalidate what getenv
  // returned.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  // Empty when the variable was not set, which differs from set to an empty value: the destructor
  // then removes it.
  std::optional<std::string> saved_;
};

// Splits at newlines; text after the last newline is not returned, so each line given back was
// written whole.
std::vector<std::string> LogLines(const std::filesystem::path& log) {
  const Bytes text = ReadBytes(log);
  std::vector<std::string> lines;
  std::string line;
  for (const std::uint8_t c : text) {
    if (c == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is emptied before the next line is
      // gathered.
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  return lines;
}

// The new content is on disk before any name leads to it: the fsync comes
// before the link or rename that puts the file (or its temporary) in place,
// with and without unnamed files.
struct OrderCase {
  const char* name;
  bool existing;   // the name holds a file already
  bool noTmpfile;  // the file system has no O_TMPFILE
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFileAtomicallyOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WriteFileAtomicallyOrder, FlushesBeforeTheNameLeadsToTheFile) {
  const OrderCase& c = GetParam();
  ScratchDir dir;
  // A folder of its own for the log, so that the log is not counted among the entries of the
  // folder saved to.
  ScratchDir logDir;
  if (c.existing) WriteBytes(dir / "saved.wav", Bytes(100, 1));
  const ScopedEnvironment faults("KIVORA_FS_FAULTS", c.noTmpfile ? "no-tmpfile" : "");
  // Set after the old file is written and shortly before the save whose calls are examined.
  const ScopedEnvironment log("KIVORA_FS_LOG", (logDir / "calls").string());
  WriteFileAtomically(dir / "saved.wav", Ramp(301));
  const std::vector<std::string> lines = LogLines(logDir / "calls");
  // front() and back() are undefined on an empty vector, so the test has to stop here without a
  // log.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "fsync");
  EXPECT_TRUE(lines.back() == "rename saved.wav" || lines.back() == "link saved.wav") << lines.back();
  // With fsync first and just once, each link or rename in the log comes after it. A log of "link
  // saved.wav", "fsync" would fail at the first line already.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "fsync"), 1);
  EXPECT_EQ(ReadBytes(dir / "saved.wav"), Ramp(301));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"saved.wav"});
}

INSTANTIATE_TEST_SUITE_P(Paths, WriteFileAtomicallyOrder,
                         ::testing::Values(OrderCase{"NewName", false, false}, OrderCase{"Replaced", true, false},
                                           OrderCase{"NewNameWithoutTmpfile", false, true},
                                           OrderCase{"ReplacedWithoutTmpfile", true, true}),
                         CaseName());

// A file the user may not write is refused, though the folder would let it
// be replaced, and nothing changes; as root, only for another user.
struct ProtectedCase {
  const char* name;
  // Either kOtherUser or 0 for root; the group follows it below.
  uid_t fileOwner;  // kOtherUser: the user who saves
  mode_t fileMode;
  mode_t folderMode;  // the folder belongs to the file's owner
  bool secondLink;    // so it would be written in place
  friend void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFileAtomicallyProtected : public ::testing::TestWithParam<ProtectedCase> {};

TEST_P(WriteFileAtomicallyProtected, RefusesAFileTheUserMayNotWrite) {
  const ProtectedCase& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "saving as another user needs root";
  ScratchDir dir;
  // The other user must be able to pass through the scratch folder, or the refusal would come from
  // there and prove nothing about the file.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const Scene s{dir};
  s.Folder("in");
  s.File("in/saved.wav", c.fileMode);
  const gid_t group = c.fileOwner == 0 ? 0 : kOtherGroup;
  s.Owner("in", c.fileOwner, group);
  s.Owner("in/saved.wav", c.fileOwner, group);
  std::filesystem::permissions(dir / "in/saved.wav", static_cast<std::filesystem::perms>(c.fileMode));
  std::filesystem::permissions(dir / "in", static_cast<std::filesystem::perms>(c.folderMode));
  if (c.secondLink) std::filesystem::create_hard_link(dir / "in/saved.wav", dir / "in/other.wav");
  const auto before = Snapshot(dir.path());
  std::string error;
  try {
    // Gone again before the second snapshot, which has to read root's 0600 file.
    const EffectiveUser user(kOtherUser, kOtherGroup);
    WriteFileAtomically(dir / "in/saved.wav", Ramp(301));
  } catch (const WriteError& failure) {
    error = failure.what();
  }
  // The whole message is compared, so a refusal for another reason fails, and so does an empty
  // text when nothing was thrown.
  EXPECT_EQ(error, "cannot write " + Quoted(dir / "in/saved.wav") + ": Permission denied");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// In each row the saver could rename over the file: it owns the 0755 folder, or the folder is 0777
// without the sticky bit. The refusal therefore has to rest on the file's own mode.
INSTANTIATE_TEST_SUITE_P(Files, WriteFileAtomicallyProtected,
                         ::testing::Values(ProtectedCase{"OwnReadOnlyFile", kOtherUser, 0444, 0755, false},
                                           ProtectedCase{"OwnReadOnlyFileWithASecondLink", kOtherUser, 0444, 0755, true},
                                           ProtectedCase{"RootsPrivateFileInAFolderEveryoneMayWrite", 0, 0600, 0777,
                                                         false},
                                           ProtectedCase{"RootsReadableFileInAFolderEveryoneMayWrite", 0, 0644, 0777,
                                                         false}),
                         CaseName());

// Run by a user without privilege (the suite runs so too when started as
// root): the user's own read-only file is refused and kept, a new name and a
// writable file are written, and no temporary stays.
TEST(WriteFileAtomically, UnprivilegedCallerKeepsItsReadOnlyFile) {
  if (IsRoot()) GTEST_SKIP() << "root may write any file";
  ScratchDir dir;
  WriteBytes(dir / "kept.wav", Bytes(100, 1));
  std::filesystem::permissions(dir / "kept.wav", std::filesystem::perms(0444));
  WriteBytes(dir / "open.wav", Bytes(100, 1));
  // Shares the inode and so its 0444 mode. Both names now lead to a file with two links, the kind
  // that is written in place.
  std::filesystem::create_hard_link(dir / "kept.wav", dir / "kept-too.wav");
  for (const char* name : {"kept.wav", "kept-too.wav"}) {
    try {
      WriteFileAtomically(dir / name, Ramp(301));
      ADD_FAILURE() << name << ": no error";
    } catch (const WriteError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot write " + Quoted(dir / name) + ": Permission denied");
    }
  }
  // Saved after the refusals, to show that they leave nothing behind that hinders later saves in
  // the folder.
  WriteFileAtomically(dir / "open.wav", Ramp(301));
  WriteFileAtomically(dir / "new.wav", Ramp(301));
  EXPECT_EQ(ReadBytes(dir / "kept.wav"), Bytes(100, 1));
  EXPECT_EQ(ReadBytes(dir / "open.wav"), Ramp(301));
  EXPECT_EQ(ReadBytes(dir / "new.wav"), Ramp(301));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"kept.wav", "kept-too.wav", "open.wav", "new.wav"}));
}

// Root writes any file, as cp does as root.
TEST(WriteFileAtomically, RootReplacesAReadOnlyFile) {
  if (!IsRoot()) GTEST_SKIP() << "needs root";
  ScratchDir dir;
  WriteBytes(dir / "saved.wav", Bytes(100, 1));
  std::filesystem::permissions(dir / "saved.wav", std::filesystem::perms(0444));
  WriteFileAtomically(dir / "saved.wav", Ramp(301));
  EXPECT_EQ(ReadBytes(dir / "saved.wav"), Ramp(301));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"saved.wav"});
}

// Where the folder refuses to let the old file go, the file is rewritten in
// place (as cp writes it) and no temporary stays, with or without unnamed
// files.
struct RefusedRenameCase {
  const char* name;
  // Builds "folder/saved.wav"; empty when set, else why the case is skipped.
  std::function<std::string(const ScratchDir&, std::vector<std::function<void()>>& undo)> arrange;
  bool asOtherUser;
  friend void PrintTo(const RefusedRenameCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFileAtomicallyRefusedRename : public ::testing::TestWithParam<RefusedRenameCase> {};

TEST_P(WriteFileAtomicallyRefusedRename, RewritesInPlaceAndLeavesNoTemporary) {
  const RefusedRenameCase& c = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "needs root";
  ScratchDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "folder/saved.wav", Bytes(5000, 0xAA));
  std::vector<std::function<void()>> undo;
  // The skip returns before the undo loop, so an arrange function may give a reason only as long
  // as it has pushed no undo step.
  if (const std::string why = c.arrange(dir, undo); !why.empty()) GTEST_SKIP() << why;
  // Looked up after arrange, since a bind mount changes which inode the name leads to.
  struct stat old {};
  ASSERT_EQ(::stat((dir / "folder/saved.wav").c_str(), &old), 0);
  std::string error;
  try {
    std::optional<EffectiveUser> user;
    if (c.asOtherUser) user.emplace(kOtherUser, kOtherGroup);
    WriteFileAtomically(dir / "folder/saved.wav", Ramp(301));
  } catch (const WriteError& failure) {
    error = failure.what();
  }
  // Everything is gathered before the undo steps run: unmounting, for one, would make the name
  // lead to the original file again. Checks follow after them.
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "folder")) entries.insert(entry.path().filename());
  struct stat now {};
  const bool there = ::stat((dir / "folder/saved.wav").c_str(), &now) == 0;
  const Bytes content = ReadBytes(dir / "folder/saved.wav");
  // Last done, first undone, while the scratch folder still exists.
  for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
  EXPECT_EQ(error, "");
  EXPECT_EQ(entries, std::set<std::string>{"saved.wav"});
  EXPECT_TRUE(there && now.st_ino == old.st_ino) << "not written in place";
  EXPECT_EQ(content, Ramp(301));
}

// Unlike Tool, gives a failure back as text, so that a missing command or an unsupported flag
// skips the case instead of failing it.
std::string Run(const std::string& command) {
  return std::system(command.c_str()) == 0 ? std::string() : "cannot run " + command;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WriteFileAtomicallyRefusedRename,
    ::testing::Values(
        RefusedRenameCase{"AppendOnlyFolder",
                          [](const ScratchDir& dir, std::vector<std::function<void()>>& undo) {
                            const std::string folder = (dir / "folder").string();
                            // An append-only folder takes new names but lets none be renamed or
                            // removed, so a named temporary made there could not be taken away
                            // again.
                            if (std::string why = Run("chattr +a " + folder + " 2>/dev/null"); !why.empty()) {
                              return why;
                            }
                            // The path is captured by value, as the step runs after arrange has
                            // returned. With the flag still on, the scratch folder could not be
                            // emptied.
                            undo.push_back([folder] { EXPECT_EQ(std::system(("chattr -a " + folder).c_str()), 0); });
                            return std::string();
                          },
                          false},
        RefusedRenameCase{"BindMountedFile",
                          [](const ScratchDir& dir, std::vector<std::function<void()>>& undo) {
                            // In this process's own mount namespace.
                            if (::unshare(CLONE_NEWNS) != 0 ||
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                              return std::string("no mount namespace");
                            }
                            // Kept outside "folder", whose entries are compared. The mount below
                            // stays within this namespace, because propagation was made private
                            // first.
                            WriteBytes(dir / "source.wav", Bytes(5000, 0xBB));
                            const std::string target = (dir / "folder/saved.wav").string();
                            // Renaming onto a mount point fails with EBUSY. From here the name
                            // leads to source.wav's inode, which is the one that must be
                            // rewritten.
                            if (::mount((dir / "source.wav").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                              return std::string("cannot bind-mount");
                            }
                            // MNT_DETACH takes the mount off the name even if something still has
                            // it open.
                            undo.push_back([target] { ::umount2(target.c_str(), MNT_DETACH); });
                            return std::string();
                          },
                          false},
        RefusedRenameCase{"OtherUsersFileInAStickyFolder",
                          [](const ScratchDir& dir, std::vector<std::function<void()>>& undo) {
                            // Shared, because std::function needs a copyable callable and the
                            // setting must stay in force until the undo step drops it.
                            auto setting = std::make_shared<test_support::KernelSetting>();
                            // When protected_regular is on, the kernel may refuse an O_CREAT open
                            // of another user's file in a sticky folder everyone may write,
                            // whatever the file's mode.
                            if (std::string why = setting->Set("protected_regular", "0"); !why.empty()) return why;
                            undo.push_back([setting]() mutable { setting.reset(); });
                            // With the sticky bit, a file may be renamed or removed by its owner,
                            // the folder's owner or root. The saver is none of these, so it can
                            // add a temporary but not put it over root's file; mode 0666 still
                            // lets it write the content.
                            std::filesystem::permissions(dir / "folder", std::filesystem::perms(01777));
                            std::filesystem::permissions(dir / "folder/saved.wav", std::filesystem::perms(0666));
                            return std::string();
                          },
                          true}),
    CaseName());

}  // namespace
}  // namespace kivora::io
