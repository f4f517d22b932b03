#pragma once

#include "tavrixcore/api_base/conn_conf_class.h"

namespace tavrixcore {

// The configuration class of every connection kind.
class ConnConfClassFactory {
 public:
  // Throws NotSupportedError for a value outside TVXConn.
  static const ConnConfClass& get_conn_conf_class(TVXConn kind);
};

}  // namespace tavrixcore
