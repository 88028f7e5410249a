#include "sound_set.h"

#include "render/catalog.h"

namespace kivora::cli {

namespace {

bool ShellSafe(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte >= 0x80 || std::string_view("_-.,/+:=@%").find(c) != std::string_view::npos;
    if (!plain) return false;
  }
  return true;
}

std::string ShellWord(std::string_view text) {
  if (ShellSafe(text)) return std::string(text);
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Extension(const RenderOptions& options) {
  return options.raw ? "u8" : std::string(ContainerExtension(options.container));
}

}  // namespace

std::vector<SoundJob> ExpandSounds(const RenderOptions& options, std::uint64_t randomSeed) {
  std::vector<SoundJob> jobs;
  if (options.allTemplates) {
    for (const render::SoundTemplate& t : render::kSoundTemplates) {
      render::SoundParameters base;
      render::ApplySoundTemplate(t, base);
      jobs.push_back({options.overrides.ApplyTo(base), options.seed,
                      SafeFileName(std::string(t.button) + "-" + std::string(t.caption) + "." + Extension(options))});
    }
    return jobs;
  }
  if (!options.random) {
    jobs.push_back({options.params, options.seed, options.output});
    return jobs;
  }
  for (std::uint32_t k = 1; k <= options.count; ++k) {
    const std::uint64_t seed = randomSeed + (k - 1);  // wraps past 2^64 - 1
    render::SoundParameters params = RandomParameters(seed);
    if (options.soundTemplate != nullptr) render::ApplySoundTemplate(*options.soundTemplate, params);
    const std::string name = options.ManySounds() ? "random-" + std::to_string(randomSeed) + "-" + std::to_string(k) +
                                                        "." + Extension(options)
                                                  : options.output;
    jobs.push_back({options.overrides.ApplyTo(params), seed, name});
  }
  return jobs;
}

std::string Recipe(const SoundJob& job) {
  const render::SoundParameters& p = job.params;
  std::string line = "--waveform " + ShellWord(render::kWaveformNames[static_cast<std::size_t>(p.waveform)]) +
                     " --envelope " + ShellWord(render::kEnvelopeNames[static_cast<std::size_t>(p.envelope)]) +
                     " --pitch-mode " + ShellWord(render::kPitchModeNames[static_cast<std::size_t>(p.pitchMode)]);
  if (p.waveVariation) line += " --wave-variation";
  if (p.bigChange) line += " --big-change";
  if (p.bpo) line += " --bpo";
  if (p.vcf) line += " --vcf";
  if (p.resonance) line += " --resonance";
  line += " --pitch " + std::to_string(p.pitch) + " --vcf-level " + std::to_string(p.vcfLevel);
  if (job.noiseSeed) line += " --seed " + std::to_string(*job.noiseSeed);
  return line;
}

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unsafe =
        byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos;
    safe += unsafe ? '_' : c;
  }
  // Windows drops trailing dots; a name of dots alone means a folder.
  if (!safe.empty() && safe.back() == '.') safe.back() = '_';
  return safe;
}

}  // namespace kivora::cli
