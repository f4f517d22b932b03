#pragma once

#include <QStringList>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"

namespace tavrix_test {

// A step that deletes `cols`.
tavrixcore::Step delete_columns(const QStringList& cols);

// A left join on "city" with an in-memory worksheet "cities" (city, country: Oslo NO, Rome IT).
tavrixcore::Step join_cities();

// The row labels of `f`, as text, top to bottom.
QStringList labels(const tavrixcore::DataFramePtr& f);

}  // namespace tavrix_test
