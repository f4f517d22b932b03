#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Runs test code on a sample of the worker's data.
class TestCodeRequest : public Request {
 public:
  TestCodeRequest() = default;
  TestCodeRequest(QString sampling_method, std::optional<qint64> sample_size, QString code_block_encoded,
                  std::optional<bool> is_sql, std::optional<QString> sql_table_name);
  QString type_name() const override { return QStringLiteral("TestCodeRequest"); }
  QJsonObject to_json() const override;
  static TestCodeRequest from_json(const QJsonObject& o);

  QString sampling_method;
  std::optional<qint64> sample_size;
  QString code_block_encoded;
  std::optional<bool> is_sql;
  std::optional<QString> sql_table_name;
};

}  // namespace tavrixcore
