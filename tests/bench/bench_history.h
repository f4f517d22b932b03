#pragma once

// A user's history of steps shared by the benchmarks that build one: formulas, filters, renames, changed values,
// deleted columns and quick sorts, over generated columns named qty, price and cat.
#include <QString>

#include "tavrixcore/steps/step.h"
#include "worksheet/step_builders.h"

namespace bench_history {

// The user's i-th action: a cycle of ten kinds.
inline tavrixcore::Step action(int i) {
  const QString n = QString::number(i);
  switch (i % 10) {
    case 0:
      return ws_steps::formula_step("t" + n, "col[qty] * 2 + " + n, {});
    case 1:
      return ws_steps::filter_step("col[qty] != " + QString::number(i % 1000));
    case 2:
      return ws_steps::rename_column_step("t" + QString::number(i - 2), "u" + n);
    case 3:
      return ws_steps::sort_step({i % 20 == 3 ? QStringLiteral("price") : QStringLiteral("qty")}, {i % 20 == 3});
    case 4:
      return ws_steps::formula_step("v" + n, "col[price] + " + n, {});
    case 5:
      return ws_steps::update_values_step(QStringLiteral("qty"), qint64(i % 1000), qint64(i % 1000 + 1));
    case 6:
      return ws_steps::delete_columns_step({"u" + QString::number(i - 4), "v" + QString::number(i - 2)});
    case 7:
      return ws_steps::filter_step("col[price] > " + QString::number(i / 1000.0));
    case 8:
      return ws_steps::formula_step(QStringLiteral("w"), "LEN(col[cat]) + " + n, {});
    default:
      return ws_steps::delete_columns_step({QStringLiteral("w")});
  }
}

}  // namespace bench_history
