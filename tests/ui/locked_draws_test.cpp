// The window's lock entries over its random and mutate keys: the locked
// controls stay, and a random draw is what kivora-render --random --seed
// gives with the locked settings as its options.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <string>
#include <vector>

#include "recipe/recipe.h"
#include "ui/recipe_menu.h"
#include "ui_fakes.h"
#include "window/locks.h"

namespace kivora::ui::testing {
namespace {

using window::Setting;

// Runs the renderer as a child process and hands back its standard output, trimmed so that a
// trailing newline cannot spoil a text comparison. Both checks are non-fatal: after a timeout or a
// bad exit code the caller still gets whatever was printed.
std::string Describe(const QStringList& arguments) {
  QProcess render;
  render.start(KIVORA_RENDER_PATH, QStringList(arguments) << "--describe" << "-o" << "/dev/null");
  EXPECT_TRUE(render.waitForFinished(30000));
  EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  return render.readAllStandardOutput().trimmed().toStdString();
}

struct LockCase {
  std::string name;
  std::string pasted;            // the settings before the draw
  std::vector<Setting> locked;   // ticked in the lock menu
  // Has to repeat the values that `pasted` gives the locked settings: with Pitch locked after
  // "--pitch 133", the renderer needs "--pitch", "133" too.
  QStringList options;           // the locked settings as kivora-render's options
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class LockedDraws : public WindowFixture, public ::testing::WithParamInterface<LockCase> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    form->activateWindow();
    // A fatal failure here keeps the test body from running, so no keys are sent to an inactive
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void TearDown() override {
    form->Recipes()->Menu()->hide();
    WindowFixture::TearDown();
  }
  void Press(QKeyCombination keys) {
    // The form itself takes the key when none of its children holds the focus.
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(), keys.key(), keys.keyboardModifiers());
  }
};

TEST_P(LockedDraws, RandomIsKivoraRendersWithTheLockedSettingsGivenAndMutateKeepsThem) {
  const LockCase& c = GetParam();
  QGuiApplication::clipboard()->setText(QString::fromStdString(c.pasted));
  Press(Qt::CTRL | Qt::Key_V);
  // Triggering flips a checkable entry, so a setting listed twice would end up unlocked.
  for (Setting s : c.locked) form->Recipes()->LockAction(s)->trigger();
  const render::SoundParameters before = form->ReadSoundParameters();
  // The second pass starts from the settings the first one's mutation left, so its draw may depend
  // only on the seed and the locked values.
  for (std::uint64_t seed : {3ull, 4242ull}) {
    form->Recipes()->SetSeedSource([seed] { return seed; });
    Press(Qt::CTRL | Qt::Key_R);
    recipe::Recipe drawn;
    drawn.params = form->ReadSoundParameters();
    drawn.seed = seed;
    EXPECT_EQ(recipe::FormatRecipe(drawn),
              Describe(QStringList{"--random", "--seed", QString::number(seed)} + c.options))
        << "seed " << seed;
    std::uint64_t next = seed;
    form->Recipes()->SetSeedSource([&next] { return next++; });
    Press(Qt::CTRL | Qt::Key_M);
    // Laying the locked values of `before` over the mutated settings must change nothing. With no
    // locks this holds for any mutation.
    EXPECT_EQ(window::KeepLocked(form->ReadSoundParameters(), before, form->Recipes()->Locks()),
              form->ReadSoundParameters())
        << "a mutation keeps every locked setting";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Form1, LockedDraws,
    ::testing::ValuesIn(std::vector<LockCase>{
        {"Nothing", "--waveform saw", {}, {}},
        {"AListAndASlider", "--waveform saw --pitch 133", {Setting::Waveform, Setting::Pitch},
         {"--waveform", "saw", "--pitch", "133"}},
        {"ASwitchAndItsLevel", "--vcf --vcf-level 444", {Setting::Vcf, Setting::VcfLevel},
         {"--vcf", "--vcf-level", "444"}},
    }),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace kivora::ui::testing
