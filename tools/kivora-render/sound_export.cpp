#include "sound_export.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "mastering/codec_libraries.h"
#include "sound/wav_writer.h"
#include "mastering/edits.h"
#include "mastering/loudness.h"
#include "mastering/ogg_pages.h"

namespace kivora::cli {

using mastering::SndFile;
using mastering::Soxr;

namespace {

using sound::FailureCause;
using sound::SoundError;

// WAV and W64 keep 8-bit samples unsigned, while the other PCM containers here ask for signed
// ones. A width other than 8 or 16 is taken as 24.
int PcmSubtype(int bits, bool unsigned8) {
  if (bits == 8) return unsigned8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
  return bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
}

// Vorbis, Opus and MP3 ignore `bits` and `isFloat`, since their codec fixes the subtype. The 0
// after the switch is no valid format, so sf_format_check turns it down.
int SndFileFormat(Container container, int bits, bool isFloat) {
  const auto pcm = [&](int major, bool unsigned8) {
    return major | (isFloat ? SF_FORMAT_FLOAT : PcmSubtype(bits, unsigned8));
  };
  switch (container) {
    case Container::Wav:
      return pcm(SF_FORMAT_WAV, true);
    case Container::Flac:
      return pcm(SF_FORMAT_FLAC, false);
    case Container::Vorbis:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Container::Opus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case Container::Aiff:
      return pcm(SF_FORMAT_AIFF, false);
    case Container::Au:
      return pcm(SF_FORMAT_AU, false);
    case Container::Caf:
      return pcm(SF_FORMAT_CAF, false);
    case Container::W64:
      return pcm(SF_FORMAT_W64, true);
    case Container::Mp3:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  return 0;
}

// libsndfile writes through these into a growing byte vector; FLAC and Ogg
// seek back to finish their headers.
struct MemoryFile {
  std::vector<std::uint8_t>& bytes;
  sf_count_t position = 0;

  static MemoryFile& Of(void* user) { return *static_cast<MemoryFile*>(user); }
  static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).bytes.size()); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = Of(user);
    // A `whence` that is neither SEEK_SET nor SEEK_CUR counts from the end. The position may land
    // past the end; the vector grows only when something is written there.
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : Length(user);
    if (base + offset < 0) return -1;
    file.position = base + offset;
    return file.position;
  }
  static sf_count_t Read(void* data, sf_count_t count, void* user) {
    MemoryFile& file = Of(user);
    // With 10 bytes held and the position at 8, a request for 5 copies 2. A position past the end
    // gives 0 rather than a negative count.
    const sf_count_t available = std::max<sf_count_t>(0, Length(user) - file.position);
    const sf_count_t taken = std::min(count, available);
    if (taken > 0) std::memcpy(data, file.bytes.data() + file.position, static_cast<std::size_t>(taken));
    file.position += taken;
    return taken;
  }
  static sf_count_t Write(const void* data, sf_count_t count, void* user) {
    MemoryFile& file = Of(user);
    const auto end = static_cast<std::size_t>(file.position + count);
    // Grows but never shrinks, so a header rewritten at the start leaves the sound data after it
    // intact. A gap left by seeking past the end is filled with zeros.
    if (end > file.bytes.size()) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, data, static_cast<std::size_t>(count));
    file.position += count;
    return count;
  }
  static sf_count_t Tell(void* user) { return Of(user).position; }
};

struct SndFileCloser {
  void operator()(SNDFILE* file) const noexcept { SndFile().close(file); }
};

std::uint32_t BigEndian32(const std::uint8_t* at) noexcept {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

void PutBigEndian32(std::uint8_t* at, std::uint32_t value) noexcept {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

// libsndfile counts the pad byte after an odd-sized 8-bit AIFF sound as one
// more frame: the COMM frame count and the SSND size are set back to the
// frames written, the pad byte staying after the chunk as AIFF wants it.
void DropAiffPadFrame(std::vector<std::uint8_t>& bytes, std::uint32_t frames) {
  // The first chunk follows the 12-byte FORM header: the id, the size and the form type.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id(reinterpret_cast<const char*>(bytes.data() + at), 4);
    const std::uint32_t size = BigEndian32(bytes.data() + at + 4);
    // The COMM body starts at +8 with a 2-byte channel count, so the 4-byte frame count sits at
    // +10. It is changed only when it is exactly one too high.
    if (id == "COMM" && at + 14 <= bytes.size() && BigEndian32(bytes.data() + at + 10) == frames + 1) {
      PutBigEndian32(bytes.data() + at + 10, frames);
    }
    // An SSND body holds 8 bytes of offset and block size before the samples. For 5 mono frames, a
    // size of 14 becomes 13.
    if (id == "SSND" && size >= 8 + frames + 1) PutBigEndian32(bytes.data() + at + 4, 8 + frames);
    // `size` is still the value read before the change. In the 5-frame case the step is 8 + 14 =
    // 22, the same as 8 + 13 plus a pad byte, so the walk stays aligned.
    at += 8 + size + (size & 1);
  }
}

// Replaces `out` with the file.
void WriteWithSndFile(const Frames& frames, Container container, std::string_view streamName,
                      std::vector<std::uint8_t>& out) {
  out.clear();
  SF_INFO info{};
  info.samplerate = frames.rate;
  info.channels = frames.channels;
  info.format = SndFileFormat(container, frames.bits, frames.isFloat);
  const std::string what = "cannot encode the sound as " + std::string(recipe::InfoOf(container).title) + " (" +
                           std::to_string(frames.rate) + " Hz, " + std::to_string(frames.channels) + " channel(s))";
  if (SndFile().format_check(&info) == 0) throw SoundError(FailureCause::Write, what + ": libsndfile refuses the format");

  SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Tell};
  MemoryFile memory{out};
  std::unique_ptr<SNDFILE, SndFileCloser> file(SndFile().open_virtual(&io, SFM_WRITE, &info, &memory));
  if (!file) throw SoundError(FailureCause::Write, what + ": " + SndFile().strerror(nullptr));
  // The PEAK chunk holds the time of writing: without it two runs give the
  // same bytes.
  SndFile().command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const sf_count_t count = static_cast<sf_count_t>(frames.isFloat ? frames.floats.size() : frames.ints.size());
  const sf_count_t written = frames.isFloat ? SndFile().write_float(file.get(), frames.floats.data(), count)
                                            : SndFile().write_int(file.get(), frames.ints.data(), count);
  if (written != count) throw SoundError(FailureCause::Write, what + ": " + SndFile().strerror(file.get()));
  if (const int error = SndFile().close(file.release()); error != 0) {
    throw SoundError(FailureCause::Write, what + ": " + SndFile().error_number(error));
  }
  const sf_count_t frameCount = count / frames.channels;
  if (container == Container::Aiff && frames.bits == 8 && !frames.isFloat && count % 2 == 1) {
    DropAiffPadFrame(memory.bytes, static_cast<std::uint32_t>(frameCount));
  }
  // The encoder draws the stream's serial number at random.
  if ((container == Container::Vorbis || container == Container::Opus) &&
      !mastering::SetOggSerial(memory.bytes, mastering::SerialFor(streamName))) {
    throw SoundError(FailureCause::Write, what + ": libsndfile wrote no Ogg stream");
  }
}

std::vector<std::uint8_t> WriteWithSndFile(const Frames& frames, Container container, std::string_view streamName) {
  std::vector<std::uint8_t> bytes;
  WriteWithSndFile(frames, container, streamName, bytes);
  return bytes;
}

// Without --format: the buffer's whole frames as the template's format says
// (a trailing partial frame is not part of what plays).
Frames TemplateFrames(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples) {
  const std::vector<std::uint8_t> buffer = sound::SoundBufferBytes(plan, samples);
  Frames frames;
  frames.rate = static_cast<int>(plan.format.samplesPerSec);
  frames.channels = plan.format.channels;
  frames.bits = plan.format.bitsPerSample;
  const std::size_t width = plan.format.bitsPerSample / 8u;
  const std::size_t values = buffer.size() / plan.format.blockAlign * plan.format.channels;
  frames.ints.resize(values);
  for (std::size_t k = 0; k < values; ++k) {
    const std::uint8_t* at = buffer.data() + k * width;
    frames.ints[k] = width == 1 ? static_cast<int>(static_cast<unsigned>(at[0]) << 24) ^ INT32_MIN
                                : static_cast<int>(static_cast<std::uint32_t>(at[0] | (at[1] << 8)) << 16);
  }
  return frames;
}

// Scales the signal so its peak magnitude is `target`, no positive value
// passing `positiveLimit` (the largest an integer width holds). Silence
// stays silent.
void Normalise(std::vector<float>& signal, double target, double positiveLimit) {
  double peak = 0.0;
  double positive = 0.0;
  for (const float x : signal) {
    peak = std::max(peak, std::fabs(static_cast<double>(x)));
    positive = std::max(positive, static_cast<double>(x));
  }
  if (peak == 0.0) return;
  double factor = target / peak;
  // At 8 bits the limit is 127/128. With a target of 1, a peak of +0.5 gets a factor of about 1.98
  // instead of 2, while a peak of -0.5 with positives up to 0.25 keeps 2 and reaches -1. A signal
  // with no positive value never gets here, so there is no division by zero.
  if (positive * factor > positiveLimit) factor = positiveLimit / positive;
  for (float& x : signal) x = static_cast<float>(x * factor);
}

// Lowers the level until the true peak is at most `ceiling` (linear).
void HoldUnder(std::vector<float>& signal, int rate, double ceiling) {
  const double peak = mastering::TruePeak(signal, rate);
  if (peak <= ceiling) return;
  const double factor = ceiling / peak;
  for (float& x : signal) x = static_cast<float>(x * factor);
}

// The largest true peak allowed for a ceiling in dBTP: an integer width's
// rounding may raise the peak between samples by up to about two of its
// steps, so they are kept below the ceiling too.
double PeakAllowed(const recipe::Decibels& ceiling, bool isFloat, int bits) {
  const double linear = ceiling.Factor();
  return isFloat ? linear : linear - 2.0 / std::ldexp(1.0, bits - 1);
}

void ApplyFinish(std::vector<float>& signal, int rate, int channels, const RenderOptions& options, bool isFloat,
                 int bits, ExportReport& report) {
  const recipe::Finish& finish = options.recipe.finish;
  const std::size_t fade = mastering::FramesOf(finish.fade.value_or(recipe::kDefaultFade).Milliseconds(), rate);
  if (finish.removeDc) mastering::RemoveDc(signal, rate);
  if (finish.length) {
    mastering::CutToLength(signal, mastering::FramesOf(finish.length->Milliseconds(), rate), fade);
    if (finish.removeDc) mastering::RemoveMean(signal);
  }
  const double scale = std::ldexp(1.0, bits - 1);
  if (finish.loudness) {
    const recipe::Decibels ceiling = finish.truePeak.value_or(recipe::kDefaultTruePeak);
    const double allowed = PeakAllowed(ceiling, isFloat, bits);
    const double target = finish.loudness->hundredths / 100.0;
    const mastering::LoudnessGain gain =
        mastering::GainForLoudness(signal, rate, channels, target, 20.0 * std::log10(allowed));
    for (float& x : signal) x = static_cast<float>(x * gain.factor);
    if (gain.heldByCeiling && gain.reachedLufs < target - 0.05) report.heldAtLufs = gain.reachedLufs;
  } else {
    if (options.recipe.norm) Normalise(signal, options.recipe.norm->Factor(), isFloat ? 1.0 : (scale - 1) / scale);
    if (finish.truePeak) HoldUnder(signal, rate, PeakAllowed(*finish.truePeak, isFloat, bits));
  }
  if (finish.trim) {
    mastering::TrimTail(signal, finish.trim->Factor(), fade);
    if (finish.removeDc) mastering::RemoveMean(signal);
  }
}

// What soxr_oneshot does, on a resampler kept for the rates: the input
// marked as the last (~length), all of it flushed, then cleared for the next.
soxr_error_t Resample(ExportBuffers::Resampler& kept, std::uint64_t from, std::uint64_t to,
                      const std::vector<float>& source, std::vector<float>& signal) {
  const soxr_io_spec_t io = Soxr().io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = Soxr().quality_spec(SOXR_HQ, 0);
  if (!kept.state || kept.from != from || kept.to != to) {
    kept.state.reset();
    soxr_error_t error = nullptr;
    soxr_t made = Soxr().create(static_cast<double>(from), static_cast<double>(to), 1, &error, &io, &quality, nullptr);
    if (error != nullptr) {
      if (made != nullptr) Soxr().destroy(made);
      return error;
    }
    kept.state.reset(made);
    kept.from = from;
    kept.to = to;
  }
  std::size_t taken = 0;
  std::size_t done = 0;
  soxr_error_t error =
      Soxr().process(kept.state.get(), source.data(), ~source.size(), &taken, signal.data(), signal.size(), &done);
  if (error == nullptr) error = Soxr().clear(kept.state.get());
  if (error != nullptr) kept.state.reset();  // made afresh for the next sound
  return error;
}

// The sound as ConvertedSignal gives it, into `signal`; `source` holds the
// resampler's input. With `kept`, the resampler is reused.
void ConvertSignalInto(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples, int rate, double gain,
                       std::vector<float>& source, std::vector<float>& signal,
                       ExportBuffers::Resampler* kept = nullptr) {
  const auto bufferBytes = static_cast<std::size_t>(plan.bufferBytes);
  const auto from = static_cast<std::uint64_t>(plan.format.samplesPerSec);
  const auto to = static_cast<std::uint64_t>(rate);
  std::vector<float>& buffer = from == to ? signal : source;
  buffer.assign(bufferBytes, 0.0f);  // 128 past the samples
  const std::size_t used = std::min(samples.size(), bufferBytes);
  for (std::size_t k = 0; k < used; ++k) buffer[k] = static_cast<float>((samples[k] - 128.0) / 128.0 * gain);
  if (from == to) return;

  const auto frames = static_cast<std::size_t>((bufferBytes * to + from / 2) / from);
  signal.assign(frames, 0.0f);  // any frame the resampler does not reach stays silent
  soxr_error_t error = nullptr;
  if (kept != nullptr) {
    error = Resample(*kept, from, to, source, signal);
  } else {
    const soxr_io_spec_t io = Soxr().io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = Soxr().quality_spec(SOXR_HQ, 0);
    std::size_t done = 0;
    error = Soxr().oneshot(static_cast<double>(from), static_cast<double>(to), 1, source.data(), source.size(),
                           nullptr, signal.data(), signal.size(), &done, &io, &quality, nullptr);
  }
  if (error != nullptr) {
    throw sound::SoundError(sound::FailureCause::Render, "resampling from " + std::to_string(from) + " to " +
                                                             std::to_string(to) + " Hz failed: " + error);
  }
}

// The format of the frames --format asks for, still empty.
Frames FramesShape(const RenderOptions& options) {
  const OutputFormat& format = *options.recipe.format;
  Frames frames;
  frames.rate = format.rate;
  frames.channels = format.channels;
  frames.bits = format.bits;
  frames.isFloat = format.isFloat || recipe::InfoOf(options.container).lossy;
  return frames;
}

// With --format: the converted and finished signal into buffers.signal, and
// how much of it clips.
void FinishedSignal(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples, const RenderOptions& options,
                    const Frames& shape, ExportBuffers& buffers, ExportReport& report) {
  std::vector<float>& signal = buffers.signal;
  ConvertSignalInto(plan, samples, shape.rate, options.recipe.gain ? options.recipe.gain->Factor() : 1.0,
                    buffers.source, signal, &buffers.resampler);
  ApplyFinish(signal, shape.rate, shape.channels, options, shape.isFloat, shape.bits, report);
  // Past full scale whatever the width, as a player reading floats clips.
  report.clipped = static_cast<std::size_t>(
                       std::count_if(signal.begin(), signal.end(), [](float x) { return std::fabs(x) > 1.0f; })) *
                   static_cast<std::size_t>(shape.channels);
}

// One value rounded to the width, the resampler's overshoot clipped, placed
// in the top bits, where libsndfile takes it from without scaling. Clipping
// before rounding gives the same integer (the limits are integers); adding
// 1.5 * 2^52 leaves no fraction bits, so the addition rounds, halves to
// even, as nearbyint does.
inline int TopBits(float x, double scale, int shift) noexcept {
  const double level = (std::min(std::max(x * scale, -scale), scale - 1) + 0x1.8p52) - 0x1.8p52;
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int32_t>(level)) << shift);
}

// The finished signal as the frames libsndfile takes.
void FillFrames(const std::vector<float>& signal, Frames& frames) {
  const auto channels = static_cast<std::size_t>(frames.channels);
  if (frames.isFloat) {
    frames.ints.clear();
    frames.floats.resize(signal.size() * channels);
    float* out = frames.floats.data();
    for (const float x : signal) out = std::fill_n(out, channels, x);
    return;
  }
  frames.floats.clear();
  const double scale = std::ldexp(1.0, frames.bits - 1);
  const int shift = 32 - frames.bits;
  frames.ints.resize(signal.size() * channels);
  int* out = frames.ints.data();
  for (const float x : signal) out = std::fill_n(out, channels, TopBits(x, scale, shift));
}

// Each value's top Bits / 8 bytes, little endian (8 bits unsigned), once
// per channel: the bytes libsndfile writes for an integer WAV.
template <int Bits, int Channels>
std::uint8_t* PutValues(const std::vector<float>& signal, int channels, std::uint8_t* at) {
  constexpr int kShift = 32 - Bits;
  constexpr std::size_t kWidth = Bits / 8;
  const double scale = std::ldexp(1.0, Bits - 1);
  const int count = Channels > 0 ? Channels : channels;
  for (const float x : signal) {
    // The top bytes as the low ones of a word (8 bits: offset by 128).
    std::uint32_t word = static_cast<std::uint32_t>(TopBits(x, scale, kShift)) >> kShift;
    if constexpr (Bits == 8) word ^= 0x80u;
    std::uint8_t bytes[4];
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes, &word, 4);
    } else {
      for (std::size_t b = 0; b < 4; ++b) bytes[b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    for (int c = 0; c < count; ++c) {
      std::memcpy(at, bytes, kWidth);
      at += kWidth;
    }
  }
  return at;
}

template <int Bits>
std::uint8_t* PutChannels(const std::vector<float>& signal, int channels, std::uint8_t* at) {
  if (channels == 1) return PutValues<Bits, 1>(signal, channels, at);
  if (channels == 2) return PutValues<Bits, 2>(signal, channels, at);
  return PutValues<Bits, 0>(signal, channels, at);
}

// The finished signal as a WAV file of integer samples, the bytes libsndfile
// writes for them: the 44-byte header, then the values.
void PutPcmWave(const std::vector<float>& signal, const Frames& shape, std::vector<std::uint8_t>& out) {
  const auto channels = static_cast<std::size_t>(shape.channels);
  const auto width = static_cast<std::size_t>(shape.bits / 8);
  const std::size_t dataBytes = signal.size() * channels * width;
  sound::WaveFormat format;
  format.formatTag = 1;
  format.channels = static_cast<std::uint16_t>(channels);
  format.samplesPerSec = static_cast<std::uint32_t>(shape.rate);
  format.blockAlign = static_cast<std::uint16_t>(channels * width);
  format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
  format.bitsPerSample = static_cast<std::uint16_t>(shape.bits);
  out.clear();
  sound::AppendWaveHeader(format, dataBytes, out);
  const std::size_t header = out.size();
  out.resize(header + dataBytes + dataBytes % 2);
  std::uint8_t* at = out.data() + header;
  switch (shape.bits) {
    case 8:
      at = PutChannels<8>(signal, shape.channels, at);
      break;
    case 16:
      at = PutChannels<16>(signal, shape.channels, at);
      break;
    case 24:
      at = PutChannels<24>(signal, shape.channels, at);
      break;
    default:
      break;
  }
  if (dataBytes % 2 != 0) *at = 0;
}

// Saving's WAV image of the sound buffer: EncodeWaveFile of SoundBufferBytes.
void PutSoundBufferWave(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples,
                        std::vector<std::uint8_t>& out) {
  const auto bufferBytes = static_cast<std::size_t>(plan.bufferBytes);
  out.clear();
  sound::AppendWaveHeader(plan.format, bufferBytes, out);
  const std::size_t used = std::min(samples.size(), bufferBytes);
  out.insert(out.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(used));
  out.resize(out.size() + (bufferBytes - used), sound::SilenceByte(plan.format));
  if (bufferBytes % 2 != 0) out.push_back(0);
}

}  // namespace

void ExportBuffers::Resampler::Delete::operator()(soxr* resampler) const noexcept { Soxr().destroy(resampler); }

bool SndFileWrites(Container container) {
  if (container == Container::Wav) return true;  // saving's own writer, or libsndfile's oldest format
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SndFileFormat(container, 16, false);
  return SndFile().format_check(&info) != 0;
}

std::vector<float> ConvertedSignal(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples, int rate,
                                   double gain) {
  std::vector<float> source;
  std::vector<float> signal;
  ConvertSignalInto(plan, samples, rate, gain, source, signal);
  return signal;
}

void CheckContainerHoldsTemplate(const sound::SoundPlan& plan, const RenderOptions& options) {
  if (options.raw || options.recipe.format) return;
  CheckContainerHolds(options.container, static_cast<int>(plan.format.samplesPerSec), plan.format.bitsPerSample, false);
}

Frames ConvertedFrames(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples,
                       const RenderOptions& options, ExportReport& report) {
  ExportBuffers buffers;
  buffers.frames = FramesShape(options);
  FinishedSignal(plan, samples, options, buffers.frames, buffers, report);
  FillFrames(buffers.signal, buffers.frames);
  return std::move(buffers.frames);
}

std::vector<std::uint8_t> EncodeFrames(const Frames& frames, Container container, std::string_view streamName) {
  return WriteWithSndFile(frames, container, streamName);
}

void EncodeSoundInto(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples,
                     const RenderOptions& options, ExportBuffers& buffers, std::vector<std::uint8_t>& bytes,
                     std::size_t* clipped, std::string_view streamName, ExportReport* report) {
  if (options.raw) {
    bytes.assign(samples.begin(), samples.end());
    return;
  }
  if (!options.recipe.format) {
    if (options.container == Container::Wav) {
      PutSoundBufferWave(plan, samples, bytes);
      return;
    }
    WriteWithSndFile(TemplateFrames(plan, samples), options.container, streamName, bytes);
    return;
  }
  ExportReport own;
  const Frames shape = FramesShape(options);
  FinishedSignal(plan, samples, options, shape, buffers, own);
  const bool pcm = !shape.isFloat && (shape.bits == 8 || shape.bits == 16 || shape.bits == 24);
  if (options.container == Container::Wav && pcm) {
    PutPcmWave(buffers.signal, shape, bytes);
  } else {
    Frames& frames = buffers.frames;
    frames.rate = shape.rate;
    frames.channels = shape.channels;
    frames.bits = shape.bits;
    frames.isFloat = shape.isFloat;
    FillFrames(buffers.signal, frames);
    WriteWithSndFile(frames, options.container, streamName, bytes);
  }
  if (clipped != nullptr) *clipped = own.clipped;
  if (report != nullptr) *report = own;
}

std::vector<std::uint8_t> EncodeSound(const sound::SoundPlan& plan, std::span<const std::uint8_t> samples,
                                      const RenderOptions& options, std::size_t* clipped, std::string_view streamName,
                                      ExportReport* report) {
  ExportBuffers buffers;
  std::vector<std::uint8_t> bytes;
  EncodeSoundInto(plan, samples, options, buffers, bytes, clipped, streamName, report);
  return bytes;
}

}  // namespace kivora::cli
