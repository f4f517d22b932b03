/*
 * Converts field values between C++ types and JSON through paired to_json() and from_json()
 * overloads, so the field's type picks the codec. Configuration objects and ordered maps go
 * through StepJsonCodec, while lists, maps and statistics are built here from plain JSON. Each
 * from_json() writes into its second argument and replaces what that held. Numbers and strings of
 * the wrong JSON type become zero or empty instead of raising an error.
 */
#include "tavrixcore/api_manager/record_codec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QVariant>

#include "tavrixcore/steps/step_json_codec.h"

namespace tavrixcore::record_codec {

namespace {

QJsonValue tagged(const QVariant& v) { return StepJsonCodec::value_to_json(v, SecretForm::CLEAR); }
// Decodes only a JSON object; null or another type gives a default T. A decoded value that
// QVariant cannot convert to T ends as a default T as well.
template <class T>
T untagged(const QJsonValue& v) {
  return v.isObject() ? StepJsonCodec::value_from_json(v).value<T>() : T();
}

// An invalid QVariant goes out as null, and json_variant() turns null or an absent key back into
// an invalid one.
QJsonValue variant_json(const QVariant& v) { return v.isValid() ? QJsonValue::fromVariant(v) : QJsonValue(); }
QVariant json_variant(const QJsonValue& x) { return x.isNull() || x.isUndefined() ? QVariant() : x.toVariant(); }
qint64 i64(const QJsonValue& v) { return static_cast<qint64>(v.toDouble()); }

// Calls itself for the children, so an entry goes out with its whole loaded subtree.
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
  // Only a number sets the size; null or an absent key leaves it unset, so a known size of 0 stays
  // distinct from an unknown one.
  if (o.value("size").isDouble()) m.size = i64(o.value("size"));
  m.is_folder = o.value("is_folder").toBool();
  // The format must match the one in meta_json(). Text that does not parse still sets the
  // optional, but with an invalid QDateTime.
  if (o.value("last_modified").isString())
    m.last_modified = QDateTime::fromString(o.value("last_modified").toString(), Qt::ISODateWithMs);
  // The enum travels as its number, so both peers must agree on the order of its values; an absent
  // key reads as 0.
  m.children_loaded = static_cast<StorageMetaChildrenLoadStatus>(o.value("children_loaded").toInt());
  for (const QJsonValue& c : o.value("children").toArray()) m.children.append(meta_from(c.toObject()));
  return m;
}

}  // namespace

QJsonValue to_json(const QString& v) { return v; }
void from_json(const QJsonValue& j, QString& v) { v = j.toString(); }
QJsonValue to_json(bool v) { return v; }
void from_json(const QJsonValue& j, bool& v) { v = j.toBool(); }
QJsonValue to_json(int v) { return v; }
void from_json(const QJsonValue& j, int& v) { v = j.toInt(); }
QJsonValue to_json(qint64 v) { return v; }
void from_json(const QJsonValue& j, qint64& v) { v = i64(j); }
QJsonValue to_json(double v) { return v; }
void from_json(const QJsonValue& j, double& v) { v = j.toDouble(); }
QJsonValue to_json(const QStringList& v) { return QJsonArray::fromStringList(v); }
void from_json(const QJsonValue& j, QStringList& v) { v = j.toVariant().toStringList(); }
QJsonValue to_json(const QJsonObject& v) { return v; }
void from_json(const QJsonValue& j, QJsonObject& v) { v = j.toObject(); }
// A JSON string cannot hold arbitrary bytes, so the data travels as Base64: the bytes of "abc"
// become "YWJj".
QJsonValue to_json(const QByteArray& v) { return QString::fromLatin1(v.toBase64()); }
void from_json(const QJsonValue& j, QByteArray& v) { v = QByteArray::fromBase64(j.toString().toLatin1()); }
// Engines travel by name, so TVXEng_from_string() must know each text that name() yields.
QJsonValue to_json(TVXEng v) { return name(v); }
void from_json(const QJsonValue& j, TVXEng& v) { v = TVXEng_from_string(j.toString()); }

QJsonValue to_json(const QList<QJsonObject>& v) {
  QJsonArray a;
  for (const QJsonObject& o : v) a.append(o);
  return a;
}
// An item that is not an object becomes an empty object, so the list keeps its length and
// positions.
void from_json(const QJsonValue& j, QList<QJsonObject>& v) {
  v.clear();
  for (const QJsonValue& x : j.toArray()) v.append(x.toObject());
}

QJsonValue to_json(const QMap<QString, qint64>& v) {
  QJsonObject o;
  for (auto it = v.begin(); it != v.end(); ++it) o.insert(it.key(), it.value());
  return o;
}
void from_json(const QJsonValue& j, QMap<QString, qint64>& v) {
  v.clear();
  const QJsonObject o = j.toObject();
  for (auto it = o.begin(); it != o.end(); ++it) v.insert(it.key(), i64(it.value()));
}

// The null check comes before tagging: a null pointer goes out as JSON null, which untagged()
// reads back as a null pointer.
QJsonValue to_json(const ConnConfPtr& v) { return v ? tagged(QVariant::fromValue(v)) : QJsonValue(); }
void from_json(const QJsonValue& j, ConnConfPtr& v) { v = untagged<ConnConfPtr>(j); }
QJsonValue to_json(const EngConfPtr& v) { return v ? tagged(QVariant::fromValue(v)) : QJsonValue(); }
void from_json(const QJsonValue& j, EngConfPtr& v) { v = untagged<EngConfPtr>(j); }
QJsonValue to_json(const ModelConfigPtr& v) { return v ? tagged(QVariant::fromValue(v)) : QJsonValue(); }
void from_json(const QJsonValue& j, ModelConfigPtr& v) { v = untagged<ModelConfigPtr>(j); }
// A map has no null state, so an empty one is tagged like a full one.
QJsonValue to_json(const OrderedMap& v) { return tagged(QVariant::fromValue(v)); }
void from_json(const QJsonValue& j, OrderedMap& v) { v = untagged<OrderedMap>(j); }
QJsonValue to_json(const SamplingSettings& v) { return v.to_json(); }
void from_json(const QJsonValue& j, SamplingSettings& v) { v = SamplingSettings::from_json(j.toObject()); }

QJsonValue to_json(const QList<FileStatus>& v) {
  QJsonArray a;
  for (const FileStatus& s : v)
    a.append(QJsonObject{{"file_path", s.file_path}, {"file_size", s.file_size}, {"file_epoch", s.file_epoch}});
  return a;
}
void from_json(const QJsonValue& j, QList<FileStatus>& v) {
  v.clear();
  for (const QJsonValue& x : j.toArray()) {
    const QJsonObject o = x.toObject();
    // The braces fill FileStatus by position, so this order must follow its declaration.
    v.append(FileStatus{o.value("file_path").toString(), i64(o.value("file_size")), o.value("file_epoch").toDouble()});
  }
}

QJsonValue to_json(const QList<ObjectStorageMeta>& v) {
  QJsonArray a;
  for (const ObjectStorageMeta& m : v) a.append(meta_json(m));
  return a;
}
void from_json(const QJsonValue& j, QList<ObjectStorageMeta>& v) {
  v.clear();
  for (const QJsonValue& x : j.toArray()) v.append(meta_from(x.toObject()));
}

QJsonValue to_json(const NodeSystemStat& v) {
  QJsonObject workers;
  // JSON member names are strings, so the integer key becomes decimal text and the pair a two-item
  // array: key 3 with the pair 10 and 20 gives "3": [10, 20].
  for (auto it = v.workers.begin(); it != v.workers.end(); ++it)
    workers.insert(QString::number(it.key()), QJsonArray{it.value().first, it.value().second});
  return QJsonObject{{"free_mem_bytes", v.free_mem_bytes},
                     {"total_mem_bytes", v.total_mem_bytes},
                     {"workers_count", v.workers_count},
                     {"workers", workers}};
}
void from_json(const QJsonValue& j, NodeSystemStat& v) {
  const QJsonObject o = j.toObject();
  // Resets the whole struct first, so workers from an earlier read do not remain in the map.
  v = NodeSystemStat();
  v.free_mem_bytes = i64(o.value("free_mem_bytes"));
  v.total_mem_bytes = i64(o.value("total_mem_bytes"));
  v.workers_count = o.value("workers_count").toInt();
  const QJsonObject w = o.value("workers").toObject();
  for (auto it = w.begin(); it != w.end(); ++it) {
    const QJsonArray a = it.value().toArray();
    // A short array gives 0 for the absent item, since at() past the end returns an undefined
    // value; a key that is not a number becomes 0.
    v.workers.insert(it.key().toInt(), {i64(a.at(0)), i64(a.at(1))});
  }
}

QJsonValue to_json(const std::optional<SelectionStats>& v) {
  if (!v) return QJsonValue();
  return QJsonObject{
      {"sample_rows", v->sample_rows}, {"total_rows", v->total_rows}, {"total_size_in_bytes", v->total_size_in_bytes}};
}
void from_json(const QJsonValue& j, std::optional<SelectionStats>& v) {
  // Runs before the type check, so null input leaves no old figures behind.
  v.reset();
  if (!j.isObject()) return;
  const QJsonObject o = j.toObject();
  // Once an object is there the optional is set, and absent members count as 0.
  v = SelectionStats{i64(o.value("sample_rows")), i64(o.value("total_rows")), i64(o.value("total_size_in_bytes"))};
}

// Versions and timestamps are QVariants; variant_json() keeps an invalid one as null, so a model
// lacking such a value still has the key.
QJsonValue to_json(const ModelSearchResults& v) {
  QJsonArray a;
  for (const ModelSearchResult& m : v.results)
    a.append(QJsonObject{{"model_name", m.model_name},
                         {"latest_v", variant_json(m.latest_v)},
                         {"latest_v_timestamp", variant_json(m.latest_v_timestamp)},
                         {"latest_staging_v", variant_json(m.latest_staging_v)},
                         {"latest_staging_timestamp", variant_json(m.latest_staging_timestamp)},
                         {"latest_prod_v", variant_json(m.latest_prod_v)},
                         {"latest_prod_timestamp", variant_json(m.latest_prod_timestamp)}});
  return QJsonObject{{"results", a}};
}
void from_json(const QJsonValue& j, ModelSearchResults& v) {
  v.results.clear();
  for (const QJsonValue& x : j.toObject().value("results").toArray()) {
    const QJsonObject o = x.toObject();
    // Filled by position: the order must follow the declaration of ModelSearchResult, because
    // swapping two of the QVariants would still compile.
    v.results.append(
        ModelSearchResult{o.value("model_name").toString(), json_variant(o.value("latest_v")),
                          json_variant(o.value("latest_v_timestamp")), json_variant(o.value("latest_staging_v")),
                          json_variant(o.value("latest_staging_timestamp")), json_variant(o.value("latest_prod_v")),
                          json_variant(o.value("latest_prod_timestamp"))});
  }
}

}  // namespace tavrixcore::record_codec
