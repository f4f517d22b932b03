#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "foundation/tvx_thread.h"

namespace tavrixcore {
class CloudNode;
class Request;
class Response;
class WebsClient;
}  // namespace tavrixcore

// Waits on a Cloud Worker until its data profile page "<profile id>.html" is written, downloads it into the
// temporary folder and ends the worker process it started for that, whatever happened. Polls every few seconds
// for up to two hours; an interruption is honoured at the top of each poll.
class DownloadProfileThread : public TVXThread {
  Q_OBJECT

 public:
  // The worker calls of the job; the API manager's by default.
  struct Api {
    std::function<std::tuple<std::shared_ptr<tavrixcore::WebsClient>, int, tavrixcore::OPResult>(
        const std::shared_ptr<tavrixcore::CloudNode>&)>
        create_worker;
    std::function<std::shared_ptr<tavrixcore::Response>(const tavrixcore::Request&,
                                                        const std::shared_ptr<tavrixcore::WebsClient>&)>
        get_response;
    std::function<void(const QStringList& node_path_list, const QString& client_dir_path,
                       const QString& node_path_to_cut, const std::shared_ptr<tavrixcore::WebsClient>&)>
        download_files;
    std::function<void(const std::shared_ptr<tavrixcore::CloudNode>&, int worker_id)> kill_worker;
    // Seconds since the run started, and the pause between polls.
    std::function<double()> seconds_passed;
    std::function<void()> sleep;
  };

  static constexpr int TIME_OUT_SECONDS = 7200;
  inline static const QString TIME_OUT_MSG = QStringLiteral(
      "Profiler timeout. Please consider profiling inside a Jupyter notebook using 'from tavrixcore import Profiler; "
      "Profiler.profile(df)'");

  DownloadProfileThread(QObject* parent, std::shared_ptr<tavrixcore::CloudNode> node, const QString& profile_uuid,
                        const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudNode> node;
  QString profile_uuid;
  std::optional<QString> temp_file;
  // Replaced by tests before the job starts.
  Api api;
  // Where the page is downloaded; the temporary folder by default.
  QString temp_dir;

 protected:
  void _run() override;
};
