// The OK/Cancel row and the selected-key line of the explorer's source pages, driven through their managers
// from the explorer task: what each mode shows at once, the OK text, the presses and their subscribers, and
// the key line's text across show and hide.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_selected_key_widget.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "forms/form_classes.h"
#include "settle_jobs.h"

namespace {

QPushButton* ok_button(Exp2ActionButtonsWidget& w) { return w.ui->button_box->button(QDialogButtonBox::Ok); }
QPushButton* cancel_button(Exp2ActionButtonsWidget& w) { return w.ui->button_box->button(QDialogButtonBox::Cancel); }

}  // namespace

class TestExplorerCommon : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void widgets_start_hidden();
  void managers_per_mode_data();
  void managers_per_mode();
  void presses_reach_subscribers_once();
  void disconnect_is_idempotent();
  void ok_text_changes_only_ok();
  void key_line_show_and_hide();
  void new_managers_keep_typed_key();
};

void TestExplorerCommon::widgets_start_hidden() {
  QWidget panel;
  auto* row = new Exp2ActionButtonsWidget(&panel);
  auto* key = new Exp2SelectedKeyWidget(&panel);
  panel.show();
  QVERIFY(row->isHidden());
  QVERIFY(key->isHidden());
  QCOMPARE(row->parentWidget(), &panel);
  QCOMPARE(key->ui->selected_key_line_edit->parentWidget(), key);
}

void TestExplorerCommon::managers_per_mode_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<bool>("shown");
  QTest::newRow("load") << Explore2Mode::LOAD << false;
  QTest::newRow("save") << Explore2Mode::SAVE << true;
  QTest::newRow("select path") << Explore2Mode::SELECT_PATH << false;
  QTest::newRow("select model") << Explore2Mode::SELECT_MODEL << false;
  QTest::newRow("select model path") << Explore2Mode::SELECT_MODEL_PATH << false;
}

// Only a save target shows both controls at once; every mode has the task's OK text already on the button.
void TestExplorerCommon::managers_per_mode() {
  QFETCH(Explore2Mode, mode);
  QFETCH(bool, shown);
  QWidget panel;
  auto* row = new Exp2ActionButtonsWidget(&panel);
  auto* key = new Exp2SelectedKeyWidget(&panel);
  panel.show();
  const Explore2Task task{.mode = mode, .ok_button_text = "Save here"};
  Exp2ActionButtonsWidgetMgr row_mgr(row, task);
  Exp2SelectedKeyWidgetMgr key_mgr(key, task);
  QCOMPARE(row->isVisible(), shown);
  QCOMPARE(key->isVisible(), shown);
  QCOMPARE(ok_button(*row)->text(), QString("Save here"));
  QCOMPARE(key_mgr.selected_key(), QString());

  row_mgr.show();
  key_mgr.show();
  QVERIFY(row->isVisible() && key->isVisible());
  QCOMPARE(ok_button(*row)->text(), QString("Save here"));
  row_mgr.hide();
  key_mgr.hide();
  QVERIFY(!row->isVisible() && !key->isVisible());
}

void TestExplorerCommon::presses_reach_subscribers_once() {
  QWidget panel;
  auto* row = new Exp2ActionButtonsWidget(&panel);
  int oks = 0, cancels = 0;
  row->events->connect_ok(nullptr, [&] { ++oks; });
  row->events->connect_cancel(nullptr, [&] { ++cancels; });
  ok_button(*row)->click();
  QCOMPARE(oks, 1);
  QCOMPARE(cancels, 0);
  cancel_button(*row)->click();
  QCOMPARE(oks, 1);
  QCOMPARE(cancels, 1);
  // A subscriber whose context is gone is not called.
  {
    QObject context;
    row->events->connect_ok(&context, [&] { oks += 100; });
  }
  ok_button(*row)->click();
  QCOMPARE(oks, 2);
}

// Unregistering twice, or a handler that never was registered, is harmless.
void TestExplorerCommon::disconnect_is_idempotent() {
  Exp2ActionButtonsWidgetEvents events;
  int oks = 0, cancels = 0;
  events.disconnect_ok(QMetaObject::Connection());
  events.disconnect_cancel(QMetaObject::Connection());
  const auto ok = events.connect_ok(nullptr, [&] { ++oks; });
  const auto cancel = events.connect_cancel(nullptr, [&] { ++cancels; });
  const auto kept = events.connect_ok(nullptr, [&] { oks += 10; });
  events.disconnect_ok(ok);
  events.disconnect_ok(ok);
  events.disconnect_cancel(cancel);
  events.disconnect_cancel(cancel);
  events.on_ok();
  events.on_cancel();
  QCOMPARE(oks, 10);  // only the handler still connected
  QCOMPARE(cancels, 0);
  events.disconnect_ok(kept);
  events.on_ok();
  QCOMPARE(oks, 10);
}

void TestExplorerCommon::ok_text_changes_only_ok() {
  QWidget panel;
  Exp2ActionButtonsWidget row(&panel);
  const QString cancel_text = cancel_button(row)->text();
  row.set_ok_button_text("Select");
  QCOMPARE(ok_button(row)->text(), QString("Select"));
  QCOMPARE(cancel_button(row)->text(), cancel_text);
  QCOMPARE(row.ui->button_box->buttonRole(ok_button(row)), QDialogButtonBox::AcceptRole);
  QCOMPARE(row.ui->button_box->buttonRole(cancel_button(row)), QDialogButtonBox::RejectRole);
  int oks = 0;
  row.events->connect_ok(nullptr, [&] { ++oks; });
  ok_button(row)->click();
  QCOMPARE(oks, 1);
}

void TestExplorerCommon::key_line_show_and_hide() {
  QWidget panel;
  auto* key = new Exp2SelectedKeyWidget(&panel);
  panel.show();
  Exp2SelectedKeyWidgetMgr mgr(key, Explore2Task{.mode = Explore2Mode::LOAD});
  mgr.show("  data/sales q1.csv ");
  QVERIFY(key->isVisible());
  QCOMPARE(mgr.selected_key(), QString("  data/sales q1.csv "));  // neither trimmed nor checked
  mgr.hide();
  QVERIFY(!key->isVisible());
  mgr.show();
  QCOMPARE(mgr.selected_key(), QString("  data/sales q1.csv "));  // kept across hide and a show without key
  mgr.show(QString());
  QCOMPARE(mgr.selected_key(), QString());  // an empty key clears
  QTest::keyClicks(key->ui->selected_key_line_edit, "typed");
  QCOMPARE(mgr.selected_key(), QString("typed"));
}

// A page that switched its worker builds new managers over the same widgets.
void TestExplorerCommon::new_managers_keep_typed_key() {
  QWidget panel;
  auto* row = new Exp2ActionButtonsWidget(&panel);
  auto* key = new Exp2SelectedKeyWidget(&panel);
  panel.show();
  const Explore2Task save{.mode = Explore2Mode::SAVE, .ok_button_text = "Save"};
  Exp2SelectedKeyWidgetMgr(key, save).show("out/result.csv");
  Exp2ActionButtonsWidgetMgr(row, save).show();
  QTest::keyClicks(key->ui->selected_key_line_edit, "x");

  Exp2SelectedKeyWidgetMgr again(key, save);
  Exp2ActionButtonsWidgetMgr row_again(row, save);
  QCOMPARE(again.selected_key(), QString("out/result.csvx"));
  QVERIFY(key->isVisible() && row->isVisible());

  const Explore2Task load{.mode = Explore2Mode::LOAD, .ok_button_text = "Open"};
  Exp2SelectedKeyWidgetMgr load_key(key, load);
  Exp2ActionButtonsWidgetMgr load_row(row, load);
  QVERIFY(!key->isVisible() && !row->isVisible());
  QCOMPARE(load_key.selected_key(), QString("out/result.csvx"));
  QCOMPARE(ok_button(*row)->text(), QString("Open"));
}

QTEST_MAIN(TestExplorerCommon)
#include "tst_explorer_common.moc"
