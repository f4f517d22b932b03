#pragma once

#include <QString>

namespace tavrixcore {

// A namespace of the model registry.
struct ModelPrefix {
  QString prefix;  // path such as "team/forecasts"
  QString key;
  bool can_write = false;
};

}  // namespace tavrixcore
