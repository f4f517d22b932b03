#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/explore2_result.h"
#include "foundation/explore2_task.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "ui_form_worker_config.h"
#include "widgets/tvx_dialog.h"
#include "worksheet/cloud_worker_config_task.h"

class SamplingSettingsWidget;
namespace tavrixcore {
class CloudNode;
class CloudRegion;
class SamplingSettings;
}  // namespace tavrixcore

// Shows and changes a worksheet's Cloud Worker set-up (worker, data source, sampling) for one task. The worksheet
// tab runs it modally; after OK, Reload or Replicate it calls on_cloud_worker_config_ok with the accepted dialog,
// whose fields and getters hold the outcome.
class CloudWorkerConfigDialog : public TVXDialog {
  Q_OBJECT

 public:
  using OkCallback = std::function<void(CloudWorkerConfigDialog* dialog)>;
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  CloudWorkerConfigDialog(QWidget* parent, OkCallback on_cloud_worker_config_ok, int parent_tab_id,
                          tavrixcore::ConnConfPtr conn_conf,
                          std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings,
                          CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT, NodePtr node = nullptr,
                          std::optional<int> worker_id = std::nullopt);

  // Item data of the worker combo's placeholder entries.
  inline static const QString PLEASE_SELECT = QStringLiteral("PLEASE_SELECT");
  inline static const QString LAUNCH_NEW = QStringLiteral("LAUNCH_NEW");
  // The data of an entry that resumes a stopped worker: this prefix and the worker's instance id.
  inline static const QString RESUME_PREFIX = QStringLiteral("RESUME:");
  inline static const QString DEFAULT_TITLE = QStringLiteral("Cloud Worker Configuration");
  inline static const QString DEFAULT_EXPLANATION = QStringLiteral(
      "View and edit the Cloud Worker configuration that powers your worksheet. Change sampling settings or load a "
      "different data source. Move to an entirely new Cloud Worker if you need more capacity.");
  inline static const QString NO_CLOUD_CONFIG_MSG =
      QStringLiteral("You do not have an active Cloud Worker configuration. Please open settings to configure.");

  void refresh_ui();
  // Fills the worker details from node, then the process details; nothing without a node.
  void bind_node_info();
  bool is_node_details_visible() const;
  // The worker of the combo's current entry; none for a placeholder.
  NodePtr get_selected_node() const;
  // The settings as edited in the sampling panel.
  std::shared_ptr<tavrixcore::SamplingSettings> get_selected_sampling_settings() const;
  // Free memory as a whole percentage of the worker type's total memory, cut toward zero; "" when either is
  // unknown or the total is not above zero.
  static QString free_memory_percentage_text(std::optional<qint64> free_mem_bytes, double memory_gb);

  Ui_CloudWorkerConfigDialogBase ui;
  OkCallback on_cloud_worker_config_ok;
  // Asked when "Start New" or the resume of a stopped worker is chosen, while the dialog still holds the user's
  // choices: what it answers is called with the worker once that is ready, so the worksheet goes on as if the
  // worker had been chosen here.
  std::function<std::function<void(const NodePtr& new_node)>()> continue_with_new_worker;
  int parent_tab_id = 0;
  tavrixcore::ConnConfPtr conn_conf;
  CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT;
  NodePtr node;
  std::optional<int> worker_id;
  bool reload_requested = false;
  bool replicate_requested = false;
  SamplingSettingsWidget* sampling_settings_widget = nullptr;

 private:
  // The stopped workers the combo offers to resume, by their entry's data.
  QHash<QString, NodePtr> _stopped_workers;
  // Resumes the stopped worker of the entry chosen; the dialog closes.
  void _resume_stopped_worker(const NodePtr& worker);
  // task-specific set-up and sections
  void _initialize_ui_with_reason();
  void _bind_data_source_info();
  void _bind_sampling_settings();
  void _bind_worker_status();
  void _update_selected_node_info(const NodePtr& node);

  // worker choice, details and results
  void _populate_cloud_nodes_combo();
  void _on_selected_cloud_node_changed();
  void _on_node_details_button();
  void _show_cloud_node_details();
  void _hide_cloud_node_details();
  void _on_ok();
  void _on_reload();
  void _on_replicate();
  void _on_cancel();
  void _set_selected_node_as_none();
  void _on_data_source_tool_button_clicked();
  RegionPtr _current_worker_region() const;

  std::shared_ptr<tavrixcore::SamplingSettings> _sampling_settings;
};
