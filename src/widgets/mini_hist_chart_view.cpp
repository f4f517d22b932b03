/*
 * Draws the bins as one bar series and translates pointer positions back into bin indexes.
 * update_chart stores the lists and rebuilds the series, upright for more than two bins and
 * horizontal otherwise. Both mouse handlers first put the nearest index into current_series_pos,
 * then check it against the stored lists before they read a bin. The press handler passes control
 * to the callback, while the move handler builds the tool tip.
 */
#include "widgets/mini_hist_chart_view.h"

#include <QBarSeries>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QMouseEvent>
#include <QToolTip>
#include <cmath>

#include "foundation/app_def.h"
#include "foundation/app_state.h"

MiniHistChartView::MiniHistChartView(QChart* chart_in, QWidget* parent, ClickHandler on_tvx_click_handler_in)
    : QChartView(chart_in, parent),
      on_tvx_click_handler(std::move(on_tvx_click_handler_in)),
      session_state(&session_state_glbl()) {
  setToolTipDuration(AppDef::M_HIST_TOOL_TIP_DURATION);

  QChart* c = chart();
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHorizontalStretch(0);
  policy.setVerticalStretch(0);
  c->setSizePolicy(policy);
  c->setMaximumSize(AppDef::M_HIST_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
  c->setMinimumSize(AppDef::M_HIST_MIN_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
  c->setAnimationOptions(QChart::AllAnimations);
  c->legend()->hide();
  // The theme is read here, at construction; update_chart leaves the background as it is.
  if (session_state && session_state->is_dark_mode) {
    c->setBackgroundVisible(false);
    c->setBackgroundBrush(QColor(QStringLiteral("transparent")));
  } else {
    c->setBackgroundVisible(true);
    c->setBackgroundBrush(QColor(QStringLiteral("White")));
  }
  c->setMargins(QMargins(0, 0, 0, 0));
  c->setContentsMargins(0, 0, 0, 0);
  c->setWindowFrameMargins(0, 0, 0, 0);
  if (c->layout()) c->layout()->setContentsMargins(0, 0, 0, 0);

  // An empty first series, which update_chart removes and replaces.
  bar_set = new QBarSet(QStringLiteral("TVXBarSet"));
  series = new QBarSeries();
  series->append(bar_set);
  c->addSeries(series);
}

void MiniHistChartView::update_chart(const QList<qint64>& hist_values_in, const QList<double>& bin_edges_in,
                                     qint64 hist_val_total_count_in, double avg_val_in, double std_val_in) {
  hist_values = hist_values_in;
  bin_edges = bin_edges_in;
  hist_val_total_count = hist_val_total_count_in;
  avg_val = avg_val_in;
  std_val = std_val_in;

  QChart* c = chart();
  if (series) {
    // Removing a series hands its ownership back to the caller, so it has to be deleted here, and
    // after the removal.
    c->removeSeries(series);
    delete series;  // deletes its bar set too
  }
  bar_set = new QBarSet(QStringLiteral("TVXBarSet"));
  for (qint64 v : hist_values) bar_set->append(static_cast<qreal>(v));
  if (hist_values.size() > 2)
    series = new QBarSeries();
  else
    series = new QHorizontalBarSeries();
  c->setMaximumSize(AppDef::M_HIST_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
  series->append(bar_set);
  c->addSeries(series);
}

void MiniHistChartView::_store_series_pos(const QPointF& position) {
  const QPointF value = chart()->mapToValue(position);
  // Horizontal bars run along y, so their index is on that axis. QHorizontalBarSeries does not
  // derive from QBarSeries, which makes the cast tell them apart. Bars are centred on whole
  // numbers: 2.4 belongs to bar 2 and 2.6 to bar 3.
  const double coordinate = qobject_cast<QBarSeries*>(series) ? value.x() : value.y();
  // std::rint rounds an exact half to the even neighbour.
  const double rounded = std::rint(coordinate);
  // Converting NaN, infinity or a huge value to int is undefined, so these become -1, which is no
  // bar.
  current_series_pos = std::isfinite(rounded) && std::abs(rounded) < 1e9 ? static_cast<int>(rounded) : -1;
}

bool MiniHistChartView::_pos_is_on_a_bar() const {
  // Before the first update_chart there is one placeholder bin and one edge, so index 0 fails the
  // edge test and no bar is reported.
  return current_series_pos >= 0 && current_series_pos < hist_values.size() &&
         current_series_pos + 1 < bin_edges.size();
}

void MiniHistChartView::mousePressEvent(QMouseEvent* event) {
  if (!on_tvx_click_handler) return;
  // Must come before the callback, which reads the stored index.
  _store_series_pos(event->position());
  if (!_pos_is_on_a_bar()) return;
  on_tvx_click_handler();
}

void MiniHistChartView::mouseMoveEvent(QMouseEvent* event) {
  _store_series_pos(event->position());
  const int index = current_series_pos;
  if (!_pos_is_on_a_bar()) {
    setToolTip(QString());
    QToolTip::hideText();
    return;
  }
  // The last bin includes its upper edge, the others do not: with 11 edges, index 9 gets the "at
  // most" sign. The signs are HTML entities because the tip is rich text.
  const QString upper_sign = index + 2 == bin_edges.size() ? QStringLiteral("&le;") : QStringLiteral("&lt;");
  double share = 50.0;
  // Rounds to one decimal: 1 of 3 samples gives 333.33, then 333, then 33.3. A total of zero skips
  // the division and keeps 50.
  if (hist_val_total_count > 0)
    share = std::rint(static_cast<double>(hist_values[index]) * 100.0 / hist_val_total_count * 10.0) / 10.0;
  const auto fmt = [this](const QVariant& v) { return tvx_number_format_util.format_number(v).toString(); };
  const QString share_text = QString::number(share, 'g', 6);
  const QString count_text = fmt(QVariant::fromValue(hist_values[index]));
  QString text;
  if (hist_values.size() > 2) {
    text = QStringLiteral("<b>&ge;") + fmt(bin_edges[index]) + QStringLiteral("</b> to <b>") + upper_sign +
           fmt(bin_edges[index + 1]) + QStringLiteral("</b> <br><b>") + count_text +
           QStringLiteral("</b> samples, <b>") + share_text + QStringLiteral("%</b> ");
  } else {
    // For two bins the values shown are the outer edges: with edges {0, 1, 4}, bar 0 shows 0 and
    // bar 1 shows 4. A single bin shows its lower edge.
    const double edge = index == 0 ? bin_edges[0] : bin_edges[index + 1];
    text = QStringLiteral("<b>") + fmt(edge) + QStringLiteral("</b> has <b>") + count_text +
           QStringLiteral("</b> samples <b>") + share_text + QStringLiteral("%</b>");
  }
  // Shows the tip at once at the pointer; the two calls after it give the view and the chart the
  // same text for Qt's own hover tips.
  QToolTip::showText(mapToGlobal(event->position().toPoint()), text);
  setToolTip(text);
  chart()->setToolTip(text);
}
