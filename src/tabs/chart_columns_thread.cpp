#include "tabs/chart_columns_thread.h"

ChartColumnsThread::ChartColumnsThread(QObject* parent, tavrixcore::DataFramePtr df, const QStringList& names)
    : TVXThread(parent, {}, QStringLiteral("Could not create graph")), _df(std::move(df)), _names(names) {}

void ChartColumnsThread::_run() {
  run_logging_failure(QStringLiteral("Could not read the chart's columns"), [this] {
    for (const QString& name : _names) {
      raise_if_interrupted();
      columns.insert(name, PlotColumn::read(*_df, name));
    }
  });
}
