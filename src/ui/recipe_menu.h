// The window's recipe commands: copy and paste the settings as a recipe
// line, random and mutated settings, undo and redo. They sit in a context
// menu on the window and every control (right click, the Menu key or
// Shift+F10) and on their shortcuts anywhere in the window. The history of
// changes lives in SettingsHistory; this class watches the controls for it
// and sets them back.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "render/sound_parameters.h"
#include "ui/layout.h"
#include "ui/settings_history.h"
#include "window/locks.h"

class QAction;
class QMenu;
class QWidget;

namespace kivora::ui {

enum class RecipeCommand { Copy, Paste, Random, Mutate, Undo, Redo };

class RecipeMenu final : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<render::SoundParameters()> read;  // the controls' settings
    std::function<void()> play;                     // as a slider plays, telling of a failure
    std::function<void(const QString&)> warn;       // a message box
  };

  // Make it after the window's handlers are connected: it records what
  // they leave.
  RecipeMenu(QWidget& window, Form1Controls& controls, Hooks hooks);
  ~RecipeMenu() override;

  // Once start-up has set the controls: they are the history's start, the
  // commands become usable.
  void Start();

  // While a Step lives, the controls' changes make one change of the
  // history, recorded when it ends.
  class [[nodiscard]] Step {
   public:
    explicit Step(RecipeMenu& menu) noexcept;
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    RecipeMenu& menu_;
  };
  Step OneStep() noexcept { return Step(*this); }

  // True while a command sets the controls: the sliders then play nothing.
  bool Applying() const noexcept { return applying_; }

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
  const SettingsHistory* History() const noexcept { return history_ ? &*history_ : nullptr; }
  // The lock submenu and what it holds: random and mutate leave the checked
  // settings as they are.
  QMenu* LocksMenu() const noexcept { return locksMenu_; }
  QAction* LockAction(window::Setting setting) const noexcept {
    return lockActions_[static_cast<std::size_t>(setting)];
  }
  const window::Locks& Locks() const noexcept { return locks_; }
  // Where random and mutate draw their seeds; a fresh one each time unless
  // a test gives its own.
  void SetSeedSource(std::function<std::uint64_t()> seeds) { seeds_ = std::move(seeds); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Copy();
  void Paste();
  void Refuse(const QString& why);
  void Draw(render::SoundParameters params);
  void Undo();
  void Redo();
  void Apply(const render::SoundParameters& params);
  void OnControlChanged();
  void UpdateActions();
  void Tell(RecipeCommand command, bool possible, const render::SoundParameters& before);

  QWidget& window_;
  Form1Controls& controls_;
  Hooks hooks_;
  std::unique_ptr<QMenu> menu_;
  std::array<QAction*, 6> actions_{};
  QMenu* locksMenu_ = nullptr;
  std::array<QAction*, window::kSettingCount> lockActions_{};
  window::Locks locks_;
  std::array<QAction*, 6> nothingToDo_{};  // the keys of a disabled undo or redo
  std::optional<SettingsHistory> history_;
  std::function<std::uint64_t()> seeds_;
  int steps_ = 0;
  bool applying_ = false;
  bool refused_ = false;
  bool closing_ = false;  // the menu is closing: what it ran is told once the focus is back
};

}  // namespace kivora::ui
