/*
 * Lays out a histogram between two grids of labels and refills all of it on each update_stats.
 * That call first validates the bins, then reduces them to two or one when the samples sit in
 * particular bins, and passes the result to the chart view. The number of bins left selects the
 * label layout: statistics for three or more, the two end values for two, a single value for one.
 * _update_bucket_labels then writes six name and value pairs in a fixed order.
 */
#include "widgets/mini_hist.h"

#include <QApplication>
#include <QChart>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "foundation/app_def.h"
#include "tavrixcore/core_def/errors.h"

MiniHist::MiniHist(QWidget* parent, MiniHistChartView::ClickHandler on_tvx_click_handler) : QWidget(parent) {
  QFont font = QApplication::font();
  // Qt reports -1 for a font sized in pixels; the guard leaves such a font alone and never steps
  // down to zero. A 9 point font becomes 8.
  if (font.pointSize() > 1) font.setPointSize(font.pointSize() - 1);

  horizontalLayout = new QHBoxLayout(this);
  horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
  horizontalLayout->setContentsMargins(0, 0, 0, 0);

  gridLayoutLeft = _make_side_grid(
      QStringLiteral("left"),
      {&left1Label, &left1ValueLabel, &left2Label, &left2ValueLabel, &left3Label, &left3ValueLabel}, font);
  horizontalLayout->addLayout(gridLayoutLeft);

  // The view takes ownership of the new chart, and the view itself is a child of this panel.
  tvx_stats_chart_view = new MiniHistChartView(new QChart(), this, std::move(on_tvx_click_handler));
  tvx_stats_chart_view->setMaximumSize(AppDef::M_HIST_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
  tvx_stats_chart_view->setMinimumSize(AppDef::M_HIST_MIN_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
  tvx_stats_chart_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tvx_stats_chart_view->setRenderHint(QPainter::Antialiasing);
  tvx_stats_chart_view->setContentsMargins(0, 0, 0, 0);
  horizontalLayout->addWidget(tvx_stats_chart_view);

  gridLayoutRight = _make_side_grid(
      QStringLiteral("right"),
      {&right1Label, &right1ValueLabel, &right2Label, &right2ValueLabel, &right3Label, &right3ValueLabel}, font);
  horizontalLayout->addLayout(gridLayoutRight);

  setLayout(horizontalLayout);
}

// Takes the addresses of the label members, so creating a label also sets its member: for "left",
// row 0 fills left1Label and left1ValueLabel. The array must therefore alternate name and value,
// row by row.
QGridLayout* MiniHist::_make_side_grid(const QString& side, const std::array<QLabel**, 6>& labels, const QFont& font) {
  auto* grid = new QGridLayout();
  // Capitalises the side's first letter: "left" gives "gridLayoutLeft".
  grid->setObjectName(QStringLiteral("gridLayout") + side.left(1).toUpper() + side.mid(1));
  grid->setSizeConstraint(QLayout::SetFixedSize);
  for (int row = 0; row < 3; ++row) {
    const QString stem = side + QString::number(row + 1);
    *labels[static_cast<size_t>(row) * 2] = _make_label(stem + QStringLiteral("Label"), grid, row, 0, font);
    *labels[static_cast<size_t>(row) * 2 + 1] = _make_label(stem + QStringLiteral("ValueLabel"), grid, row, 1, font);
  }
  return grid;
}

QLabel* MiniHist::_make_label(const QString& name, QGridLayout* grid, int row, int column, const QFont& font) {
  // The panel is the label's parent and owns it; the grid just positions it.
  auto* label = new QLabel(this);
  label->setObjectName(name);
  QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  policy.setHorizontalStretch(0);
  policy.setVerticalStretch(0);
  policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
  label->setSizePolicy(policy);
  label->setFont(font);
  grid->addWidget(label, row, column, 1, 1);
  return label;
}

void MiniHist::update_stats(QList<qint64> hist_values, QList<double> bin_edges, qint64 hist_val_total_count,
                            double min_val, double p25_val, double p50_val, double p75_val, double max_val,
                            double avg_val, double std_val, bool is_boolean_field) {
  if (hist_values.isEmpty())
    throw tavrixcore::InvalidInputError(QStringLiteral("Wrong len for hist_values: %1").arg(hist_values.size()));
  // Bins need one more edge than there are bins: 10 bins need 11 edges. The reductions below index
  // into the edges and rely on this.
  if (bin_edges.size() < hist_values.size() + 1)
    throw tavrixcore::InvalidInputError(QStringLiteral("Wrong len for bin_edges: %1").arg(bin_edges.size()));

  // Counts {40, 0, 0, 60} with a total of 100 become {40, 60}, and edges {0, 1, 2, 3, 4} become
  // {0, 1, 4}. Three edges remain, so two bins still have one edge more than bins. Counts that are
  // all zero with a total of zero match here too.
  if (hist_values.first() + hist_values.last() == hist_val_total_count) {
    hist_values = {hist_values.first(), hist_values.last()};
    bin_edges = {bin_edges[0], bin_edges[1], bin_edges.last()};
  } else if (hist_values.size() > 5 && hist_values[5] == hist_val_total_count) {
    // With edges 2.5, 2.6 up to 3.5 and all samples in the sixth bin, one bin with edges 3.0 and
    // 3.1 remains, and its lower edge is shown as the value.
    hist_values = {hist_values[5]};
    bin_edges = {bin_edges[5], bin_edges[6]};
  }

  // The chart gets the reduced lists, so the bar index it stores refers to these and not to the
  // caller's bins.
  tvx_stats_chart_view->update_chart(hist_values, bin_edges, hist_val_total_count, avg_val, std_val);

  const QString blank = QStringLiteral(" ");
  QList<LabelAndValue> pairs;
  const qsizetype n = hist_values.size();
  if (n >= 3) {
    pairs = {{QStringLiteral("Min"), min_val},
             {QStringLiteral("25%"), p25_val},
             {QStringLiteral("50%"), p50_val},
             {QStringLiteral("75%"), p75_val},
             {QStringLiteral("Max"), max_val}};
    // Places Avg among the sorted statistics. With quartiles 10, 20 and 30, an average of 25 gets
    // position 3, giving Min, 25%, 50%, Avg, 75%, Max. An average of 30 or more stays at 4, before
    // Max, and one below 10 goes to 1, after Min.
    int avg_pos = 4;
    if (avg_val < p25_val)
      avg_pos = 1;
    else if (avg_val < p50_val)
      avg_pos = 2;
    else if (avg_val < p75_val)
      avg_pos = 3;
    pairs.insert(avg_pos, {QStringLiteral("Avg"), avg_val});
    left2Label->setVisible(true);
    left2ValueLabel->setVisible(true);
  } else if (n == 2) {
    // Two bins are drawn as horizontal bars with the second on top, so the last edge labels the
    // upper row and the first edge the lower one.
    const QVariant upper = is_boolean_field ? QVariant(QStringLiteral("True")) : QVariant(bin_edges[2]);
    const QVariant lower = is_boolean_field ? QVariant(QStringLiteral("False")) : QVariant(bin_edges[0]);
    pairs = {{blank, upper}, {blank, blank}, {blank, lower}, {blank, QString()}, {QStringLiteral("Avg"), avg_val},
             {blank, blank}};
    // Hides the middle left row, leaving the outer two beside their bars. The other layouts must
    // show it again, because visibility outlasts the call.
    left2Label->setVisible(false);
    left2ValueLabel->setVisible(false);
  } else {
    QVariant value = bin_edges[0];
    // Splits halfway between 0 and 1, so an edge of 1.0 reads True and 0.0 reads False.
    if (is_boolean_field) value = bin_edges[0] > 0.5 ? QStringLiteral("True") : QStringLiteral("False");
    pairs = {{blank, blank}, {QString(), value}, {blank, blank}, {blank, blank}, {blank, blank}, {blank, blank}};
    left2Label->setVisible(true);
    left2ValueLabel->setVisible(true);
  }
  _update_bucket_labels(pairs);

  // With fewer than three bins the panel's maximum width shrinks to 80 percent.
  if (n >= 3)
    setMaximumSize(AppDef::M_HIST_WITH_LABELS_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);
  else
    setMaximumSize(static_cast<int>(AppDef::M_HIST_WITH_LABELS_MAX_WIDTH / 1.25), AppDef::M_HIST_MIN_MAX_HEIGHT);
}

void MiniHist::_update_bucket_labels(const QList<LabelAndValue>& arr_label_and_value) {
  const QList<QPair<QLabel*, QLabel*>> rows{{left1Label, left1ValueLabel},   {left2Label, left2ValueLabel},
                                            {left3Label, left3ValueLabel},   {right1Label, right1ValueLabel},
                                            {right2Label, right2ValueLabel}, {right3Label, right3ValueLabel}};
  // Stops at the shorter list; labels without a pair would keep their earlier text.
  for (int i = 0; i < rows.size() && i < arr_label_and_value.size(); ++i) {
    const auto& [name, value] = arr_label_and_value[i];
    rows[i].first->setText(name);
    // Numbers stored as double go through the formatter; texts such as "True" or a blank are shown
    // as they are.
    if (value.typeId() == QMetaType::Double)
      rows[i].second->setText(tvx_number_format_util.format_number(value).toString());
    else
      rows[i].second->setText(value.toString());
  }
}
