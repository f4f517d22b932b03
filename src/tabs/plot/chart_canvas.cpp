/*
 * Shows one chart whose mouse handling depends on a mode, with a toolbar that sets this mode. The
 * toolbar's Zoom and Pan actions call set_mode, and the canvas's mouse handlers then either scroll
 * the chart themselves or leave the event to QChartView.
 */
#include "tabs/plot/chart_canvas.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include "tabs/plot/plot_axes.h"

// The view owns the chart it is made with (a chart set later would leave the view's own one behind).
ChartCanvas::ChartCanvas(double width_inches, double height_inches, QWidget* parent) : QChartView(new QChart, parent) {
  QChart* chart = this->chart();
  setRenderHint(QPainter::Antialiasing);
  _ax = std::make_unique<PlotAxes>(chart);
  // Inches become pixels by the widget's logical resolution: 8 inches at 96 dots per inch give
  // 768.
  _size = QSize(static_cast<int>(width_inches * logicalDpiX()), static_cast<int>(height_inches * logicalDpiY()));
}

// The axes work on the chart that the base view owns, so they go first. The destructor stands here
// because unique_ptr needs the complete PlotAxes type, which the header only declares.
ChartCanvas::~ChartCanvas() { _ax.reset(); }

void ChartCanvas::set_mode(Mode mode) {
  _mode = mode;
  setRubberBand(mode == Mode::ZOOM ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);
  setCursor(mode == Mode::PAN ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void ChartCanvas::home() {
  // zoomReset takes back zooms; a view that was only scrolled has none to take back, so the axes
  // are reset as well.
  chart()->zoomReset();
  _ax->reset_view();
}

void ChartCanvas::mousePressEvent(QMouseEvent* event) {
  if (_mode == Mode::PAN && event->button() == Qt::LeftButton) {
    _dragging = true;
    _last = event->position().toPoint();
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void ChartCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (_dragging) {
    const QPoint now = event->position().toPoint();
    // Dragging 10 pixels right scrolls by -10, so the content follows the mouse. The vertical
    // difference is the other way round because widget pixels count downwards while scroll counts
    // upwards.
    chart()->scroll(_last.x() - now.x(), now.y() - _last.y());
    _last = now;
    event->accept();
    return;
  }
  QChartView::mouseMoveEvent(event);
}

void ChartCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // The drag flag is tested rather than the mode, so a drag ends properly even if the mode changed
  // meanwhile.
  if (_dragging) {
    _dragging = false;
    event->accept();
    return;
  }
  // A right click in zoom mode would zoom out a step; Home is the way back.
  if (_mode == Mode::ZOOM && event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

ChartNavToolbar::ChartNavToolbar(ChartCanvas* canvas, QWidget* parent)
    : QToolBar(QStringLiteral("Chart navigation"), parent), _canvas(canvas) {
  setObjectName(QStringLiteral("chart_navigation"));
  home_action = addAction(QStringLiteral("Home"), this, [this] { _canvas->home(); });
  home_action->setToolTip(QStringLiteral("Reset the original view"));
  zoom_action = addAction(QStringLiteral("Zoom"));
  zoom_action->setCheckable(true);
  zoom_action->setToolTip(QStringLiteral("Zoom to a dragged rectangle"));
  pan_action = addAction(QStringLiteral("Pan"));
  pan_action->setCheckable(true);
  pan_action->setToolTip(QStringLiteral("Move the view with the mouse"));
  save_action = addAction(QStringLiteral("Save image"), this, [this] { _on_save(); });
  save_action->setToolTip(QStringLiteral("Save the chart as an image"));
  // Zoom and Pan exclude each other. Checking Zoom while Pan is on unchecks Pan, whose handler
  // sees Zoom checked and sets ZOOM; this handler then sets ZOOM again. The off branch unchecks
  // nothing, so the two don't loop.
  connect(zoom_action, &QAction::toggled, this, [this](bool on) {
    if (on) pan_action->setChecked(false);
    _canvas->set_mode(on ? ChartCanvas::Mode::ZOOM
                         : (pan_action->isChecked() ? ChartCanvas::Mode::PAN : ChartCanvas::Mode::NONE));
  });
  connect(pan_action, &QAction::toggled, this, [this](bool on) {
    if (on) zoom_action->setChecked(false);
    _canvas->set_mode(on ? ChartCanvas::Mode::PAN
                         : (zoom_action->isChecked() ? ChartCanvas::Mode::ZOOM : ChartCanvas::Mode::NONE));
  });
}

bool ChartNavToolbar::save_image(const QString& path) { return _canvas->grab().save(path); }

void ChartNavToolbar::_on_save() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save image"), QString(),
                                                    QStringLiteral("PNG image (*.png);;JPEG image (*.jpg)"));
  if (path.isEmpty()) return;
  if (!save_image(path))
    QMessageBox::warning(this, QStringLiteral("Save image"),
                         QStringLiteral("Could not write the image to %1").arg(path));
}
