// The registry and program-start layers: GetKeyValue's reading rules, the
// order in which StartSysInfo tries its sources, the Linux registry's one
// answer, and starting a real program without a shell.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/program_start.h"
#include "platform/registry.h"
#include "platform/sys_info.h"
#include "platform/system_registry.h"
#include "ui_fakes.h"

namespace kivora::platform {
namespace {

using ui::testing::FakeFileProbe;
using ui::testing::FakeLauncher;
using ui::testing::FakeRegistry;
using ui::testing::ScratchDir;

constexpr std::string_view kKey = "SOFTWARE\\Test";

// textBefore is what the caller's string holds on entry. It tells a text that was emptied from one
// that was left alone.
struct ValueCase {
  const char* name;
  std::optional<FakeRegistry::Value> stored;  // nullopt: no such value
  std::string textBefore;
  bool found;
  std::string textAfter;
};

// Strings with embedded NULs carry an explicit length, since a plain literal would stop at the
// first one. The double word is read from its last byte to its first, each in hex without a
// leading zero: ff, 00, 1a, 05 give FF, 0, 1A, 5 and so FF01A5. A value of 1024 bytes still fits
// and one of 1025 does not. An unhandled type counts as found, though the text stays as it was.
const ValueCase kValues[] = {
    {"StringLosesItsTerminatingNul", FakeRegistry::Value{kRegSz, std::string("C:\\x.exe\0", 9)}, "old", true,
     "C:\\x.exe"},
    {"StringWithoutNulKeepsEveryCharacter", FakeRegistry::Value{kRegSz, "C:\\x.exe"}, "old", true, "C:\\x.exe"},
    {"OnlyOneNulIsDropped", FakeRegistry::Value{kRegSz, std::string("ab\0\0", 4)}, "", true, std::string("ab\0", 3)},
    {"EmptyString", FakeRegistry::Value{kRegSz, std::string("\0", 1)}, "old", true, ""},
    {"DoubleWordLastByteFirstInHex", FakeRegistry::Value{kRegDword, std::string("\x05\x1a\x00\xff", 4)}, "", true,
     "&hFF01A5"},
    {"OtherTypeLeavesTheText", FakeRegistry::Value{3, "\x01\x02"}, "kept", true, "kept"},
    {"ExactlyTheBufferSize", FakeRegistry::Value{kRegSz, std::string(1024, 'a')}, "", true, std::string(1024, 'a')},
    {"MoreThanTheBufferIsNotFound", FakeRegistry::Value{kRegSz, std::string(1025, 'a')}, "old", false, ""},
    {"MissingValueIsNotFound", std::nullopt, "old", false, ""},
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class GetKeyValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(GetKeyValueTest, ReadsByTheRules) {
  const ValueCase& c = GetParam();
  FakeRegistry registry;
  // Indexing creates the key without any values, so the last row tests a missing value under an
  // existing key. A missing key has its own test below.
  registry.keys[std::string(kKey)];
  if (c.stored) registry.keys[std::string(kKey)]["V"] = *c.stored;
  std::string text = c.textBefore;
  EXPECT_EQ(GetKeyValue(registry, RegistryRoot::LocalMachine, kKey, "V", text), c.found);
  EXPECT_EQ(text, c.textAfter);
  EXPECT_EQ(registry.openKeys, 0) << "the key is closed in every case";
  // Reading only: write rights would fail for every user without them.
  ASSERT_EQ(registry.accessMasks.size(), 1u);
  EXPECT_EQ(registry.accessMasks[0], 0x20019u);
}

INSTANTIATE_TEST_SUITE_P(Values, GetKeyValueTest, ::testing::ValuesIn(kValues),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(GetKeyValue, AMissingKeyIsNotFoundAndEmptiesTheText) {
  // No key is created here, so opening fails before any value is read. The caller sees the same
  // result as for a missing value.
  FakeRegistry registry;
  std::string text = "old";
  EXPECT_FALSE(GetKeyValue(registry, RegistryRoot::LocalMachine, kKey, "V", text));
  EXPECT_EQ(text, "");
}

// StartSysInfo's order of attempts.
struct AttemptCase {
  const char* name;
  std::optional<std::string> pathValue;      // "PATH" of the tool's key
  std::optional<std::string> locationValue;  // "MSINFO" of the shared-tools key
  bool toolFileExists;
  bool launcherFails;
  bool registryThrows;
  bool started;
  std::vector<std::string> keysOpened;
  std::vector<std::string> filesAsked;
  std::vector<std::string> programsStarted;
};

// Defined ahead of kAttempts, which copies both strings. Within one file such objects are
// initialised from top to bottom, so the order matters.
const std::string kToolKey(kSysInfoKey);
const std::string kLocationKey(kSysInfoLocationKey);

// The path value is started as it stands, without asking whether the file exists. The location
// only names a folder: the tool's file name is appended, the probe is asked, and the result is
// started if it is there. Once a path was found, a failed start ends the search even with a usable
// location. A registry that throws gives false and no exception reaches the caller.
const AttemptCase kAttempts[] = {
    {"PathValueStartsAndLocationIsNotRead", std::string("C:\\Tools\\msinfo32.exe\0", 22), "C:\\Shared", true, false,
     false, true, {kToolKey}, {}, {"C:\\Tools\\msinfo32.exe"}},
    {"LocationWithTheToolFile", std::nullopt, std::string("C:\\Shared\0", 10), true, false, false, true,
     {kToolKey, kLocationKey}, {"C:\\Shared\\MSINFO32.EXE"}, {"C:\\Shared\\MSINFO32.EXE"}},
    {"LocationWithoutTheToolFile", std::nullopt, "C:\\Shared", false, false, false, false, {kToolKey, kLocationKey},
     {"C:\\Shared\\MSINFO32.EXE"}, {}},
    {"NeitherKey", std::nullopt, std::nullopt, false, false, false, false, {kToolKey, kLocationKey}, {}, {}},
    {"PathThatCannotStartDoesNotFallBack", "C:\\missing.exe", "C:\\Shared", true, true, false, false, {kToolKey}, {},
     {}},
    {"RegistryError", "C:\\Tools\\msinfo32.exe", std::nullopt, false, false, true, false, {kToolKey}, {}, {}},
};

void PrintTo(const AttemptCase& c, std::ostream* out) { *out << c.name; }

class StartSysInfoTest : public ::testing::TestWithParam<AttemptCase> {};

TEST_P(StartSysInfoTest, TriesItsSourcesInOrder) {
  const AttemptCase& c = GetParam();
  FakeRegistry registry;
  FakeFileProbe files;
  FakeLauncher launcher;
  // Each key exists only when its row has a value, so the row without either one tests keys that
  // cannot be opened.
  if (c.pathValue) registry.keys[kToolKey]["PATH"] = {kRegSz, *c.pathValue};
  if (c.locationValue) registry.keys[kLocationKey]["MSINFO"] = {kRegSz, *c.locationValue};
  if (c.toolFileExists) files.existing.push_back("C:\\Shared\\MSINFO32.EXE");
  launcher.fail = c.launcherFails;
  registry.throwOnOpen = c.registryThrows;

  EXPECT_EQ(StartSysInfo(registry, files, launcher), c.started);
  // The fakes record every request, and whole lists are compared. An extra attempt fails just as a
  // missing or misplaced one does.
  EXPECT_EQ(registry.opened, c.keysOpened);
  EXPECT_EQ(files.asked, c.filesAsked);
  EXPECT_EQ(launcher.started, c.programsStarted);
}

INSTANTIATE_TEST_SUITE_P(Orders, StartSysInfoTest, ::testing::ValuesIn(kAttempts),
                         [](const auto& row) { return std::string(row.param.name); });

// A folder of fake executables standing in for PATH.
class SystemRegistryTest : public ::testing::Test {
 protected:
  // Returns the full path, which the tests compare with the registry's answer. The same folder can
  // be used for several programs.
  std::string MakeProgram(const std::string& folder, const std::string& name, bool executable = true) {
    const std::filesystem::path directory = dir.path() / folder;
    std::filesystem::create_directories(directory);
    const std::filesystem::path program = directory / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // mode is set.
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), executable ? 0755 : 0644);
    return program.string();
  }
  // The result is dropped on purpose: GetKeyValue empties the text when nothing is found, so an
  // empty string means no tool.
  std::string Lookup(SystemRegistry& registry) {
    std::string text;
    GetKeyValue(registry, RegistryRoot::LocalMachine, kSysInfoKey, kSysInfoValue, text);
    return text;
  }
  ScratchDir dir;
};

TEST_F(SystemRegistryTest, AnswersWithTheFirstToolOnThePath) {
  const std::string hardinfo = MakeProgram("a", "hardinfo");
  const std::string hardinfo2 = MakeProgram("b", "hardinfo2");
  MakeProgram("a", "kinfocenter");
  const std::string path = (dir.path() / "a").string() + ":" + (dir.path() / "b").string();
  SystemRegistry registry(path);
  EXPECT_EQ(Lookup(registry), hardinfo2);  // the preferred tool, wherever it lies on the path
  // The list sets the preference. Both tools lie in the same folder, so only the order of the
  // names can decide for hardinfo.
  SystemRegistry withoutHardinfo2(path, {"hardinfo", "kinfocenter"});
  EXPECT_EQ(Lookup(withoutHardinfo2), hardinfo);
}

TEST_F(SystemRegistryTest, SkipsFilesThatCannotRun) {
  MakeProgram("a", "hardinfo2", false);
  const std::string kinfocenter = MakeProgram("b", "kinfocenter");
  // The doubled colon puts an empty entry between the folders. The search has to get past it, and
  // past the file without execute rights, to reach the second folder.
  SystemRegistry registry((dir.path() / "a").string() + "::" + (dir.path() / "b").string());
  EXPECT_EQ(Lookup(registry), kinfocenter);
}

TEST_F(SystemRegistryTest, KnowsNothingElse) {
  // A tool is present, so the refusals below come from the key, the value name or the rights asked
  // for, not from a failed search.
  MakeProgram("a", "hardinfo");
  SystemRegistry registry((dir.path() / "a").string());
  std::string text;
  EXPECT_FALSE(GetKeyValue(registry, RegistryRoot::LocalMachine, kSysInfoLocationKey, kSysInfoLocationValue, text));
  EXPECT_FALSE(GetKeyValue(registry, RegistryRoot::LocalMachine, kSysInfoKey, "OTHER", text));
  EXPECT_EQ(registry.OpenKey(RegistryRoot::LocalMachine, kSysInfoKey, kKeyRead | kKeySetValue), nullptr);
  EXPECT_NE(registry.OpenKey(RegistryRoot::LocalMachine, kSysInfoKey, kKeyRead), nullptr);
  // The scratch folder itself holds just the subfolder, so no tool is found. The key then does not
  // exist at all, rather than existing without a value.
  SystemRegistry empty(dir.path().string());
  EXPECT_EQ(empty.OpenKey(RegistryRoot::LocalMachine, kSysInfoKey, kKeyRead), nullptr);
}

TEST_F(SystemRegistryTest, StartSysInfoFallsThroughToTheMessageWithoutATool) {
  SystemRegistry registry(dir.path().string());
  SystemFileProbe files;
  // A fake, so that a wrong decision would be recorded here instead of starting a real program.
  FakeLauncher launcher;
  EXPECT_FALSE(StartSysInfo(registry, files, launcher));
  EXPECT_TRUE(launcher.started.empty());
}

TEST(SpawnLauncher, StartsTheFileItselfAndDoesNotWait) {
  ScratchDir dir;
  const std::filesystem::path marker = dir.path() / "ran";
  // A name a shell would split or expand: it must reach exec unchanged.
  const std::filesystem::path program = dir.path() / "tool with $HOME; echo";
  // The script sleeps before it leaves its mark, which separates returning early from running at
  // all.
  std::ofstream(program) << "#!/bin/sh\nsleep 1\ntouch '" << marker.string() << "'\n";
  ::chmod(program.c_str(), 0755);
  SpawnLauncher launcher;
  const auto before = std::chrono::steady_clock::now();
  launcher.Start(program.string());
  // The limit lies below the script's one second of sleep, so a launcher that waited for it would
  // exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900)) << "waited for the program";
  // Polls for up to 100 x 50 ms = 5 seconds and stops as soon as the marker appears.
  for (int k = 0; k < 100 && !std::filesystem::exists(marker); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(SpawnLauncher, ReportsAProgramThatCannotStart) {
  ScratchDir dir;
  SpawnLauncher launcher;
  // The failure must reach the caller as an exception from Start itself, although a successful
  // start does not wait for the program.
  EXPECT_THROW(launcher.Start((dir.path() / "missing").string()), LaunchError);
  EXPECT_THROW(launcher.Start(""), LaunchError);
  const std::filesystem::path notExecutable = dir.path() / "plain";
  // A newly created stream file has no execute permission, so it exists but cannot be run.
  std::ofstream(notExecutable) << "text\n";
  EXPECT_THROW(launcher.Start(notExecutable.string()), LaunchError);
}

TEST(SystemFileProbe, CountsOrdinaryVisibleFilesOnly) {
  ScratchDir dir;
  std::ofstream(dir.path() / "MSINFO32.EXE") << "x";
  std::ofstream(dir.path() / ".hidden") << "x";
  SystemFileProbe files;
  EXPECT_TRUE(files.IsOrdinaryFile((dir.path() / "MSINFO32.EXE").string()));
  EXPECT_FALSE(files.IsOrdinaryFile((dir.path() / ".hidden").string()));
  // A folder exists too, but is no file.
  EXPECT_FALSE(files.IsOrdinaryFile(dir.path().string()));
  EXPECT_FALSE(files.IsOrdinaryFile((dir.path() / "missing").string()));
}

}  // namespace
}  // namespace kivora::platform
