/*
 * Carries out one export in _run(), taking one of two routes by the type of the destination. A
 * LocalFileConnConf destination is written through the worksheet manager, with the writer picked
 * from the file's extension; other destinations become one ExportDataRequest sent to the
 * worksheet's Cloud Worker. An input connection turns the job into applying step_list to that
 * source. Unusable input is thrown as an exception, while a failure that a writer or the worker
 * reports is left in op_result.
 */
#include "worksheet/export_data_thread.h"

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::LocalFileConnConf;
using tavrixcore::OPResult;

ExportDataThread::ExportDataThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                   tavrixcore::ConnConfPtr output_conn_conf_in,
                                   tavrixcore::ConnConfPtr input_conn_conf_in, tavrixcore::EngConfPtr node_eng_conf_in,
                                   std::optional<QList<tavrixcore::Step>> step_list_in, const QString& success_msg,
                                   const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      output_conn_conf(std::move(output_conn_conf_in)),
      input_conn_conf(std::move(input_conn_conf_in)),
      node_eng_conf(std::move(node_eng_conf_in)),
      step_list(std::move(step_list_in)) {
  set_writes_data(true);
}

void ExportDataThread::_run() {
  if (!output_conn_conf) throw tavrixcore::InvalidInputError(QStringLiteral("Please select destination to save"));
  // The input connection alone decides this: a step_list given without one is not read.
  const bool apply_steps = input_conn_conf != nullptr;
  if (auto out = std::dynamic_pointer_cast<LocalFileConnConf>(output_conn_conf)) {
    if (apply_steps) {
      if (!std::dynamic_pointer_cast<LocalFileConnConf>(input_conn_conf))
        throw tavrixcore::InvalidInputError(
            QStringLiteral("If output is local file for apply steps, input must be local file too"));
      throw tavrixcore::NotSupportedError(QString());
    }
    raise_if_interrupted();
    const QString& path = out->file_path;
    OPResult r;
    // The tests run in this order and the endsWith ones are case-sensitive, so "a.csv" reaches
    // export_to_csv while "a.CSV" does not. A path that no test accepts ends in the throw, before
    // anything is written.
    if (path.endsWith(QLatin1String(".csv")))
      r = wsm->export_to_csv(path);
    else if (path.endsWith(QLatin1String(".xlsx")))
      r = wsm->export_to_xl(path, QStringLiteral("ALL"), 50000, false);
    else if (tavrixcore::WorksheetManager::json_export_path(path))
      r = wsm->export_to_json(path);
    else if (path.endsWith(QLatin1String(".parquet")))
      r = wsm->export_to_parquet(path);
    else
      throw tavrixcore::NotSupportedError(QStringLiteral("Exporting to file type not implemented: ") + path);
    // A failure the core reports without raising is still a failure.
    if (!r.success) op_result = r;
    return;
  }
  // Stays nullopt for a plain export, so the request can tell "no steps asked for" from an empty
  // step list.
  std::optional<QList<QJsonObject>> step_dict_list;
  if (apply_steps) {
    if (!step_list)
      throw tavrixcore::InvalidInputError(QStringLiteral("Step list is required for Apply Steps operation"));
    step_dict_list = QList<QJsonObject>();
    for (const tavrixcore::Step& step : *step_list) step_dict_list->append(step.to_dict(tavrixcore::SecretForm::CLEAR));
  }
  // The request travels through the worksheet's client, so this must hold before the call below.
  if (!wsm || !wsm->webs_client())
    throw tavrixcore::InvalidInputError(
        QStringLiteral("Please load data using a Cloud Worker to export to %1").arg(output_conn_conf->friendly_desc()));
  // Last point where a stop can keep the request from being sent.
  raise_if_interrupted();
  // The worker answers once the destination is complete, or with the reason it is not.
  op_result = wsm->api_manager().get_op_result(
      tavrixcore::ExportDataRequest(input_conn_conf, output_conn_conf, node_eng_conf, step_dict_list),
      wsm->webs_client());
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_export_data_thread.cpp"
