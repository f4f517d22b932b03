#include "dialogs/activity_log_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

ActivityLogDialog::ActivityLogDialog(QWidget* parent, const QString& activity_log, const QString& title,
                                     bool /*live_logs_enabled*/)
    : QDialog(parent) {
  setObjectName(QStringLiteral("activity_log_dialog"));
  setWindowTitle(title);
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  text_edit = new QPlainTextEdit(this);
  text_edit->setObjectName(QStringLiteral("activity_log_text"));
  text_edit->setReadOnly(true);
  text_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_edit->setPlainText(activity_log);
  text_edit->verticalScrollBar()->setValue(text_edit->verticalScrollBar()->maximum());
  layout->addWidget(text_edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Save, this);
  buttons->setObjectName(QStringLiteral("activity_log_buttons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this, [this] {
    save_clicked = true;
    accept();
  });
  layout->addWidget(buttons);
}
