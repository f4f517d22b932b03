// The worksheet's activity pane and activity log: showing, filtering and refreshing the pane, a new comment,
// copying a bubble's selected text, and the Logs command with its save.
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include "foundation/notifier.h"
#include "worksheet/ws_colab_msg_widget.h"
#include "worksheet/ws_colab_widget.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

// These methods show and refresh the activity pane, copy selected text out of it, and write the
// activity log to disk. Changes of pane visibility come first and the refresh after them, because
// the refresh does nothing while the pane is hidden. Opening the log shows its plain text, and
// only an accepted log dialog leads on to the file dialog and the save.
void WSTab::on_activity(ColabTask task, bool force_to_visible) {
  if (!ui || !ui->right_section_widget) return;
  ui->right_section_widget->setVisible(force_to_visible || ui->right_section_widget->isHidden());
  refresh_activity_pane(task);
}

void WSTab::start_activity_task(ColabTask task) { on_activity(task, true); }

void WSTab::refresh_activity_pane(std::optional<ColabTask> task) {
  if (!ui || !ui->right_section_widget || !ui->colab_widget || ui->right_section_widget->isHidden()) return;
  ui->colab_widget->initialize(core->wsm(), task);
}

void WSTab::_on_comment_entry() { ws_changed(); }

bool WSTab::_copy_activity_selection() {
  if (!ui || !ui->right_section_widget || !ui->colab_widget || ui->right_section_widget->isHidden()) return false;
  // The first message with a selection wins; selections in later messages are left alone. The
  // return value tells the caller whether the clipboard was set.
  for (const WSColabMsgWidgetBase* w : std::as_const(ui->colab_widget->widgets)) {
    const QLabel* label = w->content_label();
    if (!label->hasSelectedText()) continue;
    QGuiApplication::clipboard()->setText(label->selectedText());
    notifier().show_status_bar(QStringLiteral("Copied selected text in the Activity section.."));
    return true;
  }
  return false;
}

void WSTab::on_activity_log() {
  const auto ws = core->wsm()->ws();
  if (!ws) return;
  if (!WSReviewDialogs::get().activity_log(mainwnd(), ws->get_activity_text(false))) return;
  QFileDialog file_dialog;
  file_dialog.setAcceptMode(QFileDialog::AcceptSave);
  file_dialog.setNameFilters({QStringLiteral("Text File (*.txt)"), QStringLiteral("Markdown (*.md)")});
  file_dialog.selectNameFilter(QStringLiteral("Text File (*.txt)"));
  if (file_dialog.exec() != QDialog::Accepted) return;
  _save_activity_log(file_dialog.selectedFiles());
}

void WSTab::_save_activity_log(const QStringList& paths) {
  const auto ws = core->wsm()->ws();
  if (!ws) return;
  for (const QString& path : paths) {
    const QString suffix = QFileInfo(path).suffix();
    // The path's own suffix picks the format, not the filter chosen in the dialog: log.2.md gives
    // markdown, while log.txt or a bare log gives plain text.
    const bool markdown = suffix == QLatin1String("md");
    // Written whole or not at all: a failed write leaves an earlier file as it was.
    QSaveFile file(path);
    const QByteArray text = ws->get_activity_text(markdown).toUtf8();
    // The checks stop at the first failure, so the commit is reached only after the full UTF-8
    // byte count was accepted.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size() || !file.commit()) {
      notifier().popup_error(QStringLiteral("Could not save the activity log to %1.").arg(path), file.errorString());
      // One failure ends the loop: paths saved earlier stay saved, later ones are not tried.
      return;
    }
    notifier().show_status_bar(QStringLiteral("Saved activity log to ") + path);
  }
}
