#include "ui/form1.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <iostream>
#include <map>
#include <type_traits>
#include <variant>

#include "resources/strings.h"
#include "ui/about_dialog.h"
#include "ui/accessibility.h"
#include "ui/frame_box.h"
#include "ui/keyboard.h"
#include "ui/layout.h"
#include "ui/look.h"
#include "ui/picture_box.h"
#include "ui/previews.h"
#include "ui/save_button.h"
#include "ui/scroll_bar.h"
#include "ui/spoken_text.h"
#include "ui/texts.h"

namespace kivora::ui {

namespace {

// Notifications only need to leave the device's queue now and then.
constexpr int kNotificationIntervalMs = 50;

// Longest wait for the window's first paint; a window that is never
// exposed (another desktop, say) starts up after it all the same.
constexpr int kFirstPaintWaitMs = 250;

// Quits the loop once an expose, and with it the window's paint, is done.
class ExposeWatcher final : public QObject {
 public:
  explicit ExposeWatcher(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QEventLoop& loop_;
};

// Runs the window system's events, not the user's, until `window` is
// exposed and painted.
void WaitForFirstPaint(QWindow* window) {
  if (window == nullptr || window->isExposed()) return;
  QEventLoop loop;
  ExposeWatcher watcher(loop);
  window->installEventFilter(&watcher);
  QTimer::singleShot(kFirstPaintWaitMs, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  window->removeEventFilter(&watcher);
}

void ConfigureScrollBar(ScrollBar* bar, const ScrollBarSettings& settings) {
  bar->setRange(settings.minimum, settings.maximum);
  bar->setSingleStep(settings.smallChange);
  bar->setPageStep(settings.largeChange);
  bar->setValue(settings.value);
}

}  // namespace

// What only the desktop can do for the model: play through the sound
// controller, a message box, both clipboards.
class Form1::Face final : public window::Face {
 public:
  explicit Face(Form1& form) : form_(form) {}
  void PlaySound(const render::SoundParameters& params) override { StartSound(params); }
  bool StartSound(const render::SoundParameters&) override { return form_.StartSound(); }
  void ShowMessage(const std::string& text) override {
    form_.services_.messages.Show(&form_, MessageIcon::Warning, ToQString(resources::kAppTitle),
                                  QString::fromStdString(text));
  }
  void PutOnClipboard(const std::string& text) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString line = QString::fromStdString(text);
    clipboard->setText(line, QClipboard::Clipboard);
    // X11's primary selection: a middle click pastes it into a terminal.
    if (clipboard->supportsSelection()) clipboard->setText(line, QClipboard::Selection);
  }

 private:
  Form1& form_;
};

// The sound controller renders the model's settings, which the controls
// follow only once the model's event is over.
class Form1::ModelSettings final : public ui::ParameterSource {
 public:
  explicit ModelSettings(const window::WindowModel& model) : model_(model) {}
  render::SoundParameters ReadSoundParameters() override { return model_.Settings(); }

 private:
  const window::WindowModel& model_;
};

Form1::Form1(Form1Services services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)),
      face_(std::make_unique<Face>(*this)),
      modelSettings_(std::make_unique<ModelSettings>(model_)),
      model_(*face_, [clock = &services_.clock] { return clock->Now(); }) {
  // A fixed tool window with a close button only. Not Qt::Tool: on X11 that
  // makes a utility window, which window managers keep off the taskbar. The
  // small title bar is the window manager's to give.
  setObjectName("Form1");
  setWindowTitle(ToQString(resources::kAppTitle));
  setWindowIcon(ApplicationIcon());
  setFont(InterfaceFont());
  setFixedSize(TwipsToPixels(kForm1ClientWidth), TwipsToPixels(kForm1ClientHeight));

  BuildControls();
  ConnectHandlers();
  ApplyAccessibility(*this);  // after the handlers: it describes what they draw
  announcer_ = new Announcer(*this);
  PressFocusedButtonOnReturn(*this);
  ShowToolTipsOnKeyboardFocus(*this);
  recipes_ = new RecipeMenu(*this, *this, model_, {[this] { ShowModel(); }, [this] { ReportPlayFailure(); }});

  notificationTimer_ = new QTimer(this);
  notificationTimer_->setInterval(kNotificationIntervalMs);
  connect(notificationTimer_, &QTimer::timeout, this, [this] {
    if (device_) device_->DispatchNotifications();
  });
}

Form1::~Form1() {
  // The controller refers to the controls and the device; it goes first.
  sound_.reset();
  device_.reset();
}

void Form1::BuildControls() {
  std::map<std::string_view, QWidget*, std::less<>> containers{{"", this}};
  for (const ControlLayout& layout : Form1Layout()) {
    QWidget* parent = containers.at(layout.parent);
    const QRect geometry = TwipsToPixels(layout.left, layout.top, layout.width, layout.height);
    const QString caption = ToQString(layout.caption);
    QWidget* widget = nullptr;
    switch (layout.kind) {
      case ControlKind::PushButton:
        widget = new QPushButton(caption, parent);
        break;
      case ControlKind::SaveButton:
        widget = new SaveButton(caption, parent);
        break;
      case ControlKind::ListBox:
        widget = new QComboBox(parent);
        break;
      case ControlKind::ScrollBar:
        widget = new ScrollBar(parent);
        break;
      case ControlKind::Label:
        widget = new QLabel(caption, parent);
        break;
      case ControlKind::Frame:
        widget = new FrameBox(caption, parent);
        containers.emplace(layout.name, widget);
        break;
      case ControlKind::CheckBox:
        widget = new QCheckBox(caption, parent);
        break;
      case ControlKind::Picture:
        widget = new PictureBox(parent, geometry);
        break;
      case ControlKind::TemplateButton: {
        const render::SoundTemplate* tmpl = render::FindSoundTemplate(layout.name);
        Q_ASSERT(tmpl && tmpl->button == layout.name);
        auto* button = new QPushButton(ToQString(tmpl->caption), parent);
        button->setToolTip(ToQString(tmpl->tooltip));
        templateButtons_.emplace_back(tmpl, button);
        widget = button;
        break;
      }
    }
    widget->setObjectName(ToQString(layout.name));
    widget->setGeometry(geometry);
    std::visit(
        [this, widget]<typename Slot>(Slot slot) {
          if constexpr (!std::is_same_v<Slot, std::monostate>) {
            auto*& member = static_cast<Form1Controls&>(*this).*slot;
            member = qobject_cast<std::remove_reference_t<decltype(member)>>(widget);
            Q_ASSERT(member);
          }
        },
        Form1SlotOf(layout.name));
  }
  Q_ASSERT(templateButtons_.size() == render::kSoundTemplates.size());

  // The lists get their entries from the catalog, the one table the batch
  // renderer reads as well.
  const auto fillList = [](QComboBox* list, std::span<const std::string_view> entries) {
    list->setMaxVisibleItems(static_cast<int>(entries.size()));
    for (std::string_view entry : entries) list->addItem(ToQString(entry));
    // No selection until start-up picks the first entry, so that the pick
    // runs the list's handler like any other.
    list->setCurrentIndex(-1);
  };
  fillList(Combo1, render::kWaveformNames);
  fillList(Combo2, render::kEnvelopeNames);
  fillList(Combo3, render::kPitchModeNames);

  for (const ScrollBarSettings& settings : Form1ScrollBars()) {
    ConfigureScrollBar(findChild<ScrollBar*>(ToQString(settings.name)), settings);
  }

  Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Label1->setLineWidth(1);
  Label1->setAutoFillBackground(true);
  Label1->setBackgroundRole(QPalette::Base);  // the window-background colour
  Label1->setForegroundRole(QPalette::Text);  // the window-text colour

  Command9->setFont(SaveButtonFont());

  for (std::string_view name : kForm1HiddenControls) findChild<QWidget*>(ToQString(name))->hide();
  cmdStop->setEnabled(false);
  cmdPlay->setEnabled(false);  // until the start-up has run

  for (const auto& [tmpl, button] : templateButtons_) FitCaptionToWidth(button);
}

void Form1::ConnectHandlers() {
  using window::Setting;
  connect(cmdPlay, &QPushButton::clicked, this, &Form1::cmdPlay_Click);
  connect(cmdLoad, &QPushButton::clicked, this, &Form1::cmdLoad_Click);

  for (const auto& [setting, bar] : {std::pair{Setting::Pitch, HScroll1}, std::pair{Setting::VcfLevel, HScroll2}}) {
    connect(bar, &ScrollBar::Change, this, [this, setting, bar] { Slider_Change(setting, bar, false); });
    connect(bar, &ScrollBar::Scroll, this, [this, setting, bar] { Slider_Change(setting, bar, true); });
  }
  // A list's Click and a check box's Click run for the user and for code alike.
  for (const auto& [setting, list] :
       {std::pair{Setting::Waveform, Combo1}, std::pair{Setting::Envelope, Combo2}, std::pair{Setting::PitchMode, Combo3}}) {
    connect(list, &QComboBox::currentIndexChanged, this,
            [this, setting](int index) { Forward([&] { model_.ChooseEntry(setting, index); }); });
  }
  for (const auto& [setting, box] :
       {std::pair{Setting::WaveVariation, Check1}, std::pair{Setting::BigChange, Check2}, std::pair{Setting::Bpo, Check3},
        std::pair{Setting::Vcf, Check4}, std::pair{Setting::Resonance, Check5}}) {
    connect(box, &QCheckBox::toggled, this, [this, setting](bool on) { Forward([&] { model_.SetSwitch(setting, on); }); });
  }

  for (const auto& [tmpl, button] : templateButtons_) {
    connect(button, &QPushButton::clicked, this, [this, tmpl = tmpl] { Template_Click(*tmpl); });
  }
  connect(Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
  connect(Command21, &QPushButton::clicked, this, &Form1::Command21_Click);
}

QPushButton* Form1::TemplateButton(const render::SoundTemplate& tmpl) const {
  for (const auto& [candidate, button] : templateButtons_) {
    if (candidate == &tmpl) return button;
  }
  return nullptr;
}

bool Form1::Load() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  setFocus(Qt::OtherFocusReason);  // held by the window until Play can take it
  show();
  cmdLoad->setEnabled(true);
  cmdPlay->setEnabled(false);
  cmdStop->setEnabled(false);
  // The window is painted before the sound device opens, which can take a
  // while on a sound server.
  WaitForFirstPaint(windowHandle());
  try {
    device_ = services_.openSoundDevice();
    sound_ = std::make_unique<ui::SoundController>(*device_, services_.templatePath, *modelSettings_, *this,
                                                      services_.clock);
    sound_->CreateEvents([this](audio::EventHandle event) { DirectXEvent_DXCallback(event); });
    notificationTimer_->start();
    model_.Start();  // each list's first entry, through its handler
    ShowModel();
  } catch (const std::exception& error) {
    // The box only says that there is no sound; why goes to standard error.
    std::cerr << "kivora: cannot create the primary sound device: " << error.what() << std::endl;
    notificationTimer_->stop();
    sound_.reset();
    device_.reset();
    services_.messages.Show(this, MessageIcon::Critical, ToQString(kStartupFailureTitle),
                             ToQString(kStartupFailureText));
    shutDown_ = true;  // the program ends at once; no shut-down steps
    return false;
  }
  cmdLoad->click();
  recipes_->Start();
  // A window manager activates the window only later and would hand the
  // focus to the first control that took it while Play was disabled;
  // without one nothing would activate it at all.
  cmdPlay->setFocus(Qt::OtherFocusReason);
  activateWindow();
  return true;
}

render::SoundParameters Form1::ReadSoundParameters() const {
  render::SoundParameters params;
  params.waveform = static_cast<std::int16_t>(Combo1->currentIndex());
  params.envelope = static_cast<std::int16_t>(Combo2->currentIndex());
  params.pitchMode = static_cast<std::int16_t>(Combo3->currentIndex());
  params.waveVariation = Check1->isChecked();
  params.bigChange = Check2->isChecked();
  params.bpo = Check3->isChecked();
  params.vcf = Check4->isChecked();
  params.resonance = Check5->isChecked();
  params.pitch = static_cast<std::int16_t>(HScroll1->value());
  params.vcfLevel = static_cast<std::int16_t>(HScroll2->value());
  return params;
}

void Form1::SetPlayEnabled(bool enabled) { cmdPlay->setEnabled(enabled); }

void Form1::cmdPlay_Click() {
  model_.Play();
  ReportPlayFailure();
}

void Form1::cmdLoad_Click() {
  // The dialog preparation; a failure of its own goes unreported.
  try {
    lblTitle->setText(QString::fromStdString(sound_->PrepareDialog(services_.saveDialog)));
  } catch (const std::exception&) {
  }
}

// Scroll for each value a dragged thumb passes, Change once a change has
// ended: the release of a thumb that moved runs the handler once more.
void Form1::Slider_Change(window::Setting slider, ScrollBar* bar, bool dragging) {
  const int value = bar->value();
  const int held = slider == window::Setting::Pitch ? model_.Settings().pitch : model_.Settings().vcfLevel;
  Forward([&] {
    if (!dragging && value == held) {
      model_.ReleaseSlider(slider);
    } else {
      model_.DragSlider(slider, value);
    }
  });
}

void Form1::Template_Click(const render::SoundTemplate& tmpl) {
  model_.ClickTemplate(tmpl);  // one change to undo
  ShowModel();
  announcer_->Say(ToQString(tmpl.caption) + "：" + TemplateSettingsWords(tmpl));
}

void Form1::Forward(const std::function<void()>& event) {
  if (showing_) return;
  event();
  ShowModel();
  ReportPlayFailure();
}

void Form1::ShowModel() {
  if (showing_) return;
  showing_ = true;
  const render::SoundParameters& p = model_.Settings();
  // The lists hold no entry until start-up has picked one.
  if (model_.Started()) {
    for (const auto& [list, index] : {std::pair{Combo1, p.waveform}, std::pair{Combo2, p.envelope},
                                      std::pair{Combo3, p.pitchMode}}) {
      if (list->currentIndex() != index) list->setCurrentIndex(index);
    }
  }
  for (const auto& [box, on] : {std::pair{Check1, p.waveVariation}, std::pair{Check2, p.bigChange},
                                std::pair{Check3, p.bpo}, std::pair{Check4, p.vcf}, std::pair{Check5, p.resonance}}) {
    if (box->isChecked() != on) box->setChecked(on);
  }
  for (const auto& [bar, value] : {std::pair{HScroll1, p.pitch}, std::pair{HScroll2, p.vcfLevel}}) {
    if (bar->value() != value) bar->setValue(value);
  }
  const QString pitchLabel = QString::fromStdString(model_.PitchLabel());
  if (!pitchLabel.isEmpty() && Label1->text() != pitchLabel) {
    Label1->setText(pitchLabel);
    Label1->repaint();
  }
  if (model_.PreviewsDrawn() != shownPreview_) {
    shownPreview_ = model_.PreviewsDrawn();
    DrawSteps(Picture1->Canvas(), model_.Preview());
    Picture1->Refresh();  // at once, also in the middle of a slider drag
  }
  if (recipes_ != nullptr) recipes_->UpdateActions();
  showing_ = false;
}

void Form1::Command9_Click() {
  if (!sound_) return;
  if (!model_.Save()) {
    ReportPlayFailure();
    return;
  }
  try {
    // False: cancelled, nothing to say.
    if (sound_->SaveAfterPlay(services_.saveDialog)) {
      const std::filesystem::path saved(services_.saveDialog.fileName);
      announcer_->Say(ToQString(kSavedNews) + QString::fromStdString(saved.filename().string()));
    }
  } catch (const ui::SaveError& error) {
    ReportFailure(FailedAction::Save, error.cause(), error.what());
  }
}

void Form1::Command21_Click() {
  AboutDialog about(this, {services_.registry, services_.files, services_.launcher}, services_.messages);
  // Its texts are shown as they always were; a reader, who hears them as
  // the box opens, also hears of the menu after them.
  about.setAccessibleDescription(about.accessibleDescription() + " " + recipes_->Help());
  about.exec();
}

void Form1::DirectXEvent_DXCallback(audio::EventHandle) {
  // Position notifications arrive here; nothing the user hears or sees
  // depends on them.
  ++notificationsReceived_;
}

void Form1::closeEvent(QCloseEvent* event) {
  Form_QueryUnload();
  event->accept();  // closing is never refused
}

void Form1::Form_QueryUnload() {
  if (shutDown_) return;
  shutDown_ = true;
  notificationTimer_->stop();
  if (sound_) sound_->DestroyEvents();
}

bool Form1::StartSound() {
  if (!sound_) return false;
  try {
    sound_->PlayNow();
  } catch (const ui::PlayError& error) {
    if (!playFailure_) playFailure_ = error;
    return false;
  }
  return true;
}

void Form1::ReportPlayFailure() {
  if (!playFailure_) return;
  const ui::PlayError failure = *playFailure_;
  playFailure_.reset();
  ReportFailure(FailedAction::Play, failure.cause(), failure.what());
}

void Form1::ReportFailure(FailedAction action, sound::FailureCause cause, const char* reason) {
  // One box at a time: a held arrow or a dragged thumb would otherwise ask
  // again behind the box. The slider's gesture ends before the box opens, so
  // it does not go on by itself once the box has taken the mouse.
  if (reportingFailure_) return;
  reportingFailure_ = true;
  for (ScrollBar* bar : {HScroll1, HScroll2}) {
    // A release ends a held arrow's repeat and a drag; an idle bar ignores it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
  }
  services_.messages.Show(this, MessageIcon::Warning, ToQString(resources::kAppTitle),
                           FailureText(action, cause, reason));
  reportingFailure_ = false;
}

}  // namespace kivora::ui
