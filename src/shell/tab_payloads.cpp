#include "shell/tab_payloads.h"

#include <QMetaObject>

#include "foundation/app_def.h"
#include "shell/tab.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"

TabOpening data_source_tab_opening(std::shared_ptr<tavrixcore::ConnConf> conn_conf, const QString& tab_name,
                                   const QString& activity_log) {
  auto payload = std::make_shared<DataSourceTabPayload>();
  payload->conn_conf = std::move(conn_conf);
  payload->activity_log = activity_log;
  return {.kind = TabKind::WORKSHEET, .tab_name = tab_name, .payload = payload};
}

TabOpening local_file_tab_opening(const QString& file_path, const QString& tab_name, bool delete_after_open) {
  const QString name = tab_name.isEmpty() ? TabManager::_tab_name_base_of_file_path(file_path) : tab_name;
  TabOpening opening = data_source_tab_opening(std::make_shared<tavrixcore::LocalFileConnConf>(file_path), name);
  opening.error_context = QStringLiteral("Could not open the file");
  // An empty path asks for nothing.
  opening.precondition = [empty = file_path.isEmpty()]() { return !empty; };
  if (delete_after_open) opening.remove_file_once_loaded = file_path;
  return opening;
}

TabOpening cloud_workers_tab_opening(bool also_start_launch) {
  TabOpening opening{.kind = TabKind::CLOUD_WORKERS,
                     .tab_name = QStringLiteral("Cloud Workers"),
                     .counts_to_limit = false,
                     .tab_id = AppDef::TAB_ID_CLOUD,
                     .singleton = true};
  // The tab kind lives above this layer: its launch command is reached by name.
  if (also_start_launch)
    opening.shown = [](Tab* tab) { QMetaObject::invokeMethod(tab, "on_launch", Qt::DirectConnection); };
  return opening;
}
