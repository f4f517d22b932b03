/*
 * Follows a build by polling: a timer asks the status callback for the summary and the log, and a
 * text box is rewritten only when its text has changed. The constructor polls once itself, so the
 * boxes need not wait for the first tick. Abort and the log folder button set a flag and accept
 * the dialog, which leaves the action to the caller, whereas saving the log happens here and keeps
 * the dialog open. Polling stops as soon as the dialog closes.
 */
#include "dialogs/model_status_dialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QScrollBar>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/os_helper.h"

using namespace tavrixcore;

namespace {

// Sets a new non-empty text that differs from the shown one and scrolls to its end; answers whether it did.
bool replace_if_new(QPlainTextEdit* box, QString& current, const QString& text) {
  // An empty answer keeps the last text on display. Skipping an unchanged text keeps the user's
  // scroll position and selection, which setPlainText would reset.
  if (text.isEmpty() || text == current) return false;
  current = text;
  box->setPlainText(text);
  // Read after the text is set, because the scroll range grows with the new content.
  box->verticalScrollBar()->setSliderPosition(box->verticalScrollBar()->maximum());
  return true;
}

// The log is text a worker sent: only a name that says it is text is handed to the default application.
bool opens_as_text(const QString& path) {
  // Lower-casing lets a name such as "Build.LOG" count as text too.
  const QString lower = path.toLower();
  return lower.endsWith(QStringLiteral(".log")) || lower.endsWith(QStringLiteral(".txt"));
}

}  // namespace

ModelStatusDialog::ModelStatusDialog(QWidget* parent, StatusHandler handler) : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().model_icon());
  // Has to be stored before the first poll below, which calls it unconditionally; the caller must
  // therefore pass a callable handler.
  get_current_model_build_status_handler = std::move(handler);
  current_summary.clear();
  current_details.clear();
  saving_logs = false;
  _on_update_text_edits_timer();
  abort_requested = false;
  connect(ui.abort_button, &QPushButton::clicked, this, [this] { _on_abort_button(); });
  open_log_folder_requested = false;
  connect(ui.open_log_folder_button, &QPushButton::clicked, this, [this] { _on_open_log_folder_button(); });
  connect(ui.save_logs_button, &QPushButton::clicked, this, [this] { _on_save_logs_button(); });
  // These two buttons belong to the second tab. currentChanged reports changes only, so the state
  // for the first tab is set by hand.
  ui.open_log_folder_button->hide();
  ui.save_logs_button->hide();
  change_font_size(ui.summary_text_edit, {.increment_size = 1});
  connect(ui.tab_holder, &QTabWidget::currentChanged, this, [this] { _on_tab_holder_changed(); });
  connect(&_update_text_edits_timer, &QTimer::timeout, this, [this] { _on_update_text_edits_timer(); });
  _update_text_edits_timer.start(AppDef::MODEL_DETAILS_DIALOG_REFRESH_INTERVAL_MSEC);
}

// Stopping a stopped timer does nothing, so closeEvent and done may both call this during one
// close.
void ModelStatusDialog::stop_timer() { _update_text_edits_timer.stop(); }

void ModelStatusDialog::closeEvent(QCloseEvent* event) {
  stop_timer();
  TVXDialog::closeEvent(event);
}

void ModelStatusDialog::done(int r) {
  stop_timer();  // every way of closing: OK, Abort, Escape, reject() from the worksheet
  TVXDialog::done(r);
}

void ModelStatusDialog::_on_update_text_edits_timer() {
  const auto [summary, details] = get_current_model_build_status_handler();
  replace_if_new(ui.summary_text_edit, current_summary, summary);
  replace_if_new(ui.details_text_edit, current_details, details);
}

void ModelStatusDialog::_on_tab_holder_changed() {
  const int index = ui.tab_holder->currentIndex();
  if (index == 0) {
    ui.open_log_folder_button->hide();
    ui.save_logs_button->hide();
  } else if (index == 1) {
    ui.open_log_folder_button->show();
    ui.save_logs_button->show();
  } else {
    logger().error(QStringLiteral("Unknown tab id"));
  }
}

void ModelStatusDialog::_on_abort_button() {
  // Set before accept(), so the flag is already in place when exec() returns to the caller.
  abort_requested = true;
  accept();
}

void ModelStatusDialog::_on_open_log_folder_button() {
  open_log_folder_requested = true;
  accept();
}

void ModelStatusDialog::_on_save_logs_button() {
  saving_logs = true;
  // Clears the flag on every way out of this method: a cancelled choice, a thrown error and the
  // normal end.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{saving_logs};
  const QString caption = QStringLiteral("Save Log File");
  const QString start = QDir(session_state().last_used_folder).filePath(QStringLiteral("model_build.log"));
  const QString filter = QStringLiteral("Log (*.log)");
  const QString path = get_save_file_name ? get_save_file_name(this, caption, start, filter)
                                          : QFileDialog::getSaveFileName(this, caption, start, filter);
  if (path.isEmpty()) return;
  session_state().last_used_folder = QFileInfo(path).path();
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves an existing log as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) throw Error(path + QStringLiteral(": ") + file.errorString());
  // Taken after the file choice, so log text that arrived while the file dialog was open is
  // included.
  const QByteArray bytes = current_details.toUtf8();
  // A short write ends the test before commit() is reached, and the uncommitted data is discarded.
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw Error(path + QStringLiteral(": ") + file.errorString());
  // A file with another ending is saved all the same, but is reported without being opened.
  if (!opens_as_text(path)) {
    alert_box.information(QStringLiteral("Model build log saved to : ") + path);
    return;
  }
  try {
    if (open_file)
      open_file(path);
    else
      OSHelper::open_file(path);
  } catch (const std::exception&) {
    return;  // the file is written; failing to open it is not reported
  }
  alert_box.information(QStringLiteral("Model build log saved to : ") + path + QStringLiteral("\n\nOpening file."));
}
