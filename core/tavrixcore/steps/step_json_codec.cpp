/*
 * Converts step values between QVariant and JSON, tagging the kinds that plain JSON would blur so
 * that they can be told apart again. param_to_json and param_from_json work on a known key:
 * writing adds secret protection, reading picks the hint that restores list and map element types.
 * Both rest on value_to_json and value_from_json, which call themselves for nested values, so a
 * new value kind needs a branch in each. deep_copy stands apart and copies values without going
 * through JSON.
 */
#include "tavrixcore/steps/step_json_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/core_conf/secret_fields.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/steps/ordered_map.h"

namespace tavrixcore {

namespace {

// These tags are part of the stored form. value_from_json throws for an object with no tag it
// knows, so renaming one makes steps written earlier unreadable.
const QString kFloat = QStringLiteral("$f");
const QString kTimestamp = QStringLiteral("$ts");
const QString kMap = QStringLiteral("$map");
const QString kDict = QStringLiteral("$dict");
const QString kConnConf = QStringLiteral("$conn_conf");
const QString kEngConf = QStringLiteral("$eng_conf");
const QString kModelConfig = QStringLiteral("$model_config");
const QString kSecret = QStringLiteral("$secret");

QJsonValue double_to_json(double d) {
  // JSON has no number for NaN or infinity, so they travel as text inside the tag. NaN must be
  // caught before the comparison below, which is false for it. 2.0 becomes {"$f": 2} and reads
  // back as a double, while 2.5 is written bare.
  if (std::isnan(d)) return QJsonObject{{kFloat, QStringLiteral("nan")}};
  if (std::isinf(d)) return QJsonObject{{kFloat, d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf")}};
  // Integral doubles are tagged so that they come back as doubles, not integers.
  if (d == std::trunc(d)) return QJsonObject{{kFloat, d}};
  return QJsonValue(d);
}

double double_from_json(const QJsonValue& v) {
  if (v.isString()) {
    const QString s = v.toString();
    if (s == QLatin1String("nan")) return std::nan("");
    if (s == QLatin1String("inf")) return INFINITY;
    if (s == QLatin1String("-inf")) return -INFINITY;
    throw InvalidInputError(QStringLiteral("Malformed float value: %1").arg(s));
  }
  if (!v.isDouble()) throw InvalidInputError(QStringLiteral("Malformed float value"));
  return v.toDouble();
}

// The pairs go into an array because a JSON object in Qt sorts its keys, which would lose the
// map's order.
QJsonArray pairs_to_json(const QList<QPair<QString, QVariant>>& entries, SecretForm form) {
  QJsonArray arr;
  for (const auto& e : entries) arr.append(QJsonArray{e.first, StepJsonCodec::value_to_json(e.second, form)});
  return arr;
}

QJsonObject nested_object(const QJsonObject& o, const QString& tag) {
  const QJsonValue v = o.value(tag);
  if (!v.isObject()) throw InvalidInputError(QStringLiteral("Malformed %1 value").arg(tag));
  return v.toObject();
}

// A bare 3 comes back as a 64-bit integer and 2.5 as a double. The original integer width is not
// kept, so param_from_json narrows the keys that need an int.
QVariant number_from_json(const QJsonValue& json) {
  // Qt keeps integers read from JSON text as integers; everything else is a double.
  const QVariant v = json.toVariant();
  if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return QVariant(v.toLongLong());
  if (v.typeId() == QMetaType::ULongLong) return QVariant(v.toULongLong());
  return QVariant(json.toDouble());
}

}  // namespace

QJsonValue StepJsonCodec::value_to_json(const QVariant& value, SecretForm secret_form) {
  if (!value.isValid() || value.isNull()) {
    // A null QString is still text (an empty one); other null values are none.
    if (value.typeId() == QMetaType::QString) return QJsonValue(QString(""));
    // Only an invalid variant ends here. A valid one that reports null, such as one holding
    // nullptr, goes on and is written by its type.
    if (!value.isValid()) return QJsonValue(QJsonValue::Null);
  }
  const int type = value.typeId();
  switch (type) {
    case QMetaType::Nullptr:
      return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
      return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
      return QJsonValue(value.toLongLong());
    case QMetaType::ULongLong: {
      const qulonglong u = value.toULongLong();
      // QJsonValue stores integers as signed 64-bit. 9223372036854775807 still fits; one more
      // would turn negative in the cast, so it throws.
      if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
        throw InvalidInputError(QStringLiteral("Integer value %1 is too large to store").arg(u));
      return QJsonValue(static_cast<qint64>(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
      return double_to_json(value.toDouble());
    case QMetaType::QString:
      return QJsonValue(value.toString());
    case QMetaType::QStringList: {
      QJsonArray arr;
      for (const QString& s : value.toStringList()) arr.append(s);
      return arr;
    }
    case QMetaType::QVariantList: {
      QJsonArray arr;
      for (const QVariant& v : value.toList()) arr.append(value_to_json(v, secret_form));
      return arr;
    }
    case QMetaType::QVariantMap: {
      QJsonObject o;
      const QVariantMap m = value.toMap();
      for (auto it = m.cbegin(); it != m.cend(); ++it) o.insert(it.key(), value_to_json(it.value(), secret_form));
      // The wrapper keeps a map's own keys apart from the tags: a map with the key $f is written
      // as {"$dict": {"$f": ...}}, and reading takes the inner keys as they are.
      return QJsonObject{{kDict, o}};
    }
    default:
      break;
  }
  if (type == qMetaTypeId<OrderedMap>()) {
    return QJsonObject{{kMap, pairs_to_json(value.value<OrderedMap>().entries(), secret_form)}};
  }
  if (type == qMetaTypeId<Timestamp>()) {
    // The nanosecond count is stored as an integer, since present-day values, near 1.7e18, are
    // past 2^53 and could lose digits as a double.
    const Timestamp ts = value.value<Timestamp>();
    return QJsonObject{{kTimestamp, QJsonValue(static_cast<qint64>(ts.ns_since_epoch))}, {QStringLiteral("tz"), ts.tz}};
  }
  if (type == qMetaTypeId<ConnConfPtr>()) {
    const ConnConfPtr c = value.value<ConnConfPtr>();
    // A null pointer is written as null and so reads back as an invalid QVariant, not as a typed
    // null pointer; the two configuration kinds below do the same.
    if (!c) return QJsonValue(QJsonValue::Null);
    // This is the only configuration kind whose JSON depends on secret_form.
    return QJsonObject{{kConnConf, secret_form == SecretForm::CLEAR ? c->to_json_clear() : c->to_json()}};
  }
  if (type == qMetaTypeId<EngConfPtr>()) {
    const EngConfPtr e = value.value<EngConfPtr>();
    if (!e) return QJsonValue(QJsonValue::Null);
    return QJsonObject{{kEngConf, e->to_json()}};
  }
  if (type == qMetaTypeId<ModelConfigPtr>()) {
    const ModelConfigPtr m = value.value<ModelConfigPtr>();
    if (!m) return QJsonValue(QJsonValue::Null);
    return QJsonObject{{kModelConfig, QJsonDocument::fromJson(m->to_json().toUtf8()).object()}};
  }
  throw InvalidInputError(
      QStringLiteral("A step value of type %1 cannot be stored").arg(QString::fromLatin1(value.typeName())));
}

QVariant StepJsonCodec::value_from_json(const QJsonValue& json, Hint hint) {
  switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return QVariant();
    case QJsonValue::Bool:
      return QVariant(json.toBool());
    case QJsonValue::Double:
      return number_from_json(json);
    case QJsonValue::String:
      return QVariant(json.toString());
    case QJsonValue::Array: {
      const QJsonArray arr = json.toArray();
      // A QStringList and a QVariantList look the same in JSON. The hint, which comes from the
      // key, brings back the first and refuses an element that is not text; without it ["a"]
      // becomes a QVariantList.
      if (hint == Hint::STRING_LIST) {
        QStringList out;
        for (const auto& v : arr) {
          if (!v.isString()) throw InvalidInputError(QStringLiteral("Expected a list of texts"));
          out << v.toString();
        }
        return QVariant(out);
      }
      QVariantList out;
      for (const auto& v : arr) out << value_from_json(v);
      return QVariant(out);
    }
    case QJsonValue::Object:
      break;
  }
  const QJsonObject o = json.toObject();
  if (o.contains(kFloat)) return QVariant(double_from_json(o.value(kFloat)));
  if (o.contains(kTimestamp)) {
    const QJsonValue ns = o.value(kTimestamp);
    if (!ns.isDouble()) throw InvalidInputError(QStringLiteral("Malformed timestamp value"));
    Timestamp ts;
    ts.ns_since_epoch = ns.toInteger();
    ts.tz = o.value(QStringLiteral("tz")).toString();
    return QVariant::fromValue(ts);
  }
  if (o.contains(kMap)) {
    const QJsonValue entries = o.value(kMap);
    if (!entries.isArray()) throw InvalidInputError(QStringLiteral("Malformed ordered map"));
    // The hint describes the whole map, so it is translated for the values: under
    // MAP_OF_STRING_LIST the pair ["a", ["sum", "mean"]] must yield a QStringList.
    const Hint value_hint = hint == Hint::MAP_OF_STRING_LIST ? Hint::STRING_LIST : Hint::ANY;
    OrderedMap m;
    for (const auto& e : entries.toArray()) {
      const QJsonArray pair = e.toArray();
      if (pair.size() != 2 || !pair.at(0).isString())
        throw InvalidInputError(QStringLiteral("Malformed ordered map entry"));
      QVariant v = value_from_json(pair.at(1), value_hint);
      // A number such as 3 becomes the text "3"; a null stays invalid instead of turning into
      // empty text.
      if (hint == Hint::MAP_OF_STRING && v.isValid()) v = QVariant(v.toString());
      m.insert(pair.at(0).toString(), v);
    }
    return QVariant::fromValue(m);
  }
  if (o.contains(kDict)) {
    QVariantMap m;
    const QJsonObject inner = nested_object(o, kDict);
    for (auto it = inner.begin(); it != inner.end(); ++it) m.insert(it.key(), value_from_json(it.value()));
    return QVariant(m);
  }
  if (o.contains(kConnConf)) {
    return QVariant::fromValue(ConnConfFactory::from_json(nested_object(o, kConnConf)));
  }
  if (o.contains(kEngConf)) {
    return QVariant::fromValue(std::make_shared<EngConf>(EngConf::from_json(nested_object(o, kEngConf))));
  }
  if (o.contains(kModelConfig)) {
    const QJsonObject m = nested_object(o, kModelConfig);
    return QVariant::fromValue(ModelConfig::from_json(QString::fromUtf8(QJsonDocument(m).toJson())));
  }
  if (o.contains(kSecret)) {
    const QJsonValue s = o.value(kSecret);
    if (!s.isString()) throw InvalidInputError(QStringLiteral("Malformed secret value"));
    // A value that cannot be read (the secret key was lost) becomes empty; the store notes it.
    return QVariant(secret_store_glbl().reveal_or_empty(s.toString(), QStringLiteral("a protected value of a step")));
  }
  throw InvalidInputError(QStringLiteral("Unknown tagged step value"));
}

// Decided by the parameter's text, so its spelling in the name table matters here.
bool StepJsonCodec::is_secret_param(StepParam key) { return secret_fields::is_secret_field(to_string(key)); }

QJsonValue StepJsonCodec::param_to_json(StepParam key, const QVariant& value, SecretForm secret_form) {
  // An invalid value is written as plain null, with no $secret tag. In clear form the value takes
  // the ordinary path, and since reading goes by the tag and not by the key, param_from_json
  // accepts both forms.
  if (is_secret_param(key) && value.isValid() && !value.isNull() && secret_form == SecretForm::PROTECTED) {
    return QJsonObject{{kSecret, secret_store_glbl().protect(value.toString())}};
  }
  return value_to_json(value, secret_form);
}

// The keys listed here have a fixed element or number type that JSON alone cannot show. A new key
// holding a QStringList or an int belongs in one of these cases, or it will load as a QVariantList
// or a 64-bit integer.
QVariant StepJsonCodec::param_from_json(StepParam key, const QJsonValue& json) {
  switch (key) {
    case StepParam::COLUMN_LIST:
    case StepParam::UDF_DEF_CODE_LIST:
    case StepParam::MODEL_COLUMN_LIST:
      return value_from_json(json, Hint::STRING_LIST);
    case StepParam::GROUP_BY_AGG_DICT:
      return value_from_json(json, Hint::MAP_OF_STRING_LIST);
    case StepParam::COLUMNS_DICT:
      return value_from_json(json, Hint::MAP_OF_STRING);
    case StepParam::NUMBER_OF_SPLITS:
    case StepParam::MODEL_FORECAST_HORIZON:
    case StepParam::PREDICT_API_BATCH_SIZE: {
      const QVariant v = value_from_json(json);
      if (!v.isValid()) return v;
      bool ok = false;
      const qlonglong n = v.toLongLong(&ok);
      // QVariant converts 2.5 to a whole number and reports success, so the type is tested as
      // well. A tagged 4.0 is refused too, while the text "4" passes.
      if (!ok || v.typeId() == QMetaType::Double)
        throw InvalidInputError(QStringLiteral("%1 must be a whole number").arg(to_string(key)));
      return QVariant(static_cast<int>(n));
    }
    default:
      return value_from_json(json);
  }
}

QVariant StepJsonCodec::deep_copy(const QVariant& value) {
  const int type = value.typeId();
  // The pointer branches return the same variant type they got, null pointers included, so code
  // that asks for that pointer type still finds it.
  if (type == qMetaTypeId<ConnConfPtr>()) {
    const ConnConfPtr c = value.value<ConnConfPtr>();
    return QVariant::fromValue(c ? c->clone() : ConnConfPtr());
  }
  if (type == qMetaTypeId<EngConfPtr>()) {
    const EngConfPtr e = value.value<EngConfPtr>();
    return QVariant::fromValue(e ? std::make_shared<EngConf>(*e) : EngConfPtr());
  }
  if (type == qMetaTypeId<ModelConfigPtr>()) {
    const ModelConfigPtr m = value.value<ModelConfigPtr>();
    return QVariant::fromValue(m ? std::make_shared<ModelConfig>(*m) : ModelConfigPtr());
  }
  // Containers are walked because a configuration may sit inside one, where a plain copy would
  // still share its pointer.
  if (type == qMetaTypeId<OrderedMap>()) {
    OrderedMap out;
    for (const auto& e : value.value<OrderedMap>()) out.insert(e.first, deep_copy(e.second));
    return QVariant::fromValue(out);
  }
  if (type == QMetaType::QVariantList) {
    QVariantList out;
    for (const auto& v : value.toList()) out << deep_copy(v);
    return QVariant(out);
  }
  if (type == QMetaType::QVariantMap) {
    QVariantMap out;
    const QVariantMap m = value.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) out.insert(it.key(), deep_copy(it.value()));
    return QVariant(out);
  }
  // Every other value kind is an implicitly shared value type.
  return value;
}

}  // namespace tavrixcore
