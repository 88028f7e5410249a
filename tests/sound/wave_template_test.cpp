/*
 * Runs WaveTemplateReader against files written into a scratch directory. ReadWaveFormat takes a
 * 20-byte start and 16 bytes of format fields, then walks from chunk to chunk until it meets a
 * "data" header. A good read sets the data length and keeps the file open just past that header. A
 * rejected start gives an empty record, keeps the earlier data length and leaves the handle at
 * byte 20. A file that cannot be read through throws TemplateError, keeps the data length and ends
 * with no open handle.
 */
#include "sound/template_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <thread>

#include "audio/errors.h"
#include "wave_fixtures.h"

namespace kivora::sound {
namespace {

using fixtures::Bytes;
using fixtures::k16BitStereo44100;
using fixtures::k8BitMono22050;
using fixtures::Riff;
using fixtures::RiffStart;
using fixtures::ScratchDir;
using fixtures::TemplateFile;
using fixtures::WriteBytes;

// D left by an earlier successful read, so a rejected header shows that it
// keeps D.
constexpr std::int32_t kEarlierD = 777;

// A file image and the state one read of it must leave behind. In rejected rows record is unused,
// d is kEarlierD and the handle stands at 20.
struct ReadCase {
  const char* name;
  Bytes bytes;
  bool accepted;
  WaveFormat record;      // expected when accepted
  std::int32_t d;         // expected D after the read
  std::int64_t handleAt;  // offset of the kept handle
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// The reader copies the six fields as they stand, even a tag that CheckDeviceFormat refuses. The
// last two members are 0 because the file gives the reader nothing for them.
const WaveFormat kOddValues{0xFFFE, 6, 0xFFFFFFFF, 7, 0, 24, 0, 0};

// Overwrites the first bytes in place, so every later offset stays the same. The image must be at
// least as long as the id.
Bytes WithFirstId(Bytes bytes, std::string_view id) {
  std::copy(id.begin(), id.end(), bytes.begin());
  return bytes;
}

// The length must not exceed the size of the image.
Bytes Prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// The handle offset is 20 for the start, 16 for the fields and 8 for the data header, 44 in all,
// plus whatever is skipped between. A chunk of 25 takes 8 + 25 + 1 pad byte, so the handle ends at
// 44 + 34 = 78, the same as for a chunk of 26. A chunk of size 0 or less adds just its own header,
// giving 52.
std::vector<ReadCase> ReadCases() {
  const WaveFormat f = k8BitMono22050;
  // An odd format chunk of 17 ends at 20 + 17 + 1 = 38, so its handle stands at 46; the pad byte
  // is skipped whatever its value. The LIST chunk of 8144 ends at 36 + 8 + 8144 = 8188, which puts
  // the data header at bytes 8188 to 8195, on both sides of 8192.
  return {
      {"Canonical44ByteHeader", TemplateFile(f, 22050, 22050), true, f, 22050, 44},
      {"FormatChunkOf18SkipsItsExtraBytes",
       RiffStart("fmt ", 18).Fields(f).U16(22).Chunk("data", 100).Fill(100).bytes, true, f, 100, 46},
      {"OddFormatChunkSkipsItsPadByte",
       RiffStart("fmt ", 17).Fields(f).Fill(1).Fill(1, 0xEE).Chunk("data", 5).Fill(5).bytes, true, f, 5, 46},
      {"OtherChunkOf26IsSkipped",
       RiffStart().Fields(f).Chunk("LIST", 26).Fill(26, 'x').Chunk("data", 300).bytes, true, f, 300, 78},
      // Without the pad the next header would start one byte early.
      {"OddChunkOf25IsSkippedWithItsPad",
       RiffStart().Fields(f).Chunk("junk", 25).Fill(25, 'd').Fill(1, 0).Chunk("data", 9).bytes, true, f, 9, 78},
      {"FirstChunkIdIsNotExamined", RiffStart("LIST", 16).Fields(f).Chunk("data", 64).bytes, true, f, 64, 44},
      {"FirstChunkNamedDataIsStillTheFormatChunk",
       RiffStart("data", 16).Fields(f).Chunk("data", 12).bytes, true, f, 12, 44},
      {"ZeroSizeChunkSkipsNothing",
       RiffStart().Fields(f).Chunk("junk", 0).Chunk("data", 10).bytes, true, f, 10, 52},
      {"NegativeSizeChunkSkipsNothing",
       RiffStart().Fields(f).Chunk("junk", -4).Chunk("data", 10).bytes, true, f, 10, 52},
      // The reader takes the file in blocks of some kilobytes; a header that
      // straddles 8 KiB is read across two of them.
      {"ChunkHeaderAcrossReadBlocks",
       RiffStart().Fields(f).Chunk("LIST", 8144).Fill(8144, 'L').Chunk("data", 77).Fill(77).bytes, true, f, 77, 8196},
      {"DataChunkOfSizeZero", TemplateFile(f, 0), true, f, 0, 44},
      {"NegativeDataSizeIsKeptAsRead", TemplateFile(f, -1), true, f, -1, 44},
      {"FormatValuesAreNotChecked", TemplateFile(kOddValues, 4), true, kOddValues, 4, 44},
      {"LowerCaseRiffIsRejected", WithFirstId(TemplateFile(f, 100), "riff"), false, {}, kEarlierD, 20},
      {"OtherFirstFourBytesAreRejected", WithFirstId(TemplateFile(f, 100), "RIFX"), false, {}, kEarlierD, 20},
      {"FormTypeOtherThanWaveIsRejected",
       Riff{}.Id("RIFF").U32(0).Id("AVI ").Chunk("fmt ", 16).Fields(f).Chunk("data", 4).bytes, false, {}, kEarlierD,
       20},
      {"FirstChunkOf15IsRejected", RiffStart("fmt ", 15).Fields(f).Chunk("data", 4).bytes, false, {}, kEarlierD, 20},
      {"NegativeFirstChunkSizeIsRejected",
       RiffStart("fmt ", INT32_MIN).Fields(f).Chunk("data", 4).bytes, false, {}, kEarlierD, 20},
      // A rejected header needs no more than its 20 bytes.
      {"RejectedHeaderNeedsOnlyTwentyBytes", RiffStart("fmt ", 3).bytes, false, {}, kEarlierD, 20},
  };
}

class ReadWaveFormatCase : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadWaveFormatCase, GivesRecordDataLengthAndHandlePosition) {
  const ReadCase& c = GetParam();
  ScratchDir dir;
  const auto path = dir / "wav.wav";
  // The file does not exist yet, so making a reader must not depend on it.
  WaveTemplateReader reader(path);
  WriteBytes(path, TemplateFile(k8BitMono22050, kEarlierD));
  reader.ReadWaveFormat();
  // The rows that expect kEarlierD mean nothing unless this first read has set it, so the test
  // stops here if it has not.
  ASSERT_EQ(reader.DataLength(), kEarlierD);

  // The reader still holds its handle from the first read, and the second must give the new
  // content all the same.
  WriteBytes(path, c.bytes);
  const WaveFormat record = reader.ReadWaveFormat();
  EXPECT_EQ(record, c.accepted ? c.record : WaveFormat{});
  // Stays 0 even for the format chunk of 18, where the file has 22 in the two bytes after the six
  // fields.
  EXPECT_EQ(record.extraSize, 0);
  EXPECT_EQ(record.extra, 0u);
  EXPECT_EQ(reader.DataLength(), c.d);
  EXPECT_EQ(reader.RejectReason().empty(), c.accepted) << reader.RejectReason();
  // A rejected header is a result and not an error: the file stays open, unlike after a
  // TemplateError.
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.HandleOffset(), c.handleAt);
}

INSTANTIATE_TEST_SUITE_P(Templates, ReadWaveFormatCase, ::testing::ValuesIn(ReadCases()),
                         fixtures::CaseName());

// With no good read before it, the data length keeps its starting value of 0. The reject reason
// has to quote the size that was found, 15.
TEST(ReadWaveFormat, RejectedHeaderBeforeAnyReadKeepsDAtZero) {
  ScratchDir dir;
  WriteBytes(dir / "wav.wav", RiffStart("fmt ", 15).Fields(k8BitMono22050).Chunk("data", 4).bytes);
  WaveTemplateReader reader(dir / "wav.wav");
  EXPECT_EQ(reader.ReadWaveFormat(), WaveFormat{});
  EXPECT_EQ(reader.DataLength(), 0);
  EXPECT_NE(reader.RejectReason().find("15"), std::string::npos) << reader.RejectReason();
}

// A file that stops too soon, and the words with which the message must say where.
struct EndsEarlyCase {
  const char* name;
  Bytes bytes;
  const char* where;
  friend void PrintTo(const EndsEarlyCase& c, std::ostream* os) { *os << c.name; }
};

// The row with half a data header holds the id and 2 of the 4 size bytes, and an id without its
// full size does not count as a data chunk. The 40000 zero bytes read as 5000 empty chunks, well
// below the limit of 65536, so there it is the end of the file that stops the walk.
std::vector<EndsEarlyCase> EndsEarlyCases() {
  const WaveFormat f = k8BitMono22050;
  return {
      {"EmptyFile", {}, "inside its 20-byte RIFF header"},
      {"InsideTheHeader", Prefix(TemplateFile(f, 4), 19), "inside its 20-byte RIFF header"},
      {"InsideTheFormatFields", Prefix(TemplateFile(f, 4), 30), "inside the 16 bytes of its format fields"},
      {"NoDataChunk", RiffStart().Fields(f).Chunk("LIST", 4).Fill(4).bytes, "before a \"data\" chunk"},
      {"InsideADataChunkHeader", RiffStart().Fields(f).Id("data").U16(4).bytes, "before a \"data\" chunk"},
      // Sizes that point far past the end are skipped by seeking and end the
      // walk at once; nothing of that size is read or allocated.
      {"HugeFormatChunk", RiffStart("fmt ", INT32_MAX).Fields(f).Chunk("data", 4).bytes, "before a \"data\" chunk"},
      {"HugeOtherChunk", RiffStart().Fields(f).Chunk("LIST", INT32_MAX).Chunk("data", 4).bytes,
       "before a \"data\" chunk"},
      {"OnlyZeroSizeChunks", RiffStart().Fields(f).Fill(8 * 5000).bytes, "before a \"data\" chunk"},
      {"OnlyNegativeSizeChunks", [&] {
         Riff r = RiffStart().Fields(f);
         // A negative size moves the walk on by the 8 header bytes alone, so these 100 chunks end
         // at byte 36 + 800 = 836, the end of the file.
         for (int k = 0; k < 100; ++k) r.Chunk("junk", -1);
         return r.bytes;
       }(),
       "before a \"data\" chunk"},
  };
}

class ReadWaveFormatEndsEarly : public ::testing::TestWithParam<EndsEarlyCase> {};

TEST_P(ReadWaveFormatEndsEarly, ThrowsNamingTheFileAndWhereItEnded) {
  const EndsEarlyCase& c = GetParam();
  ScratchDir dir;
  const auto path = dir / "wav.wav";
  // A good read comes first, so that the checks at the end can tell a kept data length from one
  // never set, and a closed handle from one never opened.
  WriteBytes(path, TemplateFile(k8BitMono22050, kEarlierD));
  WaveTemplateReader reader(path);
  reader.ReadWaveFormat();

  WriteBytes(path, c.bytes);
  try {
    reader.ReadWaveFormat();
    FAIL() << "no error";
  } catch (const TemplateError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    // The message gives the real size of the file, even where a chunk's stated size points far
    // beyond it.
    EXPECT_NE(message.find("ends at byte " + std::to_string(c.bytes.size())), std::string::npos) << message;
    EXPECT_NE(message.find(c.where), std::string::npos) << message;
  }
  EXPECT_EQ(reader.DataLength(), kEarlierD);
  EXPECT_FALSE(reader.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Templates, ReadWaveFormatEndsEarly, ::testing::ValuesIn(EndsEarlyCases()),
                         fixtures::CaseName());

// Large files made sparse with ftruncate: a header, a run of zeros (a chain
// of empty chunks eight bytes apart) and maybe a chunk far out. The walk ends
// at the file's end or at its chunk limit, and still finds a data chunk that
// lies beyond 2 GB.
struct LargeCase {
  const char* name;
  Bytes head;            // from offset 0
  std::int64_t size;     // the file's size; zeros after the head
  std::int64_t tailAt;   // where `tail` goes, when it is not empty
  Bytes tail;
  const char* error;     // part of the TemplateError, or nullptr when the read succeeds
  std::int32_t d;        // when it succeeds
  std::int64_t handleAt;
  friend void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }
};

// The shift is done in 64 bits, and so are products such as 64 * kGiB, which an int could not
// hold.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// Gives back plain bytes, so callers wrap the result in a Riff again to add more chunks.
Bytes EmptyChunks(Riff r, int count) {
  for (int k = 0; k < count; ++k) r.Chunk("junk", 0);
  return r.bytes;
}

// The data chunk counts towards the limit of 65536. After 65535 empty chunks it is the last one
// examined, and the handle stands at 36 + 65536 * 8 = 524324; after one more empty chunk it is no
// longer reached.
std::vector<LargeCase> LargeCases() {
  const WaveFormat f = k8BitMono22050;
  const Bytes header = RiffStart().Fields(f).bytes;  // 36 bytes, no chunk after the format chunk
  // The LIST header ends at 36 + 8 = 44. INT32_MAX is odd, so a pad byte follows its contents and
  // the next header starts at 2147483692, an offset that does not fit in 32 signed bits.
  const std::int64_t beyond2GiB = 36 + 8 + std::int64_t{INT32_MAX} + 1;
  // In a run of zeros each 8 bytes read as an empty chunk, and 2 GiB hold 268435456 of them. The
  // limit ends the walk after the first 524288 bytes of the run, so 64 GiB take no longer than 2.
  return {
      {"Sparse2GiBRunOfZeros", header, 2 * kGiB, 0, {}, "among its first 65536 chunks", 0, 0},
      {"Sparse64GiBRunOfZeros", header, 64 * kGiB, 0, {}, "among its first 65536 chunks", 0, 0},
      {"Canonical44ByteHeaderThen64GiBOfZeros", TemplateFile(f, 22050), 64 * kGiB, 0, {}, nullptr, 22050, 44},
      {"DataAfter65535EmptyChunks", Riff{EmptyChunks(RiffStart().Fields(f), 65535)}.Chunk("data", 10).bytes, 0, 0,
       {}, nullptr, 10, 36 + 65536 * 8},
      {"DataAfter65536EmptyChunksIsPastTheLimit",
       Riff{EmptyChunks(RiffStart().Fields(f), 65536)}.Chunk("data", 10).bytes, 0, 0, {},
       "among its first 65536 chunks", 0, 0},
      {"DataChunkBeyond2GiB", RiffStart().Fields(f).Chunk("LIST", INT32_MAX).bytes, beyond2GiB + 8, beyond2GiB,
       Riff{}.Chunk("data", 500).bytes, nullptr, 500, beyond2GiB + 8},
      {"ChunkReachingPastTheEndOf1GiB", RiffStart().Fields(f).Chunk("LIST", INT32_MAX).Chunk("data", 4).bytes,
       kGiB, 0, {}, "ends at byte 1073741824, before a \"data\" chunk", 0, 0},
  };
}

// ftruncate lengthens the file with zeros that need not be stored, so on a file system with sparse
// files even 64 GiB cost little space.
void WriteSparse(const std::filesystem::path& path, const LargeCase& c) {
  WriteBytes(path, c.head);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A size of 0 leaves the file as long as its head.
  if (c.size > 0) {
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0) << std::strerror(errno);
  }
  if (!c.tail.empty()) {
    // The tail is an 8-byte data header that ends exactly at the size set above: the read needs
    // the header and none of the 500 bytes it announces.
    ASSERT_EQ(::pwrite(fd, c.tail.data(), c.tail.size(), static_cast<off_t>(c.tailAt)),
              static_cast<ssize_t>(c.tail.size()));
  }
  ::close(fd);
}

class ReadWaveFormatLarge : public ::testing::TestWithParam<LargeCase> {};

TEST_P(ReadWaveFormatLarge, EndsAtTheFilesEndOrTheChunkLimit) {
  const LargeCase& c = GetParam();
  ScratchDir dir;
  const auto path = dir / "wav.wav";
  WriteBytes(path, TemplateFile(k8BitMono22050, kEarlierD));
  WaveTemplateReader reader(path);
  reader.ReadWaveFormat();
  // Replaces the content under a reader that already holds a handle and a data length.
  WriteSparse(path, c);

  if (c.error == nullptr) {
    EXPECT_EQ(reader.ReadWaveFormat(), k8BitMono22050);
    EXPECT_EQ(reader.DataLength(), c.d);
    EXPECT_EQ(reader.HandleOffset(), c.handleAt);
    return;
  }
  try {
    reader.ReadWaveFormat();
    FAIL() << "no error";
  } catch (const TemplateError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.error), std::string::npos) << message;
  }
  // Reaching the chunk limit leaves the reader as an early end of file does: the old data length,
  // and no open handle.
  EXPECT_EQ(reader.DataLength(), kEarlierD);
  EXPECT_FALSE(reader.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Templates, ReadWaveFormatLarge, ::testing::ValuesIn(LargeCases()), fixtures::CaseName());

// Every prefix of a file with an odd first chunk, an odd other chunk and a
// data chunk: an error until the data chunk's header is complete, the full
// record from there on.
TEST(ReadWaveFormat, EveryPrefixGivesAnErrorOrTheRecord) {
  // The format chunk has 19 bytes, 16 of fields and 3 more, then a pad byte; LIST has 5 and a pad
  // byte. Cuts can therefore fall inside fields, extra bytes, contents, pads and headers.
  const Bytes full = RiffStart("fmt ", 19)
                         .Fields(k16BitStereo44100)
                         .Fill(3, 0xAB)
                         .Fill(1, 0)
                         .Chunk("LIST", 5)
                         .Fill(5, 'L')
                         .Fill(1, 0)
                         .Chunk("data", 6)
                         .Fill(6, 7)
                         .bytes;
  // Offset 62: the start with the first chunk header, the padded format chunk, the LIST chunk with
  // header and pad, and the data header.
  const std::size_t dataContents = 20 + 20 + 14 + 8;
  ScratchDir dir;
  const auto path = dir / "wav.wav";
  WaveTemplateReader reader(path);
  // The lengths must rise. Each failing prefix then comes before the first good read, which is why
  // the data length can be expected to be 0 throughout the failures.
  for (std::size_t length = 0; length <= full.size(); ++length) {
    WriteBytes(path, Prefix(full, length));
    if (length < dataContents) {
      EXPECT_THROW(reader.ReadWaveFormat(), TemplateError) << "prefix of " << length << " bytes";
      EXPECT_EQ(reader.DataLength(), 0);
    } else {
      // From 62 bytes on the record is complete, even while some or all of the 6 data bytes are
      // still absent.
      EXPECT_EQ(reader.ReadWaveFormat(), k16BitStereo44100) << "prefix of " << length << " bytes";
      EXPECT_EQ(reader.DataLength(), 6);
      EXPECT_EQ(reader.HandleOffset(), static_cast<std::int64_t>(dataContents));
    }
  }
}

TEST(ReadWaveFormat, ReplacedTemplateTakesEffectAtTheNextRead) {
  ScratchDir dir;
  const auto path = dir / "wav.wav";
  WaveTemplateReader reader(path);
  WriteBytes(path, TemplateFile(k8BitMono22050, 22050));
  EXPECT_EQ(reader.ReadWaveFormat(), k8BitMono22050);

  // Renamed over the old file: the kept handle still points at the old one,
  // so the next read must open the path again.
  WriteBytes(dir / "new.wav", TemplateFile(k16BitStereo44100, 1000));
  std::filesystem::rename(dir / "new.wav", path);
  EXPECT_EQ(reader.ReadWaveFormat(), k16BitStereo44100);
  EXPECT_EQ(reader.DataLength(), 1000);

  WriteBytes(path, TemplateFile(k8BitMono22050, 500));  // rewritten in place
  EXPECT_EQ(reader.ReadWaveFormat(), k8BitMono22050);
  EXPECT_EQ(reader.DataLength(), 500);
}

TEST(ReadWaveFormat, MissingTemplateNamesFileAndReason) {
  ScratchDir dir;
  WaveTemplateReader reader(dir / "wav.wav");
  try {
    reader.ReadWaveFormat();
    FAIL() << "no error";
  } catch (const TemplateError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find((dir / "wav.wav").string()), std::string::npos) << message;
    // The system's text for ENOENT, which tells a missing file from one that is there but cannot
    // be used.
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  }
  EXPECT_FALSE(reader.IsOpen());
  // Without an open file the offset is -1, which no real position can be.
  EXPECT_EQ(reader.HandleOffset(), -1);
}

TEST(ReadWaveFormat, DirectoryIsNotATemplate) {
  ScratchDir dir;
  // Linux lets a directory be opened for reading, so a successful open alone does not show that
  // the path is a file.
  std::filesystem::create_directory(dir / "wav.wav");
  WaveTemplateReader reader(dir / "wav.wav");
  // EXPECT_THROW checks the type but gives no access to the message. The inner catch looks at the
  // text and throws the same error on for the outer check.
  EXPECT_THROW(
      {
        try {
          reader.ReadWaveFormat();
        } catch (const TemplateError& error) {
          EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
          throw;
        }
      },
      TemplateError);
}

// A FIFO without a writer would block an ordinary open for ever. The read
// runs on a thread; should it block, the test opens the writing end so the
// thread can finish, and fails.
TEST(ReadWaveFormat, FifoIsRefusedWithoutWaiting) {
  ScratchDir dir;
  const auto path = dir / "wav.wav";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  WaveTemplateReader reader(path);
  // The thread hands its outcome back as a string, so the comparison is made on the test's own
  // thread. It uses reader by reference, which must therefore outlive it.
  auto read = std::async(std::launch::async, [&reader] {
    try {
      reader.ReadWaveFormat();
      return std::string("no error");
    } catch (const TemplateError& error) {
      return std::string(error.what());
    }
  });
  // Ten seconds is only the point at which the read counts as blocked; a read that refuses at once
  // makes the wait end at once.
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // With O_NONBLOCK this open fails when no reader is waiting, so it cannot block the test in
    // turn.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    read.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "ReadWaveFormat blocked on a FIFO";
  }
  EXPECT_NE(read.get().find("not a regular file"), std::string::npos);
}

// Counts the entries of /proc/self/fd, so it works on Linux only. The descriptor that lists the
// directory is counted too, but equally in every call, so only differences between two counts have
// a meaning.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

TEST(ReadWaveFormat, KeepsOneHandleAndLeaksNone) {
  ScratchDir dir;
  const auto good = dir / "good.wav";
  const auto truncated = dir / "truncated.wav";
  WriteBytes(good, TemplateFile(k8BitMono22050, 22050));
  // Ends after the format fields with no data chunk, so each read opens the file and then throws.
  WriteBytes(truncated, RiffStart().Fields(k8BitMono22050).bytes);
  // Taken before either reader exists, as the base for the later counts.
  const std::size_t before = OpenDescriptors();
  {
    WaveTemplateReader reader(good);
    WaveTemplateReader failing(truncated);
    // Twenty rounds let a descriptor lost per read add up, on the good path as well as on the
    // failing one.
    for (int k = 0; k < 20; ++k) {
      reader.ReadWaveFormat();
      EXPECT_THROW(failing.ReadWaveFormat(), TemplateError);
    }
    // The one extra descriptor belongs to the good reader, which replaces its handle on each read;
    // the failing one holds none after its throw.
    EXPECT_EQ(OpenDescriptors(), before + 1);
    reader.CloseTemplate();
    EXPECT_EQ(OpenDescriptors(), before);
    // Opens the file again after CloseTemplate, so the reader is destroyed with a handle in hand
    // and the last count shows that the destructor closes it.
    reader.ReadWaveFormat();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace kivora::sound
