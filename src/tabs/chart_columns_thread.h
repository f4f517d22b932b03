#pragma once

#include <QHash>
#include <QStringList>
#include <vector>

#include "foundation/tvx_thread.h"
#include "tabs/plot/graph_drawer.h"
#include "tabs/plot/plot_column.h"
#include "tavrixcore/frame/data_frame.h"

// Reads the columns a chart draws from, in bulk, off the window's thread: a large worksheet's columns come
// from the engine. A failure ends the job with the error's text.
class ChartColumnsThread : public TVXThread {
  Q_OBJECT

 public:
  // line_x: columns whose rows are also sorted by value for line layers; scatters: layers whose points are
  // also reduced and made ready for a plot area of `plot` pixels; line_layers: (X, Y) of lines made ready.
  ChartColumnsThread(QObject* parent, tavrixcore::DataFramePtr df, const QStringList& names,
                     const QStringList& line_x = {}, const QList<GraphDrawer::ScatterLayer>& scatters = {},
                     QSize plot = {}, const QList<std::pair<QString, QString>>& line_layers = {});

  QHash<QString, PlotColumn> columns;
  QHash<QString, std::vector<qint64>> x_orders;
  QHash<QString, GraphDrawer::ScatterPrep> scatters;  // by GraphDrawer::ScatterLayer::key()
  QHash<QString, GraphDrawer::LinePrep> lines;        // by GraphDrawer::line_key()

 protected:
  void _run() override;

 private:
  tavrixcore::DataFramePtr _df;
  QStringList _names;
  QStringList _line_x;
  QList<GraphDrawer::ScatterLayer> _scatter_layers;
  QSize _plot;
  QList<std::pair<QString, QString>> _line_layers;
};
