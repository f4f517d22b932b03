/*
 * Builds modal message boxes, runs them and reports what the user clicked. The public message
 * methods all go through _show, which has _create_alert_box build the box, lets question adjust it
 * and then blocks in exec or in the test hook. The box and its check box stay reachable through
 * _q_alert_box and _additional_question_checkbox until the next build, so question and
 * additional_question_reply can read the answer after the box has closed. Exceptions raised on the
 * way are caught in the public methods and written to standard error with the original text.
 */
#include "foundation/msg_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "foundation/error_text.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/os_helper.h"

namespace {

// One hook for the whole process, in a function-local static so that it exists before its first
// use. It is returned by reference because set_exec_hook swaps it in place; while it is empty,
// _show runs the box with exec.
MsgBox::ExecHook& exec_hook() {
  static MsgBox::ExecHook hook;
  return hook;
}

// The length limits count code points, not UTF-16 units: "a", an emoji stored as a surrogate pair
// and "b" have size 4 but count as 3. A lone surrogate counts as one.
int code_point_count(const QString& text) {
  int count = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++count;
  }
  return count;
}

// The first n code points of text, never splitting a surrogate pair.
QString left_code_points(const QString& text, int n) {
  // i walks UTF-16 units while count walks code points. For "a", an emoji pair and "b" with n = 2,
  // i goes 0, 1, 3 and left(3) keeps the pair whole. If n is larger than the text, i stops at
  // text.size() and the whole text comes back.
  int i = 0;
  for (int count = 0; i < text.size() && count < n; ++count) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++i;
  }
  return text.left(i);
}

// No value means no usable picture, and _create_alert_box then takes a standard icon. The
// application check comes first because a QPixmap needs an existing QGuiApplication.
std::optional<QPixmap> load_pixmap(const QString& path) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  QPixmap pixmap(path);
  if (pixmap.isNull() || pixmap.width() == 0) return std::nullopt;
  return pixmap;
}

QString current_error_text(const std::exception& e) {
  if (const auto* err = dynamic_cast<const tavrixcore::Error*>(&e))
    return err->type_name() + QStringLiteral(": ") + err->message();
  return QString::fromUtf8(e.what());
}

}  // namespace

// Pictures are loaded once, here: an object built before the QGuiApplication exists gets none, and
// its boxes fall back to standard icons.
MsgBox::MsgBox(QWidget* parent_widget) : parent(parent_widget) {
  // Each picture on its own: one that does not load leaves the others alone.
  success_pixmap = load_pixmap(QStringLiteral(":/rc/img/toolbar/checked.png"));
  err_pixmap = load_pixmap(QStringLiteral(":/rc/img/error.png"));
  warning_pixmap = load_pixmap(QStringLiteral(":/rc/img/error.png"));
  question_pixmap = load_pixmap(QStringLiteral(":/rc/img/question.png"));
  information_pixmap = load_pixmap(QStringLiteral(":/rc/img/information.png"));
}

// When the parent widget has already destroyed the box, the QPointer is null and nothing is
// released twice.
MsgBox::~MsgBox() {
  // deleteLater: the box may still be inside its own exec loop.
  if (_q_alert_box) _q_alert_box->deleteLater();
}

// The swap affects every MsgBox in the process, not one instance. Passing the returned hook back
// undoes the change; passing an empty one restores the normal exec.
MsgBox::ExecHook MsgBox::set_exec_hook(ExecHook hook) { return std::exchange(exec_hook(), std::move(hook)); }

// Also false when the last box had no extra question or has been destroyed, since the QPointer is
// null then. Read it before the next message from the same object, because building a box resets
// the pointer.
bool MsgBox::additional_question_reply() const {
  return _additional_question_checkbox && _additional_question_checkbox->isChecked();
}

// Last resort when a box could not be shown: the message and details go out along with the reason,
// so the text meant for the user still appears somewhere.
void MsgBox::_write_failure(const char* intro, const QString& reason, const QString& msg, const QString& details) {
  const QString line = QString::fromUtf8(intro) + reason + QStringLiteral(".\n\nOriginal Message: ") + msg +
                       QStringLiteral("\nDetails: ") + details + QLatin1Char('\n');
  std::fputs(line.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

// Fetching the traceback may itself throw. Both handlers turn that into a line of text, because an
// exception leaving here would make error and warning skip _show and the user would see no box.
QString MsgBox::_add_exc_info(const QString& details) {
  try {
    return details + QStringLiteral("Exception traceback:\n") + tavrixcore::Err::get_err_traceback();
  } catch (const std::exception& e) {
    return details + QStringLiteral("Could not receive error details. ") + QString::fromUtf8(e.what());
  } catch (...) {
    return details + QStringLiteral("Could not receive error details. Unknown error");
  }
}

int MsgBox::_show(MsgBoxType alert_box_type, QString msg, QString details, const QString& title,
                  const std::optional<QString>& additional_question, const QString& custom_pixmap_resource,
                  const std::function<void(QMessageBox&)>& prepare) {
  _create_alert_box(alert_box_type, msg, details, title, additional_question, custom_pixmap_resource);
  // _create_alert_box leaves the pointer null when there is no QApplication. Throwing here sends
  // the public methods to their handlers, which is how question comes to return nullopt instead of
  // NoButton.
  if (!_q_alert_box) throw std::runtime_error("no application object to show the message box in");
  if (prepare) prepare(*_q_alert_box);
  const QPointer<QMessageBox> box = _q_alert_box;
  const int rc = exec_hook() ? exec_hook()(*box) : box->exec();
  // A box still waiting beneath this one comes back on top once the caller has acted on the answer, so a
  // window raised meanwhile (a tab opened, the window manager's choice) cannot hide it.
  QTimer::singleShot(0, [] {
    // Runs on a later pass of the event loop and captures nothing, so it does not depend on this
    // MsgBox still existing.
    if (QWidget* waiting = QApplication::activeModalWidget()) {
      waiting->raise();
      waiting->activateWindow();
    }
  });
  return rc;
}

// A failed display does not reach the caller, who carries on as if the box had been closed. The
// exec result is dropped; a tick in the extra check box is read through additional_question_reply.
void MsgBox::success(const QString& msg, const QString& details, const QString& title,
                     const std::optional<QString>& additional_question, const QString& custom_pixmap_resource) {
  try {
    _show(MsgBoxType::SUCCESS, msg, details, title, additional_question, custom_pixmap_resource);
  } catch (const std::exception& e) {
    _write_failure("Error occurred while displaying success message. ", current_error_text(e), msg, details);
  } catch (...) {
    _write_failure("Error occurred while displaying success message. ", QStringLiteral("unknown error"), msg, details);
  }
}

void MsgBox::information(const QString& msg, const QString& details, const QString& title,
                         const std::optional<QString>& additional_question, const QString& custom_pixmap_resource) {
  try {
    _show(MsgBoxType::INFO, msg, details, title, additional_question, custom_pixmap_resource);
  } catch (const std::exception& e) {
    _write_failure("Error occurred while displaying info message. ", current_error_text(e), msg, details);
  } catch (...) {
    _write_failure("Error occurred while displaying info message. ", QStringLiteral("unknown error"), msg, details);
  }
}

void MsgBox::error(const QString& msg_in, const QString& details_in, const QString& title,
                   const std::optional<QString>& additional_question, bool exc_info, [[maybe_unused]] bool user_error,
                   const QString& custom_pixmap_resource) {
  // The copies are declared outside the try so that the handlers can print them, including a
  // traceback added before the display failed.
  QString msg = msg_in;
  QString details = details_in;
  try {
    // The first line is the caller's, which names the cause: no generic heading goes above it.
    if (exc_info) details = _add_exc_info(details);
    _show(MsgBoxType::ERROR, msg, details, title, additional_question, custom_pixmap_resource);
  } catch (const std::exception& e) {
    _write_failure("Error occurred while displaying error message. ", current_error_text(e), msg, details);
  } catch (...) {
    _write_failure("Error occurred while displaying error message. ", QStringLiteral("unknown error"), msg, details);
  }
}

void MsgBox::warning(const QString& msg, const QString& details_in, const QString& title,
                     const std::optional<QString>& additional_question, bool exc_info,
                     const QString& custom_pixmap_resource) {
  QString details = details_in;
  try {
    if (exc_info) details = _add_exc_info(details);
    _show(MsgBoxType::WARN, msg, details, title, additional_question, custom_pixmap_resource);
  } catch (const std::exception& e) {
    _write_failure("Error occurred while displaying warning message. ", current_error_text(e), msg, details);
  } catch (...) {
    _write_failure("Error occurred while displaying warning message. ", QStringLiteral("unknown error"), msg, details);
  }
}

std::optional<QMessageBox::StandardButton> MsgBox::question(
    const QString& msg, const QString& details, const QString& title, const std::optional<QString>& additional_question,
    QMessageBox::StandardButtons buttons, std::optional<QMessageBox::StandardButton> default_button,
    const QString& custom_pixmap_resource, const QList<std::pair<QMessageBox::StandardButton, QString>>& button_texts) {
  try {
    _show(MsgBoxType::QUESTION, msg, details, title, additional_question, custom_pixmap_resource,
          [&](QMessageBox& box) {
            // Without buttons Qt would add a lone OK when showing; have it from the start.
            box.setStandardButtons(buttons != QMessageBox::StandardButtons() ? buttons : QMessageBox::Ok);
            // The default and the labels are looked up among the buttons in the box, so both steps
            // must follow setStandardButtons. A default or label for a button that is not there
            // has no effect.
            if (default_button) box.setDefaultButton(*default_button);
            for (const auto& [button, text] : button_texts)
              if (QAbstractButton* b = box.button(button)) b->setText(text);
          });
    // If the parent is destroyed while the box is open, the box goes with it and the QPointer is
    // null; that counts as no button clicked.
    if (!_q_alert_box) return QMessageBox::NoButton;
    // The answer comes from the clicked button and not from the exec result, so a hook that clicks
    // a button gets the same answer whatever number it returns.
    QAbstractButton* clicked = _q_alert_box->clickedButton();
    return clicked ? _q_alert_box->standardButton(clicked) : QMessageBox::NoButton;
  } catch (const std::exception& e) {
    _write_failure("Error occurred while displaying question message. ", current_error_text(e), msg, details);
  } catch (...) {
    _write_failure("Error occurred while displaying question message. ", QStringLiteral("unknown error"), msg, details);
  }
  return std::nullopt;
}

// Builds the box without showing it. msg and details are taken by value because they are reworked
// here before they reach the box.
void MsgBox::_create_alert_box(MsgBoxType alert_box_type, QString msg, QString details, const QString& title,
                               const std::optional<QString>& additional_question,
                               const QString& custom_pixmap_resource) {
  // Deletion happens later, so both pointers are cleared now. Otherwise the early return below
  // would leave the old box in place, and _show would run it again with its old text and tick.
  if (_q_alert_box) _q_alert_box->deleteLater();
  _q_alert_box = nullptr;
  _additional_question_checkbox = nullptr;

  // Widgets need a QApplication; a bare QCoreApplication is not enough.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QString text = QStringLiteral("Error occurred. ") + msg + QLatin1Char('\n');
    if (!details.isEmpty()) text += QStringLiteral("Details: ") + details + QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    return;
  }

  auto* box = new QMessageBox(parent.data());  // owned by parent, or released by this service
  _q_alert_box = box;
  // WindowModal blocks the parent's window chain. When another modal window is already open, which
  // need not belong to that chain, the box has to block the whole application to come before it.
  box->setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::WindowModal);

  if (additional_question) {
    // The check box is a child of the box, so they are destroyed together and the QPointer turns
    // null with them.
    auto* check = new QCheckBox(*additional_question, box);
    _additional_question_checkbox = check;
    box->setCheckBox(check);
  }

  if (const auto pixmap = _get_pixmap(alert_box_type, custom_pixmap_resource))
    box->setIconPixmap(*pixmap);
  else
    box->setIcon(_get_default_icon(alert_box_type));

  // Must come before the details are set, because the full text moves there. A message of 620 code
  // points shows its first 500 and the dots, and the details open with all 620; one of exactly 500
  // stays whole.
  if (code_point_count(msg) > MAX_MSG_LEN) {
    details = msg + QStringLiteral("\n\n") + details;
    msg = left_code_points(msg, MAX_MSG_LEN) + QStringLiteral("...\n...");
  }

  box->setWindowTitle(title.isEmpty() ? _get_default_title(alert_box_type) : title);
  // The text is converted after the cut, so the limit applies to the source text and the cut
  // cannot fall inside an HTML tag.
  if (error_text::has_caret_pair(msg)) {
    box->setTextFormat(Qt::RichText);
    box->setText(error_text::to_html(msg));
  } else {
    box->setText(msg);
  }

  // Detailed text gives a QMessageBox its details button, so empty details leave it out. An
  // overlong message moved here above is subject to the macOS cut as well.
  if (!details.isEmpty()) {
    try {
      details = _cut_details(details, tavrixcore::OSHelper::is_mac());
    } catch (...) {
      // the details stay whole
    }
    box->setDetailedText(details);
  }
}

// On macOS, 250 code points become the first 200 plus the trailer, which is not counted in the
// limit. Details of 200 or fewer come back unchanged, as do all details on other platforms.
QString MsgBox::_cut_details(const QString& details, bool is_mac) {
  if (!is_mac || code_point_count(details) <= MAC_MAX_DETAILS_LEN) return details;
  return left_code_points(details, MAC_MAX_DETAILS_LEN) + QStringLiteral(" ...\n\nSee more in logs");
}

// A failed load clears custom_pixmap, so the picture of an earlier message cannot turn up in this
// one.
void MsgBox::_update_custom_pixmap(const QString& custom_pixmap_resource) {
  try {
    custom_pixmap = load_pixmap(custom_pixmap_resource);
  } catch (...) {
    custom_pixmap = std::nullopt;
  }
}

// A custom path takes precedence even when it fails to load: the result is then no value and leads
// to the standard icon, not to the picture of the message type.
std::optional<QPixmap> MsgBox::_get_pixmap(MsgBoxType alert_box_type, const QString& custom_pixmap_resource) {
  if (!custom_pixmap_resource.isEmpty()) {
    _update_custom_pixmap(custom_pixmap_resource);
    return custom_pixmap;
  }
  // Without a default case, compilers that check enum switches can point out a MsgBoxType added
  // later. The return after the switch covers values outside the enum.
  switch (alert_box_type) {
    case MsgBoxType::INFO:
      return information_pixmap;
    case MsgBoxType::ERROR:
      return err_pixmap;
    case MsgBoxType::WARN:
      return warning_pixmap;
    case MsgBoxType::SUCCESS:
      return success_pixmap;
    case MsgBoxType::QUESTION:
      return question_pixmap;
  }
  return std::nullopt;
}

QString MsgBox::_get_default_title(MsgBoxType alert_box_type) {
  switch (alert_box_type) {
    case MsgBoxType::INFO:
      return QStringLiteral("Info");
    case MsgBoxType::ERROR:
      return QStringLiteral("Error");
    case MsgBoxType::WARN:
      return QStringLiteral("Warning");
    case MsgBoxType::SUCCESS:
      return QStringLiteral("Success");
    case MsgBoxType::QUESTION:
      return QStringLiteral("Question");
  }
  return QStringLiteral("Info");
}

// Errors share an icon with warnings, and successes with information, so when pictures are missing
// it is the title that tells these kinds apart.
QMessageBox::Icon MsgBox::_get_default_icon(MsgBoxType alert_box_type) {
  switch (alert_box_type) {
    case MsgBoxType::INFO:
      return QMessageBox::Information;
    case MsgBoxType::ERROR:
    case MsgBoxType::WARN:
      return QMessageBox::Warning;
    case MsgBoxType::SUCCESS:
      return QMessageBox::Information;
    case MsgBoxType::QUESTION:
      return QMessageBox::Question;
  }
  return QMessageBox::Information;
}
