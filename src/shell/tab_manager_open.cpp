#include <QFile>
#include <QTimer>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/service_slot.h"
#include "shell/shell_services.h"
#include "shell/tab.h"
#include "shell/tab_manager.h"
#include "shell/tab_payloads.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/step.h"
#include "widgets/tvx_status_bar.h"

// Opening tabs: the one path every request takes, the requests of each kind, the singleton tabs and the
// settings dialog.

// The path every new tab takes.

bool TabManager::_refuse_at_tab_limit() {
  // Only open tabs count: placeholders of closed tabs would otherwise exhaust the limit for the session.
  if (open_tab_count() < AppDef::MAX_OPEN_WS) return false;
  alert_box->error(QStringLiteral("You can have a maximum of %1 number of worksheets.").arg(AppDef::MAX_OPEN_WS));
  return true;
}

Tab* TabManager::open_tab(const TabOpening& opening) {
  if (opening.error_context.isEmpty()) return _open_created_tab(opening);
  Tab* tab = nullptr;
  _guarded(opening.error_context, [&]() { tab = _open_created_tab(opening); });
  return tab;
}

Tab* TabManager::_bring_forward_open_of_kind(const QString& kind) {
  for (Tab* tab : tab_list)
    if (tab_kinds.is_kind(tab, kind) && !tab->is_hidden_tab && tab->state() != TabState::DELETED) {
      tab_holder()->setCurrentWidget(tab->tab_widget);
      return tab;
    }
  return nullptr;
}

Tab* TabManager::_open_created_tab(const TabOpening& opening) {
  if (opening.check) opening.check();
  if (opening.reuse_open_of_kind)
    if (Tab* open = _bring_forward_open_of_kind(opening.kind)) return open;
  std::unique_ptr<Tab> tab = _create_tab(opening);
  if (!tab) return nullptr;
  if (opening.prepare) opening.prepare(tab.get());
  // A singleton is known as one before it is added: add_tab shows it in its own place.
  if (opening.singleton_slot) *opening.singleton_slot = tab.get();
  if (!tab->open()) {
    if (opening.singleton_slot) *opening.singleton_slot = nullptr;
    tab->delete_();
    return nullptr;
  }
  return add_tab(std::move(tab));
}

std::unique_ptr<Tab> TabManager::_create_tab(const TabOpening& opening) {
  ++last_tab_id;
  if (opening.counts_to_limit && _refuse_at_tab_limit()) return nullptr;
  if (opening.precondition && !opening.precondition()) return nullptr;
  const QString unique_name = _get_session_unique_tab_name(opening.tab_name);
  if (!tab_kinds.has_kind(opening.kind)) {
    _on_kind_not_installed(opening.kind + QStringLiteral(" tab kind"));
    return nullptr;
  }
  const TabSpec spec{
      .tab_id = opening.tab_id.value_or(last_tab_id), .tab_name = unique_name, .payload = opening.payload};
  std::unique_ptr<Tab> tab = tab_kinds.create(opening.kind, spec);
  if (tab) tab->set_full_name(opening.tab_name);
  return tab;
}

std::unique_ptr<Tab> TabManager::create_datasheet_tab(ConnConfPtr conn_conf, const QString& tab_name,
                                                      SignalRegistry::CloudNodePtr node,
                                                      SignalRegistry::EngConfPtr eng_conf,
                                                      SignalRegistry::SamplingSettingsPtr sampling_settings) {
  return _create_tab(_worksheet_opening(std::move(conn_conf), tab_name, std::move(node), std::move(eng_conf),
                                        std::move(sampling_settings)));
}

TabOpening TabManager::_worksheet_opening(ConnConfPtr conn_conf, const QString& tab_name,
                                          SignalRegistry::CloudNodePtr node, SignalRegistry::EngConfPtr eng_conf,
                                          SignalRegistry::SamplingSettingsPtr sampling_settings) {
  auto payload = std::make_shared<WorksheetTabPayload>();
  payload->conn_conf = std::move(conn_conf);
  payload->node = std::move(node);
  payload->eng_conf = std::move(eng_conf);
  payload->sampling_settings = std::move(sampling_settings);
  return {.kind = TabKind::WORKSHEET, .tab_name = tab_name, .payload = payload, .precondition = [this, payload]() {
            return _has_worker_capacity(payload->node);
          }};
}

bool TabManager::_has_worker_capacity(const SignalRegistry::CloudNodePtr& node) {
  const auto* workers = dynamic_cast<const CloudWorkerLookup*>(cloud_node_mgr.data());
  if (!node || !workers || !node->region()) return true;
  // The manager's record holds the worker's current figures.
  const SignalRegistry::CloudNodePtr current = workers->find_node_by_instance_id(node->instance_id(), node->region());
  const std::optional<int> free_workers = current ? current->free_workers() : std::nullopt;
  if (!free_workers) return true;
  if (*free_workers < 1) {
    alert_box->error(QStringLiteral("You have used all the processes available on the Cloud Worker.\n\nPlease try "
                                    "opening with another Cloud Worker, or free resources on the existing one."),
                     {}, {}, std::nullopt, false, true);
    return false;
  }
  _warn_user_if_there_is_low_capacity(current);
  return true;
}

void TabManager::_warn_user_if_there_is_low_capacity(const SignalRegistry::CloudNodePtr& node) {
  if (!node) return;
  const QString intro = QStringLiteral("Your Cloud Worker : ") + node->name();
  const std::optional<double> disk = node->disk_free_percentage();
  if (disk && *disk <= tavrixcore::CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE && !node->is_local_container())
    alert_box->warning(
        intro + QStringLiteral(" is running low on disk space. \nPlease free up some space to use the Cloud Worker "
                               "as expected."));
  const std::optional<double> mem = node->free_mem_percentage();
  if (mem && *mem <= tavrixcore::CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE) {
    QString number = QString::number(*mem, 'g', QLocale::FloatingPointShortest);
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'))) number += QStringLiteral(".0");
    alert_box->warning(intro + QStringLiteral(" is running low on memory (% ") + number +
                       QStringLiteral("). \nPlease consider launching a new Cloud Worker with more memory capacity"));
  }
}

void TabManager::_on_open_datasheet_tab(const QString& file_path, const QString& tab_name, bool delete_after_open) {
  if (file_path.isEmpty()) return;
  const QString name = tab_name.isEmpty() ? _tab_name_base_of_file_path(file_path) : tab_name;
  Tab* tab = open_tab(_worksheet_opening(std::make_shared<tavrixcore::LocalFileConnConf>(file_path), name));
  // A file whose worksheet did not open stays on disk.
  if (!delete_after_open || !tab) return;
  // The loading job reads the file in the background: remove it only once loading has ended.
  _pending_removals.push_back({tab, file_path});
  _check_pending_removals();
  if (!_pending_removals.empty()) _removal_timer->start();
}

void TabManager::_check_pending_removals() {
  for (auto it = _pending_removals.begin(); it != _pending_removals.end();) {
    const TabState state = it->tab ? it->tab->state() : TabState::DELETED;
    if (state == TabState::READY || state == TabState::DELETED || state == TabState::ERROR) {
      if (QFile::exists(it->file_path) && !QFile::remove(it->file_path))
        logger().error(QStringLiteral("Could not remove the file %1 after opening it").arg(it->file_path));
      it = _pending_removals.erase(it);
    } else {
      ++it;
    }
  }
  if (_pending_removals.empty()) _removal_timer->stop();
}

void TabManager::_on_explore_2_ok(const Explore2Result& explore2_result) {
  const auto* local = dynamic_cast<const tavrixcore::LocalFileConnConf*>(explore2_result.conn_conf.get());
  // Made session-unique when the tab is made; the name in full stays for the tab's full_name().
  const QString name = local                       ? _tab_name_base_of_file_path(local->file_path)
                       : explore2_result.conn_conf ? explore2_result.conn_conf->friendly_desc()
                                                   : QString();
  open_tab(_worksheet_opening(explore2_result.conn_conf, name, explore2_result.node, explore2_result.eng_conf,
                              explore2_result.sampling_settings));
}

void TabManager::_on_replace_datasheet_tab(int current_tab_id, SignalRegistry::CloudNodePtr node, ConnConfPtr conn_conf,
                                           SignalRegistry::EngConfPtr eng_conf,
                                           SignalRegistry::SamplingSettingsPtr sampling_settings,
                                           SignalRegistry::StepListPtr initial_steps, bool replicate) {
  // A tab closed while its data was being prepared is not replaced: there is nothing left to take over.
  Tab* old_tab = get_tab(current_tab_id);
  if (!old_tab || old_tab->state() == TabState::DELETED) {
    logger().debug(QStringLiteral("No open tab to replace with id %1").arg(current_tab_id));
    return;
  }
  std::unique_ptr<Tab> created = create_datasheet_tab(std::move(conn_conf), QString(), std::move(node),
                                                      std::move(eng_conf), std::move(sampling_settings));
  if (!created) return;
  QVariantMap open_dict;
  open_dict.insert(QStringLiteral("replacing_current_tab_id"), current_tab_id);
  open_dict.insert(QStringLiteral("replicate"), replicate);
  if (initial_steps && !initial_steps->isEmpty())
    open_dict.insert(QStringLiteral("initial_steps"), QVariant::fromValue(initial_steps));
  if (!created->open(open_dict)) return;
  created->set_tab_name(_get_session_unique_tab_name(old_tab->tab_name()));
  std::optional<int> index = _get_tab_index_of(old_tab);
  if (index && replicate) *index += 1;
  add_tab(std::move(created), index);
}

void TabManager::_on_replace_datasheet_tab_finished(int replacing_current_tab_id, int replacing_new_tab_id,
                                                    bool success, bool replicate) {
  try {
    if (replacing_current_tab_id < 0 || replacing_new_tab_id < 0) return;
    Tab* old_tab = get_tab(replacing_current_tab_id);
    Tab* new_tab = get_tab(replacing_new_tab_id);
    if (!old_tab || !new_tab || new_tab->state() == TabState::DELETED) return;
    if (success && replicate) {
      logger().debug(QStringLiteral("Replicating tab finished. Will not delete the old one"));
    } else if (success) {
      // A placeholder means the user closed the old tab meanwhile: the new one keeps its own name.
      if (old_tab->state() != TabState::DELETED) {
        const QString old_name = old_tab->tab_name();
        delete_tab(old_tab);
        new_tab->update_tab_name(_get_session_unique_tab_name(old_name));
      }
      logger().debug(QStringLiteral("Deleting old one after replace finished."));
    } else {
      delete_tab(new_tab);
      logger().debug(QStringLiteral("Replacing tab is not success. Deleting new tab."));
    }
  } catch (const std::exception&) {
    logger().error(QStringLiteral("Couldn't replace tab id : %1 with the new : %2")
                       .arg(replacing_current_tab_id)
                       .arg(replacing_new_tab_id));
  }
}

void TabManager::_on_display_in_memory_conn(const SignalRegistry::DataFramePtr& df, const QString& tab_name,
                                            const QString& activity_log) {
  const QString name = _get_session_unique_tab_name(tab_name);
  Tab* tab = open_tab(_worksheet_opening(std::make_shared<tavrixcore::InMemoryConnConf>(QString(), df), name));
  if (!tab) return;
  if (const WorksheetTabFactory* worksheets = _worksheet_kind(); worksheets && !activity_log.isEmpty())
    worksheets->add_sys_log_success(tab, activity_log);
}

void TabManager::_on_apply_code(int datasheet_tab_id, int script_tab_id, const QString& custom_code, bool is_sql,
                                const QString& sql_table_name, bool run_on_node) {
  Tab* datasheet_tab = get_tab(datasheet_tab_id);
  if (!datasheet_tab) {
    logger().debug(QStringLiteral("Could not find datasheet_tab_id: %1").arg(datasheet_tab_id));
    return;
  }
  if (datasheet_tab->is_hidden_tab || !_is_datasheet(datasheet_tab)) {
    alert_box->error(QStringLiteral(
        "Cannot apply code to removed worksheet tab. Please load data into a new worksheet and try again."));
    return;
  }
  const WorksheetTabFactory* worksheets = _worksheet_kind();
  if (!worksheets || !worksheets->can_apply_custom_code()) {
    _on_kind_not_installed(QStringLiteral("worksheet tab kind that applies code"));
    return;
  }
  QPointer<Tab> ws_guard(datasheet_tab);
  // The code tab (and the user's code) stays until the step has run: a refused or failed step keeps it open.
  worksheets->apply_custom_code(
      datasheet_tab, custom_code, is_sql, sql_table_name, run_on_node,
      [this, ws_guard, datasheet_tab_id, script_tab_id](bool success, const QString& error_msg) {
        Tab* script_tab = get_tab(script_tab_id);
        if (!success) {
          if (script_tab && script_tab->state() != TabState::DELETED) _display_tab(script_tab);
          const QString kept = QStringLiteral("The code was not applied; it is kept in its tab.");
          if (error_msg.isEmpty()) {
            // Shown as long as any note of its length, so that it can be read.
            notifier().show_status_bar(kept);
          } else {
            alert_box->error(kept, error_msg);
          }
          return;
        }
        if (ws_guard && get_tab(datasheet_tab_id) == ws_guard.data()) _display_tab(ws_guard);
        if (script_tab && script_tab->state() != TabState::DELETED)
          delete_tab(script_tab);
        else
          logger().debug(QStringLiteral("Could not find script_tab_id: %1").arg(script_tab_id));
      });
}

// Singleton tabs and other windows.

void TabManager::on_explore2() {
  if (single_explore2_tab) {
    _display_singleton_tab(single_explore2_tab);
    return;
  }
  open_tab({.kind = TabKind::EXPLORE,
            .tab_name = QStringLiteral("Explore"),
            .counts_to_limit = false,
            .tab_id = AppDef::TAB_ID_EXPLORE,
            .singleton_slot = &single_explore2_tab,
            .prepare = [this](Tab* tab) {
              const auto* explore = dynamic_cast<const ExploreTabFactory*>(tab_kinds.factory(TabKind::EXPLORE));
              if (!explore) return;
              explore->connect_explore2_ok(tab, [this](const std::shared_ptr<Explore2ResultBase>& result) {
                if (const auto* picked = dynamic_cast<const Explore2Result*>(result.get())) _on_explore_2_ok(*picked);
              });
            }});
}

void TabManager::on_cloud() { _on_open_cloud_nodes_tab_requested(false); }

void TabManager::_on_open_cloud_nodes_tab_requested(bool also_start_launch) {
  if (single_cloud_nodes_tab)
    _display_singleton_tab(single_cloud_nodes_tab);
  else
    open_tab({.kind = TabKind::CLOUD_WORKERS,
              .tab_name = QStringLiteral("Cloud Workers"),
              .counts_to_limit = false,
              .tab_id = AppDef::TAB_ID_CLOUD,
              .singleton_slot = &single_cloud_nodes_tab});
  // The tab kind lives above this layer: its launch command is reached by name.
  if (also_start_launch && single_cloud_nodes_tab)
    QMetaObject::invokeMethod(single_cloud_nodes_tab, "on_launch", Qt::DirectConnection);
}

void TabManager::on_settings(const QString& auto_config, const QString& view_tab_name) {
  ShellDialogs& dialogs = ShellDialogs::get();
  if (!auto_config.isEmpty()) {
    dialogs.show_settings_with_config(mainwnd(), auto_config, view_tab_name);
    return;
  }
  if (dialogs.show_settings(mainwnd(), view_tab_name))
    if (auto* bar = qobject_cast<TVXStatusBar*>(session_state().statusbar.data()))
      bar->showMessage(QStringLiteral("Successfully saved settings"));
}

void TabManager::_on_kind_not_installed(const QString& what) { report_not_installed(mainwnd(), what); }
