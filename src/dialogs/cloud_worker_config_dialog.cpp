#include "dialogs/cloud_worker_config_dialog.h"

#include <QPixmap>
#include <cmath>

#include "dialogs/source_chooser.h"
#include "dialogs/worker_source.h"
#include "foundation/icon_manager.h"
#include "foundation/service_slot.h"
#include "foundation/text_util.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/sampling_settings_widget.h"

using tavrixcore::CloudNode;
using tavrixcore::TVXConn;

namespace {

constexpr int HEADER_IMG_SIZE = 50;
constexpr int CONN_IMG_SIZE = 32;

QString number_text(std::optional<double> value) { return value ? QString::number(*value) : QString(); }

}  // namespace

CloudWorkerConfigDialog::CloudWorkerConfigDialog(QWidget* parent, OkCallback on_cloud_worker_config_ok,
                                                 int parent_tab_id, tavrixcore::ConnConfPtr conn_conf,
                                                 std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings,
                                                 CloudWorkerConfigTask task, NodePtr node, std::optional<int> worker_id)
    : TVXDialog(parent),
      on_cloud_worker_config_ok(std::move(on_cloud_worker_config_ok)),
      parent_tab_id(parent_tab_id),
      conn_conf(std::move(conn_conf)),
      task(task),
      node(std::move(node)),
      worker_id(worker_id),
      _sampling_settings(std::move(sampling_settings)) {
  ui.setupUi(this);
  setWindowIcon(icons().cloud_icon);

  const QPixmap header(QStringLiteral(":/rc/img/toolbar/cloud-worker-config.png"));
  if (!header.isNull())
    ui.header_img_label->setPixmap(
        header.scaled(HEADER_IMG_SIZE, HEADER_IMG_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  change_font_size(ui.node_details_button, {.increment_size = 1});
  // The details toggle on press, not on click.
  connect(ui.node_details_button, &QToolButton::pressed, this, [this] { _on_node_details_button(); });

  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(ui.buttonBox, &QDialogButtonBox::rejected, this, [this] { _on_cancel(); });
  connect(ui.reload_button, &QPushButton::clicked, this, [this] { _on_reload(); });
  connect(ui.replicate_button, &QPushButton::clicked, this, [this] { _on_replicate(); });
  connect(ui.cloud_nodes_combo, &QComboBox::currentIndexChanged, this, [this] { _on_selected_cloud_node_changed(); });
  connect(ui.data_source_tool_button, &QToolButton::clicked, this, [this] { _on_data_source_tool_button_clicked(); });

  _populate_cloud_nodes_combo();
  refresh_ui();
  _initialize_ui_with_reason();
}

// ---- task-specific set-up and sections

void CloudWorkerConfigDialog::refresh_ui() {
  ui.selected_node_status_label->setText(QString());
  ui.selected_node_status_label->hide();
  _bind_data_source_info();
  _bind_sampling_settings();
  bind_node_info();
}

void CloudWorkerConfigDialog::_initialize_ui_with_reason() {
  QString title = DEFAULT_TITLE;
  QString explanation = DEFAULT_EXPLANATION;
  QList<QWidget*> hidden;
  QList<QWidget*> highlighted;
  using T = CloudWorkerConfigTask;
  if (task == T::UPLOAD_TO_CLOUD) {
    title = QStringLiteral("Move to Cloud");
    explanation = QStringLiteral(
        "Please select a Cloud Worker below to upload the data and start using Cloud Worker features right away");
    hidden = {ui.data_source_group_box, ui.sampling_settings_groupbox, ui.reload_button, ui.replicate_button,
              ui.node_details_button};
  } else if (task == T::LOAD_FROM_ORIGINAL_SOURCE) {
    title = QStringLiteral("Load from original source");
    explanation = QStringLiteral(
        "Please select a Cloud Worker below in order to load fresh data and re-apply steps. You can switch to an "
        "entirely new data source as well.");
    hidden = {ui.reload_button, ui.node_details_button};
    highlighted = {ui.cloud_node_settings_group_box, ui.cloud_nodes_combo};
  } else if (task == T::CHANGE_DATA_SOURCE) {
    highlighted = {ui.data_source_group_box, ui.data_source_label, ui.data_source_tool_button};
  } else if (task == T::CHANGE_SAMPLING_SETTINGS) {
    highlighted = {ui.sampling_settings_groupbox};
  } else if (task == T::CHANGE_ENGINE) {
    highlighted = {sampling_settings_widget->ui.advanced_settings_push_button,
                   sampling_settings_widget->ui.selected_advanced_settings_description_label,
                   ui.sampling_settings_groupbox};
  } else if (task == T::CHANGE_NODE) {
    highlighted = {ui.cloud_node_settings_group_box, ui.cloud_nodes_combo};
  } else if (task == T::REPLICATE) {
    highlighted = {ui.replicate_button};
  } else if (task == T::VIEW_NODE_DETAILS) {
    highlighted = {ui.node_details_button};
  }
  for (QWidget* widget : hidden) widget->setVisible(false);
  for (QWidget* widget : highlighted) highlight_widget(widget);

  if (task == T::VIEW_NODE_DETAILS)
    _show_cloud_node_details();
  else
    _hide_cloud_node_details();
  setWindowTitle(title);
  ui.title_label->setText(explanation);
  adjustSize();
}

void CloudWorkerConfigDialog::_bind_data_source_info() {
  ui.conn_img_label->setText(QString());
  if (!conn_conf) return;
  try {
    const QPixmap pixmap(tavrixcore::TVXConnIcons::get_icon_path(conn_conf->conn_type));
    ui.conn_img_label->setPixmap(
        pixmap.isNull() ? pixmap
                        : pixmap.scaled(CONN_IMG_SIZE, CONN_IMG_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } catch (...) {
    ui.conn_img_label->setPixmap(QPixmap());
    logger().debug(QStringLiteral("Could not set connection icon"), true);
  }
  ui.data_source_label->setText(conn_conf->friendly_long_desc());
}

void CloudWorkerConfigDialog::_bind_sampling_settings() {
  if (!sampling_settings_widget) {
    sampling_settings_widget = new SamplingSettingsWidget(this, _sampling_settings);
    sampling_settings_widget->display();
    ui.sampling_settings_vertical_layout->addWidget(sampling_settings_widget);
  } else {
    sampling_settings_widget->initialize(_sampling_settings);
  }
}

void CloudWorkerConfigDialog::_bind_worker_status() {
  if (!node) return;
  ui.worker_id_value_label->setText(worker_id ? QString::number(*worker_id) : QString());
  const auto [os_pid, memory] = node->get_worker_stat(worker_id);
  if (memory) ui.worker_memory_value_label->setText(TextUtil::bytes_to_text(*memory));
  if (os_pid) ui.process_id_value_label->setText(QString::number(*os_pid));
}

void CloudWorkerConfigDialog::_update_selected_node_info(const NodePtr& node) {
  if (!node) {
    ui.selected_node_status_label->setText(QString());
    ui.selected_node_status_label->hide();
    return;
  }
  const RegionPtr region = node->region();
  const QString name = region && region->is_local_container() ? region->long_name : node->name();
  // Figures are known once the worker has been measured; until then the line says so.
  const auto free_gb = node->free_mem_gb();
  const auto free_percentage = node->free_mem_percentage();
  ui.selected_node_status_label->setText(free_gb && free_percentage
                                             ? name + QStringLiteral(" has ") + number_text(free_gb) +
                                                   QStringLiteral("GB free memory (") + number_text(free_percentage) +
                                                   QStringLiteral("%)")
                                             : name + QStringLiteral(": free memory not measured yet"));
  ui.selected_node_status_label->show();
}

// ---- worker choice, details and results

void CloudWorkerConfigDialog::bind_node_info() {
  if (!node) return;
  const tavrixcore::CloudInstanceTypeDef type = node->instance_type_def();
  const RegionPtr region = node->region();
  ui.region_name_value_label->setText(region ? region->name : QString());
  ui.cloud_node_name_value_label->setText(node->name());
  ui.instance_id_value_label->setText(node->instance_id());
  ui.instance_type_value_label->setText(type.instance_type);
  ui.cloud_node_state_value_label->setText(tavrixcore::value(node->state()));
  ui.node_version_value_label->setText(node->version());
  ui.cpu_value_label->setText(QString::number(type.cpu_cores));
  ui.gpu_value_label->setText(QString::number(type.gpu_cores));
  ui.total_memory_value_label->setText(QString::number(type.memory_gb) + QStringLiteral(" GB"));
  if (node->system_stat()) {
    ui.free_memory_value_label->setText(TextUtil::bytes_to_text(node->free_mem_bytes()));
    ui.free_memory_percentage_value_label->setText(free_memory_percentage_text(node->free_mem_bytes(), type.memory_gb));
    ui.workers_value_label->setText(number_text(node->workers_count()));
  }
  _bind_worker_status();
}

QString CloudWorkerConfigDialog::free_memory_percentage_text(std::optional<qint64> free_mem_bytes, double memory_gb) {
  if (!free_mem_bytes || !(memory_gb > 0)) return QString();
  const double percentage = double(*free_mem_bytes) * 100.0 / (memory_gb * 1024.0 * 1024.0 * 1024.0);
  return QString::number(qint64(std::trunc(percentage)));
}

bool CloudWorkerConfigDialog::is_node_details_visible() const {
  return ui.node_details_button->arrowType() == Qt::DownArrow;
}

void CloudWorkerConfigDialog::_on_node_details_button() {
  if (is_node_details_visible())
    _hide_cloud_node_details();
  else
    _show_cloud_node_details();
}

void CloudWorkerConfigDialog::_show_cloud_node_details() {
  ui.node_details_button->setArrowType(Qt::DownArrow);
  ui.cloud_node_details_frame->setVisible(true);
  adjustSize();
}

void CloudWorkerConfigDialog::_hide_cloud_node_details() {
  ui.node_details_button->setArrowType(Qt::RightArrow);
  ui.cloud_node_details_frame->setVisible(false);
  adjustSize();
}

void CloudWorkerConfigDialog::_populate_cloud_nodes_combo() {
  QComboBox* combo = ui.cloud_nodes_combo;
  combo->clear();
  combo->addItem(icons().cloud_icon, QStringLiteral("Please select"), PLEASE_SELECT);

  QList<RegionPtr> regions;
  if (node) {
    if (node->region()) regions << node->region();
  } else {
    regions = WorkerSource::get().get_region_list();
  }

  std::optional<int> current_index;
  _stopped_workers.clear();
  QList<std::pair<QString, NodePtr>> stopped;
  for (const RegionPtr& region : regions) {
    if (!region) continue;
    const QList<NodePtr> workers = WorkerSource::get().get_node_list(region);
    int index = combo->count() - 1;
    for (const NodePtr& worker : workers) {
      // A stopped worker is offered to resume (a new local container is refused while one is stopped).
      if (worker && !node && worker->state() == tavrixcore::NodeState::STOPPED)
        stopped.append({region->is_local_container() ? region->long_name
                                                     : region->long_name + QStringLiteral(" - ") + worker->name(),
                        worker});
      if (!worker || !worker->ready()) continue;
      ++index;
      QString text =
          region->is_local_container() ? region->long_name : region->long_name + QStringLiteral(" - ") + worker->name();
      if (node && node->instance_id() == worker->instance_id()) {
        current_index = index;
        text += QStringLiteral(" - current");
        _update_selected_node_info(node);
      }
      combo->addItem(icons().cloud_icon, text, QVariant::fromValue(worker));
    }
  }
  if (current_index) combo->setCurrentIndex(*current_index);
  for (const auto& [text, worker] : stopped) {
    const QString key = RESUME_PREFIX + worker->instance_id();
    _stopped_workers.insert(key, worker);
    combo->addItem(icons().launch_icon(), QStringLiteral("Resume %1 (stopped)").arg(text), key);
  }
  combo->addItem(icons().launch_icon(), QStringLiteral("Start New"), LAUNCH_NEW);
}

void CloudWorkerConfigDialog::_resume_stopped_worker(const NodePtr& worker) {
  WorkerSource::LaunchReady on_ready = continue_with_new_worker ? continue_with_new_worker() : nullptr;
  _on_cancel();
  if (!WorkerSource::installed()) {
    report_not_installed(this, QStringLiteral("Cloud Worker source"));
    return;
  }
  WorkerSource::get().start_then(worker, std::move(on_ready));
}

void CloudWorkerConfigDialog::_on_selected_cloud_node_changed() {
  const QVariant data = ui.cloud_nodes_combo->currentData();
  if (data.metaType() == QMetaType::fromType<NodePtr>()) {
    _update_selected_node_info(data.value<NodePtr>());
    return;
  }
  if (data.metaType() == QMetaType::fromType<QString>() && _stopped_workers.contains(data.toString())) {
    _resume_stopped_worker(_stopped_workers.value(data.toString()));
    return;
  }
  if (data.metaType() != QMetaType::fromType<QString>() || data.toString() != LAUNCH_NEW) return;
  WorkerSource::LaunchReady on_ready = continue_with_new_worker ? continue_with_new_worker() : nullptr;
  _on_cancel();
  if (!WorkerSource::installed()) {
    report_not_installed(this, QStringLiteral("Cloud Worker source"));
    return;
  }
  RegionPtr region = _current_worker_region();
  if (!region) region = WorkerSource::get().get_preferred_region();
  if (!region) {
    alert_box.information(NO_CLOUD_CONFIG_MSG);
    return;
  }
  if (on_ready)
    WorkerSource::get().launch_with_dialog_then(region, std::move(on_ready));
  else
    WorkerSource::get().launch_with_dialog(region);
}

CloudWorkerConfigDialog::RegionPtr CloudWorkerConfigDialog::_current_worker_region() const {
  return node ? node->region() : nullptr;
}

void CloudWorkerConfigDialog::_on_ok() {
  accept();
  if (on_cloud_worker_config_ok) on_cloud_worker_config_ok(this);
}

void CloudWorkerConfigDialog::_on_reload() {
  reload_requested = true;
  _on_ok();
}

void CloudWorkerConfigDialog::_on_replicate() {
  replicate_requested = true;
  _on_ok();
}

void CloudWorkerConfigDialog::_on_cancel() { reject(); }

CloudWorkerConfigDialog::NodePtr CloudWorkerConfigDialog::get_selected_node() const {
  const QVariant data = ui.cloud_nodes_combo->currentData();
  return data.metaType() == QMetaType::fromType<NodePtr>() ? data.value<NodePtr>() : nullptr;
}

std::shared_ptr<tavrixcore::SamplingSettings> CloudWorkerConfigDialog::get_selected_sampling_settings() const {
  return sampling_settings_widget ? sampling_settings_widget->get_selected_sampling_settings() : nullptr;
}

void CloudWorkerConfigDialog::_set_selected_node_as_none() {
  const int index = ui.cloud_nodes_combo->findData(PLEASE_SELECT);
  if (index > -1) ui.cloud_nodes_combo->setCurrentIndex(index);
}

void CloudWorkerConfigDialog::_on_data_source_tool_button_clicked() {
  const Explore2Task explore_task{.mode = Explore2Mode::SELECT_PATH, .ok_button_text = QStringLiteral("Select")};
  if (!SourceChooser::installed()) {
    report_not_installed(this, QStringLiteral("data source chooser"));
    return;
  }
  const std::optional<Explore2Result> result = SourceChooser::get().choose_data_source(this, explore_task);
  if (!result || !result->conn_conf) return;
  conn_conf = result->conn_conf;
  _sampling_settings = result->sampling_settings;
  if (conn_conf->conn_type == TVXConn::LOCAL_FILE || conn_conf->conn_type == TVXConn::IN_MEMORY) {
    _set_selected_node_as_none();
    _hide_cloud_node_details();
  }
  _bind_data_source_info();
  _bind_sampling_settings();
  adjustSize();
}
