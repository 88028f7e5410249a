/*
 * Checks that an Ogg stream's serial number can be replaced without spoiling the file, and that a
 * serial derived from text is repeatable. VorbisFile encodes a fixed tone through libsndfile into
 * a Memory, and the tests rewrite those bytes with SetOggSerial, then compare them or decode them
 * again. Input that is refused must come back unchanged.
 */
#include "mastering/ogg_pages.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace kivora::mastering {
namespace {

// A real Ogg Vorbis file from libsndfile, written into memory.
struct Memory {
  // These functions are static because libsndfile calls them through plain function pointers and
  // hands back the Memory as p. The object therefore has to outlive the SNDFILE that uses it.
  std::vector<std::uint8_t> bytes;
  sf_count_t at = 0;
  static Memory& Of(void* p) { return *static_cast<Memory*>(p); }
  static sf_count_t Length(void* p) { return static_cast<sf_count_t>(Of(p).bytes.size()); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* p) {
    Memory& m = Of(p);
    m.at = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m.at + offset : Length(p) + offset;
    return m.at;
  }
  static sf_count_t Read(void* out, sf_count_t count, void* p) {
    Memory& m = Of(p);
    // Clamps to what is left, and to 0 when the position is past the end: with 100 bytes, position
    // 90 and count 20, it reads 10.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, Length(p) - m.at));
    std::memcpy(out, m.bytes.data() + m.at, static_cast<std::size_t>(n));
    m.at += n;
    return n;
  }
  static sf_count_t Write(const void* in, sf_count_t count, void* p) {
    Memory& m = Of(p);
    // Grows only when the write runs past the end, so writing after a seek back overwrites bytes
    // without cutting off those that follow.
    if (static_cast<std::size_t>(m.at + count) > m.bytes.size()) m.bytes.resize(static_cast<std::size_t>(m.at + count));
    std::memcpy(m.bytes.data() + m.at, in, static_cast<std::size_t>(count));
    m.at += count;
    return count;
  }
  static sf_count_t Tell(void* p) { return Of(p).at; }
};

std::vector<std::uint8_t> VorbisFile() {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SF_VIRTUAL_IO io{&Memory::Length, &Memory::Seek, &Memory::Read, &Memory::Write, &Memory::Tell};
  Memory memory;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  // An EXPECT is used because ASSERT macros return void and cannot stand in a function with a
  // result. The empty vector returned on failure then stops callers at their size checks.
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return {};
  std::vector<float> tone(44100);
  for (std::size_t n = 0; n < tone.size(); ++n) tone[n] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(n)));
  sf_write_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
  // Closing writes out what the encoder still holds, so the bytes are complete only after this
  // call.
  sf_close(file);
  return memory.bytes;
}

std::uint32_t SerialOfFirstPage(const std::vector<std::uint8_t>& b) {
  // An Ogg page header stores the serial at bytes 14 to 17, lowest byte first: 0x1234abcd lies
  // there as cd ab 34 12. The caller must make sure that at least 18 bytes exist.
  return static_cast<std::uint32_t>(b[14]) | static_cast<std::uint32_t>(b[15]) << 8 |
         static_cast<std::uint32_t>(b[16]) << 16 | static_cast<std::uint32_t>(b[17]) << 24;
}

TEST(SetOggSerial, TheEncodersOwnSerialGivesTheEncodersOwnBytes) {
  // The checksums we compute are the ones libogg wrote.
  std::vector<std::uint8_t> bytes = VorbisFile();
  ASSERT_GT(bytes.size(), 100u);
  const std::vector<std::uint8_t> original = bytes;
  ASSERT_TRUE(SetOggSerial(bytes, SerialOfFirstPage(bytes)));
  EXPECT_EQ(bytes, original);
}

TEST(SetOggSerial, TwoEncodingsBecomeTheSameBytes) {
  std::vector<std::uint8_t> first = VorbisFile();
  std::vector<std::uint8_t> second = VorbisFile();
  // The serial and checksum fields have fixed widths, so rewriting them can make two files equal
  // only if their lengths already match.
  ASSERT_EQ(first.size(), second.size());
  ASSERT_TRUE(SetOggSerial(first, 0x1234abcd));
  ASSERT_TRUE(SetOggSerial(second, 0x1234abcd));
  EXPECT_EQ(first, second);
  EXPECT_EQ(SerialOfFirstPage(first), 0x1234abcdu);
  // And a reader still takes it.
  SF_VIRTUAL_IO io{&Memory::Length, &Memory::Seek, &Memory::Read, &Memory::Write, &Memory::Tell};
  Memory memory{first, 0};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.frames, 44100);
  sf_close(file);
}

TEST(SetOggSerial, RefusesWhatIsNotWholePagesOfOneStream) {
  const std::vector<std::uint8_t> good = VorbisFile();
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> notOgg = good;
  notOgg[0] = 'X';
  std::vector<std::uint8_t> twoStreams = good;
  twoStreams.insert(twoStreams.end(), good.begin(), good.end());
  twoStreams[good.size() + 14] ^= 1;  // the second copy's first page has another serial
  // Each case is copied because SetOggSerial edits its argument. In "two streams" a whole valid
  // copy comes first, so rewriting pages before checking them all would show up as changed bytes.
  for (Case c : {Case{"cut", cut}, Case{"not ogg", notOgg}, Case{"two streams", twoStreams}, Case{"empty", {}}}) {
    const std::vector<std::uint8_t> before = c.bytes;
    EXPECT_FALSE(SetOggSerial(c.bytes, 7)) << c.name;
    EXPECT_EQ(c.bytes, before) << c.name;
  }
}

TEST(SerialFor, DependsOnTheTextOnly) {
  EXPECT_EQ(SerialFor("--template 木琴"), SerialFor("--template 木琴"));
  EXPECT_NE(SerialFor("--template 木琴"), SerialFor("--template 鉄"));
  EXPECT_EQ(SerialFor(""), 2166136261u);
}

}  // namespace
}  // namespace kivora::mastering
