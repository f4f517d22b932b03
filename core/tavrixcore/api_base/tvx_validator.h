#pragma once

#include <QString>
#include <utility>

#include "tavrixcore/api_base/conn_conf.h"

namespace tavrixcore {

// Checks a configuration before it is stored: required fields, ports, bucket names, endpoints.
class TVXValidator {
 public:
  // (offending field name, error text); an empty error text means valid.
  static std::pair<QString, QString> validate(const ConnConf& conn_conf);
};

}  // namespace tavrixcore
