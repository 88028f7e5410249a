// The exact tables: the same bits as the stages' own calls, and a cache that
// stays within its bound whatever the upper bounds asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/render.h"
#include "render/detail/term_tables.h"
#include "render/math/math.h"

namespace kivora::render::detail {
namespace {

// Demands equality instead of a tolerance, and i runs up to n itself, so each table needs n + 1
// entries.
TEST(TermTables, HoldTheStagesOwnValues) {
  const std::int32_t n = 1001;
  const auto tables = TablesFor(n);
  const double* sinI = tables->Get(Term::SinI);
  const double* sin100 = tables->Get(Term::SinIOver100);
  const double* sin10000 = tables->Get(Term::SinIOver10000);
  const double* cosine = tables->Get(Term::CosEnvelope);
  for (std::int32_t i = 0; i <= n; ++i) {
    ASSERT_EQ(sinI[i], math::Sin(static_cast<double>(i))) << i;
    ASSERT_EQ(sin100[i], math::Sin(i / 100.0)) << i;
    ASSERT_EQ(sin10000[i], math::Sin(i / 10000.0)) << i;
    // The grouping matters: dividing by n before multiplying by i can round differently from the
    // other order, and equality leaves no room for that.
    ASSERT_EQ(cosine[i], math::Cos(((3.141592654 / 2) / n) * i)) << i;
  }
}

TEST(TermTables, BlockFillsMatchTheWholeTable) {
  const std::int32_t n = 700;
  const auto tables = TablesFor(n);
  for (int k = 0; k < kTermCount; ++k) {
    const Term term = static_cast<Term>(k);
    std::vector<double> part(300);
    // The block covers entries 401 to 700, and 700 is n, so the fill is checked up to the table's
    // final entry.
    FillTerm(term, n, 401, 300, part.data());
    const double* whole = tables->Get(term);
    for (int j = 0; j < 300; ++j) ASSERT_EQ(part[static_cast<std::size_t>(j)], whole[401 + j]) << k << " " << j;
  }
}

TEST(TableCache, StaysWithinItsBudget) {
  // The cache outlives a single test, so each test here clears it before counting.
  ClearTableCache();
  // Four 200 kHz templates' worth of tables: more than the budget holds.
  for (std::int32_t n : {199999, 191999, 175999, 95999}) {
    PrepareTables(n);
    const TableCacheState usage = TableCacheUsage();
    EXPECT_LE(usage.bytes, kTableCacheBudget) << n;
    EXPECT_GE(usage.entries, 1u);
  }
  // A single 200 kHz template fits whole, under 20 MB.
  ClearTableCache();
  PrepareTables(199999);
  // Equality shows that clearing dropped the earlier bounds: one set remains, with N + 1 = 200000
  // doubles per term.
  EXPECT_EQ(TableCacheUsage().bytes, kTermCount * 200000 * sizeof(double));
  EXPECT_LT(TableCacheUsage().bytes, 20'000'000u);
}

TEST(TableCache, KeepsFewUpperBoundsAndTheLatest) {
  ClearTableCache();
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Water);
  // A hundred different bounds, 1000 to 1099, pass through RenderSamples, so the entry limit is
  // checked after real renders.
  for (std::int32_t n = 1000; n < 1100; ++n) RenderSamples(p, n);
  EXPECT_LE(TableCacheUsage().entries, kTableCacheEntries);
  const auto latest = TablesFor(1099);
  const auto again = TablesFor(1099);
  EXPECT_EQ(latest, again);
}

TEST(TableCache, BeyondTheLongestTableNothingIsCached) {
  ClearTableCache();
  PrepareTables(kMaxTabledN + 1);
  SoundParameters p;
  p.waveform = ListIndex(Waveform::Chuin);
  // A render one past the limit must still complete, and must leave the cache empty.
  RenderSamples(p, kMaxTabledN + 1);
  EXPECT_EQ(TableCacheUsage().bytes, 0u);
}

}  // namespace
}  // namespace kivora::render::detail
