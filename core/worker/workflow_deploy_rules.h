#pragma once

#include <QString>
#include <QStringList>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixworker {

// What a Cloud Worker checks before it sends a workflow folder to its service.
class WorkflowDeployRules {
 public:
  inline static const QString NEEDS_K8S_WORKER =
      QStringLiteral("Workflow deployment needs a Cloud Worker of a Kubernetes service region");

  // The destination must be exactly "<own_user>/<key>", the key of [A-Za-z0-9_.-] and neither "." nor "..".
  static tavrixcore::OPResult check_destination(const QString& destination, const QString& own_user);
  // Copies the regular files inside `folder` (sub-folders included) into `stage`, keeping their relative paths;
  // symbolic links, and anything reached through one, are left out and named in *skipped.
  static tavrixcore::OPResult stage_regular_files(const QString& folder, const QString& stage, QStringList* skipped);
};

}  // namespace tavrixworker
