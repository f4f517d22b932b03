#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "explorer/exp2_region_home_page_widget.h"
#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr_events.h"
#include "foundation/exp2_defined_connection_group.h"
#include "foundation/exp2_tree.h"
#include "foundation/explore2_task.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/core_def/tvx_conn.h"

class CloudAppManager;
class CreateNewDefinedConnThread;
class DeleteDefinedConnThread;
class Exp2RegionHomePageWidget;
class ExploreConnTreeElement;
class GetEditableDefinedConnThread;
class UpdateDefinedConnThread;
class Exp2ConnMgr;
class Exp2ConnTreeWidgetMgr;
class MsgBox;
class Notifier;
class TVXThread;
class ThreadManager;
namespace tavrixcore {
class CloudNode;
class CloudRegion;
class CoreConf;
class DefinedConnection;
class Logger;
}  // namespace tavrixcore

// A map that hands its entries out in insertion order: storing under a present key keeps its place, a key
// removed and stored again goes last.
template <class V>
class Exp2InsertionOrderedMap {
 public:
  bool contains(const QString& key) const { return _values.contains(key); }
  V value(const QString& key) const { return _values.value(key); }
  void insert(const QString& key, const V& value) {
    if (!_values.contains(key)) _keys << key;
    _values.insert(key, value);
  }
  void remove(const QString& key) {
    if (_values.remove(key)) _keys.removeOne(key);
  }
  QList<V> values() const {
    QList<V> out;
    out.reserve(_keys.size());
    for (const QString& key : _keys) out << _values.value(key);
    return out;
  }
  const QStringList& keys() const { return _keys; }
  qsizetype size() const { return _keys.size(); }

 private:
  QStringList _keys;
  QHash<QString, V> _values;
};

// The coordinator behind one explorer pane: the defined connections of every allowed region grouped by region,
// one page per opened connection (on a ready Cloud Worker where the connection needs one), the current page,
// and the host's events. Used on the user-interface thread only; reading lists, finding workers and ending a
// page's worker connection run on background jobs whose results come back through thread_manager.
// Every lock is taken with the 3-second time-out (LockTimeoutError); none is held while a page, the pane, a host
// or the events object is called, and no operation holds two.
class Exp2WidgetMgr : public QObject {
  Q_OBJECT

 public:
  using ConnMgrPtr = std::shared_ptr<Exp2ConnMgr>;
  using DefinedConnectionPtr = std::shared_ptr<tavrixcore::DefinedConnection>;
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;
  using ConnGroupPtr = std::shared_ptr<Exp2DefinedConnectionGroup>;

  inline static const QString ALREADY_DISPLAYING = QStringLiteral("There is connection manager already displaying?");
  inline static const QString RELOAD_WHILE_DISPLAYING = QStringLiteral("Current conn manager is displaying?");
  inline static const QString NO_WORKER = QStringLiteral(
      "A Cloud Worker is required to open this connection. \nPlease start a new Cloud Worker in %1 "
      "region.");

  // Records the local group (when the task allows the local region) and fills the tree; opens nothing yet.
  Exp2WidgetMgr(Exp2Widget* explorer_widget, const Explore2Task& explore2_task);
  ~Exp2WidgetMgr() override;

  // Inside a dialog every connection list is read at once; then the default (local files) page opens unless a
  // page is current already.
  void initialize(bool inside_a_dialog = false);
  ConnMgrPtr get_current_conn_mgr();
  // Stops following the tree and the Cloud Worker manager, drops every page (their deletion runs in the
  // background) and silences the events. Safe to call again.
  void delete_();
  bool is_deleted() const { return _deleted; }

  // The open pages, a copy (pages whose deletion runs are still listed until it has ended).
  QList<ConnMgrPtr> get_conn_mgr_list();
  // The groups: local region, local container, Kubernetes service regions, others; insertion order within.
  QList<ConnGroupPtr> get_conn_group_list();
  // Selects the current page's connection in the tree; nothing without a current page.
  void mark_current_conn_as_selected();
  // Refreshes the current page, rereads every list and refreshes the workers of every group's region.
  void on_reload();

  static tavrixcore::CoreConf& core_conf();
  static tavrixcore::Logger& logger();
  static Notifier& notifier();

  QPointer<Exp2Widget> explorer_widget;
  Explore2Task explore2_task;
  std::unique_ptr<MsgBox> alert_box;
  // Null when the application made no Cloud Worker manager (then only local sources are offered).
  QPointer<CloudAppManager> cloud_node_mgr;
  std::unique_ptr<ThreadManager> thread_manager;
  std::unique_ptr<Exp2ConnTreeWidgetMgr> conn_tree_widget_mgr;
  std::unique_ptr<Exp2WidgetMgrEvents> events;

 protected:
  // ---- Current page ----
  void _initialize_current_conn_mgr();
  void _create_and_view_default_connection_mgr();
  void _show_default_if_none_current();
  DefinedConnectionPtr _default_connection();
  // Shows the connection's page, creating it first when it has none (or only one being deleted).
  void _change_connection(const QString& uuid);
  void _change_current_conn_mgr(const ConnMgrPtr& next_conn_mgr);
  void _set_current_conn_mgr(const ConnMgrPtr& conn_mgr);
  // The open page of the uuid; null when there is none or its deletion has started.
  ConnMgrPtr _get_conn_mgr(const QString& conn_uuid);

  // ---- Pages ----
  void _start_creating_conn_mgr(const QString& conn_uuid);
  ConnMgrPtr _create_conn_mgr(const DefinedConnectionPtr& defined_conn, const NodePtr& node = nullptr);
  void _update_conn_mgr_list(const ConnMgrPtr& conn_mgr);
  // One lookup per connection at a time: a second request while one runs is dropped.
  void _start_get_next_ready_node_thread(const DefinedConnectionPtr& defined_conn);
  void _start_get_next_ready_node_thread_finished(TVXThread* thread);
  void _on_connection_ok(Exp2ConnMgr* conn_mgr);
  void _on_connection_cancel(Exp2ConnMgr* conn_mgr);
  void _remove_conn_mgr_by_uuid(const QString& conn_uuid);
  // Clears it as current, hides it and disconnects it here; its worker connection ends in the background (a page
  // without one is done at once).
  void _remove_conn_mgr(const ConnMgrPtr& conn_mgr);
  void _start_delete_conn_mgr_thread(const ConnMgrPtr& conn_mgr);
  void _delete_conn_mgr_thread_finished(TVXThread* thread);
  // The panel leaves the pane and the entry the map.
  void _finish_conn_mgr_deletion(const ConnMgrPtr& conn_mgr);
  // Drops the entry of uuid when it still holds conn_mgr (a fresh page of the same connection stays).
  void _remove_conn_mgr_from_list(const QString& uuid, const Exp2ConnMgr* conn_mgr);

  // ---- Connection groups ----
  ConnGroupPtr _update_conn_group(const RegionPtr& region, const QList<DefinedConnectionPtr>& conn_list,
                                  Exp2Tree exp2_tree_type, bool show_in_a_branch = true);
  void _remove_conn_group(const QString& conn_group_key);
  ConnGroupPtr _find_conn_group(const RegionPtr& region);
  DefinedConnectionPtr _get_defined_conn(const QString& conn_uuid);
  void _set_local_conn_group();
  void _refresh_conn_tree();

  // ---- Reading the connection lists ----
  // Kinds in the order worker files, models, data connections, workflows, experiments.
  void _refresh_connections_all();
  void _refresh_connections(Exp2Tree exp2_tree_type);
  virtual void _start_get_defined_conn_list_thread(const RegionPtr& region, Exp2Tree exp2_tree_type);
  void _get_defined_conn_list_thread_finished(TVXThread* thread);

 private:
  friend class TestExp2WidgetMgr;

  ConnMgrPtr _find_open_conn_mgr(const Exp2ConnMgr* conn_mgr);
  bool _is_being_deleted(const Exp2ConnMgr* conn_mgr) const;
  void _clear_displaying_flag();

  // A connection just created, opened as soon as a list holding it arrives.
  std::optional<QString> _newly_created_conn_uuid;
  ConnMgrPtr _current_conn_mgr;
  std::atomic<bool> _current_conn_mgr_is_displaying{false};
  tavrixcore::TimedMutex _current_conn_mgr_lock;
  Exp2InsertionOrderedMap<ConnGroupPtr> _conn_groups_map;
  tavrixcore::TimedMutex _conn_groups_map_lock;
  Exp2InsertionOrderedMap<ConnMgrPtr> _conn_mgrs_map;
  tavrixcore::TimedMutex _conn_mgrs_map_lock;
  // Pages whose deletion has started (kept until it succeeded); never shown again.
  QList<ConnMgrPtr> _deleting_conn_mgrs;
  // Connections whose worker lookup runs.
  QSet<QString> _node_lookup_uuids;
  bool _deleted = false;

  // ---- Region home pages, tree clicks, following regions and workers, editing defined connections ----
 public:
  inline static const QString WRONG_CURRENT_CONN_MGR = QStringLiteral("Wrong current connection manager");
  inline static const QString SELECT_REGION = QStringLiteral("Please select a cloud region");
  inline static const QString CONN_INFO_EMPTY = QStringLiteral("Connection info is empty");
  inline static const QString DELETE_TITLE = QStringLiteral("Deleting Connection");
  inline static const QString CREATE_ERROR = QStringLiteral("Couldn't create new connection");
  inline static const QString UPDATE_ERROR = QStringLiteral("Couldn't update connection");
  // Opens an address in the system browser; tests put a recorder in its place.
  inline static std::function<void(const QUrl&)> open_url;

  // New folder and delete of the current page when it is file-like; otherwise a status-bar line.
  void on_new_folder();
  void on_nav_tree_item_delete_request();
  // A workflow or experiment service connection's page in a web-page tab, or in the system browser.
  void open_conn_in_new_tab(const QString& conn_uuid);
  void open_conn_in_browser(const QString& conn_uuid);
  // Closes every page bound to the worker, in every region (its reboot was asked for); null does nothing.
  void delete_connections_of_node(const NodePtr& node);
  // The dialog of the kind (S3 or relational; other kinds only log), then the create job.
  void on_new_connection(tavrixcore::TVXConn conn_type = tavrixcore::TVXConn::S3);
  void on_edit_connection(const RegionPtr& region, const QString& conn_uuid);
  void on_edit_current_connection();
  // Asks first; the connection must be in the region's own group (an internal error otherwise).
  void on_delete_connection(const RegionPtr& region, const QString& conn_uuid);
  void on_delete_current_connection();

 protected:
  // Launch-new, then the five connection kinds, then a region; anything else does nothing.
  void _on_conn_tree_item_clicked(const std::shared_ptr<ExploreConnTreeElement>& tree_element);
  Exp2RegionHomePageWidget* _get_region_home_page(const RegionPtr& region);
  Exp2RegionHomePageWidget* _get_or_create_region_home_page(const RegionPtr& region);
  void _on_new_connection_request(const RegionPtr& region);
  void _on_view_models(const RegionPtr& region);
  void _open_conn(const QString& conn_uuid, const QString& where);

  // The tree's clicks and the Cloud Worker manager's region and worker changes.
  void _register_events();
  void _un_register_events();
  void _on_regions_changed();
  void _on_cloud_nodes_changed(const RegionPtr& region);
  void _remove_conn_mgrs_if_node_is_about_to_stop(const RegionPtr& region);

  void _start_create_new_defined_conn_thread(const RegionPtr& region, const QString& conn_name,
                                             const tavrixcore::ConnConfPtr& conn_conf_to_create,
                                             const std::optional<QString>& tree_path = std::nullopt,
                                             bool can_write = true);
  void _create_new_defined_conn_thread_finished(CreateNewDefinedConnThread* thread);
  void _start_get_editable_defined_conn_thread(const RegionPtr& region, const QString& conn_uuid);
  void _get_editable_defined_conn_thread_finished(GetEditableDefinedConnThread* thread);
  void _start_update_defined_conn_thread(const RegionPtr& region, const QString& conn_uuid, const QString& conn_name,
                                         const tavrixcore::ConnConfPtr& conn_conf_to_create,
                                         const std::optional<QString>& tree_path = std::nullopt, bool can_write = true);
  void _update_defined_conn_thread_finished(UpdateDefinedConnThread* thread);
  void _start_delete_defined_conn_thread(const RegionPtr& region, const QString& conn_uuid);
  void _delete_defined_conn_thread_finished(DeleteDefinedConnThread* thread);

 private:
  // Kept for the coordinator's life, one per region hash key.
  Exp2InsertionOrderedMap<QPointer<Exp2RegionHomePageWidget>> _region_home_page_map;
  tavrixcore::TimedMutex _region_home_page_map_lock;
  QMetaObject::Connection _conn_tree_item_clicked_connection;
  QMetaObject::Connection _cloud_nodes_changed_connection;
  QMetaObject::Connection _regions_changed_connection;
  // ---- end ----
};
