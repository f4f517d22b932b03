#include "worksheet/loader_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

LoaderThread::LoaderThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                           tavrixcore::ConnConfPtr conn_conf_in, tavrixcore::EngConfPtr node_eng_conf_in,
                           std::shared_ptr<const tavrixcore::DataFrame> instant_df_in, const QString& success_msg,
                           const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      conn_conf(std::move(conn_conf_in)),
      node_eng_conf(std::move(node_eng_conf_in)),
      instant_df(std::move(instant_df_in)) {
  if (!wsm) throw tavrixcore::InvalidInputError(QStringLiteral("LoaderThread needs a worksheet manager"));
  if (!conn_conf && !instant_df)
    throw tavrixcore::InvalidInputError(QStringLiteral("LoaderThread needs a connection or an in-memory data frame"));
}

void LoaderThread::_run() {
  op_result = wsm->load(conn_conf, node_eng_conf);
  // A worker that answered 404 has lost the worksheet's process: drop the worker's clients no live worksheet
  // owns, stop their processes and load once more.
  if (op_result.success || !op_result.details.contains(QLatin1String("404")) || !wsm->node()) return;
  logger().warning(QStringLiteral("Cloud Worker load returned 404. Flushing workers and retying."));
  const QList<int> ids = wsm->api_manager().flush_webs_client_pool(wsm->node()->uuid());
  if (ids.isEmpty()) return;
  wsm->api_manager().kill_workers(wsm->node(), ids, false);
  op_result = wsm->load(conn_conf, node_eng_conf);
}

void LoaderThread::purge_payload() {
  // delete_() is idempotent, so a tab that also releases it does no harm.
  if (wsm) wsm->delete_();
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_loader_thread.cpp"
