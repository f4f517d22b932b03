#pragma once

#include <QString>

namespace tavrixcore {

// One worker size of a cloud's catalogue.
struct CloudInstanceTypeDef {
  QString instance_type;
  bool default_ = false;
  int cpu_cores = 0;
  double memory_gb = 0;
  double gpu_cores = 0;
  QString cloud;
  double power = 0;
  double local_ssd = 0;
  QString network;
  bool development_only = false;

  bool operator==(const CloudInstanceTypeDef&) const = default;
};

}  // namespace tavrixcore
