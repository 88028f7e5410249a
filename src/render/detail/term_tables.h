// Internal to the render: the terms of a sound that depend on i and N alone,
// computed once per N, and a small cache of them shared by every thread that
// renders. The sines of i and the "Cos" envelope are the stages' own values:
// the same call on the same argument (the maths' block forms give the scalar
// functions' bits), so the pitch factor and the envelope read from a table
// are exact. A sum's rest is built from fast glides within a proven bound of
// its exact value (kRestError), which the fast render's certification covers.
//
// Memory bound: a table holds N + 1 doubles and is built only for N up to
// kMaxTabledN, so one N has at most kTermCount tables of 2 MiB. Between
// renders the cache holds at most kTableCacheBudget bytes (20 MiB) in at most
// kTableCacheEntries upper bounds, the least recently used going first; a
// render in progress keeps its own tables alive until it ends, even if they
// were dropped meanwhile. The window's default N = 11024 takes 86 KiB a table.
// The sines of i, the same for every N, are kept once per process for the
// longest table asked for, and an upper bound's tables of them are views of
// that: at most 3 x 4 MiB with the generations tables still hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kivora::render::detail {

enum class Term : int {
  SinI,           // sin(i), pitch mode 2
  SinIOver100,    // sin(i/100), pitch mode 1 and the waveform variation
  SinIOver10000,  // sin(i/10000), "大変化"
  CosEnvelope,    // cos(((3.141592654/2)/N) * i), envelope 3
  // A sum's terms after its first, the varying sine, added left to right
  // as its waveform's row adds them, from fast glides (the fast render adds
  // the sine to them; both within their bounds).
  SawRest,
  Square2Rest,
  QuestionRest,
  ChuinRest,
  WaterRest,
};
inline constexpr int kTermCount = 9;

// Tables are filled in runs of at most this many samples.
inline constexpr int kTermRun = 128;

// The largest N that gets tables: a 200 kHz template's N = 199999 fits.
inline constexpr std::int32_t kMaxTabledN = (1 << 18) - 1;
inline constexpr std::size_t kTableCacheBudget = std::size_t{20} << 20;
inline constexpr std::size_t kTableCacheEntries = 8;

// out[j] = the term at i = start + j for upper bound n, j < count.
void FillTerm(Term term, std::int32_t n, std::int32_t start, int count, double* out);

// The terms of one upper bound N, each built on its first use.
class TermTables {
 public:
  explicit TermTables(std::int32_t n) : n_(n) {}
  TermTables(const TermTables&) = delete;
  TermTables& operator=(const TermTables&) = delete;

  // Values for i = 0..N; safe to call from several threads at once.
  const double* Get(Term term);

 private:
  friend class TableCache;
  std::int32_t n_;
  std::array<std::once_flag, kTermCount> once_;
  // Own tables, or views of the shared sines of i.
  std::array<std::shared_ptr<const double>, kTermCount> values_;
  // Guarded by the cache's mutex.
  std::size_t bytes_ = 0;
  std::uint64_t lastUse_ = 0;
  bool cached_ = true;
};

// The tables for n (1 <= n <= kMaxTabledN), from the cache or new.
std::shared_ptr<TermTables> TablesFor(std::int32_t n);

// Builds every table of upper bound n, as the first render for n would.
// Does nothing for n outside 1..kMaxTabledN (longer sounds have no tables).
void PrepareTables(std::int32_t n);

struct TableCacheState {
  std::size_t bytes = 0;
  std::size_t entries = 0;
};
TableCacheState TableCacheUsage();
void ClearTableCache();

}  // namespace kivora::render::detail
