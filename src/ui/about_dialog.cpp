/*
 * Builds a fixed-size modal box from a table of named controls measured in twips. The constructor
 * makes each widget from its table row, wires the buttons, then fills in the texts and centres the
 * box, in that order because the texts are written into labels that must already exist. The system
 * information button goes out through the services handed in, and a failed start comes back as a
 * message box. The separator lines are not widgets: they are painted at each repaint.
 */
#include "ui/about_dialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "platform/sys_info.h"
#include "resources/strings.h"
#include "resources/version.h"
#include "ui/keyboard.h"
#include "ui/layout.h"
#include "ui/look.h"
#include "ui/texts.h"
#include "window/sentences.h"

namespace kivora::ui {

namespace {

// The name must be in the layout: a miss runs into Q_UNREACHABLE, which is undefined behaviour in
// a release build, not an error the caller can test.
const ControlLayout& Find(std::string_view name) {
  for (const ControlLayout& control : AboutLayout()) {
    if (control.name == name) return control;
  }
  Q_UNREACHABLE();
}

// The object name is the layout name, so findChild can look the widget up by it. The parent owns
// the result and deletes it.
template <typename Widget>
Widget* Make(QWidget* parent, std::string_view name) {
  const ControlLayout& layout = Find(name);
  auto* widget = new Widget(ToQString(layout.caption), parent);
  widget->setObjectName(ToQString(name));
  widget->setGeometry(TwipsToPixels(layout.left, layout.top, layout.width, layout.height));
  return widget;
}

void BlackText(QLabel* label) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
}

}  // namespace

// The services and the message boxes are kept by reference, so they must outlive the dialog.
AboutDialog::AboutDialog(QWidget* parent, SysInfoServices sysInfo, MessageBoxes& messages)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      sysInfo_(sysInfo),
      messages_(messages) {
  setObjectName("frmAbout");
  setModal(true);
  // Closing only hides the box; deleting it is left to its owner.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(TwipsToPixels(kAboutClientWidth), TwipsToPixels(kAboutClientHeight));

  picIcon = Make<QLabel>(this, "picIcon");
  picIcon->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);  // the icon and its border fill the box
  picIcon->setAlignment(Qt::AlignCenter);
  picIcon->setPixmap(ApplicationIconPixmap());
  lblTitle = Make<QLabel>(this, "lblTitle");
  BlackText(lblTitle);
  lblVersion = Make<QLabel>(this, "lblVersion");
  lblDescription = Make<QLabel>(this, "lblDescription");
  lblDescription->setWordWrap(true);
  lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  BlackText(lblDescription);
  lblDisclaimer = Make<QLabel>(this, "lblDisclaimer");
  lblDisclaimer->setWordWrap(true);
  lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  BlackText(lblDisclaimer);
  cmdOK = Make<QPushButton>(this, "cmdOK");
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  cmdSysInfo = Make<QPushButton>(this, "cmdSysInfo");  // "&S" gives Alt+S
  // With autoDefault on, this button would take over as the default from OK whenever it had the
  // focus.
  cmdSysInfo->setAutoDefault(false);

  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdSysInfo, &QPushButton::clicked, this, &AboutDialog::cmdSysInfo_Click);
  PressFocusedButtonOnReturn(*this);

  Form_Load();
  // For a 1920x1040 area and a 400x300 box, (959, 519) - (199, 149) puts the corner at (760, 370).
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

QString AboutCaption() { return QString::fromStdString(window::AboutCaption()); }

QString AboutVersionLine() { return QString::fromStdString(window::AboutVersionLine()); }

QString AboutDescription(const QString& designText) {
  return QString::fromStdString(window::AboutDescription(designText.toStdString()));
}

void AboutDialog::Form_Load() {
  setWindowTitle(AboutCaption());
  lblVersion->setText(AboutVersionLine());
  lblTitle->setText(ToQString(resources::kAppTitle));
  // Reads the design text the label was made with and overwrites it, so a second call would extend
  // the finished text again.
  lblDescription->setText(AboutDescription(lblDescription->text()));
  // Readers say a dialog's loose labels only when they hold three words
  // between spaces, which Japanese does not; its description they say as it
  // opens.
  QString spoken;
  for (const QLabel* label : {lblTitle, lblVersion, lblDescription, lblDisclaimer}) {
    const QString text = label->text().trimmed();
    // "A" and "B！" become "A。B！ "; the final trim drops a trailing space.
    spoken += text + (text.endsWith(QChar(u'！')) ? " " : "。");
  }
  setAccessibleDescription(spoken.trimmed());
}

void AboutDialog::cmdSysInfo_Click() {
  if (!platform::StartSysInfo(sysInfo_.registry, sysInfo_.files, sysInfo_.launcher)) {
    messages_.Show(this, MessageIcon::None, ToQString(resources::kAppTitle), ToQString(kSysInfoUnavailableText));
  }
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
  // OK is the cancel button too: Esc presses it rather than rejecting.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    cmdOK->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void AboutDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Without a window manager nothing would hand the box the keyboard, and
  // Enter, Esc and Alt+S would go nowhere.
  activateWindow();
}

void AboutDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  for (const SeparatorLine& line : AboutLines()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(line.red, line.green, line.blue));
    // Both ends count: pixels 6 to 300 give a width of 295. The thickness is used as it stands,
    // not converted from twips.
    const int x1 = TwipsToPixels(line.x1);
    const int x2 = TwipsToPixels(line.x2);
    painter.drawRect(x1, TwipsToPixels(line.y1), x2 - x1 + 1, line.width);
  }
}

}  // namespace kivora::ui
