#include "explorer/exp2_s3_conn_mgr.h"

#include <QFileInfo>
#include <QTimer>

#include "explorer/api_based_tree_nav_widget_mgr.h"
#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_s3_conn_widget.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_worker_node_mgr.h"
#include "explorer/exp2_worker_node_widget.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "models/tvx_directory_tree_element.h"
#include "models/tvx_directory_tree_model.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/ws/sampling_settings.h"

using tavrixcore::S3ConnConf;
using tavrixcore::SamplingSettings;

Exp2S3ConnMgr::Exp2S3ConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                             QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2ObjectStorageConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)) {
  exp2_tree_type = Exp2Tree::DATA_CONNECTION;
  s3_conn_conf = std::static_pointer_cast<S3ConnConf>(conn_conf);
  preview_conn_conf = std::static_pointer_cast<S3ConnConf>(conn_conf->clone());
}

Exp2S3ConnMgr::~Exp2S3ConnMgr() { _un_register_page_events(); }

void Exp2S3ConnMgr::create_conn_widget() {
  conn_widget =
      Exp2ConnBaseWidget::create<Exp2S3ConnWidget>(conn_holder_widget.data(), explore2_task, webs_client_mgr, conn);
}

// The panel exists only once the base has made it, so the worker selector is bound here.
void Exp2S3ConnMgr::create_widgets() {
  Exp2ObjectStorageConnMgr::create_widgets();
  wn_mgr = std::make_unique<Exp2WorkerNodeMgr>(conn_widget->wn_widget, region, conn, explore2_task);
  _worker_node_changed_connection =
      conn_widget->wn_widget->events.connect_worker_node_changed(conn_widget, [this] { _on_worker_node_changed(); });
  wn_mgr->initialize();
}

Exp2S3ConnWidget* Exp2S3ConnMgr::s3_conn_widget() const { return static_cast<Exp2S3ConnWidget*>(conn_widget.data()); }

void Exp2S3ConnMgr::_create_managers() {
  tree_nav_widget_mgr = std::make_unique<CloudTreeNavWidgetMgr>(
      conn_conf, s3_conn_widget()->s3_nav_widget()->tree_nav_widget, webs_client_mgr);
  preview_widget_mgr = std::make_unique<Exp2CloudPreviewWidgetMgr>(conn_widget->preview_widget, webs_client_mgr);
  sampling_settings_widget_mgr = std::make_unique<Exp2SamplingSettingsWidgetMgr>(conn_widget->sampling_settings_widget);
  selected_key_widget_mgr = std::make_unique<Exp2SelectedKeyWidgetMgr>(conn_widget->selected_key_widget, explore2_task);
  action_buttons_widget_mgr =
      std::make_unique<Exp2ActionButtonsWidgetMgr>(conn_widget->action_buttons_widget, explore2_task);
}

std::optional<QString> Exp2S3ConnMgr::get_selected_key() {
  if (selected_key_widget_mgr) {
    const QString key = selected_key_widget_mgr->selected_key();
    if (!key.isEmpty()) return key;
  }
  return QString();
}

void Exp2S3ConnMgr::refresh() {
  logger->debug(QStringLiteral("Refresh Started for Exp2S3ConnMgr"));
  if (!wn_mgr->get_current_node()) {
    s3_conn_widget()->s3_nav_widget()->hide();
  } else if (tree_nav_widget_mgr) {
    tree_nav_widget_mgr->refresh();
  }
  if (preview_widget_mgr) preview_widget_mgr->hide();
  if (sampling_settings_widget_mgr) sampling_settings_widget_mgr->hide();
  const bool can_write = explore2_task.can_write();
  if (selected_key_widget_mgr) {
    if (can_write) {
      selected_key_widget_mgr->show();
    } else {
      selected_key_widget_mgr->hide();
    }
  }
  if (action_buttons_widget_mgr) {
    if (can_write) {
      action_buttons_widget_mgr->show();
    } else {
      action_buttons_widget_mgr->hide();
    }
  }
  logger->debug(QStringLiteral("Refresh Finished for Exp2S3ConnMgr"));
}

void Exp2S3ConnMgr::_register_events() {
  auto* panel = conn_widget.data();
  _worker_node_changed_connection =
      panel->wn_widget->events.connect_worker_node_changed(panel, [this] { _on_worker_node_changed(); });
  auto* tree_events = s3_conn_widget()->s3_nav_widget()->tree_nav_widget->events.get();
  _nav_element_selected_connection = tree_events->connect_nav_element_selected(
      panel, [this](const std::shared_ptr<TVXDirectoryTreeElement>& e) { _on_nav_element_selected(e); });
  _nav_element_double_clicked_connection = tree_events->connect_nav_element_double_clicked(
      panel, [this](const std::shared_ptr<TVXDirectoryTreeElement>& e) { _on_nav_element_double_clicked(e); });
  _ok_connection = panel->action_buttons_widget->events->connect_ok(panel, [this] { _on_ok(); });
  _cancel_connection = panel->action_buttons_widget->events->connect_cancel(panel, [this] { _on_cancel(); });
  if (preview_widget_mgr) {
    _preview_ready_connection = preview_widget_mgr->events.connect_preview_ready(
        panel, [this](bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                      std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes) {
          _on_preview_ready(has_df, key, sample_rows, total_rows, total_size_in_bytes);
        });
  }
}

void Exp2S3ConnMgr::_un_register_page_events() {
  QObject::disconnect(_worker_node_changed_connection);
  QObject::disconnect(_nav_element_selected_connection);
  QObject::disconnect(_nav_element_double_clicked_connection);
  QObject::disconnect(_ok_connection);
  QObject::disconnect(_cancel_connection);
  QObject::disconnect(_preview_ready_connection);
}

void Exp2S3ConnMgr::_un_register_events() {
  _un_register_page_events();
  if (wn_mgr) wn_mgr->un_register_events();
}

void Exp2S3ConnMgr::_on_worker_node_changed() {
  NodePtr new_node = wn_mgr->get_current_node();
  if (!new_node) return;
  if (node && node->uuid() == new_node->uuid()) return;
  // The previous worker goes; the selector manager keeps following the worker list and its own entries.
  logger->debug(QStringLiteral("Releasing the Cloud Worker of conn mgr uuid: ") + uuid);
  _un_register_page_events();
  if (webs_client_mgr) webs_client_mgr->delete_async();
  s3_conn_widget()->s3_nav_widget()->hide();
  node = std::move(new_node);
  webs_client_mgr = std::make_shared<tavrixcore::WebsClientManager>(node);
  _create_managers();
  _register_events();
  preview_widget_mgr->disable();
}

void Exp2S3ConnMgr::_update_conn_conf(const QString& key) {
  s3_conn_conf->s3_keys = QStringList{key};
  preview_conn_conf->s3_keys = QStringList{key};
}

QString Exp2S3ConnMgr::default_selected_path(const TVXDirectoryTreeElement& element,
                                             const std::optional<QString>& default_file_name) {
  const QString name = default_file_name.value_or(QString());
  if (name.isEmpty()) return element.key;
  if (element.is_folder) return element.key + name;
  const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == last.size() - 1) return element.key;
  return element.key + last.mid(dot);
}

QString Exp2S3ConnMgr::_create_default_selected_path(const TVXDirectoryTreeElement& element) const {
  return default_selected_path(element, explore2_task.default_file_name);
}

void Exp2S3ConnMgr::_on_nav_element_selected(const std::shared_ptr<TVXDirectoryTreeElement>& element) {
  if (!element) return;
  _update_conn_conf(element->key);
  selected_key_widget_mgr->show(_create_default_selected_path(*element));
  action_buttons_widget_mgr->show();
  sampling_settings_widget_mgr->show_default();
  preview_widget_mgr->display_as_loading();
  if (_preview_allowed_for(*element)) {
    preview_widget_mgr->start_preview(preview_conn_conf, element->key);
  } else {
    preview_widget_mgr->hide();
    sampling_settings_widget_mgr->hide();
  }
  _make_selected_nav_element_visible_on_tree(element->key);
}

void Exp2S3ConnMgr::_on_nav_element_double_clicked(const std::shared_ptr<TVXDirectoryTreeElement>& element) {
  if (!element || element->is_folder) return;
  if (explore2_task.can_write() && !_confirm_replace(element->key)) return;
  _update_conn_conf(element->key);
  _hand_over(std::make_shared<SamplingSettings>());
}

bool Exp2S3ConnMgr::_preview_allowed_for(const TVXDirectoryTreeElement& element) {
  if (element.has_sub_element()) return true;
  for (const char* suffix : {".csv", ".xlsx", ".parquet", ".part"}) {
    if (element.key.endsWith(QLatin1String(suffix), Qt::CaseSensitive)) return true;
  }
  return false;
}

void Exp2S3ConnMgr::_on_preview_ready(bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                                      std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes) {
  auto text = [](std::optional<qint64> v) { return v ? QString::number(*v) : QStringLiteral("None"); };
  logger->debug(QStringLiteral("Node _on_review_ready - has_df : ") +
                (has_df ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(" - sample_rows: ") +
                text(sample_rows) + QStringLiteral(" - total_rows : ") + text(total_rows) +
                QStringLiteral(" - total_size_in_bytes: ") + text(total_size_in_bytes));
  if (has_df && !explore2_task.can_write()) {
    sampling_settings_widget_mgr->show(nullptr, sample_rows, total_rows, total_size_in_bytes);
    tree_nav_widget_mgr->set_total_rows(key, total_rows);
  } else {
    sampling_settings_widget_mgr->hide();
  }
  _make_selected_nav_element_visible_on_tree(key.value_or(QString()));
}

void Exp2S3ConnMgr::_make_selected_nav_element_visible_on_tree(const QString& key) {
  std::weak_ptr<int> alive = _alive;
  QTimer::singleShot(100, conn_widget.data(), [this, alive, key] {
    if (alive.expired() || !tree_nav_widget_mgr || !tree_nav_widget_mgr->tree_nav_widget) return;
    tree_nav_widget_mgr->tree_nav_widget->scroll_to_path(key);
  });
}

bool Exp2S3ConnMgr::_is_existing_file(const QString& key) const {
  if (!tree_nav_widget_mgr || !tree_nav_widget_mgr->tree_nav_widget || key.isEmpty()) return false;
  // A listed key without rows below it; folders carry a placeholder row until listed.
  TVXDirectoryTreeModel* model = tree_nav_widget_mgr->tree_nav_widget->model();
  if (!model || key.endsWith(QLatin1Char('/'))) return false;
  const std::optional<QModelIndex> index = model->find_by_key(key);
  return index && !model->hasChildren(*index);
}

bool Exp2S3ConnMgr::_confirm_replace(const QString& key) {
  const auto reply = alert_box->question(key + QStringLiteral(" already exists. Replace it?"), {}, {}, std::nullopt,
                                         alert_box->Yes | alert_box->No, alert_box->No);
  return reply == alert_box->Yes;
}

void Exp2S3ConnMgr::_hand_over(std::shared_ptr<SamplingSettings> sampling_settings) {
  auto eng_conf = std::make_shared<tavrixcore::EngConf>(sampling_settings->create_eng_conf());
  explore2_result =
      std::make_shared<Explore2Result>(conn_conf->clone(), region, node, std::move(eng_conf), sampling_settings);
  events->on_connection_ok(this);
}

void Exp2S3ConnMgr::_on_ok() {
  const QString key = selected_key_widget_mgr->selected_key();
  const bool can_write = explore2_task.can_write();
  if (can_write && _is_existing_file(key) && !_confirm_replace(key)) return;
  _update_conn_conf(key);
  auto sampling_settings = sampling_settings_widget_mgr->get_selected_sampling_settings();
  // A save target takes no sampling: the sampling row is hidden there and its settings stale.
  if (!can_write && sampling_settings->sampling_technique) {
    conn_conf->sampling_method = sampling_settings->sampling_technique;
    conn_conf->sample_size_app = sampling_settings->sample_size_app;
    conn_conf->sample_size = sampling_settings->sample_size_node;
  }
  _hand_over(std::move(sampling_settings));
}

void Exp2S3ConnMgr::_on_cancel() { events->on_connection_cancel(this); }

void Exp2S3ConnMgr::on_display() { wn_mgr->on_display(); }

void Exp2S3ConnMgr::on_new_folder() {
  if (tree_nav_widget_mgr) tree_nav_widget_mgr->on_new_folder();
}

void Exp2S3ConnMgr::on_nav_tree_item_delete_request() {
  logger->warning(DELETE_REFUSED_MSG);
  alert_box->information(DELETE_REFUSED_MSG);
}
