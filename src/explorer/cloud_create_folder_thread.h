#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "explorer/navigation_job_api.h"
#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {
class APIManager;
class WebsClientManager;
}  // namespace tavrixcore

// Creates a folder through the chosen Cloud Worker. root_path and root_element_uuid only travel back to the
// owner, which lists that folder again.
class CloudCreateFolderThread : public TVXThread {
  Q_OBJECT

 public:
  CloudCreateFolderThread(QObject* parent, tavrixcore::ConnConfPtr conn_conf, const QString& path,
                          const QString& root_path, std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                          const std::optional<QString>& root_element_uuid = std::nullopt,
                          const QString& success_msg = {}, const QString& error_msg = {});
  ~CloudCreateFolderThread() override;

  tavrixcore::ConnConfPtr conn_conf;
  QString path;
  QString root_path;
  std::optional<QString> root_element_uuid;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  std::unique_ptr<tavrixcore::APIManager> api_manager;
  NavigationJobApi api;

 protected:
  void _run() override;
};
