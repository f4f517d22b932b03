/*
 * Runs the page of an S3 bucket from the choice of a worker to the handed-over key.
 * create_widgets() binds the worker selector first; the tree and preview managers are made only in
 * _on_worker_node_changed(), so they are null until a worker is bound and are replaced when
 * another one is. Selecting an element writes its key into the configurations and starts a preview
 * if the element allows one. OK, or a double-click on a file, writes the final key and hands it
 * over; a saving task first asks before an existing file is replaced.
 */
#include "explorer/exp2_s3_conn_mgr.h"

#include <QFileInfo>

#include "explorer/api_based_tree_nav_widget_mgr.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_s3_conn_widget.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_worker_node_mgr.h"
#include "explorer/exp2_worker_node_widget.h"
#include "foundation/msg_box.h"
#include "models/tvx_directory_tree_element.h"
#include "models/tvx_directory_tree_model.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/ws/sampling_settings.h"

using tavrixcore::S3ConnConf;
using tavrixcore::SamplingSettings;

Exp2S3ConnMgr::Exp2S3ConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                             QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2FileLikeConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)) {
  exp2_tree_type = Exp2Tree::DATA_CONNECTION;
  // The same object as conn_conf under its real type, so keys written through s3_conn_conf show in
  // conn_conf too. The cast is unchecked: the connection must hold an S3ConnConf. The preview gets
  // a clone with its own key list.
  s3_conn_conf = std::static_pointer_cast<S3ConnConf>(conn_conf);
  preview_conn_conf = std::static_pointer_cast<S3ConnConf>(conn_conf->clone());
}

// The handler captures this but is bound to the panel's lifetime, so it has to be cut here in case
// the panel outlives the manager.
Exp2S3ConnMgr::~Exp2S3ConnMgr() { QObject::disconnect(_worker_node_changed_connection); }

void Exp2S3ConnMgr::create_conn_widget() {
  conn_widget =
      Exp2ConnBaseWidget::create<Exp2S3ConnWidget>(conn_holder_widget.data(), explore2_task, webs_client_mgr, conn);
}

// The panel exists only once the base has made it, so the worker selector is bound here.
void Exp2S3ConnMgr::create_widgets() {
  Exp2FileLikeConnMgr::create_widgets();
  wn_mgr = std::make_unique<Exp2WorkerNodeMgr>(conn_widget->wn_widget, region, conn, explore2_task);
  _worker_node_changed_connection =
      conn_widget->wn_widget->events.connect_worker_node_changed(conn_widget, [this] { _on_worker_node_changed(); });
  // Runs after the connection is made, so that a worker change raised during initialization
  // already reaches the page.
  wn_mgr->initialize();
}

Exp2S3ConnWidget* Exp2S3ConnMgr::s3_conn_widget() const { return static_cast<Exp2S3ConnWidget*>(conn_widget.data()); }

// Needs the client manager of the bound worker. Assigning the new managers destroys those of the
// worker before.
void Exp2S3ConnMgr::_create_managers() {
  tree_nav_widget_mgr = std::make_unique<CloudTreeNavWidgetMgr>(
      conn_conf, s3_conn_widget()->s3_nav_widget()->tree_nav_widget, webs_client_mgr);
  preview_widget_mgr = std::make_unique<Exp2CloudPreviewWidgetMgr>(conn_widget->preview_widget, webs_client_mgr);
  _create_panel_managers();
}

TreeNavWidgetMgr* Exp2S3ConnMgr::_tree_mgr() const { return tree_nav_widget_mgr.get(); }

Exp2PreviewWidgetMgr* Exp2S3ConnMgr::_preview_mgr() const { return preview_widget_mgr.get(); }

QString Exp2S3ConnMgr::_default_key() const { return QString(); }

// Without a worker there are no sub-managers to refresh, so the page goes back to the loading
// label and a reset panel instead of running the base refresh.
void Exp2S3ConnMgr::refresh() {
  logger->debug(QStringLiteral("Refresh Started for Exp2S3ConnMgr"));
  if (!wn_mgr->get_current_node()) {
    s3_conn_widget()->s3_nav_widget()->hide();
    _reset_panel();
  } else {
    Exp2FileLikeConnMgr::refresh();
  }
  logger->debug(QStringLiteral("Refresh Finished for Exp2S3ConnMgr"));
}

void Exp2S3ConnMgr::_register_events() {
  Exp2FileLikeConnMgr::_register_events();
  auto* panel = conn_widget.data();
  // Connected again because _un_register_page_events() drops this connection along with the page's
  // others during a worker change.
  _worker_node_changed_connection =
      panel->wn_widget->events.connect_worker_node_changed(panel, [this] { _on_worker_node_changed(); });
}

void Exp2S3ConnMgr::_un_register_page_events() {
  QObject::disconnect(_worker_node_changed_connection);
  Exp2FileLikeConnMgr::_un_register_page_events();
}

void Exp2S3ConnMgr::_un_register_events() {
  _un_register_page_events();
  // The selector manager does not exist before create_widgets() has run.
  if (wn_mgr) wn_mgr->un_register_events();
}

// If _bind_worker() returns false, nothing is rebuilt. Otherwise the order matters: the managers
// are made before _register_events(), so that the handlers are attached to the new ones.
void Exp2S3ConnMgr::_on_worker_node_changed() {
  if (!_bind_worker(wn_mgr->get_current_node(), [this] { _un_register_page_events(); })) return;
  s3_conn_widget()->s3_nav_widget()->hide();
  _create_managers();
  _register_events();
  preview_widget_mgr->disable();
}

void Exp2S3ConnMgr::_update_conn_conf(const QString& key) {
  // Replaces the list, so a configuration names one key at a time, the latest.
  s3_conn_conf->s3_keys = QStringList{key};
  preview_conn_conf->s3_keys = QStringList{key};
}

// Example with the default name "x/out.csv": folder "in/" gives "in/out.csv", and file "in/a"
// gives "in/a.csv". A folder's key is joined without adding a slash, so it must already end in
// one.
QString Exp2S3ConnMgr::default_selected_path(const TVXDirectoryTreeElement& element,
                                             const std::optional<QString>& default_file_name) {
  const QString name = default_file_name.value_or(QString());
  if (name.isEmpty()) return element.key;
  if (element.is_folder) return element.key + name;
  const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  // No extension to take: no dot ("out"), only a leading dot (".csv") or a dot at the end
  // ("out."). The element's key is then proposed unchanged.
  if (dot <= 0 || dot == last.size() - 1) return element.key;
  return element.key + last.mid(dot);
}

QString Exp2S3ConnMgr::_create_default_selected_path(const TVXDirectoryTreeElement& element) const {
  return default_selected_path(element, explore2_task.default_file_name);
}

void Exp2S3ConnMgr::_on_nav_element_selected(const ElementPtr& element) {
  if (!element) return;
  _update_conn_conf(element->key);
  selected_key_widget_mgr->show(_create_default_selected_path(*element));
  action_buttons_widget_mgr->show();
  // Each selection starts from the default sampling, so edits made for the element before do not
  // carry over.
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

void Exp2S3ConnMgr::_on_nav_element_double_clicked(const ElementPtr& element) {
  if (!element || element->is_folder) return;
  // The element comes from the tree and so is an existing file; unlike in _on_ok(), no lookup is
  // needed before asking.
  if (explore2_task.can_write() && !_confirm_replace(element->key)) return;
  _update_conn_conf(element->key);
  _hand_over(std::make_shared<SamplingSettings>());
}

bool Exp2S3ConnMgr::_preview_allowed_for(const TVXDirectoryTreeElement& element) {
  if (element.has_sub_element()) return true;
  for (const char* suffix : {".csv", ".xlsx", ".parquet", ".part"}) {
    // The case counts: "a.csv" passes, "a.CSV" does not.
    if (element.key.endsWith(QLatin1String(suffix), Qt::CaseSensitive)) return true;
  }
  return false;
}

void Exp2S3ConnMgr::_on_ok() {
  const QString key = selected_key_widget_mgr->selected_key();
  const bool can_write = explore2_task.can_write();
  // Asked before the key is written, so a refusal leaves both configurations unchanged. The key is
  // the text of the line, which may be typed and name no existing file.
  if (can_write && _is_existing_file(key) && !_confirm_replace(key)) return;
  _update_conn_conf(key);
  if (can_write) {
    // A save target takes no sampling: the sampling row is hidden there and its settings stale.
    _hand_over(std::make_shared<SamplingSettings>());
    return;
  }
  _hand_over_with_selected_sampling();
}

void Exp2S3ConnMgr::on_display() { wn_mgr->on_display(); }

void Exp2S3ConnMgr::on_new_folder() {
  // Ignored until a worker has been bound, as there is no tree manager before that.
  if (tree_nav_widget_mgr) tree_nav_widget_mgr->on_new_folder();
}

void Exp2S3ConnMgr::on_nav_tree_item_delete_request() {
  logger->warning(DELETE_REFUSED_MSG);
  alert_box->information(DELETE_REFUSED_MSG);
}
