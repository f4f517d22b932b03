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

void SignalRegistry::on_apply_code(int datasheet_tab_id, int script_tab_id, const QString& custom_code, bool is_sql,
                                   const QString& sql_table_name, bool run_on_node) {
  emit _on_apply_code(datasheet_tab_id, script_tab_id, custom_code, is_sql, sql_table_name, run_on_node);
}

void SignalRegistry::on_display_in_memory_conn(const DataFramePtr& df, const QString& tab_name,
                                               const QString& activity_log) {
  emit _on_display_in_memory_conn(df, tab_name, activity_log);
}

void SignalRegistry::on_open_datasheet_tab(const QString& file_path, const QString& tab_name, bool delete_after_open) {
  emit _on_open_datasheet_tab(file_path, tab_name, delete_after_open);
}

void SignalRegistry::on_open_cloud_nodes_tab_requested(bool also_start_launch) {
  emit _on_open_cloud_nodes_tab_requested(also_start_launch);
}

void SignalRegistry::on_replace_datasheet_tab(
    int current_tab_id, const CloudNodePtr& node, const std::shared_ptr<const tavrixcore::ConnConf>& conn_conf,
    const std::shared_ptr<const tavrixcore::EngConf>& eng_conf,
    const std::shared_ptr<const tavrixcore::SamplingSettings>& sampling_settings,
    const std::optional<QList<tavrixcore::Step>>& initial_steps, bool replicate) {
  // Deep copies made here, on the sender's thread, belong to the receiver alone.
  ConnConfPtr conn_copy = conn_conf ? conn_conf->clone() : nullptr;
  EngConfPtr eng_copy = eng_conf ? std::make_shared<tavrixcore::EngConf>(*eng_conf) : nullptr;
  SamplingSettingsPtr sampling_copy =
      sampling_settings ? std::make_shared<tavrixcore::SamplingSettings>(*sampling_settings) : nullptr;
  auto steps_copy = std::make_shared<QList<tavrixcore::Step>>();
  if (initial_steps) {
    steps_copy->reserve(initial_steps->size());
    for (const tavrixcore::Step& step : *initial_steps) steps_copy->append(step.clone());
  }
  emit _on_replace_datasheet_tab(current_tab_id, node, conn_copy, eng_copy, sampling_copy, steps_copy, replicate);
}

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

QMetaObject::Connection SignalRegistry::connect_to_on_apply_code(
    const std::function<void(int, int, QString, bool, QString, bool)>& handler) {
  return connect(this, &SignalRegistry::_on_apply_code, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_display_in_memory_conn(
    const std::function<void(DataFramePtr, QString, QString)>& handler) {
  return connect(this, &SignalRegistry::_on_display_in_memory_conn, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_open_datasheet_tab(
    const std::function<void(QString, QString, bool)>& handler) {
  return connect(this, &SignalRegistry::_on_open_datasheet_tab, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_to_on_open_cloud_nodes_tab_requested(
    const std::function<void(bool)>& handler) {
  return connect(this, &SignalRegistry::_on_open_cloud_nodes_tab_requested, this, handler);
}

QMetaObject::Connection SignalRegistry::connect_on_replace_datasheet_tab(
    const std::function<void(int, CloudNodePtr, ConnConfPtr, EngConfPtr, SamplingSettingsPtr, StepListPtr, bool)>&
        handler) {
  return connect(this, &SignalRegistry::_on_replace_datasheet_tab, this, handler);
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
