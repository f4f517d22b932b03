/*
 * Declares a request whose configurations are held by pointer types and whose steps are optional.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Writes data on the worker; accepted at once, problems become asynchronous issues.
class ExportDataRequest : public RequestRecord<ExportDataRequest> {
 public:
  ExportDataRequest() = default;
  ExportDataRequest(ConnConfPtr source_conn_conf, ConnConfPtr conn_conf, EngConfPtr eng_conf,
                    std::optional<QList<QJsonObject>> step_dict_list)
      : source_conn_conf(std::move(source_conn_conf)),
        conn_conf(std::move(conn_conf)),
        eng_conf(std::move(eng_conf)),
        step_dict_list(std::move(step_dict_list)) {}
  static const RecordLayout<ExportDataRequest>& layout();

  ConnConfPtr source_conn_conf;
  ConnConfPtr conn_conf;
  EngConfPtr eng_conf;
  // Unset in a default-built request; test has_value() before reading it, since a set list may
  // still be empty.
  std::optional<QList<QJsonObject>> step_dict_list;
};

}  // namespace tavrixcore
