#include "foundation/signal_registry.h"

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"

SignalRegistry::SignalRegistry() {
  // Types that travel in queued deliveries from background jobs.
  qRegisterMetaType<CloudNodePtr>("SignalRegistry::CloudNodePtr");
  qRegisterMetaType<ConnConfPtr>("SignalRegistry::ConnConfPtr");
  qRegisterMetaType<DataFramePtr>("SignalRegistry::DataFramePtr");
  qRegisterMetaType<EngConfPtr>("SignalRegistry::EngConfPtr");
  qRegisterMetaType<FileTransferDefPtr>("SignalRegistry::FileTransferDefPtr");
  qRegisterMetaType<K8sRegionPtr>("SignalRegistry::K8sRegionPtr");
  qRegisterMetaType<SamplingSettingsPtr>("SignalRegistry::SamplingSettingsPtr");
  qRegisterMetaType<StepListPtr>("SignalRegistry::StepListPtr");
  qRegisterMetaType<LayerStructPtr>("SignalRegistry::LayerStructPtr");
  qRegisterMetaType<SignalTabRef>();
  qRegisterMetaType<TabOpening>();
}

void SignalRegistry::on_close_current_tab() { emit _on_close_current_tab(); }

void SignalRegistry::on_close_tab(Tab* tab) { emit _on_close_tab({tab}); }

void SignalRegistry::on_display_tab(int tab_id) { emit _on_display_tab(tab_id); }

void SignalRegistry::on_remove_tab(int tab_id) { emit _on_remove_tab(tab_id); }

void SignalRegistry::on_mainwnd_toggle_toolbar_action_visibility(bool is_visible) {
  emit _on_mainwnd_toggle_toolbar_action_visibility(is_visible);
}

void SignalRegistry::on_mainwnd_toggle_actions(const QStringList& actions_to_hide) {
  emit _on_mainwnd_toggle_actions(actions_to_hide);
}

void SignalRegistry::on_open_tab(const TabOpening& opening) { emit _on_open_tab(opening); }

void SignalRegistry::on_delete_tab(int tab_id) { emit _on_delete_tab(tab_id); }

void SignalRegistry::on_replace_datasheet_tab_finished(int replacing_current_tab_id, int replacing_new_tab_id,
                                                       bool success, bool replicate) {
  emit _on_replace_datasheet_tab_finished(replacing_current_tab_id, replacing_new_tab_id, success, replicate);
}

void SignalRegistry::on_settings(const std::optional<QString>& auto_config,
                                 const std::optional<QString>& view_tab_name) {
  emit _on_settings(auto_config.value_or(QString()), view_tab_name.value_or(QString()));
}

void SignalRegistry::on_rename_tab(int tab_id, const QString& new_name) { emit _on_rename_tab(tab_id, new_name); }

QMetaObject::Connection SignalRegistry::connect_to_on_close_current_tab(const std::function<void()>& handler) {
  return connect(this, &SignalRegistry::_on_close_current_tab, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_close_tab(const std::function<void(Tab*)>& handler) {
  return connect(this, &SignalRegistry::_on_close_tab, this, [handler](SignalTabRef ref) { handler(ref.tab); });
}

QMetaObject::Connection SignalRegistry::connect_to_on_display_tab(const std::function<void(int)>& handler) {
  return connect(this, &SignalRegistry::_on_display_tab, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_remove_tab(const std::function<void(int)>& handler) {
  return connect(this, &SignalRegistry::_on_remove_tab, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_mainwnd_toggle_toolbar_action_visibility(
    const std::function<void(bool)>& handler) {
  return connect(this, &SignalRegistry::_on_mainwnd_toggle_toolbar_action_visibility, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_mainwnd_toggle_actions(
    const std::function<void(QStringList)>& handler) {
  return connect(this, &SignalRegistry::_on_mainwnd_toggle_actions, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_open_tab(const std::function<void(const TabOpening&)>& handler) {
  return connect(this, &SignalRegistry::_on_open_tab, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_delete_tab(const std::function<void(int)>& handler) {
  return connect(this, &SignalRegistry::_on_delete_tab, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_replace_datasheet_tab_finished(
    const std::function<void(int, int, bool, bool)>& handler) {
  return connect(this, &SignalRegistry::_on_replace_datasheet_tab_finished, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_settings(const std::function<void(QString, QString)>& handler) {
  return connect(this, &SignalRegistry::_on_settings, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_rename_tab(const std::function<void(int, QString)>& handler) {
  return connect(this, &SignalRegistry::_on_rename_tab, this, handler);
}
