// The real kivora-render making a game's set of sounds: loudness read back
// by another meter (ffmpeg's ebur128 filter), DC, length and trim read back
// through libsndfile, sound banks against the files rendered one by one,
// variations that differ, names that match their container, the warnings,
// and the recipe round trip of every new option.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../sound/wave_fixtures.h"
#include "render/catalog.h"
#include "run_render.h"

namespace kivora::cli {
namespace {

using sound::fixtures::Bytes;
using sound::fixtures::ReadBytes;
using sound::fixtures::ScratchDir;

// Samples are floats with full scale at 1.0, so the thresholds in the tests below do not depend on
// the file's bit depth.
struct Sound {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
};

// Reads a file of any format libsndfile knows. If it does not open, the result has 0 frames and no
// samples, so tests that index into samples check the frame count first.
Sound Decode(const std::filesystem::path& path) {
  Sound sound;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sound.info);
  if (file == nullptr) return sound;
  sound.samples.resize(static_cast<std::size_t>(sound.info.frames * sound.info.channels));
  sf_read_float(file, sound.samples.data(), static_cast<sf_count_t>(sound.samples.size()));
  sf_close(file);
  return sound;
}

// The integrated loudness is in LUFS and the true peak in dBFS, as ffmpeg prints them.
struct Meter {
  double integrated = 0;
  double truePeak = 0;
};

// ffmpeg's own BS.1770 meter, not libebur128.
Meter Measure(const std::filesystem::path& path) {
  // ffmpeg writes its report to standard error, hence '2>&1' for popen, which reads standard
  // output. The null output throws the decoded audio away. The path stands in single quotes for
  // the shell, so it must not contain one itself.
  const std::string command =
      "ffmpeg -nostats -hide_banner -i '" + path.string() + "' -af ebur128=peak=true -f null - 2>&1";
  // The pointer closes the pipe with pclose, which also waits for ffmpeg to end. unique_ptr does
  // not call its deleter on null, so a failed popen is harmless here and shows up in the next
  // check.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  EXPECT_NE(pipe, nullptr);
  std::string text;
  char block[4096];
  while (pipe && std::fgets(block, sizeof block, pipe.get()) != nullptr) text += block;
  // The starting values fail both checks of the caller: -999 is far from the loudness target and
  // 999 is above any ceiling. A report without the expected fields therefore cannot pass.
  Meter meter{-999, 999};
  // The filter also logs running values while it works, with an 'I:' of their own. Starting from
  // the last 'Summary:' leaves the final figures.
  const std::size_t summary = text.rfind("Summary:");
  EXPECT_NE(summary, std::string::npos) << text;
  if (summary == std::string::npos) return meter;
  // Silence reads "-inf", which a stream does not parse.
  const auto number = [](const std::string& word) { return std::strtod(word.c_str(), nullptr); };
  std::istringstream lines(text.substr(summary));
  // Goes through the summary word by word and takes the word after a matching label. The match is
  // exact and case-sensitive: the heading 'True peak:' does not match 'Peak:', but the value line
  // below it does.
  for (std::string word, value; lines >> word;) {
    if (word == "I:" && lines >> value) meter.integrated = number(value);
    if (word == "Peak:" && lines >> value) meter.truePeak = number(value);
  }
  return meter;
}

// The tests of this fixture run the real program and work in a scratch folder that belongs to the
// single test.
class FinishCli : public ::testing::Test {
 protected:
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  RunResult Run(std::vector<std::string> args) const { return RunRender(args); }
  ScratchDir dir_;
};

// Renders the templates and 25 random sounds at one target and meters every resulting file. The
// ceiling must hold for all of them; the target must hold unless the program named the file in a
// warning.
TEST_F(FinishCli, LoudnessMeetsItsTargetUnderTheCeilingOnAnotherMeter) {
  const std::vector<std::string> level{"--format", "48000,16,2", "--remove-dc", "--loudness", "-18"};
  std::vector<std::string> templates{"--all-templates", "-o", Path("t")};
  // The level options go in last in both lists, because the loop below finds the output folder by
  // counting back over them.
  templates.insert(templates.end(), level.begin(), level.end());
  std::vector<std::string> random{"--random", "--count", "25", "--seed", "31", "-o", Path("r")};
  random.insert(random.end(), level.begin(), level.end());
  for (const auto& args : {templates, random}) {
    const RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The folder stands just before the level options. For the templates there are 3 + 5
    // arguments, so the index is 8 - 5 - 1 = 2, the value after '-o'; for the random set it is 12
    // - 5 - 1 = 6.
    for (const auto& entry : std::filesystem::directory_iterator(args[args.size() - level.size() - 1])) {
      const Meter m = Measure(entry.path());
      // The search below looks for the name with a closing quote after it, as warnings put the
      // path in quotes. The quote ties the match to the end of a path.
      const std::string name = entry.path().filename();
      EXPECT_LE(m.truePeak, -1.0) << name;
      // A sound the ceiling holds back, or a silent one, says so.
      if (run.err.find(name + "'") != std::string::npos) continue;
      // Half a unit either way is allowed, so -18.5 to -17.5 passes.
      EXPECT_NEAR(m.integrated, -18.0, 0.5) << name;
    }
  }
}

// With a level that leaves room: a centred sound swings further from zero
// than the offset one did, and what clips is off centre again.
TEST_F(FinishCli, RemoveDcCentresEveryFileWhateverItsLength) {
  // At 44100 in mono these are 44100, 11025 and 2205 samples. Cutting a sound shifts its average,
  // so an offset removed for the full length could come back in a short file.
  for (const char* length : {"1", "0.25", "0.05"}) {
    const std::filesystem::path folder = Path(std::string("dc-") + length);
    const RunResult run = Run({"--all-templates", "--format", "44100,16,1", "--remove-dc", "--length", length,
                               "--norm", "-o", folder});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const Sound s = Decode(entry.path());
      double sum = 0;
      for (const float x : s.samples) sum += x;
      // The average must stay within a thousandth of full scale, about 33 steps of a 16-bit
      // sample. A file without samples gives 0 / 0, and as NaN is not less than anything, it fails
      // too.
      EXPECT_LT(std::fabs(sum / static_cast<double>(s.samples.size())), 0.001) << entry.path();
    }
  }
}

// One template is rendered at lengths that cut it short or pad it out; the frame count must be
// exact and the end silent in both channels.
TEST_F(FinishCli, LengthCutsWithAFadeOrPadsWithSilence) {
  struct Case {
    const char* length;
    long frames;
  };
  // The frames are seconds times 48000: 0.25 gives 12000, 0.001 gives 48 and 1.5 gives 72000.
  for (const Case c : {Case{"0.25", 12000}, Case{"0.001", 48}, Case{"1.5", 72000}}) {
    const std::filesystem::path file = Path(std::string("len-") + c.length + ".wav");
    const RunResult run =
        Run({"--template", "三味線", "--format", "48000,16,2", "--length", c.length, "--quiet", "-o", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Sound s = Decode(file);
    // This must stop the test on a mismatch, since the lines below read the last two samples and
    // an empty vector has none.
    ASSERT_EQ(s.info.frames, c.frames) << c.length;
    // Exactly zero is expected whether the sound was cut or padded: a fade has to reach zero on
    // the last frame, not just come near it.
    EXPECT_EQ(s.samples.back(), 0.0f) << c.length;
    EXPECT_EQ(s.samples[s.samples.size() - 2], 0.0f) << c.length;  // both channels
  }
}

// Renders the same sound with and without '--trim', finds the last loud sample in the untrimmed
// file, and expects the trimmed one to end near that place.
TEST_F(FinishCli, TrimEndsNearWhereTheLevelFallsBelowItsThreshold) {
  // Half a second of silence after the sound, so there is a tail to cut.
  const std::vector<std::string> sound{"--template", "木琴", "--format", "44100,16,1", "--remove-dc", "--norm",
                                       "--length", "1.5", "--quiet"};
  // Both lists start from the same options and differ in '--trim' and the output path, so a
  // difference in length comes from the trim.
  std::vector<std::string> whole = sound, trimmed = sound;
  whole.insert(whole.end(), {"-o", Path("whole.wav")});
  trimmed.insert(trimmed.end(), {"--trim", "-o", Path("trimmed.wav")});
  ASSERT_EQ(Run(whole).exitCode, 0);
  ASSERT_EQ(Run(trimmed).exitCode, 0);
  const Sound w = Decode(Path("whole.wav"));
  const Sound t = Decode(Path("trimmed.wav"));
  // One past the last sample at or above 0.001, which is -60 dB of full scale. It is a length, so
  // if sample 9999 is the last loud one, loud is 10000. The files are mono, so samples and frames
  // are the same number.
  std::size_t loud = 0;
  for (std::size_t k = 0; k < w.samples.size(); ++k) {
    if (std::fabs(w.samples[k]) >= 0.001f) loud = k + 1;
  }
  ASSERT_LT(loud, w.samples.size() - 4410);  // the test needs a quiet tail to cut
  // The tolerance is 441 samples, 10 ms at 44100, which leaves room for a short ending after the
  // threshold is crossed.
  EXPECT_NEAR(static_cast<double>(t.samples.size()), static_cast<double>(loud), 441.0);
  // The cut must end on silence, or it would click.
  EXPECT_EQ(t.samples.back(), 0.0f);
}

// Renders three recipes once into a sound bank and once as separate files, then walks through the
// bank and expects each file's samples, and its entry in the JSON, at the right place.
TEST_F(FinishCli, ABanksSegmentsAreTheSoundsRenderedAlone) {
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the program starts. The second line ends in a '#' remark, and its name has an extension
  // that the bank's key must not carry.
  std::ofstream(Path("sfx.txt")) << "coin: --template 木琴 --pitch 140\n"
                                 << "jump.wav: --waveform saw --envelope fade-out  # the player's jump\n"
                                 << "hit: --template 破裂 --length 0.2\n";
  const std::vector<std::string> run{"--recipes", Path("sfx.txt"), "--format", "48000,16,2", "--remove-dc",
                                     "--loudness", "-18", "--quiet"};
  // The two runs share the format and level options; with other levels the samples could not be
  // equal.
  std::vector<std::string> bank = run, alone = run;
  bank.insert(bank.end(), {"--sprite", Path("sfx.json"), "--sprite-gap", "250", "-o", Path("sfx.wav")});
  alone.insert(alone.end(), {"-o", Path("alone")});
  const RunResult made = Run(bank);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_EQ(Run(alone).exitCode, 0);
  const Sound whole = Decode(Path("sfx.wav"));
  const Bytes jsonBytes = ReadBytes(Path("sfx.json"));
  const std::string json(jsonBytes.begin(), jsonBytes.end());
  // The frame at which the current sound should start in the bank. It moves on by the length of
  // the sound plus the gap.
  long at = 0;
  for (const std::string name : {"coin", "jump", "hit"}) {
    const Sound one = Decode(Path("alone") / (name + ".wav"));
    ASSERT_GT(one.info.frames, 0) << name;
    // Frames are doubled to get positions in the interleaved stereo samples.
    const std::vector<float> segment(whole.samples.begin() + at * 2, whole.samples.begin() + (at + one.info.frames) * 2);
    EXPECT_EQ(segment, one.samples) << name;
    std::ostringstream entry;
    // The JSON gives start and length in whole milliseconds, rounded down by integer division. If
    // a first sound had 24000 frames, the next would start at frame 24000 + 12000 = 36000, which
    // is written as 750.
    entry << "\"" << name << "\": [" << at * 1000 / 48000 << ", " << one.info.frames * 1000 / 48000 << "]";
    EXPECT_NE(json.find(entry.str()), std::string::npos) << entry.str() << "\n" << json;
    at += one.info.frames + 12000;  // 250 ms
  }
  // The gap stands between sounds and not after the last one, so the one added at the end of the
  // loop is taken off again.
  EXPECT_EQ(whole.info.frames, at - 12000);
}

// The first line is valid and the second is refused. A bank with a hole would give a game a
// missing sound, so neither the audio nor the JSON may appear, and the exit status is 1.
TEST_F(FinishCli, ABankWithARefusedLineIsNotWritten) {
  std::ofstream(Path("sfx.txt")) << "coin: --template 木琴\nbad: --waveform 99\n";
  const RunResult run =
      Run({"--recipes", Path("sfx.txt"), "--format", "48000,16,1", "--sprite", Path("s.json"), "-o", Path("s.wav")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no bank written"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("s.wav")));
  EXPECT_FALSE(std::filesystem::exists(Path("s.json")));
}

// For each template, renders six variations and the plain sound, and expects seven different sets
// of samples.
TEST_F(FinishCli, MutationsSoundUnlikeTheirBaseAndEachOther) {
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    const std::string folder = Path(std::string("m-") + std::string(t.ascii));
    // This run comes before the plain one because it makes the folder; '-o' naming a file in a
    // folder that does not exist is refused.
    ASSERT_EQ(Run({"--template", std::string(t.ascii), "--mutate", "--count", "6", "--seed", "9", "--quiet", "-o", folder})
                  .exitCode,
              0);
    ASSERT_EQ(Run({"--template", std::string(t.ascii), "--raw", "-o", folder + "/base.u8"}).exitCode, 0);
    // The set starts with the plain sound, so inserting a variation fails if it equals the base or
    // an earlier variation.
    std::set<Bytes> heard{ReadBytes(folder + "/base.u8")};
    for (int k = 1; k <= 6; ++k) {
      // The names hold the seed and a number that counts from 1.
      const std::string file = folder + "/mutate-9-" + std::to_string(k) + ".wav";
      const Bytes bytes = ReadBytes(file);
      // The slice below starts at byte 44, so an empty or missing file has to end the test here.
      ASSERT_FALSE(bytes.empty()) << file;
      // The WAV's data after its 44-byte header: the raw samples and the fill.
      const Bytes samples(bytes.begin() + 44, bytes.begin() + 44 + static_cast<long>(ReadBytes(folder + "/base.u8").size()));
      EXPECT_TRUE(heard.insert(samples).second) << file;
    }
  }
}

// Checks the files themselves as well as the messages, so a silent file fails even when nothing
// was said about it.
TEST_F(FinishCli, AudibleRandomBatchesHaveNoSilentFile) {
  const RunResult run = Run({"--random", "--audible", "--count", "300", "--seed", "1", "--raw", "-o", Path("a")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("silent"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(Path("a"))) {
    const Bytes b = ReadBytes(entry.path());
    // Looks for the first two neighbouring bytes that differ. A constant file such as 128 128 128
    // has none and gives end(), which is silence. '--raw' matters, as the bytes of a WAV header
    // would always differ.
    EXPECT_NE(std::adjacent_find(b.begin(), b.end(), std::not_equal_to<>()), b.end()) << entry.path();
  }
}

// lines is the exact number of lines on standard error, so an extra warning fails a row. The texts
// in says may stand anywhere, in any order.
struct WarningCase {
  const char* name;
  std::vector<std::string> args;
  long lines;                     // warning lines
  std::vector<std::string> says;  // in them
};

class WarningCli : public ::testing::TestWithParam<WarningCase> {};

// These combinations are allowed, just without effect, so each run must still end with 0.
TEST_P(WarningCli, SaysOnceWhatCannotBeHeardAndKeepsTheExitStatus) {
  ScratchDir dir;
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    // Replaced when the whole argument is OUT, so the rows can be written before any scratch
    // folder exists.
    if (a == "OUT") a = (dir / "x.wav").string();
  }
  const RunResult run = RunRender(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), GetParam().lines) << run.err;
  for (const std::string& part : GetParam().says) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
}

// Some rows work in pairs: the first and QuietSaysNothing differ in '--quiet' alone, which turns
// one warning into none. The last row gives '--pitch 70' to noise without a warning, while
// '--pitch 100' in the first row gets one.
INSTANTIATE_TEST_SUITE_P(
    Sounds, WarningCli,
    ::testing::Values(
        WarningCase{"NoiseHasNoPitch", {"--waveform", "noise", "--pitch", "100", "-o", "OUT"}, 1,
                    {"--pitch cannot change this sound", "\"Noise\""}},
        WarningCase{"NoiseHasNoPitchModeOrVcf", {"--waveform", "noise", "--pitch-mode", "1", "--vcf", "-o", "OUT"}, 2,
                    {"--pitch-mode cannot", "--vcf cannot"}},
        WarningCase{"BpoWithoutBigChange", {"--template", "電話", "--bpo", "-o", "OUT"}, 1, {"--bpo", "--big-change"}},
        WarningCase{"BigChangeReplacesThePitchMode", {"--big-change", "--pitch-mode", "noise", "-o", "OUT"}, 1,
                    {"--pitch-mode", "大変化"}},
        WarningCase{"VcfLevelAlone", {"--vcf-level", "200", "-o", "OUT"}, 1, {"--vcf-level", "--vcf or --resonance"}},
        WarningCase{"Silent", {"--resonance", "--vcf-level", "20", "-o", "OUT"}, 1, {"silent"}},
        WarningCase{"QuietSaysNothing", {"--waveform", "noise", "--pitch", "100", "--quiet", "-o", "OUT"}, 0, {}},
        WarningCase{"HeardAndAsGiven", {"--template", "木琴", "--pitch", "150", "-o", "OUT"}, 0, {}},
        WarningCase{"ATemplatesOwnSettingsAreNotGiven", {"--template", "ﾌﾞﾚｽ ﾉｲｽﾞ", "-o", "OUT"}, 0, {}},
        // A --describe line names every slider: their start-up values say nothing.
        WarningCase{"ADescribedLineAsItWasPrinted",
                    {"--waveform", "Noise", "--envelope", "フェードアウト", "--pitch-mode", "周波数固定", "--pitch", "70",
                     "--vcf-level", "50", "-o", "OUT"},
                    0, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// The first line gives noise a pitch, which on the command line earns a warning but not here. The
// second line is silent, and that is still reported, with the file's name.
TEST_F(FinishCli, RecipeLinesAreNotCheckedForWhatTheyName) {
  // Mostly lines kivora-render printed itself, naming every setting.
  std::ofstream(Path("r.txt")) << "n: --waveform Noise --pitch 165 --vcf-level 201\nq: --resonance --vcf-level 20\n";
  const RunResult run = Run({"--recipes", Path("r.txt"), "-o", Path("o")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("cannot change"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("q.wav': the sound is silent"), std::string::npos) << run.err;
}

// Renders from a 16-bit stereo template twice. Without '--format' the message must name the
// template's format and the option; with '--format' the 16-bit result was asked for and nothing is
// said of it.
TEST_F(FinishCli, ASixteenBitTemplateWithoutFormatSaysWhatTheFileHolds) {
  sound::fixtures::WriteBytes(Path("t16.wav"), sound::fixtures::TemplateFile(sound::fixtures::k16BitStereo44100, 44100));
  const RunResult plain = Run({"--wav-template", Path("t16.wav"), "-o", Path("a.wav")});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_NE(plain.err.find("16-bit stereo"), std::string::npos) << plain.err;
  EXPECT_NE(plain.err.find("--format"), std::string::npos) << plain.err;
  const RunResult converted = Run({"--wav-template", Path("t16.wav"), "--format", "44100,16,2", "-o", Path("b.wav")});
  EXPECT_EQ(converted.err.find("16-bit"), std::string::npos) << converted.err;
}

// says is searched for anywhere in standard error, so it can be the option or the file name that
// the refusal has to mention.
struct NameCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string says;
};

class NameCli : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameCli, ANameNeverNamesAnotherContainer) {
  ScratchDir dir;
  // Written for every row, though one of them reads it. With '--container flac' its first line
  // names another known container and must be refused.
  std::ofstream(dir / "r.txt") << "coin.ogg: --template 木琴\nblip.sfx: --template 鉄\n";
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    // substr(4) drops the 'DIR/' prefix, so 'DIR/coin.wav' becomes coin.wav in the scratch folder.
    if (a.starts_with("DIR/")) a = (dir / a.substr(4)).string();
  }
  const RunResult run = RunRender(args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
}

// A clash on the command line ends with 2. The same clash in a recipe line ends with 1, because it
// counts as that one sound failing.
INSTANTIATE_TEST_SUITE_P(
    Outputs, NameCli,
    ::testing::Values(NameCase{"WavNamedOgg", {"--template", "木琴", "--container", "ogg", "-o", "DIR/coin.wav"}, 2,
                               "--container ogg"},
                      NameCase{"OggNamedFlac", {"--format", "48000,16,1", "--container", "flac", "-o", "DIR/p.ogg"}, 2,
                               "p.ogg' ends in .ogg"},
                      NameCase{"RecipeLineNamedForAnother", {"--recipes", "DIR/r.txt", "--container", "flac", "-o", "DIR/o"},
                               1, "coin.ogg"}),
    [](const auto& row) { return std::string(row.param.name); });

// An extension that belongs to no container is taken as part of the name: 'blip.sfx' keeps it and
// gets '.flac' added.
TEST_F(FinishCli, ARecipeNameWithAnUnknownExtensionGetsTheContainers) {
  std::ofstream(Path("r.txt")) << "blip.sfx: --template 鉄\n";
  ASSERT_EQ(Run({"--recipes", Path("r.txt"), "--container", "flac", "-o", Path("o")}).exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(Path("o/blip.sfx.flac")));
}

// Prints a sound's recipe with '--describe', feeds that line back through '--recipes', and expects
// the same file as rendering the options directly.
TEST_F(FinishCli, EveryNewOptionIsARecipeOptionToo) {
  const std::vector<std::string> sound{"--template", "木琴", "--format", "44100,16,1", "--remove-dc", "--length", "0.3",
                                       "--fade", "2.5", "--trim=-55", "--loudness", "-20.5", "--true-peak", "-2"};
  std::vector<std::string> describe = sound;
  describe.push_back("--describe");
  const RunResult described = Run(describe);
  ASSERT_EQ(described.exitCode, 0) << described.err;
  // The first line without its newline, so that it can be put into a recipe file as it is.
  const std::string line = described.out.substr(0, described.out.find('\n'));
  // The leading blank makes each text match at the start of an option. '--trim=-55' keeps its '='
  // because its value is optional.
  for (const char* part : {" --remove-dc", " --length 0.3", " --fade 2.5", " --trim=-55", " --loudness -20.5",
                           " --true-peak -2"}) {
    EXPECT_NE(line.find(part), std::string::npos) << line;
  }
  std::vector<std::string> direct = sound;
  direct.insert(direct.end(), {"-o", Path("direct.wav")});
  ASSERT_EQ(Run(direct).exitCode, 0);
  // A recipe line is a name, a colon and the options, and the name becomes the file o/again.wav.
  std::ofstream(Path("r.txt")) << "again: " << line << "\n";
  ASSERT_EQ(Run({"--recipes", Path("r.txt"), "-o", Path("o")}).exitCode, 0);
  // Equal bytes show that the printed line carries everything that shapes the sound, including
  // what the loop above does not look for.
  EXPECT_EQ(ReadBytes(Path("o/again.wav")), ReadBytes(Path("direct.wav")));
}

// '--norm' may stand without a value, so a number after a blank could be mistaken for an operand.
// Both spellings must give the same file.
TEST_F(FinishCli, NormTakesItsValueAfterASpace) {
  ASSERT_EQ(Run({"--template", "鉄", "--format", "44100,16,1", "--norm", "-6", "-o", Path("a.wav")}).exitCode, 0);
  ASSERT_EQ(Run({"--template", "鉄", "--format", "44100,16,1", "--norm=-6", "-o", Path("b.wav")}).exitCode, 0);
  EXPECT_EQ(ReadBytes(Path("a.wav")), ReadBytes(Path("b.wav")));
}

}  // namespace
}  // namespace kivora::cli
