#include "tavrixcore/api_base/eng_conf.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/json_util.h"

namespace tavrixcore {

namespace {

TVXEng eng_from_name(const QString& text) {
  for (int i = static_cast<int>(TVXEng::AUTO); i <= static_cast<int>(TVXEng::RAPIDS_DASK); ++i) {
    if (name(static_cast<TVXEng>(i)) == text) return static_cast<TVXEng>(i);
  }
  throw InvalidInputError(QStringLiteral("Unknown engine: %1").arg(text));
}

}  // namespace

QJsonObject EngConf::to_json() const {
  return QJsonObject{
      {QStringLiteral("eng_type"), name(eng_type)},
      {QStringLiteral("sampling_method"),
       sampling_method ? QJsonValue(*sampling_method) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("sample_size_app"), JsonUtil::opt_json(sample_size_app)},
      {QStringLiteral("sample_size_node"), JsonUtil::opt_json(sample_size_node)},
  };
}

EngConf EngConf::from_json(const QJsonObject& o) {
  EngConf e;
  const QJsonValue type = o.value(QStringLiteral("eng_type"));
  if (!type.isUndefined() && !type.isNull()) e.eng_type = eng_from_name(type.toString());
  const QJsonValue method = o.value(QStringLiteral("sampling_method"));
  if (method.isString()) e.sampling_method = method.toString();
  e.sample_size_app = JsonUtil::opt_int(o, QStringLiteral("sample_size_app"));
  e.sample_size_node = JsonUtil::opt_int(o, QStringLiteral("sample_size_node"));
  return e;
}

}  // namespace tavrixcore
