// libkivora-export against kivora-render: export options, containers and
// floats at any rate give the program's own bytes; and the browser module's
// resampler against libsoxr's floats.
#include "kivora/kivora_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../cli/run_render.h"
#include "recipe/recipe.h"
#include "sound/resampler.h"

namespace kivora::api {
namespace {

using sound::fixtures::Bytes;

// Deleter for the buffers the library hands out. A failed ASSERT returns from the test at once, so
// each buffer is put in a unique_ptr with this deleter before the next check that could leave.
struct Free {
  void operator()(void* p) const noexcept { kivora_free(p); }
};
// Sound handles have a release call of their own, so they get a separate deleter from the plain
// buffers.
struct SoundFree {
  void operator()(kivora_sound* p) const noexcept { kivora_sound_free(p); }
};

// Parses a recipe line into an owned sound. The check is an EXPECT because ASSERT can't be used in
// a function that returns a value; after a failed parse the caller gets whatever made holds, which
// starts as null.
std::unique_ptr<kivora_sound, SoundFree> Made(const std::string& line) {
  kivora_sound* made = nullptr;
  char message[1024];
  EXPECT_EQ(kivora_sound_parse(line.c_str(), &made, message, sizeof message), KIVORA_OK) << message;
  return std::unique_ptr<kivora_sound, SoundFree>(made);
}

// Runs the program on the same recipe line the library was given, split into arguments by the
// recipe tokenizer so that quoted values such as 'PULSE WAVE' stay whole.
cli::RunResult Rendered(const std::string& line, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = recipe::TokenizeRecipe(line);
  args.insert(args.end(), extra.begin(), extra.end());
  // The output goes to standard output, where the tests read it from run.out.
  args.insert(args.end(), {"-o", "-"});
  return cli::RunRender(args);
}

// Containers whose bytes depend only on the sound (Ogg streams take a
// random serial number).
const char* const kExported[] = {
    "--template Command10",
    "--waveform Saw --format 44100,16,2",
    "--waveform Noise --seed 4 --format 48000,24,1 --gain -6",
    "--template Command7 --format 8000,8,1 --norm=-1.5",
    "--waveform Sine --format 22050,32f,2 --gain 2.5 --norm",
    "--template Command16 --container flac",
    "--template Command3 --format 96000,16,1 --container aiff",
    "--template Command5 --format 8000,8,1 --container aiff",
    "--waveform Water --container au",
    "--waveform Chuin --format 44100,32f,1 --container caf",
    "--waveform 'PULSE WAVE' --format 16000,24,2 --container w64",
    "--template Command20 --format 44100,16,1 --gain 6",
};

class ExportTest : public ::testing::TestWithParam<const char*> {};

// The null format leaves the choice to the options in the recipe, which is also all the program is
// given, so the two outputs must agree to the byte.
TEST_P(ExportTest, FileIsKivoraRendersOutput) {
  const auto made = Made(GetParam());
  void* bytes = nullptr;
  std::size_t size = 0;
  char message[512];
  ASSERT_EQ(kivora_export_file(made.get(), nullptr, &bytes, &size, message, sizeof message), KIVORA_OK) << message;
  const std::unique_ptr<void, Free> owned(bytes);
  const cli::RunResult run = Rendered(GetParam());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Built with an explicit size, the string keeps zero bytes, so the comparison covers the whole
  // file and its length.
  EXPECT_EQ(std::string(static_cast<const char*>(bytes), size), run.out);
}

// Asks the library for stereo floats, then has the program write the same sound as a 32-bit float
// WAV and compares the samples behind its header. The recipe's own --format and --container are
// dropped for this, while its gain and norm are carried over.
TEST_P(ExportTest, FloatsAtAnyRateAreKivoraRendersConversion) {
  const auto made = Made(GetParam());
  for (const std::uint32_t rate : {8000u, 11025u, 44100u, 48000u}) {
    float* floats = nullptr;
    std::size_t frames = 0;
    ASSERT_EQ(kivora_export_float(made.get(), rate, 2, &floats, &frames), KIVORA_OK);
    const std::unique_ptr<void, Free> owned(floats);
    const recipe::Recipe parsed = recipe::ParseRecipe(GetParam());
    std::string line = "--format " + std::to_string(rate) + ",32f,2";
    if (parsed.gain) line += " --gain " + parsed.gain->Text();
    // The value is tied on with = because --norm may also stand alone, as in the Sine recipe
    // above.
    if (parsed.norm) line += " --norm=" + parsed.norm->Text();
    // The sound's settings and seed, converted as --format RATE,32f,2 does.
    recipe::Recipe settings;
    settings.params = parsed.params;
    settings.seed = parsed.seed;
    const cli::RunResult run = Rendered(recipe::FormatRecipe(settings) + " " + line);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // libsndfile's float WAV: fmt, fact, then the data chunk last.
    const std::size_t data = run.out.rfind("data");
    ASSERT_NE(data, std::string::npos);
    // Eight bytes, the chunk's name and its size field, come before the samples. With two channels
    // of 4-byte floats, 11025 frames must leave 88200 bytes. The memcmp below relies on this check
    // to stay inside the output.
    ASSERT_EQ(run.out.size() - data - 8, frames * 2 * sizeof(float)) << rate;
    EXPECT_EQ(std::memcmp(run.out.data() + data + 8, floats, frames * 2 * sizeof(float)), 0) << rate;
    // At 11025, the rate ModuleResamplerTest resamples from, the plain render call must give the
    // very same bits as the export call, for recipes with gain or norm too.
    if (rate == 11025) {
      float* plain = nullptr;
      std::size_t plainFrames = 0;
      ASSERT_EQ(kivora_render_float(made.get(), rate, 2, &plain, &plainFrames), KIVORA_OK);
      const std::unique_ptr<void, Free> ownedPlain(plain);
      ASSERT_EQ(plainFrames, frames);
      EXPECT_EQ(std::memcmp(plain, floats, frames * 2 * sizeof(float)), 0);
    }
  }
}

// Twelve recipes through two tests make 24 cases.
INSTANTIATE_TEST_SUITE_P(Sounds, ExportTest, ::testing::ValuesIn(kExported));

// Renders in mono, so the frame count is also the number of floats. The samples are copied into
// the vector before owned frees the library's buffer, and a null result becomes an empty vector.
std::vector<float> Floats(const kivora_sound* made, std::uint32_t rate, bool exported) {
  float* floats = nullptr;
  std::size_t frames = 0;
  const int code = exported ? kivora_export_float(made, rate, 1, &floats, &frames)
                            : kivora_render_float(made, rate, 1, &floats, &frames);
  EXPECT_EQ(code, KIVORA_OK);
  const std::unique_ptr<void, Free> owned(floats);
  return floats == nullptr ? std::vector<float>{} : std::vector<float>(floats, floats + frames);
}

struct CloseCase {
  const char* recipe;
  std::uint32_t rate;
  // GoogleTest finds this by argument-dependent lookup and names a failing case by its recipe and
  // rate; otherwise it would print the struct's raw bytes.
  friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << '"' << c.recipe << "\" at " << c.rate; }
};

class ModuleResamplerTest : public ::testing::TestWithParam<CloseCase> {};

// The browser module, without libsoxr, resamples with the sound road's own
// filter: the same frames, and within -38 dB of libsoxr's floats (they part
// in the band from 0.456 to 0.5 of 11025 Hz and at the ends; straight-line
// interpolation misses the noise and 鉄 by -9 to -15 dB).
TEST_P(ModuleResamplerTest, ComesWithin38DecibelsOfLibsoxr) {
  const auto made = Made(GetParam().recipe);
  const std::vector<float> soxr = Floats(made.get(), GetParam().rate, true);
  // Starts from the plain render at 11025, so the resampler is what sets this result apart from
  // the exported floats.
  const std::vector<float> ours = sound::Resample(Floats(made.get(), 11025, false), 11025, GetParam().rate);
  // Must stop the test on a mismatch, since the loop indexes both vectors by the length of soxr.
  ASSERT_EQ(ours.size(), soxr.size());
  double error = 0.0;
  double power = 0.0;
  for (std::size_t k = 0; k < soxr.size(); ++k) {
    const double difference = static_cast<double>(ours[k]) - soxr[k];
    error += difference * difference;
    power += static_cast<double>(soxr[k]) * soxr[k];
  }
  // The ratio of error power to signal power: -38 dB is about 0.00016, or an error near 1.3% of
  // the signal's amplitude. Identical floats give minus infinity and pass; a silent or empty sound
  // gives 0/0, a NaN, which fails the comparison.
  EXPECT_LT(10.0 * std::log10(error / power), -38.0);
}

// The rates lie on both sides of 11025, with 11026 as a ratio barely off one, and the empty recipe
// stands for the default sound.
INSTANTIATE_TEST_SUITE_P(
    Rates, ModuleResamplerTest,
    ::testing::Values(CloseCase{"--template Command22", 48000}, CloseCase{"--waveform Noise --seed 8", 44100},
                      CloseCase{"--waveform Noise --seed 8", 8000}, CloseCase{"--template Command2 --wave-variation", 8000},
                      CloseCase{"--template Command3 --pitch 140", 192000}, CloseCase{"", 22050},
                      CloseCase{"--waveform Noise --seed 2", 11026}, CloseCase{"--template Command22 --seed 4", 96000}));

TEST(Export, RefusalsAreKivoraRenders) {
  // A format no sound device plays is refused before anything is encoded.
  const auto made = Made("--container flac");
  kivora_format format = kivora_format_default();
  format.sample_rate = 700000;
  void* bytes = nullptr;
  std::size_t size = 0;
  char message[512];
  EXPECT_EQ(kivora_export_file(made.get(), &format, &bytes, &size, message, sizeof message), KIVORA_E_FORMAT);
  EXPECT_NE(std::string(message).find("sample rate"), std::string::npos) << message;
  // A refused export leaves the caller's pointer null, so there is nothing to free.
  EXPECT_EQ(bytes, nullptr);
  // A null message with size 0 is a valid way to ask for no text; the error here is the null
  // sound.
  EXPECT_EQ(kivora_export_file(nullptr, nullptr, &bytes, &size, nullptr, 0), KIVORA_E_ARGUMENT);
  float* floats = nullptr;
  std::size_t frames = 0;
  // 7999 is one below the lowest rate the float test above exports.
  EXPECT_EQ(kivora_export_float(made.get(), 7999, 1, &floats, &frames), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_export_float(made.get(), 44100, 0, &floats, &frames), KIVORA_E_ARGUMENT);
}

}  // namespace
}  // namespace kivora::api
