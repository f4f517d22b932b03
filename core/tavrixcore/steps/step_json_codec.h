#pragma once

#include <QJsonValue>
#include <QVariant>

#include "tavrixcore/steps/step_param.h"

namespace tavrixcore {

// How secrets among step values are written: protected through the secret store (files, the
// default), or in clear (only inside the authenticated loopback worker protocol).
enum class SecretForm { PROTECTED, CLEAR };

// JSON form of step parameter values. Plain JSON for null, bool, text, integers and lists;
// tagged objects for values JSON cannot tell apart: {"$f": n} (integral or non-finite double),
// {"$ts": ns, "tz": ""}, {"$map": [[k, v], ...]}, {"$dict": {...}}, {"$conn_conf": {...}},
// {"$eng_conf": {...}}, {"$model_config": {...}}, {"$secret": "enc:v1:..."}.
class StepJsonCodec {
 public:
  // What a JSON array or map value decodes to, when the key fixes it.
  enum class Hint { ANY, STRING_LIST, MAP_OF_STRING_LIST, MAP_OF_STRING };

  // Throws InvalidInputError for a value kind that has no JSON form.
  static QJsonValue value_to_json(const QVariant& value, SecretForm secret_form = SecretForm::PROTECTED);
  // Throws InvalidInputError for a malformed tagged object.
  static QVariant value_from_json(const QJsonValue& json, Hint hint = Hint::ANY);

  static QJsonValue param_to_json(StepParam key, const QVariant& value, SecretForm secret_form = SecretForm::PROTECTED);
  static QVariant param_from_json(StepParam key, const QJsonValue& json);

  // Keys whose value is a secret.
  static bool is_secret_param(StepParam key);
  // Deep copy of a value: configurations inside are cloned.
  static QVariant deep_copy(const QVariant& value);
};

}  // namespace tavrixcore
