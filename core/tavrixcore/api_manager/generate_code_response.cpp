/*
 * Maps the answer's list of generated files to and from JSON; both directions run the base
 * Response step first, so its fields share the same flat object.
 */
#include "tavrixcore/api_manager/generate_code_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject GenerateCodeResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("generated_file_paths"), QJsonArray::fromStringList(generated_file_paths));
  return o;
}

void GenerateCodeResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  generated_file_paths = o.value(QStringLiteral("generated_file_paths")).toVariant().toStringList();
}

}  // namespace tavrixcore
