// Plays a scripted run of the window on the real Form1, with the key
// presses and clicks a user makes, presses "SAVE" at its end, and writes
// what the run ended with:
//
//   kivora-window-sequence SEQUENCE.json OUT.json
//
// SEQUENCE.json: {"seedStart": "1000", "steps": [{"do": "template", "index": 3}, ...]}
// (tests/e2e/window_sequence.json says what each step does). OUT.json:
//   {"recipe": "<the recipe line Ctrl+C copies at the end>",
//    "save": "<sha256 of the file SAVE wrote, in hex>",
//    "steps": ["<the window's recipe line after each step>", ...],
//    "messages": [{"step": K, "text": "<a message box step K opened>"}, ...]}
// Random and mutate draw the seeds seedStart, seedStart + 1, ... in turn.
// Needs a display: Xvfb, or QT_QPA_PLATFORM=offscreen. Exit status 1 when a
// step cannot be taken or does not reach the window, 2 for a bad command
// line or sequence.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "render/catalog.h"
#include "sound/wav_writer.h"
#include "sound/wave_format.h"
#include "support/fake_clock.h"
#include "support/recording_device.h"
#include "ui/classic_style.h"
#include "ui/form1.h"
#include "ui/look.h"
#include "ui/scroll_bar.h"
#include "window/locks.h"
#include "window/window_model.h"

namespace {

using namespace kivora;

struct StepFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A sibling of StepFailed, not its base, so main can tell a faulty script (status 2) from a window
// that did not respond (status 1). Its catch clause has to stay ahead of the one for
// std::exception, which would otherwise take both.
struct BadSequence : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// In the order of window::Setting, window::SliderMove and window::Command.
constexpr std::array<const char*, window::kSettingCount> kSettingNames{
    "Waveform", "Envelope", "PitchMode", "WaveVariation", "BigChange", "Bpo", "Vcf", "Resonance", "Pitch", "VcfLevel"};
// Page Up lowers the value and Page Down raises it, as Home goes to the minimum and End to the
// maximum.
constexpr std::array<std::pair<const char*, Qt::Key>, 6> kSliderKeys{{
    {"SmallDown", Qt::Key_Left},
    {"SmallUp", Qt::Key_Right},
    {"LargeDown", Qt::Key_PageUp},
    {"LargeUp", Qt::Key_PageDown},
    {"ToMinimum", Qt::Key_Home},
    {"ToMaximum", Qt::Key_End},
}};
// Bare letters only: Press adds the Ctrl modifier.
constexpr std::array<std::pair<const char*, Qt::Key>, 6> kCommandKeys{{
    {"Copy", Qt::Key_C},
    {"Paste", Qt::Key_V},
    {"Random", Qt::Key_R},
    {"Mutate", Qt::Key_M},
    {"Undo", Qt::Key_Z},
    {"Redo", Qt::Key_Y},
}};

// The return type follows the table's second column, so one function serves both key tables. Names
// match exactly, case included. A step without the field arrives here as an empty string, matches
// no key and ends in the throw.
template <typename Table>
auto Lookup(const Table& table, const QString& name, const char* what) {
  for (const auto& [key, value] : table) {
    if (name == QLatin1String(key)) return value;
  }
  throw BadSequence(std::string(what) + " \"" + name.toStdString() + "\" is unknown");
}

// The position in kSettingNames is the enum value: "Bpo" stands at index 5 and becomes
// static_cast<Setting>(5). Reordering either side alone would still compile and would drive the
// wrong control.
window::Setting SettingNamed(const QString& name) {
  for (std::size_t k = 0; k < kSettingNames.size(); ++k) {
    if (name == QLatin1String(kSettingNames[k])) return static_cast<window::Setting>(k);
  }
  throw BadSequence("setting \"" + name.toStdString() + "\" is unknown");
}

QString ControlOf(window::Setting setting) {
  // The row's control text is the object name that Control later hands to findChild. It comes as a
  // pointer with a length, so the size is passed along instead of relying on a terminating zero.
  for (const window::SettingRow& row : window::SettingRows()) {
    if (row.setting == setting) return QString::fromUtf8(row.control.data(), static_cast<qsizetype>(row.control.size()));
  }
  throw BadSequence("a setting without a control");
}

// Every key is reported as absent, so nothing stored in a registry can influence the run.
class NoRegistry final : public platform::Registry {
 public:
  std::unique_ptr<platform::RegistryKey> OpenKey(platform::RegistryRoot, std::string_view, std::uint32_t) override {
    return nullptr;
  }
};
class NoFiles final : public platform::FileProbe {
 public:
  bool IsOrdinaryFile(const std::string&) override { return false; }
};
class NoLauncher final : public platform::ProgramLauncher {
 public:
  // Requests to start a program are dropped.
  void Start(const std::string&) override {}
};

// Show returns at once instead of waiting for someone to close a box, which would stall the
// script. Texts are only appended, so main can find a step's messages by comparing the list's
// length before and after it.
class KeptMessages final : public ui::MessageBoxes {
 public:
  void Show(QWidget*, ui::MessageIcon, const QString&, const QString& text) override { shown.push_back(text); }
  std::vector<QString> shown;
};

// Answers with `fileName` once armed; any other showing is a cancel.
class OneAnswerSaveDialog final : public ui::SaveDialog {
 public:
  bool ShowSave() override {
    if (!answer) return false;
    // The exchange empties `answer` as it reads it, so one armed name serves one showing.
    // SaveAndCopy relies on that: an answer still present after the click means the dialog was
    // never asked.
    fileName = *std::exchange(answer, std::nullopt);
    return true;
  }
  std::optional<std::string> answer;
};

// Owns the window together with the services it runs on, and turns script steps into input events.
// Construction either leaves an active window ready for keys or throws StepFailed.
class Runner {
 public:
  Runner(const QString& folder, std::uint64_t firstSeed)
      : templatePath_((folder + "/wav.wav").toStdString()), seed_(firstSeed) {
    // The template has to be on disk before Form1 is given its path. The data holds as many silent
    // bytes as the format has samples per second, which makes a full second when a sample frame is
    // one byte.
    sound::WriteWaveFile(templatePath_, sound::kDefaultWaveFormat,
                         std::vector<std::uint8_t>(sound::kDefaultWaveFormat.samplesPerSec,
                                                   sound::SilenceByte(sound::kDefaultWaveFormat)));
    form_ = std::make_unique<ui::Form1>(ui::Form1Services{
        .openSoundDevice = [this] { return std::make_unique<test_support::LentSoundDevice>(device_); },
        .templatePath = templatePath_,
        .clock = clock_,
        .saveDialog = saveDialog_,
        .messages = messages_,
        .registry = registry_,
        .files = files_,
        .launcher = launcher_});
    if (!form_->Load()) throw StepFailed("the window did not start");
    if (!QTest::qWaitForWindowExposed(form_.get())) throw StepFailed("the window was never shown");
    form_->activateWindow();
    // Shown and active are separate states. Keyboard focus, which Press and RunLockEntry depend
    // on, needs the active one.
    if (!QTest::qWaitForWindowActive(form_.get())) throw StepFailed("the window never became active");
    // The post-increment hands out the current value first: with seedStart 1000 the first draw
    // gets 1000 and the second 1001. The counter is never reset, so an added or removed draw
    // shifts the seed of every later one.
    form_->Recipes()->SetSeedSource([this] { return seed_++; });
    Settle();
  }

  void Take(const QJsonObject& step) {
    const QString kind = step["do"].toString();
    // A missing or non-integer index becomes -1, which the range checks in ClickTemplate and
    // Choose refuse, so it cannot pass for entry 0.
    if (kind == "template") return ClickTemplate(step["index"].toInt(-1));
    if (kind == "choose") return Choose(SettingNamed(step["setting"].toString()), step["index"].toInt(-1));
    if (kind == "switch") return Switch(SettingNamed(step["setting"].toString()), Flag(step, "on"));
    if (kind == "slider") {
      return MoveSlider(SettingNamed(step["setting"].toString()), Lookup(kSliderKeys, step["move"].toString(), "move"));
    }
    if (kind == "lock") return Lock(SettingNamed(step["setting"].toString()), Flag(step, "on"));
    if (kind == "unlockAll") return UnlockAll();
    if (kind == "command") return Press(Lookup(kCommandKeys, step["command"].toString(), "command"));
    if (kind == "paste") {
      if (!step["text"].isString()) throw BadSequence("a paste without its text");
      // This step brings its own text, whereas the "Paste" command uses whatever the clipboard
      // holds, such as the result of an earlier "Copy".
      QGuiApplication::clipboard()->setText(step["text"].toString());
      return Press(Qt::Key_V);
    }
    if (kind == "play") return Click(form_->cmdPlay);
    throw BadSequence("step \"" + kind.toStdString() + "\" is unknown");
  }

  QString RecipeLine() const { return form_->Recipes()->RecipeLine(); }
  const std::vector<QString>& Messages() const { return messages_.shown; }

  // SAVE into `path`, then the recipe line as Ctrl+C copies it.
  QString SaveAndCopy(const QString& path) {
    // The name must be armed before the click, since the dialog asks for it while the click is
    // being handled.
    saveDialog_.answer = path.toStdString();
    Click(form_->Command9);
    if (saveDialog_.answer) throw StepFailed("SAVE never asked for a file name");
    if (!QFile::exists(path)) throw StepFailed("SAVE wrote no file");
    // Without the clearing, text left by an earlier copy or paste step would pass for the result
    // of this Ctrl+C.
    QGuiApplication::clipboard()->clear();
    Press(Qt::Key_C);
    const QString copied = QGuiApplication::clipboard()->text();
    if (copied.isEmpty()) throw StepFailed("Ctrl+C copied nothing");
    return copied;
  }

 private:
  static bool Flag(const QJsonObject& step, const char* key) {
    // toBool alone would read a missing or misspelled field as false and quietly switch something
    // off, so the type is checked first.
    if (!step[key].isBool()) throw BadSequence(std::string("a step without its \"") + key + "\"");
    return step[key].toBool();
  }

  template <typename Widget>
  Widget* Control(window::Setting setting) const {
    // The search is by object name and widget type together, so null also covers a control of
    // another kind, for example a "slider" step that names a check box. That is a mistake in the
    // script, hence BadSequence.
    auto* widget = form_->findChild<Widget*>(ControlOf(setting));
    if (!widget) throw BadSequence("setting " + ControlOf(setting).toStdString() + " is not that kind of control");
    return widget;
  }

  // Lets queued events (a closing menu, a deferred focus) reach the window.
  static void Settle() {
    // Handling one event can post another, so a single pass may leave work queued. The number of
    // passes is fixed, so a longer chain of events would need more.
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
  }

  void Click(QWidget* widget) {
    // Checked up front so that a click the user could not make fails the step instead of passing
    // without effect.
    if (!widget->isVisible() || !widget->isEnabled()) {
      throw StepFailed(widget->objectName().toStdString() + " cannot be clicked");
    }
    QTest::mouseClick(widget, Qt::LeftButton);
    Settle();
  }

  // Where the keys go: the window's focus, once the window has the
  // keyboard again (a list's popup may have taken it).
  QWidget* Focus() {
    if (QApplication::activeWindow() != form_.get()) {
      form_->activateWindow();
      if (!QTest::qWaitForWindowActive(form_.get())) throw StepFailed("the window did not get the keyboard back");
      // Qt's offscreen platform never hands activation back from a closed
      // popup; a window system does.
      if (QApplication::activeWindow() != form_.get()) QApplication::setActiveWindow(form_.get());
    }
    // With no focus widget, or one that belongs to another window, the keys go to the form itself.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == form_.get() ? focus : form_.get();
  }

  // The shortcut with Ctrl, where the keyboard focus is.
  void Press(Qt::Key key) {
    QTest::keyClick(Focus(), key, Qt::ControlModifier);
    Settle();
  }

  void ClickTemplate(int index) {
    // The negative case must be refused before the cast to size_t below, where -1 would turn into
    // a huge index.
    if (index < 0 || index >= static_cast<int>(std::size(render::kSoundTemplates))) {
      throw BadSequence("template " + std::to_string(index) + " does not exist");
    }
    QPushButton* button = form_->TemplateButton(render::kSoundTemplates[static_cast<std::size_t>(index)]);
    if (!button) throw StepFailed("the window has no button for template " + std::to_string(index));
    Click(button);
  }

  // Opens the list with a click, walks to the entry with the arrows and
  // takes it with Return: one choice, as a user makes it.
  void Choose(window::Setting setting, int index) {
    auto* list = Control<QComboBox>(setting);
    if (index < 0 || index >= list->count()) throw BadSequence("entry " + std::to_string(index) + " does not exist");
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) throw StepFailed("the list did not open");
    // Home makes the walk independent of the entry selected before: index 3 is Home and three
    // Downs, whatever was current. The comparison at the end catches a key that did not move
    // exactly one entry.
    QTest::keyClick(view, Qt::Key_Home);
    for (int k = 0; k < index; ++k) QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    if (!QTest::qWaitFor([view] { return !view->isVisible(); }, 2000)) throw StepFailed("the list did not close");
    Settle();
    if (list->currentIndex() != index) throw StepFailed("the list shows another entry");
  }

  // Space on the box with the focus, when it is not as asked already.
  void Switch(window::Setting setting, bool on) {
    auto* box = Control<QCheckBox>(setting);
    // Space toggles, so pressing it on a box already in the wanted state would reverse it.
    if (box->isChecked() == on) return;
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    Settle();
    if (box->isChecked() != on) throw StepFailed("the box did not change");
  }

  void MoveSlider(window::Setting setting, Qt::Key key) {
    auto* bar = Control<ui::ScrollBar>(setting);
    // Unlike Switch, no change is demanded afterwards, because a slider already at its end may
    // have nowhere to go.
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, key);
    Settle();
  }

  // Shift+F10 opens the recipe menu on the focus; the arrows reach the
  // lock submenu and its entry, Return takes it.
  void RunLockEntry(QAction* entry) {
    // The order follows the menus' nesting: the submenu can open only once its entry in the recipe
    // menu is active, and the lock entry can be reached only once the submenu is visible. Return
    // on that entry should close the whole chain, so the last wait watches the outer menu.
    ui::RecipeMenu& recipes = *form_->Recipes();
    QMenu* menu = recipes.Menu();
    QMenu* locks = recipes.LocksMenu();
    QWidget* target = Focus();
    QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) throw StepFailed("the recipe menu did not open");
    WalkTo(*menu, locks->menuAction());
    QTest::keyClick(menu, Qt::Key_Right);
    if (!QTest::qWaitFor([locks] { return locks->isVisible(); }, 2000)) throw StepFailed("the lock menu did not open");
    WalkTo(*locks, entry);
    QTest::keyClick(locks, Qt::Key_Return);
    if (!QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000)) throw StepFailed("the recipe menu stayed open");
    Settle();
  }

  static void WalkTo(QMenu& menu, QAction* entry) {
    // The active entry is compared before each press, so an entry that is already active needs
    // none. The bound allows one press more than there are actions: with 5 actions, six Downs are
    // sent and the seventh check throws, which covers a first press that merely activates the
    // first entry.
    for (qsizetype k = 0; menu.activeAction() != entry; ++k) {
      if (k > menu.actions().size()) throw StepFailed("the arrows never reach " + entry->text().toStdString());
      QTest::keyClick(&menu, Qt::Key_Down);
    }
  }

  void Lock(window::Setting setting, bool on) {
    QAction* entry = form_->Recipes()->LockAction(setting);
    // The entry is a toggle, so a lock already as asked must not be touched.
    if (entry->isChecked() == on) return;
    RunLockEntry(entry);
    // The check mark and the lock set are compared separately, so a menu that shows one state
    // while the model holds another fails the step.
    if (entry->isChecked() != on || form_->Recipes()->Locks().Has(setting) != on) {
      throw StepFailed("the lock did not change");
    }
  }

  void UnlockAll() {
    QAction* entry = nullptr;
    // The entry is recognised by its text, which therefore has to equal window::kUnlockAllText
    // exactly.
    for (QAction* action : form_->Recipes()->LocksMenu()->actions()) {
      if (action->text() == QString::fromUtf8(window::kUnlockAllText.data(),
                                              static_cast<qsizetype>(window::kUnlockAllText.size()))) {
        entry = action;
      }
    }
    if (!entry) throw StepFailed("the lock menu has no entry to unlock all");
    if (!entry->isEnabled()) return;  // nothing is locked
    RunLockEntry(entry);
    if (form_->Recipes()->Locks().Any()) throw StepFailed("a setting stayed locked");
  }

  std::filesystem::path templatePath_;
  std::uint64_t seed_;
  test_support::RecordingSoundDevice device_;
  test_support::FakeClock clock_{std::chrono::seconds(1)};  // every play is let through
  OneAnswerSaveDialog saveDialog_;
  KeptMessages messages_;
  NoRegistry registry_;
  NoFiles files_;
  NoLauncher launcher_;
  // Declared last so that it is destroyed first, while the device, clock and other services handed
  // to it still exist.
  std::unique_ptr<ui::Form1> form_;
};

QJsonObject ReadSequence(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw BadSequence("cannot read " + path.toStdString());
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  // A parse error yields a null document, so this one test refuses both broken JSON and a valid
  // file whose top level is not an object.
  if (!document.isObject()) throw BadSequence(path.toStdString() + ": " + error.errorString().toStdString());
  return document.object();
}

std::uint64_t FirstSeed(const QJsonObject& sequence) {
  bool ok = false;
  // A string carries all 64 bits, while a JSON number read as a double is exact only up to 2^53. A
  // seedStart written as a number gives an empty string here and is refused.
  const std::uint64_t seed = sequence["seedStart"].toString().toULongLong(&ok, 10);
  if (!ok) throw BadSequence("seedStart is not a decimal number in a string");
  return seed;
}

QString Sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw StepFailed("cannot read the saved file");
  return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kivora-window-sequence SEQUENCE.json OUT.json\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  // Style and fonts are set after QApplication exists and before Runner creates the window, so the
  // form is built with them.
  ui::InstallClassicStyle();
  ui::RegisterFontSubstitutions();
  QApplication::setFont(ui::InterfaceFont());
  // Counts finished steps, which makes it the zero-based index of the step in progress for error
  // messages. It is 0 during start-up too, and equals the number of steps once SAVE is reached.
  int done = 0;
  try {
    const QJsonObject sequence = ReadSequence(QString::fromLocal8Bit(argv[1]));
    const QJsonArray steps = sequence["steps"].toArray();
    // Declared before the runner, so the folder is removed only after the window that uses its
    // files is gone.
    QTemporaryDir folder;
    if (!folder.isValid()) throw StepFailed("no temporary folder");
    Runner runner(folder.path(), FirstSeed(sequence));

    QJsonArray lines;
    QJsonArray messages;
    for (const QJsonValue step : steps) {
      // If two messages exist already and the step opens one, `before` is 2 and only index 2 is
      // recorded under this step. Messages from start-up or from the closing SAVE belong to no
      // step and are not written.
      const std::size_t before = runner.Messages().size();
      runner.Take(step.toObject());
      lines.append(runner.RecipeLine());
      for (std::size_t k = before; k < runner.Messages().size(); ++k) {
        messages.append(QJsonObject{{"step", done}, {"text", runner.Messages()[k]}});
      }
      ++done;
    }
    const QString saved = folder.filePath("saved.wav");
    const QString recipe = runner.SaveAndCopy(saved);
    const QJsonObject out{{"recipe", recipe}, {"save", Sha256Of(saved)}, {"steps", lines}, {"messages", messages}};
    QFile file(QString::fromLocal8Bit(argv[2]));
    // Output is opened only after every step and the save succeeded, so a failed run leaves an
    // existing OUT file untouched. The flush is part of the test because writes are buffered and a
    // full disk may show up only there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(out).toJson(QJsonDocument::Indented)) < 0 || !file.flush()) {
      std::fprintf(stderr, "kivora-window-sequence: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const BadSequence& error) {
    std::fprintf(stderr, "kivora-window-sequence: step %d: %s\n", done, error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kivora-window-sequence: step %d: %s\n", done, error.what());
    return 1;
  }
  return 0;
}
