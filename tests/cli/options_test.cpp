#include "options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "render/catalog.h"

namespace kivora::cli {
namespace {

Invocation Parse(std::vector<std::string_view> args) { return ParseArguments(args); }

render::SoundParameters With(void (*change)(render::SoundParameters&)) {
  render::SoundParameters params;
  change(params);
  return params;
}

struct ParseCase {
  const char* name;
  std::vector<std::string_view> args;
  render::SoundParameters expected;
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<ParseCase> ParseCases() {
  using P = render::SoundParameters;
  return {
      {"DefaultsAreTheWindowsStartUpValues", {"-o", "x.wav"}, P{}},
      {"WaveformByIndex", {"--waveform", "7", "-o", "x"}, With([](P& p) { p.waveform = 7; })},
      {"WaveformByListText", {"--waveform", "TRIANGLE WAVE", "-o", "x"}, With([](P& p) { p.waveform = 7; })},
      {"EnvelopeByListText", {"--envelope", "フェード イン/アウト", "-o", "x"}, With([](P& p) { p.envelope = 4; })},
      {"PitchModeByListText", {"--pitch-mode", "ノイズ", "-o", "x"}, With([](P& p) { p.pitchMode = 2; })},
      {"EverySwitch",
       {"--wave-variation", "--big-change", "--bpo", "--vcf", "--resonance", "-o", "x"},
       With([](P& p) { p.waveVariation = p.bigChange = p.bpo = p.vcf = p.resonance = true; })},
      {"SliderBounds", {"--pitch", "210", "--vcf-level", "1", "-o", "x"}, With([](P& p) {
         p.pitch = 210;
         p.vcfLevel = 1;
       })},
      {"TemplateByCaption", {"--template", "ゴム", "-o", "x"}, With([](P& p) {
         p.envelope = 1;
         p.pitchMode = 1;
         p.waveVariation = true;
       })},
      {"TemplateByButtonName", {"--template", "Command23", "-o", "x"}, With([](P& p) {
         p.waveform = 5;
         p.envelope = 1;
         p.pitchMode = 1;
         p.bigChange = true;
       })},
      // Explicit options win over the template whatever their order.
      {"OptionAfterTemplateOverrides", {"--template", "木琴", "--waveform", "Square", "-o", "x"},
       With([](P& p) { p.envelope = 1; })},
      {"OptionBeforeTemplateOverrides", {"--waveform", "0", "--envelope", "3", "--template", "木琴", "-o", "x"},
       With([](P& p) { p.envelope = 3; })},
      {"TemplateLeavesTheOtherSettings", {"--pitch", "133", "--vcf", "--template", "破裂", "-o", "x"},
       With([](P& p) {
         p.waveform = 4;
         p.envelope = 1;
         p.pitch = 133;
         p.vcf = true;
       })},
      {"SwitchAddsToTemplate", {"--template", "Machine", "--wave-variation", "-o", "x"}, With([](P& p) {
         p.waveform = 5;
         p.envelope = 1;
         p.pitchMode = 1;
         p.bigChange = true;
         p.waveVariation = true;
       })},
      {"LastValueWins", {"--pitch", "100", "--pitch", "120", "-o", "x"}, With([](P& p) { p.pitch = 120; })},
  };
}

class ParseArgumentsCase : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgumentsCase, GivesTheSoundParameters) {
  const Invocation invocation = Parse(GetParam().args);
  EXPECT_EQ(invocation.command, Command::Render);
  EXPECT_EQ(invocation.options.params, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ParseArgumentsCase, ::testing::ValuesIn(ParseCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ParseArguments, OutputTemplateSeedAndRaw) {
  const Invocation plain = Parse({"-o", "-"});
  EXPECT_EQ(plain.options.output, "-");
  EXPECT_FALSE(plain.options.raw);
  EXPECT_FALSE(plain.options.seed);
  EXPECT_FALSE(plain.options.wavTemplate);

  const Invocation full =
      Parse({"--raw", "--seed", "18446744073709551615", "--wav-template", "/t/a.wav", "-o", "out.u8"});
  EXPECT_TRUE(full.options.raw);
  EXPECT_EQ(full.options.seed, 18446744073709551615ULL);
  EXPECT_EQ(full.options.wavTemplate, std::filesystem::path("/t/a.wav"));
  EXPECT_EQ(full.options.output, "out.u8");
}

TEST(ParseArguments, StandaloneCommands) {
  EXPECT_EQ(Parse({"--list"}).command, Command::List);
  EXPECT_EQ(Parse({"--help"}).command, Command::Help);
  EXPECT_EQ(Parse({"--version"}).command, Command::Version);
}

struct UsageCase {
  const char* name;
  std::vector<std::string_view> args;
  std::vector<std::string> messageParts;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<UsageCase> UsageCases() {
  return {
      {"NoArguments", {}, {"missing -o"}},
      {"MissingOutput", {"--pitch", "100"}, {"missing -o"}},
      {"OutputWithoutValue", {"-o"}, {"-o needs a value"}},
      {"EmptyOutput", {"-o", ""}, {"-o", "empty"}},
      {"UnknownOption", {"--loud", "-o", "x"}, {"unknown option '--loud'"}},
      {"SingleDashUnknown", {"-x", "-o", "x"}, {"unknown option '-x'"}},
      {"StrayArgument", {"-o", "x", "y.wav"}, {"unexpected argument 'y.wav'"}},
      {"PitchWithoutValue", {"-o", "x", "--pitch"}, {"--pitch needs a value", "70..210"}},
      {"PitchAboveRange", {"--pitch", "211", "-o", "x"}, {"--pitch", "'211'", "out of range", "70..210"}},
      {"PitchBelowRange", {"--pitch", "69", "-o", "x"}, {"--pitch", "70..210"}},
      {"PitchFarOutOfRange", {"--pitch", "99999999999999999999", "-o", "x"}, {"--pitch", "out of range"}},
      {"PitchNotANumber", {"--pitch", "7O", "-o", "x"}, {"--pitch", "not a whole number", "70..210"}},
      {"PitchWithSpace", {"--pitch", " 70", "-o", "x"}, {"--pitch", "not a whole number"}},
      {"VcfLevelZero", {"--vcf-level", "0", "-o", "x"}, {"--vcf-level", "1..500"}},
      {"VcfLevelAboveRange", {"--vcf-level", "501", "-o", "x"}, {"--vcf-level", "1..500"}},
      {"WaveformIndexOutOfRange", {"--waveform", "14", "-o", "x"}, {"--waveform", "0..13", "\"TRIANGLE WAVE\""}},
      {"WaveformTextInOtherCase", {"--waveform", "triangle wave", "-o", "x"}, {"--waveform", "0..13"}},
      {"EnvelopeOutOfRange", {"--envelope", "5", "-o", "x"}, {"--envelope", "0..4", "\"フェードアウト\""}},
      {"PitchModeOutOfRange", {"--pitch-mode", "-1", "-o", "x"}, {"--pitch-mode", "0..2", "\"周波数固定\""}},
      {"UnknownTemplate", {"--template", "Command9", "-o", "x"}, {"--template", "'Command9'", "木琴 (Command2)"}},
      {"NegativeSeed", {"--seed", "-1", "-o", "x"}, {"--seed", "0..18446744073709551615"}},
      {"SeedAbove64Bits", {"--seed", "18446744073709551616", "-o", "x"}, {"--seed", "0..18446744073709551615"}},
      {"EmptyTemplatePath", {"--wav-template", "", "-o", "x"}, {"--wav-template", "empty"}},
      {"ListWithOtherOptions", {"--list", "-o", "x"}, {"--list takes no other arguments"}},
      {"HelpWithOtherOptions", {"--pitch", "80", "--help"}, {"--help takes no other arguments"}},
  };
}

class ParseArgumentsUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ParseArgumentsUsage, ThrowsOneLineNamingOptionAndAllowed) {
  try {
    Parse(GetParam().args);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    for (const std::string& part : GetParam().messageParts) {
      EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ParseArgumentsUsage, ::testing::ValuesIn(UsageCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ListText, NamesEveryListEntryAndTemplate) {
  const std::string text = ListText();
  for (const auto& name : render::kWaveformNames) EXPECT_NE(text.find(name), std::string::npos) << name;
  for (const auto& name : render::kEnvelopeNames) EXPECT_NE(text.find(name), std::string::npos) << name;
  for (const auto& name : render::kPitchModeNames) EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_NE(text.find("  13  Water\n"), std::string::npos);
  EXPECT_NE(text.find("   4  フェード イン/アウト\n"), std::string::npos);
  // One line per template with its five settings.
  EXPECT_NE(text.find("Command5  ゴム: waveform 0 \"Square\", envelope 1 \"フェードアウト\", pitch mode 1 "
                      "\"周波数SQUARE変動\", 波形変動 1, 大変化 0\n"),
            std::string::npos);
  for (const auto& t : render::kSoundTemplates) {
    const std::size_t start = text.find("  " + std::string(t.button) + " ");
    ASSERT_NE(start, std::string::npos) << t.button;
    const std::string line = text.substr(start, text.find('\n', start) - start);
    EXPECT_NE(line.find(std::string(t.caption) + ": waveform " + std::to_string(t.waveform) + " \""), std::string::npos)
        << line;
    EXPECT_NE(line.find("envelope " + std::to_string(t.envelope) + " \""), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kivora::cli
