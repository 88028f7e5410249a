// The C API against the real kivora-render: every call's bytes and every
// refusal's message, and the arguments a caller can get wrong.
#include "kivora/kivora.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../cli/run_render.h"
#include "../sound/wave_fixtures.h"
#include "kivora/kivora.hpp"
#include "recipe/recipe.h"
#include "render/catalog.h"
#include "support/case_name.h"
#include "support/scratch_dir.h"

namespace kivora::api {
namespace {

using cli::RunRender;
using sound::fixtures::Bytes;
using sound::fixtures::Riff;
using sound::fixtures::RiffStart;
using sound::fixtures::TemplateFile;

// Lets SoundPtr release a handle when a test leaves early through a failed ASSERT.
struct SoundFree {
  void operator()(kivora_sound* p) const noexcept { kivora_sound_free(p); }
};
using SoundPtr = std::unique_ptr<kivora_sound, SoundFree>;

// Takes void*, so one deleter serves the library's byte, float and character buffers alike.
struct Free {
  void operator()(void* p) const noexcept { kivora_free(p); }
};

// Uses EXPECT because ASSERT cannot return from a function with a result. After a refusal the
// caller gets whatever handle the call left, and the failure shows the line with the library's
// message.
SoundPtr Parse(const std::string& line) {
  kivora_sound* made = nullptr;
  char message[512];
  const int code = kivora_sound_parse(line.c_str(), &made, message, sizeof message);
  EXPECT_EQ(code, KIVORA_OK) << line << ": " << message;
  return SoundPtr(made);
}

// A null format asks for the default one. The library's buffer is owned before it is copied, so it
// is freed on each way out; a null buffer gives empty bytes.
Bytes Wav(const kivora_sound* made, const kivora_format* format = nullptr) {
  void* bytes = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(kivora_render_wav(made, format, &bytes, &size), KIVORA_OK);
  const std::unique_ptr<void, Free> owned(bytes);
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  return at == nullptr ? Bytes{} : Bytes(at, at + size);
}

// The words kivora-render gets for a recipe line, as a shell would split it.
std::vector<std::string> Words(const std::string& line) { return recipe::TokenizeRecipe(line); }

// What `kivora-render WORDS... -o -` writes; `extra` go before -o.
Bytes RenderedBy(const std::vector<std::string>& words, const std::vector<std::string>& extra = {}) {
  // The file goes to standard output and is taken from there, so no scratch file is needed. A
  // failed run shows its error text in the test's output.
  std::vector<std::string> args = words;
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-o", "-"});
  const cli::RunResult run = RunRender(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return cli::AsBytes(run.out);
}

// A WAV file's data chunk, as the reader finds it after a 16-byte fmt chunk
// (and, for libsndfile's float files, a fact chunk).
Bytes DataChunk(const Bytes& wav) {
  // Chunks start at byte 12, after "RIFF", a 4-byte size and "WAVE". The condition asks for a
  // whole 8-byte chunk header before it is read.
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    // Sizes are little-endian. The top byte is made unsigned before the shift, since 0x80 or more
    // would otherwise reach an int's sign bit.
    const std::uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<std::uint32_t>(wav[at + 7]) << 24;
    if (std::memcmp(wav.data() + at, "data", 4) == 0) {
      // The end is held to the file's length, for a header that announces more data than the file
      // has.
      return Bytes(wav.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   wav.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(at + 8 + size, wav.size())));
    }
    // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14 before the next
    // begins.
    at += 8 + size + (size & 1);
  }
  return {};
}

// Recipe lines as a game would keep them: templates, names in other widths
// and cases, noise with and without a seed, quoting.
const char* const kRecipes[] = {
    "",
    "--template Command10",
    "--template command10 --pitch 200 --seed 99",
    "--waveform Noise",
    "--waveform noise --pitch-mode ノイズ --seed 18446744073709551615",
    "--waveform ＳＡＷ --envelope ﾌｪｰﾄﾞｱｳﾄ --vcf --resonance --vcf-level 1",
    "--waveform 'PULSE WAVE' --envelope \"フェード イン/アウト\" --big-change --bpo --pitch 70",
    "--waveform=Water --wave-variation --pitch=210 --vcf-level=500 --container wav",
    "--template Command3 --waveform Chuin --seed 0",
};

// Runs its tests once for each line of kRecipes. The empty line is the sound with nothing set, and
// 18446744073709551615 is the largest seed 64 bits hold.
class RecipeTest : public ::testing::TestWithParam<const char*> {};

// The same line takes two ways, through the library's own parser and, split into words, through
// the program; the files must match byte for byte, header included.
TEST_P(RecipeTest, WavIsKivoraRendersOutput) {
  const SoundPtr made = Parse(GetParam());
  EXPECT_EQ(Wav(made.get()), RenderedBy(Words(GetParam())));
}

// Checks the two headerless renders: the samples against the data chunk of the WAV render, the
// floats against the program's own 32-bit float file at the same rate and channel count.
TEST_P(RecipeTest, SamplesAreTheWavsDataAndFloatsItsConversion) {
  const SoundPtr made = Parse(GetParam());
  void* bytes = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(kivora_render_samples(made.get(), nullptr, &bytes, &size), KIVORA_OK);
  const std::unique_ptr<void, Free> ownedBytes(bytes);
  const auto* samples = static_cast<const std::uint8_t*>(bytes);
  EXPECT_EQ(Bytes(samples, samples + size), DataChunk(Wav(made.get())));

  float* floats = nullptr;
  std::size_t frames = 0;
  ASSERT_EQ(kivora_render_float(made.get(), 11025, 2, &floats, &frames), KIVORA_OK);
  const std::unique_ptr<void, Free> ownedFloats(floats);
  std::vector<std::string> words = Words(GetParam());
  // The option and its value are separate words, so each is erased on its own. This removes every
  // equal word, which works only while no recipe here uses "wav" for anything else.
  std::erase(words, "--container");
  std::erase(words, "wav");
  const Bytes converted = DataChunk(RenderedBy(words, {"--format", "11025,32f,2"}));
  // Frames count once for both channels: 11025 frames are 22050 floats, or 88200 bytes. The size
  // is asserted first because memcmp reads that many bytes from the library's buffer too.
  ASSERT_EQ(converted.size(), frames * 2 * sizeof(float));
  EXPECT_EQ(std::memcmp(converted.data(), floats, converted.size()), 0);
}

TEST_P(RecipeTest, RecipeIsWhatDescribePrints) {
  const SoundPtr made = Parse(GetParam());
  // The returned text belongs to the caller and goes back through kivora_free.
  const std::unique_ptr<char, Free> line(kivora_sound_recipe(made.get()));
  ASSERT_NE(line, nullptr);
  std::vector<std::string> args = Words(GetParam());
  args.push_back("--describe");
  const cli::RunResult run = RunRender(args);
  // The program ends its line with a newline, which the library's string does not have.
  EXPECT_EQ(std::string(line.get()) + "\n", run.out);
}

INSTANTIATE_TEST_SUITE_P(Recipes, RecipeTest, ::testing::ValuesIn(kRecipes));

// A recipe's gain and norm must reach the floats, while the rate and channels come from the call
// and not from the recipe's own --format.
TEST(ApiFloat, GainAndNormAreKivoraRendersFloatConversion) {
  for (const std::string line : {"--waveform Saw --format 44100,16,1 --gain -6", "--template Command7 --format 8000,8,2 --norm=-1.5",
                                 "--waveform Noise --format 11025,32f,1 --gain 3 --norm=-0.25"}) {
    const SoundPtr made = Parse(line);
    float* floats = nullptr;
    std::size_t frames = 0;
    ASSERT_EQ(kivora_render_float(made.get(), 11025, 1, &floats, &frames), KIVORA_OK) << line;
    const std::unique_ptr<void, Free> owned(floats);
    std::vector<std::string> words = Words(line);
    // Each line above has --format followed by its value as a separate word, so the search
    // succeeds and format[1] is that value. It is replaced with the format the library call asked
    // for, leaving gain and norm as the only processing compared.
    const auto format = std::find(words.begin(), words.end(), "--format");
    format[1] = "11025,32f,1";
    const Bytes converted = DataChunk(RenderedBy(words));
    ASSERT_EQ(converted.size(), frames * sizeof(float)) << line;
    EXPECT_EQ(std::memcmp(converted.data(), floats, converted.size()), 0) << line;
  }
}

// The templates a game may load, each checked by the same reader as
// kivora-render's --wav-template.
struct TemplateCase {
  // Becomes part of the test's name, so it has to be plain letters and digits.
  const char* name;
  Bytes bytes;
};

// The numbers in a format are the WAV fields in file order: format tag, channels, sample rate,
// bytes per second, bytes per frame, bits per sample. For the 8000 Hz case, 8000 frames of 2 bytes
// make 16000 bytes per second, and its 999 bytes of data are 499 whole frames and one byte over.
// The last case puts a 26-byte chunk ahead of the data, which a reader has to step over.
std::vector<TemplateCase> TemplateCases() {
  return {
      {"Default8BitMono", TemplateFile(sound::kDefaultWaveFormat, 11025, 11025)},
      {"ShortData8BitMono22050", TemplateFile(sound::fixtures::k8BitMono22050, 5000)},
      {"Stereo16Bit44100", TemplateFile(sound::fixtures::k16BitStereo44100, 44100 * 4)},
      {"Mono16Bit8000", TemplateFile({1, 1, 8000, 16000, 2, 16, 0, 0}, 999)},
      {"ExtraChunkBeforeData",
       RiffStart().Fields(sound::kDefaultWaveFormat).Chunk("LIST", 26).Fill(26, 'x').Chunk("data", 3000).bytes},
  };
}

class TemplateTest : public ::testing::TestWithParam<TemplateCase> {};

// The library reads the template from memory and the program reads the same bytes from a file;
// each built-in sound rendered with it must then come out the same from both.
TEST_P(TemplateTest, EveryTemplateSoundIsKivoraRendersWithThatTemplate) {
  test_support::ScratchDir dir;
  const std::filesystem::path path = dir.path() / "wav.wav";
  test_support::WriteBytes(path, GetParam().bytes);
  kivora_format format{};
  // Starts with text so that the empty string expected below shows that success clears the
  // message.
  char message[256] = "untouched";
  ASSERT_EQ(kivora_format_from_template(GetParam().bytes.data(), GetParam().bytes.size(), &format, message,
                                        sizeof message),
            KIVORA_OK);
  EXPECT_STREQ(message, "");
  // Templates are named in a recipe by their button, so one added to the catalog is covered here
  // without a change.
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    const std::string line = "--template " + std::string(t.button);
    const SoundPtr made = Parse(line);
    EXPECT_EQ(Wav(made.get(), &format), RenderedBy(Words(line), {"--wav-template", path.string()})) << line;
  }
}

// CaseName takes each test's name from the case, so a failure names the template and not an index.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateTest, ::testing::ValuesIn(TemplateCases()),
                         test_support::CaseName());

// Template refusals: the code, and kivora-render's own message for a
// wav.wav of those bytes (it names the file as the library names bytes).
struct RefusalCase {
  // Names the test; it plays no part in the comparison.
  const char* name;
  Bytes bytes;
  int code;
};

// The truncated cases stop at chosen places of one good file: byte 10 is inside the 12-byte RIFF
// header, byte 30 inside the format fields that run from 20 to 36, and byte 40 halfway through the
// header of the data chunk. A file that cannot serve as a template gives KIVORA_E_TEMPLATE; one
// whose header reads well but asks for three channels or float samples gives KIVORA_E_FORMAT.
std::vector<RefusalCase> RefusalCases() {
  const Bytes good = TemplateFile(sound::kDefaultWaveFormat, 11025, 11025);
  return {
      {"Empty", {}, KIVORA_E_TEMPLATE},
      {"EndsInsideRiffHeader", Bytes(good.begin(), good.begin() + 10), KIVORA_E_TEMPLATE},
      {"EndsInsideFormatFields", Bytes(good.begin(), good.begin() + 30), KIVORA_E_TEMPLATE},
      {"EndsBeforeData", Bytes(good.begin(), good.begin() + 40), KIVORA_E_TEMPLATE},
      {"NotRiff", Riff().Id("RIFX").U32(0).Id("WAVE").Chunk("fmt ", 16).bytes, KIVORA_E_TEMPLATE},
      {"SampleRateZero", TemplateFile({1, 1, 0, 0, 1, 8, 0, 0}, 100), KIVORA_E_TEMPLATE},
      {"OneSample", TemplateFile(sound::kDefaultWaveFormat, 1), KIVORA_E_TEMPLATE},
      {"ThreeChannels", TemplateFile({1, 3, 11025, 33075, 3, 8, 0, 0}, 11025), KIVORA_E_FORMAT},
      {"Float", TemplateFile({3, 1, 11025, 44100, 4, 32, 0, 0}, 11025), KIVORA_E_FORMAT},
  };
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A refusal must also leave the caller's format alone, so it is filled beforehand and compared
// byte for byte afterwards.
TEST_P(RefusalTest, CodeAndKivoraRendersMessage) {
  const RefusalCase& c = GetParam();
  kivora_format format = kivora_format_default();
  const kivora_format before = format;
  char message[512];
  const std::uint8_t none = 0;
  // An empty vector may give a null pointer, which would be refused as a wrong argument. The
  // address of one byte with size 0 tests empty input instead.
  EXPECT_EQ(kivora_format_from_template(c.bytes.empty() ? &none : c.bytes.data(), c.bytes.size(), &format, message,
                                        sizeof message),
            c.code);
  EXPECT_EQ(std::memcmp(&format, &before, sizeof format), 0);

  test_support::ScratchDir dir;
  test_support::WriteBytes(dir.path() / "wav.wav", c.bytes);
  // The program's message names the path it was given, so it has to run inside the directory with
  // the bare name wav.wav for the two texts to agree. The working directory belongs to the whole
  // process and is put back before anything is checked.
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const cli::RunResult run = RunRender({"--wav-template", "wav.wav", "-o", "-"});
  std::filesystem::current_path(cwd);
  // A bad template ends the program with status 1, whereas a bad recipe ends it with 2.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ("kivora-render: " + std::string(message) + "\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(RefusalCases()), test_support::CaseName());

// A caller can fill in the structure by hand, so the render calls have to check it too: three
// channels and a data length of 1 get the same codes here as templates with those values get from
// the reader.
TEST(ApiFormat, FormatsNoTemplateGaveAreCheckedAsTheReaderChecksThem) {
  const SoundPtr made = Parse("");
  void* bytes = nullptr;
  std::size_t size = 0;
  kivora_format format = kivora_format_default();
  format.channels = 3;
  EXPECT_EQ(kivora_render_wav(made.get(), &format, &bytes, &size), KIVORA_E_FORMAT);
  format = kivora_format_default();
  format.data_length = 1;
  EXPECT_EQ(kivora_render_samples(made.get(), &format, &bytes, &size), KIVORA_E_TEMPLATE);
  // After both refusals the outputs hold nothing to free.
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(ApiFormat, DefaultIsTheBundledTemplates) {
  const kivora_format format = kivora_format_default();
  const Bytes bundled = TemplateFile(sound::kDefaultWaveFormat, 11025, 11025);
  kivora_format read{};
  // A null buffer of size 0 is how a caller declines the message.
  ASSERT_EQ(kivora_format_from_template(bundled.data(), bundled.size(), &read, nullptr, 0), KIVORA_OK);
  EXPECT_EQ(std::memcmp(&format, &read, sizeof format), 0);
}

// Recipe refusals: kivora-render's exit status 2 and its message for the
// same options written to standard output.
const char* const kBadRecipes[] = {
    "--waveform Bell",
    "--pitch 69",
    "--vcf-level 0",
    "--template Command9",
    "--gain -6",
    "--norm",
    "--format 44100,16",
    "--format 44100,32f,1 --container flac",
    "operand",
    "--seed 18446744073709551616",
    "--pi 100",
};

// Several lines sit just past a limit that kRecipes touches from inside: pitch 69 against 70, VCF
// level 0 against 1, and seed 18446744073709551616, one more than 64 bits hold.
class BadRecipeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadRecipeTest, RefusedWithKivoraRendersMessage) {
  // Starts as a non-null pointer, its own address, so that null afterwards proves the call cleared
  // it. It is never followed or freed.
  kivora_sound* made = reinterpret_cast<kivora_sound*>(&made);
  char message[4096];
  EXPECT_EQ(kivora_sound_parse(GetParam(), &made, message, sizeof message), KIVORA_E_RECIPE);
  EXPECT_EQ(made, nullptr);
  std::vector<std::string> args = Words(GetParam());
  // The message is compared with that of a run that writes to standard output, so the output
  // option has to be added.
  args.insert(args.end(), {"-o", "-"});
  const cli::RunResult run = RunRender(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ("kivora-render: " + std::string(message) + "\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(BadRecipes, BadRecipeTest, ::testing::ValuesIn(kBadRecipes));

// What only a recipe line can get wrong: its quoting, and options of a run.
struct LineRefusal {
  // The line goes to the library whole, without being split by Words first.
  const char* line;
  const char* message;
};

// These compare with fixed texts, not with a run of the program: there the shell handles the
// quoting, and --random and -o are options it accepts.
class LineRefusalTest : public ::testing::TestWithParam<LineRefusal> {};

TEST_P(LineRefusalTest, RefusedWithTheRecipeLayersMessage) {
  kivora_sound* made = nullptr;
  char message[512];
  EXPECT_EQ(kivora_sound_parse(GetParam().line, &made, message, sizeof message), KIVORA_E_RECIPE);
  EXPECT_EQ(made, nullptr);
  EXPECT_STREQ(message, GetParam().message);
}

// The third line ends in a single backslash once C++ has read its literal.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineRefusalTest,
    ::testing::Values(
        LineRefusal{"--waveform 'Saw", "the recipe ends inside a single quote"},
        LineRefusal{"--waveform \"Saw", "the recipe ends inside a double quote"},
        LineRefusal{"--waveform Saw\\", "the recipe ends with a lone backslash"},
        LineRefusal{"--random", "--random is not part of a recipe, which holds a sound's settings, --seed, --format and --container"},
        LineRefusal{"-o out.wav", "-o is not part of a recipe, which holds a sound's settings, --seed, --format and --container"}));

// A line of a recipes file names its file first; the name goes, as the
// window's paste drops it.
struct NamedLine {
  // What the caller passes, name included.
  const char* line;
  const char* recipe;  // the same sound without the name; null: refused
};

class NamedLineTest : public ::testing::TestWithParam<NamedLine> {};

// A named line must give both the sound and the recipe text of the line without its name, so the
// name leaves no trace in the handle.
TEST_P(NamedLineTest, NameIsDroppedOrTheLineRefused) {
  kivora_sound* made = nullptr;
  char message[512] = "";
  const int code = kivora_sound_parse(GetParam().line, &made, message, sizeof message);
  // Owned before the first ASSERT, which returns from the test on failure; a null handle is simply
  // not freed.
  const SoundPtr owned(made);
  if (GetParam().recipe == nullptr) {
    EXPECT_EQ(code, KIVORA_E_RECIPE);
    EXPECT_EQ(made, nullptr);
    return;
  }
  ASSERT_EQ(code, KIVORA_OK) << message;
  const SoundPtr plain = Parse(GetParam().recipe);
  EXPECT_EQ(Wav(made), Wav(plain.get()));
  const std::unique_ptr<char, Free> named(kivora_sound_recipe(made));
  const std::unique_ptr<char, Free> unnamed(kivora_sound_recipe(plain.get()));
  EXPECT_STREQ(named.get(), unnamed.get());
}

// A name may be quoted, lack an extension or have spaces before it, and a name alone leaves the
// empty recipe. The last three are refused: an option cannot be the name, a name without its colon
// is a stray word, and only one name is dropped, so "b:" is left over.
INSTANTIATE_TEST_SUITE_P(
    Lines, NamedLineTest,
    ::testing::Values(NamedLine{"coin.wav: --template Command10 --pitch 140", "--template Command10 --pitch 140"},
                      NamedLine{"random-7-1.wav: --waveform Noise --seed 3", "--waveform Noise --seed 3"},
                      NamedLine{"  hit.ogg:\t--template Command7  # the quiet tail", "--template Command7"},
                      NamedLine{"'my coin.wav': --pitch 99", "--pitch 99"},
                      NamedLine{"コイン: --waveform ＳＡＷ", "--waveform Saw"},
                      NamedLine{"coin:", ""},
                      NamedLine{"--pitch: 100", nullptr},
                      NamedLine{"coin.wav --pitch 99", nullptr},
                      NamedLine{"a: b: --pitch 99", nullptr}));

// Parsing accepts these options, since they belong to a recipe; it is kivora_render_wav that turns
// them down.
TEST(ApiErrors, ExportOptionsNeedKivoraRender) {
  for (const char* line : {"--format 44100,16,1", "--container flac", "--format 8000,8,1 --gain -3"}) {
    const SoundPtr made = Parse(line);
    // Both outputs start with values no refusal should leave, so null and 0 afterwards show they
    // were reset.
    void* bytes = reinterpret_cast<void*>(&bytes);
    std::size_t size = 7;
    EXPECT_EQ(kivora_render_wav(made.get(), nullptr, &bytes, &size), KIVORA_E_UNSUPPORTED) << line;
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0u);
  }
  const SoundPtr made = Parse("");
  float* floats = nullptr;
  std::size_t frames = 0;
  // A rate of 48000 is reported as unsupported, unlike a channel count of 0 or 9, which is a wrong
  // argument.
  EXPECT_EQ(kivora_render_float(made.get(), 48000, 1, &floats, &frames), KIVORA_E_UNSUPPORTED);
}

// Each call has one thing wrong and the rest in order, so the code can only come from that
// argument.
TEST(ApiErrors, NullArgumentsAreRefused) {
  const SoundPtr made = Parse("");
  kivora_sound* out = nullptr;
  void* bytes = nullptr;
  std::size_t size = 0;
  float* floats = nullptr;
  kivora_format format{};
  char message[128];
  EXPECT_EQ(kivora_sound_parse(nullptr, &out, message, sizeof message), KIVORA_E_ARGUMENT);
  // A null line still produces a message for the caller to show.
  EXPECT_STRNE(message, "");
  EXPECT_EQ(kivora_sound_parse("", nullptr, nullptr, 0), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_sound_random(1, nullptr), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_sound_mutate(nullptr, 1, &out), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_sound_mutate(made.get(), 1, nullptr), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_sound_with_seed(nullptr, 1, &out), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_sound_recipe(nullptr), nullptr);
  EXPECT_EQ(kivora_format_from_template(nullptr, 44, &format, nullptr, 0), KIVORA_E_ARGUMENT);
  // The buffer serves only as a pointer that is not null; the missing format is what gets refused.
  EXPECT_EQ(kivora_format_from_template(message, 44, nullptr, nullptr, 0), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_render_wav(nullptr, nullptr, &bytes, &size), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_render_wav(made.get(), nullptr, nullptr, &size), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_render_wav(made.get(), nullptr, &bytes, nullptr), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_render_samples(nullptr, nullptr, &bytes, &size), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_render_float(nullptr, 11025, 1, &floats, &size), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_render_float(made.get(), 11025, 0, &floats, &size), KIVORA_E_ARGUMENT);
  EXPECT_EQ(kivora_render_float(made.get(), 11025, 9, &floats, &size), KIVORA_E_ARGUMENT);
  // None of the refused calls may have handed over an object, so there is nothing to free here.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(bytes, nullptr);
  // Both functions accept null, as free does, so a caller can clean up without checking.
  kivora_sound_free(nullptr);
  kivora_free(nullptr);
}

// The full text is fetched first in a large buffer, and each cut text must be a beginning of it.
TEST(ApiErrors, ShortErrorBufferTakesTheMessageCut) {
  kivora_sound* made = nullptr;
  char full[512];
  ASSERT_EQ(kivora_sound_parse("--pitch 5", &made, full, sizeof full), KIVORA_E_RECIPE);
  ASSERT_GT(std::strlen(full), 8u);
  char shortBuffer[9];
  // Filled with x so that no zero byte is there by chance: reading it back as a string shows that
  // the call ended the text itself. Of the 9 bytes, 8 are message and one is the terminator.
  std::memset(shortBuffer, 'x', sizeof shortBuffer);
  EXPECT_EQ(kivora_sound_parse("--pitch 5", &made, shortBuffer, sizeof shortBuffer), KIVORA_E_RECIPE);
  EXPECT_EQ(std::string(shortBuffer), std::string(full, 8));
  // A cut never splits a character.
  char japanese[90];
  ASSERT_EQ(kivora_sound_parse("--template Command9", &made, japanese, sizeof japanese), KIVORA_E_RECIPE);
  ASSERT_EQ(kivora_sound_parse("--template Command9", &made, full, sizeof full), KIVORA_E_RECIPE);
  // The message has to be longer than the buffer, or nothing would be cut and the checks below
  // would prove nothing.
  ASSERT_GT(std::strlen(full), sizeof japanese);
  const std::size_t kept = std::strlen(japanese);
  EXPECT_EQ(std::string(japanese), std::string(full, kept));
  // In UTF-8 the later bytes of a character begin with the bits 10. The first byte left out must
  // not be one of them, so the cut falls between two characters.
  EXPECT_NE(static_cast<unsigned char>(full[kept]) & 0xC0, 0x80);
  // Of 90 bytes one is the terminator, and a character of up to 4 bytes that does not fit leaves
  // at most 3 unused, so at least 86 are kept.
  EXPECT_GE(kept, sizeof japanese - 4);
  char untouched = 'x';
  // With size 0 not even a terminator may be written.
  EXPECT_EQ(kivora_sound_parse("--pitch 5", &made, &untouched, 0), KIVORA_E_RECIPE);
  EXPECT_EQ(untouched, 'x');
}

TEST(ApiErrors, EveryCodeHasItsWords) {
  for (const int code : {KIVORA_OK, KIVORA_E_ARGUMENT, KIVORA_E_RECIPE, KIVORA_E_TEMPLATE, KIVORA_E_FORMAT,
                         KIVORA_E_RENDER, KIVORA_E_MEMORY, KIVORA_E_UNSUPPORTED}) {
    // 12345 is no code of the library, so its text is the one for unknown codes. A code that
    // lacked an entry would get the same text and fail.
    EXPECT_STRNE(kivora_error_string(code), kivora_error_string(12345)) << code;
  }
}

// Ties three sources together: the text of --version, the string of the library and the numbers in
// its header, which a release has to change as one.
TEST(ApiVersion, IsTheProgramsVersion) {
  const cli::RunResult run = RunRender({"--version"});
  EXPECT_NE(run.out.find(kivora_version()), std::string::npos) << run.out;
  EXPECT_EQ(std::to_string(KIVORA_VERSION_MAJOR) + "." + std::to_string(KIVORA_VERSION_MINOR) + "." +
                std::to_string(KIVORA_VERSION_PATCH),
            kivora_version());
}

// Noise without a seed draws from each call's own generator: threads that
// render one sound at once all get kivora-render's bytes.
TEST(ApiThreads, RendersAtOnceAgreeWithKivoraRender) {
  const SoundPtr noise = Parse("--waveform Noise --pitch-mode ノイズ");
  const Bytes expected = RenderedBy(Words("--waveform Noise --pitch-mode ノイズ"));
  // Sized before the threads start, since each thread keeps a reference to its element and growth
  // would move them.
  std::vector<Bytes> got(8);
  {
    // A jthread joins when it is destroyed, so the end of this block waits for all eight and the
    // comparison below reads finished results.
    std::vector<std::jthread> threads;
    for (Bytes& result : got) {
      threads.emplace_back([&] {
        // Five renders in each of eight threads make 40 that overlap. Wav checks the code of each
        // one, while only the last bytes of a thread are compared.
        for (int k = 0; k < 5; ++k) result = Wav(noise.get());
      });
    }
  }
  for (const Bytes& result : got) EXPECT_EQ(result, expected);
}

// File k of a batch uses the batch's seed plus k - 1: random-41-1.wav comes from seed 41 and
// random-41-6.wav from 46. The mutations run from seed 9 to 14 in the same way.
TEST(ApiDraws, RandomAndMutateAreKivoraRendersBatches) {
  test_support::ScratchDir dir;
  const cli::RunResult random = RunRender({"--random", "--seed", "41", "--count", "6", "-o", (dir.path() / "r").string()});
  ASSERT_EQ(random.exitCode, 0) << random.err;
  const cli::RunResult mutate = RunRender(
      {"--template", "Command14", "--mutate", "--seed", "9", "--count", "6", "-o", (dir.path() / "m").string()});
  ASSERT_EQ(mutate.exitCode, 0) << mutate.err;
  const SoundPtr base = Parse("--template Command14");
  for (std::uint64_t k = 1; k <= 6; ++k) {
    kivora_sound* drawn = nullptr;
    ASSERT_EQ(kivora_sound_random(41 + k - 1, &drawn), KIVORA_OK);
    const SoundPtr ownedDrawn(drawn);
    EXPECT_EQ(Wav(drawn), sound::fixtures::ReadBytes(dir.path() / "r" / ("random-41-" + std::to_string(k) + ".wav")));
    kivora_sound* stepped = nullptr;
    // Single mutations match the batch here because none of these six had to be drawn again; the
    // next test has a base where some are.
    ASSERT_EQ(kivora_sound_mutate(base.get(), 9 + k - 1, &stepped), KIVORA_OK);
    const SoundPtr ownedStepped(stepped);
    EXPECT_EQ(Wav(stepped), sound::fixtures::ReadBytes(dir.path() / "m" / ("mutate-9-" + std::to_string(k) + ".wav")));
  }
}

// 電話's steps often move what it never reads (b.po, the VCF level): a
// batch draws those again, so its files are the variations, not the single
// mutations of each seed.
TEST(ApiDraws, VariationsAreTheFilesOfAMutateBatch) {
  test_support::ScratchDir dir;
  const cli::RunResult batch = RunRender(
      {"--template", "Command3", "--mutate", "--seed", "1", "--count", "40", "-o", (dir.path() / "m").string()});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  const SoundPtr base = Parse("--template Command3");
  // The caller provides the array, one place for each variation, and owns the handles put there.
  std::vector<kivora_sound*> made(40, nullptr);
  ASSERT_EQ(kivora_sound_variations(base.get(), 1, made.size(), made.data()), KIVORA_OK);
  // Takes over the handles while made keeps plain copies for the calls below, so writing over made
  // later loses nothing.
  std::vector<SoundPtr> owned(made.begin(), made.end());
  int redrawn = 0;
  for (std::size_t k = 0; k < made.size(); ++k) {
    EXPECT_EQ(Wav(made[k]), sound::fixtures::ReadBytes(dir.path() / "m" / ("mutate-1-" + std::to_string(k + 1) + ".wav")))
        << k;
    kivora_sound* single = nullptr;
    ASSERT_EQ(kivora_sound_mutate(base.get(), 1 + k, &single), KIVORA_OK);
    const SoundPtr ownedSingle(single);
    // Counts where the batch went past the plain mutation of seed 1 + k to reach a different
    // sound.
    if (Wav(single) != Wav(made[k])) ++redrawn;
    if (k == 0) {
      // The first variation has no earlier one to repeat, so it is the plain mutation of the seed
      // itself.
      EXPECT_EQ(Wav(single), Wav(made[k]));
    }
  }
  EXPECT_GT(redrawn, 0);  // the batch did meet sounds it had heard already
  // Asking for none succeeds even without an array, while asking for two without one is refused
  // below.
  EXPECT_EQ(kivora_sound_variations(base.get(), 1, 0, nullptr), KIVORA_OK);
  EXPECT_EQ(kivora_sound_variations(nullptr, 1, 2, made.data()), KIVORA_E_ARGUMENT);
  EXPECT_EQ(made[0], nullptr);  // nothing handed over on failure
  EXPECT_EQ(kivora_sound_variations(base.get(), 1, 2, nullptr), KIVORA_E_ARGUMENT);
}

// Must equal writing --seed into the line. The new handle is separate: the original still renders
// its own noise, as the last comparison shows.
TEST(ApiSeed, WithSeedIsTheRecipeWithSeed) {
  const SoundPtr plain = Parse("--waveform Noise");
  kivora_sound* seeded = nullptr;
  ASSERT_EQ(kivora_sound_with_seed(plain.get(), 1234, &seeded), KIVORA_OK);
  const SoundPtr owned(seeded);
  EXPECT_EQ(Wav(seeded), RenderedBy(Words("--waveform Noise --seed 1234")));
  EXPECT_NE(Wav(seeded), Wav(plain.get()));
}

TEST(ApiCxx, WrapperGivesTheCBytesAndThrowsTheCMessage) {
  const kivora::Sound made("--template Command5 --seed 3");
  const auto wav = made.Wav();
  EXPECT_EQ(Bytes(wav.view().begin(), wav.view().end()), RenderedBy(Words("--template Command5 --seed 3")));
  // The wrapper gives the floats of both channels in one sequence, so its size is frames times
  // channels.
  EXPECT_EQ(made.Float(11025, 2).size(), 11025u * 2);
  try {
    const kivora::Sound bad("--pitch 5");
    // Reached only if the constructor did not throw, which would otherwise let the test pass
    // without checking anything.
    ADD_FAILURE() << "parsed";
  } catch (const kivora::Error& error) {
    EXPECT_EQ(error.code(), KIVORA_E_RECIPE);
    EXPECT_NE(std::string(error.what()).find("--pitch"), std::string::npos);
  }
}

}  // namespace
}  // namespace kivora::api
