// Form1's window model driven directly, as a desktop runner drives it: once
// the window shows the model, its controls, pitch label, preview box, lock
// marks and entries are the model's, and what plays is what it holds.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <functional>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/variation.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/recipe_menu.h"
#include "ui/scroll_bar.h"
#include "ui_fakes.h"
#include "window/window_model.h"

namespace kivora::ui::testing {
namespace {

using window::Command;
using window::Setting;

struct SeamCase {
  std::string name;
  std::function<void(window::WindowModel&)> act;
  // Counted over the whole act, not per call: SlidersAndSwitches makes three changes and expects
  // 2.
  int plays;  // sounds the act started
};

void PrintTo(const SeamCase& c, std::ostream* out) { *out << c.name; }

// The lookup's result is dereferenced unchecked, so the caption must be one the catalog has.
const render::SoundTemplate& Template(std::string_view caption) { return *render::FindSoundTemplate(caption); }

std::vector<SeamCase> SeamCases() {
  return {
      {"LockedRandom",
       [](window::WindowModel& m) {
         m.SetLock(Setting::Waveform, true);
         m.SetLock(Setting::Pitch, true);
         m.Run(Command::Random);
       },
       1},
      {"TemplateThenMutate",
       [](window::WindowModel& m) {
         m.ClickTemplate(Template("木琴"));
         m.Run(Command::Mutate);
       },
       1},
      {"PasteThenUndoThenRedo",
       [](window::WindowModel& m) {
         // Undo takes the paste back and Redo applies it again, so the window should end on the
         // pasted settings, with none of the three steps having played.
         m.Paste("--waveform saw --envelope fade-in --vcf --pitch 133 --vcf-level 200");
         m.Run(Command::Undo);
         m.Run(Command::Redo);
       },
       0},
      {"SlidersAndSwitches",
       [](window::WindowModel& m) {
         m.MoveSlider(Setting::Pitch, window::SliderMove::LargeUp);
         m.SetSwitch(Setting::WaveVariation, true);
         m.MoveSlider(Setting::VcfLevel, window::SliderMove::ToMaximum);
       },
       2},
      {"LocksSetThenAllUnlocked",
       [](window::WindowModel& m) {
         // Two locks are set and cleared before a third is set, so a mark left ticked on Vcf or
         // Resonance shows up as a mismatch.
         m.SetLock(Setting::Vcf, true);
         m.SetLock(Setting::Resonance, true);
         m.UnlockAll();
         m.SetLock(Setting::Bpo, true);
       },
       0},
  };
}

class ModelSeam : public WindowFixture, public ::testing::WithParamInterface<SeamCase> {};

TEST_P(ModelSeam, TheWindowShowsWhatItsModelHolds) {
  window::WindowModel& model = form->Model();
  // Counting up from a fixed start makes each run draw the same seeds, while successive requests
  // still get different ones.
  std::uint64_t seed = 40;
  form->Recipes()->SetSeedSource([&seed] { return seed++; });  // the model's seeds: one source
  // Taken before the act, so that sounds played earlier do not count.
  const int plays = device.plays;
  GetParam().act(model);
  // The act changes the model alone; this call brings the controls into line. The play count is
  // read afterwards, so refreshing the controls must not start a sound of its own.
  form->ShowModel();

  EXPECT_EQ(form->ReadSoundParameters(), model.Settings());
  EXPECT_EQ(device.plays, plays + GetParam().plays);
  if (GetParam().plays > 0) {
    // Only the last sound is compared, so after several plays it is the final one that must match
    // the settings the model ended with.
    EXPECT_EQ(device.lastPlayedSamples, render::RenderSamples(model.Settings(), 11024));
  }
  // An empty label from the model leaves the window's text unchecked.
  if (!model.PitchLabel().empty()) {
    EXPECT_EQ(form->Label1->text().toStdString(), model.PitchLabel());
  }
  EXPECT_EQ(form->Picture1->Image(), Expected(*form, [&](PreviewCanvas& c) { DrawSteps(c, model.Preview()); }));
  // Goes through all the rows, not just the locked ones, so an entry ticked without a lock in the
  // model fails as well.
  for (const window::SettingRow& row : window::SettingRows()) {
    EXPECT_EQ(form->Recipes()->LockAction(row.setting)->isChecked(), model.LocksHeld().Has(row.setting))
        << row.name;
  }
  for (Command command : {Command::Undo, Command::Redo}) {
    EXPECT_EQ(form->Recipes()->Action(command)->isEnabled(), model.Enabled(command));
  }
  EXPECT_EQ(form->Recipes()->RecipeLine().toStdString(), model.CopiedLine());
}

INSTANTIATE_TEST_SUITE_P(Form1, ModelSeam, ::testing::ValuesIn(SeamCases()),
                         [](const auto& row) { return row.param.name; });

// The controls' events reach the same model: what a click leaves, the
// model holds, and a lock ticked in the menu is the model's lock.
class ModelSeamEvents : public WindowFixture {};

// The opposite direction to the test above: the controls are worked and the model is read, with no
// call to ShowModel between.
TEST_F(ModelSeamEvents, ControlEventsAndLockEntriesReachTheModel) {
  form->Combo2->setCurrentIndex(2);
  form->Check5->click();
  form->HScroll2->setValue(321);
  form->Recipes()->LockAction(Setting::Envelope)->trigger();
  EXPECT_EQ(form->Model().Settings(), form->ReadSoundParameters());
  // The comparison above would also pass if both sides had missed the slider; the literal 321
  // rules that out.
  EXPECT_EQ(form->Model().Settings().vcfLevel, 321);
  EXPECT_TRUE(form->Model().LocksHeld().Has(Setting::Envelope));
  form->Recipes()->SetSeedSource([] { return 7; });
  form->Recipes()->Run(Command::Random);
  // Only the locked envelope is filled in, with the 2 chosen in Combo2. The rest stay at their
  // defaults, as the draw should take nothing from unlocked settings.
  const render::SoundParameters kept{.envelope = 2};
  EXPECT_EQ(form->ReadSoundParameters(), window::LockedRandom(7, kept, form->Model().LocksHeld()));
  EXPECT_EQ(form->ReadSoundParameters().envelope, 2);
}

}  // namespace
}  // namespace kivora::ui::testing
