/*
 * Builds the texts that --help, --version and --list print, each as one string that the caller
 * writes out. Option lines come from recipe's option table, container lines from
 * recipe::Containers() and the lists from the render catalog, so an entry added to one of those
 * tables appears here without an edit; the synopsis and the prose are literal text. The help also
 * depends on the installed libsndfile, which is asked through SndFileWrites, so two machines may
 * print different container lines. No state is kept between calls.
 */
#include "help_text.h"

#include <algorithm>
#include <string_view>

#include "recipe/option_table.h"
#include "recipe/values.h"
#include "render/catalog.h"
#include "resources/version.h"
#include "sound_export.h"

namespace kivora::cli {

namespace {

// The template's waveform, envelope and pitchMode must be valid positions in the catalog's name
// arrays: entry looks them up as they are and prints the number beside the name.
std::string TemplateLine(const render::SoundTemplate& t) {
  const auto entry = [](const auto& names, std::int16_t index) {
    return std::to_string(index) + " \"" + std::string(names[static_cast<std::size_t>(index)]) + "\"";
  };
  // Pads the button name to ten bytes so that the captions line up. The max keeps resize from
  // cutting a longer name: 4 bytes get 6 blanks, 12 bytes stay 12 and push the rest of the line to
  // the right.
  std::string button(t.button);
  button.resize(std::max<std::size_t>(button.size(), 10), ' ');
  return "  " + button + std::string(t.caption) + " (" + std::string(t.ascii) + "): waveform " +
         entry(render::kWaveformNames, t.waveform) + ", envelope " + entry(render::kEnvelopeNames, t.envelope) +
         ", pitch mode " + entry(render::kPitchModeNames, t.pitchMode) + ", " +
         std::string(render::kSwitchCaptions[0]) + " " + (t.waveVariation ? "1" : "0") + ", " +
         std::string(render::kSwitchCaptions[1]) + " " + (t.bigChange ? "1" : "0") + "\n";
}

// What the installed libsndfile writes, one line each: the name --container
// takes, the extensions of -o, the container.
std::string ContainerLines() {
  std::string lines = "Containers (--container, or the extension of -o):\n";
  for (const recipe::ContainerInfo& info : recipe::Containers()) {
    // A container that the installed library cannot write is left out, as CheckCombination would
    // refuse it anyway.
    if (!SndFileWrites(info.container)) continue;
    std::string name(info.name);
    // Names have to stay under 8 bytes: resize without a max cuts a longer one, and one of exactly
    // 8 leaves no blank before the extensions.
    name.resize(8, ' ');
    std::string extensions;
    for (const std::string_view extension : info.extensions) extensions += "." + std::string(extension) + " ";
    // Each extension has brought its own dot and trailing blank, so two of three letters take 2 *
    // 5 = 10 bytes and get 3 blanks more. A list past 13 bytes keeps its length and still ends in
    // a blank.
    extensions.resize(std::max<std::size_t>(extensions.size(), 13), ' ');
    lines += "  " + name + extensions + std::string(info.title) + (info.lossy ? " (lossy)" : "") + "\n";
  }
  return lines;
}

}  // namespace

// The raw literals print exactly as typed, indentation included. A new option's description
// arrives through the option table, but its place in the synopsis has to be added by hand. The
// second literal opens with a line break, which makes a blank line after ContainerLines, whose
// last line is already ended.
std::string HelpText() {
  return R"(Usage: kivora-render [--waveform K] [--envelope E] [--pitch-mode M]
                     [--wave-variation] [--big-change] [--bpo] [--vcf] [--resonance]
                     [--pitch P] [--vcf-level C] [--template NAME] [--seed S]
                     [--wav-template PATH] [--raw] [--format RATE,BITS,CHANNELS]
                     [--container C] [--gain DB] [--norm[=DBFS]] [--remove-dc]
                     [--length SECONDS] [--fade MS] [--trim[=DBFS]]
                     [--loudness LUFS] [--true-peak DBTP] [--quiet]
                     [--all-templates [--names ascii] | --random [--audible]
                     [--count K] | --mutate [--count K]]
                     [--sprite FILE.json [--sprite-gap MS]] [--describe] -o FILE|-
       kivora-render --recipes FILE|- [--format RATE,BITS,CHANNELS]
                     [--container C] [--gain DB] [--norm[=DBFS]] [--remove-dc]
                     [--length SECONDS] [--fade MS] [--trim[=DBFS]]
                     [--loudness LUFS] [--true-peak DBTP] [--quiet]
                     [--wav-template PATH] [--sprite FILE.json [--sprite-gap MS]]
                     [--describe] -o FOLDER|FILE
       kivora-render --list | --help | --version

Renders one sound and writes it as saving in the window does: a WAV file in
the format of the wave template, B bytes long (B = its sample rate field),
the first min(B, D) of them the sound (D = its data length). --format and
--container write it in another rate, width and container instead.

)" + recipe::OptionHelpLines(recipe::OptionTable()) + "\n" + ContainerLines() +
         R"(
Long options may be shortened while unambiguous and take their value as
--opt VALUE or --opt=VALUE (--norm and --trim take a number after a blank,
anything else only after =); -oFILE works too,
and -- ends the options. --help and --version may stand anywhere; the first
of them wins. List texts and names match ASCII letters in any case, Japanese
text in any width form (full-width or half-width katakana).

A game's sounds at one loudness, centred, in one Ogg file with a map of them
for howler.js or Phaser (sfx.txt holds lines such as "coin: --template
xylophone --pitch 140 --length 0.25"):
  kivora-render --recipes sfx.txt --format 48000,16,2 --remove-dc --loudness -18 --sprite sfx.json -o sfx.ogg

Exit status: 0 written, 1 template, render or write failed, 2 bad command line.
)";
}

std::string VersionText() { return "kivora-render " + std::string(resources::kVersionText) + "\n"; }

std::string ListText() {
  std::string text;
  const auto section = [&text](const char* title, const auto& entries) {
    text += title;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      // The number is the entry's position in its array, so reordering the catalog changes the
      // indexes listed. One blank less from 10 on keeps the texts aligned: 7 follows three blanks,
      // 12 follows two.
      text += (k < 10 ? "   " : "  ") + std::to_string(k) + "  " + std::string(entries[k].text) + " (" +
              std::string(entries[k].ascii) + ")\n";
    }
  };
  section("Waveforms (--waveform, by index, text or ASCII name):\n", render::kWaveforms);
  section("\nEnvelopes (--envelope):\n", render::kEnvelopes);
  section("\nPitch modes (--pitch-mode):\n", render::kPitchModes);
  text += "\nSound templates (--template, by button name, caption or ASCII name):\n";
  for (const render::SoundTemplate& t : render::kSoundTemplates) text += TemplateLine(t);
  return text;
}

}  // namespace kivora::cli
