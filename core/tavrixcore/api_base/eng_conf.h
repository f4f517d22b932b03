#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/tvx_eng.h"

namespace tavrixcore {

// Which engine runs a worksheet's steps and how much of the source it reads.
class EngConf {
 public:
  TVXEng eng_type = TVXEng::AUTO;
  std::optional<QString> sampling_method;
  std::optional<qint64> sample_size_app;
  std::optional<qint64> sample_size_node;

  bool operator==(const EngConf&) const = default;
  QJsonObject to_json() const;
  // Throws InvalidInputError for an unknown engine name or malformed sizes.
  static EngConf from_json(const QJsonObject& o);
};

}  // namespace tavrixcore
