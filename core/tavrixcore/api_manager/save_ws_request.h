#pragma once

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Writes the worksheet to a worker file; accepted at once, written asynchronously.
class SaveWSRequest : public RequestRecord<SaveWSRequest> {
 public:
  SaveWSRequest() = default;
  SaveWSRequest(QString file_path, bool include_data, std::optional<QString> sampling_method,
                std::optional<qint64> sample_size)
      : file_path(std::move(file_path)),
        include_data(include_data),
        sampling_method(std::move(sampling_method)),
        sample_size(std::move(sample_size)) {}
  static const RecordLayout<SaveWSRequest>& layout();

  QString file_path;
  bool include_data = false;
  std::optional<QString> sampling_method;
  std::optional<qint64> sample_size;
};

}  // namespace tavrixcore
