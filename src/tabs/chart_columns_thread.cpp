/*
 * Prepares chart data in a fixed order: first the columns, then the row orders by X value, then
 * the scatter and line layers that are built from them. Results gather in the public hashes, where
 * a missing key means that nothing was prepared for it. Interruption is checked between columns
 * and layers, so a single long read or sort is not cut short by these checks.
 */
#include "tabs/chart_columns_thread.h"

#include "tabs/plot/graph_drawer.h"

ChartColumnsThread::ChartColumnsThread(QObject* parent, tavrixcore::DataFramePtr df, const QStringList& names,
                                       const QStringList& line_x, const QList<GraphDrawer::ScatterLayer>& scatters,
                                       QSize plot, const QList<std::pair<QString, QString>>& line_layers)
    : TVXThread(parent, {}, QStringLiteral("Could not create graph")),
      _df(std::move(df)),
      _names(names),
      _line_x(line_x),
      _scatter_layers(scatters),
      _plot(plot),
      _line_layers(line_layers) {}

void ChartColumnsThread::_run() {
  run_logging_failure(QStringLiteral("Could not read the chart's columns"), [this] {
    for (const QString& name : _names) {
      raise_if_interrupted();
      columns.insert(name, PlotColumn::read(*_df, name));
    }
    for (const QString& name : _line_x) {
      raise_if_interrupted();
      // For a name that was not among those read, value() hands over a default-constructed column.
      x_orders.insert(name, GraphDrawer::x_order(columns.value(name)));
    }
    // A column the drawing refuses (unknown, texts for sizes) is left to it, with its message.
    const auto column = [this](const QString& name) -> const PlotColumn* {
      // The returned pointer leads into the hash and stays valid because columns gets no more
      // insertions after the first loop.
      const auto it = columns.constFind(name);
      return name.isEmpty() || it == columns.constEnd() ? nullptr : &it.value();
    };
    for (const GraphDrawer::ScatterLayer& layer : _scatter_layers) {
      raise_if_interrupted();
      const PlotColumn* x = column(layer.x);
      const PlotColumn* y = column(layer.y);
      if (!x || !y || (!layer.s.isEmpty() && !column(layer.s)) || (!layer.c.isEmpty() && !column(layer.c))) continue;
      if (auto prep = GraphDrawer::prepare_scatter(*x, *y, column(layer.s), column(layer.c), _plot))
        scatters.insert(layer.key(), std::move(*prep));
    }
    for (const auto& [xn, yn] : _line_layers) {
      raise_if_interrupted();
      const PlotColumn* x = column(xn);
      const PlotColumn* y = column(yn);
      const auto order = x_orders.constFind(xn);
      // The last test prepares a pair of columns that occurs twice only once.
      if (!x || !y || order == x_orders.constEnd() || lines.contains(GraphDrawer::line_key(xn, yn))) continue;
      if (auto prep = GraphDrawer::prepare_line(*x, *y, *order)) lines.insert(GraphDrawer::line_key(xn, yn), *prep);
    }
  });
}
