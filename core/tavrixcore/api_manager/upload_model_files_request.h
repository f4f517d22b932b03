/*
 * Declares the record that asks for a model upload and ties it to UploadModelFilesResponse, which
 * brings back the model's URL.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/upload_model_files_response.h"

namespace tavrixcore {

// Uploads a model folder's known files to model hosting.
class UploadModelFilesRequest : public RequestRecord<UploadModelFilesRequest, UploadModelFilesResponse> {
 public:
  UploadModelFilesRequest() = default;
  // Arguments hide the fields of the same name, so the moves empty the parameters and fill the
  // members.
  UploadModelFilesRequest(QString model_dir, QString region_url, QString deployment_key, QString token, QString prefix,
                          qint64 model_id, QString model_name, QString version)
      : model_dir(std::move(model_dir)),
        region_url(std::move(region_url)),
        deployment_key(std::move(deployment_key)),
        token(std::move(token)),
        prefix(std::move(prefix)),
        model_id(model_id),
        model_name(std::move(model_name)),
        version(std::move(version)) {}
  static const RecordLayout<UploadModelFilesRequest>& layout();

  QString model_dir;
  QString region_url;
  QString deployment_key;
  QString token;
  QString prefix;
  // Stays 0 when the JSON being read has no model_id.
  qint64 model_id = 0;
  QString model_name;
  QString version;
};

}  // namespace tavrixcore
