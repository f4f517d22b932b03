/*
 * Adds the test's result text to the JSON fields that Response itself writes and reads.
 */
#include "tavrixcore/api_manager/test_code_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject TestCodeResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("test_result_csv_b"), QJsonValue(test_result_csv_b));
  return o;
}

// A missing key sets the text to empty, replacing any earlier value.
void TestCodeResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  test_result_csv_b = o.value(QStringLiteral("test_result_csv_b")).toString();
}

}  // namespace tavrixcore
