// frmAbout: the modal About box. Made afresh for every opening; its texts are
// built from the resources when it opens, so nothing carries over.
#pragma once

#include <QDialog>

#include "platform/program_start.h"
#include "platform/registry.h"
#include "ui/messages.h"

class QLabel;
class QPushButton;

namespace kivora::ui {

struct SysInfoServices {
  platform::Registry& registry;
  platform::FileProbe& files;
  platform::ProgramLauncher& launcher;
};

// The texts an opening sets: the caption (title and "のﾊﾞｰｼﾞｮﾝ情報"), the
// version line and the description (its design text, a space, string 101).
QString AboutCaption();
QString AboutVersionLine();
QString AboutDescription(const QString& designText);

class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  AboutDialog(QWidget* parent, SysInfoServices sysInfo, MessageBoxes& messages);

  QLabel* lblTitle;
  QLabel* lblVersion;
  QLabel* lblDescription;
  QLabel* lblDisclaimer;
  QLabel* picIcon;
  QPushButton* cmdOK;
  QPushButton* cmdSysInfo;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Form_Load();
  void cmdSysInfo_Click();

  SysInfoServices sysInfo_;
  MessageBoxes& messages_;
};

}  // namespace kivora::ui
