#pragma once

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <array>

#include "foundation/number_format_util.h"
#include "widgets/mini_hist_chart_view.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;

// The toolbar's statistics panel for the selected column: three name/value label pairs, the histogram,
// three more pairs. Each update_stats replaces everything it shows; the panel computes nothing itself.
class MiniHist : public QWidget {
  Q_OBJECT

 public:
  explicit MiniHist(QWidget* parent, MiniHistChartView::ClickHandler on_tvx_click_handler = {});

  // Histogram bins whose samples all lie in the first and last bin are drawn as those two; bins whose samples
  // all lie in the sixth bin as that one. Throws InvalidInputError, before changing anything, for no bins or
  // fewer edges than bins plus one.
  void update_stats(QList<qint64> hist_values, QList<double> bin_edges, qint64 hist_val_total_count, double min_val,
                    double p25_val, double p50_val, double p75_val, double max_val, double avg_val, double std_val,
                    bool is_boolean_field = false);

  QHBoxLayout* horizontalLayout = nullptr;
  QGridLayout* gridLayoutLeft = nullptr;
  QLabel* left1Label = nullptr;
  QLabel* left1ValueLabel = nullptr;
  QLabel* left2Label = nullptr;
  QLabel* left2ValueLabel = nullptr;
  QLabel* left3Label = nullptr;
  QLabel* left3ValueLabel = nullptr;
  MiniHistChartView* tvx_stats_chart_view = nullptr;
  QGridLayout* gridLayoutRight = nullptr;
  QLabel* right1Label = nullptr;
  QLabel* right1ValueLabel = nullptr;
  QLabel* right2Label = nullptr;
  QLabel* right2ValueLabel = nullptr;
  QLabel* right3Label = nullptr;
  QLabel* right3ValueLabel = nullptr;
  NumberFormatUtil tvx_number_format_util{true};

 private:
  using LabelAndValue = QPair<QString, QVariant>;
  // Six pairs: rows 0-2 of the left block, then rows 0-2 of the right block.
  void _update_bucket_labels(const QList<LabelAndValue>& arr_label_and_value);
  QLabel* _make_label(const QString& name, QGridLayout* grid, int row, int column, const QFont& font);
  // One side's grid of three name and value label pairs, "<side>1Label", "<side>1ValueLabel", ... in
  // labels' order.
  QGridLayout* _make_side_grid(const QString& side, const std::array<QLabel**, 6>& labels, const QFont& font);
};
