/*
 * Checks how samples become the bytes of a WAVE file and how those bytes reach the disk. The
 * encoder tests compare images in memory, and the saving tests write into a ScratchDir, then
 * compare file contents and directory entries, so that a leftover temporary shows up as an extra
 * name. The encoder also supplies the expected bytes for some of the saving tests. Failures must
 * arrive as WriteError with the path and the reason in the message. Two guard classes change
 * process-wide state (the umask, the file size limit and a signal handler) and put it back at the
 * end of their scope.
 */
#include "audio/wav_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <numeric>
#include <ostream>
#include <string>

#include "audio/errors.h"
#include "audio/wave_template.h"
#include "wave_fixtures.h"

namespace kivora::audio {
namespace {

using fixtures::Bytes;
using fixtures::k16BitStereo44100;
using fixtures::k8BitMono22050;
using fixtures::ReadBytes;
using fixtures::ScratchDir;
using fixtures::WriteBytes;

// Byte i holds (i + 1) mod 256, since the counter is a uint8_t and wraps from 255 to 0. Neighbours
// differ, so data shifted by a byte fails a comparison that constant filling would pass.
Bytes Ramp(std::size_t length) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

TEST(EncodeWaveFile, FormatChunkOf16ThenDataWithPadByte) {
  const WaveFormat format{1, 2, 8000, 32000, 4, 16, 0, 0};
  // The RIFF size 40 is 4 for 'WAVE', 8 + 16 for the format chunk, 8 for the data chunk's header,
  // 3 samples and 1 pad byte. The data size stays 3, without the pad. Numbers are little-endian:
  // 8000 is 0x1F40, stored as 0x40, 0x1F.
  const Bytes expected = {
      'R', 'I', 'F', 'F', 40,  0,   0,   0,   'W',  'A',  'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
      1,   0,   2,   0,   0x40, 0x1F, 0, 0,   0x00, 0x7D, 0,   0,   4,   0,   16,  0,
      'd', 'a', 't', 'a', 3,   0,   0,   0,   1,    2,    3,   0,
  };
  EXPECT_EQ(EncodeWaveFile(format, Bytes{1, 2, 3}), expected);
}

TEST(EncodeWaveFile, EvenDataHasNoPad) {
  const Bytes image = EncodeWaveFile(kDefaultWaveFormat, Bytes(4, 128));
  // Fatal, because the lines below index into the image. 44 header bytes and 4 samples make 48.
  ASSERT_EQ(image.size(), 48u);
  EXPECT_EQ(image[4], 40);  // RIFF size = file size - 8
  EXPECT_EQ(image[40], 4);  // data size
}

struct RoundTripCase {
  const char* name;
  WaveFormat format;
  std::size_t length;
  // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
  // bytes of the struct.
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class WriteWaveFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A saved file serves as wav.wav: the reader finds the same format, D = the
// data length and the samples right after the 44-byte header.
TEST_P(WriteWaveFileRoundTrip, ReadsBackAsTemplate) {
  const RoundTripCase& c = GetParam();
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  const Bytes data = Ramp(c.length);
  WriteWaveFile(path, c.format, data);

  WaveTemplateReader reader(path);
  EXPECT_EQ(reader.ReadWaveFormat(), c.format);
  EXPECT_EQ(reader.DataLength(), static_cast<std::int32_t>(c.length));
  EXPECT_EQ(reader.HandleOffset(), 44);

  const Bytes file = ReadBytes(path);
  // An odd length takes one more byte in the file: 11025 samples bytes give 44 + 11025 + 1 =
  // 11070.
  const std::size_t pad = c.length % 2;
  ASSERT_EQ(file.size(), 44 + c.length + pad);
  // The top byte is made unsigned before its shift, because a promoted int shifted by 24 could
  // reach the sign bit. The lower three fit in an int.
  const std::uint32_t riffSize = file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
  EXPECT_EQ(riffSize, file.size() - 8);
  EXPECT_EQ(Bytes(file.begin() + 44, file.begin() + 44 + static_cast<std::ptrdiff_t>(c.length)), data);
  if (pad != 0) {
    EXPECT_EQ(file.back(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteWaveFileRoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", kDefaultWaveFormat, 0},
                                           RoundTripCase{"OddOneSecond", kDefaultWaveFormat, 11025},
                                           RoundTripCase{"EvenOneSecond", k8BitMono22050, 22050},
                                           RoundTripCase{"SixteenBitStereo", k16BitStereo44100, 44100},
                                           RoundTripCase{"SixteenBitStereoOdd", k16BitStereo44100, 10001}),
                         fixtures::CaseName());

TEST(WriteWaveFile, ReplacesALongerFileWhole) {
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  // The old file is far longer than the new one of 54 bytes, so overwriting it without cutting it
  // off would leave a tail of 0xAA.
  WriteBytes(path, Bytes(5000, 0xAA));
  WriteWaveFile(path, kDefaultWaveFormat, Bytes(10, 128));
  EXPECT_EQ(ReadBytes(path), EncodeWaveFile(kDefaultWaveFormat, Bytes(10, 128)));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"saved.wav"});
}

// umask sets the new mask and returns the old one in a single call, so the constructor saves and
// changes at once. Copying is deleted because each copy would restore the mask again.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(saved_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t saved_;
};

TEST(WriteWaveFile, NewFileHasMode0666LessTheUmask) {
  ScratchDir dir;
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    // Lives for one pass of the loop, so the mask is restored before the next one and also when
    // the ASSERT below leaves the test.
    const UmaskGuard guard(mask);
    const auto path = dir / ("mode-" + std::to_string(mask) + ".wav");
    WriteWaveFile(path, kDefaultWaveFormat, Bytes(2, 128));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The & 07777 drops the file type bits from st_mode. Umask 022 must give 0644, 027 gives 0640
    // and 0 gives 0666; a temporary created as 0600 and renamed unchanged would fail here.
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
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
    // EFBIG, which the code under test can report.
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

TEST(WriteWaveFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  ScratchDir dir;
  const auto path = dir / "saved.wav";
  const Bytes old = EncodeWaveFile(kDefaultWaveFormat, Bytes(100, 1));
  WriteBytes(path, old);
  try {
    // The new file would need 44 + 22050 bytes, so it cannot fit in 1000. The limit is declared
    // inside the try block, so unwinding lifts it before the handler runs.
    const FileSizeLimit limit(1000);
    WriteWaveFile(path, kDefaultWaveFormat, Bytes(22050, 128));
    FAIL() << "no error";
  } catch (const WriteError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"saved.wav"});
}

struct FailureCase {
  const char* name;
  const char* target;  // inside the scratch directory, which holds "file" and "folder/inside"
  // Text that must occur somewhere in the error message, not the whole message.
  const char* reason;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class WriteWaveFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteWaveFileFailure, ThrowsWithPathAndReasonAndChangesNothing) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  WriteBytes(dir / "file", Bytes{1, 2, 3});
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "folder" / "inside", Bytes{4});
  // Opening a FIFO for writing normally blocks until a reader comes, and there is none here, so a
  // writer that simply opened the target would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto target = dir / c.target;
  try {
    WriteWaveFile(target, kDefaultWaveFormat, Bytes(64, 128));
    FAIL() << "no error";
  } catch (const WriteError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // Only top-level names are compared, so the file within the folder is read separately below. The
  // extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"file", "folder", "fifo"}));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_EQ(ReadBytes(dir / "file"), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir / "folder" / "inside"), Bytes{4});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WriteWaveFileFailure,
    ::testing::Values(FailureCase{"ParentIsAFile", "file/saved.wav", "Not a directory"},
                      FailureCase{"ParentDoesNotExist", "missing/saved.wav", "No such file or directory"},
                      FailureCase{"TargetIsADirectory", "folder", "Is a directory"},
                      // Renaming over it would put a file in place of the node.
                      FailureCase{"TargetIsAFifo", "fifo", "not a regular file"}),
    fixtures::CaseName());

TEST(WriteWaveFile, ThroughASymbolicLinkReplacesTheFileAndKeepsTheLink) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sounds");
  WriteBytes(dir / "sounds" / "real.wav", Bytes(100, 0xAA));
  // The relative link target is resolved from the link's own folder, not from the working
  // directory.
  std::filesystem::create_symlink("sounds/real.wav", dir / "link.wav");
  WriteWaveFile(dir / "link.wav", kDefaultWaveFormat, Bytes(6, 128));
  // A rename onto the link's path itself would have put a regular file here and left real.wav with
  // its old bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.wav"));
  EXPECT_EQ(ReadBytes(dir / "sounds" / "real.wav"), EncodeWaveFile(kDefaultWaveFormat, Bytes(6, 128)));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"link.wav", "sounds"}));
}

TEST(WriteFileAtomically, WritesTheBytesAsGiven) {
  ScratchDir dir;
  // 301 bytes run past the wrap, so every byte value occurs, and the odd length would reveal an
  // added pad byte.
  const Bytes bytes = Ramp(301);
  WriteFileAtomically(dir / "raw.u8", bytes);
  EXPECT_EQ(ReadBytes(dir / "raw.u8"), bytes);
}

}  // namespace
}  // namespace kivora::audio
