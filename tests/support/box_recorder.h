#pragma once

#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/msg_box.h"

namespace tavrix_test {

// What one message box showed.
struct ShownBox {
  QString title;
  QString text;
  QString details;
  Qt::TextFormat text_format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QPixmap pixmap;           // the icon pixmap, own or standard
  bool has_pixmap = false;  // an own pixmap in place of a standard icon
  bool has_checkbox = false;
  QString checkbox_text;
  Qt::WindowModality modality = Qt::NonModal;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  bool on_gui_thread = true;
  bool closed_unanswered = false;  // the box went (deleted) while it waited for its answer

  QString titled(const QString& sep) const { return title + sep + text; }
};

// Stands in for every message box while it lives: records each box and answers it, then restores the hook it
// replaced. The answer is the first of `answers` (taken), else `decide` when set, else `answer`; its button is
// clicked when the box has it (NoButton clicks nothing, as closing the box would).
class BoxRecorder {
 public:
  explicit BoxRecorder(QMessageBox::StandardButton answer = QMessageBox::NoButton);
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  QStringList texts() const;
  QStringList titles() const;
  QStringList details() const;
  // "title<sep>text" of each box.
  QStringList titled(const QString& sep) const;
  // "text<sep>details" of each box.
  QStringList with_details(const QString& sep) const;
  QList<QMessageBox::StandardButton> default_buttons() const;
  // Forgets the boxes seen so far (answers left stay queued).
  void clear() { boxes.clear(); }
  // Takes the oldest (newest) box seen; an empty one when none is left.
  ShownBox take_first() { return boxes.isEmpty() ? ShownBox() : boxes.takeFirst(); }
  ShownBox take_last() { return boxes.isEmpty() ? ShownBox() : boxes.takeLast(); }

  QList<ShownBox> boxes;
  QList<QMessageBox::StandardButton> answers;
  QMessageBox::StandardButton answer;
  std::function<QMessageBox::StandardButton(QMessageBox& box)> decide;
  bool tick_checkbox = false;
  // Runs while the box is up, before it is answered. A box deleted meanwhile is marked closed_unanswered and
  // answered with NoButton.
  std::function<void(QMessageBox& box)> on_box;

 private:
  int _exec(QMessageBox& box);

  MsgBox::ExecHook _previous;
};

}  // namespace tavrix_test
