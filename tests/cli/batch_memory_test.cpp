// A batch in its steady state: after a thread's first sound, its sounds take
// no fresh buffers (the samples, the converted signal, the file's bytes).
// This program replaces operator new to see every block the batch asks for;
// a block of a page or more taken by sounds 2..N is a buffer not reused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "options.h"
#include "sound/sound_plan.h"
#include "sound/wave_format.h"
#include "sound_set.h"
#include "support/scratch_dir.h"

namespace {

// Smaller requests, such as those for short strings, are not counted as buffers.
constexpr std::size_t kPage = 4096;

// These are initialised at compile time, so operator new can use them even during static
// initialisation. The flag starts false, which keeps allocations outside the batch out of the
// count.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largeBlocks{0};
std::atomic<std::size_t> largestBlock{0};

// Must not allocate, since it runs inside operator new and would call itself. Relaxed order is
// enough because the counters publish no other data.
void Note(std::size_t size) noexcept {
  if (size < kPage || !watching.load(std::memory_order_relaxed)) return;
  largeBlocks.fetch_add(1, std::memory_order_relaxed);
  std::size_t seen = largestBlock.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once size is stored or another thread has
  // recorded one at least as large.
  while (seen < size && !largestBlock.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

void* Allocate(std::size_t size) {
  Note(size);
  // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
  // for one byte.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  Note(size);
  const auto align = static_cast<std::size_t>(alignment);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
  // requires: 100 bytes at alignment 64 become 128.
  if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align)) return block;
  throw std::bad_alloc();
}

}  // namespace

// Replacements must stand in the global namespace and serve the whole program. Code that calls
// malloc directly bypasses them and is not counted.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
// free accepts blocks from both malloc and aligned_alloc, so all the delete forms can share it.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace kivora::cli {
namespace {

struct MemoryCase {
  const char* name;
  std::vector<std::string_view> args;  // besides --random --count and -o
  friend void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }
};

class BatchMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(BatchMemory, SoundsAfterTheFirstTakeNoFreshBuffers) {
  test_support::ScratchDir dir;
  // A named string, because args holds only a view of it.
  const std::string folder = (dir.path() / "out").string();
  std::vector<std::string_view> args{"--random", "--seed", "5", "--count", "12", "-o", folder};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RenderOptions options = ParseArguments(args).options;
  const sound::SoundPlan plan = sound::PlanSound(sound::kDefaultWaveFormat, 11025, "'wav.wav'");
  const std::vector<SoundJob> jobs = ExpandSounds(options, 5, plan.upperBound);

  // The counters are global, so an earlier case in the same process could have left values in
  // them.
  largeBlocks = 0;
  largestBlock = 0;
  std::size_t finished = 0;
  const auto progress = [&](std::size_t done, std::size_t) {
    finished = done;
    // Counting starts when the first sound is reported done and stops with the last: for 12 jobs
    // it is on from done = 1 to 11.
    watching = done >= 1 && done < jobs.size();
  };
  const std::vector<BatchFailure> failures = RenderBatch(plan, jobs, options, 1, progress);
  // Ends the watch even if the last report never came.
  watching = false;

  ASSERT_TRUE(failures.empty()) << failures.front().reason;
  // Without any progress reports the watch would never open, and the zero below would prove
  // nothing.
  ASSERT_EQ(finished, jobs.size());
  for (const SoundJob& job : jobs) EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "out" / job.fileName));
  EXPECT_EQ(largeBlocks.load(), 0u) << "the largest of a page or more: " << largestBlock.load() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BatchMemory,
    ::testing::Values(MemoryCase{"plain_wav", {}},
                      MemoryCase{"resampled_wav", {"--format", "48000,16,2"}},
                      MemoryCase{"same_rate_wav", {"--format", "11025,24,1"}},
                      MemoryCase{"float_wav", {"--format", "44100,32f,2"}},
                      MemoryCase{"flac", {"--format", "44100,16,1", "--container", "flac"}},
                      MemoryCase{"raw", {"--raw"}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kivora::cli
