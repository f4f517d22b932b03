#pragma once

#include <QChartView>
#include <QPoint>
#include <QToolBar>
#include <memory>

class PlotAxes;
class QAction;

// The figure and its canvas: a chart view of one chart, 8 by 6 inches at the screen's resolution, with one
// plot area. In pan mode a drag moves the view; in zoom mode a dragged rectangle zooms in.
class ChartCanvas : public QChartView {
  Q_OBJECT

 public:
  enum class Mode { NONE, ZOOM, PAN };

  ChartCanvas(double width_inches, double height_inches, QWidget* parent = nullptr);
  ~ChartCanvas() override;

  PlotAxes* ax() const { return _ax.get(); }
  QSize sizeHint() const override { return _size; }
  void set_mode(Mode mode);
  Mode mode() const { return _mode; }
  // Back to the view of the last drawing.
  void home();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<PlotAxes> _ax;
  QSize _size;
  Mode _mode = Mode::NONE;
  bool _dragging = false;
  QPoint _last;
};

// The navigation tools of a canvas: Home, Zoom, Pan and Save image.
class ChartNavToolbar : public QToolBar {
  Q_OBJECT

 public:
  ChartNavToolbar(ChartCanvas* canvas, QWidget* parent);

  QAction* home_action;
  QAction* zoom_action;
  QAction* pan_action;
  QAction* save_action;

  // Writes the canvas as an image; false when the file could not be written.
  bool save_image(const QString& path);

 private:
  void _on_save();

  ChartCanvas* _canvas;
};
