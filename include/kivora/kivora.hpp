// A thin C++20 face over kivora.h: sounds and buffers that free themselves,
// std::span views, and failures as exceptions carrying the C code. Every
// call is the C call of the same name; nothing here is compiled into the
// library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include <string_view>
#include <utility>

#include "kivora/kivora.h"

namespace kivora {

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message)
      : std::runtime_error(message.empty() ? kivora_error_string(code) : message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

namespace detail {

inline void Check(int code, const char* message = "") {
  if (code != KIVORA_OK) throw Error(code, message);
}

struct Free {
  void operator()(void* p) const noexcept { kivora_free(p); }
};

}  // namespace detail

// A buffer the library returned, freed with it.
template <typename T>
class Buffer {
 public:
  Buffer() = default;
  Buffer(T* data, std::size_t size) noexcept : data_(data), size_(size) {}

  std::span<const T> view() const noexcept { return {data_.get(), size_}; }
  std::span<T> view() noexcept { return {data_.get(), size_}; }
  const T* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }

 private:
  std::unique_ptr<T, detail::Free> data_;
  std::size_t size_ = 0;
};

using Format = kivora_format;

inline Format DefaultFormat() noexcept { return kivora_format_default(); }

inline Format FormatFromTemplate(std::span<const std::uint8_t> bytes) {
  Format format{};
  char message[256];
  detail::Check(kivora_format_from_template(bytes.data(), bytes.size(), &format, message, sizeof message), message);
  return format;
}

class Sound {
 public:
  // Parses a recipe line; throws Error with kivora-render's message.
  explicit Sound(const std::string& recipe) {
    kivora_sound* made = nullptr;
    char message[512];
    detail::Check(kivora_sound_parse(recipe.c_str(), &made, message, sizeof message), message);
    sound_.reset(made);
  }

  static Sound Random(std::uint64_t seed) {
    kivora_sound* made = nullptr;
    detail::Check(kivora_sound_random(seed, &made));
    return Sound(made);
  }

  Sound Mutate(std::uint64_t seed) const {
    kivora_sound* made = nullptr;
    detail::Check(kivora_sound_mutate(sound_.get(), seed, &made));
    return Sound(made);
  }

  // The sounds of a --mutate --count batch: each unlike the base and the
  // ones before it.
  std::vector<Sound> Variations(std::uint64_t seed, std::size_t count) const {
    std::vector<kivora_sound*> made(count, nullptr);
    detail::Check(kivora_sound_variations(sound_.get(), seed, count, made.data()));
    std::vector<Sound> sounds;
    sounds.reserve(count);
    for (kivora_sound* one : made) sounds.push_back(Sound(one));
    return sounds;
  }

  Sound WithSeed(std::uint64_t seed) const {
    kivora_sound* made = nullptr;
    detail::Check(kivora_sound_with_seed(sound_.get(), seed, &made));
    return Sound(made);
  }

  std::string Recipe() const {
    const std::unique_ptr<char, detail::Free> line(kivora_sound_recipe(sound_.get()));
    if (!line) throw Error(KIVORA_E_MEMORY, "");
    return line.get();
  }

  Buffer<std::uint8_t> Wav(const Format* format = nullptr) const {
    void* bytes = nullptr;
    std::size_t size = 0;
    detail::Check(kivora_render_wav(sound_.get(), format, &bytes, &size));
    return {static_cast<std::uint8_t*>(bytes), size};
  }

  Buffer<std::uint8_t> Samples(const Format* format = nullptr) const {
    void* bytes = nullptr;
    std::size_t size = 0;
    detail::Check(kivora_render_samples(sound_.get(), format, &bytes, &size));
    return {static_cast<std::uint8_t*>(bytes), size};
  }

  // Interleaved: frames * channels values.
  Buffer<float> Float(std::uint32_t rate, std::uint16_t channels) const {
    float* samples = nullptr;
    std::size_t frames = 0;
    detail::Check(kivora_render_float(sound_.get(), rate, channels, &samples, &frames));
    return {samples, frames * channels};
  }

  const kivora_sound* get() const noexcept { return sound_.get(); }

 private:
  explicit Sound(kivora_sound* made) noexcept : sound_(made) {}

  struct SoundFree {
    void operator()(kivora_sound* p) const noexcept { kivora_sound_free(p); }
  };
  std::unique_ptr<kivora_sound, SoundFree> sound_;
};

}  // namespace kivora
