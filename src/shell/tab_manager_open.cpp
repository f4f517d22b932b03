#include <QFile>
#include <QTimer>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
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

Tab** TabManager::_singleton_slot_of(const QString& kind) {
  if (kind == TabKind::EXPLORE) return &single_explore2_tab;
  if (kind == TabKind::CLOUD_WORKERS) return &single_cloud_nodes_tab;
  return nullptr;
}

Tab* TabManager::_open_created_tab(const TabOpening& opening) {
  if (opening.check) opening.check();
  Tab** singleton_slot = opening.singleton ? _singleton_slot_of(opening.kind) : nullptr;
  Tab* shown = nullptr;
  if (singleton_slot && *singleton_slot) {
    _display_singleton_tab(*singleton_slot);
    shown = *singleton_slot;
  } else if (opening.reuse_open_of_kind) {
    shown = _bring_forward_open_of_kind(opening.kind);
  }
  if (!shown) shown = _open_new_tab(opening, singleton_slot);
  if (shown && opening.shown) opening.shown(shown);
  return shown;
}

Tab* TabManager::_open_new_tab(const TabOpening& opening, Tab** singleton_slot) {
  // A tab put in place of another is dropped when that one is gone: there is nothing left to take over.
  Tab* place = nullptr;
  if (opening.place_of_tab_id) {
    place = get_tab(*opening.place_of_tab_id);
    if (!place || place->state() == TabState::DELETED) {
      logger().debug(QStringLiteral("No open tab to replace with id %1").arg(*opening.place_of_tab_id));
      return nullptr;
    }
  }
  std::unique_ptr<Tab> tab = create_tab(opening);
  if (!tab) return nullptr;
  if (opening.prepare) opening.prepare(tab.get());
  // A singleton is known as one before it is added: add_tab shows it in its own place.
  if (singleton_slot) *singleton_slot = tab.get();
  const bool opened = opening.open_options.isEmpty() ? tab->open() : tab->open(opening.open_options);
  if (!opened) {
    if (singleton_slot) *singleton_slot = nullptr;
    // A tab in place of another is dropped as the replacement always was: without a placeholder.
    if (!place) tab->delete_();
    return nullptr;
  }
  std::optional<int> index;
  if (place) {
    tab->set_tab_name(_get_session_unique_tab_name(place->tab_name()));
    index = _get_tab_index_of(place);
    if (index && opening.place_after) *index += 1;
  }
  Tab* added = add_tab(std::move(tab), index);
  // A file whose tab did not open stays on disk; the loading job reads it in the background, so it is removed
  // only once loading has ended.
  if (added && !opening.remove_file_once_loaded.isEmpty()) {
    _pending_removals.push_back({added, opening.remove_file_once_loaded});
    _check_pending_removals();
    if (!_pending_removals.empty()) _removal_timer->start();
  }
  return added;
}

std::unique_ptr<Tab> TabManager::create_tab(const TabOpening& opening) {
  ++last_tab_id;
  if (opening.counts_to_limit && _refuse_at_tab_limit()) return nullptr;
  if (opening.worker && !_has_worker_capacity(opening.worker)) return nullptr;
  if (opening.precondition && !opening.precondition()) return nullptr;
  const QString unique_name = _get_session_unique_tab_name(opening.tab_name);
  if (!tab_kinds.has_kind(opening.kind)) {
    _on_kind_not_installed(opening.kind + QStringLiteral(" tab kind"));
    return nullptr;
  }
  TabOpening named = opening;
  named.tab_id = opening.tab_id.value_or(last_tab_id);
  named.tab_name = unique_name;
  std::unique_ptr<Tab> tab = tab_kinds.create(opening.kind, named);
  if (tab) tab->set_full_name(opening.tab_name);
  return tab;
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

// Singleton tabs and other windows.

void TabManager::on_explore2() {
  open_tab({.kind = TabKind::EXPLORE,
            .tab_name = QStringLiteral("Explore"),
            .counts_to_limit = false,
            .tab_id = AppDef::TAB_ID_EXPLORE,
            .singleton = true,
            .prepare = [this](Tab* tab) {
              const auto* explore = dynamic_cast<const ExploreTabFactory*>(tab_kinds.factory(TabKind::EXPLORE));
              if (!explore) return;
              explore->connect_explore2_ok(tab, [this](const TabOpening& opening) { open_tab(opening); });
            }});
}

void TabManager::on_cloud() { open_tab(cloud_workers_tab_opening()); }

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
