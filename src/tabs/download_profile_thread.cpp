#include "tabs/download_profile_thread.h"

#include <QDir>
#include <QThread>
#include <thread>

#include "foundation/app_def.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

DownloadProfileThread::DownloadProfileThread(QObject* parent, std::shared_ptr<CloudNode> node,
                                             const QString& profile_uuid, const QString& success_msg,
                                             const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), node(std::move(node)), profile_uuid(profile_uuid) {
  set_writes_data(true);
  api.create_worker = [](const std::shared_ptr<CloudNode>& n) { return api_manager_glbl().create_worker(n); };
  api.get_response = [](const Request& r, const std::shared_ptr<WebsClient>& c) {
    return api_manager_glbl().get_response(r, c);
  };
  api.download_files = [](const QStringList& paths, const QString& dir, const QString& cut,
                          const std::shared_ptr<WebsClient>& c) {
    api_manager_glbl().download_files(paths, dir, cut, false, false, c);
  };
  api.kill_worker = [](const std::shared_ptr<CloudNode>& n, int id) { api_manager_glbl().kill_worker(n, id); };
  api.seconds_passed = [this] { return second_passed(); };
  api.sleep = [] { QThread::sleep(static_cast<unsigned long>(AppDef::SLEEP_TO_RECHECK_PROFILE)); };
  temp_dir = QDir::tempPath();
}

void DownloadProfileThread::_run() {
  auto [webs_client, worker_id, started] = api.create_worker(node);
  op_result = started;
  struct KillWorker {
    DownloadProfileThread* job;
    int id;
    ~KillWorker() {
      // Worker calls give up at once on a job asked to stop, so the process is ended from a thread of its own.
      std::thread([this] {
        try {
          job->api.kill_worker(job->node, id);
        } catch (const std::exception& e) {
          job->logger().error(
              QStringLiteral("Could not end the profile's worker process %1: %2").arg(id).arg(e.what()));
        }
      }).join();
    }
  } kill{this, worker_id};
  if (!op_result.success) return;

  const QString profile_file_name = profile_uuid + QStringLiteral(".html");
  const QString node_profile_dir =
      CoreDef::NODE_HOME_PATH + u'/' + CoreDef::CONFIG_DIR + u'/' + CoreDef::DATA_PROFILE_DIR;
  const QString node_profile_path = node_profile_dir + u'/' + profile_file_name;
  const GetFileStatusRequest request({node_profile_path}, false);
  for (;;) {
    if (interruption_requested()) {
      logger().info(
          QStringLiteral("Interruption requested, quitting to download profiler. Note: Cloud worker "
                         "profiler will continue working, consider killing worker by closing worksheet."));
      return;
    }
    const auto status = typed_reply(request, api.get_response(request, webs_client));
    if (static_cast<qint64>(api.seconds_passed()) > TIME_OUT_SECONDS) throw Error(TIME_OUT_MSG);
    bool found = false;
    for (const FileStatus& file : status->file_status_list) {
      if (file.file_path.endsWith(profile_file_name) && file.file_size > 0) {
        found = true;
        break;
      }
    }
    if (found) break;
    api.sleep();
  }
  temp_file = QDir(temp_dir).filePath(profile_file_name);
  api.download_files({node_profile_path}, temp_dir, node_profile_dir, webs_client);
  logger().debug(QStringLiteral("Profile ready in ") + *temp_file);
}
