#pragma once

#include <QString>

#include "tavrixcore/frame/column.h"

namespace tavrixcore::engine {

// The engine type of an exact decimal column's texts: "DECIMAL(38,s)" with the largest scale among them, or ""
// when a text is no plain decimal ("-12.30") or the digits need more than 38 places.
QString decimal_type_of(const Column& col);

}  // namespace tavrixcore::engine
