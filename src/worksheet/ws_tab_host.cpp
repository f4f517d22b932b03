// The worksheet tab as the host of its feature units: what they read of the tab and the narrow commands they
// start on it.
#include <QProgressBar>

#include "foundation/thread_manager.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

// Lets feature units query the tab and start work on it without reaching into its parts: jobs go
// to the thread manager, moves and rebuilds to the worker link. Calls that touch the progress bar
// or the histogram filter tolerate a missing ui.
bool WSTab::worksheet_gone() const { return !core || core->is_deleted() || !core->wsm(); }

std::optional<int> WSTab::progress_value() const {
  if (!ui || !ui->progress_bar) return std::nullopt;
  return ui->progress_bar->value();
}

void WSTab::show_progress_bar(bool visible) {
  if (ui && ui->progress_bar) ui->progress_bar->setVisible(visible);
}

void WSTab::start_job(TVXThread* job, std::function<void(TVXThread*)> on_finished, bool auto_disconnect) {
  thread_manager->start_thread(job, std::move(on_finished), auto_disconnect);
}

// True means that the move has started and now owns the follow-up command; on false nothing was
// started and the command was not taken over.
bool WSTab::offer_move_to_worker(WSFeatureHost::CommandAfterMove then) {
  if (!ask_for_uploading_file_to_cloud_node()) return false;
  _worker_link->start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD, std::move(then));
  return true;
}

bool WSTab::rebuild_after_lost_process(const OPResult& result, WSFeatureHost::CommandAfterMove then,
                                       const QString& note, bool ask) {
  if (result.success || !APIManager::is_worker_process_gone(result)) return false;
  // The follow-up is stored before the core is told that the process is gone, so it is already in
  // place for whatever the core sets off.
  _worker_link->set_after_rebuild({std::move(then), note, ask});
  core->note_worker_process_gone(result);
  return true;
}

void WSTab::forget_clicked_cell() {
  table_cell_click_row_index = -1;
  table_cell_click_column_index = -1;
}

std::optional<std::pair<QString, QVariant>> WSTab::hist_filter(bool high) const {
  if (!ui) return std::nullopt;
  if (high)
    return std::pair<QString, QVariant>(ui->mini_hist_filter_action_high_op, ui->mini_hist_filter_action_high_edge);
  return std::pair<QString, QVariant>(ui->mini_hist_filter_action_low_op, ui->mini_hist_filter_action_low_edge);
}
