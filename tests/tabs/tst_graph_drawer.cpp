/*
 * Draws layers onto a real chart canvas and reads the outcome back from the chart: series points,
 * axis types and labels, legends, notes and the clouds that are painted as images. Small frames
 * made by the helpers go with layers written as "name=value" strings through draw(), which returns
 * the canvas for inspection. Some tests take another path: they parse a layer without drawing,
 * expect an error, or prepare the columns and reduced points step by step before handing them to
 * the drawer. Clouds are rendered in the background, so a test that depends on the image waits for
 * rendered() first.
 */
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QtTest>
#include <cmath>
#include <limits>

#include "tabs/plot/chart_canvas.h"
#include "tabs/plot/graph_drawer.h"
#include "tabs/plot/plot_axes.h"
#include "tabs/plot/scatter_cloud_item.h"
#include "tabs/plot/scatter_legend_item.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/frame/data_frame.h"

using tavrixcore::Column;
using tavrixcore::DataFrame;
using tavrixcore::DataFramePtr;
using tavrixcore::DType;

// The layer parser alone: the drawing it feeds shows no keyword arguments a widget could be asked for.
struct GraphDrawerTestAccess {
  // start is the index of the first pair read as a feature: 2 skips "type" and "x", 3 skips "y" as
  // well. Without a zorder or an alpha the result has no such key, unless the layer itself gives
  // one.
  static QVariantMap dict(const QVariantList& layer, int start, std::optional<int> zorder = 0,
                          std::optional<double> alpha = 1.0) {
    return GraphDrawer::_create_graph_dict(layer, start, zorder, alpha);
  }
};

namespace {

// A layer is a list of such two-item string lists, name first.
QVariant pair(const QString& name, const QString& value) { return QVariant(QStringList{name, value}); }

// "type=plot", "x=age", ... with the first '=' splitting name and value.
QVariant layer(const QStringList& pairs) {
  QVariantList out;
  for (const QString& p : pairs) {
    // "s=" becomes the name "s" with an empty value, and a further '=' would stay in the value.
    // Each string needs at least one '='.
    const qsizetype eq = p.indexOf(u'=');
    out << pair(p.left(eq), p.mid(eq + 1));
  }
  return out;
}

// NaN stands for a missing value here and becomes a null; an infinity is stored as a value, which
// the tests of the infinity notes rely on.
Column numbers(const QString& name, const QList<double>& values) {
  Column c(name, DType::FLOAT64);
  for (double v : values) {
    if (std::isnan(v))
      c.append_null();
    else
      c.append_double(v);
  }
  return c;
}

// An object column without the exact decimal mark, which the drawer treats as text. An empty
// string stays a value here, whereas in decimals() it becomes a null.
Column texts(const QString& name, const QStringList& values) {
  Column c(name, DType::OBJECT);
  for (const QString& v : values) c.append_text(v);
  return c;
}

// An exact decimal column of these digits.
Column decimals(const QString& name, const QStringList& values) {
  // The digits are stored as text, so 18 of them survive without rounding. The mark on the column
  // is what separates it from ordinary text such as a region.
  Column c(name, DType::OBJECT);
  c.set_exact_decimal(true);
  for (const QString& v : values) {
    if (v.isEmpty())
      c.append_null();
    else
      c.append_text(v);
  }
  return c;
}

// Exact decimals: x of 18 digits and y = 3x, both as digits; a DECIMAL(20,2) amount held as scaled integers.
DataFramePtr ledger() {
  // The third row is missing in both columns. The rest fall from row to row, so a line, which is
  // drawn by ascending x, has to reverse them.
  const QStringList x{"123456789012345.678", "23456789012345.678", "", "3456789012345.678", "456789012345.678"};
  const QStringList y{"370370367037037.034", "70370367037037.034", "", "10370367037037.034", "1370367037037.034"};
  std::vector<Column> cols;
  cols.push_back(decimals(QStringLiteral("x"), x));
  cols.push_back(decimals(QStringLiteral("y"), y));
  // With a scale of 2 the integer 1050 means 10.50 and -400 means -4.00. The last list flags which
  // rows hold a value: the fifth is missing although 1050 stands in its place.
  cols.push_back(Column::scaled_decimals(QStringLiteral("amount"), {1050, 250, 99, -400, 1050}, 2, {1, 1, 1, 1, 0}));
  return DataFrame::from_columns(std::move(cols));
}

// Ages out of row order, a text region, sales and weights.
DataFramePtr people() {
  std::vector<Column> cols;
  // Put in order of age, income runs 1, 2, 3, 4, 100. That gives the line test its ascending
  // points and the box plot its single outlier.
  cols.push_back(numbers(QStringLiteral("age"), {40, 20, 30, 10, 50}));
  cols.push_back(numbers(QStringLiteral("income"), {4, 2, 3, 1, 100}));
  cols.push_back(
      texts(QStringLiteral("region"), {QStringLiteral("north"), QStringLiteral("south"), QStringLiteral("north"),
                                       QStringLiteral("east"), QStringLiteral("south")}));
  cols.push_back(numbers(QStringLiteral("sales"), {5, 7, 9, 11, 13}));
  cols.push_back(numbers(QStringLiteral("weight"), {1, 2, 3, 4, 5}));
  return DataFrame::from_columns(std::move(cols));
}

// Owns the canvas; chart, axes, series and legends are borrowed from it. Assigning a new Drawn to
// the same variable destroys the old canvas, so pointers taken from it earlier must not be used
// afterwards.
struct Drawn {
  std::unique_ptr<ChartCanvas> canvas;
  QChart* chart() const { return canvas->chart(); }
  PlotAxes* ax() const { return canvas->ax(); }
  QList<QAbstractSeries*> series() const { return chart()->series(); }
  // These legends are graphics items placed on the chart, apart from the chart's own QLegend. The
  // type is checked before the static cast because the chart has child items of other kinds too.
  QList<ScatterLegendItem*> scatter_legends() const {
    QList<ScatterLegendItem*> out;
    for (QGraphicsItem* item : chart()->childItems())
      if (item->type() == ScatterLegendItem::Type) out << static_cast<ScatterLegendItem*>(item);
    return out;
  }
  // Lists what a user could read in the chart's own legend. An empty list means either that the
  // legend is hidden or that none of its markers is visible.
  QStringList legend_names() const {
    QStringList out;
    if (!chart()->legend()->isVisible()) return out;
    for (QLegendMarker* m : chart()->legend()->markers())
      if (m->isVisible()) out << m->label();
    return out;
  }
};

// The canvas gets its size before drawing, since the plot's pixels bear on how far large data is
// reduced. The drawer ends with this function, so whatever a test reads must live on in the
// canvas. By default each call gets a fresh people() frame.
Drawn draw(const QVariantList& layers, bool legend = true, DataFramePtr df = people()) {
  Drawn d{std::make_unique<ChartCanvas>(8, 6)};
  d.canvas->resize(800, 600);
  GraphDrawer drawer(std::move(df), d.canvas.get(), d.ax(), legend, layers);
  drawer.draw();
  // Lets posted events, such as layout requests, run before a test reads positions.
  QCoreApplication::processEvents();
  return d;
}

// Bars and boxes are area series whose upper edge carries the outline. The argument has to be such
// a series, as the cast's result is used directly.
QList<QPointF> upper_points(QAbstractSeries* s) { return qobject_cast<QAreaSeries*>(s)->upperSeries()->points(); }

}  // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data fills the
// table for its namesake. The class has no fields, so each test builds its own frame and canvas.
class TestGraphDrawer : public QObject {
  Q_OBJECT

 private slots:
  void feature_values_are_typed_data();
  void feature_values_are_typed();
  void drawer_values_give_way_to_the_users();
  void layers_stack_by_order_with_their_transparency();
  void single_histogram_gets_labels_and_bar_widths();
  void closing_legend_lists_labelled_series_only();
  void horizontal_bars_put_categories_on_y();
  void box_plot_lies_with_quartiles_and_outliers();
  void scatter_legends_for_size_and_colour();
  void scatter_without_size_or_colour_has_no_legend();
  void scatter_points_show_with_any_size_and_colour_data();
  void scatter_points_show_with_any_size_and_colour();
  void line_visits_points_in_ascending_x();
  void empty_structure_draws_nothing();
  void errors_name_what_is_wrong_data();
  void errors_name_what_is_wrong();
  void large_data_is_drawn_from_part_with_a_note();
  void large_scatter_is_painted_from_its_reduced_points();
  void layers_made_ready_off_the_window_thread_draw_the_same();
  void exact_decimals_chart_as_numbers_data();
  void exact_decimals_chart_as_numbers();
  void large_decimal_line_is_drawn_within_a_second();
  void infinities_left_out_are_noted_data();
  void infinities_left_out_are_noted();
  void big_values_label_without_noise_data();
  void big_values_label_without_noise();
};

// The typing rules row by row: a whole number becomes a qlonglong even when written as "2.0" or
// "1e3", a fraction a double, true and false a bool in any case, and the rest stays text. Names
// are lowered, text values keep their case.
void TestGraphDrawer::feature_values_are_typed_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QVariant>("expected");
  QTest::newRow("integer") << "bins"
                           << "20"
                           << "bins" << QVariant(qlonglong(20));
  QTest::newRow("whole float") << "linewidth"
                               << "2.0"
                               << "linewidth" << QVariant(qlonglong(2));
  QTest::newRow("fraction") << "alpha"
                            << "0.5"
                            << "alpha" << QVariant(0.5);
  QTest::newRow("exponent") << "bins"
                            << "1e3"
                            << "bins" << QVariant(qlonglong(1000));
  QTest::newRow("blanks around a number") << "bins"
                                          << " 7 "
                                          << "bins" << QVariant(qlonglong(7));
  QTest::newRow("True") << "vert"
                        << "True"
                        << "vert" << QVariant(true);
  QTest::newRow("FALSE") << "vert"
                         << "FALSE"
                         << "vert" << QVariant(false);
  QTest::newRow("nan stays text") << "x"
                                  << "nan"
                                  << "x" << QVariant(QStringLiteral("nan"));
  QTest::newRow("inf stays text") << "x"
                                  << "inf"
                                  << "x" << QVariant(QStringLiteral("inf"));
  QTest::newRow("symbols") << "linestyle"
                           << "--"
                           << "linestyle" << QVariant(QStringLiteral("--"));
  QTest::newRow("name lowered, value kept") << "Color"
                                            << "Red"
                                            << "color" << QVariant(QStringLiteral("Red"));
  QTest::newRow("label keeps its case") << "label"
                                        << "Sales"
                                        << "label" << QVariant(QStringLiteral("Sales"));
  // Blanks are ignored around a number, as in the " 7 " row, but kept in a text value and in a
  // name.
  QTest::newRow("blanks stay") << "color "
                               << " red"
                               << "color " << QVariant(QStringLiteral(" red"));
}

void TestGraphDrawer::feature_values_are_typed() {
  QFETCH(QString, name);
  QFETCH(QString, value);
  QFETCH(QString, key);
  QFETCH(QVariant, expected);
  // Starting at 2 passes over "type" and "x", and without the drawer's own values the map can hold
  // nothing but the pair under test.
  const QVariantMap kw = GraphDrawerTestAccess::dict({pair("type", "hist"), pair("x", "age"), pair(name, value)}, 2,
                                                     std::nullopt, std::nullopt);
  QCOMPARE(kw.keys(), QStringList{key});
  // The type is compared on its own because QVariant converts between numbers when comparing: a
  // double 20.0 would equal a qlonglong 20.
  QCOMPARE(kw.value(key).typeId(), expected.typeId());
  QCOMPARE(kw.value(key), expected);
}

void TestGraphDrawer::drawer_values_give_way_to_the_users() {
  // Index 3 is the first of the two zorder pairs. The drawer's 10 loses to the user's value, while
  // its 0.9 stays because the layer names no alpha. The same five pairs read from index 5 leave no
  // feature at all.
  const QVariantList l = layer({"type=plot", "x=age", "y=income", "zorder=1", "zorder=3"}).toList();
  QVariantMap kw = GraphDrawerTestAccess::dict(l, 3, 10, 0.9);
  QCOMPARE(kw.value("zorder"), QVariant(qlonglong(3)));  // a later pair replaces an earlier one
  QCOMPARE(kw.value("alpha"), QVariant(0.9));
  kw = GraphDrawerTestAccess::dict(l, 5, 10, std::nullopt);  // past the end: only the drawer's order
  QCOMPARE(kw, (QVariantMap{{"zorder", 10}}));
}

void TestGraphDrawer::layers_stack_by_order_with_their_transparency() {
  const Drawn d = draw({layer({"type=plot", "x=age", "y=income", "label=first", "alpha=0.3"}),
                        layer({"type=plot", "x=age", "y=sales", "label=second"}),
                        layer({"type=plot", "x=age", "y=weight", "label=third", "zorder=1"})});
  QStringList order;
  QList<double> opacity;
  // The chart returns its series in the order they were added, which is the order of stacking: the
  // zorder of 1 moves "third" below "second" but not below "first". Where a layer gives no alpha,
  // a line gets 0.9.
  for (QAbstractSeries* s : d.series()) {
    order << s->name();
    opacity << s->opacity();
  }
  QCOMPARE(order, (QStringList{"first", "third", "second"}));
  QCOMPARE(opacity, (QList<double>{0.3, 0.9, 0.9}));
  QCOMPARE(d.ax()->xlabel(), QString());  // several layers: no axis labels
  QCOMPARE(d.ax()->ylabel(), QString());
}

void TestGraphDrawer::single_histogram_gets_labels_and_bar_widths() {
  // The first round gives no rwidth and so checks the default of 0.7; the second sets it.
  for (const auto& [extra, rwidth] :
       {std::pair<QString, double>{QString(), 0.7}, {QStringLiteral("rwidth=0.5"), 0.5}}) {
    QStringList pairs{"type=hist", "x=age", "bins=4"};
    if (!extra.isEmpty()) pairs << extra;
    const Drawn d = draw({layer(pairs)});
    QCOMPARE(d.ax()->xlabel(), QStringLiteral("age"));
    QCOMPARE(d.ax()->ylabel(), QString());
    const QList<QPointF> pts = upper_points(d.series().value(0));
    QCOMPARE(pts.size(), 16);  // four bins, four corners each
    // Ages 10..50 in 4 bins of 10: counts 1, 1, 1, 2 (the top edge belongs to the last bin).
    QCOMPARE(pts[1], QPointF(15 - 5 * rwidth, 1));
    // The first bin runs from 10 to 20 with its centre at 15. At 0.7 the bar reaches 3.5 to each
    // side, from 11.5 to 18.5; at 0.5 it reaches 2.5, from 12.5 to 17.5.
    QCOMPARE(pts[2].x(), 15 + 5 * rwidth);
    // Each bar starts at a multiple of four and its second point is the top left corner, so 3 * 4
    // + 1 = 13 is the top of the last bar, which holds the ages 40 and 50.
    QCOMPARE(pts[13].y(), 2.0);
  }
}

void TestGraphDrawer::closing_legend_lists_labelled_series_only() {
  Drawn d = draw({layer({"type=plot", "x=age", "y=income", "label=Sales"}), layer({"type=hist", "x=age", "bins=20"})});
  // The histogram has no label and stays out. A line without a label would be listed under the
  // name of its Y column, as line_visits_points_in_ascending_x shows.
  QCOMPARE(d.legend_names(), QStringList{"Sales"});
  QCOMPARE(d.ax()->xlabel(), QString());
  // The same labelled line as before, now with the legend switched off for the whole drawing: a
  // label alone doesn't bring it up.
  d = draw({layer({"type=plot", "x=age", "y=income", "label=Sales"})}, false);
  QVERIFY(!d.chart()->legend()->isVisible());
  d = draw({layer({"type=bar", "x=region", "y=sales", "label=Bars"})});
  QVERIFY2(!d.chart()->legend()->isVisible(), "bars alone get no closing legend");
}

void TestGraphDrawer::horizontal_bars_put_categories_on_y() {
  const Drawn d = draw({layer({"type=barh", "x=sales", "y=region"})});
  auto* y = qobject_cast<QCategoryAxis*>(d.ax()->y_axis());
  QVERIFY(y);
  // Categories take their places in order of first appearance, not of the alphabet: north at 0,
  // south at 1, east at 2.
  QCOMPARE(y->categoriesLabels(), (QStringList{"north", "south", "east"}));
  QCOMPARE(d.ax()->xlabel(), QStringLiteral("sales"));
  QCOMPARE(d.ax()->ylabel(), QStringLiteral("region"));
  const QList<QPointF> pts = upper_points(d.series().value(0));
  // Five rows with four corners each. Rows that share a region are not merged, so both north rows
  // have a bar at height 0.
  QCOMPARE(pts.size(), 20);
  // The first bar (north, sales 5) reaches out along X from 0 at height 0 +- 0.4.
  QCOMPARE(pts[0], QPointF(0, -0.4));
  QCOMPARE(pts[1], QPointF(5, -0.4));
}

void TestGraphDrawer::box_plot_lies_with_quartiles_and_outliers() {
  const Drawn d = draw({layer({"type=plot", "x=age", "y=income"}), layer({"type=boxplot", "x=income", "vert=true"})});
  QAreaSeries* box = nullptr;
  QScatterSeries* outliers = nullptr;
  // Series are told apart by their class. The line layer yields a QLineSeries, which matches
  // neither cast, so the box and the outliers can come from the second layer alone.
  for (QAbstractSeries* s : d.series()) {
    if (auto* a = qobject_cast<QAreaSeries*>(s)) box = a;
    if (auto* o = qobject_cast<QScatterSeries*>(s)) outliers = o;
  }
  QVERIFY(box && outliers);
  // income 1, 2, 3, 4, 100: quartiles 2 and 4 across X, the box lying at height 1.
  QCOMPARE(box->upperSeries()->points(), (QList<QPointF>{{2, 1.25}, {4, 1.25}}));
  // The value 100 is far from the box between 2 and 4, so it must appear as the one outlier, at
  // the box's own height of 1.
  QCOMPARE(outliers->points(), (QList<QPointF>{{100, 1}}));
  QCOMPARE(box->opacity(), 1.0);  // no transparency unless the layer gives one
}

// A size column and a colour column each bring a legend, size first. The 0.6 is the transparency
// of a scatter whose layer gives no alpha, and the size legend must show it as well.
void TestGraphDrawer::scatter_legends_for_size_and_colour() {
  const Drawn d = draw({layer({"type=scatter", "x=age", "y=income", "s=weight", "c=region"})});
  const QList<ScatterLegendItem*> legends = d.scatter_legends();
  QCOMPARE(legends.size(), 2);
  QCOMPARE(legends[0]->title(), QStringLiteral("weight"));
  QCOMPARE(legends[0]->alpha(), 0.6);
  QCOMPARE(legends[1]->title(), QStringLiteral("region"));
  // Levels of a text column are listed by first appearance, as with bar categories.
  QStringList levels;
  for (const auto& e : legends[1]->entries()) levels << e.text;
  QCOMPARE(levels, (QStringList{"north", "south", "east"}));
  const QRectF area = d.chart()->plotArea();
  QVERIFY(legends[0]->pos().x() > area.center().x());  // lower right
  QVERIFY(legends[1]->pos().x() < area.center().x());  // upper left
  // Sized markers are painted, one size and colour per point.
  QCOMPARE(d.ax()->clouds().size(), 1);
  // Five points are few enough to be painted unreduced and in frame order, so index i belongs to
  // row i: rows 0 and 2 are north, row 1 is south, and the weights of rows 0 and 4 are 1 and 5.
  const ScatterCloudItem::Points& painted = d.ax()->clouds()[0]->points();
  QCOMPARE(painted.xy.size(), size_t{5});
  QVERIFY(painted.sizes[0] < painted.sizes[4]);
  QCOMPARE(painted.colours[0], painted.colours[2]);  // both north
  QVERIFY(painted.colours[0] != painted.colours[1]);
}

void TestGraphDrawer::scatter_without_size_or_colour_has_no_legend() {
  // An empty "s" or "c" means that no column was chosen. The colour name is read without regard to
  // case, so "Red" is plain red.
  const Drawn d = draw({layer({"type=scatter", "x=age", "y=income", "s=", "c=", "color=Red"})});
  QVERIFY(d.scatter_legends().isEmpty());
  QVERIFY(!d.chart()->legend()->isVisible());
  QCOMPARE(qobject_cast<QScatterSeries*>(d.series().value(0))->color(), QColor(Qt::red));
}

// The last row colours by a numeric column, the two before it by a text one, so both ways of
// choosing colours are covered, with and without sizes.
void TestGraphDrawer::scatter_points_show_with_any_size_and_colour_data() {
  QTest::addColumn<QString>("size");
  QTest::addColumn<QString>("colour");
  QTest::newRow("neither") << ""
                           << "";
  QTest::newRow("size") << "weight"
                        << "";
  QTest::newRow("colour") << ""
                          << "region";
  QTest::newRow("size and colour") << "weight"
                                   << "region";
  QTest::newRow("size and colour of numbers") << "weight"
                                              << "sales";
}

// Every point shows on the shown chart, at its place, whatever the size and colour columns.
void TestGraphDrawer::scatter_points_show_with_any_size_and_colour() {
  QFETCH(QString, size);
  QFETCH(QString, colour);
  Drawn d = draw({layer({"type=scatter", "x=age", "y=weight", "s=" + size, "c=" + colour})});
  // The helper's drawing is not enough here: the test looks at real pixels, so the window has to
  // be on screen before the picture is taken.
  d.canvas->show();
  QVERIFY(QTest::qWaitForWindowExposed(d.canvas.get()));
  // Clouds are rendered in the background, and a picture taken too early would lack the markers.
  // Where a layer has no cloud the loop does nothing.
  for (ScatterCloudItem* cloud : d.ax()->clouds()) QVERIFY(QTest::qWaitFor([&] { return cloud->rendered(); }, 10000));
  QCoreApplication::processEvents();
  const QImage shot = d.canvas->grab().toImage();
  const QRectF area = d.chart()->plotArea();
  QList<QRectF> legends;
  for (ScatterLegendItem* l : d.scatter_legends()) legends << l->sceneBoundingRect();
  // Ages 10..50 against weights 1..5: one point in each place, away from the legends.
  const QList<QPointF> values{{40, 1}, {20, 2}, {30, 3}, {10, 4}, {50, 5}};
  auto* series = qobject_cast<QScatterSeries*>(d.series().value(0));
  QVERIFY(series);
  int open = 0;
  QStringList missing;
  for (const QPointF& v : values) {
    // The series tells the chart which axes to map through. The result is used directly as a pixel
    // of the picture, which needs the chart to start at the canvas's top left corner.
    const QPointF at = d.chart()->mapToPosition(v, series);
    bool covered = false;
    // The margin of 12 pixels also leaves out points close to a legend, where its frame or
    // background could be taken for a marker or hide one.
    for (const QRectF& r : legends) covered = covered || r.adjusted(-12, -12, 12, 12).contains(at);
    if (covered || !area.contains(at)) continue;
    ++open;
    // Markers are coloured; the background and grid are white and grey.
    if (shot.pixelColor(at.toPoint()).hsvSaturationF() <= 0.3)
      missing << QStringLiteral("(%1, %2)").arg(v.x()).arg(v.y());
  }
  // Points under a legend or outside the plot area are skipped, so without this lower bound the
  // test could pass without having looked at a single marker.
  QVERIFY(open >= 3);
  QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no marker at ") + missing.join(u' ')));
}

void TestGraphDrawer::line_visits_points_in_ascending_x() {
  const DataFramePtr df = people();
  const Drawn d = draw({layer({"type=plot", "x=age", "y=income"})}, true, df);
  auto* line = qobject_cast<QLineSeries*>(d.series().value(0));
  // The rows come as ages 40, 20, 30, 10, 50; the drawer visits them by age and carries each
  // income along.
  QCOMPARE(line->points(), (QList<QPointF>{{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 100}}));
  QCOMPARE(df->column(0).double_at(0), 40.0);  // the frame keeps its own order
  // The line has no label, so it is listed under its Y column.
  QCOMPARE(d.legend_names(), QStringList{"income"});
}

void TestGraphDrawer::empty_structure_draws_nothing() {
  const Drawn d = draw({});
  QVERIFY(d.series().isEmpty());
  QVERIFY(d.scatter_legends().isEmpty());
  QVERIFY(!d.chart()->legend()->isVisible());
  // The helper never shows the canvas, so drawing makes it visible even when there is no layer.
  QVERIFY(d.canvas->isVisible());
}

// Each message needs to be only a part of the error's text, enough to name the offending column,
// feature or value.
void TestGraphDrawer::errors_name_what_is_wrong_data() {
  QTest::addColumn<QStringList>("pairs");
  QTest::addColumn<QString>("message");
  // The chart kind has to match in case, unlike feature names, which are lowered before use.
  QTest::newRow("kind in capitals") << QStringList{"type=Plot", "x=age", "y=income"} << "Unknown chart type Plot";
  QTest::newRow("missing column") << QStringList{"type=hist", "x=agee"} << "Column 'agee'";
  QTest::newRow("missing Y pair") << QStringList{"type=plot", "x=age"} << "Y column";
  QTest::newRow("text histogram") << QStringList{"type=hist", "x=region"} << "Column 'region' holds text";
  QTest::newRow("text bar heights") << QStringList{"type=bar", "x=age", "y=region"} << "Column 'region' holds text";
  QTest::newRow("misspelt feature") << QStringList{"type=plot", "x=age", "y=income", "colr=red"} << "'colr'";
  QTest::newRow("data keyword") << QStringList{"type=hist", "x=age", "data=x"} << "'data'";
  // A scatter layer begins with type, x, y, s and c. A second "s" or "c" after these five is read
  // as a feature and refused by name.
  QTest::newRow("s keyword") << QStringList{"type=scatter", "x=age", "y=income", "s=", "c=", "s=weight"} << "'s'";
  QTest::newRow("c keyword") << QStringList{"type=scatter", "x=age", "y=income", "s=", "c=", "c=region"} << "'c'";
  QTest::newRow("feature of another kind") << QStringList{"type=plot", "x=age", "y=income", "bins=3"} << "'bins'";
  QTest::newRow("bins as text") << QStringList{"type=hist", "x=age", "bins=abc"} << "'bins' needs a whole number";
  // 2.5 is a valid number but not a whole one; a value such as "2.0" would pass, since it is typed
  // as a whole number.
  QTest::newRow("bins fraction") << QStringList{"type=hist", "x=age", "bins=2.5"} << "'bins' needs a whole number";
  QTest::newRow("unknown colour") << QStringList{"type=hist", "x=age", "color=reddish"} << "'reddish'";
  QTest::newRow("alpha as text") << QStringList{"type=hist", "x=age", "alpha=half"} << "'alpha' needs a number";
  QTest::newRow("unknown line style") << QStringList{"type=plot", "x=age", "y=income", "linestyle=~"} << "'~'";
  QTest::newRow("unknown marker") << QStringList{"type=scatter", "x=age", "y=income", "s=", "c=", "marker=q"} << "'q'";
  // A colour column and a fixed colour exclude each other, even though each is accepted alone.
  QTest::newRow("colour twice") << QStringList{"type=scatter", "x=age", "y=income", "s=", "c=region", "color=red"}
                                << "'region'";
  QTest::newRow("text sizes") << QStringList{"type=scatter", "x=age", "y=income", "s=region", "c="}
                              << "Column 'region' holds text";
}

void TestGraphDrawer::errors_name_what_is_wrong() {
  QFETCH(QStringList, pairs);
  QFETCH(QString, message);
  ChartCanvas canvas(8, 6);
  // Construction stands outside the try block, so the error has to come from draw(). A layer that
  // draws without one reaches QFAIL.
  GraphDrawer drawer(people(), &canvas, canvas.ax(), true, {layer(pairs)});
  try {
    drawer.draw();
    QFAIL("no error");
  } catch (const tavrixcore::Error& e) {
    QVERIFY2(e.message().contains(message), qPrintable(e.message()));
  }
}

void TestGraphDrawer::large_data_is_drawn_from_part_with_a_note() {
  constexpr int n = 60000;
  Column x(QStringLiteral("x"), DType::INT64);
  Column y(QStringLiteral("y"), DType::FLOAT64);
  for (int i = 0; i < n; ++i) {
    // x falls from 60000 to 1, so the rows have to be put in order before the line is reduced. The
    // single spike, at i = 31234, therefore sits at x = 28766.
    x.append_int(n - i);
    y.append_double(i == 31234 ? 1e6 : std::sin(i / 100.0));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(x));
  cols.push_back(std::move(y));
  const DataFramePtr df = DataFrame::from_columns(std::move(cols));
  Drawn d = draw({layer({"type=plot", "x=x", "y=y"})}, true, df);
  auto* line = qobject_cast<QLineSeries*>(d.series().value(0));
  // Far fewer points than rows, yet the spike has to be among them. The exact comparison with 1e6
  // works because the reduced points are taken from the data, not averaged.
  QVERIFY(line->count() <= 2 * GraphDrawer::LINE_STEPS);
  bool peak = false;
  for (const QPointF& p : line->points()) peak = peak || p.y() == 1e6;
  QVERIFY2(peak, "the peak survives");
  // Painted as one image, in the series' pen, from the same points.
  QCOMPARE(d.ax()->clouds().size(), 1);
  const ScatterCloudItem::Points& drawn = d.ax()->clouds()[0]->points();
  QVERIFY(drawn.line);
  QCOMPARE(drawn.line_pen, line->pen());
  // For a line the series and the painted image share the same points. A scatter differs, as the
  // second half shows: its series keeps just the points that set the axis ranges.
  QCOMPARE(QList<QPointF>(drawn.xy.begin(), drawn.xy.end()), line->points());
  QVERIFY(QTest::qWaitFor([&] { return d.ax()->clouds()[0]->rendered(); }, 10000));
  QCOMPARE(d.ax()->notes().size(), 1);
  QVERIFY(d.ax()->notes()[0].contains(QLocale::system().toString(n)));

  // Sized markers are painted: the image holds the reduced points, the series the outermost, for the axes.
  d = draw({layer({"type=scatter", "x=x", "y=y", "s=x", "c="})}, true, df);
  // The assignment above replaced the first canvas, so line and drawn are no longer valid from
  // here on.
  auto* dots = qobject_cast<QScatterSeries*>(d.series().value(0));
  QCOMPARE(d.ax()->clouds().size(), 1);
  const qint64 painted = d.ax()->clouds()[0]->count();
  QVERIFY(painted < n);
  // Sizes run in parallel with the points, so after the reduction there must still be exactly one
  // size for each painted point.
  QCOMPARE(static_cast<size_t>(painted), d.ax()->clouds()[0]->points().sizes.size());
  peak = false;
  for (const QPointF& p : d.ax()->clouds()[0]->points().xy) peak = peak || p.y() == 1e6;
  QVERIFY2(peak, "the outlier survives");
  peak = false;
  for (const QPointF& p : dots->points()) peak = peak || p.y() == 1e6;
  QVERIFY2(peak, "the axes reach the outlier");
  QCOMPARE(d.ax()->notes().size(), 1);
  // The note gives the painted count, not the few points of the series, with both numbers written
  // in the system's locale.
  QVERIFY2(d.ax()->notes()[0].contains(QStringLiteral("shows %1 of %2 points")
                                           .arg(QLocale::system().toString(painted), QLocale::system().toString(n))),
           qPrintable(d.ax()->notes()[0]));
}

// A scatter of many points is painted as one image of the reduced points off the window's thread; its series
// keeps the outermost points, its markers shrink, and the note counts exactly what is painted.
void TestGraphDrawer::large_scatter_is_painted_from_its_reduced_points() {
  constexpr int n = 200000;
  Column x(QStringLiteral("x"), DType::FLOAT64);
  Column y(QStringLiteral("y"), DType::FLOAT64);
  Column g(QStringLiteral("g"), DType::OBJECT);
  for (int i = 0; i < n; ++i) {
    // Fractions of multiples of an irrational number spread evenly over the range without a random
    // generator, so each run gets the same points. x covers 0 to 100 and y 0 to 50, apart from row
    // 777, which is lifted by 1000 and is the only one to reach that height.
    x.append_double(std::fmod(i * 0.618033988749, 1.0) * 100);
    y.append_double(std::fmod(i * 0.414213562373, 1.0) * 50 + (i == 777 ? 1000 : 0));
    g.append_text(i % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(x));
  cols.push_back(std::move(y));
  cols.push_back(std::move(g));
  const DataFramePtr df = DataFrame::from_columns(std::move(cols));
  // Once without a colour column, once with two text levels, as either way must end in a single
  // painted cloud.
  for (const QString& colour : {QString(), QStringLiteral("g")}) {
    Drawn d = draw({layer({"type=scatter", "x=x", "y=y", "s=", "c=" + colour})}, true, df);
    QCOMPARE(d.ax()->clouds().size(), 1);
    ScatterCloudItem* cloud = d.ax()->clouds()[0];
    auto* series = qobject_cast<QScatterSeries*>(d.series().value(0));
    // At most four points are left in the series: those with the smallest and the largest x and y
    // are enough to set the axes.
    QVERIFY(series->count() <= 4);
    bool outlier = false;
    for (const QPointF& p : series->points()) outlier = outlier || p.y() >= 1000;
    QVERIFY2(outlier, "the axes reach the outlier");
    QVERIFY(QTest::qWaitFor([&] { return cloud->rendered(); }, 5000));
    // The painted count has to lie between the cap for scatters shown as series and half of the
    // 200,000 rows: reduced, but not down to a handful.
    QVERIFY(cloud->shown() > GraphDrawer::SCATTER_SERIES_CAP);
    QVERIFY(cloud->shown() < n / 2);
    QVERIFY(cloud->marker_size() < 8);
    QCOMPARE(d.ax()->notes().size(), 1);
    QVERIFY2(d.ax()->notes()[0].contains(
                 QStringLiteral("shows %1 of %2 points")
                     .arg(QLocale::system().toString(cloud->shown()), QLocale::system().toString(n))),
             qPrintable(d.ax()->notes()[0]));
    const QImage shown = d.canvas->grab().toImage();
    QVERIFY(!shown.isNull());
    if (!colour.isEmpty()) continue;
    // Zoomed in, the points there are reduced again: more of them show than at home, and the note follows.
    const qint64 at_home = cloud->shown();
    auto* x_axis = qobject_cast<QValueAxis*>(d.ax()->x_axis());
    auto* y_axis = qobject_cast<QValueAxis*>(d.ax()->y_axis());
    // The window covers a tenth of the x range and a fifth of the usual y range, so about 200000 *
    // 0.1 * 0.2 = 4000 points lie in it.
    x_axis->setRange(10, 20);
    y_axis->setRange(10, 20);
    // qWaitFor tests its condition at once, so changing the ranges has to make rendered() false
    // straight away. Otherwise the old count would still stand and the comparison with at_home
    // below would fail.
    QVERIFY(QTest::qWaitFor([&] { return cloud->rendered(); }, 5000));
    QVERIFY2(cloud->shown() > at_home / 4 && cloud->shown() != at_home, qPrintable(QString::number(cloud->shown())));
    QVERIFY(d.ax()->notes()[0].contains(QStringLiteral("shows %1 of").arg(QLocale::system().toString(cloud->shown()))));
  }
}

// A large chart's lines and scatters are reduced by the job that reads the columns; the window's thread only hands
// them to the chart, which shows the same points and notes as when it reduces them itself.
void TestGraphDrawer::layers_made_ready_off_the_window_thread_draw_the_same() {
  constexpr int n = 60000;
  Column x(QStringLiteral("x"), DType::INT64);
  Column y(QStringLiteral("y"), DType::FLOAT64);
  for (int i = 0; i < n; ++i) {
    // 7919 shares no factor with 60000, so each x from 0 to 59999 occurs exactly once, in shuffled
    // order, and the line has real sorting to do. The product stays below 2^31.
    x.append_int((i * 7919) % n);
    // Row 5 and each 101st row after it has no y, so both ways of drawing must leave out the same
    // points. Row 31234, which carries the peak, is not one of them.
    if (i % 101 == 5)
      y.append_null();
    else
      y.append_double(std::sin(i / 100.0) + (i == 31234 ? 1e6 : 0));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(x));
  cols.push_back(std::move(y));
  const DataFramePtr df = DataFrame::from_columns(std::move(cols));
  for (const QString& kind : {QStringLiteral("plot"), QStringLiteral("scatter")}) {
    QVariantList layers{layer({"type=" + kind, "x=x", "y=y"})};
    // A scatter needs its "s" and "c" pairs even when they are empty, so the three-pair layer made
    // above fits the line alone.
    if (kind == QLatin1String("scatter")) layers = {layer({"type=scatter", "x=x", "y=y", "s=", "c="})};
    Drawn here = draw(layers, true, df);
    Drawn ready{std::make_unique<ChartCanvas>(8, 6)};
    // The same size as in draw(). The reduction depends on the plot's pixels, so another size
    // could give other points and the comparison would mean nothing.
    ready.canvas->resize(800, 600);
    GraphDrawer drawer(df, ready.canvas.get(), ready.ax(), true, layers);
    // The order matters: the drawer names the columns it needs, these are read once, and the
    // orders and reduced points are then made from what was read instead of from the frame.
    auto columns = GraphDrawer::read_columns(*df, drawer.column_names());
    QHash<QString, std::vector<qint64>> orders;
    QHash<QString, GraphDrawer::LinePrep> lines;
    QHash<QString, GraphDrawer::ScatterPrep> scatters;
    // An order is stored under its x column alone, since it depends on nothing else and can serve
    // several lines over that column. A reduced line needs both names as its key.
    for (const auto& [lx, ly] : drawer.line_layers()) {
      orders.insert(lx, GraphDrawer::x_order(columns.value(lx)));
      lines.insert(GraphDrawer::line_key(lx, ly),
                   *GraphDrawer::prepare_line(columns.value(lx), columns.value(ly), orders.value(lx)));
    }
    for (const auto& l : drawer.scatter_layers())
      scatters.insert(l.key(), *GraphDrawer::prepare_scatter(columns.value(l.x), columns.value(l.y), nullptr, nullptr,
                                                             drawer.plot_pixels()));
    // Exactly one layer was prepared. Without this check, empty tables would leave the reduction
    // to the drawer and the comparison below would test nothing.
    QCOMPARE(lines.size() + scatters.size(), 1);
    // The tables are moved into the drawer and are not to be read after this call.
    drawer.draw(std::move(columns), std::move(orders), std::move(scatters), std::move(lines));
    QCoreApplication::processEvents();
    auto* a = qobject_cast<QXYSeries*>(here.series().value(0));
    auto* b = qobject_cast<QXYSeries*>(ready.series().value(0));
    QVERIFY(a && b);
    // Points, notes and painted counts must all agree, as a user may not notice which way a chart
    // was made.
    QCOMPARE(b->points(), a->points());
    QCOMPARE(ready.ax()->notes(), here.ax()->notes());
    QCOMPARE(ready.ax()->clouds().size(), here.ax()->clouds().size());
    for (qsizetype i = 0; i < here.ax()->clouds().size(); ++i)
      QCOMPARE(ready.ax()->clouds()[i]->count(), here.ax()->clouds()[i]->count());
  }
}

// An exact decimal is a number on every chart: value axes, points at the double nearest each value.
void TestGraphDrawer::exact_decimals_chart_as_numbers_data() {
  QTest::addColumn<QStringList>("pairs");
  QTest::addColumn<QList<QPointF>>("points");  // of the first series; empty: only the value axis is checked
  // Ascending x, the reverse of the frame's order. The row without values leaves no point, so four
  // remain of five.
  QTest::newRow("line y = 3x") << QStringList{"type=plot", "x=x", "y=y"}
                               << QList<QPointF>{{456789012345.678, 1370367037037.034},
                                                 {3456789012345.678, 10370367037037.034},
                                                 {23456789012345.678, 70370367037037.034},
                                                 {123456789012345.678, 370370367037037.034}};
  // The same four points by descending x, because the test sorts a scatter's points that way
  // before comparing.
  QTest::newRow("scatter y = 3x") << QStringList{"type=scatter", "x=x", "y=y", "s=", "c="}
                                  << QList<QPointF>{{123456789012345.678, 370370367037037.034},
                                                    {23456789012345.678, 70370367037037.034},
                                                    {3456789012345.678, 10370367037037.034},
                                                    {456789012345.678, 1370367037037.034}};
  QTest::newRow("histogram of scaled amounts") << QStringList{"type=hist", "x=amount", "bins=2"} << QList<QPointF>{};
  QTest::newRow("bar heights") << QStringList{"type=bar", "x=x", "y=amount"} << QList<QPointF>{};
  QTest::newRow("box plot") << QStringList{"type=boxplot", "x=amount"} << QList<QPointF>{};
  QTest::newRow("marker size") << QStringList{"type=scatter", "x=x", "y=y", "s=amount", "c="} << QList<QPointF>{};
}

void TestGraphDrawer::exact_decimals_chart_as_numbers() {
  QFETCH(QStringList, pairs);
  QFETCH(QList<QPointF>, points);
  const Drawn d = draw({layer(pairs)}, true, ledger());
  QVERIFY(!d.series().isEmpty());
  const bool bars = pairs.contains("type=bar");
  // Bars put their x values on the axis as categories, even numeric ones, so their numbers have to
  // be looked for on Y; the other kinds are checked on X.
  QVERIFY2(qobject_cast<QValueAxis*>(bars ? d.ax()->y_axis() : d.ax()->x_axis()), "a value axis");
  if (pairs.contains("type=hist")) {
    // 10.50, 2.50, 0.99, -4.00 (the fifth missing) in two bins of 7.25 from -4.00: 3 and 1.
    const QList<QPointF> pts = upper_points(d.series().value(0));
    // Two bars of four corners; points 1 and 5 are their top left corners. The bins meet at -4.00
    // + 7.25 = 3.25, so -4.00, 0.99 and 2.50 fall into the first and 10.50 into the second.
    QCOMPARE(pts.size(), 8);
    QCOMPARE(pts[1].y(), 3.0);
    QCOMPARE(pts[5].y(), 1.0);
  }
  if (points.isEmpty()) return;
  auto* xy = qobject_cast<QXYSeries*>(d.series().value(0));
  QVERIFY(xy);
  QList<QPointF> got = xy->points();
  // A scatter promises no order of its points, so they are sorted to match the table. A line is
  // compared as it comes, since its order is part of what is tested.
  if (pairs.contains("type=scatter")) std::sort(got.begin(), got.end(), [](auto a, auto b) { return a.x() > b.x(); });
  QCOMPARE(got, points);
  // Both values were rounded to doubles, so y = 3x can hold only nearly. For y near 3.7e14 the
  // tolerance is about 0.37, while neighbouring doubles there are 0.0625 apart.
  for (const QPointF& p : got) QVERIFY(std::abs(p.y() - 3 * p.x()) <= 1e-15 * p.y());
}

// A line over 50,000 exact decimals on both axes is drawn within a second, on value axes.
void TestGraphDrawer::large_decimal_line_is_drawn_within_a_second() {
  constexpr int n = 50000;
  Column amount(QStringLiteral("amount"), DType::OBJECT);
  amount.set_exact_decimal(true);
  Column price(QStringLiteral("price"), DType::OBJECT);
  price.set_exact_decimal(true);
  for (int i = 0; i < n; ++i) {
    // 7919 shares no factor with 50000, so the whole parts run through 0 to 49999 once each in
    // shuffled order, followed by two padded decimals.
    amount.append_text(QStringLiteral("%1.%2").arg((i * 7919) % n).arg(i % 100, 2, 10, QLatin1Char('0')));
    // 25 digits before the point and 10 after it are far more than a double can hold. The prices
    // differ only after the point, so they all become the same double and the line is flat.
    price.append_text(QStringLiteral("1234567890123456789012345.%1").arg(i % 10000000000LL, 10, 10, QLatin1Char('0')));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(amount));
  cols.push_back(std::move(price));
  const DataFramePtr df = DataFrame::from_columns(std::move(cols));
  QElapsedTimer t;
  t.start();
  const Drawn d = draw({layer({"type=plot", "x=amount", "y=price"})}, true, df);
  // The clock starts after the frame is built, so the limit covers reading the decimals, sorting,
  // reducing and drawing.
  QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
  QVERIFY(qobject_cast<QValueAxis*>(d.ax()->x_axis()));
  QVERIFY(qobject_cast<QValueAxis*>(d.ax()->y_axis()));
  auto* line = qobject_cast<QLineSeries*>(d.series().value(0));
  QVERIFY(line && line->count() <= 2 * GraphDrawer::LINE_STEPS);
  // Row 0 holds "0.00", the smallest amount, and the reduction must keep it as the first point.
  QCOMPARE(line->points().front().x(), 0.0);
}

// Every layer leaves a float's infinities out, and the chart's notes say how many, of which column, in the words
// the status bar and the Profile use.
void TestGraphDrawer::infinities_left_out_are_noted_data() {
  QTest::addColumn<QStringList>("pairs");
  QTest::addColumn<QString>("note");  // "" when no note is due
  const QString f = QStringLiteral("Figures of the finite values; 2 infinite left out of 'f'");
  QTest::newRow("line") << QStringList{"type=plot", "x=x", "y=f"} << f;
  QTest::newRow("scatter") << QStringList{"type=scatter", "x=x", "y=f", "s=", "c="} << f;
  QTest::newRow("histogram") << QStringList{"type=hist", "x=f"} << f;
  QTest::newRow("box plot") << QStringList{"type=boxplot", "x=f"} << f;
  QTest::newRow("bars") << QStringList{"type=bar", "x=region", "y=f"} << f;
  // Both columns share one note, X before Y, each with its own count.
  QTest::newRow("two columns")
      << QStringList{"type=scatter", "x=g", "y=f", "s=", "c="}
      << "Figures of the finite values; 1 infinite left out of 'g', 2 infinite left out of 'f'";
  // "f" gives nothing but the marker sizes here, and its infinities still have to be reported.
  QTest::newRow("marker size") << QStringList{"type=scatter", "x=x", "y=x", "s=f", "c="} << f;
  QTest::newRow("no infinity") << QStringList{"type=plot", "x=x", "y=x"} << "";
}

void TestGraphDrawer::infinities_left_out_are_noted() {
  QFETCH(QStringList, pairs);
  QFETCH(QString, note);
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Column> cols;
  cols.push_back(numbers(QStringLiteral("x"), {1, 2, 3, 4, 5}));
  // Positive and negative infinity count together, which makes two for "f"; "g" has one and "x"
  // none.
  cols.push_back(numbers(QStringLiteral("f"), {10, inf, 30, -inf, 50}));
  cols.push_back(numbers(QStringLiteral("g"), {1, 2, inf, 4, 5}));
  cols.push_back(texts(QStringLiteral("region"), {"a", "b", "c", "d", "e"}));
  const Drawn d = draw({layer(pairs)}, true, DataFrame::from_columns(std::move(cols)));
  QVERIFY(!d.series().isEmpty());
  // The whole list is compared, so a second note or a repeated one would fail as well.
  QCOMPARE(d.ax()->notes(), note.isEmpty() ? QStringList() : QStringList{note});
}

void TestGraphDrawer::big_values_label_without_noise_data() {
  QTest::addColumn<double>("lo");
  QTest::addColumn<double>("hi");
  QTest::addColumn<double>("tick");
  QTest::addColumn<QString>("label");
  // The tick is the double just below 5e17, where doubles are 64 apart. Written out in full it
  // would end in ...936, so the label must be rounded to the digits that matter.
  QTest::newRow("5e17") << 0.0 << 1e18 << 499999999999999936.0 << "5e+17";
  QTest::newRow("6.47e21") << 0.0 << 1e22 << 6468265512699707785216.0 << "6.47e+21";
  // Over a span of 1e12 around 1e17, three digits would label each tick 1e+17. The format has to
  // keep enough digits, here seven, to tell neighbouring ticks apart.
  QTest::newRow("narrow span") << 1e17 << 1e17 + 1e12 << 100000500000000000.0 << "1.000005e+17";
  QTest::newRow("negative") << -1e18 << 0.0 << -499999999999999936.0 << "-5e+17";
  QTest::newRow("below 1e15 keeps the axis's own") << 0.0 << 1e6 << 500000.0 << "";
}

void TestGraphDrawer::big_values_label_without_noise() {
  QFETCH(double, lo);
  QFETCH(double, hi);
  QFETCH(double, tick);
  QFETCH(QString, label);
  const QString format = value_label_format(lo, hi);
  // The format is a printf pattern for a double. An empty one means that the axis keeps its own
  // format and must not be passed to asprintf as a pattern for the tick.
  QCOMPARE(format.isEmpty() ? QString() : QString::asprintf(format.toLatin1().constData(), tick), label);
  if (label.isEmpty()) return;
  // The axis of a drawn line over such values takes the format.
  std::vector<Column> cols;
  cols.push_back(numbers(QStringLiteral("x"), {1, 2, 3}));
  // The lowest, middle and highest value make the drawn axis span the range that was given to
  // value_label_format.
  cols.push_back(numbers(QStringLiteral("y"), {lo, (lo + hi) / 2, hi}));
  const Drawn d = draw({layer({"type=plot", "x=x", "y=y"})}, true, DataFrame::from_columns(std::move(cols)));
  const auto* y = qobject_cast<QValueAxis*>(d.chart()->axes(Qt::Vertical).value(0));
  QVERIFY(y);
  QVERIFY(!y->labelFormat().isEmpty());
  // "936" is the tail of 499999999999999936 written out in full, so finding it would mean that the
  // axis still prints the noise.
  QVERIFY(!QString::asprintf(y->labelFormat().toLatin1().constData(), tick).contains(QLatin1String("936")));
}

// Canvas and charts are widgets and graphics items, which need the application object that this
// main creates before the tests run.
QTEST_MAIN(TestGraphDrawer)
#include "tst_graph_drawer.moc"
