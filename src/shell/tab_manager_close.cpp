/*
 * Takes a tab from a close request to the release of its object. close_tab finds the tab and asks
 * the user, then a singleton is only hidden by remove_tab while another tab goes through
 * delete_tab. That puts a placeholder in tab_list and queues the old object, which
 * _release_closed_tabs frees once the tab says it is releasable, at once or on a later timer tick.
 * Quitting uses can_safely_close_tabs, which asks for all tabs together and closes none.
 */
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "shell/deleted_tab.h"
#include "shell/tab.h"
#include "shell/tab_manager.h"
#include "tavrixcore/core_conf/log_manager.h"

// Closing, hiding and deleting tabs.

void TabManager::close_tab(Tab* tab, int tab_id, int tab_holder_index, bool ask_close_confirmation) {
  // A given pointer wins, then the holder index, then the id. An index replaces any id passed with
  // it, and the current tab is used only when none of the three was given.
  if (!tab) {
    if (tab_holder_index >= 0) tab_id = get_tab_id(tab_holder_index);
    if (tab_id >= 0) tab = get_tab(tab_id);
    // A request that names a tab that is not there closes nothing: never a different tab.
    if (!tab && (tab_holder_index >= 0 || tab_id >= 0)) return;
    if (!tab) tab = get_current_tab();
    if (!tab) return;
  }
  if (tab->state() == TabState::DELETED) return;
  if (ask_close_confirmation) {
    if (const QString running = tab->running_work_question(); !running.isEmpty()) {
      const auto answer = alert_box->question(running, {}, QStringLiteral("Model build running"), std::nullopt,
                                              alert_box->Yes | alert_box->No, alert_box->No);
      if (answer != alert_box->Yes) return;
      tab->end_running_work_for_close();
    }
  }
  // The preference silences only the question about unsaved changes; the one about running work
  // above is asked regardless of it.
  const bool ask = ask_close_confirmation && app_prefs().confirmation_settings__warn_for_unsaved_while_closing();
  // Only worksheets and code tabs have a question here; a changed tab of another kind closes
  // without one. The preselected button is No for a worksheet and Yes for code.
  if (ask && tab->has_changes()) {
    if (_is_datasheet(tab)) {
      const auto answer =
          alert_box->question(QStringLiteral("Worksheet is not saved.\n\nDo you still want to close it?"), {},
                              QStringLiteral("Not Saved"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
      if (answer != alert_box->Yes) return;
    } else if (tab_kinds.is_kind(tab, TabKind::CODE)) {
      const auto* code_kind = dynamic_cast<const CodeTabFactory*>(tab_kinds.factory(TabKind::CODE));
      const bool is_sql = code_kind && code_kind->is_sql(tab);
      const QString msg = QStringLiteral("Your ") + (is_sql ? QStringLiteral("SQL") : QStringLiteral("code")) +
                          QStringLiteral(" is not applied to the worksheet.\nAre you sure you want to close it?");
      const auto answer = alert_box->question(msg, {}, QStringLiteral("Code not Applied"), std::nullopt,
                                              alert_box->Yes | alert_box->No, alert_box->Yes);
      if (answer != alert_box->Yes) return;
    }
  }
  if (_is_singleton(tab))
    remove_tab(tab);
  else
    delete_tab(tab);
  if (tab_holder()->count() == 0)
    if (QToolBar* toolbar = session_state().toolbar.data()) toolbar->setVisible(true);
}

void TabManager::close_current_tab() { close_tab(); }

void TabManager::on_close_tab(Tab* tab) {
  // A tab that is not (or no longer) listed is not ours to close.
  if (tab && tab_list.contains(tab)) close_tab(tab);
}

void TabManager::on_close_current_tab() { close_tab(); }

void TabManager::remove_tab(Tab* tab) {
  if (!tab) tab = get_current_tab();
  if (!tab) return;
  QTabWidget* holder = tab_holder();
  const int index = tab->tab_widget ? holder->indexOf(tab->tab_widget) : -1;
  // QTabWidget::removeTab takes the page out without deleting it, which is what lets a hidden
  // singleton be shown again later.
  if (index > -1) holder->removeTab(index);
  tab->is_hidden_tab = true;
  session_state().shift_pressed = false;
  session_state().ctl_pressed = false;
}

// Asks nothing, so confirmation has to come first. The state is set before the page is removed
// because the removal can trigger the tab-change handler, and code running there must already see
// the tab as deleted.
void TabManager::delete_tab(Tab* tab) {
  if (!tab) return;
  tab->set_state(TabState::DELETED);
  remove_tab(tab);
  tab->remove_actions();
  tab->delete_();
  _replace_with_deleted_tab(tab);
  session_state().shift_pressed = false;
  session_state().ctl_pressed = false;
  _closed_tabs << tab;
  _release_closed_tabs();
  // The timer is needed only when the direct attempt above left a tab that is not yet releasable.
  if (!_closed_tabs.isEmpty()) _release_timer->start();
}

void TabManager::_release_closed_tabs() {
  // Walks backwards so that removeAt shifts only entries already visited: dropping index 1 of
  // three moves index 2 down, and index 0 is still to come.
  for (qsizetype i = _closed_tabs.size() - 1; i >= 0; --i) {
    Tab* tab = _closed_tabs[i];
    if (tab && !tab->releasable()) continue;
    _closed_tabs.removeAt(i);
    if (!tab) continue;
    const auto owned =
        std::find_if(_owned_tabs.begin(), _owned_tabs.end(), [tab](const auto& p) { return p.get() == tab; });
    if (owned == _owned_tabs.end()) continue;
    // Ownership is given up before the erase; erasing a unique_ptr that still held the tab would
    // destroy it on the spot instead of through deleteLater.
    owned->release();
    _owned_tabs.erase(owned);
    // Later: the close may run inside a handler of the tab itself.
    tab->deleteLater();
  }
  if (_closed_tabs.isEmpty()) _release_timer->stop();
}

void TabManager::_on_delete_tab(int tab_id) {
  Tab* tab = get_tab(tab_id);
  if (tab && tab->state() != TabState::DELETED)
    delete_tab(tab);
  else
    logger().debug(QStringLiteral("Could not find tab_id: %1").arg(tab_id));
}

// The placeholder takes over the position and the id, so the list keeps its length and lookups by
// id still find an entry. A tab named "Sheet1" leaves "Sheet1_deleted". The replaced object stays
// alive in _owned_tabs.
void TabManager::_replace_with_deleted_tab(Tab* tab) {
  const qsizetype length = tab_list.size();
  const int id = tab->tab_id;
  const QString name = tab->tab_name() + QStringLiteral("_deleted");
  for (qsizetype i = 0; i < length; ++i) {
    if (tab_list[i]->tab_id != id) continue;
    tab_list[i] = _take_ownership(Tab::create<DeletedTab>(id, name));
  }
}

// Hidden singletons are still listed and so are checked too. Running work is asked about even when
// the unsaved warning is turned off.
bool TabManager::can_safely_close_tabs() {
  const bool warn_unsaved = app_prefs().confirmation_settings__warn_for_unsaved_while_closing();
  bool any_changes = false;
  QList<Tab*> running;
  QStringList running_names;
  for (Tab* tab : tab_list) {
    if (!tab || tab->state() == TabState::DELETED) continue;
    if (warn_unsaved && tab->has_changes()) any_changes = true;
    if (!tab->running_work_question().isEmpty()) {
      running << tab;
      running_names << tab->tab_name();
    }
  }
  // A running build is named as closing its tab names it; quitting aborts it as closing the tab would.
  if (!running.isEmpty()) {
    const QString text =
        (running.size() == 1 ? QStringLiteral("A model build is running on the worksheet %1.\n\nClosing the app "
                                              "aborts the build.")
                             : QStringLiteral("Model builds are running on the worksheets %1.\n\nClosing the app "
                                              "aborts the builds."))
            .arg(running_names.join(QStringLiteral(", "))) +
        (any_changes ? QStringLiteral(" You also have unsaved work.") : QString()) +
        QStringLiteral(" Do you still want to close the app?");
    const auto answer = alert_box->question(text, {}, QStringLiteral("Model build running"), std::nullopt,
                                            alert_box->Yes | alert_box->No, alert_box->No);
    if (answer != alert_box->Yes) return false;
    // Work is ended only after a Yes, so a No leaves each build running. Unsaved changes were part
    // of the same question, hence the return without a second one.
    for (Tab* tab : running) tab->end_running_work_for_close();
    return true;
  }
  if (!any_changes) return true;
  const auto answer =
      alert_box->question(QStringLiteral("You have unsaved work.\n\nDo you still want to close the app?"), {},
                          QStringLiteral("Not Saved"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
  return answer == alert_box->Yes;
}

std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> TabManager::get_get_tab_name_right_click_actions(
    int tab_holder_index) const {
  Tab* tab = get_tab(get_tab_id(tab_holder_index));
  // An index without a page gives the id -1, which normally matches no tab, so both parts of the
  // pair come back empty.
  if (!tab) return {std::nullopt, std::nullopt};
  return tab->get_tab_name_right_click_actions();
}
