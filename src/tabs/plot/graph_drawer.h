#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <optional>

#include "tabs/plot/plot_column.h"
#include "tavrixcore/core_def/tvx_timer.h"
#include "tavrixcore/frame/data_frame.h"

class PlotAxes;

// Draws a layer structure on one plot area: every layer in list order, each from named columns of df, then
// axis labels and legends. A layer is a list of [name, value] text pairs: "type" (plot, hist, boxplot, bar,
// barh or scatter), "x", then "y" for plot, bar, barh and scatter, then "s" and "c" (size and colour columns,
// empty for none) for scatter; the pairs after them are the layer's "feature=value" keywords.
//
// Keywords of every kind: label, color, alpha, zorder; plot also linewidth, linestyle, marker; hist bins,
// rwidth; boxplot vert (always drawn lying); bar width; barh height; scatter marker. Anything else, a value of
// the wrong kind, an unknown column or a text column where numbers are needed throws InvalidInputError naming
// it. Columns are read once per draw, in bulk. Long lines and large sized or coloured scatters are drawn from
// part of their points, which a note under the chart tells.
class GraphDrawer {
 public:
  GraphDrawer(tavrixcore::DataFramePtr df, QWidget* canvas, PlotAxes* ax, bool display_legend,
              const QVariantList& layer_struct);

  void draw();

  tavrixcore::DataFramePtr df;
  QPointer<QWidget> canvas;
  PlotAxes* ax;
  bool display_legend;
  QVariantList layer_struct;
  tavrixcore::TVXTimer timer;

  // Lines longer than this are drawn through the lowest and highest point of each of LINE_STEPS steps.
  static constexpr qint64 LINE_POINT_CAP = 20000;
  static constexpr qint64 LINE_STEPS = 4000;
  // Scatters with per-point sizes or colours are drawn from every k-th row above this many points.
  static constexpr qint64 SCATTER_POINT_CAP = 10000;
  static constexpr qint64 SCATTER_PLAIN_POINT_CAP = 50000;

 private:
  friend struct GraphDrawerTestAccess;

  // Typed keywords of a layer's feature pairs from dict_start_index on: names lower-cased, "true"/"false" in
  // any case booleans, whole numbers integers, other numbers doubles, any other value the text as written.
  static QVariantMap _create_graph_dict(const QVariantList& arr_params, int dict_start_index,
                                        std::optional<int> zorder = 0, std::optional<double> alpha = 1.0);
  void _draw_graph_layers();

  const PlotColumn& _column(const QString& name);
  const PlotColumn& _numbers(const QString& name, const QString& use);
  void _plot(const QString& x, const QString& y, QVariantMap kw);
  void _hist(const QString& x, QVariantMap kw);
  void _boxplot(const QString& x, QVariantMap kw);
  void _bars(const QString& cat, const QString& value, QVariantMap kw, bool horizontal);
  void _scatter(const QString& x, const QString& y, const std::optional<QString>& s, const std::optional<QString>& c,
                QVariantMap kw);

  QHash<QString, PlotColumn> _columns;
};
