// The window model over sequences of user actions: the settings they leave,
// what plays, what the preview and the pitch label show, and undo.
#include "window/window_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_face.h"
#include "recipe/recipe.h"
#include "render/audible.h"
#include "render/variation.h"

namespace kivora::window::testing {
namespace {

using std::chrono::milliseconds;
using P = render::SoundParameters;

// Runs the window model without a window: FakeFace records sounds, messages and the clipboard, and
// HandClock lets a test decide how much time passes between actions. Rig declares both before the
// model that is built from them, and hands out the seeds 40, 41 and so on. The table rows apply an
// action to a fresh rig and then compare what it left, such as the settings, the number of plays,
// the preview and the undo state. Time matters because a play that comes 120 ms or less after the
// last one is dropped.
struct Rig {
  FakeFace face;
  HandClock clock;
  WindowModel model{face, clock.Reader()};
  std::uint64_t nextSeed = 40;
  Rig() {
    model.SetSeedSource([this] { return nextSeed++; });
    model.Start();
  }
  // A user's actions come far enough apart for every play to count.
  void Later() { clock.Advance(milliseconds(500)); }
};

// An empty previewWords leaves the preview unchecked, whereas an empty pitchLabel is a real
// expectation: no label yet.
struct ActionCase {
  std::string name;
  std::function<void(Rig&)> act;
  std::function<P()> settings;
  int plays;
  std::string previewWords;
  std::string pitchLabel;  // "*": whatever the draw gives
  bool canUndo;
  bool canRedo;
};

P With(std::function<void(P&)> set) {
  P p;
  set(p);
  return p;
}

const render::SoundTemplate& Template(std::string_view caption) { return *render::FindSoundTemplate(caption); }

// What the first pitch mode entry draws at start-up; it remains after actions that draw nothing.
const std::string kFlat = "上端の水平線";

std::vector<ActionCase> Cases() {
  const render::SoundTemplate& t = render::kSoundTemplates[3];
  const std::string tLastWords = std::string(window::BigChangePreview().words);
  return {
      {"StartPicksEachListsFirstEntry", [](Rig&) {}, [] { return P{}; }, 0, kFlat, "", false, false},
      {"AnEnvelopeDrawsItsPreview", [](Rig& r) { r.model.ChooseEntry(Setting::Envelope, 1); },
       [] { return With([](P& p) { p.envelope = 1; }); }, 0, "左上から右下へ下がる直線", "", true, false},
      {"AWaveformDrawsNothing", [](Rig& r) { r.model.ChooseEntry(Setting::Waveform, 3); },
       [] { return With([](P& p) { p.waveform = 3; }); }, 0, kFlat, "", true, false},
      {"AnEntryOutsideTheListIsNoChange", [](Rig& r) { r.model.ChooseEntry(Setting::PitchMode, 3); },
       [] { return P{}; }, 0, kFlat, "", false, false},
      {"WaveVariationDrawsItsZigzag", [](Rig& r) { r.model.SetSwitch(Setting::WaveVariation, true); },
       [] { return With([](P& p) { p.waveVariation = true; }); }, 0,
       "上端から下端、上端、下端へと折れるジグザグの線", "", true, false},
      {"BpoDrawsNothing", [](Rig& r) { r.model.SetSwitch(Setting::Bpo, true); },
       [] { return With([](P& p) { p.bpo = true; }); }, 0, kFlat, "", true, false},
      {"AnArrowStepsThePitchAndPlays", [](Rig& r) { r.model.MoveSlider(Setting::Pitch, SliderMove::SmallUp); },
       [] { return With([](P& p) { p.pitch = 77; }); }, 1, kFlat, "77Hz", true, false},
      {"TheTrackStepsByFiftyAndStopsAtTheEnd",
       [](Rig& r) {
         // From 70 the steps go to 120 and 170, then stop at 210 instead of 220. The fourth step
         // changes nothing and so makes no sound, which leaves three plays. The half second
         // between steps keeps the throttle from dropping them.
         for (int k = 0; k < 4; ++k) {
           r.model.MoveSlider(Setting::Pitch, SliderMove::LargeUp);
           r.Later();
         }
       },
       [] { return With([](P& p) { p.pitch = 210; }); }, 3, kFlat, "210Hz", true, false},
      {"AStepBelowTheMinimumIsNoChange", [](Rig& r) { r.model.MoveSlider(Setting::Pitch, SliderMove::SmallDown); },
       [] { return P{}; }, 0, kFlat, "", false, false},
      {"TheVcfSliderDrawsItsPlot", [](Rig& r) { r.model.MoveSlider(Setting::VcfLevel, SliderMove::SmallDown); },
       [] { return With([](P& p) { p.vcfLevel = 49; }); }, 1, VcfWords(49, 500), "", true, false},
      {"PlaysWithinTheIntervalAreDropped",
       [](Rig& r) {
         // The limit itself still drops: at 120 ms the second play is lost, and at 121 ms the
         // third sounds, so two are counted. The dropped play does not restart the interval, as
         // the third comes only 1 ms after it.
         r.model.Play();
         r.clock.Advance(milliseconds(120));
         r.model.Play();  // exactly 0.12 s: dropped
         r.clock.Advance(milliseconds(1));
         r.model.Play();
       },
       [] { return P{}; }, 2, kFlat, "", false, false},
      {"ATemplateSetsItsFiveSettingsAsOneChange",
       [&t](Rig& r) {
         // Undo and Redo after the click must bring back exactly what ApplySoundTemplate makes of
         // the defaults, without a sound. The preview is compared only if the template turns the
         // big change on, since its line is then the last one drawn.
         r.model.ClickTemplate(t);
         r.model.Run(Command::Undo);
         r.model.Run(Command::Redo);
       },
       [&t] {
         P p;
         render::ApplySoundTemplate(t, p);
         return p;
       },
       0, t.bigChange ? tLastWords : "", "", true, false},
      {"UndoReturnsToTheStartSilently",
       [](Rig& r) {
         // Only the slider step sounds; the two undos, first of the switch and then of the pitch,
         // add no play. The label reads 70Hz rather than being empty, because undoing the pitch
         // writes it.
         r.model.MoveSlider(Setting::Pitch, SliderMove::SmallUp);
         r.Later();
         r.model.SetSwitch(Setting::Vcf, true);
         r.model.Run(Command::Undo);
         r.model.Run(Command::Undo);
       },
       [] { return P{}; }, 1, kFlat, "70Hz", false, true},
      {"ADragIsOneChange",
       [](Rig& r) {
         // The gesture folds 90, 120 and 150 into one change, and the arrow step to 157 is a
         // second. Two undos therefore go from 157 to 150 to 70 and leave nothing to undo, while
         // all four movements have played.
         r.model.BeginGesture();
         for (int value : {90, 120, 150}) {
           r.model.DragSlider(Setting::Pitch, value);
           r.Later();
         }
         r.model.EndGesture();
         r.model.MoveSlider(Setting::Pitch, SliderMove::SmallUp);
         r.Later();
         r.model.Run(Command::Undo);
         r.model.Run(Command::Undo);
       },
       [] { return P{}; }, 4, kFlat, "70Hz", false, true},
      {"ADragBackToItsStartLeavesNoChange",
       [](Rig& r) {
         // The value ends at 50, where it began, so no undo step is kept. Both moves happen at the
         // same instant, so the second play is dropped and one is counted, yet the plot is drawn
         // for the final 50.
         r.model.BeginGesture();
         r.model.DragSlider(Setting::VcfLevel, 80);
         r.model.DragSlider(Setting::VcfLevel, 50);
         r.model.EndGesture();
       },
       [] { return P{}; }, 1, VcfWords(50, 500), "", false, false},
      {"RandomDrawsFromTheSeedAndPlays", [](Rig& r) { r.model.Run(Command::Random); },
       [] { return render::RandomParameters(40); }, 1, "", "*", true, false},
      {"MutateStepsFromTheCurrentSettingsAndPlays", [](Rig& r) { r.model.Run(Command::Mutate); },
       [] { return render::DistinctMutations(P{}, kComparedSamples).Next(40); }, 1, "", "*", true, false},
      {"APasteSetsTheControlsWithoutPlaying",
       [](Rig& r) { r.model.Paste("  sound.wav: --waveform saw --pitch 140 --format 48000,16,2 \n"); },
       [] { return With([](P& p) { p.waveform = 1; p.pitch = 140; }); }, 0, kFlat, "140Hz", true, false},
      {"ABadPasteLeavesTheControlsAsTheyWere",
       [](Rig& r) {
         // Gives the controls something to lose: the valid --waveform part must not be applied
         // when a later word is refused.
         r.model.ChooseEntry(Setting::Envelope, 2);
         r.model.Paste("--waveform saw --pich 140");
       },
       [] { return With([](P& p) { p.envelope = 2; }); }, 0, "左下から右上へ上がる直線", "", true, false},
  };
}

class Actions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(Actions, LeaveTheirSettingsPlaysAndDrawings) {
  const ActionCase& c = GetParam();
  Rig rig;
  rig.Later();
  c.act(rig);
  EXPECT_EQ(rig.model.Settings(), c.settings());
  EXPECT_EQ(static_cast<int>(rig.face.plays.size()), c.plays);
  if (!c.previewWords.empty()) {
    EXPECT_EQ(rig.model.Preview().words, c.previewWords);
  }
  if (c.pitchLabel != "*") {
    EXPECT_EQ(rig.model.PitchLabel(), c.pitchLabel);
  }
  EXPECT_EQ(rig.model.Enabled(Command::Undo), c.canUndo);
  EXPECT_EQ(rig.model.Enabled(Command::Redo), c.canRedo);
  for (const P& played : rig.face.plays) EXPECT_NE(played.pitch, 0);  // a snapshot of real settings
}

// The case names become part of the test names, so within a table they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(WindowModel, Actions, ::testing::ValuesIn(Cases()),
                         [](const auto& row) { return row.param.name; });

// Plays around a failure: a failed play leaves the throttle as it was, and
// SAVE goes on unless its own play failed (a dropped one is no failure).
struct FailureCase {
  std::string name;
  std::function<bool(Rig&)> act;  // what its last Save returned
  int plays;
  bool saveGoesOn;
};

// Rows that do not save return a check of their own, or plain true, through the same bool.
std::vector<FailureCase> FailureCases() {
  return {
      {"AFailedPlayDoesNotHoldBackTheNext",
       [](Rig& r) {
         // Only 50 ms lie between the two plays, well inside the interval; the second sounds
         // because a failed start does not count as the last play.
         r.face.failPlays = true;
         r.model.Play();
         r.face.failPlays = false;
         r.clock.Advance(milliseconds(50));
         r.model.Play();
         return true;
       },
       1, true},
      {"SaveGoesOnAfterItsPlay", [](Rig& r) { return r.model.Save(); }, 1, true},
      {"SaveStopsWhenItsPlayFails",
       [](Rig& r) {
         r.face.failPlays = true;
         return r.model.Save();
       },
       0, false},
      {"SaveGoesOnWhenItsPlayIsDropped",
       [](Rig& r) {
         // The first play sounds and starts the interval, so SAVE's own play 50 ms later is
         // dropped and never asks the face, which would have refused it.
         r.model.Play();
         r.clock.Advance(milliseconds(50));
         r.face.failPlays = true;  // dropped before it could fail
         return r.model.Save();
       },
       1, true},
      {"ASliderPlaysAgainWhenItsDragEnds",
       [](Rig& r) {
         // The drag to 100 sounds once, and the release half a second later sounds again at the
         // same value, giving two.
         r.model.BeginGesture();
         r.model.DragSlider(Setting::Pitch, 100);
         r.model.EndGesture();
         r.clock.Advance(milliseconds(500));
         r.model.ReleaseSlider(Setting::Pitch);
         return r.model.PitchLabel() == "100Hz" && r.model.Enabled(Command::Undo);
       },
       2, true},
      {"TheVcfSliderRedrawsItsPlotWhenItsDragEnds",
       [](Rig& r) {
         r.model.BeginGesture();
         r.model.DragSlider(Setting::VcfLevel, 80);
         r.model.EndGesture();
         r.clock.Advance(milliseconds(500));
         // The plot's words are the same before and after the release, so a counter is needed to
         // show that it was drawn again.
         const unsigned drawn = r.model.PreviewsDrawn();
         r.model.ReleaseSlider(Setting::VcfLevel);
         return r.model.PreviewsDrawn() == drawn + 1 && r.model.Preview().words == VcfWords(80, 500);
       },
       2, true},
      {"OnlyASliderHasAReleaseSound",
       [](Rig& r) {
         r.model.ReleaseSlider(Setting::Waveform);  // not a slider
         return r.model.PitchLabel().empty();
       },
       0, true},
  };
}

class PlayFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PlayFailures, LeaveTheThrottleAndSaveAsTheWindowDoes) {
  const FailureCase& c = GetParam();
  Rig rig;
  rig.Later();
  EXPECT_EQ(c.act(rig), c.saveGoesOn);
  EXPECT_EQ(static_cast<int>(rig.face.plays.size()), c.plays);
}

INSTANTIATE_TEST_SUITE_P(WindowModel, PlayFailures, ::testing::ValuesIn(FailureCases()),
                         [](const auto& row) { return row.param.name; });

TEST(WindowModel, APlayTakesTheSettingsOfTheMomentAndRandomDrawsShowTheirPreviews) {
  Rig rig;
  rig.Later();
  rig.model.Run(Command::Random);
  ASSERT_EQ(rig.face.plays.size(), 1u);
  // The rig's first seed is 40, so the sound must be played with the settings of that draw and not
  // with those before it.
  EXPECT_EQ(rig.face.plays[0], render::RandomParameters(40));
  // Applied through the controls: the last one drawn is the VCF plot.
  EXPECT_EQ(rig.model.Preview().words, VcfWords(render::RandomParameters(40).vcfLevel, 500));
}

TEST(WindowModel, CopyGivesTheRecipeLineKivoraRenderReads) {
  Rig rig;
  rig.model.ClickTemplate(Template("木琴"));
  rig.model.Run(Command::Copy);
  EXPECT_EQ(recipe::ParseRecipe(rig.face.clipboard).params, rig.model.Settings());
  EXPECT_EQ(rig.face.clipboard, rig.model.CopiedLine());
}

TEST(WindowModel, ARefusedPasteSaysWhichWordIsWrong) {
  Rig rig;
  rig.model.Paste("--waveform sawtooth-ish");
  ASSERT_EQ(rig.face.messages.size(), 1u);
  EXPECT_NE(rig.face.messages[0].find("「sawtooth-ish」"), std::string::npos) << rig.face.messages[0];
  EXPECT_TRUE(rig.face.messages[0].starts_with("レシピを貼り付けられません。"));
}

// A reader is told which control the drawing belongs to: two controls
// draw the same flat line.
struct DrawnByCase {
  std::string name;
  std::function<void(Rig&)> act;
  Setting drawnBy;
};

class DrawnBy : public ::testing::TestWithParam<DrawnByCase> {};

TEST_P(DrawnBy, ThePreviewNamesTheControlThatDrewIt) {
  Rig rig;
  rig.Later();
  GetParam().act(rig);
  EXPECT_EQ(rig.model.PreviewSetting(), GetParam().drawnBy);
}

INSTANTIATE_TEST_SUITE_P(
    WindowModel, DrawnBy,
    ::testing::Values(DrawnByCase{"StartUpsLastListIsThePitchMode", [](Rig&) {}, Setting::PitchMode},
                      DrawnByCase{"AnEnvelope", [](Rig& r) { r.model.ChooseEntry(Setting::Envelope, 1); },
                                  Setting::Envelope},
                      DrawnByCase{"AWaveformLeavesTheLastDrawing",
                                  [](Rig& r) {
                                    // The later waveform choice draws nothing, so the big change
                                    // switch remains the owner of the picture.
                                    r.model.SetSwitch(Setting::BigChange, true);
                                    r.model.ChooseEntry(Setting::Waveform, 2);
                                  },
                                  Setting::BigChange},
                      DrawnByCase{"UndoRedrawsWhatItSetsBack",
                                  [](Rig& r) {
                                    // Undo does not restore the envelope's earlier picture: it
                                    // draws for the setting it changes back, here the wave
                                    // variation.
                                    r.model.ChooseEntry(Setting::Envelope, 3);
                                    r.model.SetSwitch(Setting::WaveVariation, true);
                                    r.model.Run(Command::Undo);
                                  },
                                  Setting::WaveVariation},
                      DrawnByCase{"TheVcfSlider",
                                  [](Rig& r) { r.model.MoveSlider(Setting::VcfLevel, SliderMove::LargeUp); },
                                  Setting::VcfLevel}),
    [](const auto& row) { return row.param.name; });

// Without Start the commands are disabled, and running or pasting anyway must leave the default
// settings and no sound.
TEST(WindowModel, NothingWorksBeforeStartUp) {
  FakeFace face;
  HandClock clock;
  WindowModel model(face, clock.Reader());
  for (const CommandRow& row : CommandRows()) EXPECT_FALSE(model.Enabled(row.command)) << row.text;
  model.Run(Command::Random);
  model.Paste("--pitch 140");
  EXPECT_EQ(model.Settings(), P{});
  EXPECT_TRUE(face.plays.empty());
}

TEST(WindowModel, TheSlidersKeepTheWindowsRangesAndSteps) {
  const SliderRange& pitch = RangeOf(Setting::Pitch);
  const SliderRange& vcf = RangeOf(Setting::VcfLevel);
  // The outer parentheses keep the commas inside the braces from being read as further macro
  // arguments. The order is minimum, maximum, small step, large step, start.
  EXPECT_EQ((std::array{pitch.minimum, pitch.maximum, pitch.smallChange, pitch.largeChange, pitch.start}),
            (std::array{70, 210, 7, 50, 70}));
  EXPECT_EQ((std::array{vcf.minimum, vcf.maximum, vcf.smallChange, vcf.largeChange, vcf.start}),
            (std::array{1, 500, 1, 50, 50}));
}

}  // namespace
}  // namespace kivora::window::testing
