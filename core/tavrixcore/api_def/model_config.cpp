/*
 * Converts a model-build configuration to JSON text and back, so that the fields a user sets and
 * the fields a build reports travel in one flat object. to_json writes each field under its own
 * name and from_json reads the same names; the two key lists must stay in step, since a key
 * changed on one side alone is lost without an error. Optional fields go through the opt_ helpers,
 * which turn an absent value into JSON null, and null or a missing key back into an absent value.
 * Plain fields fall back to defaults instead.
 */
#include "tavrixcore/api_def/model_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// Gives JSON null for an absent value, so the key stays in the object and a reader sees "not set"
// rather than 0 or an empty text. The branches need if constexpr because QJsonValue has no
// constructor for QVariantMap: with an ordinary if, the last branch would not compile for maps.
template <typename T>
QJsonValue opt_json(const std::optional<T>& v) {
  if (!v) return QJsonValue(QJsonValue::Null);
  if constexpr (std::is_same_v<T, QVariantMap>) {
    return QJsonObject::fromVariantMap(*v);
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, qint64>) {
    // int and qint64 share one branch, so num_clusters and re_sample_size take the same integer
    // form in JSON.
    return QJsonValue(static_cast<qint64>(*v));
  } else {
    return QJsonValue(*v);
  }
}

// Null and a missing key both give nullopt, but an empty text stays a set value: "target": ""
// yields an engaged empty string.
std::optional<QString> opt_text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  return v.toString();
}

std::optional<double> opt_double(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  return v.toDouble();
}

// qint64 holds large row counts such as 5000000000, which are beyond the range of int.
std::optional<qint64> opt_int(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  return v.toInteger();
}

// An empty object gives an engaged empty map; a value that is not an object gives nullopt.
std::optional<QVariantMap> opt_map(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isObject()) return std::nullopt;
  return v.toObject().toVariantMap();
}

}  // namespace

QString ModelConfig::to_json() const {
  // QJsonObject keeps its members sorted by key, so the order of this list has no effect on the
  // text.
  QJsonObject o{
      {"model_name", model_name},
      {"model_desc", opt_json(model_desc)},
      {"target", opt_json(target)},
      {"re_sample_size", opt_json(re_sample_size)},
      {"problem_type", problem_type},
      {"limit_to_models", opt_json(limit_to_models)},
      {"use_gpu", use_gpu},
      {"explain", explain},
      {"sensitive_features", sensitive_features},
      {"feature_selection_percent", opt_json(feature_selection_percent)},
      {"time_feature", opt_json(time_feature)},
      {"time_frequency", opt_json(time_frequency)},
      {"num_clusters", opt_json(num_clusters)},
      {"user_name", user_name},
      {"node_name", opt_json(node_name)},
      {"node_instance_id", opt_json(node_instance_id)},
      {"build_full_fledged", build_full_fledged},
      {"build_for_excel", build_for_excel},
      {"excel_rows_to_export", opt_json(excel_rows_to_export)},
      {"log_exp_name", log_exp_name},
      {"setup_params", opt_json(setup_params)},
      {"tune_params", opt_json(tune_params)},
      {"log_experiment_service_key", opt_json(log_experiment_service_key)},
      {"state", state},
      {"percent_complete", percent_complete},
      {"summary", summary},
      {"errors", errors},
      {"excel_errors", excel_errors},
      {"score", opt_json(score)},
      {"excel_score", opt_json(excel_score)},
      {"score_note", score_note},
      {"model_dir", model_dir},
      {"short_model_name", short_model_name},
      {"version_name", version_name},
      {"final_model", final_model},
      {"input_columns", QJsonArray::fromStringList(input_columns)},
      {"model_signature_json", model_signature_json},
      {"log_exp_id", log_exp_id},
      {"log_exp_full_parent_run_id", log_exp_full_parent_run_id},
  };
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Unknown keys are ignored and missing ones take a default, so partial text still loads: {} gives
// an unnamed configuration in state created with build_full_fledged true.
std::shared_ptr<ModelConfig> ModelConfig::from_json(const QString& json_text) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(json_text.toUtf8(), &err);
  // Empty text fails as a parse error; an array such as [1] parses but is refused by isObject().
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    throw InvalidInputError(QStringLiteral("Model configuration is not a JSON object"));
  const QJsonObject o = doc.object();
  auto m = std::make_shared<ModelConfig>();
  m->model_name = o.value("model_name").toString();
  m->model_desc = opt_text(o, "model_desc");
  m->target = opt_text(o, "target");
  m->re_sample_size = opt_int(o, "re_sample_size");
  m->problem_type = o.value("problem_type").toString();
  m->limit_to_models = opt_text(o, "limit_to_models");
  m->use_gpu = o.value("use_gpu").toBool();
  m->explain = o.value("explain").toBool();
  m->sensitive_features = o.value("sensitive_features").toString();
  m->feature_selection_percent = opt_double(o, "feature_selection_percent");
  m->time_feature = opt_text(o, "time_feature");
  m->time_frequency = opt_text(o, "time_frequency");
  // opt_int gives qint64 while the field is int, hence the narrowing; an absent value leaves the
  // field unset.
  if (const auto n = opt_int(o, "num_clusters")) m->num_clusters = static_cast<int>(*n);
  m->user_name = o.value("user_name").toString();
  m->node_name = opt_text(o, "node_name");
  m->node_instance_id = opt_text(o, "node_instance_id");
  // Same default as the initializer in ModelConfigInit; a bare toBool() would turn a missing key
  // into false.
  m->build_full_fledged = o.value("build_full_fledged").toBool(true);
  m->build_for_excel = o.value("build_for_excel").toBool();
  m->excel_rows_to_export = opt_int(o, "excel_rows_to_export");
  m->log_exp_name = o.value("log_exp_name").toString();
  m->setup_params = opt_map(o, "setup_params");
  m->tune_params = opt_map(o, "tune_params");
  m->log_experiment_service_key = opt_text(o, "log_experiment_service_key");
  // Repeats the member's initial value, which a missing key would otherwise overwrite with an
  // empty text.
  m->state = o.value("state").toString(QStringLiteral("created"));
  m->percent_complete = o.value("percent_complete").toDouble();
  m->summary = o.value("summary").toString();
  m->errors = o.value("errors").toString();
  m->excel_errors = o.value("excel_errors").toString();
  m->score = opt_double(o, "score");
  m->excel_score = opt_double(o, "excel_score");
  m->score_note = o.value("score_note").toString();
  m->model_dir = o.value("model_dir").toString();
  m->short_model_name = o.value("short_model_name").toString();
  m->version_name = o.value("version_name").toString();
  m->final_model = o.value("final_model").toString();
  // A missing key reads as an empty array, and so as no columns.
  for (const auto& v : o.value("input_columns").toArray()) m->input_columns << v.toString();
  // A hosted model.json may hold the signature as an object rather than as its JSON text.
  const QJsonValue sig = o.value("model_signature_json");
  // Both forms end as text, so callers deal with one type, and to_json writes the signature back
  // as a string.
  m->model_signature_json =
      sig.isObject() ? QString::fromUtf8(QJsonDocument(sig.toObject()).toJson(QJsonDocument::Compact)) : sig.toString();
  m->log_exp_id = o.value("log_exp_id").toString();
  m->log_exp_full_parent_run_id = o.value("log_exp_full_parent_run_id").toString();
  return m;
}

}  // namespace tavrixcore
