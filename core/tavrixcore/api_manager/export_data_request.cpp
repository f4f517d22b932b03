/*
 * Converts an ExportDataRequest to JSON and back: two connections, an engine configuration and an
 * optional list of step objects.
 */
#include "tavrixcore/api_manager/export_data_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

// The first two parameters share one type, so swapping them compiles and would exchange
// source_conn_conf and conn_conf.
ExportDataRequest::ExportDataRequest(ConnConfPtr source_conn_conf_, ConnConfPtr conn_conf_, EngConfPtr eng_conf_,
                                     std::optional<QList<QJsonObject>> step_dict_list_)
    : source_conn_conf(std::move(source_conn_conf_)),
      conn_conf(std::move(conn_conf_)),
      eng_conf(std::move(eng_conf_)),
      step_dict_list(std::move(step_dict_list_)) {}

QJsonObject ExportDataRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("source_conn_conf"), RecordJson::conn_conf(source_conn_conf));
  o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  o.insert(QStringLiteral("eng_conf"), RecordJson::eng_conf(eng_conf));
  // An unset list and a set but empty one are different states of the optional, so the value goes
  // through the opt helper instead of being written as a plain array.
  o.insert(QStringLiteral("step_dict_list"), RecordJson::opt(step_dict_list));
  return o;
}

ExportDataRequest ExportDataRequest::from_json(const QJsonObject& o) {
  ExportDataRequest r;
  r.source_conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("source_conn_conf")));
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  r.eng_conf = RecordJson::eng_conf(o.value(QStringLiteral("eng_conf")));
  r.step_dict_list = RecordJson::opt_objects(o.value(QStringLiteral("step_dict_list")));
  return r;
}

}  // namespace tavrixcore
