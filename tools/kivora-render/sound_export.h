// From a rendered sound to the bytes of its file. Without --format the
// sound keeps the template's format: saving's own WAV bytes, or the same
// frames in another container. With --format the sound is the one the
// window plays with an 8-bit mono template of the template's rate: the B
// bytes of the buffer (the samples, then 128 where D < B leaves room) as
// unsigned 8-bit samples, one second at B samples per second. They are
// mapped to [-1, 1) with 128 as zero ((x - 128) / 128), times --gain,
// resampled by libsoxr (high quality) when the rate differs, so one second
// stays one second, scaled to the --norm peak, then quantised to the width
// (x - 128 shifted up exactly when the rate and level are kept) and copied
// to every channel. Containers other than saving's WAV are
// written by libsndfile into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sound/sound_plan.h"
#include "options.h"

struct soxr;  // libsoxr's resampler

namespace kivora::cli {

// The sound as a mono signal in [-1, 1) at `rate`, times `gain` before it
// is resampled: round(B * rate / R) values for a template rate R. Throws
// sound::SoundError (Render) when the resampler fails.
std::vector<float> ConvertedSignal(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples, int rate,
                                   double gain = 1.0);

// Frames interleaved: ints at full 32-bit scale, or floats in [-1, 1).
struct Frames {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  bool isFloat = false;
  std::vector<int> ints;
  std::vector<float> floats;

  std::size_t FrameCount() const noexcept {
    return (isFloat ? floats.size() : ints.size()) / static_cast<std::size_t>(channels);
  }
};

// What the export did that the user should hear of.
struct ExportReport {
  std::size_t clipped = 0;  // samples past full scale (each channel's)
  // --loudness: the level reached, when the true-peak ceiling held it
  // below the target.
  std::optional<double> heldAtLufs;
};

// Whether the installed libsndfile writes the container.
bool SndFileWrites(Container container);

// Throws UsageError when the container cannot hold the template's format
// (only checked without --format, which is checked at parse time).
void CheckContainerHoldsTemplate(const sound::SoundPlan& plan, const RenderOptions& options);

// The whole file: the N + 1 samples for --raw, saving's WAV image without
// --format in a WAV container, else the converted or copied frames through
// libsndfile. With --format, --norm scales the converted signal to its peak
// before it is quantised, and `clipped` (if given) receives how many samples
// of the converted signal (each channel's) lie past full scale, beyond
// [-1, 1]: clipped in an integer width, and by a player of floats. Throws
// sound::SoundError.
//
// With --format the finish applies, in this order: --remove-dc on the whole
// converted sound, --length, the level (--loudness under its true-peak
// ceiling, or --norm, then a --true-peak of its own), --trim; each cut ends
// on the --fade, and with --remove-dc what mean a cut leaves is taken out
// again. Ogg Vorbis and Opus pages get a stream serial number derived from
// `streamName` (the recipe, and the file name in a batch), so the same
// command gives the same bytes.
std::vector<std::uint8_t> EncodeSound(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples,
                                      const RenderOptions& options, std::size_t* clipped = nullptr,
                                      std::string_view streamName = {}, ExportReport* report = nullptr);

// Memory a thread reuses from sound to sound: after its first, a batch's
// sounds of one format take no new buffers.
struct ExportBuffers {
  std::vector<float> source;  // the sound buffer as floats, for the resampler
  std::vector<float> signal;  // at the output rate, finished
  Frames frames;              // for libsndfile
  // libsoxr's resampler for one pair of rates, cleared after each sound
  // (the same output as a one-shot resampler, made once).
  struct Resampler {
    struct Delete {
      void operator()(soxr* resampler) const noexcept;
    };
    std::unique_ptr<soxr, Delete> state;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
  } resampler;
};

// EncodeSound into `bytes` (replaced, its memory reused), the steps between
// in `buffers`. The same bytes and errors.
void EncodeSoundInto(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples,
                     const RenderOptions& options, ExportBuffers& buffers, std::vector<std::uint8_t>& bytes,
                     std::size_t* clipped = nullptr, std::string_view streamName = {}, ExportReport* report = nullptr);

// The converted frames of EncodeSound with --format, before the container.
Frames ConvertedFrames(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples,
                       const RenderOptions& options, ExportReport& report);

// The frames in the container; Ogg pages numbered as EncodeSound says.
std::vector<std::uint8_t> EncodeFrames(const Frames& frames, Container container, std::string_view streamName);

}  // namespace kivora::cli
