#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "tabs/plot/plot_column.h"

class QAbstractAxis;
class QAbstractSeries;
class QChart;
class QGraphicsItem;
class QGraphicsSimpleTextItem;
class ScatterCloudItem;

// The printf format of a value axis's tick labels over lo..hi: empty (the axis's own) below 1e15, else as many
// significant digits as tell the ticks apart, so no label prints a double's binary noise.
QString value_label_format(double lo, double hi);

// The one plot area of a chart: shared X and Y axes, layers of series stacked by their order number, scatter
// legends, notes and the closing legend. Series are collected while the layers are drawn and placed on the
// chart by redraw(), lowest order number first (equal numbers keep their drawing order).
class PlotAxes {
 public:
  enum class AxisKind { NONE, VALUE, DATETIME, CATEGORY };

  explicit PlotAxes(QChart* chart);
  ~PlotAxes();
  PlotAxes(const PlotAxes&) = delete;
  PlotAxes& operator=(const PlotAxes&) = delete;

  QChart* chart() const { return _chart; }
  bool dark() const { return _dark; }

  // Positions of a column's values along X or Y. The first column placed on an axis fixes its kind: numbers a
  // value axis, dates a date axis, texts a category axis whose categories take the positions 0, 1, 2, ... in
  // order of appearance. Throws InvalidInputError naming the column when it does not fit the axis.
  std::vector<double> positions(Qt::Orientation axis, const PlotColumn& column);
  // The axis check of positions() alone, for a column of numbers or times whose positions are its values.
  void positions_kind(Qt::Orientation axis, const PlotColumn& column);
  // Fixes an axis as a value axis (a histogram's counts, a box plot's positions).
  void use_value_axis(Qt::Orientation axis, const QString& what);
  AxisKind axis_kind(Qt::Orientation axis) const;

  // The next colour of the default colour cycle.
  QColor next_color();

  void add_series(QAbstractSeries* series, double zorder, bool labelled);
  // A chart item (a scatter legend) kept at a corner of the plot area: "lower right" or "upper left".
  void add_artist(QGraphicsItem* item, const QString& loc);
  // The painted image of a scatter or long line layer; redraw() has it follow the axes of its series. With describe,
  // the last note added is its note, rewritten from the count of points each image shows.
  void add_cloud(ScatterCloudItem* cloud, std::function<QString(qint64 shown)> describe = {});
  QList<ScatterCloudItem*> clouds() const;
  // A line of text shown under the plot area, e.g. that a layer was drawn from part of its points.
  void add_note(const QString& text);
  QStringList notes() const { return _notes; }

  // The closing legend: lists the labelled series.
  void legend() { _closing_legend = true; }
  bool closing_legend() const { return _closing_legend; }

  void set_title(const QString& title);
  void set_xlabel(const QString& label) { _xlabel = label; }
  void set_ylabel(const QString& label) { _ylabel = label; }
  QString xlabel() const { return _xlabel; }
  QString ylabel() const { return _ylabel; }
  QAbstractAxis* x_axis() const { return _axes[0]; }
  QAbstractAxis* y_axis() const { return _axes[1]; }

  // Places the collected series and items on the chart and fits the axes to the data.
  void redraw();
  // Back to the ranges of the last redraw.
  void reset_view();
  // Removes everything drawn.
  void clear();

 private:
  struct Pending {
    QAbstractSeries* series;
    double zorder;
    bool labelled;
  };
  struct Artist {
    QGraphicsItem* item;
    QString loc;
  };
  static int _index(Qt::Orientation axis) { return axis == Qt::Horizontal ? 0 : 1; }
  void _make_axis(int index, AxisKind kind);
  void _place_artists();
  void _fit_axes();

  QPointer<QChart> _chart;
  bool _dark = false;
  AxisKind _kinds[2] = {AxisKind::NONE, AxisKind::NONE};
  QAbstractAxis* _axes[2] = {nullptr, nullptr};
  QStringList _categories[2];
  QHash<QString, int> _category_pos[2];
  double _min[2] = {0, 0};
  double _max[2] = {0, 0};
  double _home_min[2] = {0, 0};
  double _home_max[2] = {0, 0};
  int _color_index = 0;
  std::vector<Pending> _pending;
  QList<Artist> _artists;
  QList<QPointer<ScatterCloudItem>> _clouds;
  QStringList _notes;
  QGraphicsSimpleTextItem* _note_item = nullptr;
  bool _closing_legend = false;
  QString _xlabel;
  QString _ylabel;
};
