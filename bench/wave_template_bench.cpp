// ReadWaveFormat on templates that would make an unbounded chunk walk stall:
// gigabytes of zeros after the format chunk (each eight zero bytes read as an
// empty chunk), a hundred million empty chunks, and a chunk that reaches past
// the end of a 1 GiB file. The files are sparse, so they cost no disk space;
// the canonical 44-byte header is the reference. Goal: under 50 ms each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "audio/errors.h"
#include "sound/template_file.h"

namespace {

using kivora::sound::TemplateError;
using kivora::sound::WaveTemplateReader;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

void PutId(Bytes& out, std::string_view id) { out.insert(out.end(), id.begin(), id.end()); }

void PutU32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// "RIFF", "WAVE" and a 16-byte format chunk of 8-bit mono at 11025 Hz: 36 bytes.
Bytes FormatHeader() {
  Bytes out;
  PutId(out, "RIFF");
  PutU32(out, 0);
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutU32(out, 16);
  constexpr std::uint8_t kFields[] = {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0};
  out.insert(out.end(), std::begin(kFields), std::end(kFields));
  return out;
}

// A wav.wav in a folder of its own: `head` at offset 0, then zeros (a hole)
// up to `size`.
class SparseTemplate {
 public:
  SparseTemplate(const Bytes& head, std::int64_t size) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    const int fd = ::open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path().string());
    bool ok = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    ok = ok && ::ftruncate(fd, static_cast<off_t>(std::max<std::int64_t>(size, std::ssize(head)))) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path().string());
  }
  ~SparseTemplate() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SparseTemplate(const SparseTemplate&) = delete;
  SparseTemplate& operator=(const SparseTemplate&) = delete;
  std::filesystem::path path() const { return dir_ / "wav.wav"; }

 private:
  std::filesystem::path dir_;
};

void BM_ReadWaveFormat(benchmark::State& state, const std::function<Bytes()>& makeHead, std::int64_t size) {
  const SparseTemplate file(makeHead(), size);
  WaveTemplateReader reader(file.path());
  std::int64_t refused = 0;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(reader.ReadWaveFormat());
    } catch (const TemplateError&) {
      ++refused;
    }
  }
  state.counters["refused"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
}

Bytes Canonical() {
  Bytes out = FormatHeader();
  PutId(out, "data");
  PutU32(out, 11025);
  return out;
}

// 10^8 empty chunks are 800 MB: the first million are written as "junk"
// chunks of size 0, the rest is a hole, which reads as empty chunks too.
Bytes ManyEmptyChunks() {
  Bytes out = FormatHeader();
  for (int k = 0; k < 1'000'000; ++k) {
    PutId(out, "junk");
    PutU32(out, 0);
  }
  return out;
}

Bytes ChunkPastTheEnd() {
  Bytes out = FormatHeader();
  PutId(out, "LIST");
  PutU32(out, 0x7FFFFFFF);
  return out;
}

const bool registered = [] {
  const auto add = [](const char* name, Bytes (*head)(), std::int64_t size) {
    benchmark::RegisterBenchmark((std::string("BM_ReadWaveFormat/") + name).c_str(), BM_ReadWaveFormat,
                                 std::function<Bytes()>(head), size)
        ->Unit(benchmark::kMillisecond);
  };
  add("Canonical44Bytes", Canonical, 0);
  add("Sparse2GiBOfZeros", FormatHeader, 2 * kGiB);
  add("Sparse64GiBOfZeros", FormatHeader, 64 * kGiB);
  add("HundredMillionEmptyChunks", ManyEmptyChunks, 36 + std::int64_t{8} * 100'000'000);
  add("ChunkPastTheEndOf1GiB", ChunkPastTheEnd, kGiB);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
