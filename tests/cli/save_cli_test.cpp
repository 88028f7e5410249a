// The real kivora-render writing real files, as root and as nobody: what the
// kernel refuses a shell redirect it refuses too, a full disk leaves the old
// file, what a file had it keeps, a race never tears a file, and a signal in
// the middle of a batch leaves whole files and no temporary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "io/posix_file.h"
#include "run_render.h"
#include "support/case_name.h"
#include "support/folder_snapshot.h"
#include "support/kernel_setting.h"
#include "support/wait_child.h"
#include "support/scratch_dir.h"
#include "support/small_file_system.h"

namespace kivora::cli {
namespace {

using test_support::Bytes;
using test_support::Entry;
using test_support::KernelSetting;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::SmallFileSystem;
using test_support::Snapshot;
using test_support::WaitWithin;
using test_support::WriteBytes;

constexpr uid_t kNobody = 65534;
constexpr uid_t kPlanter = 65533;  // another user, who plants links

bool IsRoot() { return ::geteuid() == 0; }

void Tool(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

void Own(const std::filesystem::path& path, uid_t user) {
  if (::lchown(path.c_str(), user, user) != 0) ADD_FAILURE() << "chown " << path;
}

enum class Needs { Nothing, ProtectedSymlinks, ProtectedRegular, ProtectedFifos, SmallDisk };

// The scene is built by root; `runner` is who runs kivora-render.
struct Scene {
  const ScratchDir& dir;
  uid_t runner;
  std::filesystem::path operator/(const std::string& name) const { return dir / name; }
};

struct SaveCase {
  const char* name;
  Needs needs;
  std::function<void(const Scene&)> arrange;
  std::vector<std::string> args;  // "@" stands for the scratch folder
  Stdout stdoutTo;
  int exitCode;
  const char* message;             // part of standard error; "" when none is wanted
  std::vector<std::string> newWav;  // names that then hold the new WAV
  bool replaced;                   // their inode is new
  mode_t mode;                     // their permission bits after, or 0: unchanged
  friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

// A planted link in a sticky folder that everyone may write: root-owned
// "shared" (mode 1777) holds the link, planted by another user, to a file
// only the runner may touch.
void PlantLink(const Scene& s, const std::string& target) {
  std::filesystem::create_directory(s / "private");
  std::filesystem::permissions(s / "private", std::filesystem::perms(0700));
  Own(s / "private", s.runner);
  WriteBytes(s / "private/secret.conf", Bytes{'k', 'e', 'y'});
  std::filesystem::permissions(s / "private/secret.conf", std::filesystem::perms(0600));
  Own(s / "private/secret.conf", s.runner);
  std::filesystem::create_directory(s / "shared");
  std::filesystem::permissions(s / "shared", std::filesystem::perms(01777));
  std::filesystem::create_symlink(target, s / "shared/out.wav");
  Own(s / "shared/out.wav", kPlanter);
}

// The same folder with a file planted by another user, writable by all.
void PlantFile(const Scene& s) {
  std::filesystem::create_directory(s / "shared");
  std::filesystem::permissions(s / "shared", std::filesystem::perms(01777));
  WriteBytes(s / "shared/out.wav", Bytes{'o', 'l', 'd'});
  Own(s / "shared/out.wav", kPlanter);
  std::filesystem::permissions(s / "shared/out.wav", std::filesystem::perms(0666));
}

// A file of the runner's, 5000 bytes, with the given mode, in the runner's
// folder "mine".
void OwnFile(const Scene& s, const std::string& name, mode_t mode) {
  if (std::filesystem::create_directory(s / "mine")) Own(s / "mine", s.runner);
  WriteBytes(s / name, Bytes(5000, 0xAA));
  Own(s / name, s.runner);  // before the mode: a change of owner clears set-user-ID
  std::filesystem::permissions(s / name, std::filesystem::perms(mode));
}

const Stdout kClosed{Stdout::Kind::Closed, ""};

std::vector<SaveCase> SaveCases() {
  return {
      {"PlantedLinkInAStickyFolderIsRefused", Needs::ProtectedSymlinks,
       [](const Scene& s) { PlantLink(s, "../private/secret.conf"); }, {"-o", "@/shared/out.wav"}, {}, 1,
       "Permission denied", {}, false, 0},
      {"PlantedDanglingLinkCreatesNothing", Needs::ProtectedSymlinks,
       [](const Scene& s) { PlantLink(s, "../private/new.wav"); }, {"-o", "@/shared/out.wav"}, {}, 1,
       "Permission denied", {}, false, 0},
      {"PlantedFileInAStickyFolderIsRefused", Needs::ProtectedRegular, PlantFile, {"-o", "@/shared/out.wav"}, {}, 1,
       "Permission denied", {}, false, 0},
      {"FullDiskKeepsAHardLinkedFile", Needs::SmallDisk,
       [](const Scene& s) {
         WriteBytes(s / "disk/sound.wav", Bytes(100, 0x55));
         Own(s / "disk/sound.wav", s.runner);
         std::filesystem::create_hard_link(s / "disk/sound.wav", s / "disk/other.wav");
         SmallFileSystem::Fill(s / "disk/filler");
       },
       {"-o", "@/disk/sound.wav"}, {}, 1, "No space left on device", {}, false, 0},
      {"AclAndAttributeKept", Needs::Nothing,
       [](const Scene& s) {
         OwnFile(s, "mine/sound.wav", 0640);
         Tool("setfacl -m u:" + std::to_string(kPlanter) + ":rw " + (s / "mine/sound.wav").string());
         Tool("setfattr -n user.origin -v field-recording " + (s / "mine/sound.wav").string());
       },
       {"-o", "@/mine/sound.wav"}, {}, 0, "", {"mine/sound.wav"}, true, 0},
      {"SetUserIdDropped", Needs::Nothing, [](const Scene& s) { OwnFile(s, "mine/tool.wav", 06755); },
       {"-o", "@/mine/tool.wav"}, {}, 0, "", {"mine/tool.wav"}, true, 0755},
      // With no reader the run would wait for ever; the kernel refuses it
      // first, as it refuses a shell's `>`.
      {"PlantedFifoInAStickyFolderIsRefused", Needs::ProtectedFifos,
       [](const Scene& s) {
         std::filesystem::create_directory(s / "shared");
         std::filesystem::permissions(s / "shared", std::filesystem::perms(01777));
         ASSERT_EQ(::mkfifo((s / "shared/out.wav").c_str(), 0666), 0);
         Own(s / "shared/out.wav", kPlanter);
         std::filesystem::permissions(s / "shared/out.wav", std::filesystem::perms(0666));
       },
       {"-o", "@/shared/out.wav"}, {}, 1, "Permission denied", {}, false, 0},
      {"ClosedStandardOutputByNameFails", Needs::Nothing, [](const Scene&) {}, {"-o", "/dev/stdout"}, kClosed, 1,
       "cannot write standard output: Bad file descriptor", {}, false, 0},
  };
}

struct Runner {
  const char* name;
  uid_t uid;
};

class SaveCli : public ::testing::TestWithParam<std::tuple<SaveCase, Runner>> {};

TEST_P(SaveCli, ChangesOnlyWhatItShould) {
  const auto& [c, runner] = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "building the scene for another user needs root";
  ScratchDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));  // the runner reaches it
  const Scene scene{dir, runner.uid};
  KernelSetting protection;
  SmallFileSystem disk;
  if (c.needs == Needs::ProtectedSymlinks || c.needs == Needs::ProtectedRegular || c.needs == Needs::ProtectedFifos) {
    const char* name = c.needs == Needs::ProtectedSymlinks  ? "protected_symlinks"
                       : c.needs == Needs::ProtectedRegular ? "protected_regular"
                                                            : "protected_fifos";
    // As Debian ships them.
    if (const std::string why = protection.Set(name, "1"); !why.empty()) GTEST_SKIP() << why;
  }
  if (c.needs == Needs::SmallDisk) {
    std::filesystem::create_directory(dir / "disk");
    const std::string owner = ",uid=" + std::to_string(runner.uid) + ",gid=" + std::to_string(runner.uid);
    if (const std::string why = disk.Mount(dir / "disk", 64 * 1024, owner); !why.empty()) GTEST_SKIP() << why;
  }
  c.arrange(scene);
  const auto before = Snapshot(dir.path());

  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(arg.starts_with("@") ? dir.path().string() + arg.substr(1) : arg);
  std::vector<std::string> launcher;
  if (runner.uid != 0) {
    launcher = {"setpriv", "--reuid=" + std::to_string(runner.uid), "--regid=" + std::to_string(runner.uid),
                "--clear-groups", "--"};
  }
  const RunResult run = RunRender(args, c.stdoutTo, -1, "/dev/null", launcher);
  const auto after = Snapshot(dir.path());

  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (*c.message != '\0') {
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
  auto expected = before;
  if (!c.newWav.empty()) {
    const Bytes wav = AsBytes(RunRender({"-o", "-"}).out);
    for (const std::string& name : c.newWav) {
      Entry& entry = expected.at(name);
      entry.contents = wav;
      if (c.replaced && after.contains(name)) entry.inode = after.at(name).inode;
      if (c.mode != 0) entry.mode = c.mode;
      if (c.replaced && after.contains(name)) {
        EXPECT_NE(after.at(name).inode, before.at(name).inode) << name;
      }
    }
  }
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveCli,
                         ::testing::Combine(::testing::ValuesIn(SaveCases()),
                                            ::testing::Values(Runner{"AsRoot", 0}, Runner{"AsNobody", kNobody})),
                         [](const ::testing::TestParamInfo<std::tuple<SaveCase, Runner>>& row) {
                           return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
                         });

// A file the runner may not write is refused, whatever the folder allows,
// as cp refuses it; root may write any file, as with cp.
struct ProtectedCase {
  const char* name;
  std::function<void(const Scene&)> arrange;
  const char* target;
  bool inPlace;  // as root: written in place (the file keeps its inode)
  friend void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<ProtectedCase> ProtectedCases() {
  return {
      {"OwnReadOnlyFile", [](const Scene& s) { OwnFile(s, "mine/ro.wav", 0444); }, "mine/ro.wav", false},
      {"OwnReadOnlyFileWithASecondLink",
       [](const Scene& s) {
         OwnFile(s, "mine/ro.wav", 0444);
         std::filesystem::create_hard_link(s / "mine/ro.wav", s / "mine/other.wav");
       },
       "mine/ro.wav", true},
      {"RootsPrivateFileInAFolderEveryoneMayWrite",
       [](const Scene& s) {
         std::filesystem::create_directory(s / "open");
         std::filesystem::permissions(s / "open", std::filesystem::perms(0777));
         WriteBytes(s / "open/private.wav", Bytes(5000, 0xAA));
         std::filesystem::permissions(s / "open/private.wav", std::filesystem::perms(0600));
       },
       "open/private.wav", false},
  };
}

class ProtectedFileCli : public ::testing::TestWithParam<std::tuple<ProtectedCase, Runner>> {};

TEST_P(ProtectedFileCli, IsRefusedUnlessTheRunnerMayWriteIt) {
  const auto& [c, runner] = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "building the scene for another user needs root";
  ScratchDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  c.arrange(Scene{dir, runner.uid});
  const auto before = Snapshot(dir.path());
  std::vector<std::string> launcher;
  if (runner.uid != 0) {
    launcher = {"setpriv", "--reuid=" + std::to_string(runner.uid), "--regid=" + std::to_string(runner.uid),
                "--clear-groups", "--"};
  }
  const RunResult run = RunRender({"-o", (dir / c.target).string()}, {}, -1, "/dev/null", launcher);
  const auto after = Snapshot(dir.path());
  if (runner.uid != 0) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "kivora-render: cannot write " + io::Quoted(dir / c.target) + ": Permission denied\n");
    EXPECT_EQ(after, before);
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(after.at(c.target).contents, AsBytes(RunRender({"-o", "-"}).out));
  EXPECT_EQ(after.at(c.target).inode == before.at(c.target).inode, c.inPlace);
  EXPECT_EQ(after.size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedFileCli,
                         ::testing::Combine(::testing::ValuesIn(ProtectedCases()),
                                            ::testing::Values(Runner{"AsRoot", 0}, Runner{"AsNobody", kNobody})),
                         [](const ::testing::TestParamInfo<std::tuple<ProtectedCase, Runner>>& row) {
                           return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
                         });

// A batch into a folder that another user can write: their link there is
// not followed (the kernel's link protection guards sticky folders only),
// the runner's own is, and the rest of the batch is written.
struct BatchLinkCase {
  const char* name;
  uid_t folderOwner;  // 0: the runner
  uid_t linkOwner;    // 0: the runner
  bool followed;
  friend void PrintTo(const BatchLinkCase& c, std::ostream* os) { *os << c.name; }
};

class BatchLinkCli : public ::testing::TestWithParam<std::tuple<BatchLinkCase, Runner>> {};

TEST_P(BatchLinkCli, FollowsOnlyTrustedLinks) {
  const auto& [c, runner] = GetParam();
  if (!IsRoot()) GTEST_SKIP() << "building the scene for another user needs root";
  ScratchDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const Scene s{dir, runner.uid};
  std::filesystem::create_directory(s / "private");
  Own(s / "private", runner.uid);
  WriteBytes(s / "private/secret.conf", Bytes{'k', 'e', 'y'});
  Own(s / "private/secret.conf", runner.uid);
  std::filesystem::permissions(s / "private/secret.conf", std::filesystem::perms(0600));
  std::filesystem::create_directory(s / "sfx");
  std::filesystem::permissions(s / "sfx", std::filesystem::perms(0777));
  Own(s / "sfx", c.folderOwner == 0 ? runner.uid : c.folderOwner);
  const std::string linked = "Command2-木琴.wav";
  std::filesystem::create_symlink("../private/secret.conf", s / ("sfx/" + linked));
  Own(s / ("sfx/" + linked), c.linkOwner == 0 ? runner.uid : c.linkOwner);
  std::vector<std::string> launcher;
  if (runner.uid != 0) {
    launcher = {"setpriv", "--reuid=" + std::to_string(runner.uid), "--regid=" + std::to_string(runner.uid),
                "--clear-groups", "--"};
  }
  const RunResult run = RunRender({"--all-templates", "-o", (s / "sfx").string()}, {}, -1, "/dev/null", launcher);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s / "sfx"), {}), 19);
  EXPECT_TRUE(std::filesystem::is_symlink(s / ("sfx/" + linked)));
  const Bytes secret = ReadBytes(s / "private/secret.conf");
  if (c.followed) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(secret, AsBytes(RunRender({"--template", "木琴", "-o", "-"}).out));
    return;
  }
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kivora-render: 1 of 19 files failed:\n  " + io::Quoted(s / ("sfx/" + linked)) +
                         ": Permission denied (a symbolic link of another user's, not followed in a batch)\n");
  EXPECT_EQ(secret, (Bytes{'k', 'e', 'y'}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchLinkCli,
    ::testing::Combine(::testing::Values(BatchLinkCase{"OtherUsersLinkInTheirFolder", kPlanter, kPlanter, false},
                                         BatchLinkCase{"OtherUsersLinkInTheRunnersFolder", 0, kPlanter, true},
                                         BatchLinkCase{"RunnersLinkInAnotherUsersFolder", kPlanter, 0, true}),
                       ::testing::Values(Runner{"AsRoot", 0}, Runner{"AsNobody", kNobody})),
    [](const ::testing::TestParamInfo<std::tuple<BatchLinkCase, Runner>>& row) {
      return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
    });

// The names of standard output write there as "-" does: to a socket too,
// and a closed one is an error.
class StandardOutputName : public ::testing::TestWithParam<std::string> {};

TEST_P(StandardOutputName, IsStandardOutput) {
  const RunResult dash = RunRender({"-o", "-"});
  ASSERT_EQ(dash.exitCode, 0) << dash.err;
  const RunResult socket = RunRender({"-o", GetParam()}, {Stdout::Kind::Socket, ""});
  EXPECT_EQ(socket.exitCode, 0) << socket.err;
  EXPECT_EQ(socket.out, dash.out);
  const RunResult closed = RunRender({"-o", GetParam()}, kClosed);
  EXPECT_EQ(closed.exitCode, 1);
  EXPECT_EQ(closed.err, "kivora-render: cannot write standard output: Bad file descriptor\n");
}

// However the name is spelled: what it opens decides.
INSTANTIATE_TEST_SUITE_P(Names, StandardOutputName,
                         ::testing::Values("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/./stdout",
                                           "//dev/stdout", "/dev//stdout", "/dev/fd//1", "/proc/self/fd//1",
                                           "/proc/self/fd/./1", "/dev/../dev/stdout"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           std::string name;
                           for (const char c : row.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

std::set<std::string> Temporaries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".kivora-")) names.insert(entry.path().filename());
  }
  return names;
}

// The launcher that runs kivora-render on a file system without O_TMPFILE
// or fallocate (vfat, NFS, CIFS), made so by a preloaded shim.
std::vector<std::string> WithoutTmpfile() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {"env", "LD_PRELOAD=" KIVORA_FS_FAULTS_PATH, "KIVORA_FS_FAULTS=no-tmpfile,no-fallocate",
          // The shim comes before a sanitizer's runtime.
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

// A file size limit (ulimit -f) ends the run by SIGXFSZ part way through a
// write; on a file system without O_TMPFILE the named temporary goes with
// it, and the old file stays.
TEST(SaveLimit, FileSizeLimitLeavesTheOldFileAndNoTemporary) {
  ScratchDir dir;
  WriteBytes(dir / "out.wav", Bytes{'o', 'l', 'd'});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", (dir / "out.wav").string()},
        std::vector<std::string>{"--all-templates", "-o", dir.path().string()}}) {
    std::vector<std::string> launcher{"prlimit", "--fsize=5000", "--"};
    for (const std::string& word : WithoutTmpfile()) launcher.push_back(word);
    const RunResult run = RunRender(args, {}, -1, "/dev/null", launcher);
    EXPECT_EQ(run.exitCode, 128 + SIGXFSZ) << run.err;
    EXPECT_EQ(Temporaries(dir.path()), std::set<std::string>{});
    EXPECT_EQ(ReadBytes(dir / "out.wav"), (Bytes{'o', 'l', 'd'}));
  }
}

// The output name flips between a FIFO and a link to a regular file while
// kivora-render runs again and again: the file is always either untouched
// or the whole new WAV, never the WAV over its head with the old tail.
TEST(SaveRace, FifoSwappedWithALinkNeverTearsTheFile) {
  ScratchDir dir;
  Bytes old(100000);
  for (std::size_t k = 0; k < old.size(); ++k) old[k] = static_cast<std::uint8_t>(k * 7 + 3);
  WriteBytes(dir / "victim", old);
  ASSERT_EQ(::mkfifo((dir / "out").c_str(), 0600), 0);
  std::filesystem::create_symlink("victim", dir / "spare");
  const Bytes wav = AsBytes(RunRender({"-o", "-"}).out);

  // The FIFO always has a reader, so a run that reaches it never waits.
  const int reader = ::open((dir / "out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::atomic<bool> stop{false};
  std::thread drain([&] {
    std::vector<char> buffer(65536);
    while (!stop) {
      pollfd poll{reader, POLLIN, 0};
      if (::poll(&poll, 1, 10) > 0) {
        [[maybe_unused]] const ssize_t got = ::read(reader, buffer.data(), buffer.size());
      }
    }
  });
  std::thread swapper([&] {
    while (!stop) ::renameat2(folder, "out", folder, "spare", RENAME_EXCHANGE);
  });

  std::map<std::string, int> outcomes;
  for (int run = 0; run < 300; ++run) {
    const RunResult result = RunRender({"-o", (dir / "out").string()});
    const Bytes now = ReadBytes(dir / "victim");
    if (now == wav) {
      ++outcomes["replaced"];
      WriteBytes(dir / "victim", old);
    } else if (now == old) {
      ++outcomes[result.exitCode == 0 ? "streamed" : "refused"];
    } else {
      ADD_FAILURE() << "run " << run << ": the file is " << now.size() << " bytes, neither old nor new";
      WriteBytes(dir / "victim", old);
    }
    if (result.exitCode != 0) {
      EXPECT_NE(result.err.find("the name changed while it was being written"), std::string::npos) << result.err;
    }
  }
  stop = true;
  swapper.join();
  drain.join();
  ::close(reader);
  ::close(folder);
  EXPECT_EQ(Temporaries(dir.path()), std::set<std::string>{});
  for (const auto& [outcome, count] : outcomes) ::testing::Test::RecordProperty(outcome, count);
}

// A signal in the middle of a large batch: every name that exists is a
// whole file (the old one or the new one), and no temporary is left.
struct SignalCase {
  const char* name;
  int signal;
  bool overOldFiles;  // the folder holds an earlier batch of the same names
  bool noTmpfile;     // as on vfat or NFS: every temporary is named
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class BatchSignal : public ::testing::TestWithParam<SignalCase> {};

constexpr int kBatchSize = 1000;

std::vector<std::string> BatchArgs(const std::filesystem::path& folder) {
  return {"--random", "--seed", "5", "--count", std::to_string(kBatchSize), "-o", folder.string()};
}

// Files of `folder` that already differ in size from the earlier batch's.
int Written(const std::filesystem::path& folder, std::uintmax_t oldSize) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with(".kivora-")) continue;  // a temporary
    if (entry.is_regular_file(error) && entry.file_size(error) != oldSize) ++count;
  }
  return count;
}

TEST_P(BatchSignal, LeavesWholeFilesAndNoTemporary) {
  const SignalCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> fresh = BatchArgs(dir / "new");
  ASSERT_EQ(RunRender(fresh).exitCode, 0);
  std::uintmax_t oldSize = 0;
  if (c.overOldFiles) {
    std::vector<std::string> earlier = BatchArgs(dir / "old");
    earlier.insert(earlier.end(), {"--format", "22050,8,1"});
    ASSERT_EQ(RunRender(earlier).exitCode, 0);
    oldSize = std::filesystem::file_size(dir / "old" / "random-5-1.wav");
    std::filesystem::copy(dir / "old", dir / "batch");
  }

  std::vector<std::string> args = BatchArgs(dir / "batch");
  std::vector<std::string> launcher;
  if (c.noTmpfile) launcher = WithoutTmpfile();
  std::vector<char*> argv;
  for (std::string& arg : launcher) argv.push_back(arg.data());
  argv.push_back(const_cast<char*>(KIVORA_RENDER_PATH));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // A shell's background job ignores SIGINT; the program must see it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // SIGQUIT would leave a core file.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ASSERT_EQ(::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Written(dir / "batch", oldSize) < 50 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(child, c.signal);
  int status = 0;
  ASSERT_TRUE(WaitWithin(child, std::chrono::seconds(30), status)) << "the batch did not end after the signal";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before the signal; status " << status;
  EXPECT_EQ(WTERMSIG(status), c.signal);

  EXPECT_EQ(Temporaries(dir / "batch"), std::set<std::string>{});
  int written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "batch")) {
    const std::string name = entry.path().filename();
    const Bytes now = ReadBytes(entry.path());
    const bool isNew = now == ReadBytes(dir / "new" / name);
    written += isNew ? 1 : 0;
    EXPECT_TRUE(isNew || (c.overOldFiles && now == ReadBytes(dir / "old" / name))) << name << " is torn";
  }
  EXPECT_GE(written, 50);
  EXPECT_LT(written, kBatchSize) << "the signal came after the batch";
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchSignal,
                         ::testing::Values(SignalCase{"InterruptNewFiles", SIGINT, false, false},
                                           SignalCase{"TerminateNewFiles", SIGTERM, false, false},
                                           SignalCase{"KillNewFiles", SIGKILL, false, false},
                                           SignalCase{"InterruptOverOldFiles", SIGINT, true, false},
                                           SignalCase{"TerminateOverOldFiles", SIGTERM, true, false},
                                           SignalCase{"HangUpNewFilesWithoutTmpfile", SIGHUP, false, true},
                                           SignalCase{"QuitNewFilesWithoutTmpfile", SIGQUIT, false, true},
                                           SignalCase{"BrokenPipeNewFilesWithoutTmpfile", SIGPIPE, false, true},
                                           SignalCase{"InterruptNewFilesWithoutTmpfile", SIGINT, false, true},
                                           SignalCase{"TerminateNewFilesWithoutTmpfile", SIGTERM, false, true},
                                           SignalCase{"HangUpOverOldFilesWithoutTmpfile", SIGHUP, true, true},
                                           SignalCase{"QuitOverOldFilesWithoutTmpfile", SIGQUIT, true, true},
                                           SignalCase{"TerminateOverOldFilesWithoutTmpfile", SIGTERM, true, true}),
                         test_support::CaseName());

}  // namespace
}  // namespace kivora::cli
