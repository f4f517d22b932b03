#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "explorer/navigation_job_api.h"
#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {
class APIManager;
class GetObjectStorageMetaResponse;
class WebsClientManager;
}  // namespace tavrixcore

// Lists one level of a worker folder or of object-storage keys through the chosen Cloud Worker.
class GetNavigateTreeViewElementsThread : public TVXThread {
  Q_OBJECT

 public:
  // The most entries one listing asks for; the navigation does not page.
  static constexpr int MAX_SIZE = 1000;

  GetNavigateTreeViewElementsThread(QObject* parent, std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                                    tavrixcore::ConnConfPtr conn_conf, const QString& prefix,
                                    const std::optional<QString>& element_uuid, const QString& success_msg = {},
                                    const QString& error_msg = {});

  // The answer as a listing; null when there was none.
  std::shared_ptr<tavrixcore::GetObjectStorageMetaResponse> listing() const;

  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  tavrixcore::APIManager* api_manager = nullptr;
  tavrixcore::ConnConfPtr conn_conf;
  QString prefix;
  std::optional<QString> element_uuid;
  // Absent until the worker answered.
  std::shared_ptr<tavrixcore::GetObjectStorageMetaResponse> response;
  NavigationJobApi api;

 protected:
  void _run() override;
};
