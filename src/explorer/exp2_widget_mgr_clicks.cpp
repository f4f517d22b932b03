// The coordinator's answers to the user's direct requests: tree clicks, region home pages, folder and delete
// requests of file-like pages, and service pages of workflow and experiment connections.
#include <QDesktopServices>
#include <QUrl>

#include "cloud/cloud_app_manager.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_object_storage_conn_mgr.h"
#include "explorer/exp2_region_home_page_widget.h"
#include "explorer/exp2_widget_mgr.h"
#include "foundation/app_state.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "models/explore_conn_tree_element.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "worksheet/ext_svc_tab_request.h"

using namespace tavrixcore;

namespace {

// The kind of a connection that opens no service page, for the refusal.
QString conn_type_text(const DefinedConnection& conn) {
  // The configured type wins. The fixed names below serve only connections whose conn_conf is
  // null, so this pointer has to be tested before it is read.
  if (conn.conn_conf) return to_string(conn.conn_conf->conn_type);
  if (conn.is_model_connection()) return QStringLiteral("ModelsConnection");
  if (conn.is_local_files()) return QStringLiteral("LocalFileConnection");
  return QStringLiteral("DefinedConnection");
}

}  // namespace

// The order of the tests decides the outcome: launch-new returns first, the connection kinds next,
// a region last. A null element is dropped before anything reads it.
void Exp2WidgetMgr::_on_conn_tree_item_clicked(const std::shared_ptr<ExploreConnTreeElement>& tree_element) {
  if (!tree_element) return;
  if (tree_element->is_launch_new()) {
    // Launching a worker opens no page, so the tree's selection goes back to the current page's
    // connection. This happens before the dialog and also when cloud_node_mgr is null.
    mark_current_conn_as_selected();
    if (cloud_node_mgr) cloud_node_mgr->launch_with_dialog(tree_element->region);
    return;
  }
  if (tree_element->is_standard_connection() || tree_element->is_worker_connection() ||
      tree_element->is_local_files_connection() || tree_element->is_external_service() || tree_element->is_models()) {
    _change_connection(tree_element->uuid);
    return;
  }
  // The region page is shown through the pane directly. This branch does not assign
  // _current_conn_mgr, so requests that ask for the current page do not get the region page.
  if (tree_element->is_region()) {
    Exp2RegionHomePageWidget* page = _get_or_create_region_home_page(tree_element->region);
    explorer_widget->show_widget(page);
  }
}

// Null means either that no page was stored for the region or that the stored page was destroyed,
// because the QPointer then clears itself.
Exp2RegionHomePageWidget* Exp2WidgetMgr::_get_region_home_page(const RegionPtr& region) {
  TimedLock lock(_region_home_page_map_lock);
  return _region_home_page_map.value(region->hash_key()).data();
}

// Lookup and insert lock separately, since the pane is called in between and no lock may be held
// then. Nothing can slip in from another thread because this runs on the user-interface thread
// only. A destroyed page is replaced under the same key.
Exp2RegionHomePageWidget* Exp2WidgetMgr::_get_or_create_region_home_page(const RegionPtr& region) {
  if (Exp2RegionHomePageWidget* page = _get_region_home_page(region)) return page;
  auto* page = new Exp2RegionHomePageWidget(explorer_widget, region, explore2_task);
  explorer_widget->add_widget(page);
  page->events->connect_view_models(this, [this](const RegionPtr& r) { _on_view_models(r); });
  page->events->connect_new_connection_request(this, [this](const RegionPtr& r) { _on_new_connection_request(r); });
  TimedLock lock(_region_home_page_map_lock);
  _region_home_page_map.insert(region->hash_key(), page);
  return page;
}

void Exp2WidgetMgr::_on_new_connection_request(const RegionPtr& region) { events->on_new_connection_request(region); }

void Exp2WidgetMgr::_on_view_models(const RegionPtr& region) {
  // A null region ends here as well, because the cast of a null pointer gives null.
  if (!std::dynamic_pointer_cast<K8sRegion>(region))
    throw Error(QStringLiteral("Models can be viewed only in a Kubernetes service region"));
  const auto group = _find_conn_group(region);
  if (!group) return;
  // The loop does not stop at the first match: with two model connections in the group,
  // _change_connection is called for both, in list order.
  for (const auto& conn : group->conn_list())
    if (conn->is_model_connection()) _change_connection(conn->uuid);
}

void Exp2WidgetMgr::on_new_folder() {
  // The cast gives null both for a page of another kind and for no current page, so both cases end
  // in the status-bar line.
  if (auto* page = dynamic_cast<Exp2ObjectStorageConnMgr*>(get_current_conn_mgr().get())) {
    page->on_new_folder();
    return;
  }
  notifier().show_status_bar(WRONG_CURRENT_CONN_MGR);
}

void Exp2WidgetMgr::on_nav_tree_item_delete_request() {
  if (auto* page = dynamic_cast<Exp2ObjectStorageConnMgr*>(get_current_conn_mgr().get())) {
    page->on_nav_tree_item_delete_request();
    return;
  }
  notifier().show_status_bar(WRONG_CURRENT_CONN_MGR);
}

// An unknown uuid is only logged, while a connection of the wrong region or kind throws. Both
// checks come before anything is opened.
void Exp2WidgetMgr::_open_conn(const QString& conn_uuid, const QString& where) {
  const auto conn = _get_defined_conn(conn_uuid);
  if (!conn) {
    logger().error(QStringLiteral("Could not get defined conn for ") + conn_uuid);
    return;
  }
  const auto k8s_region = std::dynamic_pointer_cast<K8sRegion>(conn->region);
  if (!k8s_region) throw Error(QStringLiteral("A service connection belongs to a Kubernetes service region"));
  const QString tab_name = conn->name;
  QString ext_svc_name;
  QString url_suffix;
  // For a user named a&b the suffix becomes home?search=a%26b, so the ampersand stays part of the
  // value.
  if (dynamic_cast<const WorkflowsConnection*>(conn.get())) {
    ext_svc_name = QStringLiteral("airflow");
    // The user name is a query value: characters such as "&" or "#" must not change the address.
    url_suffix = QStringLiteral("home?search=") + QString::fromLatin1(QUrl::toPercentEncoding(k8s_region->username()));
  } else if (dynamic_cast<const ExperimentConnection*>(conn.get())) {
    // url_suffix stays empty here, so the service address is opened as stored.
    ext_svc_name = QStringLiteral("mlflow");
  } else {
    throw NotSupportedError(QStringLiteral("Unsupported conn type: ") + conn_type_text(*conn));
  }
  const QString service_url = conn->url;
  if (where == QLatin1String("new_tab")) {
    on_open_ext_svc_web_page(*session_state_glbl().signal_hub, ext_svc_name, tab_name, k8s_region, nullptr, service_url,
                             url_suffix, tab_name + QStringLiteral(" service"));
  } else if (where == QLatin1String("browser")) {
    // The two parts are joined as they stand, with no slash added between them.
    const QUrl url(service_url + url_suffix);
    // An empty std::function tests false, so the system browser is used unless a replacement was
    // set.
    if (open_url)
      open_url(url);
    else
      QDesktopServices::openUrl(url);
  } else {
    throw NotSupportedError(QStringLiteral("Don't know where to open service: ") + where);
  }
}

void Exp2WidgetMgr::open_conn_in_new_tab(const QString& conn_uuid) { _open_conn(conn_uuid, QStringLiteral("new_tab")); }

void Exp2WidgetMgr::open_conn_in_browser(const QString& conn_uuid) { _open_conn(conn_uuid, QStringLiteral("browser")); }
