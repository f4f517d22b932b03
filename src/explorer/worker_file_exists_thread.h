#pragma once

#include <QString>
#include <memory>

#include "explorer/navigation_job_api.h"
#include "foundation/tvx_thread.h"

namespace tavrixcore {
class APIManager;
class WebsClientManager;
}  // namespace tavrixcore

// Asks the chosen Cloud Worker whether a file lies at a path (a folder is not one), wherever the tree has listed.
class WorkerFileExistsThread : public TVXThread {
  Q_OBJECT

 public:
  WorkerFileExistsThread(QObject* parent, const QString& path,
                         std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr);
  ~WorkerFileExistsThread() override;

  QString path;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  std::unique_ptr<tavrixcore::APIManager> api_manager;
  NavigationJobApi api;
  bool exists = false;

 protected:
  void _run() override;
};
