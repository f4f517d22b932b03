#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/core_def/sampling_technique.h"
#include "tavrixcore/core_def/tvx_eng.h"

namespace tavrixcore {

class EngConf;

// How one data source is sampled. A value type. After every change_with_* call the technique,
// the sizes and the percentage agree with each other. Techniques compare case-insensitively.
class SamplingSettings {
 public:
  // No technique (read every row), no sizes, percentage 100, engine AUTO.
  SamplingSettings();
  SamplingSettings(std::optional<qint64> total_rows, std::optional<qint64> sample_size_app,
                   std::optional<qint64> sample_size_node, std::optional<qint64> total_size_in_bytes);
  // "Top" DEFAULT_SAMPLE_SIZE_APP rows in the application, every row on a worker.
  static SamplingSettings create_default_instance();

  // As stored: "All" | "Top" | "Random" | "Bottom", any case.
  std::optional<QString> sampling_technique;
  std::optional<qint64> sample_size_app;
  std::optional<qint64> sample_size_node;  // none = every row on the worker
  std::optional<qint64> total_rows;
  std::optional<qint64> total_size_in_bytes;
  int sample_size_app_percentage = 100;
  std::optional<TVXEng> engine = TVXEng::AUTO;
  bool run_steps_only_on_cloud = false;

  void change_with_sampling_technique(const QString& technique);
  void change_with_percentage(int percentage);
  void change_with_sample_size_app(std::optional<qint64> count, bool also_node);
  void change_with_sample_size_node(std::optional<qint64> count, bool also_app);

  bool is_all() const;  // technique "All" (any case)
  // The stored technique; none or a blank one is All. Throws InvalidInputError for an unknown text.
  SamplingTechnique technique() const;
  EngConf create_eng_conf() const;

  bool operator==(const SamplingSettings&) const = default;
  QJsonObject to_json() const;
  // Throws InvalidInputError for malformed values.
  static SamplingSettings from_json(const QJsonObject& o);

  inline static const QString ALL = to_string(SamplingTechnique::ALL);
  inline static const QString TOP = to_string(SamplingTechnique::TOP);
  inline static const QString RANDOM = to_string(SamplingTechnique::RANDOM);
  inline static const QString BOTTOM = to_string(SamplingTechnique::BOTTOM);
};

}  // namespace tavrixcore
