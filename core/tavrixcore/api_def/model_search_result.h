#pragma once

#include <QString>
#include <QVariant>

namespace tavrixcore {

// One registered model found by a search: versions as numbers, timestamps as epoch-millisecond digits,
// invalid when absent.
struct ModelSearchResult {
  QString model_name;
  QVariant latest_v, latest_v_timestamp, latest_staging_v, latest_staging_timestamp, latest_prod_v,
      latest_prod_timestamp;
  bool operator==(const ModelSearchResult&) const = default;
};

}  // namespace tavrixcore
