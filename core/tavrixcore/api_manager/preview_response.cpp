/*
 * Puts both text forms of a preview and its optional selection figures on top of the base Response
 * JSON.
 */
#include "tavrixcore/api_manager/preview_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject PreviewResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("csv_str"), QJsonValue(csv_str));
  o.insert(QStringLiteral("preview_text"), QJsonValue(preview_text));
  o.insert(QStringLiteral("selection_stats"), RecordJson::selection_stats(selection_stats));
  return o;
}

void PreviewResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  // Absent texts read as null strings, so isEmpty() does not tell an absent text from an empty
  // one.
  csv_str = o.value(QStringLiteral("csv_str")).toString();
  preview_text = o.value(QStringLiteral("preview_text")).toString();
  selection_stats = RecordJson::selection_stats(o.value(QStringLiteral("selection_stats")));
}

}  // namespace tavrixcore
