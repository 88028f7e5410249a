// The window's recipe menu: copy and paste the settings as a recipe line,
// random and mutated settings, undo and redo, and the locks. It sits on the
// window and every control (right click, the Menu key or Shift+F10) with
// its shortcuts anywhere in the window. What each entry does is the window
// model's; this is the Qt menu, its keys, and what a reader hears.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "render/sound_parameters.h"
#include "ui/layout.h"
#include "ui/settings_history.h"
#include "window/locks.h"
#include "window/window_model.h"

class QAction;
class QMenu;
class QWidget;

namespace kivora::ui {

using RecipeCommand = window::Command;

class RecipeMenu final : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void()> show;    // the controls show what the model holds
    std::function<void()> report;  // a box for a play that failed
  };

  RecipeMenu(QWidget& window, Form1Controls& controls, window::WindowModel& model, Hooks hooks);
  ~RecipeMenu() override;

  // Once start-up has set the controls and started the model: the commands
  // become usable.
  void Start();

  void Run(RecipeCommand command);
  // The current settings as the recipe line kivora-render reads.
  QString RecipeLine() const;
  // From the keyboard, with its first entry highlighted.
  void Popup(const QPoint& globalPosition, bool fromKeyboard = false);

  QMenu* Menu() const noexcept { return menu_.get(); }
  // Where the menu is and what it holds, with the keys: the window's
  // tooltip and description.
  QString Help() const;
  QAction* Action(RecipeCommand command) const noexcept { return actions_[static_cast<std::size_t>(command)]; }
  const SettingsHistory* History() const noexcept { return model_.History(); }
  // The lock submenu and what it holds: random and mutate leave the checked
  // settings as they are.
  QMenu* LocksMenu() const noexcept { return locksMenu_; }
  QAction* LockAction(window::Setting setting) const noexcept {
    return lockActions_[static_cast<std::size_t>(setting)];
  }
  const window::Locks& Locks() const noexcept { return model_.LocksHeld(); }
  // Where random and mutate draw their seeds; a fresh one each time unless
  // a test gives its own.
  void SetSeedSource(std::function<std::uint64_t()> seeds) { model_.SetSeedSource(std::move(seeds)); }
  // The entries' states from the model: call after anything changed it.
  void UpdateActions();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tell(RecipeCommand command, bool possible, const render::SoundParameters& before);

  QWidget& window_;
  Form1Controls& controls_;
  window::WindowModel& model_;
  Hooks hooks_;
  std::unique_ptr<QMenu> menu_;
  std::array<QAction*, 6> actions_{};
  QMenu* locksMenu_ = nullptr;
  std::array<QAction*, window::kSettingCount> lockActions_{};
  std::array<QAction*, 6> nothingToDo_{};  // the keys of a disabled undo or redo
  bool started_ = false;
  bool running_ = false;
  bool closing_ = false;  // the menu is closing: what it ran is told once the focus is back
};

}  // namespace kivora::ui
