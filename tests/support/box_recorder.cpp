/*
 * Swaps the hook MsgBox runs its boxes through for one that copies what a box shows into a
 * ShownBox and then answers it. The constructor keeps the hook it replaced and the destructor puts
 * it back, so recorders that overlap must end in the reverse order of their start. Within one box
 * the order is fixed: record, on_box, tick the checkbox, choose, click. The list methods read
 * boxes as it stands, so a box taken or cleared no longer shows up in them.
 */
#include "support/box_recorder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QThread>

namespace tavrix_test {

BoxRecorder::BoxRecorder(QMessageBox::StandardButton answer) : answer(answer) {
  _previous = MsgBox::set_exec_hook([this](QMessageBox& box) { return _exec(box); });
}

BoxRecorder::~BoxRecorder() { MsgBox::set_exec_hook(std::move(_previous)); }

int BoxRecorder::_exec(QMessageBox& box) {
  ShownBox shown;
  shown.title = box.windowTitle();
  shown.text = box.text();
  shown.details = box.detailedText();
  shown.text_format = box.textFormat();
  shown.icon = box.icon();
  shown.pixmap = box.iconPixmap();
  shown.has_pixmap = box.icon() == QMessageBox::NoIcon && !shown.pixmap.isNull();
  shown.has_checkbox = box.checkBox() != nullptr;
  shown.checkbox_text = box.checkBox() ? box.checkBox()->text() : QString();
  shown.modality = box.windowModality();
  shown.buttons = box.standardButtons();
  shown.default_button = box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
  shown.on_gui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
  // Appended before on_box runs, so on_box finds the current box last in boxes.
  boxes << shown;
  const qsizetype at = boxes.size() - 1;
  // on_box may delete the box; the QPointer then turns null, while the reference would dangle.
  const QPointer<QMessageBox> alive(&box);
  if (on_box) on_box(box);
  if (!alive) {
    if (at < boxes.size()) boxes[at].closed_unanswered = true;
    // Leaves before answers is touched, so a queued answer stays for the next box.
    return int(QMessageBox::NoButton);
  }
  if (tick_checkbox && box.checkBox()) box.checkBox()->setChecked(true);
  QMessageBox::StandardButton chosen = answer;
  if (!answers.isEmpty())
    chosen = answers.takeFirst();
  else if (decide)
    chosen = decide(box);
  // A box without the chosen button gets no click, yet the choice is still returned.
  if (QAbstractButton* b = box.button(chosen)) b->click();
  return int(chosen);
}

QStringList BoxRecorder::texts() const {
  QStringList out;
  for (const ShownBox& b : boxes) out << b.text;
  return out;
}

QStringList BoxRecorder::titles() const {
  QStringList out;
  for (const ShownBox& b : boxes) out << b.title;
  return out;
}

QStringList BoxRecorder::details() const {
  QStringList out;
  for (const ShownBox& b : boxes) out << b.details;
  return out;
}

QStringList BoxRecorder::titled(const QString& sep) const {
  QStringList out;
  for (const ShownBox& b : boxes) out << b.titled(sep);
  return out;
}

QStringList BoxRecorder::with_details(const QString& sep) const {
  QStringList out;
  for (const ShownBox& b : boxes) out << b.text + sep + b.details;
  return out;
}

QList<QMessageBox::StandardButton> BoxRecorder::default_buttons() const {
  QList<QMessageBox::StandardButton> out;
  for (const ShownBox& b : boxes) out << b.default_button;
  return out;
}

}  // namespace tavrix_test
