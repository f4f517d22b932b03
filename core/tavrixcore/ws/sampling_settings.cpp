/*
 * Keeps the technique, row counts and percentage of a sample in step as one of them is edited.
 * Each change_with_* method takes one edited value and derives the others from total_rows; without
 * a total there is nothing to convert with, so the derived values stay as they were.
 * create_eng_conf() then hands the result to the engine configuration, and the JSON pair stores
 * and restores the fields without deriving them anew.
 */
#include "tavrixcore/ws/sampling_settings.h"

#include <algorithm>

#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/json_util.h"

namespace tavrixcore {

namespace {

// round(total * p / 100) without floating point, half away from zero (all values >= 0).
qint64 rows_for_percentage(qint64 total, int p) { return (total * p + 50) / 100; }

// round(100 * n / total) for 0 <= n < total.
int percentage_for_rows(qint64 n, qint64 total) { return static_cast<int>((200 * n + total) / (2 * total)); }

}  // namespace

SamplingSettings::SamplingSettings() = default;

SamplingSettings::SamplingSettings(std::optional<qint64> total_rows, std::optional<qint64> sample_size_app,
                                   std::optional<qint64> sample_size_node, std::optional<qint64> total_size_in_bytes)
    : sample_size_app(sample_size_app),
      sample_size_node(sample_size_node),
      total_rows(total_rows),
      total_size_in_bytes(total_size_in_bytes) {
  // 100 of 300 rows gives (20000 + 300) / 600 = 33. An unknown or empty total, or a sample
  // covering it, keeps the default of 100.
  if (total_rows && *total_rows > 0 && sample_size_app && *sample_size_app >= 0 && *sample_size_app < *total_rows)
    sample_size_app_percentage = percentage_for_rows(*sample_size_app, *total_rows);
}

SamplingSettings SamplingSettings::create_default_instance() {
  SamplingSettings s;
  s.sampling_technique = TOP;
  s.sample_size_app = CoreDef::DEFAULT_SAMPLE_SIZE_APP;
  return s;
}

// False when no technique is stored, although technique() reads that case as All.
bool SamplingSettings::is_all() const {
  return sampling_technique && SamplingTechnique_try_from_string(*sampling_technique) == SamplingTechnique::ALL;
}

SamplingTechnique SamplingSettings::technique() const { return SamplingTechnique_or_all(sampling_technique); }

void SamplingSettings::change_with_sampling_technique(const QString& technique) {
  sampling_technique = technique;
  if (is_all()) {
    // With the total unknown, the previous count stays while the percentage still becomes 100.
    if (total_rows) sample_size_app = total_rows;
    sample_size_app_percentage = 100;
  }
}

void SamplingSettings::change_with_percentage(int percentage) {
  const int p = std::clamp(percentage, 0, 100);
  sample_size_app_percentage = p;
  if (!total_rows) return;
  // 33 percent of 250 rows is (8250 + 50) / 100 = 83. A negative total counts as 0.
  sample_size_app = rows_for_percentage(std::max<qint64>(*total_rows, 0), p);
  // "All" contradicts a share below 100, so it becomes "Top"; other techniques are kept.
  if (p < 100 && is_all()) sampling_technique = TOP;
}

void SamplingSettings::change_with_sample_size_app(std::optional<qint64> count, bool also_node) {
  std::optional<qint64> n = count;
  if (n && *n < 0) n = 0;
  if (total_rows) {
    const qint64 total = std::max<qint64>(*total_rows, 0);
    // No count means every row.
    if (!n || *n >= total) {
      // Taking this branch for n equal to total also covers a total of 0, which
      // percentage_for_rows() could not divide by.
      n = total;
      sample_size_app_percentage = 100;
    } else {
      // Rounding can reach 100 for a partial sample: 999 of 1000 rows gives 200800 / 2000 = 100.
      // Compare the counts to learn whether every row is read.
      sample_size_app_percentage = percentage_for_rows(*n, total);
      if (is_all()) sampling_technique = TOP;
    }
  }
  sample_size_app = n;
  // The node gets the adjusted count: with 100 rows in total, a request for 500 stores 100 in both
  // sizes.
  if (also_node) sample_size_node = n;
}

void SamplingSettings::change_with_sample_size_node(std::optional<qint64> count, bool also_app) {
  std::optional<qint64> n = count;
  if (n && *n < 0) n = 0;
  sample_size_node = n;
  // Passing false keeps the node's own count from being overwritten by the capped one: with 100
  // rows in total, 500 stays 500 for the node and becomes 100 for the application.
  if (also_app) change_with_sample_size_app(n, false);
}

EngConf SamplingSettings::create_eng_conf() const {
  EngConf e;
  // The configuration needs a definite engine, so an unset one is passed as AUTO.
  e.eng_type = engine.value_or(TVXEng::AUTO);
  e.sampling_method = sampling_technique;
  e.sample_size_app = sample_size_app;
  e.sample_size_node = sample_size_node;
  return e;
}

QJsonObject SamplingSettings::to_json() const {
  return QJsonObject{
      {QStringLiteral("sampling_technique"),
       sampling_technique ? QJsonValue(*sampling_technique) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("sample_size_app"), JsonUtil::opt_json(sample_size_app)},
      {QStringLiteral("sample_size_node"), JsonUtil::opt_json(sample_size_node)},
      {QStringLiteral("total_rows"), JsonUtil::opt_json(total_rows)},
      {QStringLiteral("total_size_in_bytes"), JsonUtil::opt_json(total_size_in_bytes)},
      {QStringLiteral("sample_size_app_percentage"), sample_size_app_percentage},
      {QStringLiteral("engine"), engine ? QJsonValue(name(*engine)) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("run_steps_only_on_cloud"), run_steps_only_on_cloud},
  };
}

SamplingSettings SamplingSettings::from_json(const QJsonObject& o) {
  SamplingSettings s;
  const QJsonValue t = o.value(QStringLiteral("sampling_technique"));
  if (t.isString()) s.sampling_technique = t.toString();
  s.sample_size_app = JsonUtil::opt_int(o, QStringLiteral("sample_size_app"));
  s.sample_size_node = JsonUtil::opt_int(o, QStringLiteral("sample_size_node"));
  s.total_rows = JsonUtil::opt_int(o, QStringLiteral("total_rows"));
  s.total_size_in_bytes = JsonUtil::opt_int(o, QStringLiteral("total_size_in_bytes"));
  s.sample_size_app_percentage = std::clamp(o.value(QStringLiteral("sample_size_app_percentage")).toInt(100), 0, 100);
  const QJsonValue e = o.value(QStringLiteral("engine"));
  // An explicit null clears the engine, as to_json() writes an unset one; a missing key keeps the
  // default AUTO.
  if (e.isNull()) {
    s.engine.reset();
  } else if (e.isString()) {
    // Wrapping the text as an "eng_type" field lets EngConf's own parser interpret the engine
    // name.
    EngConf probe = EngConf::from_json(QJsonObject{{QStringLiteral("eng_type"), e}});
    s.engine = probe.eng_type;
  }
  s.run_steps_only_on_cloud = o.value(QStringLiteral("run_steps_only_on_cloud")).toBool(false);
  return s;
}

}  // namespace tavrixcore
