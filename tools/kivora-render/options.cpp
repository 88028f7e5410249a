#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "io/posix_file.h"
#include "render/catalog.h"
#include "resources/version.h"

namespace kivora::cli {

namespace {

using render::kSoundTemplates;

using io::Quoted;

std::string RangeText(long long low, long long high) { return std::to_string(low) + ".." + std::to_string(high); }

template <std::size_t Count>
std::string ListAllowed(const std::array<std::string_view, Count>& names) {
  std::string text = RangeText(0, static_cast<long long>(Count) - 1) + " or one of";
  for (std::size_t k = 0; k < Count; ++k) text += (k == 0 ? " \"" : ", \"") + std::string(names[k]) + "\"";
  return text;
}

std::string TemplatesAllowed() {
  std::string text = "a caption or button name:";
  for (std::size_t k = 0; k < kSoundTemplates.size(); ++k) {
    text += (k == 0 ? " " : ", ") + std::string(kSoundTemplates[k].caption) + " (" +
            std::string(kSoundTemplates[k].button) + ")";
  }
  return text;
}

long long ParseInRange(std::string_view option, std::string_view text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  const std::string allowed = "allowed " + RangeText(low, high);
  if (text.empty() || stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not a whole number, " + allowed);
  }
  if (error == std::errc::result_out_of_range || value < low || value > high) {
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is out of range, " + allowed);
  }
  return value;
}

std::int16_t ParseWhole(std::string_view option, std::string_view text, int low, int high) {
  return static_cast<std::int16_t>(ParseInRange(option, text, low, high));
}

template <std::size_t Count>
std::int16_t ParseListEntry(std::string_view option, std::string_view text, const char* what,
                            const std::array<std::string_view, Count>& names) {
  const std::optional<int> index = FindListEntry(text, names);
  if (!index) {
    throw UsageError(std::string(option) + ": " + Quoted(text) + " is not " + what + ", allowed " + ListAllowed(names));
  }
  return static_cast<std::int16_t>(*index);
}

std::string SeedRange() { return "0.." + std::to_string(std::numeric_limits<std::uint64_t>::max()); }

std::uint64_t ParseSeed(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end || error != std::errc()) {
    throw UsageError("--seed: " + Quoted(text) + " is not an unsigned 64-bit number, allowed " + SeedRange());
  }
  return value;
}

std::string_view NonEmpty(std::string_view option, std::string_view text, const char* what) {
  if (text.empty()) throw UsageError(std::string(option) + ": the " + what + " is empty");
  return text;
}

std::string_view NonEmptyOutput(std::string_view text) { return NonEmpty("-o", text, "file name"); }

// ASCII letters fold, every other byte (UTF-8 included) compares as it is.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (fold(a[k]) != fold(b[k])) return false;
  }
  return true;
}

const render::SoundTemplate* FindTemplate(std::string_view name) noexcept {
  if (const render::SoundTemplate* exact = render::FindSoundTemplate(name)) return exact;
  for (const render::SoundTemplate& t : kSoundTemplates) {
    if (SameIgnoringAsciiCase(t.caption, name) || SameIgnoringAsciiCase(t.button, name)) return &t;
  }
  return nullptr;
}

constexpr std::string_view kFormatAllowed =
    "RATE,BITS,CHANNELS: RATE 8000..192000, BITS 8, 16, 24 or 32f, CHANNELS 1 or 2";

OutputFormat ParseFormat(std::string_view text) {
  const auto refuse = [&](const std::string& why) -> OutputFormat {
    throw UsageError("--format: " + Quoted(text) + " " + why + ", allowed " + std::string(kFormatAllowed));
  };
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() != 3) return refuse("is not three fields");
  const auto whole = [](std::string_view field) -> std::optional<int> {
    int value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || stop != end || error != std::errc()) return std::nullopt;
    return value;
  };
  OutputFormat format;
  const std::optional<int> rate = whole(fields[0]);
  if (!rate && (fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string_view::npos)) {
    return refuse("has a rate that is not a whole number");
  }
  if (!rate || *rate < 8000 || *rate > 192000) return refuse("has a rate out of range");
  format.rate = *rate;
  if (fields[1] == "32f" || fields[1] == "32F") {
    format.bits = 32;
    format.isFloat = true;
  } else if (fields[1] == "8" || fields[1] == "16" || fields[1] == "24") {
    format.bits = *whole(fields[1]);
  } else {
    return refuse("has no such width");
  }
  const std::optional<int> channels = whole(fields[2]);
  if (!channels || (*channels != 1 && *channels != 2)) return refuse("has no such channel count");
  format.channels = *channels;
  return format;
}

constexpr std::array<std::string_view, 4> kContainerNames{"wav", "flac", "ogg", "opus"};

Container ParseContainer(std::string_view text) {
  for (std::size_t k = 0; k < kContainerNames.size(); ++k) {
    if (SameIgnoringAsciiCase(text, kContainerNames[k])) return static_cast<Container>(k);
  }
  throw UsageError("--container: " + Quoted(text) + " is not a container, allowed wav, flac, ogg (Vorbis) or opus");
}

// By the output's extension; anything else (and "-") is WAV.
Container ContainerOf(std::string_view output) {
  const std::string extension = std::filesystem::path(output).extension().string();
  if (SameIgnoringAsciiCase(extension, ".flac")) return Container::Flac;
  if (SameIgnoringAsciiCase(extension, ".ogg") || SameIgnoringAsciiCase(extension, ".oga")) return Container::Vorbis;
  if (SameIgnoringAsciiCase(extension, ".opus")) return Container::Opus;
  return Container::Wav;
}

constexpr std::uint32_t kMaxCount = 100000;

// The option table. Values above 255 are long-only options.
enum : int {
  kWaveform = 256,
  kEnvelope,
  kPitchMode,
  kWaveVariation,
  kBigChange,
  kBpo,
  kVcf,
  kResonance,
  kPitch,
  kVcfLevel,
  kTemplate,
  kSeed,
  kWavTemplate,
  kRaw,
  kList,
  kFormat,
  kContainer,
  kAllTemplates,
  kRandom,
  kCount,
  kDescribe,
};

constexpr std::array<option, 25> kLongOptions{{
    {"waveform", required_argument, nullptr, kWaveform},
    {"envelope", required_argument, nullptr, kEnvelope},
    {"pitch-mode", required_argument, nullptr, kPitchMode},
    {"wave-variation", no_argument, nullptr, kWaveVariation},
    {"big-change", no_argument, nullptr, kBigChange},
    {"bpo", no_argument, nullptr, kBpo},
    {"vcf", no_argument, nullptr, kVcf},
    {"resonance", no_argument, nullptr, kResonance},
    {"pitch", required_argument, nullptr, kPitch},
    {"vcf-level", required_argument, nullptr, kVcfLevel},
    {"template", required_argument, nullptr, kTemplate},
    {"seed", required_argument, nullptr, kSeed},
    {"wav-template", required_argument, nullptr, kWavTemplate},
    {"raw", no_argument, nullptr, kRaw},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, kFormat},
    {"container", required_argument, nullptr, kContainer},
    {"all-templates", no_argument, nullptr, kAllTemplates},
    {"random", no_argument, nullptr, kRandom},
    {"count", required_argument, nullptr, kCount},
    {"describe", no_argument, nullptr, kDescribe},
    {"list", no_argument, nullptr, kList},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// The option as messages name it: its long name, or -o.
std::string OptionName(int value) {
  if (value == 'o') return "-o";
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == value) return "--" + std::string(o.name);
  }
  return "-" + std::string(1, static_cast<char>(value));
}

std::optional<Command> StandaloneCommand(int value) {
  if (value == kList) return Command::List;
  if (value == 'h') return Command::Help;
  if (value == 'V') return Command::Version;
  return std::nullopt;
}

// getopt_long says only that a long option was not taken; tell an ambiguous
// prefix from an unknown name the way it decided.
[[noreturn]] void RefuseLongOption(std::string_view arg) {
  const std::string_view name =
      arg.substr(2, arg.find('=') == std::string_view::npos ? std::string_view::npos : arg.find('=') - 2);
  std::string candidates;
  int matches = 0;
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && std::string_view(o.name).starts_with(name) && !name.empty()) {
      candidates += (matches++ == 0 ? "--" : ", --") + std::string(o.name);
    }
  }
  if (matches > 1) throw UsageError("ambiguous option " + Quoted(arg) + ": could be " + candidates);
  throw UsageError("unknown option " + Quoted(arg) + " (see --help)");
}

std::string ValueAllowed(int value) {
  switch (value) {
    case kWaveform:
      return ListAllowed(render::kWaveformNames);
    case kEnvelope:
      return ListAllowed(render::kEnvelopeNames);
    case kPitchMode:
      return ListAllowed(render::kPitchModeNames);
    case kPitch:
      return RangeText(render::kMinPitch, render::kMaxPitch);
    case kVcfLevel:
      return RangeText(render::kMinVcfLevel, render::kMaxVcfLevel);
    case kTemplate:
      return TemplatesAllowed();
    case kSeed:
      return SeedRange();
    case kWavTemplate:
      return "a path";
    case 'o':
      return "a file name or - (standard output)";
    case kFormat:
      return std::string(kFormatAllowed);
    case kContainer:
      return "wav, flac, ogg or opus";
    case kCount:
      return RangeText(1, kMaxCount);
    default:
      return "a value";
  }
}

void CheckCombination(const RenderOptions& options, bool haveOutput, bool countGiven) {
  if (countGiven && !options.random) throw UsageError("--count needs --random");
  if (options.allTemplates && options.random) throw UsageError("--all-templates and --random are one or the other");
  if (options.allTemplates && options.soundTemplate != nullptr) {
    throw UsageError("--all-templates renders every template; it takes no --template");
  }
  if (options.raw && (options.format || options.container != Container::Wav)) {
    throw UsageError("--raw writes the render's own 8-bit samples; it takes no --format or --container");
  }
  if (options.describe) return;
  if (!haveOutput) throw UsageError("missing -o FILE|- (the file to write, or - for standard output)");
  if (options.ManySounds() && options.output == "-") {
    throw UsageError("-o: many sounds go into a folder, not standard output");
  }
  if (options.format) {
    CheckContainerHolds(options.container, options.format->rate, options.format->bits, options.format->isFloat);
  }
}

}  // namespace

render::SoundParameters SettingOverrides::ApplyTo(render::SoundParameters params) const {
  if (waveform) params.waveform = *waveform;
  if (envelope) params.envelope = *envelope;
  if (pitchMode) params.pitchMode = *pitchMode;
  if (pitch) params.pitch = *pitch;
  if (vcfLevel) params.vcfLevel = *vcfLevel;
  params.waveVariation = params.waveVariation || waveVariation;
  params.bigChange = params.bigChange || bigChange;
  params.bpo = params.bpo || bpo;
  params.vcf = params.vcf || vcf;
  params.resonance = params.resonance || resonance;
  return params;
}

std::optional<int> FindListEntry(std::string_view text, std::span<const std::string_view> names) noexcept {
  const int count = static_cast<int>(names.size());
  if (const std::optional<int> exact = render::FindListIndex(text, names.data(), count)) return exact;
  for (int k = 0; k < count; ++k) {
    if (SameIgnoringAsciiCase(names[static_cast<std::size_t>(k)], text)) return k;
  }
  return std::nullopt;
}

void CheckContainerHolds(Container container, int rate, int bits, bool isFloat) {
  if (container == Container::Flac && (isFloat || bits > 24)) {
    throw UsageError("--container flac holds 8, 16 or 24 bits, not 32f; choose another width with --format");
  }
  if (container == Container::Opus && rate != 8000 && rate != 12000 && rate != 16000 && rate != 24000 &&
      rate != 48000) {
    throw UsageError("--container opus holds 8000, 12000, 16000, 24000 or 48000 Hz, not " + std::to_string(rate) +
                     "; choose one with --format");
  }
}

std::string_view ContainerExtension(Container container) noexcept {
  return kContainerNames[static_cast<std::size_t>(container)];
}

Invocation ParseArguments(std::span<const std::string_view> args) {
  // getopt_long wants C strings it may point into; they live here.
  std::vector<std::string> storage{"kivora-render"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Invocation invocation;
  RenderOptions& options = invocation.options;
  SettingOverrides& given = options.overrides;
  bool haveOutput = false;
  bool countGiven = false;
  std::optional<Container> container;

  // "+": stop at the first operand, so it is reported where it stands; ":":
  // a missing value is told apart from an unknown option.
  ::opterr = 0;
  ::optind = 0;
  for (;;) {
    const int value = ::getopt_long(argc, argv.data(), "+:o:hV", kLongOptions.data(), nullptr);
    if (value == -1) break;
    if (value == ':') throw UsageError(OptionName(::optopt) + " needs a value, allowed " + ValueAllowed(::optopt));
    if (value == '?') {
      const std::string_view arg = storage[static_cast<std::size_t>(::optind - 1)];
      if (::optopt == 0) RefuseLongOption(arg);
      if (::optopt == 'o' || ::optopt >= 256 || ::optopt == 'h' || ::optopt == 'V') {
        throw UsageError(OptionName(::optopt) + " takes no value, but was given " + Quoted(arg));
      }
      throw UsageError("unknown option " + Quoted("-" + std::string(1, static_cast<char>(::optopt))) + " (see --help)");
    }
    if (const std::optional<Command> command = StandaloneCommand(value)) {
      // optind stays on an argument until its last joined letter ("-hV").
      if (args.size() != 1 || ::optind != argc) throw UsageError(OptionName(value) + " takes no other arguments");
      return Invocation{*command, {}};
    }
    const std::string name = OptionName(value);
    const std::string_view text = ::optarg != nullptr ? std::string_view(::optarg) : std::string_view();
    switch (value) {
      case kWaveform:
        given.waveform = ParseListEntry(name, text, "a waveform", render::kWaveformNames);
        break;
      case kEnvelope:
        given.envelope = ParseListEntry(name, text, "an envelope", render::kEnvelopeNames);
        break;
      case kPitchMode:
        given.pitchMode = ParseListEntry(name, text, "a pitch mode", render::kPitchModeNames);
        break;
      case kWaveVariation:
        given.waveVariation = true;
        break;
      case kBigChange:
        given.bigChange = true;
        break;
      case kBpo:
        given.bpo = true;
        break;
      case kVcf:
        given.vcf = true;
        break;
      case kResonance:
        given.resonance = true;
        break;
      case kPitch:
        given.pitch = ParseWhole(name, text, render::kMinPitch, render::kMaxPitch);
        break;
      case kVcfLevel:
        given.vcfLevel = ParseWhole(name, text, render::kMinVcfLevel, render::kMaxVcfLevel);
        break;
      case kTemplate:
        options.soundTemplate = FindTemplate(text);
        if (options.soundTemplate == nullptr) {
          throw UsageError("--template: " + Quoted(text) + " is not a sound template, allowed " + TemplatesAllowed());
        }
        break;
      case kSeed:
        options.seed = ParseSeed(text);
        break;
      case kWavTemplate:
        options.wavTemplate = NonEmpty(name, text, "path");
        break;
      case kRaw:
        options.raw = true;
        break;
      case 'o':
        options.output = NonEmptyOutput(text);
        haveOutput = true;
        break;
      case kFormat:
        options.format = ParseFormat(text);
        break;
      case kContainer:
        container = ParseContainer(text);
        break;
      case kAllTemplates:
        options.allTemplates = true;
        break;
      case kRandom:
        options.random = true;
        break;
      case kCount:
        options.count = static_cast<std::uint32_t>(ParseInRange(name, text, 1, kMaxCount));
        countGiven = true;
        break;
      case kDescribe:
        options.describe = true;
        break;
      default:
        throw UsageError("unknown option " + Quoted(storage[static_cast<std::size_t>(::optind - 1)]));
    }
  }
  if (::optind < argc) {
    throw UsageError("unexpected argument " + Quoted(storage[static_cast<std::size_t>(::optind)]) +
                     "; the output file goes after -o (see --help)");
  }
  options.container = container ? *container : (options.ManySounds() ? Container::Wav : ContainerOf(options.output));
  CheckCombination(options, haveOutput, countGiven);
  render::SoundParameters base;
  if (options.soundTemplate != nullptr) render::ApplySoundTemplate(*options.soundTemplate, base);
  options.params = given.ApplyTo(base);
  return invocation;
}

// The five switch options with the window's captions, in field order.
std::string SwitchLines() {
  constexpr std::array<std::string_view, 5> kOptions = {"--wave-variation", "--big-change", "--bpo", "--vcf",
                                                        "--resonance"};
  std::string lines;
  for (std::size_t k = 0; k < kOptions.size(); ++k) {
    std::string option(kOptions[k]);
    option.resize(20, ' ');
    lines += "  " + option + "switch \"" + std::string(render::kSwitchCaptions[k]) + "\" on\n";
  }
  return lines;
}

std::string HelpText() {
  return R"(Usage: kivora-render [--waveform K] [--envelope E] [--pitch-mode M]
                     [--wave-variation] [--big-change] [--bpo] [--vcf] [--resonance]
                     [--pitch P] [--vcf-level C] [--template NAME] [--seed S]
                     [--wav-template PATH] [--raw] [--format RATE,BITS,CHANNELS]
                     [--container C] [--all-templates | --random [--count K]]
                     [--describe] -o FILE|-
       kivora-render --list | --help | --version

Renders one sound and writes it as saving in the window does: a WAV file in
the format of the wave template, B bytes long (B = its sample rate field),
the first min(B, D) of them the sound (D = its data length). --format and
--container write it in another rate, width and container instead.

  --waveform K        waveform, list index 0..13 or its text ("TRIANGLE WAVE")
  --envelope E        envelope, list index 0..4 or its text ("フェードアウト")
  --pitch-mode M      pitch mode, list index 0..2 or its text ("周波数固定")
)" + SwitchLines() + R"(  --pitch P           pitch slider, 70..210 (default 70)
  --vcf-level C       VCF slider, 1..500 (default 50)
  --template NAME     a sound template by caption ("木琴") or button name
                      (Command2); its five settings come first, the options
                      above override them
  --seed S            seed the "Noise" generator (0..18446744073709551615)
                      so the sound is reproducible; with --random, also the
                      settings drawn
  --wav-template PATH wave template to take the format from
                      (default: wav.wav beside this program)
  --raw               write only the rendered samples, no WAV header
  --format RATE,BITS,CHANNELS
                      convert the one second the window plays (8-bit, at the
                      template's rate) to RATE 8000..192000 Hz, BITS 8, 16,
                      24 or 32f (float), CHANNELS 1 or 2, e.g. 44100,16,2
  --container C       wav, flac, ogg (Vorbis) or opus; by default from the
                      output's extension (.wav .flac .ogg .oga .opus), else wav
  --all-templates     render the 19 templates, the options above applied on
                      top, into the folder -o names: <button>-<caption>.<ext>
  --random            draw every setting evenly from --seed S, or from a fresh
                      seed; prints the options that reproduce each sound on
                      standard error; options given override the draw
  --count K           with --random: K sounds (1..100000) into the folder -o
                      names: random-<seed>-<k>.<ext>, sound k drawn from seed
                      S + k - 1
  --describe          print the sound's settings as the options that
                      reproduce it, render nothing
  -o, --output FILE|- where to write; - is standard output; a folder (made if
                      missing) for many sounds
  --list              list the waveforms, envelopes, pitch modes and templates
  -h, --help          show this text
  -V, --version       show the version

Long options may be shortened while unambiguous and take their value as
--opt VALUE or --opt=VALUE; -oFILE works too, and -- ends the options.
List texts match ASCII letters in any case.

Exit status: 0 written, 1 template, render or write failed, 2 bad command line.
)";
}

std::string VersionText() { return "kivora-render " + std::string(resources::kVersionText) + "\n"; }

std::string ListText() {
  std::string text;
  const auto section = [&text](const char* title, const auto& names) {
    text += title;
    for (std::size_t k = 0; k < names.size(); ++k) {
      text += (k < 10 ? "   " : "  ") + std::to_string(k) + "  " + std::string(names[k]) + "\n";
    }
  };
  section("Waveforms (--waveform):\n", render::kWaveformNames);
  section("\nEnvelopes (--envelope):\n", render::kEnvelopeNames);
  section("\nPitch modes (--pitch-mode):\n", render::kPitchModeNames);

  text += "\nSound templates (--template, by button name or caption):\n";
  for (const render::SoundTemplate& t : kSoundTemplates) {
    std::string button(t.button);
    button.resize(std::max<std::size_t>(button.size(), 10), ' ');
    text += "  " + button + std::string(t.caption) + ": waveform " + std::to_string(t.waveform) + " \"" +
            std::string(render::kWaveformNames[static_cast<std::size_t>(t.waveform)]) + "\", envelope " +
            std::to_string(t.envelope) + " \"" +
            std::string(render::kEnvelopeNames[static_cast<std::size_t>(t.envelope)]) + "\", pitch mode " +
            std::to_string(t.pitchMode) + " \"" +
            std::string(render::kPitchModeNames[static_cast<std::size_t>(t.pitchMode)]) + "\", " +
            std::string(render::kSwitchCaptions[0]) + " " + (t.waveVariation ? "1" : "0") + ", " +
            std::string(render::kSwitchCaptions[1]) + " " + (t.bigChange ? "1" : "0") + "\n";
  }
  return text;
}

}  // namespace kivora::cli
