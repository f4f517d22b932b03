#include "tavrixcore/api_manager/save_ws_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

SaveWSRequest::SaveWSRequest(QString file_path_, bool include_data_, std::optional<QString> sampling_method_,
                             std::optional<qint64> sample_size_)
    : file_path(std::move(file_path_)),
      include_data(std::move(include_data_)),
      sampling_method(std::move(sampling_method_)),
      sample_size(std::move(sample_size_)) {}

QJsonObject SaveWSRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("file_path"), QJsonValue(file_path));
  o.insert(QStringLiteral("include_data"), QJsonValue(include_data));
  o.insert(QStringLiteral("sampling_method"), RecordJson::opt(sampling_method));
  o.insert(QStringLiteral("sample_size"), RecordJson::opt(sample_size));
  return o;
}

SaveWSRequest SaveWSRequest::from_json(const QJsonObject& o) {
  SaveWSRequest r;
  r.file_path = o.value(QStringLiteral("file_path")).toString();
  if (o.contains(QStringLiteral("include_data"))) r.include_data = o.value(QStringLiteral("include_data")).toBool();
  r.sampling_method = RecordJson::opt_str(o.value(QStringLiteral("sampling_method")));
  r.sample_size = RecordJson::opt_i64(o.value(QStringLiteral("sample_size")));
  return r;
}

}  // namespace tavrixcore
