#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/engine/step_shapes.h"
#include "tavrixcore/steps/step.h"

namespace tavrixworker {

using tavrixcore::engine::StepShape;

// Generated code of a worksheet, written into <home>/exports/<export_name>/: "PYTHON_LIB" a module with
// run(input_path=None, output_path=None) and a command line (in.csv out.csv) replaying the steps with the
// engine's rules, "JUPYTER" a notebook of one Markdown and one code cell per step, "AIRFLOW" a DAG that imports
// Airflow only when it is loaded there. Pandas (engine AUTO or PANDAS) or dask.dataframe (DASK) code; Spark and
// RAPIDS are refused. A step with no form in the engine fails the export: "Step N, <step>, has no <Engine> form".
// Credentials are never written: with save_cloud_credentials the code reads TAVRIX_EMAIL and
// TAVRIX_REFRESH_TOKEN from its environment.
class WorkerCodeExport {
 public:
  // The worker paths of the files written; throws tavrixcore::Error on failure (nothing written then). `note`
  // gets the sentence naming a module the code needs beyond pandas and dask ("" when none).
  // The steps' shapes are those of shapes().
  static QStringList generate(const QString& home, const tavrixcore::GenerateCodeRequest& request,
                              const QList<tavrixcore::Step>& steps, QString* note = nullptr,
                              const QList<tavrixcore::engine::lang::StepColumns>& stored = {},
                              const QList<tavrixcore::engine::StepRead>& stored_reads = {});
  // The worker paths of the files of an earlier export of the request's name (its folder's), which generate()
  // would replace, when the request keeps them (replace_existing false); none when it replaces them, when there
  // are none, and for a name generate() refuses.
  static std::optional<QStringList> kept_files(const QString& home, const tavrixcore::GenerateCodeRequest& request);
  // The module's source, from the shapes replay() gave.
  static QString python_lib(const QString& home, const tavrixcore::GenerateCodeRequest& request,
                            const QList<tavrixcore::Step>& steps, const QList<StepShape>& shapes);
  // Replays the steps on the engine (the load read again from its file) for the columns around each step.
  static QList<StepShape> replay(const QString& home, const QList<tavrixcore::Step>& steps);
  // The columns around each step from the stored columns of the steps' results and the files the steps read:
  // those the request carries, else `stored` and `stored_reads` (the worker's worksheet's); replay() when
  // neither knows every step's columns.
  static QList<StepShape> shapes(const QString& home, const tavrixcore::GenerateCodeRequest& request,
                                 const QList<tavrixcore::Step>& steps,
                                 const QList<tavrixcore::engine::lang::StepColumns>& stored = {},
                                 const QList<tavrixcore::engine::StepRead>& stored_reads = {});
};

}  // namespace tavrixworker
