#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/steps/step.h"

namespace tavrixworker {

// Generated code of a worksheet, written into <home>/exports/<export_name>/: "PYTHON_LIB" a pandas module with
// run(input_path=None, output_path=None) replaying the steps, "JUPYTER" a notebook of the same code, "AIRFLOW" a
// DAG that calls the module. Credentials are never written: with save_cloud_credentials the code reads
// TAVRIX_EMAIL and TAVRIX_REFRESH_TOKEN from its environment. Steps without a pandas form raise
// NotImplementedError when the code runs.
class WorkerCodeExport {
 public:
  // The worker paths of the files written; throws tavrixcore::Error on failure.
  static QStringList generate(const QString& home, const tavrixcore::GenerateCodeRequest& request,
                              const QList<tavrixcore::Step>& steps);
  // The module's source.
  static QString python_lib(const QString& home, const tavrixcore::GenerateCodeRequest& request,
                            const QList<tavrixcore::Step>& steps);
};

}  // namespace tavrixworker
