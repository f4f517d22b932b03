#pragma once

#include <QString>
#include <memory>

#include "explorer/navigation_job_api.h"
#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {
class APIManager;
class WebsClientManager;
}  // namespace tavrixcore

// Deletes one key (a folder with everything under it when delete_sub_keys) through the chosen Cloud Worker.
class DeleteKeyThread : public TVXThread {
  Q_OBJECT

 public:
  DeleteKeyThread(QObject* parent, tavrixcore::ConnConfPtr conn_conf, const QString& key, bool delete_sub_keys,
                  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr, const QString& success_msg = {},
                  const QString& error_msg = {});
  ~DeleteKeyThread() override;

  tavrixcore::ConnConfPtr conn_conf;
  QString key;
  bool delete_sub_keys = false;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  std::unique_ptr<tavrixcore::APIManager> api_manager;
  NavigationJobApi api;

 protected:
  void _run() override;
};
