// The main window's events on a fake sound device: start-up and shut-down,
// what plays and what does not, the sliders' label and plot, the templates
// and the previews they leave, and the messages of failed plays and saves.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <set>

#include "render/catalog.h"
#include "render/render.h"
#include "scroll_driver.h"
#include "ui/picture_box.h"
#include "ui/scroll_bar.h"
#include "ui/previews.h"
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

using StartUp = WindowFixture;
using Playing = WindowFixture;
using PitchSlider = WindowFixture;
using VcfSlider = WindowFixture;
using Templates = WindowFixture;
using Failures = WindowFixture;

// Works the window through its own widgets while the fixture's fake device, save dialog and
// message recorder note what reaches the outside. The TEST_F suites are aliases of one fixture, so
// each test begins with a window that has already loaded, and a test that needs another start
// drops it and builds it again. A picture is checked by drawing the wanted shape or plot through
// Expected and comparing it with what Picture1 holds. Sound is checked by counting plays, or by
// rendering the expected parameters and comparing the samples.
QImage ShapeImage(const Form1& form, PreviewShape shape) {
  return Expected(form, [&](PreviewCanvas& canvas) { Draws(canvas, shape); });
}

// ASSERT_NE returns only from this helper: an unknown caption marks the test as failed, but the
// caller goes on without the click.
void ClickTemplate(Form1& form, std::string_view caption) {
  const render::SoundTemplate* tmpl = render::FindSoundTemplate(caption);
  ASSERT_NE(tmpl, nullptr) << caption;
  form.TemplateButton(*tmpl)->click();
}

TEST_F(StartUp, SelectsTheFirstEntriesEnablesPlayAndShowsTheFixedPitchLine) {
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Combo1->currentIndex(), 0);
  EXPECT_EQ(form->Combo2->currentIndex(), 0);
  EXPECT_EQ(form->Combo3->currentIndex(), 0);
  EXPECT_TRUE(form->cmdPlay->isEnabled());
  EXPECT_EQ(form->Picture1->Image(), ShapeImage(*form, PitchModePreview(0)->shape));
  EXPECT_EQ(device.eventsCreated.size(), 2u);
  EXPECT_EQ(saveDialog.filter, "(*.WAV)|*.WAV");
  EXPECT_EQ(saveDialog.fileName, templatePath.string());
  EXPECT_EQ(device.plays, 0);
  EXPECT_TRUE(messages.shown.empty());
}

// The fixture has already loaded a window with a working device, so that one is dropped and the
// opener replaced before a second is made. A throwing opener must end in one critical message and
// a false return from Load, not in an exception that reaches the caller.
TEST_F(StartUp, WithoutASoundDeviceTellsTheUserAndNeverEnablesPlay) {
  form.reset();
  openDevice = []() -> std::unique_ptr<audio::SoundDevice> { throw audio::DeviceError("no audio output"); };
  MakeWindow();
  EXPECT_FALSE(form->Load());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
  EXPECT_EQ(messages.shown[0].caption, "Cannot create");
  EXPECT_EQ(messages.shown[0].text, "Cannot create the primary sound device.  Exiting this application.");
  EXPECT_FALSE(form->cmdPlay->isEnabled());
  form->close();  // the program ends without the shut-down steps
  EXPECT_TRUE(device.destroyed.empty());
}

// Opening a real device can take a while: the user sees the window first.
TEST_F(StartUp, TheWindowIsPaintedBeforeTheSoundDeviceOpens) {
  form.reset();
  class PaintCounter : public QObject {
   public:
    bool eventFilter(QObject*, QEvent* event) override {
      paints += event->type() == QEvent::Paint;
      return false;
    }
    int paints = 0;
  } counter;
  // Stays at -1 if the opener never runs, which then fails the check for more than zero paints.
  int paintsAtOpening = -1;
  bool exposedAtOpening = false;
  // Runs inside Load, so it records the state at the very moment the device is asked for; counts
  // read after Load would also include later paints.
  openDevice = [&] {
    paintsAtOpening = counter.paints;
    exposedAtOpening = form->windowHandle() != nullptr && form->windowHandle()->isExposed();
    return std::make_unique<test_support::LentSoundDevice>(device);
  };
  MakeWindow();
  form->installEventFilter(&counter);
  ASSERT_TRUE(form->Load());
  EXPECT_TRUE(exposedAtOpening);
  EXPECT_GT(paintsAtOpening, 0);
  EXPECT_TRUE(form->cmdPlay->isEnabled());
}

TEST_F(StartUp, ClosingDestroysBothEvents) {
  form->close();
  EXPECT_EQ(device.destroyed, device.eventsCreated);
}

TEST_F(StartUp, NotificationsReachTheWindowOnItsOwnThread) {
  form->cmdPlay->click();
  device.Signal(device.eventsCreated[0]);
  device.Signal(device.eventsCreated[1]);
  // QTRY_COMPARE keeps the event loop running while it waits, so notifications posted to the
  // window's thread can be delivered before the count is judged.
  QTRY_COMPARE(form->NotificationsReceived(), 2);
}

TEST_F(Playing, OnlyPlaySlidersAndSavePlay) {
  // Starts at 1 because entry 0 is already selected, and choosing it again would raise no change
  // signal.
  for (int k = 1; k < form->Combo1->count(); ++k) form->Combo1->setCurrentIndex(k);
  for (int k = 1; k < form->Combo2->count(); ++k) form->Combo2->setCurrentIndex(k);
  for (int k = 1; k < form->Combo3->count(); ++k) form->Combo3->setCurrentIndex(k);
  for (QCheckBox* box : {form->Check1, form->Check2, form->Check3, form->Check4, form->Check5}) {
    box->click();
    box->click();
  }
  for (const render::SoundTemplate& tmpl : render::kSoundTemplates) form->TemplateButton(tmpl)->click();
  EXPECT_EQ(device.plays, 0);

  form->cmdPlay->click();
  EXPECT_EQ(device.plays, 1);
  ClickRightArrow(form->HScroll1);
  EXPECT_EQ(device.plays, 2);
  ClickRightArrow(form->HScroll2);
  EXPECT_EQ(device.plays, 3);
  // An empty answer cancels the dialog; the play still counts, as SAVE sounds before the user
  // picks a file.
  saveDialog.answers.push_back(std::nullopt);
  form->Command9->click();
  EXPECT_EQ(device.plays, 4);
}

TEST_F(Playing, PlaysTheControlsAsTheyStand) {
  form->Combo1->setCurrentIndex(7);
  form->Check5->setChecked(true);
  form->HScroll2->setValue(120);  // plays once itself
  form->cmdPlay->click();
  render::SoundParameters expected;
  expected.waveform = render::ListIndex(render::Waveform::TriangleWave);
  expected.resonance = true;
  expected.vcfLevel = 120;
  EXPECT_EQ(device.lastPlayedSamples, render::RenderSamples(expected, 11024));
}

// The label stays empty until the slider first moves; one arrow step then takes the pitch from 70
// to 70 + 7 = 77.
TEST_F(PitchSlider, OneArrowClickPlaysAndShowsSeventySevenHertz) {
  EXPECT_TRUE(form->Label1->text().isEmpty());
  ClickRightArrow(form->HScroll1);
  EXPECT_EQ(form->HScroll1->value(), 77);
  EXPECT_EQ(form->Label1->text(), "77Hz");
  EXPECT_EQ(device.plays, 1);
}

// From 70, step k + 1 gives 77 + 7k, so the twentieth gives 77 + 133 = 210. That is the maximum,
// and one more click leaves the value alone and therefore plays nothing.
TEST_F(PitchSlider, TwentyStepsOfSevenReachTheMaximumExactly) {
  std::vector<int> visited;
  for (int k = 0; k < 20; ++k) {
    ClickRightArrow(form->HScroll1);
    visited.push_back(form->HScroll1->value());
  }
  for (int k = 0; k < 20; ++k) EXPECT_EQ(visited[static_cast<std::size_t>(k)], 77 + 7 * k);
  EXPECT_EQ(form->Label1->text(), "210Hz");
  EXPECT_EQ(device.plays, 20);
  ClickRightArrow(form->HScroll1);  // at the end nothing changes
  EXPECT_EQ(device.plays, 20);
  form->HScroll1->setValue(form->HScroll1->minimum());
  EXPECT_EQ(form->Label1->text(), "70Hz");
}

TEST_F(PitchSlider, DraggingPlaysAndLabelsEveryValueItPasses) {
  std::vector<std::pair<int, QString>> seen;  // after the window's handler
  // Qt calls slots in the order they were connected, so the window's own handler has already
  // written the label when this one reads it.
  QObject::connect(form->HScroll1, &QScrollBar::valueChanged,
                   [&](int value) { seen.emplace_back(value, form->Label1->text()); });
  DragThumb(form->HScroll1, 4, 15);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& [value, label] : seen) EXPECT_EQ(label, QString::number(value) + "Hz");
  EXPECT_EQ(device.plays, 5);  // four Scroll, and the Change at the release
}

TEST_F(VcfSlider, EveryScrollAndTheReleaseRedrawThePlot) {
  int plotsDrawn = 0;
  const QImage before = form->Picture1->Image();
  // Each Scroll and the Change redraw: count the box's repaints that show a plot.
  class PaintCounter : public QObject {
   public:
    explicit PaintCounter(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count_;
      return false;
    }

   private:
    int& count_;
  } counter(plotsDrawn);
  form->Picture1->installEventFilter(&counter);
  DragThumb(form->HScroll2, 3, 12);
  EXPECT_EQ(device.plays, 4);        // three Scroll, one Change at the release
  // A lower bound, since the platform may add repaints of its own; merged ones would give fewer
  // than four.
  EXPECT_GE(plotsDrawn, 4);       // repainted at once each time, not merged
  const int v = form->HScroll2->value();
  EXPECT_EQ(form->Picture1->Image(),
            Expected(*form, [&](PreviewCanvas& canvas) { DrawVcfPlot(canvas, v, 500); }));
  EXPECT_NE(form->Picture1->Image(), before);
}

TEST_F(VcfSlider, PlotShowsWhetherOrNotVcfIsChecked) {
  form->HScroll2->setValue(200);
  EXPECT_EQ(form->Picture1->Image(),
            Expected(*form, [](PreviewCanvas& canvas) { DrawVcfPlot(canvas, 200, 500); }));
  EXPECT_FALSE(form->Check4->isChecked());
}

// The five are the three lists, Check1 and Check2; Check4 and the pitch are set beforehand to show
// that they survive.
TEST_F(Templates, ApplyTheirFiveSettingsAndKeepTheRest) {
  form->Check4->setChecked(true);
  form->HScroll1->setValue(140);
  // Moving the pitch slider has played already, so the template is measured against this count
  // instead of zero.
  const int playsBefore = device.plays;
  ClickTemplate(*form, "ﾌﾞﾚｽ ﾉｲｽﾞ");
  EXPECT_EQ(form->Combo1->currentIndex(), 7);
  EXPECT_EQ(form->Combo2->currentIndex(), 4);
  EXPECT_EQ(form->Combo3->currentIndex(), 2);
  EXPECT_FALSE(form->Check1->isChecked());
  EXPECT_FALSE(form->Check2->isChecked());
  EXPECT_TRUE(form->Check4->isChecked());
  EXPECT_EQ(form->HScroll1->value(), 140);
  EXPECT_EQ(device.plays, playsBefore);

  form->cmdPlay->click();
  render::SoundParameters expected;
  expected.waveform = render::ListIndex(render::Waveform::TriangleWave);
  expected.envelope = render::ListIndex(render::Envelope::FadeInOut);
  expected.pitchMode = render::ListIndex(render::PitchMode::Noise);
  expected.vcf = true;
  expected.pitch = 140;
  EXPECT_EQ(device.lastPlayedSamples, render::RenderSamples(expected, 11024));
}

// Of the two switches only Check2 changes between these templates, so its preview is the last one
// drawn. Check1 gets the value it already has and therefore emits no toggled signal.
TEST_F(Templates, MachineAfterIronShowsTheBigChangeLine) {
  ClickTemplate(*form, "鉄");
  QSignalSpy check1(form->Check1, &QCheckBox::toggled);
  ClickTemplate(*form, "Machine");
  EXPECT_TRUE(form->Check2->isChecked());
  EXPECT_EQ(check1.count(), 0);
  EXPECT_EQ(form->Picture1->Image(), ShapeImage(*form, BigChangePreview().shape));
}

TEST_F(Templates, IronAfterMachineShowsTheBigChangeLineAgain) {
  ClickTemplate(*form, "Machine");
  ClickTemplate(*form, "鉄");
  EXPECT_FALSE(form->Check2->isChecked());
  EXPECT_EQ(form->Picture1->Image(), ShapeImage(*form, BigChangePreview().shape));
}

// The first click turns Check1 on, which draws its preview. The second writes values that are
// already there, and Qt emits toggled only on a real change.
TEST_F(Templates, RubberTwiceRunsNoCheckBoxHandlerTheSecondTime) {
  ClickTemplate(*form, "ゴム");
  EXPECT_EQ(form->Picture1->Image(), ShapeImage(*form, WaveVariationPreview().shape));
  QSignalSpy check1(form->Check1, &QCheckBox::toggled);
  QSignalSpy check2(form->Check2, &QCheckBox::toggled);
  ClickTemplate(*form, "ゴム");
  EXPECT_EQ(check1.count(), 0);
  EXPECT_EQ(check2.count(), 0);
  EXPECT_TRUE(form->Check1->isChecked());
}

// Neither template toggles a check box here, so nothing is drawn after the pitch mode list and its
// shape stays visible: entry 2 first, then entry 1.
TEST_F(Templates, WithoutASwitchChangeThePitchModeShapeShows) {
  ClickTemplate(*form, "シンバル");
  EXPECT_EQ(form->Picture1->Image(), ShapeImage(*form, PitchModePreview(2)->shape));
  ClickTemplate(*form, "電話");
  EXPECT_EQ(form->Picture1->Image(), ShapeImage(*form, PitchModePreview(1)->shape));
}

TEST_F(Templates, SwitchPreviewsDoNotDependOnTheState) {
  form->Check1->setChecked(true);
  const QImage on = form->Picture1->Image();
  form->Check1->setChecked(false);
  EXPECT_EQ(form->Picture1->Image(), on);
  EXPECT_EQ(on, ShapeImage(*form, WaveVariationPreview().shape));
}

TEST_F(Failures, AMissingTemplateTellsWhatToDoAndTheWindowGoesOn) {
  std::filesystem::remove(templatePath);
  form->cmdPlay->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  const ShownMessage& shown = messages.shown[0];
  EXPECT_EQ(shown.icon, MessageIcon::Warning);
  EXPECT_EQ(shown.caption, "Kivora");
  const QStringList lines = shown.text.split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], FailureSentence(FailedAction::Play, sound::FailureCause::Template));
  EXPECT_TRUE(lines[0].contains("wav.wav"));
  EXPECT_TRUE(lines[1].contains(QString::fromStdString(templatePath.string()))) << lines[1].toStdString();

  ClickRightArrow(form->HScroll1);  // the handler goes on past the failure
  EXPECT_EQ(form->Label1->text(), "77Hz");
  EXPECT_EQ(messages.shown.size(), 2u);

  // Putting a readable file back is enough without a restart, since each play depends on the file
  // on disk at that time. The two failed plays never reached the device, hence a count of 1.
  sound::WriteWaveFile(templatePath, sound::kDefaultWaveFormat, std::vector<std::uint8_t>(11025, 128));
  form->cmdPlay->click();
  EXPECT_EQ(device.plays, 1);
}

// The failing play comes from the first move, and its message must stop the drag there. Otherwise
// the further move and the release could play, fail and open a box again.
TEST_F(Failures, AFailedDragShowsOneMessageAndEndsTheDrag) {
  std::filesystem::remove(templatePath);
  QPoint at = SubControlRect(form->HScroll1, QStyle::SC_ScrollBarSlider).center();
  SendMouse(form->HScroll1, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(form->HScroll1, QEvent::MouseMove, at + QPoint(20, 0), Qt::LeftButton);
  // The box took the gesture: the thumb is let go, further moves do nothing.
  EXPECT_FALSE(form->HScroll1->isSliderDown());
  const int value = form->HScroll1->value();
  SendMouse(form->HScroll1, QEvent::MouseMove, at + QPoint(60, 0), Qt::LeftButton);
  SendMouse(form->HScroll1, QEvent::MouseButtonRelease, at + QPoint(60, 0), Qt::NoButton);
  EXPECT_EQ(form->HScroll1->value(), value);
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(Failures, SaveWritesANewRenderAndCancelStaysSilent) {
  saveDialog.answers.push_back(std::nullopt);
  form->Command9->click();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(device.savedTo.empty());
  // Start-up puts the template's path into the dialog, yet by the time SAVE shows it the name is
  // empty.
  EXPECT_EQ(saveDialog.fileNameAtShowing, "");

  const std::filesystem::path target = dir.path() / "new sound";  // no extension added
  saveDialog.answers.push_back(target.string());
  form->Command9->click();
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(device.savedTo.size(), 1u);
  EXPECT_EQ(device.savedTo[0], target);
  EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(Failures, AFailedWriteSaysSoWithItsReason) {
  saveDialog.answers.push_back((dir.path() / "no such folder" / "x.wav").string());
  form->Command9->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(messages.shown[0].caption, "Kivora");
  const QStringList lines = messages.shown[0].text.split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], FailureSentence(FailedAction::Save, sound::FailureCause::Write));
  EXPECT_TRUE(lines[1].contains("no such folder")) << lines[1].toStdString();
}

// Two actions times five causes give ten sentences, and a set drops equal ones, so a size of 10
// proves that all differ.
TEST(FailureSentences, DifferByCauseAndAction) {
  using sound::FailureCause;
  std::set<QString> sentences;
  for (FailedAction action : {FailedAction::Play, FailedAction::Save}) {
    for (FailureCause cause : {FailureCause::Template, FailureCause::Format, FailureCause::Render,
                               FailureCause::Device, FailureCause::Write}) {
      const QString sentence = FailureSentence(action, cause);
      // The messages put the sentence and its reason on two lines and are split at the line break
      // above, so a sentence may not contain one itself.
      EXPECT_FALSE(sentence.contains('\n'));
      sentences.insert(sentence);
    }
  }
  EXPECT_EQ(sentences.size(), 10u);
}

}  // namespace
}  // namespace kivora::ui::testing
