#include "ui/recipe_menu.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <string>
#include <string_view>

#include "ui/accessibility.h"
#include "ui/scroll_bar.h"
#include "ui/spoken_text.h"
#include "ui/texts.h"
#include "window/command_news.h"

namespace kivora::ui {

namespace {

QList<QKeySequence> ShortcutsOf(const window::CommandRow& row) {
  QList<QKeySequence> keys{QKeySequence(ToQString(row.shortcut))};
  if (!row.otherShortcut.empty()) keys << QKeySequence(ToQString(row.otherShortcut));
  return keys;
}

constexpr std::string_view kMenuHelp = "右クリック、Menu キーか Shift+F10 でレシピのメニュー：";

}  // namespace

RecipeMenu::RecipeMenu(QWidget& window, Form1Controls& controls, window::WindowModel& model, Hooks hooks)
    : QObject(&window), window_(window), controls_(controls), model_(model), hooks_(std::move(hooks)) {
  // Without a parent widget the menu is no child of the window, whose
  // controls and their order stay as they were.
  menu_ = std::make_unique<QMenu>();
  menu_->setTitle(ToQString(window::kMenuName));
  menu_->setAccessibleName(ToQString(window::kMenuName));
  for (const window::CommandRow& row : window::CommandRows()) {
    if (row.separatorBefore) menu_->addSeparator();
    const QList<QKeySequence> shortcuts = ShortcutsOf(row);
    // After the tab: the shortcut, in the menu's column for it and in the
    // entry's name for readers, who otherwise hear none.
    auto* action = new QAction(ToQString(row.text) + '\t' + shortcuts.front().toString(QKeySequence::NativeText), this);
    action->setShortcuts(shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, command = row.command] { Run(command); });
    menu_->addAction(action);
    window_.addAction(action);  // the shortcut works anywhere in the window
    actions_[static_cast<std::size_t>(row.command)] = action;
    if (!window::NewsOf(row.command).nothing.empty()) {
      // A disabled entry takes no shortcut; its keys still say why nothing
      // happens.
      auto* nothing = new QAction(this);
      nothing->setShortcuts(shortcuts);
      nothing->setShortcutContext(Qt::WindowShortcut);
      nothing->setEnabled(false);
      connect(nothing, &QAction::triggered, this, [this, command = row.command] {
        if (started_ && !running_) Tell(command, false, model_.Settings());
      });
      window_.addAction(nothing);
      nothingToDo_[static_cast<std::size_t>(row.command)] = nothing;
    }
  }
  // Settings that random and mutate leave as they are, while the program
  // runs: just after them, so that undo and redo stay the last entries.
  locksMenu_ = new QMenu(ToQString(window::kLocksMenuName), menu_.get());
  const QList<QAction*> entries = menu_->actions();
  menu_->insertMenu(entries.at(entries.indexOf(Action(RecipeCommand::Undo)) - 1), locksMenu_);
  locksMenu_->setAccessibleName(ToQString(window::kLocksMenuName));
  locksMenu_->menuAction()->setEnabled(false);
  for (const window::SettingRow& row : window::SettingRows()) {
    QAction* lock = locksMenu_->addAction(ToQString(row.name));
    lock->setCheckable(true);
    connect(lock, &QAction::toggled, this, [this, setting = row.setting](bool on) { model_.SetLock(setting, on); });
    lockActions_[static_cast<std::size_t>(row.setting)] = lock;
  }
  locksMenu_->addSeparator();
  QAction* unlockAll = locksMenu_->addAction(ToQString(window::kUnlockAllText));
  connect(unlockAll, &QAction::triggered, this, [this] {
    model_.UnlockAll();
    for (QAction* lock : lockActions_) lock->setChecked(false);
  });
  // A closed popup leaves a reader on the window; the focused control
  // takes it back, so that its own changes are heard again. A push button
  // has none to tell, and is not read out once more.
  connect(menu_.get(), &QMenu::aboutToHide, this, [this] {
    closing_ = true;
    QTimer::singleShot(0, this, [this] {
      closing_ = false;
      QWidget* focus = window_.focusWidget();
      if (focus == nullptr || qobject_cast<QPushButton*>(focus) || !focus->hasFocus()) return;
      QAccessibleEvent event(focus, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    });
  });
  // The keyboard's way to the menu where the Menu key is missing.
  auto* openMenu = new QAction(this);
  openMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
  openMenu->setShortcutContext(Qt::WindowShortcut);
  connect(openMenu, &QAction::triggered, this, [this] {
    QWidget* focus = window_.focusWidget() != nullptr ? window_.focusWidget() : &window_;
    Popup(focus->mapToGlobal(focus->rect().center()), true);
  });
  window_.addAction(openMenu);
  window_.setToolTip(Help());
}

RecipeMenu::~RecipeMenu() = default;

QString RecipeMenu::Help() const {
  QStringList entries;
  for (const window::CommandRow& row : window::CommandRows()) {
    entries << ToQString(row.text) + " " + ShortcutsOf(row).front().toString(QKeySequence::NativeText);
  }
  return ToQString(kMenuHelp) + entries.join("、");
}

void RecipeMenu::Start() {
  started_ = model_.Started();
  if (!started_) return;
  window_.installEventFilter(this);
  for (QWidget* widget : window_.findChildren<QWidget*>()) widget->installEventFilter(this);
  UpdateActions();
}

void RecipeMenu::Popup(const QPoint& globalPosition, bool fromKeyboard) {
  if (!started_) return;
  menu_->popup(globalPosition);
  // From the keyboard the first entry is highlighted, so a reader says it
  // and Return runs it, as in a classic context menu.
  if (fromKeyboard) menu_->setActiveAction(Action(window::CommandRows().front().command));
}

bool RecipeMenu::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ContextMenu: {
      // The controls' own menus (a scroll bar's) give way to this one. From
      // the keyboard it opens on the control, wherever the mouse is.
      const auto* request = static_cast<QContextMenuEvent*>(event);
      auto* widget = static_cast<QWidget*>(watched);
      const bool fromKeyboard = request->reason() == QContextMenuEvent::Keyboard;
      Popup(fromKeyboard ? widget->mapToGlobal(widget->rect().center()) : request->globalPos(), fromKeyboard);
      return true;
    }
    case QEvent::MouseButtonPress:
      if ((watched == controls_.HScroll1 || watched == controls_.HScroll2) &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        model_.BeginGesture();
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == controls_.HScroll1 || watched == controls_.HScroll2) {
        model_.EndGesture();
        UpdateActions();
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void RecipeMenu::Run(RecipeCommand command) {
  if (!started_ || running_) return;
  const render::SoundParameters before = model_.Settings();
  const bool possible = model_.Enabled(command);
  bool refused = false;
  running_ = true;
  if (command == RecipeCommand::Paste) {
    refused = !model_.Paste(QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString());
  } else {
    model_.Run(command);
  }
  {
    const Announcer::Quiet quiet(Announcer::Of(window_));  // the command says what changed, once
    hooks_.show();
  }
  running_ = false;
  hooks_.report();
  UpdateActions();
  // A refused paste has said why in its box. From the menu, after the
  // focus is back.
  if (refused) return;
  if (closing_) {
    QTimer::singleShot(0, this, [this, command, possible, before] { Tell(command, possible, before); });
  } else {
    Tell(command, possible, before);
  }
}

// What the command did, once, to a reader: its own words and, for those
// that set the controls, what changed.
void RecipeMenu::Tell(RecipeCommand command, bool possible, const render::SoundParameters& before) {
  Announcer* announcer = Announcer::Of(window_);
  if (announcer == nullptr) return;
  const window::CommandNews news = window::NewsOf(command);
  if (!possible) {
    announcer->Say(ToQString(news.nothing));
    return;
  }
  if (command == RecipeCommand::Copy) {
    announcer->Say(ToQString(news.done));
    return;
  }
  const QString changes = SettingsChangeWords(before, model_.Settings());
  announcer->Say(ToQString(news.done) + "：" + (changes.isEmpty() ? ToQString(window::kNoChangeWords) : changes));
}

QString RecipeMenu::RecipeLine() const { return QString::fromStdString(model_.CopiedLine()); }

void RecipeMenu::UpdateActions() {
  for (const window::CommandRow& row : window::CommandRows()) {
    const std::size_t k = static_cast<std::size_t>(row.command);
    actions_[k]->setEnabled(model_.Enabled(row.command));
    if (nothingToDo_[k] != nullptr) nothingToDo_[k]->setEnabled(started_ && !actions_[k]->isEnabled());
  }
  locksMenu_->menuAction()->setEnabled(started_);
  for (const window::SettingRow& row : window::SettingRows()) {
    QAction* lock = lockActions_[static_cast<std::size_t>(row.setting)];
    if (lock->isChecked() != model_.LocksHeld().Has(row.setting)) lock->setChecked(model_.LocksHeld().Has(row.setting));
  }
}

}  // namespace kivora::ui
