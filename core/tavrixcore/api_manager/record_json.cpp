#include "tavrixcore/api_manager/record_json.h"

#include <QDateTime>
#include <QVariant>

#include "tavrixcore/steps/step_json_codec.h"

namespace tavrixcore {

namespace {

QJsonValue tagged(const QVariant& v) { return StepJsonCodec::value_to_json(v, SecretForm::CLEAR); }

QJsonValue variant_json(const QVariant& v) { return v.isValid() ? QJsonValue::fromVariant(v) : QJsonValue(); }

QJsonObject meta_json(const ObjectStorageMeta& m) {
  QJsonArray children;
  for (const ObjectStorageMeta& c : m.children) children.append(meta_json(c));
  return QJsonObject{
      {"name", m.name},
      {"key", m.key},
      {"prefix", m.prefix},
      {"size", m.size ? QJsonValue(*m.size) : QJsonValue()},
      {"is_folder", m.is_folder},
      {"last_modified", m.last_modified ? QJsonValue(m.last_modified->toString(Qt::ISODateWithMs)) : QJsonValue()},
      {"children_loaded", static_cast<int>(m.children_loaded)},
      {"children", children}};
}

ObjectStorageMeta meta_from(const QJsonObject& o) {
  ObjectStorageMeta m;
  m.name = o.value("name").toString();
  m.key = o.value("key").toString();
  m.prefix = o.value("prefix").toString();
  if (o.value("size").isDouble()) m.size = static_cast<qint64>(o.value("size").toDouble());
  m.is_folder = o.value("is_folder").toBool();
  if (o.value("last_modified").isString())
    m.last_modified = QDateTime::fromString(o.value("last_modified").toString(), Qt::ISODateWithMs);
  m.children_loaded = static_cast<StorageMetaChildrenLoadStatus>(o.value("children_loaded").toInt());
  for (const QJsonValue& c : o.value("children").toArray()) m.children.append(meta_from(c.toObject()));
  return m;
}

}  // namespace

QJsonValue RecordJson::opt(const std::optional<QStringList>& v) {
  return v ? QJsonValue(QJsonArray::fromStringList(*v)) : QJsonValue();
}
QJsonValue RecordJson::opt(const std::optional<QList<QJsonObject>>& v) { return v ? objects(*v) : QJsonValue(); }
QJsonValue RecordJson::opt(const std::optional<QByteArray>& v) {
  return v ? QJsonValue(QString::fromLatin1(v->toBase64())) : QJsonValue();
}
std::optional<QString> RecordJson::opt_str(const QJsonValue& v) {
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
std::optional<qint64> RecordJson::opt_i64(const QJsonValue& v) {
  return v.isDouble() ? std::optional<qint64>(static_cast<qint64>(v.toDouble())) : std::nullopt;
}
std::optional<bool> RecordJson::opt_bool(const QJsonValue& v) {
  return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}
std::optional<double> RecordJson::opt_f64(const QJsonValue& v) {
  return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}
std::optional<QStringList> RecordJson::opt_str_list(const QJsonValue& v) {
  return v.isArray() ? std::optional<QStringList>(v.toVariant().toStringList()) : std::nullopt;
}
std::optional<QList<QJsonObject>> RecordJson::opt_objects(const QJsonValue& v) {
  return v.isArray() ? std::optional<QList<QJsonObject>>(objects(v)) : std::nullopt;
}
std::optional<QJsonObject> RecordJson::opt_object(const QJsonValue& v) {
  return v.isObject() ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}
std::optional<QByteArray> RecordJson::opt_bytes(const QJsonValue& v) {
  return v.isString() ? std::optional<QByteArray>(QByteArray::fromBase64(v.toString().toLatin1())) : std::nullopt;
}

QJsonValue RecordJson::objects(const QList<QJsonObject>& v) {
  QJsonArray a;
  for (const QJsonObject& o : v) a.append(o);
  return a;
}
QList<QJsonObject> RecordJson::objects(const QJsonValue& v) {
  QList<QJsonObject> out;
  for (const QJsonValue& x : v.toArray()) out.append(x.toObject());
  return out;
}

QJsonValue RecordJson::conn_conf(const ConnConfPtr& c) { return c ? tagged(QVariant::fromValue(c)) : QJsonValue(); }
ConnConfPtr RecordJson::conn_conf(const QJsonValue& v) {
  return v.isObject() ? StepJsonCodec::value_from_json(v).value<ConnConfPtr>() : nullptr;
}
QJsonValue RecordJson::eng_conf(const EngConfPtr& c) { return c ? tagged(QVariant::fromValue(c)) : QJsonValue(); }
EngConfPtr RecordJson::eng_conf(const QJsonValue& v) {
  return v.isObject() ? StepJsonCodec::value_from_json(v).value<EngConfPtr>() : nullptr;
}
QJsonValue RecordJson::model_config(const ModelConfigPtr& c) {
  return c ? tagged(QVariant::fromValue(c)) : QJsonValue();
}
ModelConfigPtr RecordJson::model_config(const QJsonValue& v) {
  return v.isObject() ? StepJsonCodec::value_from_json(v).value<ModelConfigPtr>() : nullptr;
}
QJsonValue RecordJson::ordered_map(const OrderedMap& m) { return tagged(QVariant::fromValue(m)); }
OrderedMap RecordJson::ordered_map(const QJsonValue& v) {
  return v.isObject() ? StepJsonCodec::value_from_json(v).value<OrderedMap>() : OrderedMap();
}

QJsonValue RecordJson::file_statuses(const QList<FileStatus>& l) {
  QJsonArray a;
  for (const FileStatus& s : l)
    a.append(QJsonObject{{"file_path", s.file_path}, {"file_size", s.file_size}, {"file_epoch", s.file_epoch}});
  return a;
}
QList<FileStatus> RecordJson::file_statuses(const QJsonValue& v) {
  QList<FileStatus> out;
  for (const QJsonValue& x : v.toArray()) {
    const QJsonObject o = x.toObject();
    out.append(FileStatus{o.value("file_path").toString(), static_cast<qint64>(o.value("file_size").toDouble()),
                          o.value("file_epoch").toDouble()});
  }
  return out;
}

QJsonValue RecordJson::mtimes(const QMap<QString, qint64>& m) {
  QJsonObject o;
  for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), it.value());
  return o;
}
QMap<QString, qint64> RecordJson::mtimes(const QJsonValue& v) {
  QMap<QString, qint64> m;
  const QJsonObject o = v.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) m.insert(it.key(), static_cast<qint64>(it.value().toDouble()));
  return m;
}

QJsonValue RecordJson::node_stat(const NodeSystemStat& s) {
  QJsonObject workers;
  for (auto it = s.workers.begin(); it != s.workers.end(); ++it)
    workers.insert(QString::number(it.key()), QJsonArray{it.value().first, it.value().second});
  return QJsonObject{{"free_mem_bytes", s.free_mem_bytes},
                     {"total_mem_bytes", s.total_mem_bytes},
                     {"workers_count", s.workers_count},
                     {"workers", workers}};
}
NodeSystemStat RecordJson::node_stat(const QJsonValue& v) {
  const QJsonObject o = v.toObject();
  NodeSystemStat s;
  s.free_mem_bytes = static_cast<qint64>(o.value("free_mem_bytes").toDouble());
  s.total_mem_bytes = static_cast<qint64>(o.value("total_mem_bytes").toDouble());
  s.workers_count = o.value("workers_count").toInt();
  const QJsonObject w = o.value("workers").toObject();
  for (auto it = w.begin(); it != w.end(); ++it) {
    const QJsonArray a = it.value().toArray();
    s.workers.insert(it.key().toInt(),
                     {static_cast<qint64>(a.at(0).toDouble()), static_cast<qint64>(a.at(1).toDouble())});
  }
  return s;
}

QJsonValue RecordJson::metas(const QList<ObjectStorageMeta>& l) {
  QJsonArray a;
  for (const ObjectStorageMeta& m : l) a.append(meta_json(m));
  return a;
}
QList<ObjectStorageMeta> RecordJson::metas(const QJsonValue& v) {
  QList<ObjectStorageMeta> out;
  for (const QJsonValue& x : v.toArray()) out.append(meta_from(x.toObject()));
  return out;
}

QJsonValue RecordJson::selection_stats(const std::optional<SelectionStats>& s) {
  if (!s) return QJsonValue();
  return QJsonObject{
      {"sample_rows", s->sample_rows}, {"total_rows", s->total_rows}, {"total_size_in_bytes", s->total_size_in_bytes}};
}
std::optional<SelectionStats> RecordJson::selection_stats(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  return SelectionStats{static_cast<qint64>(o.value("sample_rows").toDouble()),
                        static_cast<qint64>(o.value("total_rows").toDouble()),
                        static_cast<qint64>(o.value("total_size_in_bytes").toDouble())};
}

QJsonValue RecordJson::search_results(const ModelSearchResults& r) {
  QJsonArray a;
  for (const ModelSearchResult& m : r.results)
    a.append(QJsonObject{{"model_name", m.model_name},
                         {"latest_v", variant_json(m.latest_v)},
                         {"latest_v_timestamp", variant_json(m.latest_v_timestamp)},
                         {"latest_staging_v", variant_json(m.latest_staging_v)},
                         {"latest_staging_timestamp", variant_json(m.latest_staging_timestamp)},
                         {"latest_prod_v", variant_json(m.latest_prod_v)},
                         {"latest_prod_timestamp", variant_json(m.latest_prod_timestamp)}});
  return QJsonObject{{"results", a}};
}
ModelSearchResults RecordJson::search_results(const QJsonValue& v) {
  ModelSearchResults r;
  auto var = [](const QJsonValue& x) { return x.isNull() || x.isUndefined() ? QVariant() : x.toVariant(); };
  for (const QJsonValue& x : v.toObject().value("results").toArray()) {
    const QJsonObject o = x.toObject();
    r.results.append(ModelSearchResult{o.value("model_name").toString(), var(o.value("latest_v")),
                                       var(o.value("latest_v_timestamp")), var(o.value("latest_staging_v")),
                                       var(o.value("latest_staging_timestamp")), var(o.value("latest_prod_v")),
                                       var(o.value("latest_prod_timestamp"))});
  }
  return r;
}

}  // namespace tavrixcore
