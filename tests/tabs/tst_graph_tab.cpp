/*
 * Drives a chart tab through its life inside a real host window: opening with given layers or a
 * dialog's answer, failing to draw, losing and gaining focus, being released, and reading a large
 * frame in the background. Cases about what the tab does with an answer use a subclass that
 * returns a stored one; cases about the form itself let the real modal dialog open and operate it
 * from a zero timer. Pop-ups go to a recorder, so tests can count and read them. The window is
 * rebuilt around each test, and the process-wide style and dark flag are put back afterwards.
 */
#include <QApplication>
#include <QChart>
#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QXYSeries>
#include <QtTest>
#include <cmath>

#include "dialogs/graph_dialog.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/tab_host_window.h"
#include "tabs/graph_tab.h"
#include "tabs/plot/chart_canvas.h"
#include "tabs/plot/plot_axes.h"
#include "tabs/plot/plot_style.h"
#include "tabs/plot/scatter_cloud_item.h"
#include "tavrixcore/frame/column.h"
#include "tavrixcore/frame/data_frame.h"

using tavrixcore::Column;
using tavrixcore::DType;

namespace {

// Builds a list holding one layer, itself a list of key and value pairs: for "b" that is
// type=plot, x=a, y=b. The name in y is not checked here, so a test can name a column the frame
// lacks to make drawing fail.
QVariantList plot_layers(const QString& y) {
  return {QVariant(QVariantList{QVariant(QStringList{"type", "plot"}), QVariant(QStringList{"x", "a"}),
                                QVariant(QStringList{"y", y})})};
}

// Four rows: a is 0, 1, 2, 3 and b is 0, 1.5, 3, 4.5. Tests using it expect the chart to be drawn
// by the time open() returns.
tavrixcore::DataFramePtr frame() {
  Column a(QStringLiteral("a"), DType::INT64);
  Column b(QStringLiteral("b"), DType::FLOAT64);
  for (int i = 0; i < 4; ++i) {
    a.append_int(i);
    b.append_double(i * 1.5);
  }
  std::vector<Column> cols;
  cols.push_back(std::move(a));
  cols.push_back(std::move(b));
  return tavrixcore::DataFrame::from_columns(std::move(cols));
}

// A chart tab whose graph dialog is replaced by a scripted answer.
class ScriptedGraphTab : public GraphTab {
 public:
  // The names and type names passed to the base must stay in the column order of frame(). Empty
  // layers make open() ask for some; dialog_layers is the answer it then gets.
  ScriptedGraphTab(int id, const QVariantList& layers, std::optional<QVariantList> dialog_layers = std::nullopt)
      : GraphTab(id, QStringLiteral("sheet graph"), frame(), QStringLiteral("sheet"), {"a", "b"}, {"int64", "float64"},
                 {}, layers, QStringLiteral("Income")),
        _dialog_layers(std::move(dialog_layers)) {}
  int dialogs = 0;

 protected:
  // The answer reaches the tab only through layer_struct, so it has to be stored before returning
  // true. A cancelled dialog leaves layer_struct as it was.
  bool _ask_for_layers() override {
    ++dialogs;
    if (!_dialog_layers) return false;
    layer_struct = *_dialog_layers;
    return true;
  }

 private:
  // No value means cancelled, while an empty list means accepted without any layer; the two must
  // stay distinct.
  std::optional<QVariantList> _dialog_layers;
};

}  // namespace

class TestGraphTab : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void given_layers_draw_without_dialog();
  void dialog_answers_decide_the_tab_data();
  void dialog_answers_decide_the_tab();
  void real_dialog_cancelled_leaves_nothing();
  void real_dialog_accepted_without_layer_data();
  void real_dialog_accepted_without_layer();
  void drawing_error_pops_up_and_refuses();
  void toolbar_follows_focus_and_leaves_with_the_tab();
  void dark_theme_stays_for_later_charts();
  void large_frame_is_read_in_the_background_data();
  void large_frame_is_read_in_the_background();

 private:
  // Tests never hand this window to a tab, yet find the tab's toolbar in it, so it must exist
  // before a tab is created.
  std::unique_ptr<tavrix_test::TabHostWindow> win;
  // Lives as long as the test object, unlike the window, so init() has to empty it or box counts
  // would carry over between tests.
  tavrix_test::BoxRecorder boxes;
};

void TestGraphTab::init() {
  win = std::make_unique<tavrix_test::TabHostWindow>();
  boxes.clear();
}

// Qt Test calls this after a failed test too, so a dark style set by one test cannot colour the
// charts of the next.
void TestGraphTab::cleanup() {
  win.reset();
  PlotStyle::use(QStringLiteral("default"));
  session_state_glbl().is_dark_mode = false;
}

void TestGraphTab::given_layers_draw_without_dialog() {
  auto tab = Tab::create<ScriptedGraphTab>(7, plot_layers("b"));
  QCOMPARE(tab->tab_widget->objectName(), QStringLiteral("tabwidget_7"));
  // Creating the tab draws nothing; the state changes only once open() has run.
  QCOMPARE(tab->state(), TabState::UNKNOWN);
  QVERIFY(tab->open());
  QCOMPARE(tab->dialogs, 0);
  QCOMPARE(tab->state(), TabState::READY);
  QCOMPARE(tab->figure_canvas->chart()->title(), QStringLiteral("Income"));
  QCOMPARE(tab->figure_canvas->chart()->series().size(), 1);
  QVERIFY(tab->display_legend);
  QCOMPARE(win->toolBarArea(tab->nav_toolbar), Qt::TopToolBarArea);
  QCOMPARE(tab->get_mainwnd_actions_to_hide().size(), 12);
}

void TestGraphTab::dialog_answers_decide_the_tab_data() {
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<bool>("with_layer");
  QTest::addColumn<bool>("opened");
  QTest::addColumn<int>("series");
  QTest::addColumn<int>("state");
  QTest::newRow("cancelled") << false << false << false << 0 << int(TabState::UNKNOWN);
  // An accepted but empty answer ends like a cancelled one: open() refuses and the state stays
  // UNKNOWN.
  QTest::newRow("accepted without layer") << true << false << false << 0 << int(TabState::UNKNOWN);
  QTest::newRow("accepted with layer") << true << true << true << 1 << int(TabState::READY);
}

void TestGraphTab::dialog_answers_decide_the_tab() {
  QFETCH(bool, accepted);
  QFETCH(bool, with_layer);
  QFETCH(bool, opened);
  QFETCH(int, series);
  QFETCH(int, state);
  std::optional<QVariantList> answer;
  // When not accepted, answer keeps no value and the scripted dialog reports a cancel.
  if (accepted) answer = with_layer ? plot_layers("b") : QVariantList();
  auto tab = Tab::create<ScriptedGraphTab>(3, QVariantList(), answer);
  QCOMPARE(tab->open(), opened);
  QCOMPARE(tab->dialogs, 1);
  QCOMPARE(tab->figure_canvas->chart()->series().size(), series);
  QCOMPARE(int(tab->state()), state);
  QCOMPARE(win->toolBarArea(tab->nav_toolbar) != Qt::NoToolBarArea, with_layer);
}

void TestGraphTab::real_dialog_cancelled_leaves_nothing() {
  auto tab = Tab::create<GraphTab>(4, QStringLiteral("sheet graph"), frame(), QStringLiteral("sheet"),
                                   QStringList{"a", "b"}, QStringList{"int64", "float64"}, QStringList{});
  QString title;
  // Armed before open(), which does not return until the dialog is closed; the timer fires inside
  // the dialog's own event loop.
  QTimer::singleShot(0, this, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    title = dialog->windowTitle();
    dialog->reject();
  });
  QVERIFY(!tab->open());
  QVERIFY(title.contains(QStringLiteral("sheet")));
  // The toolbar already belongs to the window although the tab never opened, so delete_() has to
  // remove it. No event loop runs before the next lookup, so a merely scheduled deletion would
  // still be found.
  QVERIFY(win->findChildren<ChartNavToolbar*>().size() == 1);
  tab->delete_();
  QVERIFY(win->findChildren<ChartNavToolbar*>().isEmpty());
}

void TestGraphTab::real_dialog_accepted_without_layer_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("x");
  QTest::addColumn<bool>("opened");
  QTest::addColumn<int>("series");
  QTest::addColumn<int>("boxes");
  QTest::newRow("X chosen: its layer is drawn") << AppDef::GRAPH_HIST << "b" << true << 1 << 0;
  // An empty x leaves the combo box untouched, so this row relies on the dialog starting without a
  // chosen X.
  QTest::newRow("no X: the dialog says why and stays open, no tab opens")
      << AppDef::GRAPH_HIST << "" << false << 0 << 1;
  QTest::newRow("line without Y: the dialog says why and stays open, no tab opens")
      << AppDef::GRAPH_PLOT << "a" << false << 0 << 1;
}

void TestGraphTab::real_dialog_accepted_without_layer() {
  QFETCH(QString, type);
  QFETCH(QString, x);
  QFETCH(bool, opened);
  QFETCH(int, series);
  QFETCH(int, boxes);
  bool stayed_open = false;
  auto tab = Tab::create<GraphTab>(4, QStringLiteral("sheet graph"), frame(), QStringLiteral("sheet"),
                                   QStringList{"a", "b"}, QStringList{"int64", "float64"}, QStringList{});
  QTimer::singleShot(0, this, [&] {
    auto* dialog = qobject_cast<GraphDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialog->ui.graphTypeComboBox->setCurrentText(type);
    if (!x.isEmpty()) dialog->ui.xAxisComboBox->setCurrentText(x);
    dialog->ui.titleLineEdit->setText(QStringLiteral("Spread"));
    dialog->ui.displayLegendCheckBox->setChecked(false);
    dialog->accept();
    // An incomplete form keeps the dialog open with the user's choices; closing it then opens no tab.
    stayed_open = dialog->isVisible();
    // Without this the dialog's event loop would go on and open() would never return.
    if (stayed_open) dialog->reject();
  });
  QCOMPARE(tab->open(), opened);
  QCOMPARE(stayed_open, !opened);
  QCOMPARE(tab->figure_canvas->chart()->series().size(), series);
  // The fetched int named boxes hides the recorder member, hence this->.
  QCOMPARE(this->boxes.texts().size(), boxes);
  QCOMPARE(win->toolBarArea(tab->nav_toolbar) != Qt::NoToolBarArea, opened);
  if (series) {
    QCOMPARE(tab->figure_canvas->chart()->title(), QStringLiteral("Spread"));
    QVERIFY(!tab->display_legend);
    QCOMPARE(tab->ax->xlabel(), QStringLiteral("b"));
  }
}

void TestGraphTab::drawing_error_pops_up_and_refuses() {
  // The frame has only a and b, so drawing the layer fails: one box, and the toolbar is never
  // docked.
  auto tab = Tab::create<ScriptedGraphTab>(5, plot_layers("missing"));
  QVERIFY(!tab->open());
  QCOMPARE(boxes.texts().size(), 1);
  QVERIFY(boxes.texts()[0].contains(QStringLiteral("Could not create graph")));
  QCOMPARE(win->toolBarArea(tab->nav_toolbar), Qt::NoToolBarArea);
}

void TestGraphTab::toolbar_follows_focus_and_leaves_with_the_tab() {
  auto tab = Tab::create<ScriptedGraphTab>(6, plot_layers("b"));
  QVERIFY(tab->open());
  // A widget counts as visible only when its window is shown, so the toolbar checks need this
  // first.
  win->show();
  QVERIFY(tab->nav_toolbar->isVisible());
  tab->lost_focus();
  QVERIFY(!tab->nav_toolbar->isVisible());
  // Hidden by hand so that the check below proves gained_focus() brings the main toolbar back as
  // well.
  win->toolbar->setVisible(false);
  tab->gained_focus();
  QVERIFY(tab->nav_toolbar->isVisible());
  QVERIFY(win->toolbar->isVisible());
  tab->delete_();
  QVERIFY(win->findChildren<ChartNavToolbar*>().isEmpty());
  QVERIFY(!tab->graph_drawer);
  tab->delete_();  // a second release finds nothing left and stays quiet
  QVERIFY(boxes.texts().isEmpty());
}

void TestGraphTab::dark_theme_stays_for_later_charts() {
  session_state_glbl().is_dark_mode = true;
  auto dark = Tab::create<ScriptedGraphTab>(8, plot_layers("b"));
  QCOMPARE(dark->figure_canvas->chart()->theme(), QChart::ChartThemeDark);
  // Clearing the flag does not undo the dark style: the second tab, created afterwards, still gets
  // the dark theme. The theme is set at creation, so neither tab is opened.
  session_state_glbl().is_dark_mode = false;
  auto later = Tab::create<ScriptedGraphTab>(9, plot_layers("b"));
  QCOMPARE(later->figure_canvas->chart()->theme(), QChart::ChartThemeDark);
}

void TestGraphTab::large_frame_is_read_in_the_background_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("drawn");
  QTest::newRow("scatter of numbers") << "scatter" << true;
  QTest::newRow("line, sorted in the background") << "plot" << true;
  QTest::newRow("histogram of text") << "hist" << false;
}

// A large frame's columns are read off the window's thread: open() returns at once with the tab busy; the
// chart then draws, or its failure is told with its cause.
void TestGraphTab::large_frame_is_read_in_the_background() {
  QFETCH(QString, kind);
  QFETCH(bool, drawn);
  // Must stay above the threshold, or open() would draw at once and the PROCESSING check would
  // fail.
  constexpr int n = GraphTab::READ_IN_BACKGROUND_ABOVE + 50000;
  Column a(QStringLiteral("a"), DType::FLOAT64);
  Column b(QStringLiteral("b"), DType::FLOAT64);
  Column t(QStringLiteral("t"), DType::OBJECT);
  for (int i = 0; i < n; ++i) {
    // Fractional parts give values spread over 0 to 1 in no order: 0, 0.618, 0.236, 0.854 and so
    // on. The line case needs unsorted X for its order check to mean anything.
    a.append_double(std::fmod(i * 0.618033988749, 1.0));
    b.append_double(std::fmod(i * 0.414213562373, 1.0));
    t.append_text(QStringLiteral("x"));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(a));
  cols.push_back(std::move(b));
  cols.push_back(std::move(t));
  const auto df = tavrixcore::DataFrame::from_columns(std::move(cols));
  // The histogram takes the text column t as X, which is what makes its background read fail.
  QVariantList layer{QVariant(QStringList{"type", kind}), QVariant(QStringList{"x", kind == "hist" ? "t" : "a"})};
  if (kind == "plot") layer << QVariant(QStringList{"y", "b"});
  if (kind == "scatter")
    layer << QVariant(QStringList{"y", "b"}) << QVariant(QStringList{"s", ""}) << QVariant(QStringList{"c", ""});
  auto tab =
      Tab::create<GraphTab>(11, QStringLiteral("big graph"), df, QStringLiteral("sheet"), QStringList{"a", "b", "t"},
                            QStringList{"float64", "float64", "object"}, QStringList{}, QVariantList{QVariant(layer)});
  // Connected before open() so the signal cannot be missed.
  QSignalSpy shown(tab.get(), &GraphTab::shown);
  QVERIFY(tab->open());
  QCOMPARE(tab->state(), TabState::PROCESSING);
  QCOMPARE(tab->figure_canvas->chart()->series().size(), 0);
  // Runs the event loop while waiting, which lets the background result reach this thread; gives
  // up after 20 seconds.
  QVERIFY(QTest::qWaitFor([&] { return tab->state() != TabState::PROCESSING; }, 20000));
  if (!drawn) {
    QCOMPARE(tab->state(), TabState::ERROR);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts()[0].startsWith("Could not create graph: Column 't' holds text"),
             qPrintable(boxes.texts()[0]));
    return;
  }
  QCOMPARE(tab->state(), TabState::READY);
  QCOMPARE(tab->figure_canvas->chart()->series().size(), 1);
  // Waited for separately, since the tab can be READY before the signal has arrived.
  QVERIFY(QTest::qWaitFor([&] { return shown.size() == 1; }, 20000));
  QVERIFY(tab->chart_shown());
  QCOMPARE(tab->ax->clouds().size(), 1);  // many points, or a long line, are painted as one image
  if (kind == "plot") {
    const QList<QPointF> line = qobject_cast<QXYSeries*>(tab->figure_canvas->chart()->series().value(0))->points();
    // Compares X alone, so equal X values may follow each other in either order.
    QVERIFY(std::is_sorted(line.begin(), line.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
  }
  QVERIFY(boxes.texts().isEmpty());
}

// Supplies main() and runs the private slots. The moc file is included below because a Q_OBJECT
// class is declared in this source file rather than in a header.
QTEST_MAIN(TestGraphTab)
#include "tst_graph_tab.moc"
