// Small helpers for the file-format tests: a scratch directory that removes
// itself, whole-file reads and writes, and a builder for RIFF byte fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sound/wave_format.h"
#include "support/case_name.h"
#include "support/scratch_dir.h"

namespace kivora::sound::fixtures {

using test_support::Bytes;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::WriteBytes;

// Builds a file byte by byte, little-endian.
struct Riff {
  Bytes bytes;

  Riff& Id(std::string_view id) {
    bytes.insert(bytes.end(), id.begin(), id.end());
    return *this;
  }
  Riff& U16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Riff& U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  Riff& Chunk(std::string_view id, std::int32_t size) { return Id(id).U32(static_cast<std::uint32_t>(size)); }
  Riff& Fill(std::size_t count, std::uint8_t value = 0) {
    bytes.insert(bytes.end(), count, value);
    return *this;
  }
  // The six format fields, 16 bytes.
  Riff& Fields(const WaveFormat& f) {
    return U16(f.formatTag).U16(f.channels).U32(f.samplesPerSec).U32(f.avgBytesPerSec).U16(f.blockAlign).U16(
        f.bitsPerSample);
  }
};

// "RIFF" <size> "WAVE" followed by a first chunk header.
inline Riff RiffStart(std::string_view firstId = "fmt ", std::int32_t firstSize = 16) {
  Riff r;
  r.Id("RIFF").U32(0).Id("WAVE").Chunk(firstId, firstSize);
  return r;
}

// A complete template: 16-byte format chunk, data chunk of `dataSize` bytes.
inline Bytes TemplateFile(const WaveFormat& format, std::int32_t dataSize, std::size_t contentBytes = 0) {
  return RiffStart().Fields(format).Chunk("data", dataSize).Fill(contentBytes, 128).bytes;
}

using test_support::CaseName;

inline constexpr WaveFormat k8BitMono22050{1, 1, 22050, 22050, 1, 8, 0, 0};
inline constexpr WaveFormat k16BitStereo44100{1, 2, 44100, 176400, 4, 16, 0, 0};

}  // namespace kivora::sound::fixtures
