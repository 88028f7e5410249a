// Checks what SDL's disk driver recorded while the window ran: two sounds,
// one after the other, sample for sample the render of the settings the
// window had at each "Play" (start-up settings, then a template's), as the
// sound device's converter turns them into float stereo at the device rate.
//
// usage: kivora-disk-audio-check RECORDING WAV_TEMPLATE TEMPLATE_CAPTION
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "audio/sdl/sdl_converter.h"
#include "sound/template_file.h"
#include "render/catalog.h"
#include "render/render.h"

namespace {

using kivora::audio::SdlStreamConverter;
using kivora::sound::WaveFormat;

std::vector<float> ReadRecording(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Index of the first frame at or after `from` whose left sample is not silent.
std::optional<std::size_t> NextSound(const std::vector<float>& recording, std::size_t from) {
  for (std::size_t frame = from; 2 * frame + 1 < recording.size(); ++frame) {
    if (recording[2 * frame] != 0.0f) return frame;
  }
  return std::nullopt;
}

struct Match {
  std::size_t start = 0;  // frame where the expected sound begins
  std::size_t end = 0;    // first frame after it
};

// Whether the expected mono sound, at device rate, lies in the recording so
// that its first audible sample falls on frame `heard`.
std::optional<Match> Compare(const std::vector<float>& recording, const std::vector<float>& sound,
                             std::size_t heard) {
  const auto firstAudible = std::find_if(sound.begin(), sound.end(), [](float s) { return s != 0.0f; });
  if (firstAudible == sound.end()) return std::nullopt;
  const auto lead = static_cast<std::size_t>(firstAudible - sound.begin());
  if (heard < lead) return std::nullopt;
  const std::size_t start = heard - lead;
  if (2 * (start + sound.size()) > recording.size()) return std::nullopt;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const float expected = std::clamp(sound[i], -1.0f, 1.0f);
    if (recording[2 * (start + i)] != expected || recording[2 * (start + i) + 1] != expected) return std::nullopt;
  }
  return Match{start, start + sound.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s RECORDING WAV_TEMPLATE TEMPLATE_CAPTION\n", argv[0]);
    return 2;
  }
  const std::vector<float> recording = ReadRecording(argv[1]);
  kivora::sound::WaveTemplateReader reader{std::filesystem::path(argv[2])};
  const WaveFormat format = reader.ReadWaveFormat();
  const std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(format.samplesPerSec),
                                                reader.DataLength()) - 1;
  const kivora::render::SoundTemplate* tmpl = kivora::render::FindSoundTemplate(argv[3]);
  if (!tmpl) {
    std::fprintf(stderr, "no template \"%s\"\n", argv[3]);
    return 2;
  }

  kivora::render::SoundParameters atStart;  // the window's settings after start-up
  kivora::render::SoundParameters afterTemplate = atStart;
  kivora::render::ApplySoundTemplate(*tmpl, afterTemplate);

  std::printf("recording: %zu frames\n", recording.size() / 2);
  const std::optional<std::size_t> first = NextSound(recording, 0);
  if (!first) {
    std::printf("FAIL: the recording holds only silence\n");
    return 1;
  }
  // The device runs at its output's native rate; the disk driver reports
  // none, so try the usual ones.
  for (const int rate : {48000, 44100, 96000, 22050}) {
    const SdlStreamConverter converter;
    const std::vector<float> firstSound =
        converter.ConvertAll(format, kivora::render::RenderSamples(atStart, n), rate);
    const std::optional<Match> one = Compare(recording, firstSound, *first);
    if (!one) continue;
    std::printf("rate %d: first sound (start-up settings) at frame %zu, %zu frames\n", rate, one->start,
                firstSound.size());
    const std::optional<std::size_t> next = NextSound(recording, one->end);
    if (!next) {
      std::printf("FAIL: nothing after the first sound\n");
      return 1;
    }
    const std::vector<float> secondSound =
        converter.ConvertAll(format, kivora::render::RenderSamples(afterTemplate, n), rate);
    const std::optional<Match> two = Compare(recording, secondSound, *next);
    if (!two) {
      std::printf("FAIL: the sound at frame %zu is not the render of \"%s\"\n", *next, argv[3]);
      return 1;
    }
    std::printf("second sound (\"%s\") at frame %zu, %.2f s after the first\n", argv[3], two->start,
                static_cast<double>(two->start - one->start) / rate);
    if (NextSound(recording, two->end)) {
      std::printf("FAIL: more sound after the second\n");
      return 1;
    }
    std::printf("OK\n");
    return 0;
  }
  std::printf("FAIL: the sound at frame %zu is not the render of the start-up settings at any usual rate\n",
              *first);
  return 1;
}
