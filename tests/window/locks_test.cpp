// Locks: random and mutate leave the locked settings as they are, as
// kivora-render's options do over --random.
#include "window/locks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "fake_face.h"
#include "recipe/recipe.h"
#include "render/audible.h"
#include "render/variation.h"
#include "window/recipe_text.h"
#include "window/window_model.h"

namespace kivora::window {
namespace {

using P = render::SoundParameters;

// Checks the locks against the kivora-render program itself: Describe runs it through the shell
// and returns the line it prints, which must equal the recipe of the settings a locked model draws
// from the same seed. The plain tests further down call the lock functions and the model directly
// for what that comparison leaves out, such as a mutation when one or all settings are locked. A
// program that exits with an error fails the test from inside Describe, with its output in the
// message.
std::string Describe(const std::string& arguments) {
  const std::string command = std::string(KIVORA_RENDER_PATH) + " " + arguments + " --describe -o /dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char chunk[512];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
  EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The options and the current function must state the same values: one tells the program what to
// keep, the other puts it into the model before locking.
struct LockCase {
  std::string name;
  std::vector<Setting> locked;
  std::string options;  // the locked settings as kivora-render's options
  std::function<void(P&)> current;
};

class LockedDraws : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockedDraws, EqualKivoraRendersRandomWithTheLockedSettingsGiven) {
  P current;
  GetParam().current(current);
  for (std::uint64_t seed : {1ull, 77ull, 123456789ull}) {
    testing::FakeFace face;
    testing::HandClock clock;
    WindowModel model(face, clock.Reader());
    model.Start();
    // The values go in through a paste before the locks are set and the draw is made, so the draw
    // starts from what has to be kept.
    model.Paste(CopiedRecipe(current));
    for (Setting s : GetParam().locked) model.SetLock(s, true);
    model.SetSeedSource([seed] { return seed; });
    model.Run(Command::Random);
    recipe::Recipe drawn;
    drawn.params = model.Settings();
    // The seed goes into the recipe as well, because the program's line comes from a run given
    // --seed.
    drawn.seed = seed;
    EXPECT_EQ(recipe::FormatRecipe(drawn),
              Describe("--random --seed " + std::to_string(seed) + " " + GetParam().options))
        << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locks, LockedDraws,
    ::testing::ValuesIn(std::vector<LockCase>{
        {"Nothing", {}, "", [](P&) {}},
        {"TheLists",
         {Setting::Waveform, Setting::Envelope, Setting::PitchMode},
         "--waveform saw --envelope fade-out --pitch-mode square-trill",
         [](P& p) {
           p.waveform = 1;
           p.envelope = 1;
           p.pitchMode = 1;
         }},
        {"TheSliders", {Setting::Pitch, Setting::VcfLevel}, "--pitch 133 --vcf-level 444",
         [](P& p) {
           p.pitch = 133;
           p.vcfLevel = 444;
         }},
        {"SwitchesThatAreOn",
         {Setting::WaveVariation, Setting::BigChange, Setting::Bpo, Setting::Vcf, Setting::Resonance},
         "--wave-variation --big-change --bpo --vcf --resonance",
         [](P& p) { p.waveVariation = p.bigChange = p.bpo = p.vcf = p.resonance = true; }},
    }),
    [](const auto& row) { return row.param.name; });

// The table above locks switches only while they are on; this covers a locked one that is off,
// over 64 draws.
TEST(Locks, ALockedSwitchThatIsOffStaysOff) {
  Locks locks;
  locks.Set(Setting::Vcf, true);
  for (std::uint64_t seed = 1; seed <= 64; ++seed) EXPECT_FALSE(LockedRandom(seed, P{}, locks).vcf);
}

TEST(Locks, MutateChangesOnlyWhatIsUnlockedAndAlwaysSomething) {
  Locks locks;
  for (const SettingRow& row : SettingRows()) {
    if (row.setting != Setting::Pitch) locks.Set(row.setting, true);
  }
  std::uint64_t next = 1;
  const auto seeds = [&next] { return next++; };
  P current;
  for (int k = 0; k < 10; ++k) {
    const std::optional<P> stepped = LockedMutate(current, locks, seeds, kComparedSamples);
    ASSERT_TRUE(stepped);
    // Takes the new pitch over into a copy of the old settings, so the equality fails if anything
    // else moved.
    P expected = current;
    expected.pitch = stepped->pitch;
    EXPECT_EQ(*stepped, expected);
    EXPECT_NE(stepped->pitch, current.pitch);
    current = *stepped;
  }
  // With everything locked there is nothing to change, and the answer is an empty optional instead
  // of an endless search for a difference.
  locks.Set(Setting::Pitch, true);
  EXPECT_TRUE(locks.All());
  EXPECT_FALSE(LockedMutate(current, locks, seeds, kComparedSamples));
}

TEST(Locks, WithoutLocksMutateIsTheSeedsStep) {
  const P base = render::RandomParameters(5);
  // The first seed handed out is 11, so the result must be the step that seed 11 gives without
  // locks.
  std::uint64_t next = 11;
  EXPECT_EQ(LockedMutate(base, Locks{}, [&next] { return next++; }, kComparedSamples),
            render::DistinctMutations(base, kComparedSamples).Next(11));
}

TEST(Locks, LastThroughUndoAndAreNoPartOfTheRecipe) {
  testing::FakeFace face;
  testing::HandClock clock;
  WindowModel model(face, clock.Reader());
  model.Start();
  model.SetLock(Setting::Pitch, true);
  model.MoveSlider(Setting::Pitch, SliderMove::LargeUp);
  model.Run(Command::Undo);
  EXPECT_TRUE(model.LocksHeld().Has(Setting::Pitch));
  model.Run(Command::Copy);
  EXPECT_EQ(face.clipboard, CopiedRecipe(model.Settings()));
  model.UnlockAll();
  EXPECT_FALSE(model.LocksHeld().Any());
}

}  // namespace
}  // namespace kivora::window
