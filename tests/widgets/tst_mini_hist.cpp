/*
 * Checks the small histogram panel and the chart view inside it. The panel turns a histogram and
 * its summary figures into twelve labels and passes the bars on to the view; the view turns mouse
 * positions into a bar index, a tool tip and, on a press, a call of the handler. Histograms whose
 * values lie only at the ends, or in the single middle bin of ten, are folded to two or one
 * horizontal bars, which changes the labels and the width too. Mouse tests must wait until the
 * window is exposed before they map bar positions to pixels.
 */
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "foundation/app_state.h"
#include "tavrixcore/core_def/errors.h"
#include "widgets/mini_hist.h"
#include "widgets/mini_hist_chart_view.h"

namespace {

// count is the number of edges, one more than the bins: ten bins need edges_from(0, 1, 11), which
// gives 0 to 10.
QList<double> edges_from(double start, double step, int count) {
  QList<double> out;
  for (int i = 0; i < count; ++i) out << start + step * i;
  return out;
}

// The twelve label texts, left block then right block, name before value.
QStringList label_texts(const MiniHist& panel) {
  QStringList out;
  // The expected lists in update_stats_data depend on this order.
  for (const QLabel* l : {panel.left1Label, panel.left1ValueLabel, panel.left2Label, panel.left2ValueLabel,
                          panel.left3Label, panel.left3ValueLabel, panel.right1Label, panel.right1ValueLabel,
                          panel.right2Label, panel.right2ValueLabel, panel.right3Label, panel.right3ValueLabel})
    out << l->text();
  return out;
}

// Sends a pointer event to the view's drawing area at a chart position given in bar units.
void send_mouse(MiniHistChartView& view, QEvent::Type type, const QPointF& value) {
  // The result depends on the chart's current size and axes, so the view must be laid out and
  // filled first.
  const QPointF pos = view.chart()->mapToPosition(value, view.series);
  // A move carries no button, a press the left one, as with a real mouse.
  QMouseEvent ev(type, pos, view.viewport()->mapToGlobal(pos),
                 type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                 type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  // Mouse events of a scroll area arrive at its viewport, not at the view itself. sendEvent
  // delivers at once, so callers can check the result on the next line.
  QApplication::sendEvent(view.viewport(), &ev);
}

// A position on the category coordinate of the view's bars (horizontal for vertical bars).
QPointF at_category(const MiniHistChartView& view, double category) {
  // QBarSeries and QHorizontalBarSeries are siblings, so the cast succeeds for vertical bars
  // alone. Horizontal bars have their categories on the y axis.
  return qobject_cast<QBarSeries*>(view.series) ? QPointF(category, 0) : QPointF(0, category);
}

}  // namespace

class TestMiniHist : public QObject {
  Q_OBJECT

  std::unique_ptr<MiniHistChartView> make_view(MiniHistChartView::ClickHandler handler = {}) {
    // The chart view takes ownership of the chart, so nothing else deletes it. Without an argument
    // the handler is empty.
    auto view = std::make_unique<MiniHistChartView>(new QChart(), nullptr, std::move(handler));
    view->resize(200, 52);
    view->show();
    return view;
  }

 private slots:
  void update_stats_data() {
    QTest::addColumn<QList<qint64>>("hist");
    QTest::addColumn<QList<double>>("edges");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QList<double>>("figures");  // min, 25%, 50%, 75%, max, avg
    QTest::addColumn<bool>("is_bool");
    QTest::addColumn<int>("bars");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("middle_hidden");
    QTest::addColumn<int>("max_width");

    // The first five figures; rows that use the list append the average as the sixth.
    const QList<double> quartiles{0.0, 2.5, 5.0, 7.5, 10.0};
    // The labels run in ascending order, so the average moves between the fixed ones: 4.56789 lies
    // between 2.5 and 5 and is shown as 4.57.
    QTest::newRow("ten bins, average below the median")
        << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << edges_from(0, 1, 11) << qint64(55)
        << (quartiles + QList<double>{4.56789}) << false << 10
        << QStringList{"Min", "0", "25%", "2.5", "Avg", "4.57", "50%", "5", "75%", "7.5", "Max", "10"} << false << 300;
    // All bins between the first and the last are empty, so two bars remain. The maximum, 2, then
    // stands in the first left row and the minimum, 1, in the third, with the middle pair hidden.
    QTest::newRow("values only at both ends")
        << QList<qint64>{3, 0, 0, 0, 0, 0, 0, 0, 0, 7} << edges_from(1, 0.1, 11) << qint64(10)
        << QList<double>{1, 1, 2, 2, 2, 1.7} << false << 2
        << QStringList{" ", "2", " ", " ", " ", "1", " ", "", "Avg", "1.7", " ", " "} << true << 240;
    // Just the two values turn into True and False; the average remains a number.
    QTest::newRow("boolean") << QList<qint64>{3, 0, 0, 0, 0, 0, 0, 0, 0, 7} << edges_from(0, 0.1, 11) << qint64(10)
                             << QList<double>{0, 0, 1, 1, 1, 0.7} << true << 2
                             << QStringList{" ", "True", " ", " ", " ", "False", " ", "", "Avg", "0.7", " ", " "}
                             << true << 240;
    // One bar remains, for the bin with index 5 of ten, and the value stands in the middle left
    // pair, which therefore must stay visible.
    QTest::newRow("constant column, sixth bin")
        << QList<qint64>{0, 0, 0, 0, 0, 12, 0, 0, 0, 0} << edges_from(0, 1, 11) << qint64(12)
        << QList<double>{5, 5, 5, 5, 5, 5} << false << 1
        << QStringList{" ", " ", "", "5", " ", " ", " ", " ", " ", " ", " ", " "} << false << 240;
    // The lower edge of the sixth bin is 0.1 + 0.1 * 5 = 0.6.
    QTest::newRow("constant boolean column, edge above one half")
        << QList<qint64>{0, 0, 0, 0, 0, 4, 0, 0, 0, 0} << edges_from(0.1, 0.1, 11) << qint64(4)
        << QList<double>{1, 1, 1, 1, 1, 1} << true << 1
        << QStringList{" ", " ", "", "True", " ", " ", " ", " ", " ", " ", " ", " "} << false << 240;
    QTest::newRow("three bins") << QList<qint64>{2, 5, 3} << edges_from(0, 1, 4) << qint64(10)
                                << QList<double>{0, 1, 1.5, 2, 3, 2.5} << false << 3
                                << QStringList{"Min", "0", "25%", "1",   "50%", "1.5",
                                               "75%", "2", "Avg", "2.5", "Max", "3"}
                                << false << 300;
    // Folding to two bars does not need ten bins, just empty ones between the ends.
    QTest::newRow("four bins, ends only")
        << QList<qint64>{4, 0, 0, 6} << edges_from(0, 1, 5) << qint64(10) << QList<double>{0, 0, 4, 4, 4, 2.4} << false
        << 2 << QStringList{" ", "4", " ", " ", " ", "0", " ", "", "Avg", "2.4", " ", " "} << true << 240;
    // A single filled middle bin is not enough to fold: five bins keep five bars and the full set
    // of labels.
    QTest::newRow("five bins never fold to one")
        << QList<qint64>{0, 0, 9, 0, 0} << edges_from(0, 1, 6) << qint64(9) << QList<double>{2, 2, 2, 2, 2, 2.0}
        << false << 5 << QStringList{"Min", "2", "25%", "2", "50%", "2", "75%", "2", "Avg", "2", "Max", "2"} << false
        << 300;
    // The end bins need not hold anything: empty bins between them suffice for two bars, and a
    // total of 0 is accepted.
    QTest::newRow("all zero with a total of 0")
        << QList<qint64>(10, 0) << edges_from(0, 1, 11) << qint64(0) << QList<double>{0, 0, 0, 0, 10, 0} << false << 2
        << QStringList{" ", "10", " ", " ", " ", "0", " ", "", "Avg", "0", " ", " "} << true << 240;
    // On a tie the average comes after the quartile it equals; the next row shows the same for the
    // median.
    QTest::newRow("average equal to the lower quartile")
        << QList<qint64>{1, 2, 3, 4} << edges_from(0, 1, 5) << qint64(10) << (quartiles + QList<double>{2.5}) << false
        << 4 << QStringList{"Min", "0", "25%", "2.5", "Avg", "2.5", "50%", "5", "75%", "7.5", "Max", "10"} << false
        << 300;
    QTest::newRow("average equal to the median")
        << QList<qint64>{1, 2, 3, 4} << edges_from(0, 1, 5) << qint64(10) << (quartiles + QList<double>{5.0}) << false
        << 4 << QStringList{"Min", "0", "25%", "2.5", "50%", "5", "Avg", "5", "75%", "7.5", "Max", "10"} << false
        << 300;
    // Short forms of the figures: 0.123456 becomes 0.123 and 1234.56 becomes 1234.6, while whole
    // numbers have no decimals.
    QTest::newRow("average above the upper quartile, compact figures")
        << QList<qint64>{1, 2, 3, 4} << edges_from(0, 1, 5) << qint64(10)
        << QList<double>{0.123456, 12.0, 1234.56, 1234.0, 5000, 1300} << false << 4
        << QStringList{"Min", "0.123", "25%", "12", "50%", "1234.6", "75%", "1234", "Avg", "1300", "Max", "5000"}
        << false << 300;
  }

  void update_stats() {
    QFETCH(QList<qint64>, hist);
    QFETCH(QList<double>, edges);
    QFETCH(qint64, total);
    QFETCH(QList<double>, figures);
    QFETCH(bool, is_bool);
    QFETCH(int, bars);
    QFETCH(QStringList, labels);
    QFETCH(bool, middle_hidden);
    QFETCH(int, max_width);

    MiniHist panel(nullptr);
    panel.update_stats(hist, edges, total, figures[0], figures[1], figures[2], figures[3], figures[4], figures[5], 1.0,
                       is_bool);
    QCOMPARE(label_texts(panel), labels);
    // The panel is never shown, so isVisible would be false for all labels; isHidden tells whether
    // a label itself was hidden.
    QCOMPARE(panel.left2Label->isHidden(), middle_hidden);
    QCOMPARE(panel.left2ValueLabel->isHidden(), middle_hidden);
    QCOMPARE(panel.maximumWidth(), max_width);
    QCOMPARE(panel.maximumHeight(), 52);
    MiniHistChartView* view = panel.tvx_stats_chart_view;
    QCOMPARE(view->hist_values.size(), bars);
    // Holds after folding as well: two bars keep three edges, one bar keeps two.
    QCOMPARE(view->bin_edges.size(), bars + 1);
    QCOMPARE(view->bar_set->count(), bars);
    QCOMPARE(view->hist_val_total_count, total);
    QCOMPARE(qobject_cast<QBarSeries*>(view->series) != nullptr, bars > 2);
    QCOMPARE(qobject_cast<QHorizontalBarSeries*>(view->series) != nullptr, bars <= 2);
    // The view starts with an empty series, so an update has to replace it, not add a second one.
    QCOMPARE(view->chart()->series().size(), 1);
  }

  void wrong_lengths_change_nothing() {
    MiniHist panel(nullptr);
    panel.update_stats({1, 2, 3}, {0, 1, 2, 3}, 10, 0, 1, 2, 3, 4, 2, 1);
    const QStringList before = label_texts(panel);
    try {
      // One edge for no bins does fit the rule of one more edge than bins, so this is refused for
      // the empty histogram itself.
      panel.update_stats({}, {0}, 0, 0, 0, 0, 0, 0, 0, 0);
      QFAIL("no bins accepted");
    } catch (const tavrixcore::InvalidInputError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QString("Wrong len for hist_values: 0"));
    }
    // Seven bins would need eight edges, and six are given.
    QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError,
                             panel.update_stats({1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5}, 7, 0, 0, 0, 0, 0, 0, 0));
    // The lengths must be checked before anything is written: labels and bars both still show the
    // earlier update.
    QCOMPARE(label_texts(panel), before);
    QCOMPARE(panel.tvx_stats_chart_view->hist_values, (QList<qint64>{1, 2, 3}));
  }

  void three_bins_after_two_show_the_middle_pair_and_full_width() {
    MiniHist panel(nullptr);
    // The empty middle bin folds this to two bars, which hides the middle pair and narrows the
    // panel. The second update must undo both.
    panel.update_stats({3, 0, 7}, {0, 1, 2, 3}, 10, 0, 0, 3, 3, 3, 2.1, 1);
    QVERIFY(panel.left2Label->isHidden());
    QCOMPARE(panel.maximumWidth(), 240);
    panel.update_stats({3, 4, 3}, {0, 1, 2, 3}, 10, 0, 1, 1.5, 2, 3, 1.5, 1);
    QVERIFY(!panel.left2Label->isHidden());
    QVERIFY(!panel.left2ValueLabel->isHidden());
    QCOMPARE(panel.maximumWidth(), 300);
  }

  void click_handler_reaches_the_chart_view() {
    int clicks = 0;
    MiniHist panel(nullptr, [&clicks] { ++clicks; });
    panel.resize(300, 52);
    panel.show();
    panel.update_stats({1, 2, 3, 4}, {0, 1, 2, 3, 4}, 10, 0, 1, 2, 3, 4, 2, 1);
    // Until the window is exposed the chart may have no final layout, and the mapped position
    // could miss the bar.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    MiniHistChartView& view = *panel.tvx_stats_chart_view;
    send_mouse(view, QEvent::MouseButtonPress, at_category(view, 2));
    QCOMPARE(clicks, 1);
    QCOMPARE(view.current_series_pos, 2);
  }

  void view_starts_empty() {
    auto view = make_view();
    // Until the first update, -1 stands in for the values, the edges and the total.
    QCOMPARE(view->hist_values, QList<qint64>{-1});
    QCOMPARE(view->bin_edges, QList<double>{-1});
    QCOMPARE(view->hist_val_total_count, qint64(-1));
    QCOMPARE(view->current_series_pos, 0);
    QCOMPARE(view->bar_set->label(), QString("TVXBarSet"));
    QCOMPARE(view->bar_set->count(), 0);
    QVERIFY(qobject_cast<QBarSeries*>(view->series));
    // In milliseconds, so a tool tip stays for one minute.
    QCOMPARE(view->toolTipDuration(), 60000);
    QVERIFY(!view->chart()->legend()->isVisible());
  }

  void tool_tip_data() {
    QTest::addColumn<QList<qint64>>("hist");
    QTest::addColumn<QList<double>>("edges");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("category");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("tip");

    const QList<qint64> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const QList<double> eleven = edges_from(0, 1, 11);
    // 1 of 55 samples is 1.8%. A bin excludes its upper edge, except the last one in the next row,
    // which includes it.
    QTest::newRow("first bar") << ten << eleven << qint64(55) << 0.0 << 0
                               << "<b>&ge;0</b> to <b>&lt;1</b> <br><b>1</b> samples, <b>1.8%</b> ";
    QTest::newRow("last bar keeps its upper edge")
        << ten << eleven << qint64(55) << 9.2 << 9
        << "<b>&ge;9</b> to <b>&le;10</b> <br><b>10</b> samples, <b>18.2%</b> ";
    // Positions are rounded to the nearest bar, halves to the even one: 2.5 goes to 2, and 3.5 in
    // the next row to 4.
    QTest::newRow("half between 2 and 3 goes to 2")
        << ten << eleven << qint64(55) << 2.5 << 2 << "<b>&ge;2</b> to <b>&lt;3</b> <br><b>3</b> samples, <b>5.5%</b> ";
    QTest::newRow("half between 3 and 4 goes to 4")
        << ten << eleven << qint64(55) << 3.5 << 4 << "<b>&ge;4</b> to <b>&lt;5</b> <br><b>5</b> samples, <b>9.1%</b> ";
    // -0.8 rounds to -1 and 10.2 in the next row to 10, both outside the indices 0 to 9. The index
    // is still stored, but the tip is empty.
    QTest::newRow("left of the bars") << ten << eleven << qint64(55) << -0.8 << -1 << "";
    QTest::newRow("right of the bars") << ten << eleven << qint64(55) << 10.2 << 10 << "";
    // With a total of 0 the share is not taken of the sum, 4, which would give 25%; the 50%
    // corresponds to 1 of 2.
    QTest::newRow("total of 0") << QList<qint64>{2, 1, 1} << edges_from(0, 0.5, 4) << qint64(0) << 1.0 << 1
                                << "<b>&ge;0.5</b> to <b>&lt;1</b> <br><b>1</b> samples, <b>50%</b> ";
    // With two bars the tip names a single value instead of a range: the first edge for the first
    // bar and the last edge for the second. The inner edge, 0.1, does not appear.
    QTest::newRow("two bars, first names the first edge")
        << QList<qint64>{3, 7} << QList<double>{0, 0.1, 1} << qint64(10) << 0.0 << 0
        << "<b>0</b> has <b>3</b> samples <b>30%</b>";
    QTest::newRow("two bars, second names the last edge")
        << QList<qint64>{3, 7} << QList<double>{0, 0.1, 1} << qint64(10) << 1.0 << 1
        << "<b>1</b> has <b>7</b> samples <b>70%</b>";
    QTest::newRow("one bar") << QList<qint64>{4} << QList<double>{2.5, 3.5} << qint64(4) << 0.0 << 0
                             << "<b>2.5</b> has <b>4</b> samples <b>100%</b>";
  }

  void tool_tip() {
    QFETCH(QList<qint64>, hist);
    QFETCH(QList<double>, edges);
    QFETCH(qint64, total);
    QFETCH(double, category);
    QFETCH(int, pos);
    QFETCH(QString, tip);

    auto view = make_view();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->update_chart(hist, edges, total, 1.0, 0.5);
    // Lets the rows beside the bars prove that the move clears an old tip, and not just that none
    // was set.
    view->setToolTip("stale");
    send_mouse(*view, QEvent::MouseMove, at_category(*view, category));
    QCOMPARE(view->current_series_pos, pos);
    QCOMPARE(view->toolTip(), tip);
    if (!tip.isEmpty()) QCOMPARE(view->chart()->toolTip(), tip);
  }

  void presses_call_the_handler_only_on_a_bar() {
    int clicks = 0;
    auto view = make_view([&clicks] { ++clicks; });
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->update_chart({1, 2, 3, 4, 5}, edges_from(0, 1, 6), 15, 3, 1);
    send_mouse(*view, QEvent::MouseButtonPress, at_category(*view, 4.4));
    QCOMPARE(clicks, 1);
    QCOMPARE(view->current_series_pos, 4);
    // 0.5 lies halfway between two bars and rounds to the even index, 0.
    send_mouse(*view, QEvent::MouseButtonPress, at_category(*view, 0.5));
    QCOMPARE(clicks, 2);
    QCOMPARE(view->current_series_pos, 0);
    // -0.9 rounds to -1 and 5.1 to 5, while five bars have the indices 0 to 4.
    send_mouse(*view, QEvent::MouseButtonPress, at_category(*view, -0.9));
    send_mouse(*view, QEvent::MouseButtonPress, at_category(*view, 5.1));
    QCOMPARE(clicks, 2);  // beside the bars: nothing reads outside bin_edges
  }

  void press_without_handler_keeps_the_index() {
    auto view = make_view();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->update_chart({1, 2, 3, 4, 5}, edges_from(0, 1, 6), 15, 3, 1);
    send_mouse(*view, QEvent::MouseMove, at_category(*view, 3));
    QCOMPARE(view->current_series_pos, 3);
    // With no handler set, a press on another bar leaves the index where the last move put it.
    send_mouse(*view, QEvent::MouseButtonPress, at_category(*view, 1));
    QCOMPARE(view->current_series_pos, 3);
  }

  void background_follows_the_theme_at_construction() {
    AppState& state = session_state_glbl();
    const bool was_dark = state.is_dark_mode;
    state.is_dark_mode = true;
    auto dark = make_view();
    state.is_dark_mode = false;
    auto light = make_view();
    // Restored before the checks, because a failed check returns at once and would leave the
    // changed flag to the tests after it. It also shows that the views keep the background they
    // were built with.
    state.is_dark_mode = was_dark;
    QVERIFY(!dark->chart()->isBackgroundVisible());
    QCOMPARE(dark->chart()->backgroundBrush().color(), QColor("transparent"));
    QVERIFY(light->chart()->isBackgroundVisible());
    QCOMPARE(light->chart()->backgroundBrush().color(), QColor("white"));
  }
};

QTEST_MAIN(TestMiniHist)
#include "tst_mini_hist.moc"
