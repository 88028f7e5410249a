#include "ui/recipe_menu.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/shown_text.h"
#include "recipe/errors.h"
#include "recipe/recipe.h"
#include "render/audible.h"
#include "render/variation.h"
#include "ui/accessibility.h"
#include "ui/scroll_bar.h"
#include "ui/spoken_text.h"
#include "ui/texts.h"
#include "window/locks.h"
#include "window/window_model.h"

namespace kivora::ui {

namespace {

struct CommandRow {
  RecipeCommand command;
  std::string_view text;
  QList<QKeySequence> shortcuts;  // the first is the one the menu shows
  bool separatorBefore;
  std::string_view done;     // what a reader hears once it ran, before what changed
  std::string_view nothing;  // and when there was nothing for it to do
};

const std::array<CommandRow, 6>& CommandRows() {
  static const std::array<CommandRow, 6> rows{{
      {RecipeCommand::Copy, "レシピをコピー", {QKeySequence(Qt::CTRL | Qt::Key_C)}, false, "コピーしました", ""},
      {RecipeCommand::Paste, "レシピを貼り付け", {QKeySequence(Qt::CTRL | Qt::Key_V)}, false, "貼り付けました", ""},
      {RecipeCommand::Random, "ランダム", {QKeySequence(Qt::CTRL | Qt::Key_R)}, true, "ランダム", ""},
      {RecipeCommand::Mutate, "少し変える", {QKeySequence(Qt::CTRL | Qt::Key_M)}, false, "少し変えました", ""},
      {RecipeCommand::Undo, "元に戻す", {QKeySequence(Qt::CTRL | Qt::Key_Z)}, true, "元に戻しました",
       "これ以上元に戻せません"},
      {RecipeCommand::Redo,
       "やり直し",
       {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
       false,
       "やり直しました",
       "これ以上やり直せません"},
  }};
  return rows;
}

const CommandRow& RowOf(RecipeCommand command) {
  for (const CommandRow& row : CommandRows()) {
    if (row.command == command) return row;
  }
  Q_UNREACHABLE();
}

constexpr std::string_view kNoChange = "変化なし";
constexpr std::string_view kMenuHelp = "右クリック、Menu キーか Shift+F10 でレシピのメニュー：";

constexpr std::string_view kMenuName = "レシピ";
constexpr std::int32_t kComparedUpperBound = 11024;

// A refused paste in the window's language: what is wrong and how to put it
// right, from what the recipe layer says went wrong. Option names stay as
// they are written.
QString RefusalSentence(const recipe::UsageError& error) {
  using recipe::UsageKind;
  // Cut as kivora-render cuts them, so a pasted megabyte makes no box wider
  // than the screen.
  const QString option = QString::fromStdString(io::ShownText(error.option()));
  const QString value = QString::fromStdString(io::ShownText(error.value()));
  switch (error.kind()) {
    case UsageKind::UnknownOption:
      return QStringLiteral("「%1」という設定はありません。設定の名前を確かめてください。").arg(option);
    case UsageKind::AmbiguousOption:
      return QStringLiteral("「%1」がどの設定か決まりません。設定の名前を略さずに書いてください。").arg(option);
    case UsageKind::Operand:
      return QStringLiteral("「%1」は設定ではありません。設定は「--waveform Saw」のように、名前に値を続けて書きます。")
          .arg(value);
    case UsageKind::MissingValue:
      return QStringLiteral("「%1」に値がありません。「%1」のあとに値を書いてください。").arg(option);
    case UsageKind::UnwantedValue:
      return QStringLiteral("「%1」は値を取りません。「=」からあとを消してください。").arg(option);
    case UsageKind::BadValue:
      return QStringLiteral("「%1」の値「%2」は使えません。使える値に直してください。").arg(option, value);
    case UsageKind::OpenQuote:
      return QStringLiteral("引用符か「\\」が閉じていません。行の終わりまでに閉じてください。");
    case UsageKind::NotInRecipe:
      return QStringLiteral("「%1」はレシピに入れられません。レシピから「%1」を消してください。").arg(option);
    case UsageKind::Combination:
      break;
  }
  return QStringLiteral("「%1」はこのレシピとは組み合わせられません。「%1」を消すか変えてください。").arg(option);
}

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
  for (const CommandRow& row : CommandRows()) {
    if (row.separatorBefore) menu_->addSeparator();
    // After the tab: the shortcut, in the menu's column for it and in the
    // entry's name for readers, who otherwise hear none.
    auto* action = new QAction(ToQString(row.text) + '\t' + row.shortcuts.front().toString(QKeySequence::NativeText), this);
    action->setShortcuts(row.shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, command = row.command] { Run(command); });
    menu_->addAction(action);
    window_.addAction(action);  // the shortcut works anywhere in the window
    actions_[static_cast<std::size_t>(row.command)] = action;
    if (!row.nothing.empty()) {
      // A disabled entry takes no shortcut; its keys still say why nothing
      // happens.
      auto* nothing = new QAction(this);
      nothing->setShortcuts(row.shortcuts);
      nothing->setShortcutContext(Qt::WindowShortcut);
      nothing->setEnabled(false);
      connect(nothing, &QAction::triggered, this, [this, command = row.command] {
        if (history_ && !applying_) Tell(command, false, hooks_.read());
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
    connect(lock, &QAction::toggled, this, [this, setting = row.setting](bool on) { locks_.Set(setting, on); });
    lockActions_[static_cast<std::size_t>(row.setting)] = lock;
  }
  locksMenu_->addSeparator();
  QAction* unlockAll = locksMenu_->addAction(ToQString(window::kUnlockAllText));
  connect(unlockAll, &QAction::triggered, this, [this] {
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

QString RecipeMenu::Help() const {
  QStringList entries;
  for (const CommandRow& row : CommandRows()) {
    entries << ToQString(row.text) + " " + row.shortcuts.front().toString(QKeySequence::NativeText);
  }
  return ToQString(kMenuHelp) + entries.join("、");
}

void RecipeMenu::Start() {
  history_.emplace(hooks_.read());
  window_.installEventFilter(this);
  for (QWidget* widget : window_.findChildren<QWidget*>()) widget->installEventFilter(this);
  UpdateActions();
}

void RecipeMenu::Popup(const QPoint& globalPosition, bool fromKeyboard) {
  if (!history_) return;
  menu_->popup(globalPosition);
  // From the keyboard the first entry is highlighted, so a reader says it
  // and Return runs it, as in a classic context menu.
  if (fromKeyboard) menu_->setActiveAction(Action(CommandRows().front().command));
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
  const render::SoundParameters before = hooks_.read();
  const bool possible = command == RecipeCommand::Undo   ? history_->CanUndo()
                        : command == RecipeCommand::Redo ? history_->CanRedo()
                                                         : true;
  refused_ = false;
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
      // A step the window would not let you hear (b.po without 大変化, the
      // VCF level with neither VCF nor Resonance...) is drawn again. Sounds
      // are compared at the bundled template's length: what a setting
      // changes does not depend on it.
      // Locked settings stay; with every one locked there is nothing to draw.
      if (const std::optional<render::SoundParameters> stepped =
              window::LockedMutate(history_->Current(), locks_, seeds_, kComparedUpperBound)) {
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
  // A refused paste has said why in its box. From the menu, after the
  // focus is back.
  if (refused_) return;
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
  const CommandRow& row = RowOf(command);
  if (!possible) {
    announcer->Say(ToQString(row.nothing));
    return;
  }
  if (command == RecipeCommand::Copy) {
    announcer->Say(ToQString(row.done));
    return;
  }
  const QString changes = SettingsChangeWords(before, hooks_.read());
  announcer->Say(ToQString(row.done) + "：" + (changes.isEmpty() ? ToQString(kNoChange) : changes));
}

QString RecipeMenu::RecipeLine() const {
  recipe::Recipe current;
  current.params = hooks_.read();
  return QString::fromStdString(recipe::FormatRecipe(current));
}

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
  // Refused before it is read or quoted: a pasted megabyte would hold the
  // window for seconds.
  if (static_cast<std::size_t>(whole.size()) > recipe::kLongestRecipe ||
      static_cast<std::size_t>(whole.toUtf8().size()) > recipe::kLongestRecipe) {
    Refuse(QStringLiteral("クリップボードの文字が長すぎます。レシピは 64 KB までの一行です。"));
    return;
  }
  const QString text = whole.trimmed();
  if (text.isEmpty()) {
    Refuse(QStringLiteral("クリップボードにレシピがありません。「レシピをコピー」でコピーした行を貼り付けてください。"));
    return;
  }
  if (text.contains('\n')) {
    Refuse(QStringLiteral("クリップボードに何行もあります。レシピは一行だけ貼り付けてください。"));
    return;
  }
  render::SoundParameters params;
  try {
    std::vector<std::string> words = recipe::TokenizeRecipe(text.toStdString());
    // A line of a batch ("random-7-4.wav: --waveform ...") names its file first.
    if (!words.empty() && !words.front().starts_with('-') && words.front().ends_with(':')) words.erase(words.begin());
    const std::vector<std::string_view> tokens(words.begin(), words.end());
    params = recipe::ParseRecipe(tokens).params;
  } catch (const recipe::UsageError& error) {
    Refuse(QStringLiteral("レシピを貼り付けられません。") + RefusalSentence(error));
    return;
  }
  Apply(params);
  history_->Record(hooks_.read());
}

void RecipeMenu::Refuse(const QString& why) {
  refused_ = true;
  hooks_.warn(why);
}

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
  const Announcer::Quiet quiet(Announcer::Of(window_));  // the command says what changed, once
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
  for (std::size_t k = 0; k < actions_.size(); ++k) {
    if (nothingToDo_[k] != nullptr) nothingToDo_[k]->setEnabled(started && !actions_[k]->isEnabled());
  }
}

}  // namespace kivora::ui
