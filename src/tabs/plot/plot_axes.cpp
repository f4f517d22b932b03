/*
 * Manages the axes, legend, notes and overlays of one QChart in two stages. While layers are
 * prepared, positions() and use_value_axis() settle what each axis shows and turn columns into
 * coordinates, and the add methods collect series, artists, notes and clouds. redraw() then hands
 * the waiting series to the chart, creates missing axes and fits their ranges, which reset_view()
 * can restore later. clear() removes the content and the axis kinds, so that the next drawing may
 * use other column types.
 */
#include "tabs/plot/plot_axes.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimeZone>
#include <QValueAxis>
#include <QXYSeries>
#include <algorithm>
#include <cmath>
#include <limits>

#include "tabs/plot/plot_style.h"
#include "tabs/plot/scatter_cloud_item.h"
#include "tavrixcore/core_def/errors.h"

namespace {

const char* kind_text(PlotAxes::AxisKind kind) {
  switch (kind) {
    case PlotAxes::AxisKind::DATETIME:
      return "dates";
    case PlotAxes::AxisKind::CATEGORY:
      return "text";
    default:
      return "numbers";
  }
}

PlotAxes::AxisKind kind_of(const PlotColumn& column) {
  switch (column.kind) {
    case PlotColumn::Kind::TEXT:
      return PlotAxes::AxisKind::CATEGORY;
    case PlotColumn::Kind::DATETIME:
      return PlotAxes::AxisKind::DATETIME;
    default:
      return PlotAxes::AxisKind::VALUE;
  }
}

// Widens lo and hi in place. Non-finite values are skipped, so a missing text, placed at NaN by
// positions(), does not affect the range.
void extend(double& lo, double& hi, const QList<QPointF>& points, int axis) {
  for (const QPointF& p : points) {
    const double v = axis == 0 ? p.x() : p.y();
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

}  // namespace

PlotAxes::PlotAxes(QChart* chart) : _chart(chart), _dark(PlotStyle::dark_background()) {
  // The theme comes before any series is added, because switching a chart's theme overwrites the
  // pens and brushes of the series it holds.
  _chart->setTheme(_dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
  _chart->legend()->setVisible(false);
  QObject::connect(_chart, &QChart::plotAreaChanged, _chart, [this](const QRectF&) { _place_artists(); });
}

PlotAxes::~PlotAxes() {
  // The lambda connected in the constructor captures this but has the chart as its context, so it
  // would outlive this object and run on a dangling pointer if the chart lived longer.
  if (_chart) QObject::disconnect(_chart, &QChart::plotAreaChanged, _chart, nullptr);
  // Series still waiting for redraw() have no chart as owner yet and are deleted here.
  for (const Pending& p : _pending) delete p.series;
}

PlotAxes::AxisKind PlotAxes::axis_kind(Qt::Orientation axis) const { return _kinds[_index(axis)]; }

// The first column placed on an axis fixes its kind and every later one must match. After a text
// column on X, a number column on X throws.
void PlotAxes::positions_kind(Qt::Orientation axis, const PlotColumn& column) {
  const int i = _index(axis);
  const AxisKind wanted = kind_of(column);
  if (_kinds[i] == AxisKind::NONE) {
    _kinds[i] = wanted;
  } else if (_kinds[i] != wanted) {
    throw tavrixcore::InvalidInputError(QStringLiteral("Column '%1' holds %2, but the chart's %3 axis shows %4")
                                            .arg(column.name, QLatin1String(kind_text(wanted)),
                                                 QLatin1String(i == 0 ? "X" : "Y"),
                                                 QLatin1String(kind_text(_kinds[i]))));
  }
}

// A text's position is its index in order of first appearance, shared by all layers on that axis.
// "b", "a", "b" give 0, 1, 0; a later layer with "c", "a" gives 2, 1. A missing text becomes NaN
// and takes up no category.
std::vector<double> PlotAxes::positions(Qt::Orientation axis, const PlotColumn& column) {
  const int i = _index(axis);
  positions_kind(axis, column);
  if (!column.is_text()) return column.num;
  std::vector<double> out(static_cast<size_t>(column.size()));
  for (qint64 r = 0; r < column.size(); ++r) {
    if (column.is_null(r)) {
      out[static_cast<size_t>(r)] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const QString& label = column.text[r];
    auto it = _category_pos[i].constFind(label);
    if (it == _category_pos[i].constEnd()) {
      // The list's size is read before the label is appended, which keeps the stored position
      // equal to the label's index in the list.
      it = _category_pos[i].insert(label, static_cast<int>(_categories[i].size()));
      _categories[i].append(label);
    }
    out[static_cast<size_t>(r)] = *it;
  }
  return out;
}

// For axes whose values come from no column of their own. It claims an unused axis for numbers, so
// a text column placed there afterwards is refused.
void PlotAxes::use_value_axis(Qt::Orientation axis, const QString& what) {
  const int i = _index(axis);
  if (_kinds[i] == AxisKind::NONE) _kinds[i] = AxisKind::VALUE;
  if (_kinds[i] != AxisKind::VALUE)
    throw tavrixcore::InvalidInputError(
        QStringLiteral("%1 needs numbers on the %2 axis, but it shows %3")
            .arg(what, QLatin1String(i == 0 ? "X" : "Y"), QLatin1String(kind_text(_kinds[i]))));
}

QColor PlotAxes::next_color() { return PlotStyle::cycle_color(_color_index++); }

// The series stays owned by this object until redraw() passes it to the chart.
void PlotAxes::add_series(QAbstractSeries* series, double zorder, bool labelled) {
  series->setProperty("zorder", zorder);
  _pending.push_back({series, zorder, labelled});
}

void PlotAxes::add_artist(QGraphicsItem* item, const QString& loc) {
  item->setParentItem(_chart);
  item->setZValue(20);
  _artists.append({item, loc});
  _place_artists();
}

void PlotAxes::add_note(const QString& text) { _notes.append(text); }

// When describe is given, the cloud takes over the note that is last at this moment, so its note
// has to be added before the cloud. Each finished image then rewrites that note with the number of
// points shown.
void PlotAxes::add_cloud(ScatterCloudItem* cloud, std::function<QString(qint64 shown)> describe) {
  _clouds.append(cloud);
  if (!describe || _notes.isEmpty()) return;
  const qsizetype at = _notes.size() - 1;
  QObject::connect(cloud, &ScatterCloudItem::image_ready, cloud, [this, at, cloud, describe] {
    if (at >= _notes.size()) return;
    _notes[at] = describe(cloud->shown());
    // Before the first redraw() there is no note item; the changed text waits in the list and is
    // picked up there.
    if (_note_item) _note_item->setText(_notes.join(QLatin1Char('\n')));
  });
}

QList<ScatterCloudItem*> PlotAxes::clouds() const {
  QList<ScatterCloudItem*> out;
  for (const auto& c : _clouds)
    if (c) out << c.data();
  return out;
}

void PlotAxes::set_title(const QString& title) { _chart->setTitle(title); }

void PlotAxes::_make_axis(int index, AxisKind kind) {
  const Qt::Alignment align = index == 0 ? Qt::AlignBottom : Qt::AlignLeft;
  QAbstractAxis* axis = nullptr;
  if (kind == AxisKind::DATETIME) {
    auto* dt = new QDateTimeAxis;
    dt->setFormat(QStringLiteral("yyyy-MM-dd"));
    dt->setTickCount(6);
    axis = dt;
  } else if (kind == AxisKind::CATEGORY) {
    auto* cat = new QCategoryAxis;
    cat->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Label c sits at value c, matching the positions given out by positions(). Labels are taken
    // over once, when the axis is made, so all layers must have asked for their positions before
    // that.
    for (qsizetype c = 0; c < _categories[index].size(); ++c)
      cat->append(_categories[index][c], static_cast<double>(c));
    axis = cat;
  } else {
    axis = new QValueAxis;
  }
  _chart->addAxis(axis, align);
  _axes[index] = axis;
}

// An empty result leaves the choice of digits to the axis. For 1e15 to 2e15, top / span is 2, its
// logarithm rounds up to 1, and adding 3 gives "%.4g". Equal ends have no span to go by and get 15
// digits.
QString value_label_format(double lo, double hi) {
  const double top = std::max(std::fabs(lo), std::fabs(hi));
  // Fixed digits from 1e15 on would print more digits than a double holds: as many significant digits as the
  // span between the ends tells apart, at most 15.
  if (!std::isfinite(top) || top < 1e15) return {};
  const double span = hi - lo;
  const int digits =
      span > 0 && std::isfinite(span) ? std::clamp(static_cast<int>(std::ceil(std::log10(top / span))) + 3, 3, 15) : 15;
  return QStringLiteral("%.%1g").arg(digits);
}

void PlotAxes::redraw() {
  if (!_chart) return;
  // Series added later are painted over earlier ones, so ascending zorder puts the highest on top.
  // The stable sort keeps layers of equal zorder in the order they were added.
  std::stable_sort(_pending.begin(), _pending.end(),
                   [](const Pending& a, const Pending& b) { return a.zorder < b.zorder; });
  for (int i = 0; i < 2; ++i) {
    // The range starts out inverted so that the first finite value sets both ends. It is rebuilt
    // from the series waiting in this call.
    _min[i] = std::numeric_limits<double>::infinity();
    _max[i] = -std::numeric_limits<double>::infinity();
    if (!_axes[i] && !_pending.empty()) _make_axis(i, _kinds[i] == AxisKind::NONE ? AxisKind::VALUE : _kinds[i]);
  }
  for (const Pending& p : _pending) {
    // A series must be in the chart before it can be attached to an axis, and its legend markers
    // exist only from then on.
    _chart->addSeries(p.series);
    if (_axes[0]) p.series->attachAxis(_axes[0]);
    if (_axes[1]) p.series->attachAxis(_axes[1]);
    const bool show = _closing_legend && p.labelled;
    for (QLegendMarker* marker : _chart->legend()->markers(p.series)) marker->setVisible(show);
    for (int i = 0; i < 2; ++i) {
      if (auto* xy = qobject_cast<QXYSeries*>(p.series)) {
        extend(_min[i], _max[i], xy->points(), i);
      } else if (auto* area = qobject_cast<QAreaSeries*>(p.series)) {
        extend(_min[i], _max[i], area->upperSeries()->points(), i);
        if (area->lowerSeries()) extend(_min[i], _max[i], area->lowerSeries()->points(), i);
      }
    }
  }
  bool any_labelled = false;
  for (const Pending& p : _pending) any_labelled = any_labelled || p.labelled;
  _chart->legend()->setVisible(_closing_legend && any_labelled);
  _chart->legend()->setAlignment(Qt::AlignTop);
  // The chart owns these series now; leaving them in the list would make clear() or the destructor
  // delete them a second time.
  _pending.clear();
  if (_axes[0]) _axes[0]->setTitleText(_xlabel);
  if (_axes[1]) _axes[1]->setTitleText(_ylabel);
  _fit_axes();
  if (!_notes.isEmpty()) {
    if (!_note_item) _note_item = new QGraphicsSimpleTextItem(_chart);
    _note_item->setText(_notes.join(QLatin1Char('\n')));
    _note_item->setBrush(_dark ? QColor(Qt::lightGray) : QColor(Qt::darkGray));
    _note_item->setZValue(20);
  }
  _place_artists();
  // Clouds come last, since the axes must exist and have their fitted range by the time they
  // refresh.
  for (const auto& cloud : _clouds) {
    if (!cloud) continue;
    cloud->watch_axes();
    cloud->refresh();
  }
}

void PlotAxes::_fit_axes() {
  for (int i = 0; i < 2; ++i) {
    if (!_axes[i]) continue;
    double lo = _min[i];
    double hi = _max[i];
    // Without a finite point on this axis the range is still infinite, and 0 to 1 stands in.
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
      lo = 0;
      hi = 1;
    }
    if (_kinds[i] == AxisKind::CATEGORY) {
      // All categories stay in view even if the points cover only some of them: three labels give
      // -0.6 to 2.6.
      lo = std::min(lo, 0.0) - 0.6;
      hi = std::max(hi, static_cast<double>(_categories[i].size()) - 1) + 0.6;
    } else {
      // Five percent is added at each end: 0 to 100 becomes -5 to 105. A single value is padded by
      // its own size, so 10 gives 9.5 to 10.5, and a lone 0 gives -0.5 to 0.5; otherwise the range
      // would have no width.
      const double pad = hi > lo ? (hi - lo) * 0.05 : (lo != 0 ? std::abs(lo) * 0.05 : 0.5);
      lo -= pad;
      hi += pad;
    }
    _home_min[i] = lo;
    _home_max[i] = hi;
  }
  reset_view();
}

void PlotAxes::reset_view() {
  for (int i = 0; i < 2; ++i) {
    if (!_axes[i]) continue;
    if (auto* dt = qobject_cast<QDateTimeAxis*>(_axes[i])) {
      dt->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(_home_min[i])),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(_home_max[i])));
    } else if (auto* value = qobject_cast<QValueAxis*>(_axes[i])) {
      value->setRange(_home_min[i], _home_max[i]);
      value->setLabelFormat(value_label_format(_home_min[i], _home_max[i]));
    }
  }
}

// Runs again whenever the plot area changes, because the items are placed in chart coordinates and
// do not follow the plot area by themselves. A loc other than "lower right" means the upper left
// corner.
void PlotAxes::_place_artists() {
  if (!_chart) return;
  const QRectF area = _chart->plotArea();
  for (const Artist& a : _artists) {
    const QRectF box = a.item->boundingRect();
    if (a.loc == QLatin1String("lower right"))
      a.item->setPos(area.right() - box.width() - 8, area.bottom() - box.height() - 8);
    else
      a.item->setPos(area.left() + 8, area.top() + 8);
  }
  if (_note_item) _note_item->setPos(area.left(), _chart->size().height() - _note_item->boundingRect().height() - 4);
}

void PlotAxes::clear() {
  for (const Pending& p : _pending) delete p.series;
  _pending.clear();
  // The list holds guarded pointers, so a cloud that was destroyed elsewhere reads as null and
  // deleting it does nothing.
  for (const auto& cloud : _clouds) delete cloud.data();
  _clouds.clear();
  if (!_chart) return;
  _chart->removeAllSeries();
  for (int i = 0; i < 2; ++i) {
    if (_axes[i]) {
      // removeAxis() gives ownership back to the caller, so the axis has to be deleted here.
      _chart->removeAxis(_axes[i]);
      delete _axes[i];
      _axes[i] = nullptr;
    }
    _kinds[i] = AxisKind::NONE;
    _categories[i].clear();
    _category_pos[i].clear();
  }
  for (const Artist& a : _artists) delete a.item;
  _artists.clear();
  delete _note_item;
  _note_item = nullptr;
  _notes.clear();
  _closing_legend = false;
  _chart->legend()->setVisible(false);
  _chart->setTitle(QString());
}
