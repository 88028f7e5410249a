// FileSet, the batch's writer: nothing a name shows changes before Commit,
// Commit puts every file in place whole, a failure is one file's alone, and
// a set dropped before Commit leaves the folder as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/errors.h"
#include "io/file_writer.h"
#include "support/folder_snapshot.h"
#include "support/scratch_dir.h"

namespace kivora::io {
namespace {

using test_support::Bytes;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::Snapshot;
using test_support::WriteBytes;

// Runs FileSet against real files in scratch folders, staging contents with Add and comparing what
// the folder shows before and after Commit. The number given to Add along with a file identifies
// it in the failures Commit returns. Contents are built from a key, so a file that received
// another's bytes is noticed, and counting the folder's entries at the end reveals leftover
// temporaries. Other tests cover modes, hard links, refused paths, a name taken over meanwhile,
// and several threads sharing one set.
Bytes Content(std::size_t key, std::size_t length) { return Bytes(length, static_cast<std::uint8_t>(key * 7 + 1)); }

// A folder of files: "old-K" exists before the set (content 0xEE), "new-K" not.
struct Folder {
  ScratchDir dir;
  std::vector<std::filesystem::path> paths;
  explicit Folder(int count) {
    for (int k = 0; k < count; ++k) {
      // Odd numbers exist beforehand: a count of 4 gives new-0, old-1, new-2 and old-3. The number
      // in a name is also its index in `paths`, and the tests use it as the file's key.
      const std::string name = (k % 2 ? "old-" : "new-") + std::to_string(k) + ".wav";
      paths.push_back(dir / name);
      if (k % 2) WriteBytes(paths.back(), Bytes(5, 0xEE));
    }
  }
};

TEST(FileSet, NamesKeepTheirOldFilesUntilCommitThenHoldTheWholeNewOnes) {
  Folder folder(8);
  const auto before = Snapshot(folder.dir.path());
  FileSet set;
  for (std::size_t k = 0; k < folder.paths.size(); ++k) set.Add(folder.paths[k], Content(k, 1000 + k), k);
  EXPECT_EQ(set.Pending(), folder.paths.size());
  // Where the file system has no unnamed files the new ones wait under
  // hidden temporary names; the set's own names must not have changed.
  auto during = Snapshot(folder.dir.path());
  std::erase_if(during, [](const auto& entry) { return entry.first.starts_with(".kivora-"); });
  EXPECT_EQ(during, before) << "a name changed before Commit";
  EXPECT_TRUE(set.Commit().empty());
  EXPECT_EQ(set.Pending(), 0u);
  for (std::size_t k = 0; k < folder.paths.size(); ++k) EXPECT_EQ(ReadBytes(folder.paths[k]), Content(k, 1000 + k));
  EXPECT_EQ(Snapshot(folder.dir.path()).size(), folder.paths.size()) << "a temporary was left";
}

TEST(FileSet, DroppedBeforeCommitChangesNothing) {
  Folder folder(6);
  const auto before = Snapshot(folder.dir.path());
  {
    // The inner scope destroys the set before the snapshot is taken, so the comparison also covers
    // what its destructor cleans up.
    FileSet set;
    for (std::size_t k = 0; k < folder.paths.size(); ++k) set.Add(folder.paths[k], Content(k, 300), k);
  }
  EXPECT_EQ(Snapshot(folder.dir.path()), before);
}

TEST(FileSet, ReplacedFileKeepsItsModeAsWriteFileAtomicallyGives) {
  ScratchDir dir;
  const auto path = dir / "kept.wav";
  WriteBytes(path, Bytes(3, 1));
  // chmod sets the mode regardless of the umask. A replacement file is a new inode with a mode of
  // its own, so 0640 survives only if it is carried over.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  FileSet set;
  set.Add(path, Bytes(9, 2), 0);
  EXPECT_TRUE(set.Commit().empty());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits, which st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(path), Bytes(9, 2));
}

TEST(FileSet, FileWithAnotherHardLinkIsWrittenInPlaceAtOnce) {
  ScratchDir dir;
  const auto path = dir / "linked.wav";
  WriteBytes(path, Bytes(4, 1));
  // Putting a new file under one name would separate the two links. The contents therefore go into
  // the shared file during Add, which is why nothing is pending and the other name shows the new
  // bytes before Commit.
  ASSERT_EQ(::link(path.c_str(), (dir / "other.wav").c_str()), 0);
  FileSet set;
  set.Add(path, Bytes(6, 3), 0);
  EXPECT_EQ(set.Pending(), 0u);
  EXPECT_EQ(ReadBytes(dir / "other.wav"), Bytes(6, 3)) << "both names are the one file, rewritten";
  EXPECT_TRUE(set.Commit().empty());
}

// What Add refuses at once, the rest of the set being committed.
struct AddRefusal {
  // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*make)(const std::filesystem::path&);
  const char* reason;
};

class FileSetAddRefusal : public testing::TestWithParam<AddRefusal> {};

TEST_P(FileSetAddRefusal, ThrowsForThatFileAloneAndTheRestIsCommitted) {
  const AddRefusal& c = GetParam();
  ScratchDir dir;
  c.make(dir / "refused");
  FileSet set;
  // One file goes in before the refused one and one after it, so the test shows that the exception
  // neither loses earlier work nor blocks later additions.
  set.Add(dir / "a.wav", Bytes(2, 5), 0);
  try {
    set.Add(dir / "refused", Bytes(2, 6), 1);
    ADD_FAILURE() << "no WriteError";
  } catch (const WriteError& error) {
    EXPECT_NE(error.Reason().find(c.reason), std::string::npos) << error.what();
  }
  set.Add(dir / "b.wav", Bytes(2, 7), 2);
  EXPECT_TRUE(set.Commit().empty());
  EXPECT_EQ(ReadBytes(dir / "a.wav"), Bytes(2, 5));
  EXPECT_EQ(ReadBytes(dir / "b.wav"), Bytes(2, 7));
}

// The link's target is its own file name, resolved in the same folder, so following it never ends.
// The first two reasons are the system's texts for EISDIR and ELOOP.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FileSetAddRefusal,
    testing::Values(AddRefusal{"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
                               "Is a directory"},
                    AddRefusal{"link_loop",
                               [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
                               "Too many levels of symbolic links"},
                    AddRefusal{"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                               "not a regular file"}),
    [](const testing::TestParamInfo<AddRefusal>& row) { return std::string(row.param.name); });

TEST(FileSet, NameChangedBeforeCommitFailsThatFileOnlyAndKeepsTheNewcomer) {
  Folder folder(4);  // old-1 and old-3 exist
  FileSet set;
  for (std::size_t k = 0; k < folder.paths.size(); ++k) set.Add(folder.paths[k], Content(k, 50), k);
  // Another program puts its own file at old-1 meanwhile.
  const auto intruder = folder.dir / "intruder";
  // Written under another name and then renamed, so that old-1 becomes a different file rather
  // than the same one with new contents.
  WriteBytes(intruder, Bytes(7, 0x42));
  std::filesystem::rename(intruder, folder.paths[1]);
  const auto failures = set.Commit();
  ASSERT_EQ(failures.size(), 1u);
  // This 1 is the number passed to Add for old-1, not a position in the failure list.
  EXPECT_EQ(failures[0].first, 1u);
  EXPECT_EQ(failures[0].second, "the name changed while it was being written");
  EXPECT_EQ(ReadBytes(folder.paths[1]), Bytes(7, 0x42));
  for (std::size_t k : {0u, 2u, 3u}) EXPECT_EQ(ReadBytes(folder.paths[k]), Content(k, 50));
  EXPECT_EQ(Snapshot(folder.dir.path()).size(), folder.paths.size()) << "a temporary was left";
}

TEST(FileSet, ThreadsAddAndCommitTogether) {
  ScratchDir dir;
  FileSet set;
  std::vector<std::thread> threads;
  std::vector<std::vector<std::pair<std::size_t, std::string>>> failures(4);
  // Each thread writes only to its own slot of `failures`, which is never resized, so the slots
  // need no lock. `t` is captured by value because the loop changes it while threads run.
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = t * 100; k < t * 100 + 100; ++k) {
        set.Add(dir / ("f-" + std::to_string(k)), Content(k, 64 + k), k);
        // Commits fall between other threads' additions and may put their files in place too. A
        // failure can thus reach a thread that did not add the file, and all four lists have to be
        // checked.
        if (k % 16 == 0) {
          auto some = set.Commit();
          failures[t].insert(failures[t].end(), some.begin(), some.end());
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Picks up what was added after the last commit inside the threads, for example files 97 to 99
  // of the first one.
  EXPECT_TRUE(set.Commit().empty());
  for (const auto& some : failures) EXPECT_TRUE(some.empty());
  // The fill byte repeats every 256 keys, so 0 and 256 both give 1, but their lengths of 64 and
  // 320 still tell them apart.
  for (std::size_t k = 0; k < 400; ++k) EXPECT_EQ(ReadBytes(dir / ("f-" + std::to_string(k))), Content(k, 64 + k)) << k;
  EXPECT_EQ(Snapshot(dir.path()).size(), 400u);
}

}  // namespace
}  // namespace kivora::io
