// The conversion and the containers, read back with libsndfile from the
// bytes in memory.
#include "sound_export.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sound/wave_format.h"
#include "options.h"

namespace kivora::cli {
namespace {

using sound::SoundPlan;
using sound::WaveFormat;

// Builds a plan whose buffer is `samplesPerSec` bytes long, with `d` as the data length D.
// `upperBound` is the last index holding data: for six levels at 8000 Hz it is min(8000, 6) - 1 =
// 5, and for d = 0 it would be -1.
SoundPlan Plan(const WaveFormat& format, std::int32_t d) {
  SoundPlan plan;
  plan.format = format;
  // The rate is used as a byte count whatever the format, so only for one-byte frames do these
  // bytes last a second when played as they stand. The 16-bit cases below depend on that
  // difference.
  plan.bufferBytes = static_cast<std::int32_t>(format.samplesPerSec);
  plan.dataLength = d;
  plan.upperBound = std::min(plan.bufferBytes, d) - 1;
  return plan;
}

// One byte per frame, so the byte rate equals the sample rate and `rate` fills both fields.
constexpr WaveFormat EightBitMono(std::uint32_t rate) { return {1, 1, rate, rate, 1, 8, 0, 0}; }

// Holds the same frames twice, interleaved by channel, so a test can compare in whichever scale is
// exact for the format it reads.
struct Decoded {
  // Zeroed because libsndfile wants `format` to be 0 when it opens a file for reading and works
  // out the type itself.
  SF_INFO info{};
  std::vector<int> ints;
  std::vector<float> floats;
  // Frame 3, channel 1 of a stereo file is ints[3 * 2 + 1] = ints[7]. Nothing checks the index, so
  // callers assert the frame and channel counts first.
  int Channel(std::size_t frame, int channel) const {
    return ints[frame * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(channel)];
  }
};

// Callbacks through which libsndfile reads a byte vector as if it were a file. The vector is
// borrowed and `position` is the only state, so reader and vector must both outlive the SNDFILE
// handle.
struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  sf_count_t position = 0;
  static MemoryReader& Of(void* user) { return *static_cast<MemoryReader*>(user); }
  static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes->size()); }
  // The new position is not clamped here, so a seek may land past the end; Read copes with that.
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    MemoryReader& r = Of(user);
    r.position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r.position : Length(user)) + offset;
    return r.position;
  }
  static sf_count_t Read(void* data, sf_count_t count, void* user) {
    MemoryReader& r = Of(user);
    // With 100 bytes, position 90 and count 20 this yields 10. Past the end the difference is
    // negative and clamps to 0, which libsndfile takes as end of file.
    const sf_count_t taken = std::clamp<sf_count_t>(Length(user) - r.position, 0, count);
    // Skipped when nothing is left, since `data() + position` could then point beyond the vector.
    if (taken > 0) std::memcpy(data, r.bytes->data() + r.position, static_cast<std::size_t>(taken));
    r.position += taken;
    return taken;
  }
  // The file is opened with SFM_READ, so nothing is ever stored; the slot is filled to complete
  // the callback table.
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user) { return Of(user).position; }
};

// Every frame, as ints at full 32-bit scale and as floats.
Decoded Decode(const std::vector<std::uint8_t>& bytes) {
  // The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
  SF_VIRTUAL_IO io{&MemoryReader::Length, &MemoryReader::Seek, &MemoryReader::Read, &MemoryReader::Write,
                   &MemoryReader::Tell};
  MemoryReader reader{&bytes};
  Decoded decoded;
  // `reader` comes back to every callback as the `user` pointer, which is how the static functions
  // reach their state.
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &decoded.info, &reader);
  // There is no handle to ask after a failed open, so the null argument fetches the library's last
  // open error. The exception fails the calling test with that text.
  if (file == nullptr) throw std::runtime_error(std::string("libsndfile cannot read it: ") + sf_strerror(nullptr));
  const auto values = static_cast<std::size_t>(decoded.info.frames * decoded.info.channels);
  decoded.ints.resize(values);
  decoded.floats.resize(values);
  const sf_count_t gotInts = sf_readf_int(file, decoded.ints.data(), decoded.info.frames);
  // The int read leaves the position at the end of the sound. Without going back, the float read
  // would return no frames.
  sf_seek(file, 0, SEEK_SET);
  const sf_count_t gotFloats = sf_readf_float(file, decoded.floats.data(), decoded.info.frames);
  sf_close(file);
  // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_EQ(gotInts, decoded.info.frames);
  EXPECT_EQ(gotFloats, decoded.info.frames);
  return decoded;
}

// Takes the arguments by value, so adding the output path leaves a test row's own list unchanged.
// The path is only parsed: the sounds are encoded to memory. The elements are views, so the
// strings behind them must live through the call.
RenderOptions Options(std::vector<std::string_view> args) {
  args.insert(args.end(), {"-o", "x"});
  return ParseArguments(args).options;
}

// The levels 0, 1, 127, 128, 129 and 255, then 128 where D < B leaves room.
const std::vector<std::uint8_t> kLevels{0, 1, 127, 128, 129, 255};

struct LevelCase {
  const char* name;
  std::vector<std::string_view> args;
  int format;  // what libsndfile reads back
  // GoogleTest finds this overload by argument lookup and prints the row's name in a failure
  // message instead of the raw bytes of the struct.
  friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class ExportLevels : public ::testing::TestWithParam<LevelCase> {};

// At the template's own rate nothing is resampled: 128 is zero and every
// level is x - 128 shifted up exactly, on both channels.
TEST_P(ExportLevels, MapsEachByteExactlyWithSilenceAsZero) {
  // D is 6 and the buffer 8000 bytes, so frames 6 to 7999 have no data and must come out as level
  // 128.
  const SoundPlan plan = Plan(EightBitMono(8000), static_cast<std::int32_t>(kLevels.size()));
  const Decoded decoded = Decode(EncodeSound(plan, kLevels, Options(GetParam().args)));
  EXPECT_EQ(decoded.info.format, GetParam().format);
  EXPECT_EQ(decoded.info.samplerate, 8000);
  EXPECT_EQ(decoded.info.frames, 8000);
  ASSERT_EQ(decoded.info.channels, 2);
  // By default libsndfile does not scale a float file up to the integer range, so the int copy is
  // of no use for that row and the float copy is compared.
  const bool isFloat = (GetParam().format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
  for (std::size_t frame = 0; frame < 8000; ++frame) {
    const int level = frame < kLevels.size() ? kLevels[frame] : 128;
    if (isFloat) {
      // Exact equality holds because a whole number divided by 128 has an exact float form: level
      // 129 is 1/128 = 0.0078125.
      ASSERT_EQ(decoded.floats[2 * frame], static_cast<float>(level - 128) / 128) << "frame " << frame;
    } else {
      // Level 0 becomes -128 * 2^24, the lowest 32-bit int, and level 255 becomes 127 * 2^24 =
      // 2130706432, so the product fits at both ends.
      ASSERT_EQ(decoded.Channel(frame, 0), (level - 128) * (1 << 24)) << "frame " << frame;
    }
    ASSERT_EQ(decoded.floats[2 * frame + 1], decoded.floats[2 * frame]) << "frame " << frame;
  }
}

// WAV stores 8-bit samples unsigned and FLAC stores them signed, hence the different subtypes for
// the same width. libsndfile removes the offset when reading, so one expected value serves both.
INSTANTIATE_TEST_SUITE_P(
    Widths, ExportLevels,
    ::testing::Values(LevelCase{"Wav8", {"--format", "8000,8,2"}, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
                      LevelCase{"Wav16", {"--format", "8000,16,2"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                      LevelCase{"Wav24", {"--format", "8000,24,2"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                      LevelCase{"WavFloat", {"--format", "8000,32f,2"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                      LevelCase{"Flac8", {"--format", "8000,8,2", "--container", "flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8},
                      LevelCase{"Flac16", {"--format", "8000,16,2", "--container", "flac"},
                                SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                      LevelCase{"Flac24", {"--format", "8000,24,2", "--container", "flac"},
                                SF_FORMAT_FLAC | SF_FORMAT_PCM_24}),
    [](const auto& row) { return std::string(row.param.name); });

// Resampled: one second stays one second, the signal keeps its place, the
// full-scale levels land near the extremes and the resampler's overshoot is
// clipped, never wrapped.
struct RateCase {
  const char* name;
  std::uint32_t from;
  int to;
  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class ExportResampled : public ::testing::TestWithParam<RateCase> {};

TEST_P(ExportResampled, KeepsDurationLevelsAndTiming) {
  const RateCase& c = GetParam();
  // 0.3 s at 255, 0.3 s at 0, then D ends and 128 fills the rest.
  const auto third = static_cast<std::size_t>(c.from * 3 / 10);
  // The count is an integer division: at 11025 Hz each stretch is 33075 / 10 = 3307 samples, or
  // 0.29995 s. The timing tolerance further down absorbs the lost half sample.
  std::vector<std::uint8_t> samples(third, 255);
  samples.insert(samples.end(), third, 0);
  const SoundPlan plan = Plan(EightBitMono(c.from), static_cast<std::int32_t>(samples.size()));
  const std::string format = std::to_string(c.to) + ",16,2";
  const Decoded decoded = Decode(EncodeSound(plan, samples, Options({"--format", format})));
  ASSERT_EQ(decoded.info.samplerate, c.to);
  ASSERT_EQ(decoded.info.frames, c.to);  // one second
  ASSERT_EQ(decoded.info.channels, 2);

  // Turns a time into an output frame, so one set of times serves every rate: 0.2 s is frame 1600
  // at 8000 Hz and 38400 at 192000 Hz.
  const auto at = [&](double seconds) { return static_cast<std::size_t>(seconds * c.to); };
  // Level 255 as a 16-bit sample is 127 * 256 = 32512; the factor 65536 lifts it to the 32-bit
  // scale of the decoded ints.
  const int high = 127 * 256 * 65536;
  const int low = -128 * 256 * 65536;
  for (std::size_t frame = 0; frame < static_cast<std::size_t>(c.to); ++frame) {
    ASSERT_EQ(decoded.Channel(frame, 1), decoded.Channel(frame, 0)) << frame;
    // Exact division, as a 16-bit sample sits in the upper half of the int with the lower 16 bits
    // zero.
    const int value = decoded.Channel(frame, 0) / 65536;  // 16-bit units
    // Each window stops 0.02 s short of a step, and the first starts 0.02 s in because the sound
    // itself begins with a jump from silence to 255. The resampler rings around steps, so values
    // there are not held to the level.
    if (frame >= at(0.02) && frame < at(0.28)) {
      ASSERT_NEAR(value, 127 * 256, 40) << frame;
    } else if (frame >= at(0.32) && frame < at(0.58)) {
      // One-sided, because the ideal value -32768 is already the lowest a 16-bit sample can take;
      // ringing can only show above it.
      ASSERT_LE(value, -128 * 256 + 40) << frame;
    } else if (frame >= at(0.62)) {
      ASSERT_NEAR(value, 0, 40) << frame;
    }
  }
  // Where the level falls from 255 to 0 the output crosses zero at 0.3 s.
  std::size_t crossing = at(0.2);
  while (crossing < at(0.4) && decoded.Channel(crossing, 0) > 0) ++crossing;
  // Two samples of the slower rate are allowed: from 44100 to 8000 Hz that is 2 / 8000 = 0.00025
  // s. If the signal never falls to zero the search stops at 0.4 s and this check fails.
  EXPECT_NEAR(static_cast<double>(crossing) / c.to, 0.3, 2.0 / std::min<double>(c.from, c.to));
  // The steps ring past full scale; the ringing is clipped at both ends.
  EXPECT_EQ(*std::max_element(decoded.ints.begin(), decoded.ints.end()), high + 255 * 65536);
  // The two ends differ because the 16-bit range is lopsided. Level 255 leaves 255 units of
  // headroom up to 32767, while level 0 is at the bottom already, so the minimum is `low` itself.
  EXPECT_EQ(*std::min_element(decoded.ints.begin(), decoded.ints.end()), low);
}

// Two rows have whole ratios, 4 and 24. The others reduce to 320/147 upwards and 80/441 downwards,
// where output frames rarely coincide with input frames.
INSTANTIATE_TEST_SUITE_P(Rates, ExportResampled,
                         ::testing::Values(RateCase{"Up11025To44100", 11025, 44100},
                                           RateCase{"Up22050To48000", 22050, 48000},
                                           RateCase{"Down44100To8000", 44100, 8000},
                                           RateCase{"Up8000To192000", 8000, 192000}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ConvertedSignal, IsTheBufferAtTheTemplatesRateWhenTheRateIsKept) {
  const SoundPlan plan = Plan(EightBitMono(11025), 3);
  const std::vector<float> signal = ConvertedSignal(plan, std::vector<std::uint8_t>{0, 192, 255}, 11025);
  // The length follows the buffer and not the data: three samples still give a whole second.
  ASSERT_EQ(signal.size(), 11025u);
  EXPECT_EQ(signal[0], -1.0f);
  // (192 - 128) / 128 = 0.5. The divisor is 128 on both sides of zero, so 0 reaches -1 exactly
  // while 255 stops at 127/128.
  EXPECT_EQ(signal[1], 0.5f);
  EXPECT_EQ(signal[2], 127.0f / 128.0f);
  EXPECT_TRUE(std::all_of(signal.begin() + 3, signal.end(), [](float v) { return v == 0.0f; }));
}

// A 16-bit stereo template: the B bytes are still one second of 8-bit
// samples at its rate, not the quarter second the window would play.
TEST(ConvertedSignal, ReadsSixteenBitTemplatesAsEightBitSamples) {
  // As 16-bit stereo the 44100 bytes would last 44100 / 176400 = 0.25 s. Read as one sample per
  // byte they give 44100 values, which is the size asserted below.
  const SoundPlan plan = Plan({1, 2, 44100, 176400, 4, 16, 0, 0}, 44100);
  const std::vector<std::uint8_t> samples(44100, 255);
  const std::vector<float> signal = ConvertedSignal(plan, samples, 44100);
  ASSERT_EQ(signal.size(), 44100u);
  EXPECT_TRUE(std::all_of(signal.begin(), signal.end(), [](float v) { return v == 127.0f / 128.0f; }));
}

// Normalised similarity over the shorter of the two lengths: 1 for the same shape, whatever the
// gain. It does react to delay: a 440 Hz tone at 48000 Hz shifted by 10 samples drops to about
// cos(33°) = 0.84. Silence on either side gives 0/0, a NaN, and fails any greater-than check.
double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    ab += a[k] * b[k];
    aa += a[k] * a[k];
    bb += b[k] * b[k];
  }
  return ab / std::sqrt(aa * bb);
}

// A 440 Hz tone through each container at 48000 Hz stereo.
struct ContainerCase {
  const char* name;
  const char* container;
  int majorFormat;
  // Chooses between exact equality and the correlation threshold.
  bool lossless;
  friend void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }
};

class ExportContainer : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ExportContainer, ReadsBackAsTheSound) {
  std::vector<std::uint8_t> tone(48000);
  for (std::size_t k = 0; k < tone.size(); ++k) {
    // The tone spans 28 to 228, so neither the byte nor a lossy codec's small overshoot comes near
    // full scale.
    tone[k] = static_cast<std::uint8_t>(128 + std::lround(100 * std::sin(2 * M_PI * 440 * static_cast<double>(k) / 48000)));
  }
  // The template's rate equals the requested one, so frame k of the file can be compared directly
  // with byte k.
  const SoundPlan plan = Plan(EightBitMono(48000), 48000);
  const Decoded decoded =
      Decode(EncodeSound(plan, tone, Options({"--format", "48000,16,2", "--container", GetParam().container})));
  // The mask drops the subtype. Vorbis and Opus both live in Ogg and look the same to this check.
  EXPECT_EQ(decoded.info.format & SF_FORMAT_TYPEMASK, GetParam().majorFormat);
  EXPECT_EQ(decoded.info.samplerate, 48000);
  ASSERT_EQ(decoded.info.channels, 2);
  // Lossy containers are held to the exact count too, so padding added by the encoder must not
  // appear as extra frames.
  ASSERT_EQ(decoded.info.frames, 48000);
  std::vector<float> left(48000), right(48000), expected(48000);
  for (std::size_t k = 0; k < 48000; ++k) {
    left[k] = decoded.floats[2 * k];
    right[k] = decoded.floats[2 * k + 1];
    expected[k] = (static_cast<float>(tone[k]) - 128) / 128;
  }
  if (GetParam().lossless) {
    // Every level is a multiple of 1/128, which 16 bits hold exactly, so the vectors can be equal
    // to the last bit.
    EXPECT_EQ(left, expected);
  } else {
    EXPECT_GT(Correlation(left, expected), 0.98);
  }
  // The right channel is never compared with the tone itself; its likeness to the left one stands
  // in for that.
  EXPECT_GT(Correlation(left, right), 0.999);
}

INSTANTIATE_TEST_SUITE_P(Containers, ExportContainer,
                         ::testing::Values(ContainerCase{"Wav", "wav", SF_FORMAT_WAV, true},
                                           ContainerCase{"Flac", "flac", SF_FORMAT_FLAC, true},
                                           ContainerCase{"OggVorbis", "ogg", SF_FORMAT_OGG, false},
                                           ContainerCase{"Opus", "opus", SF_FORMAT_OGG, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Without --format a container holds the template's own frames: the bytes
// the window plays, whatever they mean.
TEST(ExportTemplateFormat, FlacHoldsTheTemplatesFrames) {
  const SoundPlan eight = Plan(EightBitMono(11025), 11025);
  const std::vector<std::uint8_t> samples{0, 128, 255, 7};
  // With no --format there is no conversion to stereo: the 8-bit mono template stays one channel,
  // so ints[k] is frame k.
  const Decoded mono = Decode(EncodeSound(eight, samples, Options({"--container", "flac"})));
  EXPECT_EQ(mono.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8);
  EXPECT_EQ(mono.info.frames, 11025);
  EXPECT_EQ(mono.ints[0], -128 << 24);
  EXPECT_EQ(mono.ints[1], 0);
  EXPECT_EQ(mono.ints[2], 127 << 24);
  // 7 - 128 = -121, which shows the bytes are taken as unsigned levels around 128.
  EXPECT_EQ(mono.ints[3], -121 * (1 << 24));
  // The plan promises 11025 bytes but only four are passed; the fifth frame has to be silence.
  EXPECT_EQ(mono.ints[4], 0);

  // 16-bit stereo, B = 11025 bytes: 2756 whole frames of little-endian pairs.
  const SoundPlan sixteen = Plan({1, 2, 11025, 44100, 4, 16, 0, 0}, 11025);
  // Low byte first: 0x34, 0x12 is 0x1234 on the left and 0xFF, 0xFF is -1 on the right. 11025 / 4
  // leaves one byte over, which makes no frame.
  const Decoded stereo = Decode(EncodeSound(sixteen, std::vector<std::uint8_t>{0x34, 0x12, 0xFF, 0xFF}, Options({"--container", "flac"})));
  EXPECT_EQ(stereo.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  EXPECT_EQ(stereo.info.channels, 2);
  EXPECT_EQ(stereo.info.frames, 2756);
  EXPECT_EQ(stereo.ints[0], 0x1234 << 16);
  EXPECT_EQ(stereo.ints[1], -1 * 65536);
  // The second frame lies past the four bytes given. Silence is zero for 16-bit samples; a fill
  // with 128 would read as 0x8080 here.
  EXPECT_EQ(stereo.ints[2], 0);
}

TEST(ExportTemplateFormat, ContainersThatCannotHoldItAreABadCommandLine) {
  const SoundPlan plan = Plan(EightBitMono(11025), 11025);
  // Opus codes at 8000, 12000, 16000, 24000 or 48000 Hz, so an 11025 Hz template cannot go in
  // unconverted. The next two checks change the rate and the container in turn to show that it is
  // the pair that matters.
  EXPECT_THROW(CheckContainerHoldsTemplate(plan, Options({"--container", "opus"})), UsageError);
  EXPECT_NO_THROW(CheckContainerHoldsTemplate(Plan(EightBitMono(48000), 48000), Options({"--container", "opus"})));
  EXPECT_NO_THROW(CheckContainerHoldsTemplate(plan, Options({"--container", "flac"})));
}

}  // namespace
}  // namespace kivora::cli

namespace kivora::cli {
namespace {

double PeakDbfs(const Decoded& decoded) {
  double peak = 0.0;
  for (const float x : decoded.floats) peak = std::max(peak, std::fabs(static_cast<double>(x)));
  return 20.0 * std::log10(peak);
}

// --gain scales before resampling: at the kept rate every level is the
// ungained level times the factor, rounded once.
TEST(ExportGain, ScalesEveryLevelBeforeQuantising) {
  const SoundPlan plan = Plan(EightBitMono(8000), static_cast<std::int32_t>(kLevels.size()));
  // Starts at a value the sound cannot be expected to produce, so the zero checked below shows
  // that EncodeSound wrote the count.
  std::size_t clipped = 99;
  const Decoded half = Decode(EncodeSound(plan, kLevels, Options({"--format", "8000,24,1", "--gain", "-6.02"}), &clipped));
  EXPECT_EQ(clipped, 0u);
  const double factor = std::pow(10.0, -6.02 / 20.0);
  for (std::size_t k = 0; k < kLevels.size(); ++k) {
    // The signal is single precision, as the resampler takes it.
    const auto level = static_cast<float>((kLevels[k] - 128) / 128.0 * factor);
    // 8388608 is 2^23, full scale for 24 bits. Level 0 becomes about -0.50003 and so about
    // -4194594. Under the default rounding mode halves go to the even neighbour, and the encoder
    // has to agree on that.
    const double expected = std::nearbyint(level * 8388608.0);
    // The 24-bit sample fills the upper bits of the int, so dividing by 256 recovers it without a
    // remainder.
    EXPECT_EQ(half.ints[k] / 256, static_cast<int>(expected)) << "level " << int{kLevels[k]};
  }
}

// Samples past full scale are clipped in the file and counted, each channel's:
// +6 dB doubles 0, 1 and 255 past full scale.
TEST(ExportGain, CountsTheSamplesPastFullScale) {
  const SoundPlan plan = Plan(EightBitMono(8000), static_cast<std::int32_t>(kLevels.size()));
  for (const std::string_view width : {"8000,16,2", "8000,32f,2", "8000,8,2"}) {
    std::size_t clipped = 0;
    const Decoded loud = Decode(EncodeSound(plan, kLevels, Options({"--format", width, "--gain", "6.03"}), &clipped));
    // The factor is about 2.002, which takes 0, 1 and 255 to about -2.002, -1.986 and 1.986. Three
    // levels on two channels make 6; 127 and 129 stay near 0.016 in size.
    EXPECT_EQ(clipped, 6u) << width;
    // The float row is left out because its int copy is not scaled to the 32-bit range.
    if (width != "8000,32f,2") {
      EXPECT_EQ(loud.Channel(0, 0), INT32_MIN) << width;
    }
  }
}

struct NormCase {
  const char* name;
  std::vector<std::string_view> args;
  double peak;  // dBFS
  friend void PrintTo(const NormCase& c, std::ostream* os) { *os << c.name; }
};

class ExportNorm : public ::testing::TestWithParam<NormCase> {};

// The steps of kLevels, resampled, ring past full scale; --norm brings the
// peak to its level with nothing clipped.
TEST_P(ExportNorm, PeaksAtTheLevelWithNothingClipped) {
  std::vector<std::uint8_t> samples(2000, 255);
  samples.insert(samples.end(), 2000, 0);
  const SoundPlan plan = Plan(EightBitMono(11025), static_cast<std::int32_t>(samples.size()));
  std::size_t clipped = 0;
  // A first run without --norm has to clip. If it did not, the zero count after normalising would
  // prove nothing.
  EncodeSound(plan, samples, Options({"--format", "48000,16,1"}), &clipped);
  ASSERT_GT(clipped, 0u);
  std::vector<std::string_view> args = GetParam().args;
  args.insert(args.end(), {"--format", "48000,16,1"});
  // `clipped` still holds the first run's count, so the zero below also shows that each call sets
  // it afresh.
  const Decoded decoded = Decode(EncodeSound(plan, samples, Options(args), &clipped));
  EXPECT_EQ(clipped, 0u);
  EXPECT_NEAR(PeakDbfs(decoded), GetParam().peak, 0.01);
}

// A bare --norm aims at -1 dBFS. The row with 20 dB of gain still ends at -3, so the peak is
// measured after the gain has been applied.
INSTANTIATE_TEST_SUITE_P(Levels, ExportNorm,
                         ::testing::Values(NormCase{"DefaultMinusOne", {"--norm"}, -1.0},
                                           NormCase{"Given", {"--norm=-12.5"}, -12.5},
                                           NormCase{"AfterGain", {"--gain", "20", "--norm=-3"}, -3.0},
                                           NormCase{"FullScale", {"--norm=0"}, 0.0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ExportNorm, LeavesSilenceSilent) {
  const std::vector<std::uint8_t> silence(100, 128);
  const SoundPlan plan = Plan(EightBitMono(8000), 100);
  // The peak of silence is 0 and no finite factor lifts that to -1 dBFS, so normalising has to
  // leave the zeros as they are.
  const Decoded decoded = Decode(EncodeSound(plan, silence, Options({"--format", "8000,16,1", "--norm"})));
  EXPECT_TRUE(std::all_of(decoded.ints.begin(), decoded.ints.end(), [](int v) { return v == 0; }));
}

}  // namespace
}  // namespace kivora::cli

namespace kivora::cli {
namespace {

struct TemplateContainerCase {
  const char* name;
  std::string_view container;
  int format;
  friend void PrintTo(const TemplateContainerCase& c, std::ostream* os) { *os << c.name; }
};

class ExportTemplateContainer : public ::testing::TestWithParam<TemplateContainerCase> {};

// The 11025 frames of the default 8-bit mono template, an odd count, in each
// lossless container: no frame more (libsndfile counts AIFF's pad byte as
// one), no frame less, every level kept.
TEST_P(ExportTemplateContainer, HoldsEveryFrameExactly) {
  const SoundPlan eight = Plan(EightBitMono(11025), 11025);
  std::vector<std::uint8_t> samples(11025);
  // 7 is odd, so k * 7 modulo 256 passes through every byte value once in each run of 256 frames:
  // frame 37 holds 259 - 256 = 3.
  for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<std::uint8_t>(k * 7);
  const Decoded decoded = Decode(EncodeSound(eight, samples, Options({"--container", GetParam().container})));
  EXPECT_EQ(decoded.info.format, GetParam().format);
  // An ASSERT, since the loop below indexes the decoded ints by the number of samples and would
  // run past a shorter result.
  ASSERT_EQ(decoded.info.frames, 11025);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    ASSERT_EQ(decoded.ints[k], (samples[k] - 128) * (1 << 24)) << "frame " << k;
  }
}

// W64 keeps 8-bit samples unsigned as WAV does, while the other four report signed ones. The
// levels read back are the same either way.
INSTANTIATE_TEST_SUITE_P(
    Containers, ExportTemplateContainer,
    ::testing::Values(TemplateContainerCase{"Aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
                      TemplateContainerCase{"Au", "au", SF_FORMAT_AU | SF_FORMAT_PCM_S8},
                      TemplateContainerCase{"Caf", "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_S8},
                      TemplateContainerCase{"W64", "w64", SF_FORMAT_W64 | SF_FORMAT_PCM_U8},
                      TemplateContainerCase{"Flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8}),
    [](const auto& row) { return std::string(row.param.name); });

// Odd frame counts in every lossless container, for every channel count
// and width: the template's own frames (8-bit stereo, 16-bit mono and
// stereo, each with an odd count) and converted ones, no frame more or less
// and every level kept.
struct OddFramesCase {
  const char* name;
  std::string_view container;
  friend void PrintTo(const OddFramesCase& c, std::ostream* os) { *os << c.name; }
};

class ExportOddFrames : public ::testing::TestWithParam<OddFramesCase> {};

// Bytes 11, 48, 85 and so on, modulo 256. The odd step reaches all 256 values and makes neighbours
// differ, so a lost, doubled or swapped byte shows up as a wrong level.
std::vector<std::uint8_t> Pattern(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t k = 0; k < length; ++k) bytes[k] = static_cast<std::uint8_t>(k * 37 + 11);
  return bytes;
}

TEST_P(ExportOddFrames, TemplateFramesOfEveryShape) {
  const std::string container(GetParam().container);
  // The rate is also the buffer size in bytes, so each was picked to give an odd frame count:
  // 11030 / 2 = 5515, 11026 / 2 = 5513, 11028 / 4 = 2757, and 11025 for one-byte frames.
  const struct {
    WaveFormat format;
    std::int64_t frames;
  } shapes[] = {
      {{1, 2, 11030, 22060, 2, 8, 0, 0}, 5515},
      {{1, 1, 11026, 22052, 2, 16, 0, 0}, 5513},
      {{1, 2, 11028, 44112, 4, 16, 0, 0}, 2757},
      {{1, 1, 11025, 11025, 1, 8, 0, 0}, 11025},
  };
  for (const auto& shape : shapes) {
    const std::string what = container + " " + std::to_string(shape.format.channels) + "x" +
                             std::to_string(shape.format.bitsPerSample);
    const SoundPlan plan = Plan(shape.format, static_cast<std::int32_t>(shape.format.samplesPerSec));
    const std::vector<std::uint8_t> bytes = Pattern(shape.format.samplesPerSec);
    const Decoded decoded = Decode(EncodeSound(plan, bytes, Options({"--container", container})));
    ASSERT_EQ(decoded.info.frames, shape.frames) << what;
    ASSERT_EQ(decoded.info.channels, shape.format.channels) << what;
    const std::size_t values = static_cast<std::size_t>(shape.frames) * shape.format.channels;
    for (std::size_t k = 0; k < values; ++k) {
      // 16-bit values are rebuilt low byte first, and the cast restores the sign: bytes 4 and 5
      // are 159 and 196, together 50335, which as a signed sample is -15201.
      const int expected = shape.format.bitsPerSample == 8
                               ? (bytes[k] - 128) * (1 << 24)
                               : static_cast<std::int16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)) * 65536;
      ASSERT_EQ(decoded.ints[k], expected) << what << ", value " << k;
    }
  }
}

TEST_P(ExportOddFrames, ConvertedFramesOfEveryWidthAndChannelCount) {
  const std::string container(GetParam().container);
  const SoundPlan plan = Plan(EightBitMono(11025), 11025);
  const std::vector<std::uint8_t> samples = Pattern(11025);
  // The rate is kept, so only width and channel count vary. Mono at 8 and 24 bits gives odd data
  // sizes, 11025 and 33075 bytes, the ones that need a pad byte where chunks are aligned to two
  // bytes.
  for (const char* bits : {"8", "16", "24"}) {
    for (const int channels : {1, 2}) {
      const std::string format = "11025," + std::string(bits) + "," + std::to_string(channels);
      const Decoded decoded =
          Decode(EncodeSound(plan, samples, Options({"--format", format, "--container", container})));
      ASSERT_EQ(decoded.info.frames, 11025) << container << " " << format;
      ASSERT_EQ(decoded.info.channels, channels) << container << " " << format;
      for (std::size_t k = 0; k < 11025; ++k) {
        for (int c = 0; c < channels; ++c) {
          // An 8-bit level is exact at every width.
          ASSERT_EQ(decoded.Channel(k, c), (samples[k] - 128) * (1 << 24)) << container << " " << format << ", frame " << k;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, ExportOddFrames,
                         ::testing::Values(OddFramesCase{"Wav", "wav"}, OddFramesCase{"Flac", "flac"},
                                           OddFramesCase{"Aiff", "aiff"}, OddFramesCase{"Au", "au"},
                                           OddFramesCase{"Caf", "caf"}, OddFramesCase{"W64", "w64"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Integer WAV with --format is written without libsndfile: byte for byte
// what libsndfile writes for the same frames, odd data sizes (their pad
// byte), clipped and halfway levels included.
struct DirectWavCase {
  const char* name;
  std::vector<std::string_view> args;
  friend void PrintTo(const DirectWavCase& c, std::ostream* os) { *os << c.name; }
};

class DirectWav : public ::testing::TestWithParam<DirectWavCase> {};

TEST_P(DirectWav, IsTheFileLibsndfileWrites) {
  const SoundPlan plan = Plan(EightBitMono(11025), 11025);
  std::vector<std::uint8_t> samples = Pattern(11025);
  // Lowest and highest level side by side at the very start: the steepest step a byte can hold,
  // with no earlier signal for the resampler to lean on.
  samples[0] = 0;
  samples[1] = 255;
  const RenderOptions options = Options(GetParam().args);
  // No row passes --container. The comparison below only makes sense while WAV is the default.
  ASSERT_EQ(options.container, Container::Wav);
  ExportReport report;
  // The reference takes the longer way: convert to frames first, then let EncodeFrames write the
  // container. `report` receives the clip count of that way.
  const std::vector<std::uint8_t> bySndFile =
      EncodeFrames(ConvertedFrames(plan, samples, options, report), Container::Wav, {});
  std::size_t clipped = 0;
  // Compares whole files, so header fields and padding must match as well as the samples.
  EXPECT_EQ(EncodeSound(plan, samples, options, &clipped), bySndFile);
  EXPECT_EQ(clipped, report.clipped);
  // The same again into buffers that held another sound.
  ExportBuffers buffers;
  std::vector<std::uint8_t> bytes;
  // Leaves 96000 frames of six bytes behind, 576000 bytes of data. For a row with less output,
  // stale frames or an untrimmed tail would show in the second result.
  EncodeSoundInto(plan, Pattern(300), Options({"--format", "96000,24,2"}), buffers, bytes);
  EncodeSoundInto(plan, samples, options, buffers, bytes);
  EXPECT_EQ(bytes, bySndFile);
}

// The odd data sizes come from 8001 one-byte frames, 8001 * 3 = 24003 bytes, and the 11025 bytes
// of u8_clipped. Rows at 11025 Hz skip the rate change; the others go through the resampler.
INSTANTIATE_TEST_SUITE_P(
    Formats, DirectWav,
    ::testing::Values(DirectWavCase{"u8_mono_8000", {"--format", "8000,8,1"}},
                      DirectWavCase{"u8_mono_odd_8001", {"--format", "8001,8,1"}},
                      DirectWavCase{"u8_stereo_11025", {"--format", "11025,8,2"}},
                      DirectWavCase{"s16_mono_22050", {"--format", "22050,16,1"}},
                      DirectWavCase{"s16_stereo_48000", {"--format", "48000,16,2"}},
                      DirectWavCase{"s24_mono_odd_8001", {"--format", "8001,24,1"}},
                      DirectWavCase{"s24_stereo_96000", {"--format", "96000,24,2"}},
                      DirectWavCase{"s16_stereo_192000", {"--format", "192000,16,2"}},
                      DirectWavCase{"s16_clipped", {"--format", "44100,16,2", "--gain", "12"}},
                      DirectWavCase{"u8_clipped", {"--format", "11025,8,1", "--gain", "20"}},
                      DirectWavCase{"s24_normalised", {"--format", "44100,24,1", "--norm"}}),
    [](const auto& row) { return std::string(row.param.name); });

// A batch keeps one resampler per thread and clears it after each sound:
// every sound still gets the signal a fresh one-shot resampler gives it,
// when the rate stays and when it changes between sounds.
TEST(KeptResampler, GivesEachSoundTheOneShotSignal) {
  const SoundPlan plan = Plan(EightBitMono(11025), 11025);
  // Declared outside the loop on purpose of the check: the state kept from one sound to the next
  // is what is being tested.
  ExportBuffers buffers;
  std::vector<std::uint8_t> bytes;
  // Repeated rates test the clearing between sounds, and the changes 48000, 8000, 44100, 48000
  // test switching, including the return to a rate used before.
  const struct {
    int rate;
    std::size_t seed;
  } sounds[] = {{48000, 1}, {48000, 2}, {48000, 3}, {8000, 4}, {44100, 5}, {44100, 6}, {48000, 7}};
  for (const auto& sound : sounds) {
    std::vector<std::uint8_t> samples(11025);
    for (std::size_t k = 0; k < samples.size(); ++k) {
      // Noise-like bytes with a different odd multiplier for each sound, so anything left over
      // from the sound before would alter the start of the next. The unsigned product may wrap
      // without harm; the cast keeps eight bits.
      samples[k] = static_cast<std::uint8_t>((k * (sound.seed * 2 + 1) * 2654435761u) >> 13);
    }
    const std::vector<float> expected = ConvertedSignal(plan, samples, sound.rate);
    const std::string format = std::to_string(sound.rate) + ",32f,1";
    // Mono 32-bit float, so no rounding to integers hides a difference and the samples can be
    // compared for exact equality.
    EncodeSoundInto(plan, samples, Options({"--format", format}), buffers, bytes);
    const Decoded decoded = Decode(bytes);
    ASSERT_EQ(decoded.floats.size(), expected.size()) << format;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(decoded.floats[k], expected[k]) << format << " sound " << sound.seed << ", frame " << k;
    }
  }
}

}  // namespace
}  // namespace kivora::cli
