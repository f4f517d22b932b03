/*
 * Paints a point cloud or a long line into an image away from the window's thread and shows the
 * latest result. refresh() numbers each request and sets a zero timer, _start() captures the view
 * and hands render() to the thread pool, and _take() receives the image back through the
 * application's event loop for paint() to draw. The request number links these steps: it tells
 * late images from current ones and lets rendered() say whether the picture is up to date.
 */
#include "tabs/plot/scatter_cloud_item.h"

#include <QAbstractAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QTimer>
#include <QValueAxis>
#include <cmath>

#include "tabs/plot/point_reduction.h"

namespace {

// The range an axis shows, in the values the points carry (dates as milliseconds).
bool axis_range(const QAbstractAxis* axis, double& lo, double& hi) {
  // An axis of another type leaves lo and hi as the caller set them, so _start() falls back to 0
  // to 1.
  if (const auto* value = qobject_cast<const QValueAxis*>(axis)) {
    lo = value->min();
    hi = value->max();
    return true;
  }
  if (const auto* dt = qobject_cast<const QDateTimeAxis*>(axis)) {
    lo = static_cast<double>(dt->min().toMSecsSinceEpoch());
    hi = static_cast<double>(dt->max().toMSecsSinceEpoch());
    return true;
  }
  return false;
}

// The outline is centred on the origin, with negative y pointing up, so the caller only has to
// translate to the marker's centre.
QPainterPath marker_path(QScatterSeries::MarkerShape shape, double d) {
  QPainterPath path;
  const double r = d / 2;
  switch (shape) {
    case QScatterSeries::MarkerShapeRectangle:
      path.addRect(-r, -r, d, d);
      break;
    case QScatterSeries::MarkerShapeRotatedRectangle:
      path.moveTo(0, -r);
      path.lineTo(r, 0);
      path.lineTo(0, r);
      path.lineTo(-r, 0);
      path.closeSubpath();
      break;
    case QScatterSeries::MarkerShapeTriangle:
      path.moveTo(0, -r);
      path.lineTo(r, r);
      path.lineTo(-r, r);
      path.closeSubpath();
      break;
    case QScatterSeries::MarkerShapeStar:
    case QScatterSeries::MarkerShapePentagon: {
      // A star is a ten-cornered outline whose odd corners sit at 0.45 of the radius; a pentagon
      // uses five corners at full radius. Both start at the top, at -90 degrees.
      const int corners = shape == QScatterSeries::MarkerShapeStar ? 10 : 5;
      for (int k = 0; k < corners; ++k) {
        const double radius = shape == QScatterSeries::MarkerShapeStar && k % 2 ? r * 0.45 : r;
        const double a = -M_PI / 2 + 2 * M_PI * k / corners;
        const QPointF p(radius * std::cos(a), radius * std::sin(a));
        if (k == 0)
          path.moveTo(p);
        else
          path.lineTo(p);
      }
      path.closeSubpath();
      break;
    }
    default:
      path.addEllipse(QPointF(0, 0), r, r);
  }
  return path;
}

// One marker drawn once and stamped for every point of its colour and size.
QImage sprite(QScatterSeries::MarkerShape shape, double d, QRgb colour) {
  // The two extra pixels leave room for antialiased edges: a diameter of 4 gives a 6 by 6 image.
  const int side = static_cast<int>(std::ceil(d)) + 2;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(side / 2.0, side / 2.0);
  p.fillPath(marker_path(shape, d), QColor::fromRgba(colour));
  return image;
}

}  // namespace

// Segment by segment, as the chart draws a solid line: one path of thousands of crossing segments strokes far
// slower. Other styles need the path for their dash pattern.
void ScatterCloudItem::_render_line(const Points& points, const std::function<QPointF(const QPointF&)>& pixel,
                                    QImage& image) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(points.line_pen);
  std::vector<QPointF> at;
  at.reserve(points.xy.size());
  for (const QPointF& v : points.xy) at.push_back(pixel(v));
  if (points.line_pen.style() == Qt::SolidLine) {
    // A single point has no segment, so it shows only if dots are on.
    for (size_t k = 1; k < at.size(); ++k) p.drawLine(at[k - 1], at[k]);
  } else if (!at.empty()) {
    QPainterPath path(at.front());
    for (size_t k = 1; k < at.size(); ++k) path.lineTo(at[k]);
    p.drawPath(path);
  }
  if (!points.line_dots) return;
  // The radius follows the pen: a width of 2 gives dots of radius 3.
  const double r = points.line_pen.width() * 1.5;
  p.setPen(Qt::NoPen);
  p.setBrush(points.line_pen.color());
  for (const QPointF& c : at) p.drawEllipse(c, r, r);
}

// The points sit behind a shared pointer to const data, so a pool job can go on reading them after
// the item is gone. _points must stay declared ahead of _shown and _marker_size, because members
// are initialised in declaration order and both read it.
ScatterCloudItem::ScatterCloudItem(QChart* chart, QAbstractSeries* anchor, Points points)
    : QGraphicsObject(chart),
      _chart(chart),
      _anchor(anchor),
      _points(std::make_shared<const Points>(std::move(points))),
      _shown(count()),
      _marker_size(_points->size) {
  // Over the plot area and the chart's own series, under legends and notes.
  setZValue(9);
  connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF&) { refresh(); });
}

ScatterCloudItem::~ScatterCloudItem() {
  for (const auto& c : _axis_connections) disconnect(c);
}

void ScatterCloudItem::watch_axes() {
  // Dropping the old connections first lets this be called again after the axes are replaced,
  // without one range change asking twice.
  for (const auto& c : _axis_connections) disconnect(c);
  _axis_connections.clear();
  if (!_anchor) return;
  for (QAbstractAxis* axis : _anchor->attachedAxes()) {
    if (auto* value = qobject_cast<QValueAxis*>(axis))
      _axis_connections << connect(value, &QValueAxis::rangeChanged, this, [this](qreal, qreal) { refresh(); });
    else if (auto* dt = qobject_cast<QDateTimeAxis*>(axis))
      _axis_connections << connect(dt, &QDateTimeAxis::rangeChanged, this,
                                   [this](const QDateTime&, const QDateTime&) { refresh(); });
  }
}

void ScatterCloudItem::refresh() {
  // Counted before the early return, so rendered() turns false at once and the timer already
  // pending picks up the newest number.
  ++_generation;
  if (_scheduled) return;
  _scheduled = true;
  // Runs when control returns to the event loop, so changing both axes and the plot area in one go
  // starts one job. With the item as context, the timer does nothing once the item is destroyed.
  QTimer::singleShot(0, this, [this] {
    _scheduled = false;
    _start();
  });
}

void ScatterCloudItem::_start() {
  if (!_chart || !_anchor) return;
  double x0 = 0;
  double x1 = 1;
  double y0 = 0;
  double y1 = 1;
  for (QAbstractAxis* axis : _anchor->attachedAxes()) {
    if (axis->orientation() == Qt::Horizontal)
      axis_range(axis, x0, x1);
    else
      axis_range(axis, y0, y1);
  }
  const QRectF area = _chart->plotArea();
  // Too small an area starts no job, and the previous image stays.
  if (area.width() < 1 || area.height() < 1) return;
  const quint64 generation = _generation;
  const QSize size(static_cast<int>(std::ceil(area.width())), static_cast<int>(std::ceil(area.height())));
  // The job gets copies of the view and its own hold on the points, and does not touch the item
  // from the pool thread. The guarded pointer is tested later, back on the application's thread,
  // where the item may have been deleted meanwhile.
  QPointer<ScatterCloudItem> self(this);
  std::shared_ptr<const Points> points = _points;
  QThreadPool::globalInstance()->start([self, points, size, x0, x1, y0, y1, area, generation] {
    Rendered result = render(*points, size, x0, x1, y0, y1);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result = std::move(result), area, generation] {
          if (self) self->_take(result, area, generation);
        },
        Qt::QueuedConnection);
  });
}

void ScatterCloudItem::_take(const Rendered& result, QRectF area, quint64 generation) {
  // An image of an older view is still better than none; a newer one replaces it.
  if (generation < _shown_generation) return;
  // Must come before _area changes, since boundingRect() returns it and the scene has to learn of
  // the change beforehand.
  prepareGeometryChange();
  _image = result.image;
  _shown = result.shown;
  _marker_size = result.marker_size;
  _image_area = area;
  _area = area;
  _shown_generation = generation;
  update();
  // An image of an older request is shown but not announced.
  if (rendered()) emit image_ready();
}

void ScatterCloudItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (_image.isNull()) return;
  painter->drawImage(_image_area.topLeft(), _image);
}

// Works from its arguments alone and reads no item state, which is what lets it run on a pool
// thread.
ScatterCloudItem::Rendered ScatterCloudItem::render(const Points& points, QSize size, double x0, double x1, double y0,
                                                    double y1) {
  Rendered out;
  out.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  out.image.fill(Qt::transparent);
  out.marker_size = points.size;
  // An empty, reversed or NaN range yields a transparent image with no points shown, and avoids
  // dividing by zero below.
  if (!(x1 > x0) || !(y1 > y0) || size.isEmpty()) return out;
  const double sx = size.width() / (x1 - x0);
  const double sy = size.height() / (y1 - y0);
  // Image rows count downwards, so Y is flipped: in an image 200 pixels high showing 0 to 10, the
  // value 2.5 lands at row 150.
  const auto pixel = [&](const QPointF& v) { return QPointF((v.x() - x0) * sx, size.height() - (v.y() - y0) * sy); };
  if (points.line) {
    _render_line(points, pixel, out.image);
    out.shown = static_cast<qint64>(points.xy.size());
    return out;
  }
  // The points to paint: every one, or those in view reduced to what the view's pixels can show.
  std::vector<qint64> drawn;
  double fixed = points.size;
  if (points.reduce_above > 0) {
    std::vector<double> px;
    std::vector<double> py;
    px.reserve(points.xy.size());
    py.reserve(points.xy.size());
    std::vector<qint64> in_view;
    for (size_t k = 0; k < points.xy.size(); ++k) {
      // Pixel positions are stored for points out of view too, so that the indexes in in_view fit
      // px and py as well as xy.
      const QPointF p = pixel(points.xy[k]);
      px.push_back(p.x());
      py.push_back(p.y());
      // A NaN fails these tests, which keeps the candidates finite as scatter_rows() requires.
      if (p.x() >= 0 && p.y() >= 0 && p.x() <= size.width() && p.y() <= size.height())
        in_view.push_back(static_cast<qint64>(k));
    }
    if (static_cast<qint64>(in_view.size()) > points.reduce_above) {
      // The grid follows the image size: 600 pixels at 3 per cell make 200 columns.
      const int cell = std::max(points.cell_pixels, 1);
      drawn = PointReduction::scatter_rows(px, py, in_view, std::max(1, size.width() / cell),
                                           std::max(1, size.height() / cell));
    } else {
      drawn = std::move(in_view);
    }
    // Sized from the points left to draw, not from the whole layer, so markers can grow back as
    // the user zooms in.
    fixed = PointReduction::marker_size(static_cast<qint64>(drawn.size()), points.size);
  } else {
    drawn.resize(points.xy.size());
    for (size_t k = 0; k < drawn.size(); ++k) drawn[k] = static_cast<qint64>(k);
  }
  out.marker_size = fixed;
  QPainter p(&out.image);
  QHash<quint64, QImage> sprites;
  const QRgb base = points.colour.rgba();
  const bool colours = !points.colours.empty();
  const bool sizes = !points.sizes.empty();
  for (qint64 i : drawn) {
    const auto k = static_cast<size_t>(i);
    const QPointF at = pixel(points.xy[k]);
    const double px = at.x();
    const double py = at.y();
    const double d = sizes ? points.sizes[k] : fixed;
    // The margin of one diameter keeps markers whose centre lies just outside but whose edge
    // reaches into the image.
    if (px < -d || py < -d || px > size.width() + d || py > size.height() + d) continue;
    ++out.shown;
    const QRgb rgb = colours ? points.colours[k] : base;
    // Sizes are kept to a quarter pixel, which is finer than antialiasing shows.
    const auto quarter = static_cast<quint64>(std::lround(d * 4));
    // The colour sits above the low 20 bits, which hold the size in quarter pixels: a diameter of
    // 4.1 becomes 16 and shares the sprite drawn at 4.0.
    const quint64 key = (quint64(rgb) << 20) | quarter;
    auto it = sprites.find(key);
    if (it == sprites.end()) it = sprites.insert(key, sprite(points.shape, quarter / 4.0, rgb));
    // Uses the sprite's own size, which includes its border, so that the marker's centre falls on
    // the point.
    p.drawImage(QPointF(px - it->width() / 2.0, py - it->height() / 2.0), *it);
  }
  return out;
}
