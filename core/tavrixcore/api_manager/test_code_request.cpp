/*
 * Turns the code test request into a JSON object and back, with the same five key names on both
 * sides. Writing and reading must stay in step, because a key renamed in only one of them reads as
 * absent. The optional fields go through RecordJson, while the two plain texts are stored
 * directly.
 */
#include "tavrixcore/api_manager/test_code_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

TestCodeRequest::TestCodeRequest(QString sampling_method_, std::optional<qint64> sample_size_,
                                 QString code_block_encoded_, std::optional<bool> is_sql_,
                                 std::optional<QString> sql_table_name_)
    : sampling_method(std::move(sampling_method_)),
      sample_size(std::move(sample_size_)),
      code_block_encoded(std::move(code_block_encoded_)),
      is_sql(std::move(is_sql_)),
      sql_table_name(std::move(sql_table_name_)) {}

QJsonObject TestCodeRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("sampling_method"), QJsonValue(sampling_method));
  o.insert(QStringLiteral("sample_size"), RecordJson::opt(sample_size));
  o.insert(QStringLiteral("code_block_encoded"), QJsonValue(code_block_encoded));
  o.insert(QStringLiteral("is_sql"), RecordJson::opt(is_sql));
  o.insert(QStringLiteral("sql_table_name"), RecordJson::opt(sql_table_name));
  return o;
}

// A missing or non-text sampling_method or code_block_encoded becomes an empty string, as
// QJsonValue::toString() gives for other types, so the result does not show whether the key was
// there.
TestCodeRequest TestCodeRequest::from_json(const QJsonObject& o) {
  TestCodeRequest r;
  r.sampling_method = o.value(QStringLiteral("sampling_method")).toString();
  r.sample_size = RecordJson::opt_i64(o.value(QStringLiteral("sample_size")));
  r.code_block_encoded = o.value(QStringLiteral("code_block_encoded")).toString();
  r.is_sql = RecordJson::opt_bool(o.value(QStringLiteral("is_sql")));
  r.sql_table_name = RecordJson::opt_str(o.value(QStringLiteral("sql_table_name")));
  return r;
}

}  // namespace tavrixcore
