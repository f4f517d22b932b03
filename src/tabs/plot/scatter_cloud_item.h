#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QScatterSeries>
#include <functional>
#include <memory>
#include <vector>

class QChart;

// The points of a large or sized scatter layer, or a long line, painted as one image over the plot area: the
// chart library makes an item of every marker, which takes seconds for tens of thousands of them, does not show
// markers sized one by one, and strokes a line of thousands of steep segments in a good part of a second. The image is
// drawn on a pool thread each time the plot area or an axis range changes, so the window never waits for it; the last
// image stays until the next arrives. A layer of one colour and size holds all its points and keeps, for each view, one
// per spot of `cell_pixels` that they cover plus the outermost ones (zooming in shows the points there), with markers
// sized to the count. The layer's series (`anchor`) places the points through its axes and carries the layer's
// name, colour and extreme points.
class ScatterCloudItem : public QGraphicsObject {
  Q_OBJECT

 public:
  enum { Type = UserType + 42 };
  struct Points {
    std::vector<QPointF> xy;    // in axis values
    std::vector<QRgb> colours;  // one per point, or none for `colour`
    std::vector<float> sizes;   // diameters in pixels, one per point, or none for `size`
    QColor colour;
    double size = 4;
    QScatterSeries::MarkerShape shape = QScatterSeries::MarkerShapeCircle;
    // Above this many points in view they are reduced per view (0: never), to spots of cell_pixels, the marker
    // then sized to the count from `size`.
    qint64 reduce_above = 0;
    int cell_pixels = 3;
    // A line instead: the points joined in their order by line_pen, as the chart draws a line series, with a dot
    // at each point when line_dots.
    bool line = false;
    QPen line_pen;
    bool line_dots = false;
  };

  ScatterCloudItem(QChart* chart, QAbstractSeries* anchor, Points points);
  ~ScatterCloudItem() override;

  int type() const override { return Type; }
  QRectF boundingRect() const override { return _area; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  qint64 count() const { return static_cast<qint64>(_points->xy.size()); }
  const Points& points() const { return *_points; }
  // The points and marker size of the latest image (before one arrives: all points, the given size).
  qint64 shown() const { return _shown; }
  double marker_size() const { return _marker_size; }
  // Follows the anchor's axes: each range change asks for a new image.
  void watch_axes();
  // Asks for an image of the current view; requests of one event-loop turn make one image.
  void refresh();
  // True once the image of the latest request has arrived.
  bool rendered() const { return _shown_generation == _generation && !_image.isNull(); }

  struct Rendered {
    QImage image;
    qint64 shown = 0;
    double marker_size = 0;
  };
  // The image of an area of `size` pixels showing [x0, x1] by [y0, y1]; safe on any thread.
  static Rendered render(const Points& points, QSize size, double x0, double x1, double y0, double y1);

 signals:
  void image_ready();

 private:
  static void _render_line(const Points& points, const std::function<QPointF(const QPointF&)>& pixel, QImage& image);
  void _start();
  void _take(const Rendered& result, QRectF area, quint64 generation);

  QPointer<QChart> _chart;
  QPointer<QAbstractSeries> _anchor;
  std::shared_ptr<const Points> _points;
  QRectF _area;
  QRectF _image_area;
  QImage _image;
  qint64 _shown = 0;
  double _marker_size = 0;
  quint64 _generation = 0;
  quint64 _shown_generation = 0;
  bool _scheduled = false;
  QList<QMetaObject::Connection> _axis_connections;
};
