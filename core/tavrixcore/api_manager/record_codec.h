#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>

#include "tavrixcore/api_def/model_search_results.h"
#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/api_manager/selection_stats.h"
#include "tavrixcore/cloud_def/node_system_stat.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/file_transfer/file_status.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/util/object_storage_meta.h"
#include "tavrixcore/ws/sampling_settings.h"

namespace tavrixcore {

// The JSON form of each kind of value a request or response record carries (this header brings every such
// type). Reading never fails for a mistyped value (it reads as empty), except where a configuration's or an
// engine's own form says so. Configurations travel with their secrets in clear: only inside the
// authenticated loopback channel, never logged unredacted.
namespace record_codec {

QJsonValue to_json(const QString& v);
void from_json(const QJsonValue& j, QString& v);
QJsonValue to_json(bool v);
void from_json(const QJsonValue& j, bool& v);
QJsonValue to_json(int v);
void from_json(const QJsonValue& j, int& v);
QJsonValue to_json(qint64 v);
void from_json(const QJsonValue& j, qint64& v);
QJsonValue to_json(double v);
void from_json(const QJsonValue& j, double& v);
QJsonValue to_json(const QStringList& v);
void from_json(const QJsonValue& j, QStringList& v);
QJsonValue to_json(const QJsonObject& v);
void from_json(const QJsonValue& j, QJsonObject& v);
QJsonValue to_json(const QByteArray& v);  // base64 text
void from_json(const QJsonValue& j, QByteArray& v);
QJsonValue to_json(const QList<QJsonObject>& v);
void from_json(const QJsonValue& j, QList<QJsonObject>& v);
QJsonValue to_json(const QMap<QString, qint64>& v);
void from_json(const QJsonValue& j, QMap<QString, qint64>& v);
QJsonValue to_json(TVXEng v);
void from_json(const QJsonValue& j, TVXEng& v);  // throws InvalidInputError for an unknown engine
QJsonValue to_json(const ConnConfPtr& v);
void from_json(const QJsonValue& j, ConnConfPtr& v);  // throws InvalidInputError for a malformed form
QJsonValue to_json(const EngConfPtr& v);
void from_json(const QJsonValue& j, EngConfPtr& v);
QJsonValue to_json(const ModelConfigPtr& v);
void from_json(const QJsonValue& j, ModelConfigPtr& v);
QJsonValue to_json(const OrderedMap& v);
void from_json(const QJsonValue& j, OrderedMap& v);
QJsonValue to_json(const SamplingSettings& v);
void from_json(const QJsonValue& j, SamplingSettings& v);
QJsonValue to_json(const QList<FileStatus>& v);
void from_json(const QJsonValue& j, QList<FileStatus>& v);
QJsonValue to_json(const QList<ObjectStorageMeta>& v);
void from_json(const QJsonValue& j, QList<ObjectStorageMeta>& v);
QJsonValue to_json(const NodeSystemStat& v);
void from_json(const QJsonValue& j, NodeSystemStat& v);
QJsonValue to_json(const std::optional<SelectionStats>& v);
void from_json(const QJsonValue& j, std::optional<SelectionStats>& v);
QJsonValue to_json(const ModelSearchResults& v);
void from_json(const QJsonValue& j, ModelSearchResults& v);

// The JSON type a present optional value arrives as; any other reads as absent.
template <class T>
constexpr QJsonValue::Type json_type() {
  if constexpr (std::is_same_v<T, bool>)
    return QJsonValue::Bool;
  else if constexpr (std::is_arithmetic_v<T>)
    return QJsonValue::Double;
  else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>)
    return QJsonValue::String;
  else if constexpr (std::is_same_v<T, QJsonObject>)
    return QJsonValue::Object;
  else
    return QJsonValue::Array;
}

// An absent value is written as null.
template <class T>
QJsonValue to_json(const std::optional<T>& v) {
  return v ? record_codec::to_json(*v) : QJsonValue();
}
template <class T>
void from_json(const QJsonValue& j, std::optional<T>& v) {
  v.reset();
  if (j.type() != json_type<T>()) return;
  record_codec::from_json(j, v.emplace());
}

}  // namespace record_codec

// OMIT_WHEN_NULL: a field without a value is left out of the body rather than written as null.
enum class RecordFieldOption { NONE, OMIT_WHEN_NULL };

// One field of a record: its key in the body and the member it reads and writes. Numbers and flags keep
// their default when the key is missing; a missing value of any other kind reads as empty.
template <class R>
class RecordField {
 public:
  template <class T>
  RecordField(const char* key, T R::*member, RecordFieldOption option = RecordFieldOption::NONE)
      : key_(QString::fromLatin1(key)),
        write_([member, option](const R& r, QJsonObject& o, const QString& k) {
          const QJsonValue v = record_codec::to_json(r.*member);
          if (option != RecordFieldOption::OMIT_WHEN_NULL || !v.isNull()) o.insert(k, v);
        }),
        read_([member](R& r, const QJsonObject& o, const QString& k) {
          if constexpr (std::is_arithmetic_v<T>) {
            if (!o.contains(k)) return;
          }
          record_codec::from_json(o.value(k), r.*member);
        }) {}

  void write(const R& r, QJsonObject& o) const { write_(r, o, key_); }
  void read(R& r, const QJsonObject& o) const { read_(r, o, key_); }

 private:
  QString key_;
  std::function<void(const R&, QJsonObject&, const QString&)> write_;
  std::function<void(R&, const QJsonObject&, const QString&)> read_;
};

// A record's type name and fields, declared once; its body holds those keys and ignores any other.
template <class R>
struct RecordLayout {
  QString type_name;
  QList<RecordField<R>> fields;

  QJsonObject write(const R& r, QJsonObject o = {}) const {
    for (const RecordField<R>& f : fields) f.write(r, o);
    return o;
  }
  void read(R& r, const QJsonObject& o) const {
    for (const RecordField<R>& f : fields) f.read(r, o);
  }
};

// Defines R::layout(): the record's wire name is its class name, written here only; the fields follow.
#define TVX_RECORD_LAYOUT(R, ...)                                                  \
  const ::tavrixcore::RecordLayout<R>& R::layout() {                               \
    static const ::tavrixcore::RecordLayout<R> l{QStringLiteral(#R), __VA_ARGS__}; \
    return l;                                                                      \
  }

// A request whose body is what R::layout() lists, answered by a Rep record (the generic Response when the
// answer carries only its result).
template <class R, class Rep = Response>
class RequestRecord : public Request {
 public:
  using Reply = Rep;
  QString type_name() const override { return R::layout().type_name; }
  QJsonObject to_json() const override { return R::layout().write(static_cast<const R&>(*this)); }
  static R from_json(const QJsonObject& o) {
    R r;
    R::layout().read(r, o);
    return r;
  }
};

// A response whose body is its result and what R::layout() lists.
template <class R>
class ResponseRecord : public Response {
 public:
  QString type_name() const override { return R::layout().type_name; }
  QJsonObject to_json() const override { return R::layout().write(static_cast<const R&>(*this), Response::to_json()); }
  void read_json(const QJsonObject& o) override {
    Response::read_json(o);
    R::layout().read(static_cast<R&>(*this), o);
  }
};

}  // namespace tavrixcore
