/*
 * Builds the one table of command-line options: small helpers make an OptionRow for each option,
 * with a closure that writes the given value into a CommandLine and often a second one that prints
 * it back into a recipe line. The Add functions append the rows group by group, and BuildTable
 * runs them in the order that the help and the printed recipe follow. Waveform, envelope, pitch
 * mode, switches and sliders are written to recipe.overrides but printed from recipe.params, so
 * Recipe::Resolve has to run between reading and printing. OptionTable builds the rows once and
 * then hands out the same constant table.
 */
#include "recipe/option_table.h"

#include <cstdint>
#include <optional>

#include "names/names.h"
#include "recipe/errors.h"
#include "recipe/ascii_case.h"
#include "recipe/recipe.h"
#include "recipe/values.h"
#include "render/catalog.h"

// A build that never shows --help (the browser module) defines
// KIVORA_OPTION_HELP=0 and carries none of its texts.
#ifndef KIVORA_OPTION_HELP
#define KIVORA_OPTION_HELP 1
#endif
#if KIVORA_OPTION_HELP
// The macro takes a single argument. Literals may stand side by side or be joined with +, but a
// comma outside quotes and parentheses would split the text in two and fail to compile.
#define KIVORA_HELP(text) text
#else
// The preprocessor drops the argument, so the literals never reach the binary. The rows themselves
// stay, and options are still read and printed, since neither apply nor print looks at the help
// text.
#define KIVORA_HELP(text) ""
#endif

namespace kivora::recipe {

namespace {

using render::SoundParameters;

constexpr std::uint32_t kMaxCount = 100000;
// The column where help texts start, counted from the line's beginning and including the two
// blanks before the names.
constexpr std::size_t kHelpColumn = 22;

using ListField = std::optional<std::int16_t> SettingOverrides::*;
using SwitchField = bool SettingOverrides::*;

// A row's texts; apply and print are set by the caller.
OptionRow Row(std::string longName, std::string valueName, std::string help, std::string allowed, bool inRecipe) {
  // shortName, namedByShort, valueOptional and anywhere keep their defaults here, so a caller sets
  // them on the returned row. An empty valueName is what makes an option take no value, because
  // TakesValue tests nothing else.
  OptionRow row;
  row.longName = std::move(longName);
  row.valueName = std::move(valueName);
  row.help = std::move(help);
  row.allowed = std::move(allowed);
  row.inRecipe = inRecipe;
  return row;
}

// Makes a row whose value picks one entry of a fixed list. The closures capture names and entries
// as spans, which own nothing, so the arrays behind them must live as long as the table, that is,
// to the end of the program. given and setting must point to the same setting in the two structs,
// or a recipe would print something other than what was read.
OptionRow ListRow(std::string name, std::string valueName, std::string help, std::span<const std::string_view> names,
                  std::span<const render::ListEntry> entries, std::string what, ListField given,
                  std::int16_t SoundParameters::*setting) {
  OptionRow row = Row(name, std::move(valueName), std::move(help), ListAllowed(names), true);
  row.apply = [entries, what, given](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    // Before :: the compiler looks only for namespaces and types, so this reaches the namespace
    // even though a parameter is also called names.
    const std::optional<int> index = names::FindListEntry(option.value, entries);
    if (!index) {
      throw UsageError(UsageKind::BadValue, self.MessageName(), std::string(option.value),
                       self.MessageName() + ": " + QuotedArgument(option.value) + " is not " + what + ", allowed " +
                       self.allowed);
    }
    // Goes into the overrides and not into params, because a template may still come later on the
    // line. Resolve lays the overrides on top of it whatever the order was.
    line.recipe.overrides.*given = static_cast<std::int16_t>(*index);
  };
  // Prints without a condition, so a recipe line names the list settings even at their defaults
  // and does not depend on what the defaults are. The setting must be a valid index into names, as
  // nothing checks it here. Quoting keeps a name with a blank in it together as one word.
  row.print = [names, name, setting](const Recipe& recipe, std::string& line) {
    line += " --" + name + " " + QuoteRecipeWord(names[static_cast<std::size_t>(recipe.params.*setting)]);
  };
  return row;
}

// Makes a row for a switch that can only be turned on. caption is the index into kSwitchCaptions
// and serves the help text alone, so it has to be kept in step with the two member pointers by
// hand.
OptionRow SwitchRow(std::string name, std::size_t caption, SwitchField given, bool SoundParameters::*setting) {
  OptionRow row = Row(name, "", KIVORA_HELP("switch \"" + std::string(render::kSwitchCaptions[caption]) + "\" on"), "", true);
  row.apply = [given](CommandLine& line, const OptionRow&, const GivenOption&) { line.recipe.overrides.*given = true; };
  // Unlike the lists and sliders, a switch that is off prints nothing, as there is no option that
  // would say so. One that a template turned on is printed too, because params holds the resolved
  // state.
  row.print = [name, setting](const Recipe& recipe, std::string& line) {
    if (recipe.params.*setting) line += " --" + name;
  };
  return row;
}

// Makes a row for a number between low and high, both included. The same two bounds feed the
// allowed text and the check, so the message and the rule cannot drift apart. They must also fit
// 16 bits, as the parsed value is narrowed to std::int16_t after the check.
OptionRow SliderRow(std::string name, std::string valueName, std::string help, int low, int high, ListField given,
                    std::int16_t SoundParameters::*setting) {
  OptionRow row = Row(name, std::move(valueName), std::move(help), RangeText(low, high), true);
  row.apply = [low, high, given](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.recipe.overrides.*given = static_cast<std::int16_t>(ParseInRange(self.MessageName(), option.value, low, high));
  };
  row.print = [name, setting](const Recipe& recipe, std::string& line) {
    line += " --" + name + " " + std::to_string(recipe.params.*setting);
  };
  return row;
}

// --list stands alone; --help and --version win wherever they stand (the
// line is searched for them first).
OptionRow CommandRow(std::string name, char shortName, std::string help, Command command, bool anywhere) {
  OptionRow row = Row(std::move(name), "", std::move(help), "", false);
  row.shortName = shortName;
  row.anywhere = anywhere;
  row.apply = [command](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    // The order of the two tests matters for --help and --version: ParseCommandLine applies them
    // with an empty GivenOption, whose alone is false, and only the anywhere flag lets them
    // through.
    if (!self.anywhere && !option.alone) throw UsageError(UsageKind::Combination, self.MessageName(), "", self.MessageName() + " takes no other arguments");
    line.command = command;
  };
  return row;
}

// Makes a row for a plain switch of the command line. It is not allowed in a recipe and has no
// print, so FormatRecipe passes over it.
OptionRow FlagRow(std::string name, std::string help, bool CommandLine::*field) {
  OptionRow row = Row(std::move(name), "", std::move(help), "", false);
  row.apply = [field](CommandLine& line, const OptionRow&, const GivenOption&) { line.*field = true; };
  return row;
}

// Returns the same view it was given, so the result lives only as long as the argument's text.
// Callers that keep a file name copy it into a std::string.
std::string_view NonEmpty(const OptionRow& row, std::string_view text, const char* what) {
  if (text.empty()) throw UsageError(UsageKind::BadValue, row.MessageName(), "", row.MessageName() + ": the " + what + " is empty");
  return text;
}

// Writes the format the way --format takes it: rate 44100, 16 bits and 2 channels give
// "44100,16,2", and 32-bit float samples give "44100,32f,2". ParseFormat must accept this text, or
// a printed recipe could not be read back.
std::string FormatText(const OutputFormat& format) {
  return std::to_string(format.rate) + "," + std::to_string(format.bits) + (format.isFloat ? "f" : "") + "," +
         std::to_string(format.channels);
}

// These rows have to come before the template's, whose help speaks of "the options above". The
// bounds and list ranges quoted in the help are plain text, so a change to the render constants
// needs a change here as well.
void AddSoundRows(std::vector<OptionRow>& rows) {
  rows.push_back(ListRow("waveform", "K",
                         KIVORA_HELP("waveform, list index 0..13, its text (\"TRIANGLE WAVE\")\nor its ASCII name (triangle-wave)"),
                         render::kWaveformNames, render::kWaveforms, "a waveform", &SettingOverrides::waveform,
                         &SoundParameters::waveform));
  rows.push_back(ListRow("envelope", "E",
                         KIVORA_HELP("envelope, list index 0..4, its text (\"フェードアウト\")\nor its ASCII name (fade-out)"),
                         render::kEnvelopeNames, render::kEnvelopes, "an envelope", &SettingOverrides::envelope,
                         &SoundParameters::envelope));
  rows.push_back(ListRow("pitch-mode", "M",
                         KIVORA_HELP("pitch mode, list index 0..2, its text (\"周波数固定\")\nor its ASCII name (fixed)"),
                         render::kPitchModeNames, render::kPitchModes, "a pitch mode", &SettingOverrides::pitchMode,
                         &SoundParameters::pitchMode));
  // The numbers 0 to 4 are positions in kSwitchCaptions. Reordering that array would put the wrong
  // caption into the help without any compile error.
  rows.push_back(SwitchRow("wave-variation", 0, &SettingOverrides::waveVariation, &SoundParameters::waveVariation));
  rows.push_back(SwitchRow("big-change", 1, &SettingOverrides::bigChange, &SoundParameters::bigChange));
  rows.push_back(SwitchRow("bpo", 2, &SettingOverrides::bpo, &SoundParameters::bpo));
  rows.push_back(SwitchRow("vcf", 3, &SettingOverrides::vcf, &SoundParameters::vcf));
  rows.push_back(SwitchRow("resonance", 4, &SettingOverrides::resonance, &SoundParameters::resonance));
  rows.push_back(SliderRow("pitch", "P", KIVORA_HELP("pitch slider, 70..210 (default 70)"), render::kMinPitch, render::kMaxPitch,
                           &SettingOverrides::pitch, &SoundParameters::pitch));
  rows.push_back(SliderRow("vcf-level", "C", KIVORA_HELP("VCF slider, 1..500 (default 50)"), render::kMinVcfLevel,
                           render::kMaxVcfLevel, &SettingOverrides::vcfLevel, &SoundParameters::vcfLevel));
}

void AddTemplateAndSeedRows(std::vector<OptionRow>& rows) {
  // The reference from emplace_back is good only until the next row is added, which may move the
  // whole vector. Each row is therefore finished before the next one is appended, here and in the
  // functions below.
  OptionRow& tmpl =
      rows.emplace_back(Row("template", "NAME",
                            KIVORA_HELP("a sound template by caption (\"木琴\"), button name\n(Command2) or ASCII name "
                            "(xylophone); its five settings\ncome first, the options above override them"),
                            TemplatesAllowed(), true));
  // The template has no print: its settings are already merged into params by the time a recipe is
  // printed, so the sound rows write them out one by one. Given twice, the later template replaces
  // the earlier one.
  tmpl.apply = [](CommandLine& line, const OptionRow&, const GivenOption& option) {
    line.recipe.soundTemplate = names::FindTemplate(option.value);
    if (line.recipe.soundTemplate == nullptr) {
      throw UsageError(UsageKind::BadValue, "--template", std::string(option.value), "--template: " + QuotedArgument(option.value) + " is not a sound template, allowed " +
                       TemplatesAllowed());
    }
  };
  OptionRow& seed = rows.emplace_back(
      Row("seed", "S",
          KIVORA_HELP("seed the \"Noise\" generator (0..18446744073709551615)\nso the sound is reproducible; with --random, "
          "also the\nsettings drawn"),
          SeedRange(), true));
  seed.apply = [](CommandLine& line, const OptionRow&, const GivenOption& option) {
    line.recipe.seed = ParseSeed(option.value);
  };
  seed.print = [](const Recipe& recipe, std::string& line) {
    // Tests whether a seed is present and not whether it is zero, since 0 is a valid seed and must
    // be printed as --seed 0.
    if (recipe.seed) line += " --seed " + std::to_string(*recipe.seed);
  };
}

void AddFileRows(std::vector<OptionRow>& rows) {
  OptionRow& wavTemplate = rows.emplace_back(
      Row("wav-template", "PATH", KIVORA_HELP("wave template to take the format from\n(default: wav.wav beside this program)"),
          "a path", false));
  wavTemplate.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.wavTemplate = NonEmpty(self, option.value, "path");
  };
  // The raw flag and the wave template are not recipe options, so ParseRecipe refuses both. The
  // format and the container below are, and travel with the sound.
  rows.push_back(FlagRow("raw", KIVORA_HELP("write only the rendered samples, no WAV header"), &CommandLine::raw));
  OptionRow& format = rows.emplace_back(
      Row("format", "RATE,BITS,CHANNELS",
          KIVORA_HELP("convert the one second the window plays (8-bit, at the\ntemplate's rate) to RATE 8000..192000 Hz, BITS "
          "8, 16,\n24 or 32f (float), CHANNELS 1 or 2, e.g. 44100,16,2"),
          std::string(kFormatAllowed), true));
  format.apply = [](CommandLine& line, const OptionRow&, const GivenOption& option) {
    line.recipe.format = ParseFormat(option.value);
  };
  format.print = [](const Recipe& recipe, std::string& line) {
    if (recipe.format) line += " --format " + FormatText(*recipe.format);
  };
  OptionRow& container = rows.emplace_back(
      Row("container", "C",
          KIVORA_HELP("wav, flac, ogg (Vorbis), opus, aiff, au, caf, w64 or mp3\n(those this build writes are listed below); by "
          "default\nfrom the output's extension, or wav when it has none"),
          std::string(kContainerAllowed), true));
  container.apply = [](CommandLine& line, const OptionRow&, const GivenOption& option) {
    line.recipe.container = ParseContainer(option.value);
  };
  // Uses the container's file extension as the option's value, so ParseContainer has to accept
  // each extension for the printed line to be read back. Nothing is printed when the container was
  // left to be chosen from the output name.
  container.print = [](const Recipe& recipe, std::string& line) {
    if (recipe.container) line += " --container " + std::string(ContainerExtension(*recipe.container));
  };
}

// The gain's limit in whole decibels, used both ways: -60 to 60.
constexpr int kGainLimit = 60;
constexpr int kNormFloor = -60;
// Decibels counts in hundredths, so -100 is the -1 dBFS that the help gives as the default.
constexpr Decibels kDefaultNorm{-100};

// These limits are whole milliseconds, also for --length, whose value is given in seconds: 60000
// stands for 60 seconds. The help and allowed texts repeat them as literals and must be changed
// along with them.
constexpr long long kMaxLengthMs = 60000;
constexpr long long kMaxFadeMs = 1000;
constexpr long long kMaxSpriteGapMs = 10000;

// A recipe option that is a switch of the finish.
OptionRow FinishSwitchRow(std::string name, std::string help, bool Finish::*field) {
  OptionRow row = Row(name, "", std::move(help), "", true);
  row.apply = [field](CommandLine& line, const OptionRow&, const GivenOption&) { line.recipe.finish.*field = true; };
  row.print = [name, field](const Recipe& recipe, std::string& line) {
    if (recipe.finish.*field) line += " --" + name;
  };
  return row;
}

// Makes a row for an optional level of the finish with a required value. low and high are whole
// decibels and go to both the allowed text and the parser. The field stays empty unless the option
// is given, and print uses that to tell "not set" from a level of 0.
OptionRow FinishDecibelsRow(std::string name, std::string valueName, std::string help, int low, int high,
                            std::optional<Decibels> Finish::*field) {
  OptionRow row = Row(name, std::move(valueName), std::move(help), DecibelsAllowed(low, high), true);
  row.apply = [low, high, field](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.recipe.finish.*field = ParseDecibels(self.MessageName(), option.value, low, high);
  };
  row.print = [name, field](const Recipe& recipe, std::string& line) {
    // A blank before the value is enough even for a negative number, as in --loudness -18, because
    // the value is required and the scanner takes the next word as it stands. --trim and --norm
    // cannot do this.
    if (recipe.finish.*field) line += " --" + name + " " + (recipe.finish.*field)->Text();
  };
  return row;
}

void AddFinishRows(std::vector<OptionRow>& rows) {
  rows.push_back(FinishSwitchRow("remove-dc",
                                 KIVORA_HELP("with --format: take the DC offset out (a 20 Hz high-pass)\nbefore the level is set"),
                                 &Finish::removeDc));
  OptionRow& length = rows.emplace_back(
      Row("length", "SECONDS",
          KIVORA_HELP("with --format: make the file SECONDS long (0.001..60): cut\nafter a fade-out of --fade, or padded with "
          "silence"),
          "0.001..60 seconds", true));
  length.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    // The lower bound of 1 is one millisecond, the 0.001 seconds of the allowed text, so a length
    // of zero is refused.
    line.recipe.finish.length = ParseSeconds(self.MessageName(), option.value, 1, kMaxLengthMs);
  };
  length.print = [](const Recipe& recipe, std::string& line) {
    if (recipe.finish.length) line += " --length " + recipe.finish.length->SecondsText();
  };
  OptionRow& fade = rows.emplace_back(
      Row("fade", "MS", KIVORA_HELP("the fade-out that ends --length and --trim (0..1000 ms,\ndefault 5)"), "0..1000 ms", true));
  fade.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    // Zero is allowed here and still counts as given: CheckLevelsHaveFormat then asks for --length
    // or --trim as it does for any other fade.
    line.recipe.finish.fade = ParseMilliseconds(self.MessageName(), option.value, 0, kMaxFadeMs);
  };
  fade.print = [](const Recipe& recipe, std::string& line) {
    if (recipe.finish.fade) line += " --fade " + recipe.finish.fade->MillisecondsText();
  };
  OptionRow& trim = rows.emplace_back(Row("trim", "DBFS",
                                          KIVORA_HELP("with --format: cut the tail where the level stays below\nDBFS (-120..0, "
                                          "default -60), ending on the fade"),
                                          DecibelsAllowed(-120, 0), true));
  trim.valueOptional = true;
  trim.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    // hasValue separates a bare --trim, which takes the default, from --trim=-50. The value text
    // alone would not tell a missing value from an empty one.
    line.recipe.finish.trim = option.hasValue ? ParseDecibels(self.MessageName(), option.value, -120, 0) : kDefaultTrim;
  };
  trim.print = [](const Recipe& recipe, std::string& line) {
    // Joins the value with = because an optional value is read only in that form. Written as
    // "--trim -60", the option would take its default and -60 would be read as a word of its own.
    if (recipe.finish.trim) line += " --trim=" + recipe.finish.trim->Text();
  };
  rows.push_back(FinishDecibelsRow("loudness", "LUFS",
                                   KIVORA_HELP("with --format: set the integrated loudness (EBU R128)\nto LUFS (-70..0, e.g. -18), "
                                   "under the --true-peak ceiling"),
                                   -70, 0, &Finish::loudness));
  rows.push_back(FinishDecibelsRow("true-peak", "DBTP",
                                   KIVORA_HELP("with --format: lower the level until the true peak is\nat most DBTP (-60..0; with "
                                   "--loudness, default -1)"),
                                   -60, 0, &Finish::truePeak));
}

void AddLevelRows(std::vector<OptionRow>& rows) {
  OptionRow& gain = rows.emplace_back(Row("gain", "DB",
                                          KIVORA_HELP("with --format: change the level by DB decibels before\nresampling "
                                          "(-60..60, e.g. -6)"),
                                          DecibelsAllowed(-kGainLimit, kGainLimit), true));
  gain.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.recipe.gain = ParseDecibels(self.MessageName(), option.value, -kGainLimit, kGainLimit);
  };
  gain.print = [](const Recipe& recipe, std::string& line) {
    if (recipe.gain) line += " --gain " + recipe.gain->Text();
  };
  OptionRow& norm = rows.emplace_back(Row("norm", "DBFS",
                                          KIVORA_HELP("with --format: scale the converted sound so its peak\nis DBFS (-60..0, "
                                          "default -1)"),
                                          DecibelsAllowed(kNormFloor, 0), true));
  norm.valueOptional = true;
  norm.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    // Works as --trim does: a bare --norm stores kDefaultNorm, so the field is set either way and
    // the recipe prints the level in full.
    line.recipe.norm = option.hasValue ? ParseDecibels(self.MessageName(), option.value, kNormFloor, 0) : kDefaultNorm;
  };
  norm.print = [](const Recipe& recipe, std::string& line) {
    if (recipe.norm) line += " --norm=" + recipe.norm->Text();
  };
  AddFinishRows(rows);
  rows.push_back(FlagRow("quiet", KIVORA_HELP("print no warnings"), &CommandLine::quiet));
}

// These options choose how many sounds are made and where they go. None of them may stand in a
// recipe, which describes a single sound, so all are marked as outside it and have no print.
void AddBatchRows(std::vector<OptionRow>& rows) {
  rows.push_back(FlagRow("all-templates",
                         KIVORA_HELP("render the 19 templates, the options above applied on\ntop, into the folder -o names: "
                         "<button>-<caption>.<ext>"),
                         &CommandLine::allTemplates));
  rows.push_back(FlagRow("random",
                         KIVORA_HELP("draw every setting evenly from --seed S, or from a fresh\nseed; prints the options that "
                         "reproduce each sound on\nstandard error; options given override the draw"),
                         &CommandLine::random));
  rows.push_back(FlagRow("mutate",
                         KIVORA_HELP("small random steps away from the settings given (one to\nthree settings each), drawn from "
                         "--seed S or a fresh\nseed; prints the options of each sound on standard error"),
                         &CommandLine::mutate));
  OptionRow& count = rows.emplace_back(
      Row("count", "K",
          KIVORA_HELP("with --random or --mutate: K sounds (1..100000) into the\nfolder -o names: random-<seed>-<k>.<ext> or\n"
          "mutate-<seed>-<k>.<ext>, sound k drawn from seed S + k - 1"),
          RangeText(1, kMaxCount), false));
  count.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    // The range check has already held the value to 1..100000, so the cast to unsigned cannot turn
    // a negative number into a huge one.
    line.count = static_cast<std::uint32_t>(ParseInRange(self.MessageName(), option.value, 1, kMaxCount));
  };
  rows.push_back(FlagRow("audible",
                         KIVORA_HELP("with --random: draw again (from the same seed) a sound\nthat would be silent"),
                         &CommandLine::audible));
  OptionRow& recipes = rows.emplace_back(
      Row("recipes", "FILE|-",
          KIVORA_HELP("one sound per line of FILE (- for standard input), lines\nNAME: RECIPE, # comments; each into the "
          "folder -o names\nas NAME (the container's extension added when it has none)"),
          "a file name or - (standard input)", false));
  recipes.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.recipes = std::string(NonEmpty(self, option.value, "file name"));
  };
  OptionRow& names = rows.emplace_back(Row(
      "names", "STYLE",
      KIVORA_HELP("file names of --all-templates: captions (the default,\n<button>-<caption>) or ascii (<number>-<ASCII name>:\n"
      "10-breath-noise)"),
      "captions or ascii", false));
  names.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    if (SameIgnoringAsciiCase(option.value, "ascii")) {
      line.asciiNames = true;
    } else if (SameIgnoringAsciiCase(option.value, "captions")) {
      // Sets the default again on purpose of order: in "--names ascii --names captions" the later
      // option has to undo the earlier one.
      line.asciiNames = false;
    } else {
      throw UsageError(UsageKind::BadValue, self.MessageName(), std::string(option.value),
                       self.MessageName() + ": " + QuotedArgument(option.value) + " is not a naming, allowed " +
                       self.allowed);
    }
  };
  OptionRow& sprite = rows.emplace_back(
      Row("sprite", "FILE.json",
          KIVORA_HELP("with many sounds and --format: write them all into the\none file -o names, in order with a gap, and "
          "FILE.json,\nwhere each one lies (howler.js and Phaser read it)"),
          "a file name", false));
  sprite.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.sprite = std::string(NonEmpty(self, option.value, "file name"));
  };
  OptionRow& gap = rows.emplace_back(
      Row("sprite-gap", "MS", KIVORA_HELP("silence between the sounds of --sprite (0..10000 ms,\ndefault 300)"), "0..10000 ms",
          false));
  gap.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.spriteGap = ParseMilliseconds(self.MessageName(), option.value, 0, kMaxSpriteGapMs);
  };
  rows.push_back(FlagRow("describe", KIVORA_HELP("print the sound's settings as the options that\nreproduce it, render nothing"),
                         &CommandLine::describe));
}

void AddRunRows(std::vector<OptionRow>& rows) {
  OptionRow& output = rows.emplace_back(
      Row("output", "FILE|-", KIVORA_HELP("where to write; - is standard output; a folder (made if\nmissing) for many sounds"),
          "a file name or - (standard output)", false));
  output.shortName = 'o';
  // Makes messages say -o instead of --output. The option is still found under both names.
  output.namedByShort = true;
  output.apply = [](CommandLine& line, const OptionRow& self, const GivenOption& option) {
    line.output = std::string(NonEmpty(self, option.value, "file name"));
  };
  // '\0' means no short form. --list gets false for anywhere, so its apply refuses it beside other
  // arguments, while the two rows below pass true.
  rows.push_back(
      CommandRow("list", '\0', KIVORA_HELP("list the waveforms, envelopes, pitch modes and templates"), Command::List, false));
  rows.push_back(CommandRow("help", 'h', KIVORA_HELP("show this text"), Command::Help, true));
  rows.push_back(CommandRow("version", 'V', KIVORA_HELP("show the version"), Command::Version, true));
}

// The order of these calls is the order of the help and of a printed recipe. AddFinishRows is not
// missing here: AddLevelRows calls it, which places the finish between --norm and --quiet.
std::vector<OptionRow> BuildTable() {
  std::vector<OptionRow> rows;
  AddSoundRows(rows);
  AddTemplateAndSeedRows(rows);
  AddFileRows(rows);
  AddLevelRows(rows);
  AddBatchRows(rows);
  AddRunRows(rows);
  return rows;
}

}  // namespace

// A row with namedByShort must also have a shortName, or the message would hold a zero byte.
// --help has a short form but not the flag, so it is named "--help" and not "-h".
std::string OptionRow::MessageName() const { return namedByShort ? "-" + std::string(1, shortName) : "--" + longName; }

const std::vector<OptionRow>& OptionTable() {
  // The first call builds the table, and the language makes that first call safe from several
  // threads at once. The vector never changes afterwards, so pointers to its rows, such as the one
  // FirstGiven returns, stay valid.
  static const std::vector<OptionRow> table = BuildTable();
  return table;
}

// Lays out one option after another. The two leading blanks and the names share the first 22
// columns: "-o, --output FILE|-" has 19 characters, gets one blank of padding, and the help starts
// right after column 22.
std::string OptionHelpLines(std::span<const OptionRow> rows) {
  std::string text;
  for (const OptionRow& row : rows) {
    std::string names = row.shortName != '\0' ? "-" + std::string(1, row.shortName) + ", --" : "--";
    names += row.longName;
    // An optional value is shown as --norm[=DBFS], which also tells the user that it must be
    // joined.
    if (row.TakesValue()) names += row.valueOptional ? "[=" + row.valueName + "]" : " " + row.valueName;
    text += "  " + names;
    // Names of 20 characters or more leave no room for a blank before the help, so the help moves
    // to the next line. "--format RATE,BITS,CHANNELS" has 27 and takes this way. Sizes are bytes,
    // so the names must be ASCII for the columns to line up.
    if (names.size() < kHelpColumn - 2) {
      text += std::string(kHelpColumn - 2 - names.size(), ' ');
    } else {
      text += "\n" + std::string(kHelpColumn, ' ');
    }
    // A newline inside a help text is followed by 22 blanks, which keeps its further lines under
    // the first. The texts therefore carry no indentation of their own.
    for (const char c : row.help) text += c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, c);
    text += "\n";
  }
  return text;
}

}  // namespace kivora::recipe
