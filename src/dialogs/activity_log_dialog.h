#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QString>

// Shows a log read-only, scrolled to its end, with OK and Save. Save closes the dialog with save_clicked set;
// the caller then asks for a file and writes the text. Following a live log is not part of this build.
class ActivityLogDialog : public QDialog {
  Q_OBJECT

 public:
  ActivityLogDialog(QWidget* parent, const QString& activity_log, const QString& title = QStringLiteral("Activity Log"),
                    bool live_logs_enabled = false);

  bool save_clicked = false;
  QPlainTextEdit* text_edit = nullptr;
};
