#include "ui/recipe_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "recipe/recipe.h"
#include "window/recipe_text.h"
#include "window/window_model.h"
#include "ui/scroll_bar.h"
#include "ui/texts.h"

namespace kivora::ui {

namespace {

using window::kMenuName;

std::uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

RecipeMenu::Step::Step(RecipeMenu& menu) noexcept : menu_(menu) { ++menu_.steps_; }

RecipeMenu::Step::~Step() {
  if (--menu_.steps_ == 0) menu_.OnControlChanged();
}

RecipeMenu::RecipeMenu(QWidget& window, Form1Controls& controls, Hooks hooks)
    : QObject(&window), window_(window), controls_(controls), hooks_(std::move(hooks)), seeds_(&FreshSeed) {
  // Without a parent widget the menu is no child of the window, whose
  // controls and their order stay as they were.
  menu_ = std::make_unique<QMenu>();
  menu_->setTitle(ToQString(kMenuName));
  menu_->setAccessibleName(ToQString(kMenuName));
  for (const window::CommandRow& row : window::CommandRows()) {
    if (row.separatorBefore) menu_->addSeparator();
    auto* action = new QAction(ToQString(row.text), this);
    QList<QKeySequence> shortcuts{QKeySequence(ToQString(row.shortcut), QKeySequence::PortableText)};
    if (!row.otherShortcut.empty()) shortcuts << QKeySequence(ToQString(row.otherShortcut), QKeySequence::PortableText);
    action->setShortcuts(shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, command = static_cast<RecipeCommand>(row.command)] { Run(command); });
    menu_->addAction(action);
    window_.addAction(action);  // the shortcut works anywhere in the window
    actions_[static_cast<std::size_t>(row.command)] = action;  // the same order
  }
  // Settings that random and mutate leave as they are, while the program runs.
  menu_->addSeparator();
  locksMenu_ = menu_->addMenu(ToQString(window::kLocksMenuName));
  locksMenu_->setAccessibleName(ToQString(window::kLocksMenuName));
  locksMenu_->menuAction()->setEnabled(false);
  for (const window::SettingRow& row : window::SettingRows()) {
    QAction* lock = locksMenu_->addAction(ToQString(row.name));
    lock->setCheckable(true);
    connect(lock, &QAction::toggled, this, [this, setting = row.setting](bool on) { locks_.Set(setting, on); });
    lockActions_[static_cast<std::size_t>(row.setting)] = lock;
  }
  locksMenu_->addSeparator();
  QAction* unlockAll = locksMenu_->addAction(ToQString(window::kUnlockAllText));
  connect(unlockAll, &QAction::triggered, this, [this] {
    for (QAction* lock : lockActions_) lock->setChecked(false);
  });

  // The keyboard's way to the menu where the Menu key is missing.
  auto* openMenu = new QAction(this);
  openMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
  openMenu->setShortcutContext(Qt::WindowShortcut);
  connect(openMenu, &QAction::triggered, this, [this] {
    QWidget* focus = window_.focusWidget() != nullptr ? window_.focusWidget() : &window_;
    Popup(focus->mapToGlobal(focus->rect().center()));
  });
  window_.addAction(openMenu);

  for (QComboBox* list : {controls_.Combo1, controls_.Combo2, controls_.Combo3}) {
    connect(list, &QComboBox::currentIndexChanged, this, &RecipeMenu::OnControlChanged);
  }
  for (QCheckBox* box : {controls_.Check1, controls_.Check2, controls_.Check3, controls_.Check4, controls_.Check5}) {
    connect(box, &QCheckBox::toggled, this, &RecipeMenu::OnControlChanged);
  }
  for (ScrollBar* bar : {controls_.HScroll1, controls_.HScroll2}) {
    connect(bar, &QScrollBar::valueChanged, this, &RecipeMenu::OnControlChanged);
  }
}

RecipeMenu::~RecipeMenu() = default;

void RecipeMenu::Start() {
  history_.emplace(hooks_.read());
  window_.installEventFilter(this);
  for (QWidget* widget : window_.findChildren<QWidget*>()) widget->installEventFilter(this);
  UpdateActions();
}

void RecipeMenu::Popup(const QPoint& globalPosition) {
  if (!history_) return;
  menu_->popup(globalPosition);
}

bool RecipeMenu::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ContextMenu: {
      // The controls' own menus (a scroll bar's) give way to this one. From
      // the keyboard it opens on the control, wherever the mouse is.
      const auto* request = static_cast<QContextMenuEvent*>(event);
      auto* widget = static_cast<QWidget*>(watched);
      Popup(request->reason() == QContextMenuEvent::Keyboard ? widget->mapToGlobal(widget->rect().center())
                                                             : request->globalPos());
      return true;
    }
    case QEvent::MouseButtonPress:
      if (history_ && (watched == controls_.HScroll1 || watched == controls_.HScroll2) &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        history_->BeginGesture();
      }
      break;
    case QEvent::MouseButtonRelease:
      if (history_ && (watched == controls_.HScroll1 || watched == controls_.HScroll2)) {
        history_->EndGesture();
        UpdateActions();
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void RecipeMenu::Run(RecipeCommand command) {
  if (!history_ || applying_) return;
  switch (command) {
    case RecipeCommand::Copy:
      Copy();
      break;
    case RecipeCommand::Paste:
      Paste();
      break;
    case RecipeCommand::Random:
      Draw(window::LockedRandom(seeds_(), hooks_.read(), locks_));
      break;
    case RecipeCommand::Mutate:
      if (const std::optional<render::SoundParameters> stepped =
              window::LockedMutate(history_->Current(), locks_, seeds_)) {
        Draw(*stepped);
      }
      break;
    case RecipeCommand::Undo:
      Undo();
      break;
    case RecipeCommand::Redo:
      Redo();
      break;
  }
  UpdateActions();
}

QString RecipeMenu::RecipeLine() const { return QString::fromStdString(window::CopiedRecipe(hooks_.read())); }

void RecipeMenu::Copy() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString line = RecipeLine();
  clipboard->setText(line, QClipboard::Clipboard);
  // X11's primary selection: a middle click pastes it into a terminal.
  if (clipboard->supportsSelection()) clipboard->setText(line, QClipboard::Selection);
}

// The window takes a recipe's sound settings; its seed, format and
// container belong to kivora-render.
void RecipeMenu::Paste() {
  const QString whole = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  // Trimmed as Qt trims, Unicode blanks too; a text too long for a recipe
  // goes whole, for the model to refuse before it reads a word.
  const QByteArray bytes = whole.toUtf8();
  const std::string text = static_cast<std::size_t>(bytes.size()) > recipe::kLongestRecipe
                               ? bytes.toStdString()
                               : whole.trimmed().toStdString();
  const window::ReadRecipe read = window::ReadPastedRecipe(text);
  if (!read.params) {
    Refuse(QString::fromStdString(read.refusal));
    return;
  }
  Apply(*read.params);
  history_->Record(hooks_.read());
}

void RecipeMenu::Refuse(const QString& why) { hooks_.warn(why); }

void RecipeMenu::Draw(render::SoundParameters params) {
  Apply(params);
  history_->Record(hooks_.read());
  hooks_.play();
}

void RecipeMenu::Undo() {
  if (const std::optional<render::SoundParameters> earlier = history_->Undo()) Apply(*earlier);
}

void RecipeMenu::Redo() {
  if (const std::optional<render::SoundParameters> later = history_->Redo()) Apply(*later);
}

// Through the controls in the order a template uses, so their handlers
// redraw the previews and the pitch label; the sliders stay silent.
void RecipeMenu::Apply(const render::SoundParameters& p) {
  applying_ = true;
  controls_.Combo1->setCurrentIndex(p.waveform);
  controls_.Combo2->setCurrentIndex(p.envelope);
  controls_.Combo3->setCurrentIndex(p.pitchMode);
  controls_.Check1->setChecked(p.waveVariation);
  controls_.Check2->setChecked(p.bigChange);
  controls_.Check3->setChecked(p.bpo);
  controls_.Check4->setChecked(p.vcf);
  controls_.Check5->setChecked(p.resonance);
  controls_.HScroll1->setValue(p.pitch);
  controls_.HScroll2->setValue(p.vcfLevel);
  applying_ = false;
}

void RecipeMenu::OnControlChanged() {
  if (!history_ || applying_ || steps_ > 0) return;
  history_->Record(hooks_.read());
  UpdateActions();
}

void RecipeMenu::UpdateActions() {
  const bool started = history_.has_value();
  Action(RecipeCommand::Copy)->setEnabled(started);
  Action(RecipeCommand::Paste)->setEnabled(started);
  Action(RecipeCommand::Random)->setEnabled(started);
  Action(RecipeCommand::Mutate)->setEnabled(started);
  Action(RecipeCommand::Undo)->setEnabled(started && history_->CanUndo());
  Action(RecipeCommand::Redo)->setEnabled(started && history_->CanRedo());
  locksMenu_->menuAction()->setEnabled(started);
}

}  // namespace kivora::ui
