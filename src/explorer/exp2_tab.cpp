/*
 * Runs the explorer tab: builds the pane, connects its events and passes menu, toolbar and
 * context-menu commands on to the widget manager, the Cloud Worker manager or the current
 * connection page. Construction has two stages: the widgets and actions come first, then
 * _finish_construction makes the manager that uses them and connects the events. Commands aim at
 * one of two targets: those for the current page ask for it anew, while context-menu commands act
 * on _right_clicked_element, which the right-click handler stores before a menu opens. Worker
 * commands also look their worker up again before they act.
 */
#include "explorer/exp2_tab.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <stdexcept>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_conn_tree_widget_events.h"
#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr.h"
#include "explorer/exp2_widget_mgr_events.h"
#include "explorer/exp2_wn_file_conn_mgr.h"
#include "explorer/exp2_workflow_deployment.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "model_upload/model_files_uploader.h"
#include "models/explore_conn_tree_element.h"
#include "tavrixcore/cloud_def/cloud_node.h"

// Construction.

Exp2Tab::Exp2Tab(int tab_id, const QString& tab_name)
    : Tab(tab_id, tab_name),
      explore2_task(Explore2Task{.mode = Explore2Mode::LOAD,
                                 .models_allowed = true,
                                 .select_model_versions_allowed = true,
                                 .workflows_allowed = true,
                                 .experiments_allowed = true}) {}

// Defined here because the header only forward-declares Exp2WidgetMgr, and the unique_ptr member
// needs the complete type to destroy it.
Exp2Tab::~Exp2Tab() = default;

// Has to run before _finish_construction, which hands explorer_widget to the widget manager.
// Layout and pane are children of tab_widget, so Qt destroys them with it.
void Exp2Tab::_create_widgets() {
  primary_h_layout = new QHBoxLayout(tab_widget);
  primary_h_layout->setObjectName(QStringLiteral("primary_h_layout"));
  primary_h_layout->setContentsMargins(0, 0, 0, 0);
  explorer_widget = new Exp2Widget(tab_widget, explore2_task);
  primary_h_layout->addWidget(explorer_widget);
}

void Exp2Tab::_finish_construction() {
  explorer_widget_mgr = std::make_unique<Exp2WidgetMgr>(explorer_widget, explore2_task);
  // Without a Cloud Worker manager (a tab built outside the application) the worker commands find no worker.
  cloud_node_mgr = CloudAppManagerFactory::find_singleton();
  copy_source.reset();
  _right_clicked_element = nullptr;
  // Needs the widget manager made above and a filled tab_action_list. The events object is created
  // only afterwards, so no confirmed pick may arrive while the handlers are being connected:
  // _on_ok dereferences it.
  _register_events();
  events = std::make_unique<Exp2TabEvents>();
}

void Exp2Tab::_register_events() {
  Exp2WidgetMgrEvents* mgr_events = explorer_widget_mgr->events.get();
  mgr_events->connect_ok(this, [this](const Exp2WidgetMgrEvents::ResultPtr& result) { _on_ok(result); });
  mgr_events->connect_current_connection_mgr_changed(this, [this] { _on_current_connection_changed(); });
  mgr_events->connect_new_connection_request(this, [this](const auto&) { _on_new_connection_request(); });
  explorer_widget->conn_tree_widget->events->connect_conn_tree_item_right_clicked(
      this, [this](const ElementPtr& element) { _on_conn_tree_item_right_clicked(element); });
  // Entry names can contain "popup" too, as in edit_connection_conn_popup, so the popup_menu test
  // decides which rows get the hook. The hook leaves _right_clicked_element set, because the
  // command chosen from the menu still reads it.
  for (const auto& action : tab_action_list) {
    if (!action->name.contains(QLatin1String("popup")) || action->location != QLatin1String("popup")) continue;
    if (action->popup_menu)
      connect(action->popup_menu.data(), &QMenu::aboutToHide, this, [this] { _on_connection_popup_menu_hide(); });
  }
}

// Tab operations.

bool Exp2Tab::open(const std::optional<QVariantMap>&) {
  explorer_widget_mgr->initialize();
  return true;
}

void Exp2Tab::gained_focus() {
  Tab::gained_focus();
  _change_actions_visibility();
}

QStringList Exp2Tab::mainwnd_actions_to_hide() {
  return {QStringLiteral("save"),   QStringLiteral("save_as"),     QStringLiteral("save_toolbar"),
          QStringLiteral("rename"), QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

void Exp2Tab::delete_() {
  Tab::delete_();
  if (explorer_widget_mgr) explorer_widget_mgr->delete_();
}

std::optional<QIcon> Exp2Tab::icon() const { return icons().explore_icon; }

// Hands out a bare pointer that shares no ownership: use it within the call and ask again later.
// Null means that there is no manager yet or no current page.
Exp2ConnMgr* Exp2Tab::current_conn_mgr() const {
  return explorer_widget_mgr ? explorer_widget_mgr->get_current_conn_mgr().get() : nullptr;
}

void Exp2Tab::_on_ok(const Exp2TabEvents::ResultPtr& explore2_result) { events->on_explore2_ok(explore2_result); }

void Exp2Tab::_on_current_connection_changed() { _change_actions_visibility(); }

// New, edit and delete connection commands.

QPoint Exp2Tab::_menu_position(const QPoint& offset) const { return QCursor::pos() + offset; }

// QMenu::popup() returns at once instead of waiting for a choice. The choice arrives later through
// the action's own handler, so what that handler needs, such as _right_clicked_element, has to be
// stored before this call.
void Exp2Tab::_show_popup(QMenu* menu, const QPoint& offset) {
  if (menu) menu->popup(_menu_position(offset));
}

void Exp2Tab::_on_new_connection_toolbar_click() {
  _show_popup(new_conn_toolbar_tab_action ? new_conn_toolbar_tab_action->popup_menu : nullptr, QPoint(10, 20));
}

void Exp2Tab::_on_deploy_toolbar_click() {
  _show_popup(deploy_toolbar_tab_action ? deploy_toolbar_tab_action->popup_menu : nullptr, QPoint(10, 20));
}

void Exp2Tab::_on_new_connection_request() { _on_new_connection_toolbar_click(); }

void Exp2Tab::_on_new_connection(tavrixcore::TVXConn conn_type) {
  if (!cloud_node_mgr || !cloud_node_mgr->verify_wn_is_active()) return;
  explorer_widget_mgr->on_new_connection(conn_type);
}

void Exp2Tab::_on_edit_current_connection() { explorer_widget_mgr->on_edit_current_connection(); }

void Exp2Tab::_on_delete_current_connection() { explorer_widget_mgr->on_delete_current_connection(); }

void Exp2Tab::_on_edit_connection() {
  // Unlike the current-connection commands, this passes the region and uuid of the clicked tree
  // row, which need not belong to the page on display.
  if (!_right_clicked_element) return;
  explorer_widget_mgr->on_edit_connection(_right_clicked_element->region, _right_clicked_element->uuid);
}

void Exp2Tab::_on_delete_connection() {
  if (!_right_clicked_element) return;
  explorer_widget_mgr->on_delete_connection(_right_clicked_element->region, _right_clicked_element->uuid);
}

// Context menus of the connection tree.

void Exp2Tab::_on_conn_tree_item_right_clicked(const ElementPtr& tree_element) {
  // Stored before the null check, so an event without an element clears the old target and later
  // commands cannot act on the row clicked before.
  _right_clicked_element = tree_element;
  if (!tree_element) return;
  if (tree_element->is_worker_connection()) {
    if (NodePtr node = _get_right_clicked_node())
      _popup_menu_with_node(QStringLiteral("worker_conn_popup"), node);
    else
      notifier().show_status_bar_warning(WORKER_NOT_FOUND);
  }
  if (tree_element->is_standard_connection())
    _popup_menu(QStringLiteral("conn_popup"));
  else if (tree_element->is_region())
    _popup_menu(QStringLiteral("region_popup"));
  else if (tree_element->is_external_service())
    _popup_menu(QStringLiteral("external_service_popup"));
}

// Names are compared whole: conn_popup matches neither worker_conn_popup nor
// edit_connection_conn_popup. Returns null when no popup has the name, and the callers then open
// nothing.
std::shared_ptr<TabAction> Exp2Tab::_find_popup(const QString& action_name) const {
  for (const auto& action : tab_action_list)
    if (action->name == action_name && action->location == QLatin1String("popup")) return action;
  return nullptr;
}

void Exp2Tab::_popup_menu(const QString& action_name) {
  const auto action = _find_popup(action_name);
  if (!action || !action->popup_menu) return;
  for (QAction* entry : action->popup_menu->actions()) {
    const QString name = entry->objectName();
    if (name.contains(ACTION_NAME_OPEN_IN_BROWSER) || name.contains(ACTION_NAME_OPEN_IN_NEW_TAB))
      entry->setVisible(true);
  }
  _show_popup(action->popup_menu, QPoint(10, 10));
}

void Exp2Tab::_popup_menu_with_node(const QString& action_name, const NodePtr& node) {
  const auto action = _find_popup(action_name);
  if (!action || !action->popup_menu || !node) return;
  // Evaluated at each opening, because a worker's state can change between clicks. Commands that
  // change the state disappear when they do not apply, while the terminal, notebook, MLflow and
  // log entries are only greyed out. The first matching branch wins, so a new entry called restart
  // would be treated as start.
  for (QAction* entry : action->popup_menu->actions()) {
    const QString name = entry->objectName();
    if (name.contains(ACTION_NAME_START))
      entry->setVisible(node->can_start());
    else if (name.contains(ACTION_NAME_STOP))
      entry->setVisible(node->can_stop());
    else if (name.contains(ACTION_NAME_REBOOT))
      entry->setVisible(node->can_reboot());
    else if (name.contains(ACTION_NAME_RESET))
      entry->setVisible(node->can_reset());
    else if (name.contains(ACTION_NAME_TERMINATE))
      entry->setVisible(node->can_be_terminated());
    else if (name.contains(ACTION_NAME_SSH))
      // The terminal works on every worker; on a Kubernetes service it opens the notebook page.
      entry->setEnabled(!node->is_k8s() || node->ready());
    else if (name.contains(ACTION_NAME_NOTEBOOK) || name.contains(ACTION_NAME_MLFLOW) ||
             name.contains(ACTION_NAME_WORKER_LOG))
      entry->setEnabled(node->ready());
  }
  _show_popup(action->popup_menu, QPoint(10, 10));
}

Exp2Tab::NodePtr Exp2Tab::_find_node_by_instance_id(const QString& instance_id, const RegionPtr& region) const {
  return cloud_node_mgr ? cloud_node_mgr->find_node_by_instance_id(instance_id, region) : nullptr;
}

// Looks the worker up by instance id and region at every call, so a command acts on the manager's
// current record and not on the one its menu was built from.
Exp2Tab::NodePtr Exp2Tab::_get_right_clicked_node() {
  if (!_right_clicked_element || !_right_clicked_element->node_instance_id) return nullptr;
  return _find_node_by_instance_id(*_right_clicked_element->node_instance_id, _right_clicked_element->region);
}

void Exp2Tab::_on_connection_popup_menu_hide() { explorer_widget_mgr->mark_current_conn_as_selected(); }

// Worker commands and service pages.

void Exp2Tab::_on_right_clicked_node(const QString& missing, const std::function<void(const NodePtr&)>& act,
                                     bool ready_only) {
  // A node is only found through cloud_node_mgr, so the act callbacks use that pointer without a
  // test of their own; an override of _find_node_by_instance_id has to respect this. The same text
  // is shown when nothing was clicked, when the worker is unknown and, with ready_only, when it is
  // not ready.
  const NodePtr node = _get_right_clicked_node();
  if (node && (!ready_only || node->ready()))
    act(node);
  else
    alert_box->information(missing);
}

void Exp2Tab::_on_stop() {
  _on_right_clicked_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to stop."),
                         [this](const NodePtr& node) { cloud_node_mgr->stop_node(node); });
}

void Exp2Tab::_on_start() {
  _on_right_clicked_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to resume."),
                         [this](const NodePtr& node) { cloud_node_mgr->start_or_reboot(node, false); });
}

void Exp2Tab::_on_reboot() {
  _on_right_clicked_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to reboot."),
                         [this](const NodePtr& node) {
                           // The reboot is requested first, then the explorer is told to delete
                           // the worker's connections. Stop, reset and terminate make no such
                           // second call here.
                           cloud_node_mgr->start_or_reboot(node, true);
                           explorer_widget_mgr->delete_connections_of_node(node);
                         });
}

void Exp2Tab::_on_reset() {
  _on_right_clicked_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to reset"),
                         [this](const NodePtr& node) { cloud_node_mgr->reset_node(node); });
}

void Exp2Tab::_on_terminate() {
  _on_right_clicked_node(QStringLiteral("Cloud Worker is not selected, please select a Cloud Worker to terminate."),
                         [this](const NodePtr& node) { cloud_node_mgr->terminate_node(node); });
}

void Exp2Tab::_on_ssh() {
  _on_right_clicked_node(QStringLiteral("Please select a Cloud Worker to use ssh connection."),
                         [this](const NodePtr& node) { cloud_node_mgr->pages.ssh_node(node); });
}

// Like MLflow and the logs, this wants a ready worker, while the terminal accepts any that is
// found. The menu greys the entry out by the same test, repeated here because the state may change
// while the menu is open.
void Exp2Tab::_on_notebook() {
  _on_right_clicked_node(
      QStringLiteral("Please select a Cloud Worker which is ready to use Jupyter Notebook"),
      [this](const NodePtr& node) { cloud_node_mgr->pages.notebook_node(node); }, true);
}

void Exp2Tab::_on_mlflow() {
  _on_right_clicked_node(
      QStringLiteral("Please select a Cloud Worker which is ready to use Mlflow"),
      [this](const NodePtr& node) { cloud_node_mgr->pages.mlflow_node(node); }, true);
}

void Exp2Tab::_on_node_log() {
  _on_right_clicked_node(
      QStringLiteral("Please select a Cloud Worker which is ready to see its logs"),
      [this](const NodePtr& node) { cloud_node_mgr->pages.get_node_logs(node); }, true);
}

void Exp2Tab::_on_launch_new_from_popup() {
  // A missing row or region counts as a programming error and throws, whereas a missing Cloud
  // Worker manager just makes the launch do nothing.
  if (!_right_clicked_element) throw std::logic_error("No right-clicked element to launch a new worker from");
  _launch_new(_right_clicked_element->region);
}

void Exp2Tab::_launch_new(const RegionPtr& region) {
  if (!region) throw std::logic_error("Region must not be null to launch new");
  if (cloud_node_mgr) cloud_node_mgr->launch_with_dialog(region);
}

void Exp2Tab::_on_reload() { explorer_widget_mgr->on_reload(); }

// With no page open there is no service to open.
void Exp2Tab::_on_open_current_connection_in_new_tab() {
  if (Exp2ConnMgr* page = current_conn_mgr()) explorer_widget_mgr->open_conn_in_new_tab(page->uuid);
}

void Exp2Tab::_on_open_current_connection_in_browser() {
  if (Exp2ConnMgr* page = current_conn_mgr()) explorer_widget_mgr->open_conn_in_browser(page->uuid);
}

void Exp2Tab::_on_open_right_clicked_conn_mgr_in_new_tab() {
  if (_right_clicked_element) explorer_widget_mgr->open_conn_in_new_tab(_right_clicked_element->uuid);
}

void Exp2Tab::_on_open_right_clicked_conn_mgr_in_browser() {
  if (_right_clicked_element) explorer_widget_mgr->open_conn_in_browser(_right_clicked_element->uuid);
}

// Folders, deletion, scripts, drivers and deploying.

void Exp2Tab::_on_new_folder() { explorer_widget_mgr->on_new_folder(); }

void Exp2Tab::_on_nav_tree_item_delete_request() { explorer_widget_mgr->on_nav_tree_item_delete_request(); }

void Exp2Tab::_on_run_script() {
  // Only a Cloud Worker's files page runs scripts.
  if (auto* page = dynamic_cast<Exp2WnFileConnMgr*>(current_conn_mgr())) page->on_run_script();
}

void Exp2Tab::_on_install_driver() {
  Exp2ConnMgr* page = current_conn_mgr();
  // The same can_install_driver() answer controls whether the toolbar button shows. Asking the
  // page again keeps the command harmless on a page that cannot install one.
  if (page && page->can_install_driver()) page->on_install_driver();
}

void Exp2Tab::_on_deploy_model() { ModelFilesUploadWithDialog(mainwnd()).start(); }

void Exp2Tab::_on_deploy_flow() { Exp2WorkflowDeployment::get().deploy_with_dialog(tab_widget); }
