#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_def/model_search_results.h"
#include "tavrixcore/api_manager/selection_stats.h"
#include "tavrixcore/cloud_def/node_system_stat.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/file_transfer/file_status.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/util/object_storage_meta.h"

namespace tavrixcore {

// JSON forms of the values request and response records carry. Configurations travel with their secrets in
// clear: only inside the authenticated loopback channel, never logged unredacted.
class RecordJson {
 public:
  static QJsonValue opt(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
  static QJsonValue opt(const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
  static QJsonValue opt(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
  static QJsonValue opt(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
  static QJsonValue opt(const std::optional<QStringList>& v);
  static QJsonValue opt(const std::optional<QList<QJsonObject>>& v);
  static QJsonValue opt(const std::optional<QJsonObject>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
  static QJsonValue opt(const std::optional<QByteArray>& v);
  static std::optional<QString> opt_str(const QJsonValue& v);
  static std::optional<qint64> opt_i64(const QJsonValue& v);
  static std::optional<bool> opt_bool(const QJsonValue& v);
  static std::optional<double> opt_f64(const QJsonValue& v);
  static std::optional<QStringList> opt_str_list(const QJsonValue& v);
  static std::optional<QList<QJsonObject>> opt_objects(const QJsonValue& v);
  static std::optional<QJsonObject> opt_object(const QJsonValue& v);
  static std::optional<QByteArray> opt_bytes(const QJsonValue& v);

  static QJsonValue objects(const QList<QJsonObject>& v);
  static QList<QJsonObject> objects(const QJsonValue& v);
  static QJsonValue conn_conf(const ConnConfPtr& c);
  static ConnConfPtr conn_conf(const QJsonValue& v);  // throws InvalidInputError for a malformed form
  static QJsonValue eng_conf(const EngConfPtr& c);
  static EngConfPtr eng_conf(const QJsonValue& v);
  static QJsonValue model_config(const ModelConfigPtr& c);
  static ModelConfigPtr model_config(const QJsonValue& v);
  static QJsonValue ordered_map(const OrderedMap& m);
  static OrderedMap ordered_map(const QJsonValue& v);
  static QJsonValue file_statuses(const QList<FileStatus>& l);
  static QList<FileStatus> file_statuses(const QJsonValue& v);
  static QJsonValue mtimes(const QMap<QString, qint64>& m);
  static QMap<QString, qint64> mtimes(const QJsonValue& v);
  static QJsonValue node_stat(const NodeSystemStat& s);
  static NodeSystemStat node_stat(const QJsonValue& v);
  static QJsonValue metas(const QList<ObjectStorageMeta>& l);
  static QList<ObjectStorageMeta> metas(const QJsonValue& v);
  static QJsonValue selection_stats(const std::optional<SelectionStats>& s);
  static std::optional<SelectionStats> selection_stats(const QJsonValue& v);
  static QJsonValue search_results(const ModelSearchResults& r);
  static ModelSearchResults search_results(const QJsonValue& v);
};

}  // namespace tavrixcore
