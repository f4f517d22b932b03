// The worksheet tab's Cloud Worker entry points: the upload question asked before a command that needs a
// worker, and the worker set-up, which its worker link carries out.
#include "foundation/msg_box.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_worker_link.h"

using namespace tavrixcore;

namespace {

const QString CLOUD_PIXMAP = QStringLiteral(":/rc/img/toolbar/cloud.png");

}  // namespace

void WSTab::start_cloud_worker_config_task(CloudWorkerConfigTask task, CommandAfterMove then) {
  WSWorkerLink::CommandAfterMove command;
  // The replacing tab of a worksheet tab is one too.
  if (then)
    command = [then = std::move(then)](WSFeatureHost& host) {
      if (auto* tab = dynamic_cast<WSTab*>(&host)) then(*tab);
    };
  _worker_link->start_cloud_worker_config_task(task, std::move(command));
}

void WSTab::start_reconfigure_worksheet(ConnConfPtr conn_conf,
                                        std::shared_ptr<const SamplingSettings> sampling_settings,
                                        std::shared_ptr<CloudNode> node, bool requires_cloud_upload, bool replicate) {
  _worker_link->start_reconfigure_worksheet(std::move(conn_conf), std::move(sampling_settings), std::move(node),
                                            requires_cloud_upload, replicate);
}

bool WSTab::ask_for_uploading_file_to_cloud_node() {
  if (!alert_box) return false;
  const auto answer = alert_box->question(UPLOAD_QUESTION, {}, QStringLiteral("Cloud Worker required"), std::nullopt,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, CLOUD_PIXMAP);
  return answer == QMessageBox::Yes;
}
