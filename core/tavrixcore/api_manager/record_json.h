#pragma once

#include <QJsonValue>

#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// The record codec's forms of the values the simulated worker puts into answers it builds field by field.
class RecordJson {
 public:
  static QJsonValue objects(const QList<QJsonObject>& v) { return record_codec::to_json(v); }
  static QJsonValue file_statuses(const QList<FileStatus>& l) { return record_codec::to_json(l); }
  static QJsonValue selection_stats(const std::optional<SelectionStats>& s) { return record_codec::to_json(s); }
};

}  // namespace tavrixcore
