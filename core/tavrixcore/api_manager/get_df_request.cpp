/*
 * Converts the sampling request to and from a JSON object, passing both optional fields through
 * the RecordJson helpers under matching key names.
 */
#include "tavrixcore/api_manager/get_df_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

GetDFRequest::GetDFRequest(std::optional<QString> sampling_method_, std::optional<qint64> sample_size_app_)
    : sampling_method(std::move(sampling_method_)), sample_size_app(std::move(sample_size_app_)) {}

QJsonObject GetDFRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("sampling_method"), RecordJson::opt(sampling_method));
  o.insert(QStringLiteral("sample_size_app"), RecordJson::opt(sample_size_app));
  return o;
}

// Starts from a default request and hands each looked-up value to a helper; an absent key arrives
// there as an undefined QJsonValue.
GetDFRequest GetDFRequest::from_json(const QJsonObject& o) {
  GetDFRequest r;
  r.sampling_method = RecordJson::opt_str(o.value(QStringLiteral("sampling_method")));
  r.sample_size_app = RecordJson::opt_i64(o.value(QStringLiteral("sample_size_app")));
  return r;
}

}  // namespace tavrixcore
