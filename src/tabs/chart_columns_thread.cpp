#include "tabs/chart_columns_thread.h"

#include "tabs/plot/graph_drawer.h"

ChartColumnsThread::ChartColumnsThread(QObject* parent, tavrixcore::DataFramePtr df, const QStringList& names,
                                       const QStringList& line_x)
    : TVXThread(parent, {}, QStringLiteral("Could not create graph")),
      _df(std::move(df)),
      _names(names),
      _line_x(line_x) {}

void ChartColumnsThread::_run() {
  run_logging_failure(QStringLiteral("Could not read the chart's columns"), [this] {
    for (const QString& name : _names) {
      raise_if_interrupted();
      columns.insert(name, PlotColumn::read(*_df, name));
    }
    for (const QString& name : _line_x) {
      raise_if_interrupted();
      x_orders.insert(name, GraphDrawer::x_order(columns.value(name)));
    }
  });
}
