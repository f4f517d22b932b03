/*
 * Shows a worksheet's activity log as a scrolling column of bubbles and takes new comments.
 * initialize rebuilds the pane: it deletes the old bubbles, filters the log by the current task
 * and appends one bubble for each entry left. The add button hands the typed text to the worksheet
 * manager and then calls the callback given at construction; the handler itself creates no bubble.
 */
#include "worksheet/ws_colab_widget.h"

#include <QScrollBar>

#include "foundation/app_state.h"
#include "foundation/notifier.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_collab.h"
#include "worksheet/ws_colab_msg_widget.h"

using tavrixcore::ActivityLog;
using tavrixcore::ActivityState;

WSColabWidget::WSColabWidget(QWidget* parent, std::function<void()> on_comment_entry)
    : QWidget(parent),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      session_state(&session_state_glbl()),
      core_conf(&tavrixcore::core_conf_glbl()),
      ui(std::make_unique<Ui_CollabForm>()),
      _on_comment_entry(std::move(on_comment_entry)) {
  ui->setupUi(this);
  connect(ui->add_msg_tool_button, &QToolButton::clicked, this, [this] { _on_add_msg_button_clicked(); });
  // The scroll range changes only once the layout has taken in new bubbles, so scrolling on this
  // signal uses the new maximum, which is not yet known right after adding one.
  connect(ui->scroll_area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &WSColabWidget::_on_scroll_bar_move_to_bottom);
}

WSColabWidget::~WSColabWidget() = default;

void WSColabWidget::initialize(tavrixcore::WorksheetManagerPtr wsm_in, std::optional<ColabTask> task_in) {
  wsm = std::move(wsm_in);
  // Without a task the previous filter stays in force, so a refresh keeps the current view.
  if (task_in) task = *task_in;
  _clear_activity_widgets();
  for (const ActivityLog& entry : _get_filtered_logs()) _append_activity_widget(entry);
}

void WSColabWidget::_on_scroll_bar_move_to_bottom(int, int max_index) {
  ui->scroll_area->verticalScrollBar()->setValue(max_index);
}

QList<ActivityLog> WSColabWidget::_get_filtered_logs() const {
  QList<ActivityLog> out;
  // Without a manager or a worksheet the list is empty, and initialize then just clears the pane.
  const auto ws = wsm ? wsm->ws() : nullptr;
  if (!ws) return out;
  for (const ActivityLog& entry : ws->activity_log_list())
    if (_filter_log_by_task(entry)) out << entry;
  return out;
}

bool WSColabWidget::_filter_log_by_task(const ActivityLog& entry) const {
  switch (task) {
    case ColabTask::VIEW_COMMENTS:
      return entry.is_comment;
    case ColabTask::VIEW_SYS_ALL_ACTIVITY:
      return entry.is_sys_log;
    case ColabTask::VIEW_SYS_ERR_ACTIVITY:
      return entry.is_sys_log && entry.activity_state == ActivityState::ERROR;
    case ColabTask::VIEW_ALL:
      break;
  }
  return true;
}

void WSColabWidget::_clear_activity_widgets() {
  for (WSColabMsgWidgetBase* w : std::as_const(widgets)) {
    w->setParent(nullptr);
    delete w;
  }
  // The list holds raw pointers that now dangle; a later rebuild would delete them a second time.
  widgets.clear();
}

void WSColabWidget::_append_activity_widget(const ActivityLog& entry) {
  WSColabMsgWidgetBase* w = nullptr;
  if (entry.is_comment) {
    // Compared with the user name at the time of building: after a change of name, existing
    // bubbles keep their side until the next rebuild.
    if (entry.belongs_to(core_conf->current_username.get()))
      w = new WSColabOutboundMsgWidget(this, entry);
    else
      w = new WSColabInboundMsgWidget(this, entry);
  } else {
    w = new WSColabActivityWidget(this, entry);
  }
  ui->scroll_area_vl->setAlignment(Qt::AlignBottom);
  ui->scroll_area_vl->addWidget(w, 0, Qt::AlignBottom);
  widgets << w;
}

void WSColabWidget::_on_add_msg_button_clicked() {
  const QString text = ui->msg_text_edit->toPlainText();
  // The worksheet takes no comment without a visible character: the editor keeps what was typed.
  if (text.trimmed().isEmpty() || !wsm) return;
  try {
    // Trimming served only the check above; the comment is passed on as typed, outer spaces
    // included.
    wsm->add_comment(text);
  } catch (const std::exception& e) {
    // The editor keeps the text, so nothing typed is lost.
    notifier_glbl().popup_error(QStringLiteral("Could not add the comment to the activity log."),
                                QString::fromUtf8(e.what()));
    return;
  }
  // Reached only when add_comment did not throw. The callback runs last, with the comment added
  // and the editor already empty.
  ui->msg_text_edit->setText(QString());
  if (_on_comment_entry) _on_comment_entry();
}
