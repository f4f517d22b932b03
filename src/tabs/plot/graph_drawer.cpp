/*
 * Turns a list of chart layers into Qt series on one PlotAxes. draw takes over whatever was
 * prepared beforehand (columns, X orders, scatter rows, line points), then walks layer_struct in
 * order and hands each layer to the method for its chart type, which checks the features, asks the
 * axes for positions and adds its series. What was not prepared is computed on the spot, and
 * columns are cached by name across layers. Large lines and scatters are thinned and painted as
 * one image beside their series. Input that these methods refuse throws InvalidInputError, which
 * ends the drawing before the final redraw.
 */
#include "tabs/plot/graph_drawer.h"

#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/app_def.h"
#include "tabs/plot/layer_features.h"
#include "tabs/plot/plot_axes.h"
#include "tabs/plot/plot_style.h"
#include "tabs/plot/point_reduction.h"
#include "tabs/plot/scatter_cloud_item.h"
#include "tabs/plot/scatter_legend_item.h"
#include "tabs/plot/scatter_scales.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/value_text.h"

using tavrixcore::InvalidInputError;
using namespace plot_features;

namespace {

// Bars as one filled outline: for each bar its four corners, from the base line out and back.
QAreaSeries* bar_area(const std::vector<std::pair<double, double>>& bars, double width, bool horizontal,
                      const QColor& c) {
  // The upper line runs through all the corners and the lower one is only the base line walked
  // back, which closes the shape. A bar at 3 of length 5 and width 0.8 gives (2.6, 0), (2.6, 5),
  // (3.4, 5), (3.4, 0); the next bar starts on the base line again.
  auto* upper = new QLineSeries;
  auto* lower = new QLineSeries;
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(bars.size() * 4));
  for (const auto& [pos, len] : bars) {
    const double a = pos - width / 2;
    const double b = pos + width / 2;
    if (horizontal) {
      points << QPointF(0, a) << QPointF(len, a) << QPointF(len, b) << QPointF(0, b);
    } else {
      points << QPointF(a, 0) << QPointF(a, len) << QPointF(b, len) << QPointF(b, 0);
    }
  }
  upper->replace(points);
  // With no bars both lines stay empty, as first and last need at least one point.
  if (!points.isEmpty()) lower->replace({points.last(), points.first()});
  auto* area = new QAreaSeries(upper, lower);
  // QAreaSeries does not own its boundary lines; as its children they are deleted with it.
  upper->setParent(area);
  lower->setParent(area);
  area->setBrush(c);
  area->setPen(QPen(c.darker(115), 0.5));
  return area;
}

// The series of a scatter layer: the points at the given positions in rows, each with its own size and colour
// where those are given.
struct SeriesLook {
  QScatterSeries::MarkerShape shape;
  double size;
  QColor colour;
};

// Two levels of index meet here: on_series picks positions in rows, and rows holds positions in px
// and py. sizes and colours run parallel to rows, not to on_series. With rows {4, 7, 9} and
// on_series {0, 2} the series gets the points of rows 4 and 9, sizes 0 and 2, and configurations
// keyed 0 and 1, since Qt counts the points of the series.
QScatterSeries* scatter_series(const std::vector<double>& px, const std::vector<double>& py,
                               const std::vector<qint64>& rows, const std::vector<size_t>& on_series,
                               const SeriesLook& look, const std::vector<float>* sizes,
                               const std::vector<QRgb>* colours) {
  auto* series = new QScatterSeries;
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(on_series.size()));
  for (size_t k : on_series) {
    const auto r = static_cast<size_t>(rows[k]);
    points.append(QPointF(px[r], py[r]));
  }
  series->replace(points);
  series->setMarkerShape(look.shape);
  series->setMarkerSize(look.size);
  series->setColor(look.colour);
  series->setBorderColor(Qt::transparent);
  if (!sizes && !colours) return series;
  QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> configs;
  configs.reserve(static_cast<qsizetype>(on_series.size()));
  for (qsizetype i = 0; i < static_cast<qsizetype>(on_series.size()); ++i) {
    const size_t k = on_series[static_cast<size_t>(i)];
    QHash<QXYSeries::PointConfiguration, QVariant> config;
    if (sizes) config.insert(QXYSeries::PointConfiguration::Size, static_cast<double>((*sizes)[k]));
    if (colours) config.insert(QXYSeries::PointConfiguration::Color, QColor::fromRgba((*colours)[k]));
    configs.insert(static_cast<int>(i), config);
  }
  series->setPointsConfiguration(configs);
  return series;
}

// Linear interpolation between order statistics.
double quantile(const std::vector<double>& sorted, double q) {
  // For {1, 2, 3, 4} and q = 0.25 the position is 0.75, which gives 1 + (2 - 1) * 0.75 = 1.75. The
  // input must be sorted and not empty, since size() - 1 would wrap around at zero. At q = 1 hi is
  // held at the last element.
  const double pos = q * static_cast<double>(sorted.size() - 1);
  const auto lo = static_cast<size_t>(std::floor(pos));
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - static_cast<double>(lo));
}

QLineSeries* segment(QPointF a, QPointF b, const QPen& pen) {
  auto* s = new QLineSeries;
  s->replace({a, b});
  s->setPen(pen);
  return s;
}

}  // namespace

// Returns row numbers, not values, so that one order can serve several lines over the same X
// column. Empty cells go last and equal values keep their row order: {3, NaN, 1} gives rows 2, 0,
// 1.
std::vector<qint64> GraphDrawer::x_order(const PlotColumn& xc) {
  std::vector<qint64> order(static_cast<size_t>(xc.size()));
  std::iota(order.begin(), order.end(), 0);
  if (xc.is_text()) {
    std::stable_sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
      if (xc.is_null(a) || xc.is_null(b)) return !xc.is_null(a) && xc.is_null(b);
      return xc.text[a] < xc.text[b];
    });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
      const double va = xc.num[static_cast<size_t>(a)];
      const double vb = xc.num[static_cast<size_t>(b)];
      // NaN compares false with everything, which would break the ordering std::stable_sort relies
      // on. Here a number comes before a NaN, and two NaNs count as equal.
      if (std::isnan(va) || std::isnan(vb)) return !std::isnan(va) && std::isnan(vb);
      return va < vb;
    });
  }
  return order;
}

namespace {

// Both columns with their rows in the given order.
std::pair<PlotColumn, PlotColumn> sorted_by_x(const PlotColumn& xc, const PlotColumn& yc,
                                              const std::vector<qint64>& order) {
  // The copies give the results their size and kind, and the loop then overwrites each cell. It
  // reads from the untouched inputs, as sorting within one column would overwrite cells still to
  // be read. order must name each row once, and yc must have as many rows as xc.
  PlotColumn sx = xc;
  PlotColumn sy = yc;
  for (size_t k = 0; k < order.size(); ++k) {
    const auto r = static_cast<size_t>(order[k]);
    if (xc.is_text()) {
      sx.text[static_cast<qsizetype>(k)] = xc.text[static_cast<qsizetype>(r)];
      sx.text_null[k] = xc.text_null[r];
    } else {
      sx.num[k] = xc.num[r];
    }
    if (yc.is_text()) {
      sy.text[static_cast<qsizetype>(k)] = yc.text[static_cast<qsizetype>(r)];
      sy.text_null[k] = yc.text_null[r];
    } else {
      sy.num[k] = yc.num[r];
    }
  }
  return {std::move(sx), std::move(sy)};
}

// The lowest and highest point of each of `steps` steps, in X order: the drawn line keeps every peak.
QList<QPointF> line_peaks(const QList<QPointF>& points, qint64 steps) {
  // The steps split the points by count, not by X distance. Ten points in four steps are cut at 0,
  // 2, 5, 7 and 10, so step sizes differ by one at most. The result holds at most two points for
  // each step.
  const qint64 total = points.size();
  QList<QPointF> kept;
  kept.reserve(steps * 2);
  for (qint64 s = 0; s < steps; ++s) {
    const qint64 a = s * total / steps;
    const qint64 b = (s + 1) * total / steps;
    // With fewer points than steps some steps are empty and add nothing.
    if (a >= b) continue;
    qint64 lo = a;
    qint64 hi = a;
    for (qint64 k = a + 1; k < b; ++k) {
      if (points[k].y() < points[lo].y()) lo = k;
      if (points[k].y() > points[hi].y()) hi = k;
    }
    // The earlier of the two goes first, whichever is the lower, so the line never runs backwards.
    // A step whose lowest and highest point are the same one adds it once.
    kept.append(points[std::min(lo, hi)]);
    if (lo != hi) kept.append(points[std::max(lo, hi)]);
  }
  return kept;
}

}  // namespace

// canvas may be null, and drawing then skips showing it; ax is used without a check and must be
// there.
GraphDrawer::GraphDrawer(tavrixcore::DataFramePtr df, QWidget* canvas, PlotAxes* ax, bool display_legend,
                         const QVariantList& layer_struct)
    : df(std::move(df)), canvas(canvas), ax(ax), display_legend(display_legend), layer_struct(layer_struct) {}

QSize GraphDrawer::_plot_pixels() const {
  // The plot area is laid out only once the canvas shows; until then it is most of the canvas.
  QRectF area = ax->chart() ? ax->chart()->plotArea() : QRectF();
  // An area under 100 pixels either way is taken as not laid out yet.
  if (area.width() >= 100 && area.height() >= 100) return area.size().toSize();
  const QSize whole = canvas ? canvas->size().expandedTo(canvas->sizeHint()) : QSize(800, 600);
  // Without a canvas, 800 by 600 gives 680 by 510. The lower bound of 100 by 100 keeps the later
  // division into cells meaningful for a tiny canvas.
  return (QSizeF(whole) * 0.85).toSize().expandedTo(QSize(100, 100));
}

void GraphDrawer::draw() { draw({}); }

// The four hashes replace what an earlier call left, so prepared data must belong to this drawer's
// layers. A missing entry is no error, since the layer methods then read or compute it. The redraw
// comes after all layers, and the canvas is shown last.
void GraphDrawer::draw(QHash<QString, PlotColumn> columns, QHash<QString, std::vector<qint64>> x_orders,
                       QHash<QString, ScatterPrep> scatters, QHash<QString, LinePrep> lines) {
  timer.start();
  _columns = std::move(columns);
  _x_orders = std::move(x_orders);
  _scatters = std::move(scatters);
  _lines = std::move(lines);
  _draw_graph_layers();
  ax->redraw();
  if (canvas) {
    canvas->update();
    canvas->setVisible(true);
  }
}

// Only the leading entries of a layer name columns: two for plot, bar and barh, one for hist and
// boxplot, four for scatter. Entries after them are features, so the 20 of a histogram's bins=20
// is not taken for a column. Missing or short entries read as empty and are skipped here; drawing
// the layer is what reports them. Each name appears once, in order of first use.
QStringList GraphDrawer::column_names() const {
  QStringList names;
  for (const QVariant& entry : layer_struct) {
    const QVariantList layer = entry.toList();
    const QString kind = layer.value(0).toStringList().value(1);
    int last = 2;
    if (kind == QLatin1String("hist") || kind == QLatin1String("boxplot")) last = 1;
    if (kind == QLatin1String("scatter")) last = 4;
    for (int pos = 1; pos <= last && pos < layer.size(); ++pos) {
      const QString name = layer[pos].toStringList().value(1);
      if (!name.isEmpty() && !names.contains(name)) names << name;
    }
  }
  return names;
}

QList<GraphDrawer::ScatterLayer> GraphDrawer::scatter_layers() const {
  QList<ScatterLayer> out;
  for (const QVariant& entry : layer_struct) {
    const QVariantList layer = entry.toList();
    if (layer.value(0).toStringList().value(1) != QLatin1String("scatter")) continue;
    const auto at = [&](int pos) { return layer.value(pos).toStringList().value(1); };
    // A scatter without a size or colour column has an empty string in that place, which is also
    // what _scatter puts into the key when it looks for the prepared layer.
    out.append(ScatterLayer{at(1), at(2), at(3), at(4)});
  }
  return out;
}

// Works for numeric positions only, because a text column gets its positions from the axes, which
// are not at hand here; nullopt leaves such a layer to _scatter. The colour column may hold text,
// as it does not place a point.
std::optional<GraphDrawer::ScatterPrep> GraphDrawer::prepare_scatter(const PlotColumn& xc, const PlotColumn& yc,
                                                                     const PlotColumn* sc, const PlotColumn* cc,
                                                                     QSize plot) {
  if (xc.is_text() || yc.is_text() || (sc && sc->is_text())) return std::nullopt;
  return _prepare_points(xc.num, yc.num, sc, cc, plot);
}

GraphDrawer::ScatterPrep GraphDrawer::_prepare_points(const std::vector<double>& px, const std::vector<double>& py,
                                                      const PlotColumn* sc, const PlotColumn* cc, QSize plot) {
  ScatterPrep p;
  p.plot = plot;
  // The total counts the rows that can be placed, not the rows of the frame, and it is this number
  // that decides on thinning.
  p.rows = placeable_rows(px, py, sc, cc);
  p.total = static_cast<qint64>(p.rows.size());
  if (p.total > SCATTER_REDUCE_ABOVE) {
    // Only a plain layer keeps its full row list, for thinning again in each view. Sizes and
    // colours are made for the thinned rows alone, so a layer with either must hold exactly those
    // rows or the lists would no longer match.
    if (!sc && !cc) p.all_rows = p.rows;
    // The grid has one cell for each SCATTER_CELL_PIXELS of the plot, and at least one each way,
    // since a plot smaller than a cell would divide to zero.
    p.rows = PointReduction::scatter_rows(px, py, p.rows, std::max(1, plot.width() / SCATTER_CELL_PIXELS),
                                          std::max(1, plot.height() / SCATTER_CELL_PIXELS));
    p.reduced = true;
  }
  // The decision uses the number of rows left after thinning, and _scatter asks the same question
  // with the same number. Both must agree: when painted, the series holds just the outermost
  // points, otherwise on_series runs 0, 1, 2 and so on through all the rows.
  if (_painted_as_image(static_cast<qint64>(p.rows.size()), sc != nullptr)) {
    p.on_series = outermost(px, py, p.rows);
    const std::vector<qint64>& held = p.all_rows.empty() ? p.rows : p.all_rows;
    p.painted.reserve(held.size());
    for (qint64 r : held) p.painted.emplace_back(px[static_cast<size_t>(r)], py[static_cast<size_t>(r)]);
  } else {
    p.on_series.resize(p.rows.size());
    std::iota(p.on_series.begin(), p.on_series.end(), size_t{0});
  }
  return p;
}

QList<std::pair<QString, QString>> GraphDrawer::line_layers() const {
  QList<std::pair<QString, QString>> out;
  for (const QVariant& entry : layer_struct) {
    const QVariantList layer = entry.toList();
    if (layer.value(0).toStringList().value(1) != QLatin1String("plot")) continue;
    out.append({layer.value(1).toStringList().value(1), layer.value(2).toStringList().value(1)});
  }
  return out;
}

// Makes the points as _plot would, but without the axes, so text columns are refused with nullopt.
// order is the result of x_order for xc.
std::optional<GraphDrawer::LinePrep> GraphDrawer::prepare_line(const PlotColumn& xc, const PlotColumn& yc,
                                                               const std::vector<qint64>& order) {
  if (xc.is_text() || yc.is_text()) return std::nullopt;
  LinePrep p;
  p.points.reserve(static_cast<qsizetype>(order.size()));
  for (qint64 r : order) {
    const double vx = xc.num[static_cast<size_t>(r)];
    const double vy = yc.num[static_cast<size_t>(r)];
    if (std::isfinite(vx) && std::isfinite(vy)) p.points.append(QPointF(vx, vy));
  }
  // Counted after points with a missing or infinite coordinate are dropped and before thinning;
  // _plot compares this total with the cap to decide whether the chart needs a note.
  p.total = p.points.size();
  if (p.total > LINE_POINT_CAP) p.points = line_peaks(p.points, LINE_STEPS);
  return p;
}

// Lists the X columns worth sorting ahead. Several lines over one X column give a single name, as
// they share one order.
QStringList GraphDrawer::line_x_names() const {
  QStringList names;
  for (const QVariant& entry : layer_struct) {
    const QVariantList layer = entry.toList();
    const QString x = layer.value(1).toStringList().value(1);
    if (layer.value(0).toStringList().value(1) == QLatin1String("plot") && !x.isEmpty() && !names.contains(x))
      names << x;
  }
  return names;
}

QHash<QString, PlotColumn> GraphDrawer::read_columns(const tavrixcore::DataFrame& df, const QStringList& names) {
  QHash<QString, PlotColumn> out;
  for (const QString& name : names) out.insert(name, PlotColumn::read(df, name));
  return out;
}

// Reads name=value pairs from dict_start_index on. Names are lowercased and a repeated name keeps
// its last value. Values are typed by their text: "True" gives true, "0.5" a double, "1e3" the
// whole number 1000, and anything else stays text with its case kept.
QVariantMap GraphDrawer::_create_graph_dict(const QVariantList& arr_params, int dict_start_index,
                                            std::optional<int> zorder, std::optional<double> alpha) {
  QVariantMap out;
  for (qsizetype i = std::max(dict_start_index, 0); i < arr_params.size(); ++i) {
    const QStringList pair = arr_params[i].toStringList();
    if (pair.size() < 2)
      throw InvalidInputError(QStringLiteral("The feature entry '%1' is not a name=value pair").arg(pair.join(u'=')));
    const QString name = pair[0].toLower();
    const QString value = pair[1];
    const QString lower = value.toLower();
    if (lower == QLatin1String("true")) {
      out.insert(name, true);
      continue;
    }
    if (lower == QLatin1String("false")) {
      out.insert(name, false);
      continue;
    }
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    // "inf" and "nan" parse as numbers too but stay text here, so no feature becomes a non-finite
    // number. Whole values turn into integers only below 9.2e18, which still fits 64 bits; larger
    // ones stay doubles.
    if (ok && std::isfinite(d)) {
      const double whole = std::trunc(d);
      if (whole == d && std::abs(d) < 9.2e18)
        out.insert(name, static_cast<qlonglong>(whole));
      else
        out.insert(name, d);
      continue;
    }
    out.insert(name, value);
  }
  // The defaults go in last and only where the layer did not set the feature itself.
  if (zorder && !out.contains(QStringLiteral("zorder"))) out.insert(QStringLiteral("zorder"), *zorder);
  if (alpha && !out.contains(QStringLiteral("alpha"))) out.insert(QStringLiteral("alpha"), *alpha);
  return out;
}

// A column is read from the frame at its first use and kept under its name, so layers sharing it
// read it once.
const PlotColumn& GraphDrawer::_column(const QString& name) {
  auto it = _columns.find(name);
  if (it == _columns.end()) it = _columns.insert(name, PlotColumn::read(*df, name));
  return *it;
}

// use ends up in the message, which tells the user what the numbers were needed for.
const PlotColumn& GraphDrawer::_numbers(const QString& name, const QString& use) {
  const PlotColumn& column = _column(name);
  if (column.is_text())
    throw InvalidInputError(QStringLiteral("Column '%1' holds text; %2 needs numbers").arg(name, use));
  return column;
}

void GraphDrawer::_draw_graph_layers() {
  QString x_axis;
  QString y_axis;
  bool has_plot = false;
  bool has_hist = false;
  for (qsizetype i = 0; i < layer_struct.size(); ++i) {
    const QVariantList layer = layer_struct[i].toList();
    // Later layers lie on top: the first three get 0, 5 and 10. From the second layer on the
    // default opacity is GRAPH_MULTI_LAYER_ALPHA, while the first is opaque.
    const int zorder = static_cast<int>(5 * i);
    const double alpha = i == 0 ? 1.0 : AppDef::GRAPH_MULTI_LAYER_ALPHA;
    // Stricter than the name lists above: a missing or short entry throws with the layer counted
    // from 1. An entry that is there but empty passes, which is how a scatter says that it has no
    // size or colour column.
    const auto value = [&](qsizetype pos, const char* what) {
      const QStringList pair = pos < layer.size() ? layer[pos].toStringList() : QStringList();
      if (pair.size() < 2)
        throw InvalidInputError(
            QStringLiteral("Layer %1 has no %2 (entry %3)").arg(i + 1).arg(QLatin1String(what)).arg(pos));
      return pair[1];
    };
    const QString kind = value(0, "chart type");
    if (kind == QLatin1String("plot")) {
      x_axis = value(1, "X column");
      y_axis = value(2, "Y column");
      QVariantMap kw = _create_graph_dict(layer, 3, zorder, alpha);
      has_plot = true;
      _plot(x_axis, y_axis, kw);
    } else if (kind == QLatin1String("hist")) {
      x_axis = value(1, "X column");
      QVariantMap kw = _create_graph_dict(layer, 2, zorder, alpha);
      has_hist = true;
      if (!kw.contains(QStringLiteral("rwidth"))) kw.insert(QStringLiteral("rwidth"), AppDef::GRAPH_HIST_R_WIDTH);
      _hist(x_axis, kw);
    } else if (kind == QLatin1String("boxplot")) {
      x_axis = value(1, "X column");
      QVariantMap kw = _create_graph_dict(layer, 2, zorder, std::nullopt);
      // Replaces a vert given by the layer, so the box lies along the horizontal axis.
      kw.insert(QStringLiteral("vert"), false);
      _boxplot(x_axis, kw);
    } else if (kind == QLatin1String("bar") || kind == QLatin1String("barh")) {
      x_axis = value(1, "X column");
      y_axis = value(2, "Y column");
      // Both kinds share _bars, which wants the category column first. For barh that is the Y
      // column, as its categories stand on the vertical axis.
      QVariantMap kw = _create_graph_dict(layer, 3, zorder, alpha);
      if (kind == QLatin1String("bar"))
        _bars(x_axis, y_axis, kw, false);
      else
        _bars(y_axis, x_axis, kw, true);
    } else if (kind == QLatin1String("scatter")) {
      x_axis = value(1, "X column");
      y_axis = value(2, "Y column");
      const QString s = value(3, "size column");
      const QString c = value(4, "colour column");
      QVariantMap kw = _create_graph_dict(layer, 5, zorder, alpha);
      _scatter(x_axis, y_axis, s.isEmpty() ? std::nullopt : std::optional(s),
               c.isEmpty() ? std::nullopt : std::optional(c), kw);
    } else {
      throw InvalidInputError(QStringLiteral("Unknown chart type %1").arg(kind));
    }
  }
  _note_infinities();
  // With several layers the two names would be those of the last one only, so the axes stay
  // without titles.
  if (layer_struct.size() == 1) {
    ax->set_xlabel(x_axis);
    ax->set_ylabel(y_axis);
  }
  if (display_legend && (has_plot || has_hist)) ax->legend();
}

// Runs after the layers because they fill the column cache it counts in. A column used by several
// layers is counted once, and text columns are skipped.
void GraphDrawer::_note_infinities() {
  QStringList left_out;
  for (const QString& name : column_names()) {
    const auto it = _columns.constFind(name);
    if (it == _columns.constEnd() || it->is_text()) continue;
    const auto infinite = std::count_if(it->num.begin(), it->num.end(), [](double v) { return std::isinf(v); });
    if (infinite > 0) left_out << tavrixcore::infinite_left_out(infinite, name, count_text(infinite));
  }
  if (!left_out.isEmpty()) ax->add_note(tavrixcore::finite_figures_note(left_out));
}

// Draws the rows in X order whatever their order in the frame. The points come ready from _lines,
// or are sorted, placed and thinned here by the same cap and steps as in prepare_line.
void GraphDrawer::_plot(const QString& x, const QString& y, QVariantMap kw) {
  check_keys(kw, QStringLiteral("plot"),
             {QStringLiteral("linewidth"), QStringLiteral("linestyle"), QStringLiteral("marker")});
  const PlotColumn& xc = _column(x);
  const PlotColumn& yc = _column(y);
  const QColor c = color(kw, ax->next_color());
  const double alpha = number(kw, QStringLiteral("alpha"), 1.0, 0.0, 1.0);
  const double zorder = number(kw, QStringLiteral("zorder"), 0, -1e300, 1e300);
  const double width = number(kw, QStringLiteral("linewidth"), 1.5, 0.0, 1000.0);
  const QPen pen = line_pen(c, width, text(kw, QStringLiteral("linestyle"), QStringLiteral("-")));
  const bool markers = kw.contains(QStringLiteral("marker"));
  if (markers) marker_shape(text(kw, QStringLiteral("marker"), QStringLiteral("o")));

  QList<QPointF> points;
  qint64 total = 0;
  // A background read may have made the points ready, or sorted the rows at least.
  if (const auto ready = _lines.find(line_key(x, y)); ready != _lines.end() && !xc.is_text() && !yc.is_text()) {
    // Ready points do not go through positions(), so the axes are told the kinds of the two
    // columns separately.
    ax->positions_kind(Qt::Horizontal, xc);
    ax->positions_kind(Qt::Vertical, yc);
    total = ready->total;
    // The points are moved out, leaving the entry empty, so it is erased at once. A second layer
    // with the same columns then builds its own points instead of finding none.
    points = std::move(ready->points);
    _lines.erase(ready);
  } else {
    const auto sorted = _x_orders.constFind(x);
    const auto [sx, sy] = sorted_by_x(xc, yc, sorted != _x_orders.constEnd() ? *sorted : x_order(xc));
    const std::vector<double> px = ax->positions(Qt::Horizontal, sx);
    const std::vector<double> py = ax->positions(Qt::Vertical, sy);
    points.reserve(static_cast<qsizetype>(px.size()));
    for (size_t k = 0; k < px.size(); ++k)
      if (std::isfinite(px[k]) && std::isfinite(py[k])) points.append(QPointF(px[k], py[k]));
    total = points.size();
    if (total > LINE_POINT_CAP) points = line_peaks(points, LINE_STEPS);
  }
  // The step size in the note is rounded up: 10 points in 4 steps give (10 + 3) / 4 = 3, the size
  // of the largest step.
  if (total > LINE_POINT_CAP)
    ax->add_note(
        QStringLiteral("Line of %1 drawn through the lowest and highest of every %2 points (%3 of %4 points)")
            .arg(y, count_text((total + LINE_STEPS - 1) / LINE_STEPS), count_text(points.size()), count_text(total)));
  auto* series = new QLineSeries;
  series->replace(points);
  series->setPen(pen);
  series->setColor(c);
  series->setOpacity(alpha);
  series->setName(kw.contains(QStringLiteral("label")) ? kw.value(QStringLiteral("label")).toString() : y);
  if (markers) {
    series->setPointsVisible(true);
    series->setMarkerSize(6);
  }
  // A long line is painted as one image off the window's thread; its series places it and names it.
  if (points.size() > LINE_IMAGE_ABOVE) {
    ScatterCloudItem::Points painted;
    painted.xy.assign(points.cbegin(), points.cend());
    painted.line = true;
    // Taken from the series after its colour is set, so that image and series agree.
    painted.line_pen = series->pen();
    painted.line_dots = markers;
    _add_cloud(series, std::move(painted), alpha, {});
  }
  ax->add_series(series, zorder, true);
}

// Counts the finite values into equal bins and draws one bar over the middle of each. Without any
// finite value the layer is still added, with no bars.
void GraphDrawer::_hist(const QString& x, QVariantMap kw) {
  check_keys(kw, QStringLiteral("hist"), {QStringLiteral("bins"), QStringLiteral("rwidth")});
  const PlotColumn& xc = _numbers(x, QStringLiteral("a histogram"));
  const QColor c = color(kw, ax->next_color());
  const double alpha = number(kw, QStringLiteral("alpha"), 1.0, 0.0, 1.0);
  const double zorder = number(kw, QStringLiteral("zorder"), 0, -1e300, 1e300);
  const QVariant bins_value = kw.value(QStringLiteral("bins"), 10);
  // The feature reader has already typed the value, so "10.0" arrives as the whole number 10 and
  // passes, while "10.5" is a double and is refused.
  if (bins_value.typeId() != QMetaType::LongLong && bins_value.typeId() != QMetaType::Int)
    throw InvalidInputError(
        QStringLiteral("The feature 'bins' needs a whole number, not '%1'").arg(bins_value.toString()));
  const qlonglong bins = bins_value.toLongLong();
  if (bins < 1 || bins > 100000)
    throw InvalidInputError(QStringLiteral("The feature 'bins' must lie between 1 and 100000, not %1").arg(bins));
  const double rwidth = number(kw, QStringLiteral("rwidth"), AppDef::GRAPH_HIST_R_WIDTH, 0.0, 1.0);

  const std::vector<double> px = ax->positions(Qt::Horizontal, xc);
  ax->use_value_axis(Qt::Vertical, QStringLiteral("A histogram"));
  auto [lo, hi] = finite_range(px);
  std::vector<std::pair<double, double>> bars;
  double step = 1;
  if (std::isfinite(lo)) {
    // A single distinct value would give bins of zero width, so 7 is spread to the range 6.5 to
    // 7.5.
    if (lo == hi) {
      lo -= 0.5;
      hi += 0.5;
    }
    step = (hi - lo) / static_cast<double>(bins);
    std::vector<qint64> counts(static_cast<size_t>(bins), 0);
    for (double v : px) {
      if (!std::isfinite(v)) continue;
      // Bins include their lower edge. From 0 to 10 in 5 bins the step is 2, and the value 10
      // would land in bin 5, so the clamp puts the highest value into the last bin, 4. The bars
      // then stand at 1, 3, 5, 7 and 9.
      auto b = static_cast<qint64>((v - lo) / step);
      counts[static_cast<size_t>(std::clamp<qint64>(b, 0, bins - 1))]++;
    }
    for (qlonglong b = 0; b < bins; ++b)
      bars.emplace_back(lo + step * (static_cast<double>(b) + 0.5),
                        static_cast<double>(counts[static_cast<size_t>(b)]));
  }
  QAreaSeries* area = bar_area(bars, step * rwidth, false, c);
  area->setOpacity(alpha);
  const bool labelled = kw.contains(QStringLiteral("label"));
  area->setName(kw.value(QStringLiteral("label")).toString());
  ax->add_series(area, zorder, labelled);
}

// Draws the box around height 1 from 0.75 to 1.25, built from separate series. {1, 2, 3, 4, 100}
// gives quartiles 2 and 4 and limits of -1 and 7, so 100 becomes an outlier dot and the whiskers
// end at 1 and 4.
void GraphDrawer::_boxplot(const QString& x, QVariantMap kw) {
  check_keys(kw, QStringLiteral("boxplot"), {QStringLiteral("vert")});
  if (kw.value(QStringLiteral("vert")).typeId() != QMetaType::Bool)
    throw InvalidInputError(QStringLiteral("The feature 'vert' needs true or false"));
  const PlotColumn& xc = _numbers(x, QStringLiteral("a box plot"));
  const QColor c = color(kw, ax->dark() ? QColor(Qt::white) : QColor(Qt::black));
  const double alpha = number(kw, QStringLiteral("alpha"), 1.0, 0.0, 1.0);
  const double zorder = number(kw, QStringLiteral("zorder"), 0, -1e300, 1e300);
  const std::vector<double> px = ax->positions(Qt::Horizontal, xc);
  ax->use_value_axis(Qt::Vertical, QStringLiteral("A box plot"));
  std::vector<double> v;
  v.reserve(px.size());
  for (double d : px)
    if (std::isfinite(d)) v.push_back(d);
  // Must come before quantile, which needs at least one value.
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  const double q1 = quantile(v, 0.25);
  const double med = quantile(v, 0.5);
  const double q3 = quantile(v, 0.75);
  const double iqr = q3 - q1;
  // Whiskers start at the quartiles, so they never end inside the box. For {0, 0, 0, 100} the
  // upper quartile is 25 and 100 is an outlier; the whisker stays at 25 though the highest
  // remaining value is 0.
  double lo_w = q1;
  double hi_w = q3;
  QList<QPointF> outliers;
  for (double d : v) {
    if (d < q1 - 1.5 * iqr || d > q3 + 1.5 * iqr) {
      outliers.append(QPointF(d, 1));
      continue;
    }
    lo_w = std::min(lo_w, d);
    hi_w = std::max(hi_w, d);
  }
  const QPen pen(c, 1.5);
  const QString label = kw.value(QStringLiteral("label")).toString();
  auto* upper = new QLineSeries;
  auto* lower = new QLineSeries;
  upper->replace({QPointF(q1, 1.25), QPointF(q3, 1.25)});
  lower->replace({QPointF(q1, 0.75), QPointF(q3, 0.75)});
  auto* box = new QAreaSeries(upper, lower);
  upper->setParent(box);
  lower->setParent(box);
  box->setPen(pen);
  box->setBrush(Qt::NoBrush);
  box->setName(label);
  QList<QAbstractSeries*> parts{box};
  QPen median_pen(PlotStyle::cycle_color(1), 1.5);
  parts << segment({med, 0.75}, {med, 1.25}, median_pen) << segment({lo_w, 1}, {q1, 1}, pen)
        << segment({q3, 1}, {hi_w, 1}, pen) << segment({lo_w, 0.875}, {lo_w, 1.125}, pen)
        << segment({hi_w, 0.875}, {hi_w, 1.125}, pen);
  if (!outliers.isEmpty()) {
    auto* dots = new QScatterSeries;
    dots->replace(outliers);
    dots->setMarkerSize(6);
    dots->setColor(Qt::transparent);
    dots->setBorderColor(c);
    parts << dots;
  }
  // All parts share opacity and order, but only the box can carry the label, which keeps the layer
  // to one legend entry.
  for (QAbstractSeries* s : parts) {
    s->setOpacity(alpha);
    ax->add_series(s, zorder, s == box && kw.contains(QStringLiteral("label")));
  }
}

// The thickness feature is called width for bar and height for barh; the other name is not among
// the keys passed to check_keys. pc and pv stay matched by row, and a row lacking either number is
// left out.
void GraphDrawer::_bars(const QString& cat, const QString& value, QVariantMap kw, bool horizontal) {
  const QString key = horizontal ? QStringLiteral("height") : QStringLiteral("width");
  check_keys(kw, horizontal ? QStringLiteral("barh") : QStringLiteral("bar"), {key});
  const PlotColumn& cc = _column(cat);
  const PlotColumn& vc = _numbers(value, horizontal ? QStringLiteral("bar lengths") : QStringLiteral("bar heights"));
  const QColor c = color(kw, ax->next_color());
  const double alpha = number(kw, QStringLiteral("alpha"), 1.0, 0.0, 1.0);
  const double zorder = number(kw, QStringLiteral("zorder"), 0, -1e300, 1e300);
  double width = number(kw, key, 0.8, 0.0, 1e300);
  const Qt::Orientation cat_axis = horizontal ? Qt::Vertical : Qt::Horizontal;
  const Qt::Orientation value_axis = horizontal ? Qt::Horizontal : Qt::Vertical;
  const std::vector<double> pc = ax->positions(cat_axis, cc);
  const std::vector<double> pv = ax->positions(value_axis, vc);
  // Positions there count milliseconds, so the default 0.8 becomes 69,120,000, or 0.8 of a day.
  // The axis is asked only after positions() has been given the category column.
  if (ax->axis_kind(cat_axis) == PlotAxes::AxisKind::DATETIME) width *= 86400000.0;  // in days on a date axis
  std::vector<std::pair<double, double>> bars;
  bars.reserve(pc.size());
  for (size_t k = 0; k < pc.size(); ++k)
    if (std::isfinite(pc[k]) && std::isfinite(pv[k])) bars.emplace_back(pc[k], pv[k]);
  // The bars form one outline, which must run along the axis in one direction. Bars at the same
  // position are all kept, in row order.
  std::stable_sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QAreaSeries* area = bar_area(bars, width, horizontal, c);
  area->setOpacity(alpha);
  area->setName(kw.value(QStringLiteral("label")).toString());
  ax->add_series(area, zorder, kw.contains(QStringLiteral("label")));
}

// describe_reduced doubles as a switch: empty means the points are final and no further thinning
// is set up. Callers set the series' opacity before this call or not at all, since a later setting
// would make the hidden series show again.
void GraphDrawer::_add_cloud(QAbstractSeries* series, ScatterCloudItem::Points painted, double alpha,
                             const std::function<QString(qint64)>& describe_reduced) {
  // A plain cloud keeps every point and reduces them again for each view.
  if (describe_reduced) {
    painted.reduce_above = SCATTER_REDUCE_ABOVE;
    painted.cell_pixels = SCATTER_CELL_PIXELS;
  }
  auto* item = new ScatterCloudItem(ax->chart(), series, std::move(painted));
  item->setOpacity(alpha);
  ax->add_cloud(item, describe_reduced);
  // The image shows the layer: the series' own drawing would lie under it twice.
  series->setOpacity(0);
}

// Uses the rows chosen by _prepare_points, adds size and colour, and shows the layer either as a
// plain series or as an image with an almost empty series. A colour column and a fixed colour
// exclude each other and throw.
void GraphDrawer::_scatter(const QString& x, const QString& y, const std::optional<QString>& s,
                           const std::optional<QString>& c, QVariantMap kw) {
  check_keys(kw, QStringLiteral("scatter"), {QStringLiteral("marker")});
  const PlotColumn& xc = _column(x);
  const PlotColumn& yc = _column(y);
  const PlotColumn* sc = s ? &_numbers(*s, QStringLiteral("a marker size")) : nullptr;
  const PlotColumn* cc = c ? &_column(*c) : nullptr;
  if (cc && kw.contains(QStringLiteral("color")))
    throw InvalidInputError(
        QStringLiteral("Give either the colour column '%1' or the feature 'color', not both").arg(*c));
  const QColor base = color(kw, ax->next_color());
  const double alpha = number(kw, QStringLiteral("alpha"), 1.0, 0.0, 1.0);
  const double zorder = number(kw, QStringLiteral("zorder"), 0, -1e300, 1e300);
  const QString marker = text(kw, QStringLiteral("marker"), QStringLiteral("o"));
  const QScatterSeries::MarkerShape shape = marker_shape(marker);
  const double plain_size = marker == QLatin1String(".") ? 4 : 8;

  // The heavy part comes prepared from the job that read the columns, or is done here.
  const auto found = _scatters.find(ScatterLayer{x, y, s.value_or(QString()), c.value_or(QString())}.key());
  // These stay empty when prepared rows are found, which is the sign further down to take the
  // positions straight from the numeric columns.
  std::vector<double> px_own, py_own;
  ScatterPrep prep;
  if (found != _scatters.end() && !xc.is_text() && !yc.is_text()) {
    ax->positions_kind(Qt::Horizontal, xc);
    ax->positions_kind(Qt::Vertical, yc);
    prep = std::move(found.value());
    // Erased because its contents were moved out; another layer with the same four columns
    // prepares its own.
    _scatters.erase(found);
  } else {
    px_own = ax->positions(Qt::Horizontal, xc);
    py_own = ax->positions(Qt::Vertical, yc);
    prep = _prepare_points(px_own, py_own, sc, cc, _plot_pixels());
  }
  const std::vector<double>& px = px_own.empty() ? xc.num : px_own;
  const std::vector<double>& py = py_own.empty() ? yc.num : py_own;
  const std::vector<qint64>& rows = prep.rows;
  const qint64 total = prep.total;
  // Holds copies of the names and the total, so it can still be called after this method has
  // returned.
  const auto describe = [y, x, total](qint64 shown) {
    return QStringLiteral(
               "Scatter of %1 against %2 shows %3 of %4 points: one in each spot of %5 pixels that "
               "points in view cover, and the outermost points")
        .arg(y, x, count_text(shown), count_text(total))
        .arg(SCATTER_CELL_PIXELS);
  };
  if (prep.reduced) ax->add_note(describe(static_cast<qint64>(rows.size())));
  // A plain cloud keeps every point and reduces them again for each view.
  const bool plain_reduced = !prep.all_rows.empty();
  const auto shown = static_cast<qint64>(rows.size());
  // Markers shrink as points grow many, sized markers in proportion.
  const double size = PointReduction::marker_size(shown, plain_size);
  // If a plain size of 8 shrank to 4, the scale would be 0.5 and each sized marker would be drawn
  // at half its diameter, keeping the proportions between them.
  const double size_scale = size / plain_size;

  ScatterScales scales(sc, cc);
  // One entry for each element of rows, in the same order; scatter_series and the image both count
  // on this.
  std::vector<QRgb> colours = cc ? scales.colours_of(rows) : std::vector<QRgb>();
  std::vector<float> sizes = sc ? scales.diameters_of(rows, size_scale) : std::vector<float>();

  // Large and sized layers are painted as one image; their series keeps only the outermost points, which fit the
  // axes.
  const bool cloud = _painted_as_image(shown, sc != nullptr);
  // An image layer passes no sizes or colours, as these are moved into the image below.
  QScatterSeries* series = scatter_series(px, py, rows, prep.on_series, {shape, size, base},
                                          sc && !cloud ? &sizes : nullptr, cc && !cloud ? &colours : nullptr);
  if (cloud) {
    ScatterCloudItem::Points painted;
    painted.xy = std::move(prep.painted);
    painted.colours = std::move(colours);
    painted.sizes = std::move(sizes);
    painted.colour = base;
    // An image that thins itself for each view starts from the unshrunk size, because the number
    // of points shown changes with the view.
    painted.size = plain_reduced ? plain_size : size;
    painted.shape = shape;
    _add_cloud(series, std::move(painted), alpha, plain_reduced ? describe : std::function<QString(qint64)>());
  }
  if (!cloud) series->setOpacity(alpha);
  series->setName(kw.value(QStringLiteral("label")).toString());
  ax->add_series(series, zorder, kw.contains(QStringLiteral("label")));
  // The size and colour keys belong to the legend and are left out with it; the layer itself is
  // already in place.
  if (!display_legend) return;
  if (sc)
    ax->add_artist(new ScatterLegendItem(*s, scales.size_legend(base), ax->dark(), 0.6),
                   AppDef::GRAPH_SCATTER_SIZE_LOC);
  if (cc)
    ax->add_artist(new ScatterLegendItem(*c, scales.colour_legend(), ax->dark()), AppDef::GRAPH_SCATTER_COLOR_LOC);
}
