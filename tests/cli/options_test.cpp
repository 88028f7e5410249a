/*
 * Runs command lines through ParseArguments and checks what comes out: the chosen command, the
 * sound parameters, the output path, format and container, or the UsageError that refuses the
 * line. Tables of rows feed the parameterized suites, where a row holds its words beside the
 * expected result and a name that becomes part of the test's name. Expected parameters are built
 * by starting from the defaults and changing a few fields. Plain tests cover batches, levels,
 * seeds and the container rate check, and the last ones search the list and help texts.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "help_text.h"
#include "render/catalog.h"

namespace kivora::cli {
namespace {

using render::ListIndex;
using W = render::Waveform;
using E = render::Envelope;
using M = render::PitchMode;

// Taking a vector lets a test write the words as a braced list. The views point at string
// literals, which outlive the call, while the vector itself is gone once the caller's statement
// ends.
Invocation Parse(std::vector<std::string_view> args) { return ParseArguments(args); }

// Starts from default parameters and lets the callback alter them, so a row states just the fields
// its command line moves. The callback is a plain function pointer: a lambda passed here converts
// to it only if it captures nothing.
render::SoundParameters With(void (*change)(render::SoundParameters&)) {
  render::SoundParameters params;
  change(params);
  return params;
}

// A command line that must be accepted, with the parameters it must give.
struct ParseCase {
  const char* name;
  std::vector<std::string_view> args;
  render::SoundParameters expected;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
  // messages instead of dumping its contents.
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<ParseCase> ParseCases() {
  using P = render::SoundParameters;
  // A field that a row leaves out is expected at its default, so the row also proves that nothing
  // else moved it. The default waveform is Square: in the row that puts --waveform Square after
  // the template 木琴, only the envelope differs from the defaults, though that template alone gives
  // Saw.
  return {
      {"DefaultsAreTheWindowsStartUpValues", {"-o", "x.wav"}, P{}},
      {"WaveformByIndex", {"--waveform", "7", "-o", "x"},
       With([](P& p) { p.waveform = ListIndex(W::TriangleWave); })},
      {"WaveformByListText", {"--waveform", "TRIANGLE WAVE", "-o", "x"},
       With([](P& p) { p.waveform = ListIndex(W::TriangleWave); })},
      {"EnvelopeByListText", {"--envelope", "フェード イン/アウト", "-o", "x"},
       With([](P& p) { p.envelope = ListIndex(E::FadeInOut); })},
      {"PitchModeByListText", {"--pitch-mode", "ノイズ", "-o", "x"},
       With([](P& p) { p.pitchMode = ListIndex(M::Noise); })},
      {"EverySwitch",
       {"--wave-variation", "--big-change", "--bpo", "--vcf", "--resonance", "-o", "x"},
       With([](P& p) { p.waveVariation = p.bigChange = p.bpo = p.vcf = p.resonance = true; })},
      {"SliderBounds", {"--pitch", "210", "--vcf-level", "1", "-o", "x"}, With([](P& p) {
         // Both ends are inclusive: 210 is the top of 70..210 and 1 the bottom of 1..500. The
         // neighbours 211 and 0 are refused in UsageCases.
         p.pitch = 210;
         p.vcfLevel = 1;
       })},
      {"TemplateByCaption", {"--template", "ゴム", "-o", "x"}, With([](P& p) {
         // This template's waveform is 0, "Square", which is already the default, so no waveform
         // is set here.
         p.envelope = ListIndex(E::FadeOut);
         p.pitchMode = ListIndex(M::Square);
         p.waveVariation = true;
       })},
      {"TemplateByButtonName", {"--template", "Command23", "-o", "x"}, With([](P& p) {
         // A button name selects a template just as its caption does.
         p.waveform = ListIndex(W::SquareWave);
         p.envelope = ListIndex(E::FadeOut);
         p.pitchMode = ListIndex(M::Square);
         p.bigChange = true;
       })},
      // Explicit options win over the template whatever their order.
      {"OptionAfterTemplateOverrides", {"--template", "木琴", "--waveform", "Square", "-o", "x"},
       With([](P& p) { p.envelope = ListIndex(E::FadeOut); })},
      {"OptionBeforeTemplateOverrides", {"--waveform", "0", "--envelope", "3", "--template", "木琴", "-o", "x"},
       With([](P& p) { p.envelope = ListIndex(E::Cos); })},
      {"TemplateLeavesTheOtherSettings", {"--pitch", "133", "--vcf", "--template", "破裂", "-o", "x"},
       With([](P& p) {
         // The first two fields come from the template, the last two from the command line. A
         // template holds waveform, envelope, pitch mode and two switches, so pitch and vcf pass
         // through it untouched.
         p.waveform = ListIndex(W::Noise);
         p.envelope = ListIndex(E::FadeOut);
         p.pitch = 133;
         p.vcf = true;
       })},
      {"SwitchAddsToTemplate", {"--template", "Machine", "--wave-variation", "-o", "x"}, With([](P& p) {
         // The first four fields are what the template gives by itself; the last is the extra
         // switch. A switch on the line can turn a setting on beside the template's own without
         // clearing them.
         p.waveform = ListIndex(W::SquareWave);
         p.envelope = ListIndex(E::FadeOut);
         p.pitchMode = ListIndex(M::Square);
         p.bigChange = true;
         p.waveVariation = true;
       })},
      {"LastValueWins", {"--pitch", "100", "--pitch", "120", "-o", "x"}, With([](P& p) { p.pitch = 120; })},
  };
}

// An empty fixture that binds the suite to its row type. A parameterized suite has one parameter
// type, which is why the other tables have fixtures of their own.
class ParseArgumentsCase : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgumentsCase, GivesTheSoundParameters) {
  // The line must parse without throwing; a UsageError escaping from here is reported as a failure
  // of this row.
  const Invocation invocation = Parse(GetParam().args);
  EXPECT_EQ(invocation.command, Command::Render);
  EXPECT_EQ(invocation.options.recipe.params, GetParam().expected);
}

// The generator turns the row's name into the test's suffix. GoogleTest needs these names to be
// unique within the suite and made of ASCII letters and digits, so a new row needs a name such as
// WaveformByIndex, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(CommandLines, ParseArgumentsCase, ::testing::ValuesIn(ParseCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// The usual Linux forms of one command line, and the old ones, give the
// same run.
struct SyntaxCase {
  const char* name;
  std::vector<std::string_view> args;
  // The expected -o value. An empty string marks a line that must be refused for want of an
  // output, so a row cannot use it to expect an empty path.
  std::string output;
  render::SoundParameters expected;
  friend void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<SyntaxCase> SyntaxCases() {
  using P = render::SoundParameters;
  // Shared by the rows that spell the same request differently, so these are held to one result.
  // They are made outside the lambdas because a capturing lambda would not fit With.
  const P pitch140 = With([](P& p) { p.pitch = 140; });
  const P noise = With([](P& p) { p.waveform = ListIndex(W::Noise); });
  return {
      {"OldForm", {"--pitch", "140", "-o", "out.wav"}, "out.wav", pitch140},
      {"LongOptionWithEquals", {"--pitch=140", "-o", "out.wav"}, "out.wav", pitch140},
      {"ShortOptionJoined", {"--pitch", "140", "-oout.wav"}, "out.wav", pitch140},
      {"LongOutput", {"--output", "out.wav", "--pitch", "140"}, "out.wav", pitch140},
      {"LongOutputWithEquals", {"--output=out.wav", "--pitch=140"}, "out.wav", pitch140},
      {"StandardOutputJoined", {"-o-", "--pitch", "140"}, "-", pitch140},
      {"TrailingDoubleDash", {"--pitch", "140", "-o", "out.wav", "--"}, "out.wav", pitch140},
      {"DoubleDashBeforeNothing", {"--"}, "", P{}},
      {"UnambiguousPrefixes", {"--pitch", "140", "--outp", "out.wav"}, "out.wav", pitch140},
      {"PrefixOfAValueOption", {"--temp", "ピアノ", "-o", "x"}, "x", With([](P& p) {
         // The prefix --temp must resolve to --template before its value is read; the template for
         // ピアノ then supplies these two fields.
         p.waveform = ListIndex(W::Sine);
         p.envelope = ListIndex(E::FadeOut);
       })},
      {"ExactNameBeatsLongerOne", {"--vcf", "-o", "x"}, "x", With([](P& p) { p.vcf = true; })},
      {"PrefixOfOneLongerName", {"--vcf-l", "80", "-o", "x"}, "x", With([](P& p) { p.vcfLevel = 80; })},
      {"ValueBeginningWithDash", {"-o", "-x.wav"}, "-x.wav", P{}},
      {"ValueThatLooksLikeAnOption", {"--output", "--pitch"}, "--pitch", P{}},
      {"ListTextInLowerCase", {"--waveform", "noise", "-o", "x"}, "x", noise},
      {"ListTextInUpperCase", {"--waveform=NOISE", "-o", "x"}, "x", noise},
      {"ListTextWithSpaceInOtherCase", {"--waveform", "triangle wave", "-o", "x"}, "x",
       With([](P& p) { p.waveform = ListIndex(W::TriangleWave); })},
      {"MixedCaseOfTwoSimilarNames", {"--waveform", "square wave", "-o", "x"}, "x",
       With([](P& p) { p.waveform = ListIndex(W::SquareWave); })},
      {"JapaneseListTextExactly", {"--envelope=フェードアウト", "-o", "x"}, "x",
       With([](P& p) { p.envelope = ListIndex(E::FadeOut); })},
      {"TemplateButtonNameInOtherCase", {"--template", "command2", "-o", "x"}, "x", With([](P& p) {
         // Command2 is the button name of 木琴, so this row also shows that template's own waveform
         // and envelope, which the override rows in ParseCases replace.
         p.waveform = ListIndex(W::Saw);
         p.envelope = ListIndex(E::FadeOut);
       })},
  };
}

class ParseArgumentsSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(ParseArgumentsSyntax, GivesTheSameRun) {
  const SyntaxCase& c = GetParam();
  // Checked before the parse below, since a line that is meant to throw would otherwise escape
  // from the test. The row {"--"} takes this path: the double dash ends the options and nothing
  // follows it.
  if (c.output.empty()) {
    EXPECT_THROW(Parse(c.args), UsageError);  // still needs -o
    return;
  }
  const Invocation invocation = Parse(c.args);
  EXPECT_EQ(invocation.command, Command::Render);
  // An option-like word right after -o or --output is its value: "--output --pitch" gives the
  // output "--pitch" and leaves the pitch at its default.
  EXPECT_EQ(invocation.options.output, c.output);
  EXPECT_EQ(invocation.options.recipe.params, c.expected);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ParseArgumentsSyntax, ::testing::ValuesIn(SyntaxCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// A prefix works once it fits a single option. "--vers" can only be --version, while "--v" also
// fits --vcf and --vcf-level and is refused in UsageCases.
TEST(ParseArguments, ShortAndLongStandaloneCommands) {
  EXPECT_EQ(Parse({"-h"}).command, Command::Help);
  EXPECT_EQ(Parse({"-V"}).command, Command::Version);
  EXPECT_EQ(Parse({"--vers"}).command, Command::Version);
  EXPECT_EQ(Parse({"--li"}).command, Command::List);
}

// --format, --container and the extension of -o.
struct OutputCase {
  const char* name;
  std::vector<std::string_view> args;
  // Empty when the line has no --format, which keeps "not asked for" apart from any explicit
  // format.
  std::optional<OutputFormat> format;
  Container container;
  friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
};

// The rows cover lines with one output file, standard output and a folder of many sounds.
class ParseOutputChoice : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ParseOutputChoice, GivesFormatAndContainer) {
  const Invocation invocation = Parse(GetParam().args);
  // The initializer order differs from the option text: the float flag sits between bits and
  // channels, so "96000,32f,1" becomes {96000, 32, true, 1}, and "44100,16,2" becomes {44100, 16,
  // false, 2}.
  EXPECT_EQ(invocation.options.recipe.format, GetParam().format);
  EXPECT_EQ(invocation.options.container, GetParam().container);
}

// Without --container the extension decides, in either letter case, and a missing or empty one
// means Wav. Only the last path component counts, so the dot in "sounds.d/x" is no extension. An
// unknown extension passes when --container or --raw is given, and "out.d" passes as a folder
// name. "--norm -3" takes the number as its value instead of reading it as an option. Rows for
// Opus and Mp3 that give a format use rates those containers accept, as a mismatch would throw.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseOutputChoice,
    ::testing::Values(
        OutputCase{"TemplateFormatAsWav", {"-o", "x.wav"}, std::nullopt, Container::Wav},
        OutputCase{"SixteenBitStereo", {"--format", "44100,16,2", "-o", "x.wav"}, OutputFormat{44100, 16, false, 2},
                   Container::Wav},
        OutputCase{"FloatMono", {"--format=96000,32f,1", "-o", "x"}, OutputFormat{96000, 32, true, 1}, Container::Wav},
        OutputCase{"LowestAndHighestRate", {"--format", "8000,8,1", "-o", "x"}, OutputFormat{8000, 8, false, 1},
                   Container::Wav},
        OutputCase{"HighestRate", {"--format", "192000,24,2", "-o", "x"}, OutputFormat{192000, 24, false, 2},
                   Container::Wav},
        OutputCase{"FlacByExtension", {"-o", "sounds/x.flac"}, std::nullopt, Container::Flac},
        OutputCase{"ExtensionInAnyCase", {"-o", "X.FLAC"}, std::nullopt, Container::Flac},
        OutputCase{"OggByExtension", {"-o", "x.ogg"}, std::nullopt, Container::Vorbis},
        OutputCase{"OgaByExtension", {"-o", "x.oga"}, std::nullopt, Container::Vorbis},
        OutputCase{"OpusByExtension", {"--format", "48000,16,2", "-o", "x.opus"}, OutputFormat{48000, 16, false, 2},
                   Container::Opus},
        OutputCase{"NoExtensionIsWav", {"-o", "sounds.d/x"}, std::nullopt, Container::Wav},
        OutputCase{"EmptyExtensionIsWav", {"-o", "x."}, std::nullopt, Container::Wav},
        OutputCase{"AiffByExtension", {"-o", "x.aif"}, std::nullopt, Container::Aiff},
        OutputCase{"AuBySndExtension", {"-o", "x.snd"}, std::nullopt, Container::Au},
        OutputCase{"CafByExtension", {"-o", "x.CAF"}, std::nullopt, Container::Caf},
        OutputCase{"W64ByExtension", {"-o", "x.w64"}, std::nullopt, Container::W64},
        OutputCase{"Mp3ByExtension", {"--format", "44100,16,2", "-o", "x.mp3"}, OutputFormat{44100, 16, false, 2},
                   Container::Mp3},
        OutputCase{"ContainerOverUnknownExtension", {"--container", "aiff", "-o", "x.xyz"}, std::nullopt,
                   Container::Aiff},
        OutputCase{"RawToAnyName", {"--raw", "-o", "x.u8"}, std::nullopt, Container::Wav},
        OutputCase{"StandardOutputIsWav", {"-o", "-"}, std::nullopt, Container::Wav},
        OutputCase{"ContainerWithItsOwnExtension", {"--container", "FLAC", "-o", "x.FLAC"}, std::nullopt,
                   Container::Flac},
        OutputCase{"NormValueAfterASpace", {"--norm", "-3", "--format", "44100,16,1", "-o", "x"},
                   OutputFormat{44100, 16, false, 1}, Container::Wav},
        OutputCase{"ContainerOnStandardOutput", {"--container=ogg", "-o-"}, std::nullopt, Container::Vorbis},
        OutputCase{"FolderOfManyIsWav", {"--all-templates", "-o", "out"}, std::nullopt, Container::Wav},
        OutputCase{"FolderOfManyWithContainer", {"--all-templates", "--container", "caf", "-o", "out.d"},
                   std::nullopt, Container::Caf}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ParseArguments, ManySounds) {
  // One run makes a sound for many templates, so the explicit --vcf is looked up in overrides,
  // where it is kept apart from any single set of parameters.
  const Invocation all = Parse({"--all-templates", "--vcf", "-o", "dir"});
  EXPECT_TRUE(all.options.allTemplates);
  EXPECT_TRUE(all.options.ManySounds());
  EXPECT_TRUE(all.options.recipe.overrides.vcf);

  // A count above one makes this a batch, so the output names a folder.
  const Invocation random = Parse({"--random", "--count", "5", "--seed", "9", "-o", "dir"});
  EXPECT_TRUE(random.options.random);
  EXPECT_EQ(random.options.count, 5u);
  EXPECT_TRUE(random.options.ManySounds());

  // A count of one is a single sound even with --random, so "x.wav" is accepted as a file name.
  // With --count 3 an audio extension is refused, because the name must then be a folder.
  const Invocation one = Parse({"--random", "--count=1", "-o", "x.wav"});
  EXPECT_FALSE(one.options.ManySounds());

  // Nothing is written, so no -o is needed.
  const Invocation describe = Parse({"--describe", "--template", "鉄"});
  EXPECT_TRUE(describe.options.describe);
}

// Levels are held as whole hundredths of a decibel, so +1.5 is 150 and -0.05 is -5, and the
// comparisons are exact with no floating-point rounding. The lines carry --format because --gain
// and --norm are refused without it.
TEST(ParseArguments, Levels) {
  // Leaving out --gain and --norm must leave both unset, which is different from a level of zero.
  const RenderOptions none = Parse({"--format", "44100,16,1", "-o", "x"}).options;
  EXPECT_FALSE(none.recipe.gain);
  EXPECT_FALSE(none.recipe.norm);
  EXPECT_FALSE(none.quiet);
  const RenderOptions given =
      Parse({"--format", "44100,16,1", "--gain=+1.5", "--norm", "--quiet", "-o", "x"}).options;
  EXPECT_EQ(given.recipe.gain, recipe::Decibels{150});
  // A bare --norm stands for -1 dB, stored as -100. The word after it is --quiet, which is not a
  // number, so it is left to be parsed as an option of its own.
  EXPECT_EQ(given.recipe.norm, recipe::Decibels{-100});
  EXPECT_TRUE(given.quiet);
  // A negative level may be a separate word after --gain, although it begins with a dash.
  EXPECT_EQ(Parse({"--format", "44100,16,1", "--gain", "-0.05", "--norm=-12.5", "-o", "x"}).options.recipe.gain,
            recipe::Decibels{-5});
  EXPECT_EQ(Parse({"--format", "44100,16,1", "--norm=-12.5", "-o", "x"}).options.recipe.norm, recipe::Decibels{-1250});
}

// Every decimal spelling of a level gives the same level.
TEST(ParseArguments, LevelsInAnyDecimalSpelling) {
  // Leading zeros do not make a number octal, so "007" is 7 dB and "-060" is -60 dB. They do not
  // count towards a length limit or overflow either, as the long last row shows. Zeros after the
  // second decimal change nothing, so "1.500" equals 1.5. The rows with 60 also sit exactly on the
  // two ends of the allowed range.
  const struct {
    const char* text;
    int hundredths;
  } cases[] = {{"00000.5", 50},  {"0.5", 50},   {".5", 50},   {"+.5", 50},   {"-.05", -5},
               {"1.500", 150},   {"007", 700},  {"-060", -6000}, {"60.00", 6000}, {"-0", 0},
               {"0000000000000000000012", 1200}};
  for (const auto& c : cases) {
    EXPECT_EQ(Parse({"--format", "44100,16,1", "--gain", c.text, "-o", "x"}).options.recipe.gain,
              recipe::Decibels{c.hundredths})
        << c.text;
  }
  // "1.505" has a third decimal that is not zero, which hundredths cannot hold, and "60.001" fails
  // likewise. A lone point or sign has no digits, and hexadecimal is not a decimal spelling.
  for (const char* refused : {"1.505", "60.001", ".", "+", "", "1..5", "0x10"}) {
    EXPECT_THROW(Parse({"--format", "44100,16,1", "--gain", refused, "-o", "x"}), UsageError) << refused;
  }
}

// A FLAC frame holds a rate over 65535 Hz only in tens of hertz; the
// refusal says so as the other containers' rate refusals do.
TEST(CheckContainerHolds, FlacRatesAsItsFramesHoldThem) {
  // 65535 is the last rate accepted at any value; above it a rate must divide by 10, as 65540
  // does. The check is called directly, so the rates can go past the 192000 limit that --format
  // sets.
  for (const int rate : {8000, 65535, 65540, 96000, 192000, 199990, 200000}) {
    EXPECT_NO_THROW(CheckContainerHolds(Container::Flac, rate, 16, false)) << rate;
  }
  // 65536 is the first rate past the limit and is no multiple of 10, so it pins the boundary from
  // the other side.
  for (const int rate : {65536, 88201, 199999}) {
    try {
      CheckContainerHolds(Container::Flac, rate, 16, false);
      // Reached only if the call did not throw. ADD_FAILURE records the failure and carries on, so
      // the remaining rates are still tried, where FAIL would leave the test.
      ADD_FAILURE() << rate;
    } catch (const UsageError& error) {
      // Compares the whole message, unlike the usage table, which looks for parts of it.
      EXPECT_EQ(std::string(error.what()), "--container flac holds rates up to 65535 Hz and multiples of 10 Hz above, "
                                           "not " + std::to_string(rate) + "; choose one with --format");
    }
  }
}

TEST(ParseArguments, OutputTemplateSeedAndRaw) {
  const Invocation plain = Parse({"-o", "-"});
  EXPECT_EQ(plain.options.output, "-");
  EXPECT_FALSE(plain.options.raw);
  // No --seed must leave the seed unset, so that it can be told apart from a given seed of 0.
  EXPECT_FALSE(plain.options.recipe.seed);
  EXPECT_FALSE(plain.options.wavTemplate);

  // This seed is the largest 64-bit unsigned value, 2^64 - 1. One more is refused in UsageCases,
  // so the two together fix the upper bound.
  const Invocation full =
      Parse({"--raw", "--seed", "18446744073709551615", "--wav-template", "/t/a.wav", "-o", "out.u8"});
  // With --raw the extension ".u8" is accepted; without it the same kind of name is refused as an
  // unknown extension.
  EXPECT_TRUE(full.options.raw);
  EXPECT_EQ(full.options.recipe.seed, 18446744073709551615ULL);
  EXPECT_EQ(full.options.wavTemplate, std::filesystem::path("/t/a.wav"));
  EXPECT_EQ(full.options.output, "out.u8");
}

// --help and --version anywhere on the line, the first of them winning,
// whatever else the line holds.
struct CommandCase {
  const char* name;
  std::vector<std::string_view> args;
  Command command;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class ParseArgumentsCommand : public ::testing::TestWithParam<CommandCase> {};

// Only the command is checked: for help and version, bad values, unknown options and stray words
// elsewhere on the line must not throw.
TEST_P(ParseArgumentsCommand, PrintsAndExits) { EXPECT_EQ(Parse(GetParam().args).command, GetParam().command); }

// In joined short options the first letter decides, so "-hV" is help and "-Vh" is version. A word
// consumed as a value is not a command: in "-o --help --version" the path is "--help" and version
// wins, and "--output --help" simply renders. After a lone "--" the word --help is a stray
// argument, which UsageCases covers.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseArgumentsCommand,
    ::testing::Values(CommandCase{"HelpAfterOptions", {"--template", "木琴", "--help"}, Command::Help},
                      CommandCase{"ShortHelpBeforeOutput", {"-h", "-o", "x"}, Command::Help},
                      CommandCase{"JoinedHelpFirst", {"-hV"}, Command::Help},
                      CommandCase{"JoinedVersionFirst", {"-Vh"}, Command::Version},
                      CommandCase{"VersionJoinedWithOutput", {"-Vox"}, Command::Version},
                      CommandCase{"HelpAfterABadValue", {"--pitch", "999", "--help"}, Command::Help},
                      CommandCase{"VersionAfterAnUnknownOption", {"--loudest", "--vers"}, Command::Version},
                      CommandCase{"HelpAfterAnOperand", {"stray", "-h"}, Command::Help},
                      CommandCase{"HelpOverList", {"--list", "--help"}, Command::Help},
                      CommandCase{"ValueOfOutputIsNoHelp", {"-o", "--help", "--version"}, Command::Version},
                      CommandCase{"OutputNamedHelp", {"--output", "--help"}, Command::Render}),
    [](const auto& row) { return std::string(row.param.name); });

// The full long names, each alone on the line. Unlike help and version, --list accepts no company
// except that help still wins over it.
TEST(ParseArguments, StandaloneCommands) {
  EXPECT_EQ(Parse({"--list"}).command, Command::List);
  EXPECT_EQ(Parse({"--help"}).command, Command::Help);
  EXPECT_EQ(Parse({"--version"}).command, Command::Version);
}

struct UsageCase {
  const char* name;
  std::vector<std::string_view> args;
  // Fragments that must all occur in the message, in no fixed order. They pin the option, the
  // offending word and the allowed range while leaving the rest of the wording free to change.
  std::vector<std::string> messageParts;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<UsageCase> UsageCases() {
  // Early rows break a single option; later ones break rules between options, such as --gain
  // without --format or a container that cannot hold the rate. Rows of the second kind supply
  // whatever else the line needs, so that the intended rule is the one that fails. For example,
  // "--norm loud" does carry --format: "loud" is no number, so it is not taken as the value, and
  // the message suggests writing --norm=loud. Messages use one spelling for an option, so a bare
  // "--output" is reported as "-o needs a value".
  return {
      {"NoArguments", {}, {"missing -o"}},
      {"MissingOutput", {"--pitch", "100"}, {"missing -o"}},
      {"OutputWithoutValue", {"-o"}, {"-o needs a value"}},
      {"EmptyOutput", {"-o", ""}, {"-o", "empty"}},
      {"UnknownOption", {"--loudest", "-o", "x"}, {"unknown option '--loudest'"}},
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
      {"JapaneseTextNoEntryHas", {"--pitch-mode", "ノイ", "-o", "x"}, {"--pitch-mode", "0..2", "\"ノイズ\""}},
      {"EnvelopeOutOfRange", {"--envelope", "5", "-o", "x"}, {"--envelope", "0..4", "\"フェードアウト\""}},
      {"PitchModeOutOfRange", {"--pitch-mode", "-1", "-o", "x"}, {"--pitch-mode", "0..2", "\"周波数固定\""}},
      {"UnknownTemplate", {"--template", "Command9", "-o", "x"}, {"--template", "'Command9'", "木琴 (Command2, xylophone)"}},
      {"NegativeSeed", {"--seed", "-1", "-o", "x"}, {"--seed", "0..18446744073709551615"}},
      {"SeedAbove64Bits", {"--seed", "18446744073709551616", "-o", "x"}, {"--seed", "0..18446744073709551615"}},
      {"EmptyTemplatePath", {"--wav-template", "", "-o", "x"}, {"--wav-template", "empty"}},
      {"ListWithOtherOptions", {"--list", "-o", "x"}, {"--list takes no other arguments"}},
      {"HelpAfterDoubleDash", {"--", "--help"}, {"unexpected argument '--help'"}},
      {"HelpGivenAValue", {"--help=1"}, {"--help takes no value, but was given '--help=1'"}},
      {"AmbiguousPrefix", {"--v", "-o", "x"}, {"ambiguous option '--v'", "--vcf", "--vcf-level", "--version"}},
      {"AmbiguousPrefixWithValue", {"--wav=1", "-o", "x"}, {"ambiguous", "--wave-variation", "--wav-template"}},
      {"PrefixOfTwoOptions", {"--pit", "140", "-o", "x"}, {"ambiguous option '--pit'", "--pitch-mode"}},
      {"SwitchGivenAValue", {"--vcf=1", "-o", "x"}, {"--vcf takes no value"}},
      {"UnknownLongWithValue", {"--loudest=3", "-o", "x"}, {"unknown option '--loudest=3'"}},
      {"UnknownShortJoined", {"-xo", "x"}, {"unknown option '-x'"}},
      {"OperandAfterDoubleDash", {"-o", "x", "--", "--pitch"}, {"unexpected argument '--pitch'"}},
      {"LongOutputWithoutValue", {"--output"}, {"-o needs a value"}},
      {"FormatTwoFields", {"--format", "44100,16", "-o", "x"}, {"--format", "'44100,16'", "RATE,BITS,CHANNELS"}},
      {"FormatRateTooLow", {"--format", "7999,16,1", "-o", "x"}, {"--format", "8000..192000"}},
      {"FormatRateNotANumber", {"--format", "fast,16,1", "-o", "x"}, {"'fast,16,1'", "rate that is not a whole number"}},
      {"FormatRateMissing", {"--format", ",16,1", "-o", "x"}, {"rate that is not a whole number"}},
      {"FormatRateTooHigh", {"--format", "192001,16,1", "-o", "x"}, {"--format", "8000..192000"}},
      {"FormatNoSuchWidth", {"--format", "44100,12,1", "-o", "x"}, {"--format", "8, 16, 24 or 32f"}},
      {"FormatIntegerThirtyTwo", {"--format", "44100,32,1", "-o", "x"}, {"--format", "32f"}},
      {"FormatThreeChannels", {"--format", "44100,16,3", "-o", "x"}, {"--format", "CHANNELS 1 or 2"}},
      {"FormatWithSpaces", {"--format", "44100, 16, 2", "-o", "x"}, {"--format"}},
      {"UnknownContainer", {"--container", "xyz", "-o", "x"}, {"--container", "'xyz'", "flac", "opus", "mp3"}},
      {"UnknownExtension", {"-o", "a.xyz"}, {"-o", "'a.xyz'", ".xyz", ".wav", ".flac", "--container"}},
      {"RawNameIsNoContainer", {"-o", "noise.u8"}, {"'noise.u8'", "--container"}},
      {"FolderWithAudioExtension", {"--all-templates", "-o", "sfx.flac"}, {"-o", "'sfx.flac'", "folder"}},
      {"RandomFolderWithAudioExtension", {"--random", "--count", "3", "-o", "rnd.WAV"}, {"-o", "'rnd.WAV'", "folder"}},
      {"GainWithoutFormat", {"--gain", "-6", "-o", "x"}, {"--gain", "--format"}},
      {"NormWithoutFormat", {"--norm", "-o", "x"}, {"--norm", "--format"}},
      {"GainNotANumber", {"--gain", "loud", "--format", "44100,16,1", "-o", "x"}, {"--gain", "'loud'", "-60..60"}},
      {"GainThreeDecimals", {"--gain=1.234", "--format", "44100,16,1", "-o", "x"}, {"--gain", "'1.234'"}},
      {"GainBareDecimalPoint", {"--gain=1.", "--format", "44100,16,1", "-o", "x"}, {"--gain", "'1.'"}},
      {"GainOutOfRange", {"--gain", "60.01", "--format", "44100,16,1", "-o", "x"}, {"--gain", "out of range"}},
      {"NormAboveFullScale", {"--norm=0.5", "--format", "44100,16,1", "-o", "x"}, {"--norm", "-60..0"}},
      {"NormValueNotANumberMustBeJoined", {"--norm", "loud", "--format", "44100,16,1", "-o", "x"},
       {"--norm", "write --norm=loud"}},
      {"ExtensionOfAnotherContainer", {"--container", "ogg", "-o", "coin.wav"}, {"-o", "'coin.wav'", ".wav", "WAV",
                                                                                   "--container ogg", "Ogg Vorbis"}},
      {"OggNamedFlac", {"--format", "48000,16,1", "--container", "flac", "-o", "p.ogg"}, {"'p.ogg'", "FLAC"}},
      {"Mp3CannotHoldThatRate", {"--format", "96000,16,2", "-o", "x.mp3"}, {"mp3", "44100", "96000"}},
      {"FlacCannotHoldFloat", {"--format", "44100,32f,2", "-o", "x.flac"}, {"flac", "32f"}},
      {"OpusCannotHoldThatRate", {"--format", "44100,16,2", "--container", "opus", "-o", "x"}, {"opus", "48000"}},
      {"RawWithFormat", {"--raw", "--format", "44100,16,2", "-o", "x"}, {"--raw", "--format"}},
      {"RawWithContainer", {"--raw", "--container", "flac", "-o", "x"}, {"--raw", "--container"}},
      {"CountWithoutRandom", {"--count", "3", "-o", "x"}, {"--count needs --random", "--mutate"}},
      {"CountZero", {"--random", "--count", "0", "-o", "x"}, {"--count", "1..100000"}},
      {"RandomAndAllTemplates", {"--random", "--all-templates", "-o", "x"}, {"--all-templates", "--random"}},
      {"AllTemplatesAndTemplate", {"--all-templates", "--template", "鉄", "-o", "x"}, {"--all-templates", "--template"}},
      {"ManySoundsToStandardOutput", {"--all-templates", "-o", "-"}, {"-o", "folder"}},
      {"ManyRandomToStandardOutput", {"--random", "--count", "2", "-o", "-"}, {"-o", "folder"}},
  };
}

class ParseArgumentsUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ParseArgumentsUsage, ThrowsOneLineNamingOptionAndAllowed) {
  try {
    Parse(GetParam().args);
    // Reached when the line was accepted. FAIL records a fatal failure and returns, so the handler
    // below is not entered.
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    const std::string message = error.what();
    // The refusal must be a single line, so even a newline at the very end fails.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    for (const std::string& part : GetParam().messageParts) {
      EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ParseArgumentsUsage, ::testing::ValuesIn(UsageCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Checks the listing against the same catalog tables that the names come from, so an entry added
// there must also show up in the text.
TEST(ListText, NamesEveryListEntryAndTemplate) {
  const std::string text = ListText();
  for (const auto& name : render::kWaveformNames) EXPECT_NE(text.find(name), std::string::npos) << name;
  for (const auto& name : render::kEnvelopeNames) EXPECT_NE(text.find(name), std::string::npos) << name;
  for (const auto& name : render::kPitchModeNames) EXPECT_NE(text.find(name), std::string::npos) << name;
  // The spaces are part of the check: indexes are right-aligned, with two spaces before 13 and
  // three before 4. 13 is also the highest waveform index that --waveform accepts.
  EXPECT_NE(text.find("  13  Water (water)\n"), std::string::npos);
  EXPECT_NE(text.find("   4  フェード イン/アウト (fade-in-out)\n"), std::string::npos);
  EXPECT_NE(text.find("   1  周波数SQUARE変動 (square-trill)\n"), std::string::npos);
  for (const auto& entry : render::kWaveforms) {
    EXPECT_NE(text.find(std::string(entry.text) + " (" + std::string(entry.ascii) + ")\n"), std::string::npos);
  }
  // One line per template with its ASCII name and five settings.
  EXPECT_NE(text.find("Command5  ゴム (rubber-band): waveform 0 \"Square\", envelope 1 \"フェードアウト\", pitch mode 1 "
                      "\"周波数SQUARE変動\", 波形変動 1, 大変化 0\n"),
            std::string::npos);
  for (const auto& t : render::kSoundTemplates) {
    // The space after the button name keeps "Command2" from matching the line of "Command23".
    const std::size_t start = text.find("  " + std::string(t.button) + " ");
    // Has to stop the test, since substr below would throw if given npos as its start.
    ASSERT_NE(start, std::string::npos) << t.button;
    // Cuts out the template's own line, so that a match in a neighbouring line cannot satisfy the
    // checks below.
    const std::string line = text.substr(start, text.find('\n', start) - start);
    // The opening quote after the number ends it, so index 1 cannot match a line that says 13.
    EXPECT_NE(line.find(std::string(t.caption) + " (" + std::string(t.ascii) + "): waveform " +
                        std::to_string(t.waveform) + " \""),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("envelope " + std::to_string(t.envelope) + " \""), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kivora::cli

namespace kivora::cli {
namespace {

// The fragments include value placeholders and short forms, so changing how the help spells one of
// them fails here. An option is covered once its spelling is in this array.
TEST(HelpText, ShowsEveryOptionAndItsShortForms) {
  const std::string help = HelpText();
  for (const char* option : {"--format RATE,BITS,CHANNELS", "--container C", "--all-templates", "--random",
                             "--count K", "--describe", "-o, --output FILE|-", "-h, --help", "-V, --version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kivora::cli
