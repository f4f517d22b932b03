#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "tabs/plot/plot_column.h"
#include "tabs/plot/scatter_cloud_item.h"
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
// it. Columns are read once per draw, in bulk. Long lines are drawn through the peaks of their steps; scatters
// of many points keep one per few-pixel spot they cover plus the outermost ones, with markers that shrink as
// points grow many. Long lines, large scatters and scatters with a size column are painted as one image off the
// window's thread. A note under the chart tells what is shown.
class GraphDrawer {
 public:
  GraphDrawer(tavrixcore::DataFramePtr df, QWidget* canvas, PlotAxes* ax, bool display_legend,
              const QVariantList& layer_struct);

  // The heavy part of a scatter layer over numbers or times, computed from its columns on any thread: the
  // placeable points, reduced to the plot's spots when many, those on the chart series and the painted cloud.
  struct ScatterPrep {
    QSize plot;        // the plot size the reduction was made for
    qint64 total = 0;  // placeable points
    bool reduced = false;
    std::vector<qint64> rows;       // rows drawn, in row order
    std::vector<qint64> all_rows;   // a plain reduced cloud: every placeable row (it reduces again per view)
    std::vector<size_t> on_series;  // positions in rows of the points on the chart series
    std::vector<QPointF> painted;   // the cloud's points (axis values) when painted as one image
  };
  // A line layer over numbers or times made ready on any thread: its points in X order, through the peaks of
  // its steps when long.
  struct LinePrep {
    qint64 total = 0;  // placeable points
    QList<QPointF> points;
  };
  struct ScatterLayer {
    QString x, y, s, c;  // s and c empty for none
    QString key() const { return x + QChar(0) + y + QChar(0) + s + QChar(0) + c; }
  };

  void draw();
  // Draws from columns read beforehand (read_columns), e.g. on another thread, line layers' row orders by X
  // column (x_order) and scatter layers prepared beforehand (prepare_scatter), by ScatterLayer::key().
  void draw(QHash<QString, PlotColumn> columns, QHash<QString, std::vector<qint64>> x_orders = {},
            QHash<QString, ScatterPrep> scatters = {}, QHash<QString, LinePrep> lines = {});
  // The (X, Y) columns of line layers, in order; line_key() names the prepared points of one.
  QList<std::pair<QString, QString>> line_layers() const;
  static QString line_key(const QString& x, const QString& y) { return x + QChar(0) + y; }
  // Line points from columns that are not texts, in `order` (x_order of the X column); nullopt for texts.
  static std::optional<LinePrep> prepare_line(const PlotColumn& xc, const PlotColumn& yc,
                                              const std::vector<qint64>& order);
  // The scatter layers, in order.
  QList<ScatterLayer> scatter_layers() const;
  // A scatter of columns that are not texts, for a plot area of `plot` pixels; safe on any thread. nullopt when
  // an axis column holds texts (their positions depend on the other layers).
  static std::optional<ScatterPrep> prepare_scatter(const PlotColumn& x, const PlotColumn& y, const PlotColumn* s,
                                                    const PlotColumn* c, QSize plot);
  // The plot area's size in pixels, or most of the canvas before it is laid out.
  QSize plot_pixels() const { return _plot_pixels(); }
  // The columns the layers name, each once, in order of first use.
  QStringList column_names() const;
  // The X columns of line layers, each once.
  QStringList line_x_names() const;
  // Row positions in ascending X (missing X last, ties in row order); text sorts by its characters.
  static std::vector<qint64> x_order(const PlotColumn& xc);
  // Reads named columns in bulk; safe on any thread. Throws InvalidInputError naming an unknown column.
  static QHash<QString, PlotColumn> read_columns(const tavrixcore::DataFrame& df, const QStringList& names);

  tavrixcore::DataFramePtr df;
  QPointer<QWidget> canvas;
  PlotAxes* ax;
  bool display_legend;
  QVariantList layer_struct;
  tavrixcore::TVXTimer timer;

  // Lines longer than this are drawn through the lowest and highest point of each of LINE_STEPS steps.
  static constexpr qint64 LINE_POINT_CAP = 20000;
  static constexpr qint64 LINE_STEPS = 2000;
  // Scatters of more points keep one per spot of SCATTER_CELL_PIXELS pixels they cover, and the outermost.
  static constexpr qint64 SCATTER_REDUCE_ABOVE = 20000;
  static constexpr int SCATTER_CELL_PIXELS = 3;
  // Up to this many drawn points a scatter is a chart series; more, or markers of a size column, are painted as
  // one image.
  static constexpr qint64 SCATTER_SERIES_CAP = 2000;
  // Lines of more drawn points are painted as one image.
  static constexpr qint64 LINE_IMAGE_ABOVE = 2000;

 private:
  friend struct GraphDrawerTestAccess;

  // Typed keywords of a layer's feature pairs from dict_start_index on: names lower-cased, "true"/"false" in
  // any case booleans, whole numbers integers, other numbers doubles, any other value the text as written.
  static QVariantMap _create_graph_dict(const QVariantList& arr_params, int dict_start_index,
                                        std::optional<int> zorder = 0, std::optional<double> alpha = 1.0);
  void _draw_graph_layers();
  // The note that the layers left out the infinite values of the number columns they drew.
  void _note_infinities();
  // The plot area's size in pixels, or most of the canvas before it is laid out.
  QSize _plot_pixels() const;

  const PlotColumn& _column(const QString& name);
  const PlotColumn& _numbers(const QString& name, const QString& use);
  void _plot(const QString& x, const QString& y, QVariantMap kw);
  void _hist(const QString& x, QVariantMap kw);
  void _boxplot(const QString& x, QVariantMap kw);
  void _bars(const QString& cat, const QString& value, QVariantMap kw, bool horizontal);
  static bool _painted_as_image(qint64 shown, bool sized) { return shown > SCATTER_SERIES_CAP || sized; }
  static ScatterPrep _prepare_points(const std::vector<double>& px, const std::vector<double>& py, const PlotColumn* sc,
                                     const PlotColumn* cc, QSize plot);
  // Paints a large layer as one image over its series; describe_reduced, when set, notes the view's reduction.
  void _add_cloud(QAbstractSeries* series, ScatterCloudItem::Points painted, double alpha,
                  const std::function<QString(qint64)>& describe_reduced);
  void _scatter(const QString& x, const QString& y, const std::optional<QString>& s, const std::optional<QString>& c,
                QVariantMap kw);

  QHash<QString, PlotColumn> _columns;
  QHash<QString, std::vector<qint64>> _x_orders;
  QHash<QString, ScatterPrep> _scatters;
  QHash<QString, LinePrep> _lines;
};
