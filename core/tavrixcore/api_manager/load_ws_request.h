/*
 * Declares the request that hands a worksheet to a worker, together with its connection, engine
 * and sampling settings.
 */
#pragma once

#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Loads a worksheet into a worker process.
class LoadWSRequest : public RequestRecord<LoadWSRequest, LoadWSResponse> {
 public:
  LoadWSRequest() = default;
  LoadWSRequest(ConnConfPtr conn_conf, EngConfPtr eng_conf, SamplingSettings sampling_settings, QString ws_uuid,
                std::optional<QByteArray> ws_file)
      : conn_conf(std::move(conn_conf)),
        eng_conf(std::move(eng_conf)),
        sampling_settings(std::move(sampling_settings)),
        ws_uuid(std::move(ws_uuid)),
        ws_file(std::move(ws_file)) {}
  static const RecordLayout<LoadWSRequest>& layout();

  // Both settings pointers are null in a default-constructed request.
  ConnConfPtr conn_conf;
  EngConfPtr eng_conf;
  SamplingSettings sampling_settings;
  QString ws_uuid;
  // Optional, so in memory a request without a file stays distinct from one whose file is empty.
  std::optional<QByteArray> ws_file;
};

}  // namespace tavrixcore
