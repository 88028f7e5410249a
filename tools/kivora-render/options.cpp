#include "options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "render/catalog.h"
#include "resources/version.h"

namespace kivora::cli {

namespace {

using render::kSoundTemplates;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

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

// Walks the arguments; every value option takes the next argument whole,
// even when it begins with '-' (so "-o -" and "--pitch -5" read as meant).
class ArgumentReader {
 public:
  explicit ArgumentReader(std::span<const std::string_view> args) : args_(args) {}

  bool Done() const noexcept { return next_ >= args_.size(); }
  std::string_view Next() { return args_[next_++]; }

  std::string_view Value(std::string_view option, const std::string& allowed) {
    if (Done()) throw UsageError(std::string(option) + " needs a value, allowed " + allowed);
    return Next();
  }

 private:
  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
};

std::int16_t ParseWhole(std::string_view option, std::string_view text, int low, int high) {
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
  return static_cast<std::int16_t>(value);
}

template <std::size_t Count>
std::int16_t ParseListEntry(std::string_view option, std::string_view text, const char* what,
                            const std::array<std::string_view, Count>& names) {
  const std::optional<int> index = render::FindListIndex(text, names.data(), static_cast<int>(Count));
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

// Options given on the command line, applied over the template's settings
// whatever their order.
struct Explicit {
  std::optional<std::int16_t> waveform, envelope, pitchMode, pitch, vcfLevel;
  bool waveVariation = false, bigChange = false, bpo = false, vcf = false, resonance = false;
  const render::SoundTemplate* soundTemplate = nullptr;

  render::SoundParameters Resolve() const {
    render::SoundParameters params;
    if (soundTemplate != nullptr) render::ApplySoundTemplate(*soundTemplate, params);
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
};

std::optional<Command> StandaloneCommand(std::string_view arg) {
  if (arg == "--list") return Command::List;
  if (arg == "--help") return Command::Help;
  if (arg == "--version") return Command::Version;
  return std::nullopt;
}

}  // namespace

Invocation ParseArguments(std::span<const std::string_view> args) {
  for (const std::string_view arg : args) {
    if (const std::optional<Command> command = StandaloneCommand(arg)) {
      if (args.size() != 1) throw UsageError(std::string(arg) + " takes no other arguments");
      return Invocation{*command, {}};
    }
  }

  Invocation invocation;
  RenderOptions& options = invocation.options;
  Explicit given;
  bool haveOutput = false;
  const std::string pitchRange = RangeText(render::kMinPitch, render::kMaxPitch);
  const std::string vcfRange = RangeText(render::kMinVcfLevel, render::kMaxVcfLevel);

  ArgumentReader reader(args);
  while (!reader.Done()) {
    const std::string_view arg = reader.Next();
    if (arg == "--waveform") {
      given.waveform =
          ParseListEntry(arg, reader.Value(arg, ListAllowed(render::kWaveformNames)), "a waveform", render::kWaveformNames);
    } else if (arg == "--envelope") {
      given.envelope = ParseListEntry(arg, reader.Value(arg, ListAllowed(render::kEnvelopeNames)), "an envelope",
                                      render::kEnvelopeNames);
    } else if (arg == "--pitch-mode") {
      given.pitchMode = ParseListEntry(arg, reader.Value(arg, ListAllowed(render::kPitchModeNames)), "a pitch mode",
                                       render::kPitchModeNames);
    } else if (arg == "--wave-variation") {
      given.waveVariation = true;
    } else if (arg == "--big-change") {
      given.bigChange = true;
    } else if (arg == "--bpo") {
      given.bpo = true;
    } else if (arg == "--vcf") {
      given.vcf = true;
    } else if (arg == "--resonance") {
      given.resonance = true;
    } else if (arg == "--pitch") {
      given.pitch = ParseWhole(arg, reader.Value(arg, pitchRange), render::kMinPitch, render::kMaxPitch);
    } else if (arg == "--vcf-level") {
      given.vcfLevel = ParseWhole(arg, reader.Value(arg, vcfRange), render::kMinVcfLevel, render::kMaxVcfLevel);
    } else if (arg == "--template") {
      const std::string_view name = reader.Value(arg, TemplatesAllowed());
      given.soundTemplate = render::FindSoundTemplate(name);
      if (given.soundTemplate == nullptr) {
        throw UsageError("--template: " + Quoted(name) + " is not a sound template, allowed " + TemplatesAllowed());
      }
    } else if (arg == "--seed") {
      options.seed = ParseSeed(reader.Value(arg, SeedRange()));
    } else if (arg == "--wav-template") {
      options.wavTemplate = NonEmpty(arg, reader.Value(arg, "a path"), "path");
    } else if (arg == "--raw") {
      options.raw = true;
    } else if (arg == "-o") {
      options.output = NonEmpty(arg, reader.Value(arg, "a file name or - (standard output)"), "file name");
      haveOutput = true;
    } else if (arg.starts_with("-") && arg != "-") {
      throw UsageError("unknown option " + Quoted(arg) + " (see --help)");
    } else {
      throw UsageError("unexpected argument " + Quoted(arg) + "; the output file goes after -o (see --help)");
    }
  }
  if (!haveOutput) throw UsageError("missing -o FILE|- (the file to write, or - for standard output)");
  options.params = given.Resolve();
  return invocation;
}

std::string HelpText() {
  return R"(Usage: kivora-render [--waveform K] [--envelope E] [--pitch-mode M]
                     [--wave-variation] [--big-change] [--bpo] [--vcf] [--resonance]
                     [--pitch P] [--vcf-level C] [--template NAME] [--seed S]
                     [--wav-template PATH] [--raw] -o FILE|-
       kivora-render --list | --help | --version

Renders one sound and writes it as saving in the window does: a WAV file in
the format of the wave template, B bytes long (B = its sample rate field),
the first min(B, D) of them the sound (D = its data length).

  --waveform K        waveform, list index 0..13 or its text ("TRIANGLE WAVE")
  --envelope E        envelope, list index 0..4 or its text ("フェードアウト")
  --pitch-mode M      pitch mode, list index 0..2 or its text ("周波数固定")
  --wave-variation    switch "波形変動" on
  --big-change        switch "大変化" on
  --bpo               switch "b.po" on
  --vcf               switch "VCF" on
  --resonance         switch "Resonance" on
  --pitch P           pitch slider, 70..210 (default 70)
  --vcf-level C       VCF slider, 1..500 (default 50)
  --template NAME     a sound template by caption ("木琴") or button name
                      (Command2); its five settings come first, the options
                      above override them
  --seed S            seed the "Noise" generator (0..18446744073709551615)
                      so the sound is reproducible
  --wav-template PATH wave template to take the format from
                      (default: wav.wav beside this program)
  --raw               write only the rendered samples, no WAV header
  -o FILE|-           where to write; - is standard output
  --list              list the waveforms, envelopes, pitch modes and templates
  --help              show this text
  --version           show the version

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
            std::string(render::kPitchModeNames[static_cast<std::size_t>(t.pitchMode)]) + "\", 波形変動 " +
            (t.waveVariation ? "1" : "0") + ", 大変化 " + (t.bigChange ? "1" : "0") + "\n";
  }
  return text;
}

}  // namespace kivora::cli
