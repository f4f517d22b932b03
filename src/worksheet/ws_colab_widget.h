#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "tavrixcore/ws/activity_log.h"
#include "tavrixcore/wsm/worksheet_manager.h"

class AppState;
class Ui_CollabForm;
class WSColabMsgWidgetBase;
namespace tavrixcore {
class CoreConf;
class Logger;
}  // namespace tavrixcore

// The activity pane's views of the worksheet's activity log.
enum class ColabTask : int { VIEW_ALL = 0, VIEW_COMMENTS = 1, VIEW_SYS_ALL_ACTIVITY = 2, VIEW_SYS_ERR_ACTIVITY = 3 };

// The right-hand pane of a worksheet tab: the worksheet's activity log as a column of bubbles, newest at the
// bottom and kept in view, and an editor that records a comment through the worksheet manager. The owner calls
// initialize() whenever the log must be shown afresh; the pane never refreshes itself.
class WSColabWidget : public QWidget {
  Q_OBJECT

 public:
  WSColabWidget(QWidget* parent, std::function<void()> on_comment_entry);
  ~WSColabWidget() override;

  // Shows the log of wsm filtered by task; without a task the current view stays.
  void initialize(tavrixcore::WorksheetManagerPtr wsm, std::optional<ColabTask> task = std::nullopt);

  tavrixcore::Logger* logger = nullptr;
  AppState* session_state = nullptr;
  tavrixcore::WorksheetManagerPtr wsm;
  ColabTask task = ColabTask::VIEW_ALL;
  tavrixcore::CoreConf* core_conf = nullptr;
  std::unique_ptr<Ui_CollabForm> ui;
  // The bubbles on screen, top to bottom.
  QList<WSColabMsgWidgetBase*> widgets;

 private:
  void _on_scroll_bar_move_to_bottom(int min_index, int max_index);
  QList<tavrixcore::ActivityLog> _get_filtered_logs() const;
  bool _filter_log_by_task(const tavrixcore::ActivityLog& activity_log) const;
  void _clear_activity_widgets();
  void _append_activity_widget(const tavrixcore::ActivityLog& activity_log);
  void _on_add_msg_button_clicked();

  std::function<void()> _on_comment_entry;
};
