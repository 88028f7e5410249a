#include "render/detail/term_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "render/detail/descriptors.h"
#include "render/detail/fast_glides.h"
#include "render/detail/stages.h"
#include "render/math/math.h"

namespace kivora::render::detail {

namespace {

constexpr int kRun = kTermRun;

// A sum's terms after its first: each glide's fast value over the whole run,
// then the row's sum of them with 0 in place of the first term; within the
// row's restError of the sum of the exact glides.
void FillRest(Term term, std::int32_t n, std::int32_t start, int count, double* out) {
  const WaveformRow& row = RowWithRest(term);
  const ConstantTerms& c = Constants();
  const double fiveOverN = 5.0 / static_cast<double>(n);
  // Left unset: each run writes its first count values before they are read.
  std::array<double, kRun> r;
  GlideRuns runs;
  for (int j = 0; j < count; ++j) r[j] = 1 + (start + j) * fiveOverN;
  for (int k = 0; k < row.glideCount; ++k) {
    FastGlideBlock(row.glides[static_cast<std::size_t>(k)].argument, r.data(), runs[k], count);
  }
  row.restRun(c, runs, r.data(), out, count);
}

// The sines of i: their arguments as ComputedSines forms them, then the
// block forms, which give Sin's and Cos's bits.
void FillRun(Term term, std::int32_t n, std::int32_t start, int count, double* out) {
  const auto size = static_cast<std::size_t>(count);
  switch (term) {
    case Term::SinI:
      for (int j = 0; j < count; ++j) out[j] = static_cast<double>(start + j);
      math::Sin(out, out, size);
      return;
    case Term::SinIOver100:
      for (int j = 0; j < count; ++j) out[j] = (start + j) / 100.0;
      math::Sin(out, out, size);
      return;
    case Term::SinIOver10000:
      for (int j = 0; j < count; ++j) out[j] = (start + j) / 10000.0;
      math::Sin(out, out, size);
      return;
    case Term::CosEnvelope: {
      const double cosStep = RenderTerms(SoundParameters{}, n).cosStep;
      for (int j = 0; j < count; ++j) out[j] = cosStep * (start + j);
      math::Cos(out, out, size);
      return;
    }
    default:
      FillRest(term, n, start, count, out);
  }
}

}  // namespace

void FillTerm(Term term, std::int32_t n, std::int32_t start, int count, double* out) {
  for (int done = 0; done < count; done += kRun) {
    FillRun(term, n, start + done, std::min(kRun, count - done), out + done);
  }
}

class TableCache {
 public:
  std::shared_ptr<TermTables> For(std::int32_t n) {
    const std::lock_guard lock(mutex_);
    auto [it, inserted] = entries_.try_emplace(n);
    if (inserted) it->second = std::make_shared<TermTables>(n);
    it->second->lastUse_ = ++clock_;
    std::shared_ptr<TermTables> tables = it->second;
    EvictBeyondBudget(tables.get());
    return tables;
  }

  void Built(TermTables& tables, std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    if (!tables.cached_) return;
    tables.bytes_ += bytes;
    bytes_ += bytes;
    EvictBeyondBudget(&tables);
  }

  TableCacheState Usage() {
    const std::lock_guard lock(mutex_);
    return {bytes_, entries_.size()};
  }

  void Clear() {
    const std::lock_guard lock(mutex_);
    for (auto& [n, tables] : entries_) tables->cached_ = false;
    entries_.clear();
    bytes_ = 0;
  }

 private:
  // Drops the least recently used upper bounds, never keep.
  void EvictBeyondBudget(const TermTables* keep) {
    while (bytes_ > kTableCacheBudget || entries_.size() > kTableCacheEntries) {
      auto oldest = entries_.end();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.get() == keep) continue;
        if (oldest == entries_.end() || it->second->lastUse_ < oldest->second->lastUse_) oldest = it;
      }
      if (oldest == entries_.end()) return;
      oldest->second->cached_ = false;
      bytes_ -= oldest->second->bytes_;
      entries_.erase(oldest);
    }
  }

  std::mutex mutex_;
  std::map<std::int32_t, std::shared_ptr<TermTables>> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
};

namespace {
TableCache& Cache() {
  static TableCache cache;
  return cache;
}
}  // namespace

namespace {

// Memory for the tables. A table's values are written once, in order, right
// after it is taken; on fresh pages every 4 KiB of that writing first
// faults, about a quarter of a cold render's time. So a dropped table's
// memory is kept for the next table of about its size, and fresh memory
// comes mapped at once where the system can (Linux's MAP_POPULATE).
class TableMemory {
 public:
  TableMemory() { kept_.reserve(64); }

  // Room for count doubles, uninitialised.
  std::shared_ptr<double[]> Take(std::size_t count) {
    const std::size_t bytes = count * sizeof(double);
    if (bytes < kKeptFrom) return std::shared_ptr<double[]>(new double[count]);
    const std::size_t length = (bytes + kPage - 1) / kPage * kPage;
    Block block = Reuse(length);
    if (block.memory == nullptr) block = {Fresh(length), length};
    return std::shared_ptr<double[]>(static_cast<double*>(block.memory), Giver{this, block.length});
  }

 private:
  struct Block {
    void* memory = nullptr;
    std::size_t length = 0;
  };
  struct Giver {
    TableMemory* memory;
    std::size_t length;
    void operator()(double* values) const noexcept { memory->Give({values, length}); }
  };

  // The smallest kept block that holds length bytes and wastes at most half.
  Block Reuse(std::size_t length) {
    const std::lock_guard lock(mutex_);
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->length >= length && it->length / 2 <= length && (best == kept_.end() || it->length < best->length)) {
        best = it;
      }
    }
    if (best == kept_.end()) return {};
    const Block block = *best;
    kept_.erase(best);
    keptBytes_ -= block.length;
    return block;
  }

  void Give(Block block) noexcept {
    {
      const std::lock_guard lock(mutex_);
      if (keptBytes_ + block.length <= kKeptBudget && kept_.size() < kept_.capacity()) {
        kept_.push_back(block);
        keptBytes_ += block.length;
        return;
      }
    }
    Release(block);
  }

  static void* Fresh(std::size_t length) {
#if defined(__linux__)
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return memory;
#else
    return ::operator new(length, std::align_val_t{kPage});
#endif
  }

  static void Release(Block block) noexcept {
#if defined(__linux__)
    munmap(block.memory, block.length);
#else
    ::operator delete(block.memory, std::align_val_t{kPage});
#endif
  }

  static constexpr std::size_t kPage = 4096;
  // Smaller tables are left to the allocator, which keeps them itself.
  static constexpr std::size_t kKeptFrom = 64 << 10;
  // A cache's worth of tables dropped at once, about: 8 of 2 MiB.
  static constexpr std::size_t kKeptBudget = 16 << 20;

  std::mutex mutex_;
  std::vector<Block> kept_;
  std::size_t keptBytes_ = 0;
};

// Never destroyed: tables may be dropped during the program's exit.
TableMemory& Memory() {
  static TableMemory* memory = new TableMemory;
  return *memory;
}

// The sines of i do not depend on N: each is computed once per process, into
// a prefix that grows to the longest table asked for (at most kMaxTabledN + 1
// values, 2 MiB, per sine), and a new N's table is a view of it. The prefix
// at least doubles when it grows, so that every generation still held by a
// table takes at most twice the last: 4 MiB per sine.
class SharedSines {
 public:
  // The sine at i for i = 0..n at least, kept alive by the pointer.
  std::shared_ptr<const double> Share(Term term, std::int32_t n) {
    Sine& sine = sines_[static_cast<std::size_t>(term)];
    const std::lock_guard lock(sine.mutex);
    const std::size_t filled = sine.filled;
    const auto needed = static_cast<std::size_t>(n) + 1;
    if (filled < needed) {
      const std::size_t longest = static_cast<std::size_t>(kMaxTabledN) + 1;
      const std::size_t wanted = std::max(needed, std::min(longest, std::max(2 * filled, kFirst)));
      std::shared_ptr<double[]> grown = Memory().Take(wanted);
      if (sine.values) std::copy(sine.values.get(), sine.values.get() + filled, grown.get());
      FillTerm(term, n, static_cast<std::int32_t>(filled), static_cast<int>(wanted - filled), grown.get() + filled);
      sine.values = std::move(grown);
      sine.filled = wanted;
    }
    return {sine.values, sine.values.get()};
  }

 private:
  static constexpr std::size_t kFirst = 4096;
  struct Sine {
    std::mutex mutex;
    std::shared_ptr<const double[]> values;
    std::size_t filled = 0;
  };
  // Indexed by Term: SinI, SinIOver100, SinIOver10000.
  std::array<Sine, 3> sines_;
};

SharedSines& Sines() {
  static SharedSines sines;
  return sines;
}

bool IsSineOfI(Term term) {
  return term == Term::SinI || term == Term::SinIOver100 || term == Term::SinIOver10000;
}

}  // namespace

const double* TermTables::Get(Term term) {
  const auto index = static_cast<std::size_t>(term);
  std::shared_ptr<const double>& values = values_[index];
  std::call_once(once_[index], [&] {
    const auto size = static_cast<std::size_t>(n_) + 1;
    if (IsSineOfI(term)) {
      values = Sines().Share(term, n_);
    } else {
      // Not zeroed first: every value is written before the table is shared.
      const std::shared_ptr<double[]> built = Memory().Take(size);
      FillTerm(term, n_, 0, n_ + 1, built.get());
      values = std::shared_ptr<const double>(built, built.get());
    }
    // A view of a shared sine is charged as a table of its own, so that the
    // budget stays a bound on what the upper bounds hold.
    Cache().Built(*this, size * sizeof(double));
  });
  return values.get();
}

std::shared_ptr<TermTables> TablesFor(std::int32_t n) { return Cache().For(n); }

void PrepareTables(std::int32_t n) {
  if (n < 1 || n > kMaxTabledN) return;
  const auto tables = TablesFor(n);
  for (int k = 0; k < kTermCount; ++k) tables->Get(static_cast<Term>(k));
}

TableCacheState TableCacheUsage() { return Cache().Usage(); }

void ClearTableCache() { Cache().Clear(); }

}  // namespace kivora::render::detail
