/*
 * Coordinates the explorer pane: which connections the tree lists, which pages are open and which
 * page is current. Background jobs read the connections of each region; their results go into one
 * group per region, and the tree is redrawn from the groups. Choosing a connection by uuid shows
 * its open page or creates one, after a node lookup if it is a worker node. Closing a page tears
 * down its widgets first and ends its worker connection in a job. The page map, the group map and
 * the current page each have their own lock.
 */
#include "explorer/exp2_widget_mgr.h"

#include <QStackedWidget>
#include <algorithm>
#include <exception>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "cloud/cloud_node_jobs.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_mgr_factory.h"
#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_conn_tree_widget_mgr.h"
#include "explorer/exp2_widget_mgr_jobs.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "ui_form_explorer.h"

using tavrixcore::CloudRegions;
using tavrixcore::TimedLock;

// _set_local_conn_group() ends by drawing the tree, so conn_tree_widget_mgr has to exist before
// it. events is set last, and a page switch uses it, so no switch may run to its end before the
// constructor is done.
Exp2WidgetMgr::Exp2WidgetMgr(Exp2Widget* explorer_widget_in, const Explore2Task& explore2_task_in)
    : explorer_widget(explorer_widget_in),
      explore2_task(explore2_task_in),
      alert_box(std::make_unique<MsgBox>(explorer_widget_in)),
      cloud_node_mgr(CloudAppManagerFactory::find_singleton()),
      thread_manager(std::make_unique<ThreadManager>()) {
  conn_tree_widget_mgr = std::make_unique<Exp2ConnTreeWidgetMgr>(explorer_widget->conn_tree_widget, explore2_task);
  _register_events();
  _set_local_conn_group();
  events = std::make_unique<Exp2WidgetMgrEvents>();
}

// The thread manager detaches the running jobs, so no callback reaches a destroyed coordinator. A host that
// closes without delete_() leaves no handler behind either.
Exp2WidgetMgr::~Exp2WidgetMgr() { _un_register_events(); }

tavrixcore::CoreConf& Exp2WidgetMgr::core_conf() { return tavrixcore::core_conf_glbl(); }

tavrixcore::Logger& Exp2WidgetMgr::logger() { return tavrixcore::log_manager_glbl().get_logger(); }

Notifier& Exp2WidgetMgr::notifier() { return notifier_glbl(); }

// ---- Current page ----

void Exp2WidgetMgr::initialize(bool inside_a_dialog) {
  // The default page is opened only if no page is current, so calling this again keeps the user's
  // page.
  if (inside_a_dialog) _refresh_connections_all();
  _initialize_current_conn_mgr();
}

// Returns a shared pointer, so the caller's page stays alive even if another page becomes current
// meanwhile.
Exp2WidgetMgr::ConnMgrPtr Exp2WidgetMgr::get_current_conn_mgr() {
  TimedLock lock(_current_conn_mgr_lock);
  return _current_conn_mgr;
}

void Exp2WidgetMgr::_set_current_conn_mgr(const ConnMgrPtr& conn_mgr) {
  TimedLock lock(_current_conn_mgr_lock);
  _current_conn_mgr = conn_mgr;
}

Exp2WidgetMgr::ConnMgrPtr Exp2WidgetMgr::_get_conn_mgr(const QString& conn_uuid) {
  ConnMgrPtr page;
  {
    TimedLock lock(_conn_mgrs_map_lock);
    page = _conn_mgrs_map.value(conn_uuid);
  }
  // A page whose deletion is still running remains in the map but counts as not open. Choosing its
  // connection again therefore creates a new page instead of showing one whose widgets are already
  // torn down.
  return _is_being_deleted(page.get()) ? nullptr : page;
}

// Takes the first local group that has a default connection; null if there is none, and then no
// page is opened at the start.
Exp2WidgetMgr::DefinedConnectionPtr Exp2WidgetMgr::_default_connection() {
  for (const ConnGroupPtr& group : get_conn_group_list()) {
    if (!group->region || !group->region->is_local()) continue;
    if (DefinedConnectionPtr conn = group->default_conn()) return conn;
  }
  return nullptr;
}

void Exp2WidgetMgr::_create_and_view_default_connection_mgr() {
  const DefinedConnectionPtr conn = _default_connection();
  if (!conn) return;
  _change_connection(conn->uuid);
}

void Exp2WidgetMgr::_initialize_current_conn_mgr() {
  // The lock is held just for the test, because opening the default page takes the same lock
  // again.
  bool none_current = false;
  {
    TimedLock lock(_current_conn_mgr_lock);
    none_current = !_current_conn_mgr;
  }
  if (none_current) _create_and_view_default_connection_mgr();
}

void Exp2WidgetMgr::_change_connection(const QString& uuid) {
  if (ConnMgrPtr page = _get_conn_mgr(uuid))
    _change_current_conn_mgr(page);
  else
    _start_creating_conn_mgr(uuid);
}

void Exp2WidgetMgr::_clear_displaying_flag() {
  // Cleared even when the lock is not had in time, so that one time-out never refuses every later switch.
  if (!_current_conn_mgr_lock.try_lock_for_ms(tavrixcore::TimedMutex::TIMEOUT_MS)) {
    _current_conn_mgr_is_displaying = false;
    throw tavrixcore::LockTimeoutError(QStringLiteral("Could not acquire a lock within 3 seconds"));
  }
  _current_conn_mgr_is_displaying = false;
  _current_conn_mgr_lock.unlock();
}

// Makes a page current and shows it. A call that arrives while another switch or a reload is
// running still records its page as current, but then logs an error and returns without showing
// it.
void Exp2WidgetMgr::_change_current_conn_mgr(const ConnMgrPtr& next_conn_mgr) {
  _set_current_conn_mgr(next_conn_mgr);
  ConnMgrPtr to_show;
  {
    TimedLock lock(_current_conn_mgr_lock);
    to_show = _current_conn_mgr;
    if (_current_conn_mgr_is_displaying) {
      logger().error(ALREADY_DISPLAYING);
      return;
    }
    _current_conn_mgr_is_displaying = true;
  }
  // show_widget() and on_display() run without the lock, since they may lead back into this class;
  // the flag alone bars a nested switch meanwhile.
  try {
    if (explorer_widget && to_show) explorer_widget->show_widget(to_show->conn_widget);
    // Read again: a switch refused inside show_widget has made its own page current.
    const ConnMgrPtr displayed = _current_conn_mgr;
    if (displayed) displayed->on_display();
  } catch (...) {
    _clear_displaying_flag();
    throw;
  }
  _clear_displaying_flag();
  // Listeners are told after the flag is cleared, so they may switch pages themselves. If showing
  // the page throws, neither this event nor the marking in the tree happens.
  events->on_current_connection_mgr_changed();
  mark_current_conn_as_selected();
}

void Exp2WidgetMgr::delete_() {
  // A second call does nothing. The flag also stops a node lookup that finishes later from opening
  // a page.
  if (_deleted) return;
  _deleted = true;
  _un_register_events();
  // The loop runs over a copy of the list, as removing a page can change the map at once.
  for (const ConnMgrPtr& page : get_conn_mgr_list()) _remove_conn_mgr(page);
  events->disconnect_all();
}

// ---- Pages ----

QList<Exp2WidgetMgr::ConnMgrPtr> Exp2WidgetMgr::get_conn_mgr_list() {
  TimedLock lock(_conn_mgrs_map_lock);
  return _conn_mgrs_map.values();
}

void Exp2WidgetMgr::_update_conn_mgr_list(const ConnMgrPtr& conn_mgr) {
  TimedLock lock(_conn_mgrs_map_lock);
  _conn_mgrs_map.insert(conn_mgr->uuid, conn_mgr);
}

void Exp2WidgetMgr::_remove_conn_mgr_from_list(const QString& uuid, const Exp2ConnMgr* conn_mgr) {
  TimedLock lock(_conn_mgrs_map_lock);
  // Compares the page as well as the uuid. If page A is being deleted and its connection is opened
  // again as page B, B replaces A under the same uuid; when A's deletion ends, B must stay in the
  // map.
  if (_conn_mgrs_map.contains(uuid) && _conn_mgrs_map.value(uuid).get() == conn_mgr) _conn_mgrs_map.remove(uuid);
}

// Turns the raw pointer carried by a page event into the shared pointer held in the map. The
// result is null for a page that is not there, which _remove_conn_mgr() accepts.
Exp2WidgetMgr::ConnMgrPtr Exp2WidgetMgr::_find_open_conn_mgr(const Exp2ConnMgr* conn_mgr) {
  for (const ConnMgrPtr& page : get_conn_mgr_list())
    if (page.get() == conn_mgr) return page;
  return nullptr;
}

bool Exp2WidgetMgr::_is_being_deleted(const Exp2ConnMgr* conn_mgr) const {
  if (!conn_mgr) return false;
  return std::any_of(_deleting_conn_mgrs.cbegin(), _deleting_conn_mgrs.cend(),
                     [conn_mgr](const ConnMgrPtr& page) { return page.get() == conn_mgr; });
}

// A worker node connection needs a ready node first, so its page is created when the lookup job
// ends. Other connections get their page at once, with a null node.
void Exp2WidgetMgr::_start_creating_conn_mgr(const QString& conn_uuid) {
  const DefinedConnectionPtr conn = _get_defined_conn(conn_uuid);
  if (!conn) {
    logger().warning(QStringLiteral("Defined Conn uuid: ") + conn_uuid + QStringLiteral(" not found"));
    return;
  }
  if (conn->is_worker_node) {
    _start_get_next_ready_node_thread(conn);
    return;
  }
  _change_current_conn_mgr(_create_conn_mgr(conn, nullptr));
}

Exp2WidgetMgr::ConnMgrPtr Exp2WidgetMgr::_create_conn_mgr(const DefinedConnectionPtr& defined_conn,
                                                          const NodePtr& node) {
  ConnMgrPtr page(Exp2ConnMgrFactory::create(defined_conn, explorer_widget->ui->conn_container, explore2_task, node));
  // The page is entered in the map before its events are connected, because the cancel handler
  // finds it there.
  _update_conn_mgr_list(page);
  page->events->connect_connection_ok(this, [this](Exp2ConnMgr* p) { _on_connection_ok(p); });
  page->events->connect_connection_cancel(this, [this](Exp2ConnMgr* p) { _on_connection_cancel(p); });
  explorer_widget->add_widget(page->conn_widget);
  return page;
}

void Exp2WidgetMgr::_start_get_next_ready_node_thread(const DefinedConnectionPtr& defined_conn) {
  // At most one lookup runs per connection: choosing it again during the search is ignored, so it
  // cannot lead to two pages.
  if (_node_lookup_uuids.contains(defined_conn->uuid)) {
    logger().debug(QStringLiteral("Cloud Worker lookup already running for conn uuid: ") + defined_conn->uuid);
    return;
  }
  _node_lookup_uuids.insert(defined_conn->uuid);
  auto* job = new GetNextReadyNodeThread(explorer_widget.data(), defined_conn);
  thread_manager->start_thread(job, [this](TVXThread* t) { _start_get_next_ready_node_thread_finished(t); });
}

void Exp2WidgetMgr::_start_get_next_ready_node_thread_finished(TVXThread* thread) {
  auto* job = static_cast<GetNextReadyNodeThread*>(thread);
  const DefinedConnectionPtr defined_conn = job->defined_conn;
  // Removed before the result is checked, so that a failed lookup can be tried again.
  if (defined_conn) _node_lookup_uuids.remove(defined_conn->uuid);
  if (!job->success()) {
    notifier().notify_thread_result(job, NotifyOptions{.force_status_bar = true});
    return;
  }
  if (!defined_conn || _deleted) return;
  // A lookup can succeed and still find no node. The user then gets an error box naming the
  // region, and no page is opened.
  if (!job->node) {
    const QString long_name = defined_conn->region ? defined_conn->region->long_name : QString();
    alert_box->error(NO_WORKER.arg(long_name));
    return;
  }
  // Opened meanwhile by another way: show that page rather than a second one.
  if (ConnMgrPtr open = _get_conn_mgr(defined_conn->uuid)) {
    _change_current_conn_mgr(open);
    return;
  }
  _change_current_conn_mgr(_create_conn_mgr(defined_conn, job->node));
}

void Exp2WidgetMgr::_on_connection_ok(Exp2ConnMgr* conn_mgr) { events->on_ok(conn_mgr->explore2_result); }

void Exp2WidgetMgr::_on_connection_cancel(Exp2ConnMgr* conn_mgr) {
  // Read before the removal, which may release the last reference to the page when it has no
  // worker connection.
  const Exp2Tree kind = conn_mgr->exp2_tree_type;
  _remove_conn_mgr(_find_open_conn_mgr(conn_mgr));
  _refresh_connections(kind);
  events->on_cancel();
}

void Exp2WidgetMgr::_remove_conn_mgr_by_uuid(const QString& conn_uuid) {
  if (ConnMgrPtr page = _get_conn_mgr(conn_uuid)) _remove_conn_mgr(page);
}

// Starts closing a page; a null page or one already being closed is ignored. The page stops being
// current, is hidden and loses its widgets here, while the map and the stack let go of it in
// _finish_conn_mgr_deletion().
void Exp2WidgetMgr::_remove_conn_mgr(const ConnMgrPtr& conn_mgr) {
  if (!conn_mgr || _is_being_deleted(conn_mgr.get())) return;
  const ConnMgrPtr current = get_current_conn_mgr();
  if (current == conn_mgr) {
    TimedLock lock(_current_conn_mgr_lock);
    _current_conn_mgr = nullptr;
  }
  // This list marks the page as closing and also keeps it alive if a new page takes its place in
  // the map.
  _deleting_conn_mgrs << conn_mgr;
  conn_mgr->hide();
  // Qt objects are torn down here, on their own thread; the job only ends the worker connection.
  try {
    // An error here is logged and the closing goes on, so the worker connection is still ended.
    conn_mgr->delete_ui();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Couldn't unregister conn mgr uuid: ") + conn_mgr->uuid + QStringLiteral(": ") +
                   QString::fromUtf8(e.what()));
  }
  // Without a worker connection there is nothing left for a job to end.
  if (conn_mgr->webs_client_mgr)
    _start_delete_conn_mgr_thread(conn_mgr);
  else
    _finish_conn_mgr_deletion(conn_mgr);
}

// Last step of closing, reached directly or from the finished job. The entry in
// _deleting_conn_mgrs goes last, so the page counts as closing until it has left the stack and the
// map.
void Exp2WidgetMgr::_finish_conn_mgr_deletion(const ConnMgrPtr& conn_mgr) {
  if (explorer_widget && conn_mgr->conn_widget) explorer_widget->remove_widget(conn_mgr->conn_widget);
  _remove_conn_mgr_from_list(conn_mgr->uuid, conn_mgr.get());
  _deleting_conn_mgrs.removeIf([&conn_mgr](const ConnMgrPtr& p) { return p == conn_mgr; });
}

void Exp2WidgetMgr::_start_delete_conn_mgr_thread(const ConnMgrPtr& conn_mgr) {
  logger().debug(QStringLiteral("Starting DeleteConnMgrThread"));
  auto* job = new DeleteConnMgrThread(explorer_widget.data(), conn_mgr);
  thread_manager->start_thread(job, [this](TVXThread* t) { _delete_conn_mgr_thread_finished(t); });
}

void Exp2WidgetMgr::_delete_conn_mgr_thread_finished(TVXThread* thread) {
  auto* job = static_cast<DeleteConnMgrThread*>(thread);
  if (!job->success()) {
    notifier().notify_thread_result(job, NotifyOptions{.force_status_bar = true});
    return;
  }
  _finish_conn_mgr_deletion(job->conn_mgr);
}

// ---- Connection groups ----

namespace {

// Order of the groups in the tree: local files, local container, Kubernetes regions, then the
// rest, including a group without a region.
int group_rank(const Exp2WidgetMgr::ConnGroupPtr& group) {
  const auto& region = group->region;
  if (!region) return 3;
  if (region->is_local()) return 0;
  if (region->is_local_container()) return 1;
  if (region->is_k8s()) return 2;
  return 3;
}

}  // namespace

QList<Exp2WidgetMgr::ConnGroupPtr> Exp2WidgetMgr::get_conn_group_list() {
  TimedLock lock(_conn_groups_map_lock);
  QList<ConnGroupPtr> groups = _conn_groups_map.values();
  // A stable sort keeps groups of equal rank in the order in which the map gave them.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ConnGroupPtr& a, const ConnGroupPtr& b) { return group_rank(a) < group_rank(b); });
  return groups;
}

// Keeps one group per region, found by its hash key, and hands it the list for one tree kind.
// show_in_a_branch counts only when the group is first made; later calls leave it as it was. The
// region must not be null.
Exp2WidgetMgr::ConnGroupPtr Exp2WidgetMgr::_update_conn_group(const RegionPtr& region,
                                                              const QList<DefinedConnectionPtr>& conn_list,
                                                              Exp2Tree exp2_tree_type, bool show_in_a_branch) {
  TimedLock lock(_conn_groups_map_lock);
  const QString key = region->hash_key();
  ConnGroupPtr group = _conn_groups_map.value(key);
  if (!group) group = std::make_shared<Exp2DefinedConnectionGroup>(region, show_in_a_branch);
  group->update_connections(conn_list, exp2_tree_type);
  _conn_groups_map.insert(key, group);
  return group;
}

void Exp2WidgetMgr::_remove_conn_group(const QString& conn_group_key) {
  TimedLock lock(_conn_groups_map_lock);
  _conn_groups_map.remove(conn_group_key);
}

Exp2WidgetMgr::ConnGroupPtr Exp2WidgetMgr::_find_conn_group(const RegionPtr& region) {
  if (!region) return nullptr;
  TimedLock lock(_conn_groups_map_lock);
  return _conn_groups_map.value(region->hash_key());
}

// Searches the groups in their tree order and returns the first match, or null for an unknown
// uuid.
Exp2WidgetMgr::DefinedConnectionPtr Exp2WidgetMgr::_get_defined_conn(const QString& conn_uuid) {
  for (const ConnGroupPtr& group : get_conn_group_list())
    for (const DefinedConnectionPtr& conn : group->conn_list())
      if (conn->uuid == conn_uuid) return conn;
  return nullptr;
}

void Exp2WidgetMgr::_set_local_conn_group() {
  // If the task excludes the local region, no local group is made here; _default_connection()
  // looks only in local groups.
  if (!explore2_task.region_allowed(*CloudRegions::get_local_region())) return;
  auto conn = std::make_shared<tavrixcore::LocalFileConnection>(std::make_shared<tavrixcore::LocalFileConnConf>());
  _update_conn_group(CloudRegions::get_local_region(), {conn}, Exp2Tree::LOCAL_FILE, false);
  _refresh_conn_tree();
}

void Exp2WidgetMgr::_refresh_conn_tree() {
  QList<Exp2DefinedConnectionGroup> groups;
  // The tree gets copies of the groups, while the map keeps the shared originals.
  for (const ConnGroupPtr& group : get_conn_group_list()) groups << *group;
  conn_tree_widget_mgr->show(groups);
}

void Exp2WidgetMgr::mark_current_conn_as_selected() {
  const ConnMgrPtr page = get_current_conn_mgr();
  if (!page || !explorer_widget) return;
  explorer_widget->conn_tree_widget->mark_as_selected(page->uuid);
}

// ---- Reading the connection lists ----

void Exp2WidgetMgr::_refresh_connections_all() {
  // Local files are not in this list: their connection is set up in _set_local_conn_group()
  // without a job.
  for (Exp2Tree kind :
       {Exp2Tree::WN_FILE, Exp2Tree::MODEL, Exp2Tree::DATA_CONNECTION, Exp2Tree::WORKFLOW, Exp2Tree::EXPERIMENT})
    _refresh_connections(kind);
}

// Starts one listing job per allowed region that can offer this kind. With the container enabled,
// one Kubernetes region and one cloud configuration, all allowed, WN_FILE starts three jobs,
// WORKFLOW two (no container) and MODEL one (Kubernetes alone).
void Exp2WidgetMgr::_refresh_connections(Exp2Tree exp2_tree_type) {
  if (core_conf().cloud__local_container_enabled.get() &&
      (exp2_tree_type == Exp2Tree::DATA_CONNECTION || exp2_tree_type == Exp2Tree::WN_FILE)) {
    const RegionPtr region = CloudRegions::get_local_container_region();
    if (region && explore2_task.region_allowed(*region)) _start_get_defined_conn_list_thread(region, exp2_tree_type);
  }
  for (const auto& region : CloudRegions::get_k8s_regions())
    if (explore2_task.region_allowed(*region)) _start_get_defined_conn_list_thread(region, exp2_tree_type);
  if (exp2_tree_type == Exp2Tree::MODEL) return;
  for (const tavrixcore::CloudConf& conf :
       tavrixcore::api_manager_glbl().cloud_manager().cloud_conf_manager().get_cloud_config_list()) {
    const RegionPtr region = conf.cloud_region();
    if (region && explore2_task.region_allowed(*region)) _start_get_defined_conn_list_thread(region, exp2_tree_type);
  }
}

void Exp2WidgetMgr::_start_get_defined_conn_list_thread(const RegionPtr& region, Exp2Tree exp2_tree_type) {
  auto* job = new GetDefinedConnListThread(explorer_widget.data(), region, exp2_tree_type, explore2_task.can_write(),
                                           explore2_task.allowed_node_instance_ids);
  thread_manager->start_thread(job, [this](TVXThread* t) { _get_defined_conn_list_thread_finished(t); });
}

void Exp2WidgetMgr::_get_defined_conn_list_thread_finished(TVXThread* thread) {
  auto* job = static_cast<GetDefinedConnListThread*>(thread);
  if (!job->success()) {
    notifier().notify_thread_result(job, NotifyOptions{.force_status_bar = true});
    return;
  }
  if (explorer_widget) explorer_widget->set_conn_tree_visibility(true);
  // The job carries its own region and kind, so listings may finish in any order and still reach
  // the right group.
  const ConnGroupPtr group = _update_conn_group(job->region, job->conn_list, job->exp2_tree_type);
  _refresh_conn_tree();
  // A newly created connection is opened by the first listing after which its region's group
  // contains it. Until then the uuid stays set; it is cleared before the switch, so later listings
  // do not switch the page again.
  if (!_newly_created_conn_uuid) return;
  if (const DefinedConnectionPtr conn = group->find_conn(*_newly_created_conn_uuid)) {
    _newly_created_conn_uuid.reset();
    _change_connection(conn->uuid);
  }
}

// Refreshes the current page, then reads all the connection lists again and refreshes the nodes of
// each group's region. It is refused while a page is being displayed or refreshed.
void Exp2WidgetMgr::on_reload() {
  ConnMgrPtr current;
  {
    TimedLock lock(_current_conn_mgr_lock);
    if (_current_conn_mgr_is_displaying) {
      logger().error(RELOAD_WHILE_DISPLAYING);
      return;
    }
    // Shares the flag with page switching, so no other page can be shown while refresh() runs.
    _current_conn_mgr_is_displaying = true;
    current = _current_conn_mgr;
  }
  try {
    if (current) current->refresh();
  } catch (...) {
    // The flag must be cleared on an error too, or later switches and reloads would be refused.
    // The lists are not read again in that case.
    _clear_displaying_flag();
    throw;
  }
  _clear_displaying_flag();
  _refresh_connections_all();
  if (!cloud_node_mgr) return;
  for (const ConnGroupPtr& group : get_conn_group_list()) cloud_node_mgr->refresh_nodes_async(group->region);
}
