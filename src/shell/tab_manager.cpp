#include "shell/tab_manager.h"

#include <QMainWindow>
#include <QTabWidget>

#include "cloud/cloud_app_manager_factory.h"
#include "explorer/explore2_tab_widget.h"
#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "settings/settings_dialog.h"
#include "widgets/tvx_status_bar.h"

TabManager::TabManager() : _tab_holder(session_state_glbl().tab_holder) {
  if (_tab_holder)
    connect(_tab_holder, &QTabWidget::currentChanged, this, [this](int index) { _on_tab_holder_changed(index); });
  SignalRegistry* hub = session_state_glbl().signal_hub.get();
  _hub_connections << hub->connect_to_on_open_datasheet_tab(
      [this](const QString& path, const QString& name, bool del) { _on_open_datasheet_tab(path, name, del); });
  _hub_connections << hub->connect_to_on_settings(
      [this](const QString& auto_config, const QString& view) { on_settings(auto_config, view); });
  _hub_connections << hub->connect_to_on_open_help([this](bool dev) { _on_open_help(dev); });
  _hub_connections << hub->connect_to_on_open_tutorial([this](bool dev) { _on_open_tutorial(dev); });
  _hub_connections << hub->connect_to_on_rename_tab(
      [this](int tab_id, const QString& name) { _on_rename_tab(tab_id, name); });
}

TabManager::~TabManager() {
  for (const auto& c : std::as_const(_hub_connections)) QObject::disconnect(c);
}

void TabManager::_tell(const QString& msg) { MsgBox(session_state_glbl().mainwnd.data()).information(msg); }

void TabManager::assign_cloud_node_mgr() { cloud_node_mgr = CloudAppManagerFactory::get_singleton(); }

void TabManager::on_delete_key_pressed() {
  // Only worksheets delete columns, and this build opens none.
}

int TabManager::_index_of_tab_id(int tab_id) const {
  for (int i = 0; i < tab_list.size(); ++i)
    if (tab_list[i].tab_id == tab_id) return i;
  return -1;
}

int TabManager::_tab_id_at(int tab_holder_index) const {
  if (!_tab_holder || tab_holder_index < 0) return -1;
  QWidget* page = _tab_holder->widget(tab_holder_index);
  for (const TabEntry& t : tab_list)
    if (page && t.widget == page) return t.tab_id;
  return -1;
}

const TabManager::TabEntry* TabManager::get_current_tab() const {
  if (!_tab_holder || _tab_holder->currentIndex() < 0) return nullptr;
  const int i = _index_of_tab_id(_tab_id_at(_tab_holder->currentIndex()));
  return i < 0 ? nullptr : &tab_list[i];
}

void TabManager::on_copy() {
  // The Explore page has nothing to copy; no other tab exists in this build.
}

void TabManager::on_paste() { _tell(PASTE_NOT_AVAILABLE); }

void TabManager::on_save(SaveMode /*save_mode*/) {
  // Only worksheets save, and this build opens none.
}

void TabManager::close_current_tab() {
  if (_tab_holder) close_tab(_tab_holder->currentIndex());
}

void TabManager::close_tab(int tab_holder_index, bool ask_close_confirmation) {
  if (!_tab_holder) return;
  if (tab_holder_index < 0) tab_holder_index = _tab_holder->currentIndex();
  const int i = _index_of_tab_id(_tab_id_at(tab_holder_index));
  if (i < 0) return;
  const TabEntry& tab = tab_list[i];
  if (ask_close_confirmation && tab.has_changes && tab.has_changes() &&
      app_prefs_glbl().confirmation_settings__warn_for_unsaved_while_closing()) {
    MsgBox box(session_state_glbl().mainwnd.data());
    const auto answer =
        box.question(QStringLiteral("This tab has unsaved work.\n\nDo you still want to close it?"), {},
                     QStringLiteral("Not Saved"), std::nullopt, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != box.Yes) return;
  }
  QPointer<QWidget> page = tab.widget;
  if (explore_tab_id == tab.tab_id) explore_tab_id.reset();
  tab_list.removeAt(i);
  if (page) {
    _tab_holder->removeTab(_tab_holder->indexOf(page));
    page->deleteLater();
  }
}

void TabManager::on_explore2() {
  if (!_tab_holder) return;
  if (!explore_tab_id) {
    auto* page = new Explore2TabWidget(_tab_holder);
    explore_tab_id =
        add_tab({.tab_name = QStringLiteral("Explore"),
                 .widget = page,
                 .mainwnd_actions_to_hide = {QStringLiteral("copy"), QStringLiteral("save"), QStringLiteral("save_as"),
                                             QStringLiteral("save_toolbar"), QStringLiteral("rename"),
                                             QStringLiteral("export_data"), QStringLiteral("apply_steps")}});
  }
  const int i = _index_of_tab_id(*explore_tab_id);
  if (i >= 0) _tab_holder->setCurrentWidget(tab_list[i].widget);
}

void TabManager::on_cloud() { _tell(CLOUD_NOT_AVAILABLE); }

std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> TabManager::get_get_tab_name_right_click_actions(
    int tab_holder_index) const {
  // The only tab of this build, the Explore page, offers neither main-window commands nor actions of its own.
  Q_UNUSED(tab_holder_index);
  return {std::nullopt, std::nullopt};
}

bool TabManager::can_safely_close_tabs() {
  if (!app_prefs_glbl().confirmation_settings__warn_for_unsaved_while_closing()) return true;
  bool unsaved = false;
  for (const TabEntry& t : std::as_const(tab_list))
    if (t.widget && t.has_changes && t.has_changes()) unsaved = true;
  if (!unsaved) return true;
  MsgBox box(session_state_glbl().mainwnd.data());
  const auto answer =
      box.question(QStringLiteral("You have unsaved work.\n\nDo you still want to close the app?"), {},
                   QStringLiteral("Not Saved"), std::nullopt, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == box.Yes;
}

QString TabManager::_get_session_unique_tab_name(const QString& tab_name, int skip_tab_id) const {
  const auto taken = [&](const QString& name) {
    for (const TabEntry& t : tab_list)
      if (t.tab_id != skip_tab_id && t.tab_name == name) return true;
    return false;
  };
  QString name = tab_name;
  for (int n = 2; taken(name); ++n) name = tab_name + QStringLiteral(" (%1)").arg(n);
  return name;
}

int TabManager::add_tab(TabEntry tab) {
  tab.tab_id = ++last_tab_id;
  tab.tab_name = _get_session_unique_tab_name(tab.tab_name);
  tab_list.append(tab);
  if (_tab_holder && tab.widget) _tab_holder->addTab(tab.widget, tab.tab_name);
  return tab.tab_id;
}

void TabManager::on_settings(const QString& auto_config, const QString& view_tab_name) {
  QWidget* parent = session_state_glbl().mainwnd.data();
  if (!auto_config.isEmpty() && !SettingsDialog::can_apply_auto_config) {
    // Configuration from a file is applied only through the dialog's explicit save, which this build lacks.
    _tell(SettingsDialog::AUTO_CONFIG_REFUSED_TEXT);
    return;
  }
  SettingsDialog dialog(parent, auto_config, view_tab_name);
  if (dialog.exec() == QDialog::Accepted) {
    if (auto* bar = qobject_cast<TVXStatusBar*>(session_state_glbl().statusbar.data()))
      bar->showMessage(QStringLiteral("Successfully saved settings"));
  }
}

void TabManager::_on_open_datasheet_tab(const QString& file_path, const QString& /*tab_name*/,
                                        bool /*delete_after_open*/) {
  if (file_path.isEmpty()) return;
  _tell(WORKSHEETS_NOT_AVAILABLE + file_path);
}

void TabManager::_on_open_help(bool /*use_development_server*/) { _tell(HELP_NOT_AVAILABLE); }

void TabManager::_on_open_tutorial(bool /*use_development_server*/) { _tell(TUTORIAL_NOT_AVAILABLE); }

void TabManager::_on_rename_tab(int tab_id, const QString& new_name) {
  const int i = _index_of_tab_id(tab_id);
  if (i < 0) return;
  const QString name = _get_session_unique_tab_name(new_name.trimmed(), tab_id);
  tab_list[i].tab_name = name;
  if (_tab_holder && tab_list[i].widget) _tab_holder->setTabText(_tab_holder->indexOf(tab_list[i].widget), name);
}

void TabManager::_on_tab_holder_changed(int index) {
  previous_tab_id = active_tab_id;
  active_tab_id = _tab_id_at(index);
  SignalRegistry* hub = session_state_glbl().signal_hub.get();
  hub->on_mainwnd_toggle_toolbar_action_visibility(true);
  const TabEntry* tab = get_current_tab();
  hub->on_mainwnd_toggle_actions(tab ? tab->mainwnd_actions_to_hide : QStringList());
}
