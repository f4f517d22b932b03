#pragma once

#include <memory>

#include "explorer/exp2_conn_mgr.h"
#include "foundation/explore2_task.h"

class QWidget;
namespace tavrixcore {
class CloudNode;
class DefinedConnection;
}  // namespace tavrixcore

// Chooses the source page of a defined connection by its kind, first match wins: models, workflows, experiments,
// local files, Cloud Worker files, then by configuration S3 before relational. Only the pages that work through
// a Cloud Worker get node.
class Exp2ConnMgrFactory {
 public:
  // The page's panel is built in parent. Throws NotSupportedError for a connection of no known kind (naming its
  // configuration's kind, or its class when it has no configuration) and InvalidInputError for a workflow or
  // experiment connection outside a Kubernetes-hosted region; nothing is built then.
  static std::unique_ptr<Exp2ConnMgr> create(const std::shared_ptr<tavrixcore::DefinedConnection>& conn,
                                             QWidget* parent, const Explore2Task& explore2_task,
                                             const std::shared_ptr<tavrixcore::CloudNode>& node);
};
