/*
 * Declares the record that asks for a code test and ties it to TestCodeResponse as its answer
 * type.
 */
#pragma once

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/test_code_response.h"

namespace tavrixcore {

// Runs test code on a sample of the worker's data.
class TestCodeRequest : public RequestRecord<TestCodeRequest, TestCodeResponse> {
 public:
  TestCodeRequest() = default;
  // The parameters hide the fields of the same name, so each std::move takes from the argument.
  TestCodeRequest(QString sampling_method, std::optional<qint64> sample_size, QString code_block_encoded,
                  std::optional<bool> is_sql, std::optional<QString> sql_table_name)
      : sampling_method(std::move(sampling_method)),
        sample_size(std::move(sample_size)),
        code_block_encoded(std::move(code_block_encoded)),
        is_sql(std::move(is_sql)),
        sql_table_name(std::move(sql_table_name)) {}
  static const RecordLayout<TestCodeRequest>& layout();

  QString sampling_method;
  // No value differs from 0 here, just as an unset is_sql differs from false.
  std::optional<qint64> sample_size;
  QString code_block_encoded;
  std::optional<bool> is_sql;
  std::optional<QString> sql_table_name;
};

}  // namespace tavrixcore
