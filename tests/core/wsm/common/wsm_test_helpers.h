#pragma once

#include <QStringList>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"

namespace tavrix_test {

// A step that deletes `cols`.
tavrixcore::Step delete_columns(const QStringList& cols);

// A left join on "city" with an in-memory worksheet "cities" (city, country: Oslo NO, Rome IT).
tavrixcore::Step join_cities();
// A left join of the worksheet's left_key with right_key of an in-memory right side read from right_csv.
tavrixcore::Step join_on(const QString& right_csv, const QString& left_key, const QString& right_key);

// A worksheet manager with `csv` loaded (all rows); aborts the test when the load fails.
tavrixcore::WorksheetManagerPtr loaded_csv(const QString& csv);

tavrixcore::Step filter(const QString& expr);
tavrixcore::Step formula(const QString& name, const QString& expr);
tavrixcore::Step rename_col(const QString& from, const QString& to);
// A group-by on `key` with the sum and count of `value`.
tavrixcore::Step group(const QString& key, const QString& value);

// Everything the user sees of the current version: columns, then every row (label first) in row order.
QString contents(const tavrixcore::WorksheetManagerPtr& wsm);

// The row labels of `f`, as text, top to bottom.
QStringList labels(const tavrixcore::DataFramePtr& f);

}  // namespace tavrix_test
