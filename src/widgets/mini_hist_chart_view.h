#pragma once

#include <QBarSet>
#include <QChartView>
#include <QList>
#include <QPointer>
#include <functional>

#include "foundation/number_format_util.h"

class AppState;
class QAbstractBarSeries;

// A column's histogram as a tiny bar chart without axes, legend or margins. Moving the pointer shows the
// bin under it in a tool tip; a press on a bar stores its index in current_series_pos and calls the click
// handler, which reads series, current_series_pos and bin_edges back. A press beside the bars calls nothing.
class MiniHistChartView : public QChartView {
  Q_OBJECT

 public:
  using ClickHandler = std::function<void()>;

  MiniHistChartView(QChart* chart, QWidget* parent, ClickHandler on_tvx_click_handler);

  void update_chart(const QList<qint64>& hist_values, const QList<double>& bin_edges, qint64 hist_val_total_count,
                    double avg_val, double std_val);

  QList<qint64> hist_values{-1};
  QList<double> bin_edges{-1};
  qint64 hist_val_total_count = -1;
  double avg_val = -1.0;
  double std_val = -1.0;
  ClickHandler on_tvx_click_handler;
  AppState* session_state = nullptr;
  int current_series_pos = 0;
  // Owned by the chart through the series.
  QBarSet* bar_set = nullptr;
  QAbstractBarSeries* series = nullptr;
  NumberFormatUtil tvx_number_format_util;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void _store_series_pos(const QPointF& position);
  // True when current_series_pos names a bar whose two edges exist.
  bool _pos_is_on_a_bar() const;
};
