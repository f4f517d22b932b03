#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "forms/model_forms.h"
#include "foundation/explore2_model_result.h"
#include "foundation/explore2_result.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_meta_version.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "widgets/model_selection_state.h"
#include "widgets/tvx_dialog.h"

class QToolButton;

// Asks for a model definition file, a model prefix or an existing model, a new model's name and a deployment;
// OK creates the model (when new) and a version, and the dialog closes accepted once that succeeded.
class UploadModelDialog : public TVXDialog {
  Q_OBJECT

 public:
  UploadModelDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudNode> node = nullptr,
                    std::optional<QString> model_conf_path = {}, std::optional<QString> default_model_name = {});
  ~UploadModelDialog() override;

  // Checks the answers in order; the first failing one is the user's error and leaves the dialog open.
  void accept() override;
  // Ignored while the model and version are being created, so no version is made that nothing uploads.
  void reject() override;

  // The region of the chosen prefix or model; null before a choice.
  std::shared_ptr<tavrixcore::K8sRegion> region() const;
  bool create_job_running() const { return _create_job_running; }

  void _explore2_model_path_task_complete(const Explore2Result& explore2_result);
  void _explore2_model_prefix_task_complete(const Explore2ModelResult& explore2_result);
  void _start_get_model_deployments_thread();
  void _get_model_deployments_thread_finished(TVXThread* thread, int listing_number);
  void _bind_deployments_combo(const std::optional<QList<tavrixcore::ModelDeployment>>& model_deployments);
  void _start_create_model_thread(const QString& prefix_key, const QString& deployment_key,
                                  std::optional<QString> new_model_name, std::optional<qint64> existing_model_id);
  void _start_create_model_thread_finished(TVXThread* thread);
  void _on_help_button(QToolButton* btn_clicked);

  Ui_ModelUploadForm ui;
  std::shared_ptr<tavrixcore::CloudNode> node;
  std::optional<QString> model_conf_path;
  std::optional<QString> default_model_name;
  ThreadManager thread_manager;
  std::unique_ptr<ModelSelectionState> state;
  std::optional<tavrixcore::ModelMeta> model_meta;
  std::optional<tavrixcore::ModelMetaVersion> model_meta_version;
  bool model_created = false;  // the model itself was registered for this deploy

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void _initialize();
  void _create_event_handlers();
  void _start_explore_model_path();
  void _start_explore_model_prefix();
  void _set_row_visible(bool visible, std::initializer_list<QWidget*> widgets);

  int _listing_number = 0;
  bool _create_job_running = false;
};
