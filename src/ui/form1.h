// Form1: the main window. It holds every control and forwards their events
// to the window model, whose settings, pitch label, preview and commands the
// controls then show; the sound state and the play road live in
// ui::SoundController, the template table in render/catalog.h.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/sound_controller.h"
#include "audio/sound_device.h"
#include "platform/program_start.h"
#include "platform/registry.h"
#include "render/catalog.h"
#include "ui/layout.h"
#include "ui/messages.h"
#include "ui/recipe_menu.h"
#include "window/previews.h"
#include "window/window_model.h"

class QTimer;

namespace kivora::ui {

class Announcer;

// What the window needs from outside: main builds the real services, tests
// their fakes. The window keeps references; they outlive it.
struct Form1Services {
  std::function<std::unique_ptr<audio::SoundDevice>()> openSoundDevice;
  std::filesystem::path templatePath;
  ui::Clock& clock;
  ui::SaveDialog& saveDialog;  // cdlgLoad
  MessageBoxes& messages;
  platform::Registry& registry;
  platform::FileProbe& files;
  platform::ProgramLauncher& launcher;
};

// The controls are public members by their form names (Form1Controls).
class Form1 final : public QWidget, public Form1Controls, public ui::PlayButton {
  Q_OBJECT

 public:
  explicit Form1(Form1Services services);
  ~Form1() override;

  // Start-up: shows the window and, once it is painted, opens the sound
  // device and its events, selects the lists' first entries and prepares
  // the save dialog. Returns false, after telling the user, when there is no
  // usable sound device; the program then ends.
  bool Load();

  // What the controls show: the model's settings once they have followed
  // it. The sound controller renders the model's own.
  render::SoundParameters ReadSoundParameters() const;
  void SetPlayEnabled(bool enabled) override;

  QPushButton* TemplateButton(const render::SoundTemplate& tmpl) const;
  ui::SoundController* Sound() const noexcept { return sound_.get(); }
  RecipeMenu* Recipes() const noexcept { return recipes_; }
  // What readers are told of the commands.
  Announcer* Announcements() const noexcept { return announcer_; }
  int NotificationsReceived() const noexcept { return notificationsReceived_; }
  // The model the controls forward to. A test that drives it directly calls
  // ShowModel after, as the window does after each event.
  window::WindowModel& Model() noexcept { return model_; }
  const window::WindowModel& Model() const noexcept { return model_; }
  void ShowModel();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class Face;
  class ModelSettings;

  void BuildControls();
  void ConnectHandlers();

  void cmdPlay_Click();
  void cmdLoad_Click();
  void Slider_Change(window::Setting slider, ScrollBar* bar, bool dragging);
  void Template_Click(const render::SoundTemplate& tmpl);
  void Command9_Click();
  void Command21_Click();
  void DirectXEvent_DXCallback(audio::EventHandle event);
  void Form_QueryUnload();

  // A control's event for the model, unless the model's own change is being shown.
  void Forward(const std::function<void()>& event);
  // Plays; a failure is kept for ReportPlayFailure, once the controls show
  // what the model holds.
  bool StartSound();
  void ReportPlayFailure();
  void ReportFailure(FailedAction action, sound::FailureCause cause, const char* reason);

  Form1Services services_;

  std::unique_ptr<Face> face_;
  std::unique_ptr<ModelSettings> modelSettings_;
  window::WindowModel model_;
  std::unique_ptr<audio::SoundDevice> device_;
  std::unique_ptr<ui::SoundController> sound_;
  QTimer* notificationTimer_;
  RecipeMenu* recipes_ = nullptr;
  Announcer* announcer_;
  std::vector<std::pair<const render::SoundTemplate*, QPushButton*>> templateButtons_;
  unsigned shownPreview_ = 0;  // the model's drawings the box has shown
  std::optional<ui::PlayError> playFailure_;
  bool showing_ = false;
  bool reportingFailure_ = false;
  bool shutDown_ = false;
  int notificationsReceived_ = 0;
};

}  // namespace kivora::ui
