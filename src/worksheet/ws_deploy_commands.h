#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#include "tavrixcore/wsm/worksheet_manager.h"

class WSFeatureHost;
class ExportCodeThread;
struct DeployChoice;
namespace tavrixcore {
class K8sRegion;
}

// The worksheet's Deploy command: the code export (a notebook, a code library, or a workflow with the
// worksheets it joins) on its Cloud Worker, then the exported files in Jupyter tabs or the workflow's
// deployment. Owned by its tab, whose command reaches it.
class WSDeployCommands : public QObject {
  Q_OBJECT

 public:
  explicit WSDeployCommands(WSFeatureHost& host);
  ~WSDeployCommands() override;

  inline static const QString INFINITE_LOOP_MSG =
      QStringLiteral("Infinite loop detected. Did you join worksheets recursively?");
  inline static const QString MULTIPLE_NODES_MSG = QStringLiteral(
      "Some of the generated code are not on the same node.\n\nPlease manually copy files to one of the selected "
      "Cloud Workers.");

  void on_ws_deploy();

 private:
  friend struct WSTabTestAccess;

  // The dependency flow of ws_uuid over the open worksheets, upstream first, with identifiers; "" when the
  // worksheet is not among them or, below the top, saves no result. Throws Error(INFINITE_LOOP_MSG) when a
  // worksheet joins itself through others; path holds the worksheets of the join path above.
  static QString _generate_dag_flow(const QList<tavrixcore::WorksheetManagerPtr>& wsm_list, const QString& ws_uuid,
                                    bool parent = true, int iter_count = 0, QStringList path = {});
  // The worksheets of the flow, each once in the order of first appearance, and the flow with their names.
  static std::pair<QList<tavrixcore::WorksheetManagerPtr>, QString> _get_final_dag_flow_details(
      const QList<tavrixcore::WorksheetManagerPtr>& active_wsm_list, const QString& dag_flow_with_uuids);
  // The export the dialog's answer asks for, on the worksheets it covers.
  // replace_existing: an earlier export of the same name is replaced (else the job finds it and the user is asked).
  void _export_code(const DeployChoice& choice, bool replace_existing = false);
  // An export that found the worksheet's process gone starts again on the rebuilt worksheet.
  void _on_export_code_finished(ExportCodeThread* export_code_thread, const DeployChoice& choice);
  void _display_exported_code(ExportCodeThread* export_code_thread);
  // The suffix of a worker file's Jupyter page: "doc" or "lab", "/tree/", the path below the worker's home.
  static QString _notebook_url_suffix(QString path, bool use_simple_mode, bool local_container,
                                      const QString& local_home, bool windows);
  void _on_open_node_file_with_notebook(const QString& path, bool use_simple_mode = true);
  void _start_workflow_deployment(const std::shared_ptr<tavrixcore::K8sRegion>& region,
                                  const QString& workflow_service_key, const QString& workflow_key,
                                  const QString& workflow_files_dir_path);

  WSFeatureHost& _host;
};
