/*
 * Keeps the main window's QTabWidget in step with tab_list, the manager's own record of tabs. A
 * page leads back to its Tab through the id at the end of its object name, and the Tab leads to
 * its page through tab_widget. Adding, showing or removing a page can make the holder emit
 * currentChanged, and that signal moves focus, actions and the active id from one tab to the next.
 * Requests from the signal hub and the file commands end up on the same lookups, so a tab must be
 * in tab_list before its page is shown.
 */
#include "shell/tab_manager.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolBar>

#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/text_util.h"
#include "shell/deleted_tab.h"
#include "shell/shell_services.h"
#include "shell/tab.h"
#include "shell/tab_payloads.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/pasted_text.h"
#include "tavrixcore/steps/step.h"
#include "widgets/tvx_status_bar.h"

namespace {

// How often files waiting for their worksheet's load are checked.
constexpr int REMOVAL_CHECK_MSEC = 100;

}  // namespace

// The signals are connected last, so a handler finds the alert box and both timers in place. The
// timers are only configured here; neither runs until something is waiting for it.
TabManager::TabManager(const TabKindRegistry& kinds) : tab_kinds(kinds) {
  alert_box = std::make_unique<MsgBox>(mainwnd());
  _removal_timer = new QTimer(this);
  _removal_timer->setInterval(REMOVAL_CHECK_MSEC);
  connect(_removal_timer, &QTimer::timeout, this, &TabManager::_check_pending_removals);
  _release_timer = new QTimer(this);
  _release_timer->setInterval(REMOVAL_CHECK_MSEC);
  connect(_release_timer, &QTimer::timeout, this, &TabManager::_release_closed_tabs);
  _connect_actions();
  _connect_to_events();
}

// The lambdas on the hub and the holder capture this. They are cut here, while the members still
// exist, because QObject drops its connections only in its own destructor, after tab_list and the
// owned tabs are gone.
TabManager::~TabManager() {
  for (const auto& c : _hub_connections) disconnect(c);
  if (QTabWidget* holder = tab_holder()) disconnect(holder, nullptr, this, nullptr);
}

tavrixcore::Logger& TabManager::logger() { return tavrixcore::log_manager_glbl().get_logger(); }
AppState& TabManager::session_state() { return session_state_glbl(); }
AppConf& TabManager::app_prefs() { return app_prefs_glbl(); }
IconManager& TabManager::icons() { return icons_glbl(); }
Notifier& TabManager::notifier() { return notifier_glbl(); }

// On failure the field keeps its earlier value. It is a QPointer, so it turns null by itself if
// the manager object is destroyed.
void TabManager::assign_cloud_node_mgr() {
  QObject* manager = CloudWorkerManagerAccess::get().get_manager();
  if (!manager) throw tavrixcore::Error(QStringLiteral("Cloud App manager is None"));
  cloud_node_mgr = manager;
}

QMainWindow* TabManager::mainwnd() const { return session_state().mainwnd.data(); }
QTabWidget* TabManager::tab_holder() const { return session_state().tab_holder.data(); }

// Lookups.

Tab* TabManager::get_tab(int tab_id) const {
  // A closed tab's placeholder keeps the same id, so the result can be a tab in the DELETED state;
  // callers that act on the tab have to check for that.
  for (Tab* tab : tab_list)
    if (tab->tab_id == tab_id) return tab;
  return nullptr;
}

// Reads the id from the page's object name, after the first underscore: "tab_12" gives 12. A
// missing page, no underscore or a rest that is not a number, as in "a_b_12" where "b_12" remains,
// gives -1.
int TabManager::get_tab_id(int tab_holder_index) const {
  QTabWidget* holder = tab_holder();
  QWidget* page = holder ? holder->widget(tab_holder_index) : nullptr;
  if (!page) return -1;
  const QString name = page->objectName();
  const qsizetype sep = name.indexOf(QLatin1Char('_'));
  bool ok = false;
  const int id = sep < 0 ? -1 : name.mid(sep + 1).toInt(&ok);
  return ok ? id : -1;
}

int TabManager::get_current_tab_id() const {
  QTabWidget* holder = tab_holder();
  if (!holder || holder->currentIndex() < 0) return -1;
  return get_tab_id(holder->currentIndex());
}

Tab* TabManager::get_current_tab() const {
  const int id = get_current_tab_id();
  return id >= 0 ? get_tab(id) : nullptr;
}

Tab* TabManager::get_current_datasheet_tab() const {
  Tab* tab = get_current_tab();
  return _is_datasheet(tab) ? tab : nullptr;
}

// A hidden tab keeps its widget but is not in the holder; indexOf then returns -1, which becomes
// an empty optional here.
std::optional<int> TabManager::_get_tab_index_of(const Tab* tab) const {
  QTabWidget* holder = tab_holder();
  if (!holder || !tab || !tab->tab_widget) return std::nullopt;
  const int index = holder->indexOf(tab->tab_widget);
  if (index > -1) return index;
  return std::nullopt;
}

QList<TabManager::WsmPtr> TabManager::get_active_wsm_list() const {
  QList<WsmPtr> out;
  const WorksheetTabFactory* worksheets = _worksheet_kind();
  if (!worksheets) return out;
  for (Tab* tab : tab_list)
    if (_is_datasheet(tab))
      if (WsmPtr wsm = worksheets->wsm_of(tab)) out << wsm;
  return out;
}

int TabManager::open_tab_count() const {
  int count = 0;
  // Deleted entries stay in tab_list, so its size would count too many: five entries of which two
  // are deleted count as 3.
  for (const Tab* tab : tab_list)
    if (tab->state() != TabState::DELETED) ++count;
  return count;
}

bool TabManager::_is_singleton(const Tab* tab) const {
  // The null check matters: an unused singleton slot is null too, and a null tab would otherwise
  // compare equal to it.
  return tab && (tab == single_explore2_tab || tab == single_cloud_nodes_tab);
}

bool TabManager::_is_datasheet(const Tab* tab) const {
  if (!tab || tab->state() == TabState::DELETED) return false;
  return tab_kinds.is_kind(tab, TabKind::WORKSHEET);
}

const WorksheetTabFactory* TabManager::_worksheet_kind() const {
  // Null both when the kind is not registered and when its factory is of another type, since
  // dynamic_cast passes null through. Callers must test the result.
  return dynamic_cast<const WorksheetTabFactory*>(tab_kinds.factory(TabKind::WORKSHEET));
}

// Registration and display.

Tab* TabManager::_take_ownership(std::unique_ptr<Tab> tab) {
  // The raw pointer stays valid when the vector grows, because only the unique_ptrs move, not the
  // tabs they own.
  Tab* raw = tab.get();
  _owned_tabs.push_back(std::move(tab));
  return raw;
}

// A singleton has to be in its slot before this call, since the slot is what tells it apart. It
// then takes its own display path, where tab_index and display_immediately have no effect.
Tab* TabManager::add_tab(std::unique_ptr<Tab> new_tab, std::optional<int> tab_index, bool display_immediately) {
  if (!new_tab) return nullptr;
  // A listed tab already has its owner in _owned_tabs. Releasing the argument keeps a second
  // unique_ptr from deleting the same object.
  Tab* tab = tab_list.contains(new_tab.get()) ? new_tab.release() : _take_ownership(std::move(new_tab));
  if (!tab_list.contains(tab)) {
    // This comes before the page is inserted: the first page of an empty holder becomes current at
    // once, and the handler of that change finds the tab only by walking tab_list.
    tab_list.append(tab);
    _update_tab_name_to_be_session_unique(tab);
  }
  QTabWidget* holder = tab_holder();
  if (_is_singleton(tab)) {
    _display_singleton_tab(tab);
    return tab;
  }
  QWidget* page = tab->tab_widget;
  const std::optional<QIcon> icon = tab->icon();
  if (icon && tab_index)
    holder->insertTab(*tab_index, page, *icon, tab->tab_name());
  else if (icon)
    holder->addTab(page, *icon, tab->tab_name());
  else if (tab_index)
    holder->insertTab(*tab_index, page, tab->tab_name());
  else
    holder->addTab(page, tab->tab_name());
  tab->is_hidden_tab = false;
  // The index is asked for again because the page may not sit at tab_index: QTabWidget appends a
  // page whose requested index is out of range.
  holder->setTabToolTip(holder->indexOf(page), tab->tool_tip);
  if (display_immediately) holder->setCurrentWidget(page);
  return tab;
}

// Only a hidden singleton is inserted; one already showing is just made current. A new singleton
// therefore has to arrive with is_hidden_tab set to get its page into the holder.
void TabManager::_display_singleton_tab(Tab* tab) {
  QTabWidget* holder = tab_holder();
  if (tab->is_hidden_tab) {
    tab->is_hidden_tab = false;
    if (tab == single_explore2_tab) {
      holder->addTab(tab->tab_widget, icons().explore_icon, tab->tab_name());
    } else if (tab == single_cloud_nodes_tab) {
      // The cloud tab goes to index 1 while the Explore tab is showing and to index 0 when that
      // tab is absent or hidden.
      const int position = single_explore2_tab && !single_explore2_tab->is_hidden_tab ? 1 : 0;
      holder->insertTab(position, tab->tab_widget, icons().cloud_details_icon, tab->tab_name());
    } else {
      throw tavrixcore::Error(QStringLiteral("Unknown singleton tab type"));
    }
  }
  holder->setCurrentWidget(tab->tab_widget);
}

void TabManager::_display_tab(Tab* tab) {
  QTabWidget* holder = tab_holder();
  // A hidden tab has no page in the holder, so a request to display it does nothing; it is not
  // inserted again here.
  if (!tab || !tab->tab_widget || holder->indexOf(tab->tab_widget) < 0) return;
  holder->setCurrentWidget(tab->tab_widget);
}

void TabManager::_on_display_tab(int tab_id) {
  if (Tab* tab = get_tab(tab_id)) _display_tab(tab);
}

void TabManager::_on_remove_tab(int tab_id) {
  if (Tab* tab = get_tab(tab_id)) remove_tab(tab);
}

// Tab switching.

void TabManager::_connect_actions() {
  if (QTabWidget* holder = tab_holder())
    connect(holder, &QTabWidget::currentChanged, this, [this](int) { _on_tab_holder_changed(); });
}

// Runs on each change of the current page. Going from tab 3 to tab 5 sets previous_tab_id to 3 and
// active_tab_id to 5. When the last page goes, the current id is -1 and the second walk finds no
// tab to activate unless one has that id.
void TabManager::_on_tab_holder_changed() {
  try {
    const int current_id = get_current_tab_id();
    previous_tab_id = active_tab_id;
    active_tab_id = current_id;
    QStatusBar* status = session_state().statusbar.data();
    // QStatusBar::clearMessage is not virtual, so the call goes through the derived type to reach
    // any version that TVXStatusBar declares.
    if (auto* bar = qobject_cast<TVXStatusBar*>(status))
      bar->clearMessage();
    else if (status)
      status->clearMessage();
    // Copies: a tab's callbacks may not change the list, but the walk must not depend on it.
    const QList<Tab*> tabs = tab_list;
    // This walk finishes before the next one starts, so the old actions are off the shared bars
    // and the previous tab has lost focus before the new tab inserts its own.
    for (Tab* tab : tabs) {
      tab->remove_actions();
      if (tab->tab_id == previous_tab_id) {
        tab->set_has_focus(false);
        tab->lost_focus();
      }
    }
    for (Tab* tab : tabs) {
      if (tab->tab_id != active_tab_id) continue;
      tab->set_has_focus(true);
      tab->insert_actions();
      tab->on_reset_toolbar_actions();
      tab->gained_focus();
      // The hub is told last, once the tab has its actions in place, which of the main window's
      // actions this tab wants hidden.
      if (SignalRegistry* hub = session_state().signal_hub.get())
        hub->on_mainwnd_toggle_actions(tab->get_mainwnd_actions_to_hide());
    }
  } catch (const std::exception& e) {
    const QString msg = QStringLiteral("Could not handle tab change");
    logger().error(msg + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    alert_box->error(msg, QString::fromUtf8(e.what()));
  } catch (...) {
    const QString msg = QStringLiteral("Could not handle tab change");
    logger().error(msg);
    alert_box->error(msg, QStringLiteral("unknown error"));
  }
}

// File commands.

void TabManager::on_save(SaveMode save_mode) {
  if (Tab* tab = get_current_tab()) tab->save(save_mode);
}

void TabManager::on_copy() {
  if (Tab* tab = get_current_tab()) tab->copy();
}

void TabManager::on_paste() {
  Tab* tab = get_current_tab();
  // The Explore tab handles a paste itself. In every other case, including no current tab, the
  // clipboard's rows open a new tab.
  if (tab && tab == single_explore2_tab) {
    tab->paste();
    return;
  }
  QString why;
  SignalRegistry::DataFramePtr df = _create_df_from_clipboard(&why);
  if (!df) {
    // Rows that could not be read (a full temporary folder) are not "nothing": the reader's reason is said.
    alert_box->error(why.isEmpty() ? QStringLiteral("Nothing to paste") : why, {}, {}, std::nullopt, false, true);
    return;
  }
  // why holds the reader's notes on how columns were read.
  open_tab(data_source_tab_opening(
      std::make_shared<tavrixcore::InMemoryConnConf>(QString(), df), DEFAULT_TAB_NAME,
      why.isEmpty() ? QStringLiteral("Pasted from clipboard") : QStringLiteral("Pasted from clipboard. ") + why));
}

// The result is null in two cases: with no rows, and after an exception, when why receives the
// reason. Columns that are entirely empty are dropped before empty rows.
SignalRegistry::DataFramePtr TabManager::_create_df_from_clipboard(QString* why) {
  const QString text = QGuiApplication::clipboard()->text();
  try {
    // Read as a file of the rows is read, so that decimals keep their digits as they do in a load.
    SignalRegistry::DataFramePtr df = tavrixcore::read_pasted_text(text, why);
    if (!df || df->row_count() == 0) return nullptr;
    return df->drop_all_na_columns_then_rows();
  } catch (const std::exception&) {
    if (why) *why = tavrixcore::Err::current_exception_user_text();
    return nullptr;
  }
}

// Application signals.

void TabManager::_guarded(const QString& context, const std::function<void()>& handler) {
  // Errors must not cross Qt's signal delivery: they are logged and shown here.
  try {
    handler();
  } catch (const std::exception& e) {
    logger().error(context + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    alert_box->error(QString::fromUtf8(e.what()), {}, context);
  }
}

// Each handle is kept so that the destructor can disconnect it. The inner lambdas may capture the
// signal's arguments by reference because _guarded runs them before it returns. Without a hub
// nothing is connected, and the manager answers only direct calls.
void TabManager::_connect_to_events() {
  SignalRegistry* hub = session_state().signal_hub.get();
  if (!hub) return;
  _hub_connections << hub->connect_to_on_close_current_tab(
      [this]() { _guarded(QStringLiteral("Could not handle the request"), [&]() { on_close_current_tab(); }); });
  _hub_connections << hub->connect_to_on_close_tab(
      [this](Tab* tab) { _guarded(QStringLiteral("Could not handle the request"), [&]() { on_close_tab(tab); }); });
  _hub_connections << hub->connect_to_on_display_tab([this](int tab_id) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { _on_display_tab(tab_id); });
  });
  _hub_connections << hub->connect_to_on_remove_tab([this](int tab_id) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { _on_remove_tab(tab_id); });
  });
  _hub_connections << hub->connect_to_on_open_tab([this](const TabOpening& opening) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { open_tab(opening); });
  });
  _hub_connections << hub->connect_to_on_delete_tab([this](int tab_id) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { _on_delete_tab(tab_id); });
  });
  _hub_connections << hub->connect_to_on_replace_datasheet_tab_finished(
      [this](int old_id, int new_id, bool success, bool replicate) {
        _on_replace_datasheet_tab_finished(old_id, new_id, success, replicate);
      });
  _hub_connections << hub->connect_to_on_settings([this](const QString& auto_config, const QString& view_tab_name) {
    _guarded(QStringLiteral("Could not handle the request"), [&]() { on_settings(auto_config, view_tab_name); });
  });
  _hub_connections << hub->connect_to_on_rename_tab([this](int tab_id, const QString& new_name) {
    _guarded(QStringLiteral("Could not rename the tab"), [&]() { _on_rename_tab(tab_id, new_name); });
  });
}
