// The explorer pane: the tree's first visibility by task, the controller button's toggling with its sizes, tool
// tip and icon, the splitter handle's colour by dark mode, and adding, showing and removing pages.
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include "explorer/exp2_conn_tree_widget.h"
#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr_events.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/icon_manager.h"
#include "settle_jobs.h"

class TestExp2Widget : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void initTestCase() { icons_glbl().reset_icons(); }
  void cleanup() { session_state_glbl().is_dark_mode = false; }
  void built_on_its_form_data();
  void built_on_its_form();
  void button_toggles_the_tree();
  void handle_colour_follows_dark_mode_data();
  void handle_colour_follows_dark_mode();
  void pages_are_added_shown_and_removed();
  void events_reach_their_handlers();
};

void TestExp2Widget::built_on_its_form_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("tree_shown");
  QTest::newRow("load") << int(Explore2Mode::LOAD) << false;
  QTest::newRow("save") << int(Explore2Mode::SAVE) << true;
  QTest::newRow("select path") << int(Explore2Mode::SELECT_PATH) << true;
  QTest::newRow("select model") << int(Explore2Mode::SELECT_MODEL) << false;
}

void TestExp2Widget::built_on_its_form() {
  QFETCH(int, mode);
  QFETCH(bool, tree_shown);
  QWidget host;
  Exp2Widget pane(&host, Explore2Task{.mode = Explore2Mode(mode)});
  QCOMPARE(pane.objectName(), QString("explorer_widget"));
  QCOMPARE(pane.parentWidget(), &host);
  QVERIFY(pane.conn_tree_widget);
  QCOMPARE(pane.conn_tree_widget->parentWidget(), pane.ui->conn_tree_container);
  QCOMPARE(pane.ui->conn_tree_container_vl->count(), 1);
  QCOMPARE(pane.ui->conn_tree_container->minimumSize(), QSize(200, 0));
  QCOMPARE(pane.ui->conn_tree_container->isHidden(), !tree_shown);
  // The splitter fits 200 : 2000 (or 0 : 2000) to its own width.
  QCOMPARE(pane.ui->main_splitter->sizes()[0] > 0, tree_shown);
  // Not shown yet, so not visible: the button offers to show the tree.
  QCOMPARE(pane.ui->conn_left_pane_controller_button->toolTip(), Exp2Widget::SHOW_CONNECTIONS);
  QCOMPARE(pane.ui->conn_left_pane_controller_button->icon().cacheKey(),
           icons_glbl().exp_conn_invisible_icon.cacheKey());
  QCOMPARE(pane.ui->conn_container->count(), 1);
  QCOMPARE(pane.ui->please_select_label->text(), QString("Please select a connection"));
}

void TestExp2Widget::button_toggles_the_tree() {
  Exp2Widget pane(nullptr, Explore2Task{.mode = Explore2Mode::SAVE});
  pane.resize(900, 500);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  pane.set_conn_tree_visibility(true);
  QToolButton* button = pane.ui->conn_left_pane_controller_button;
  QCOMPARE(button->toolTip(), Exp2Widget::HIDE_CONNECTIONS);
  QCOMPARE(button->icon().cacheKey(), icons_glbl().exp_conn_visible_icon.cacheKey());

  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(!pane.ui->conn_tree_container->isVisible());
  QCOMPARE(pane.ui->main_splitter->sizes().first(), 0);
  QCOMPARE(button->toolTip(), Exp2Widget::SHOW_CONNECTIONS);
  QCOMPARE(button->icon().cacheKey(), icons_glbl().exp_conn_invisible_icon.cacheKey());

  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(pane.ui->conn_tree_container->isVisible());
  QVERIFY(pane.ui->main_splitter->sizes().first() > 0);
  QCOMPARE(button->toolTip(), Exp2Widget::HIDE_CONNECTIONS);
}

void TestExp2Widget::handle_colour_follows_dark_mode_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<int>("mode");
  QTest::newRow("light, tree hidden") << false << int(Explore2Mode::LOAD);
  QTest::newRow("light, tree shown") << false << int(Explore2Mode::SAVE);
  QTest::newRow("dark, tree hidden") << true << int(Explore2Mode::LOAD);
  QTest::newRow("dark, tree shown") << true << int(Explore2Mode::SAVE);
}

void TestExp2Widget::handle_colour_follows_dark_mode() {
  QFETCH(bool, dark);
  QFETCH(int, mode);
  session_state_glbl().is_dark_mode = dark;
  Exp2Widget pane(nullptr, Explore2Task{.mode = Explore2Mode(mode)});
  const QString expected = dark ? Exp2Widget::DARK_SPLITTER_STYLE : Exp2Widget::LIGHT_SPLITTER_STYLE;
  QCOMPARE(pane.ui->main_splitter->styleSheet(), expected);
  // Read again at the next change of visibility, not in between.
  session_state_glbl().is_dark_mode = !dark;
  QCOMPARE(pane.ui->main_splitter->styleSheet(), expected);
  pane.set_conn_tree_visibility(true);
  QCOMPARE(pane.ui->main_splitter->styleSheet(),
           dark ? Exp2Widget::LIGHT_SPLITTER_STYLE : Exp2Widget::DARK_SPLITTER_STYLE);
}

void TestExp2Widget::pages_are_added_shown_and_removed() {
  Exp2Widget pane(nullptr, Explore2Task{});
  QStackedWidget* stack = pane.ui->conn_container;
  auto* a = new QLabel("a", stack);
  auto* b = new QLabel("b", stack);
  pane.add_widget(a);
  pane.add_widget(b);
  QCOMPARE(stack->count(), 3);
  QCOMPARE(stack->currentWidget(), pane.ui->conn_container_default_widget);
  pane.show_widget(b);
  QCOMPARE(stack->currentWidget(), b);
  pane.remove_widget(b);
  QCOMPARE(stack->indexOf(b), -1);
  QPointer<QLabel> kept(b);  // taken out, not destroyed
  QVERIFY(kept);
  // A page never added changes nothing.
  QLabel stranger("x");
  pane.show_widget(&stranger);
  pane.remove_widget(&stranger);
  QCOMPARE(stack->count(), 2);
}

void TestExp2Widget::events_reach_their_handlers() {
  Exp2WidgetMgrEvents events;
  // Nothing connected: nothing happens.
  events.on_ok(nullptr);
  events.on_cancel();
  events.on_current_connection_mgr_changed();
  events.on_new_connection_request(nullptr);
  QList<Exp2WidgetMgrEvents::ResultPtr> results;
  int cancels = 0, changes = 0;
  QList<Exp2WidgetMgrEvents::RegionPtr> regions;
  events.connect_ok(nullptr, [&](const auto& r) { results << r; });
  events.connect_cancel(nullptr, [&] { ++cancels; });
  events.connect_current_connection_mgr_changed(nullptr, [&] { ++changes; });
  events.connect_new_connection_request(nullptr, [&](const auto& r) { regions << r; });
  const auto result = std::make_shared<Explore2Result>(nullptr, nullptr);
  events.on_ok(result);
  events.on_cancel();
  events.on_current_connection_mgr_changed();
  events.on_new_connection_request(nullptr);
  QCOMPARE(results.size(), 1);
  QCOMPARE(results[0].get(), result.get());
  QCOMPARE(cancels, 1);
  QCOMPARE(changes, 1);
  QCOMPARE(regions.size(), 1);
  events.disconnect_all();
  events.on_ok(result);
  events.on_cancel();
  events.on_current_connection_mgr_changed();
  events.on_new_connection_request(nullptr);
  QCOMPARE(results.size() + cancels + changes + regions.size(), 4);
}

QTEST_MAIN(TestExp2Widget)
#include "tst_exp2_widget.moc"
