// The explorer dialog: its size from the main window, its title by task, the pane it hosts, and every way out
// taking the coordinator out of service once, before the dialog closes, with OK's result kept as given.
#include <QFile>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include "dialogs/save_dialog.h"
#include "dialogs/source_chooser.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_dialog.h"
#include "feature_services.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/explore2_model_result.h"
#include "foundation/explore2_result.h"
#include "foundation/icon_manager.h"
#include "settle_jobs.h"
#include "shell/tab_kind_registry.h"
#include "tab_kinds.h"
#include "tavrixcore/core_conf/log_manager.h"

namespace {

enum class Close { OK, CANCEL_EVENT, REJECT, ESCAPE, WINDOW_CLOSE };

QString log_text() {
  QFile file(tavrixcore::log_manager_glbl().log_path());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The explorer's background jobs have the main window as Qt parent: they must end before it goes.
void wait_for_jobs(QObject* main) {
  for (QThread* job : main->findChildren<QThread*>()) job->wait();
}

}  // namespace

class TestExp2Dialog : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void initTestCase() { icons_glbl().reset_icons(); }
  void cleanup() { session_state_glbl().mainwnd = nullptr; }
  void size_from_main_window_data();
  void size_from_main_window();
  void size_without_main_window();
  void title_and_icon_data();
  void title_and_icon();
  void hosts_the_pane();
  void close_paths_data();
  void close_paths();
  void destroyed_open_dialog_takes_coordinator_down();
  void save_dialog_chooser_opens_it();
};

void TestExp2Dialog::size_from_main_window_data() {
  QTest::addColumn<QSize>("main_window");
  QTest::addColumn<QSize>("expected");
  QTest::newRow("default main window") << QSize(1456, 791) << QSize(1256, 591);
  QTest::newRow("lower bounds kept") << QSize(800, 600) << QSize(600, 400);
  QTest::newRow("just below: fallback") << QSize(799, 599) << QSize(1100, 600);
  QTest::newRow("upper bounds kept") << QSize(1800, 1400) << QSize(1600, 1200);
  QTest::newRow("just above: fallback") << QSize(1801, 1401) << QSize(1100, 600);
  QTest::newRow("width low, height high") << QSize(800, 1401) << QSize(600, 600);
  QTest::newRow("width high, height low") << QSize(1801, 600) << QSize(1100, 400);
  // Wider than its main window: the fallback is not the nearer bound.
  QTest::newRow("small main window") << QSize(640, 480) << QSize(1100, 600);
}

void TestExp2Dialog::size_from_main_window() {
  QFETCH(QSize, main_window);
  QFETCH(QSize, expected);
  QMainWindow main;
  main.resize(main_window);
  QCOMPARE(main.size(), main_window);
  session_state_glbl().mainwnd = &main;
  {
    Exp2Dialog dialog(&main, Explore2Task{.mode = Explore2Mode::SAVE});
    QCOMPARE(dialog.size(), expected);
  }
  wait_for_jobs(&main);
}

void TestExp2Dialog::size_without_main_window() {
  Exp2Dialog dialog(nullptr, Explore2Task{.mode = Explore2Mode::SELECT_PATH});
  QCOMPARE(dialog.size(), QSize(1100, 600));
}

void TestExp2Dialog::title_and_icon_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("title");
  QTest::newRow("select path") << int(Explore2Mode::SELECT_PATH) << "Data Input Connection";
  QTest::newRow("save") << int(Explore2Mode::SAVE) << "Data Output Connection";
  QTest::newRow("load") << int(Explore2Mode::LOAD) << "Data Load Connection";
  QTest::newRow("select model") << int(Explore2Mode::SELECT_MODEL) << "Select Model";
  QTest::newRow("select model path") << int(Explore2Mode::SELECT_MODEL_PATH) << "Select Model or Model prefix";
  QTest::newRow("unknown 0") << 0 << QString();
  QTest::newRow("unknown 9") << 9 << QString();
}

// An unknown mode leaves the title empty and logs the error; the dialog still works.
void TestExp2Dialog::title_and_icon() {
  QFETCH(int, mode);
  QFETCH(QString, title);
  Exp2Dialog dialog(nullptr, Explore2Task{.mode = static_cast<Explore2Mode>(mode)});
  QCOMPARE(dialog.windowTitle(), title);
  QCOMPARE(dialog.windowIcon().cacheKey(), icons_glbl().explore_icon.cacheKey());
  QVERIFY(!dialog.windowIcon().isNull());
  const QString line = QStringLiteral("Unknown task %1").arg(mode);
  QCOMPARE(log_text().contains(line), title.isEmpty());
  QVERIFY(dialog.explorer_widget_mgr);
  QVERIFY(!dialog.explore2_result);
}

void TestExp2Dialog::hosts_the_pane() {
  const Explore2Task task{.mode = Explore2Mode::SAVE, .ok_button_text = "Save"};
  Exp2Dialog dialog(nullptr, task);
  QCOMPARE(dialog.layout(), dialog.primary_h_layout);
  QCOMPARE(dialog.primary_h_layout->objectName(), QString("primary_h_layout"));
  QCOMPARE(dialog.primary_h_layout->contentsMargins(), QMargins(0, 0, 0, 0));
  QCOMPARE(dialog.primary_h_layout->count(), 1);
  QCOMPARE(dialog.primary_h_layout->itemAt(0)->widget(), dialog.explorer_widget);
  QCOMPARE(dialog.explorer_widget->parentWidget(), &dialog);
  QCOMPARE(dialog.explorer_widget->explore2_task.mode, Explore2Mode::SAVE);
  QCOMPARE(dialog.explorer_widget_mgr->explorer_widget.data(), dialog.explorer_widget);
  QCOMPARE(dialog.explorer_widget_mgr->explore2_task.ok_button_text, QString("Save"));
  // The pane opens on the local files page, behind which the placeholder stays.
  QStackedWidget* pages = dialog.explorer_widget->ui->conn_container;
  QCOMPARE(pages->count(), 2);
  QCOMPARE(pages->widget(0), dialog.explorer_widget->ui->conn_container_default_widget);
  const auto page = dialog.explorer_widget_mgr->get_current_conn_mgr();
  QVERIFY(page);
  QCOMPARE(page->exp2_tree_type, Exp2Tree::LOCAL_FILE);
  QCOMPARE(pages->currentWidget(), page->conn_widget.data());
}

void TestExp2Dialog::close_paths_data() {
  QTest::addColumn<Close>("how");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("ok") << Close::OK << true;
  QTest::newRow("cancel on a page") << Close::CANCEL_EVENT << false;
  QTest::newRow("reject") << Close::REJECT << false;
  QTest::newRow("escape") << Close::ESCAPE << false;
  QTest::newRow("window close") << Close::WINDOW_CLOSE << false;
}

void TestExp2Dialog::close_paths() {
  QFETCH(Close, how);
  QFETCH(bool, accepted);
  Exp2Dialog dialog(nullptr, Explore2Task{.mode = Explore2Mode::SELECT_PATH});
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QPointer<Exp2WidgetMgr> mgr = dialog.explorer_widget_mgr.get();
  QSignalSpy destroyed(mgr.data(), &QObject::destroyed);
  int finished = 0;
  bool mgr_gone_at_close = false;
  connect(&dialog, &QDialog::finished, this, [&] {
    ++finished;
    mgr_gone_at_close = !dialog.explorer_widget_mgr;
  });

  const auto result = std::make_shared<Explore2Result>(nullptr, nullptr);
  switch (how) {
    case Close::OK:
      mgr->events->on_ok(result);
      break;
    case Close::CANCEL_EVENT:
      mgr->events->on_cancel();
      break;
    case Close::REJECT:
      dialog.reject();
      break;
    case Close::ESCAPE:
      QTest::keyClick(&dialog, Qt::Key_Escape);
      break;
    case Close::WINDOW_CLOSE:
      QVERIFY(dialog.close());
      break;
  }
  QVERIFY(!dialog.isVisible());
  QCOMPARE(finished, 1);
  QVERIFY(mgr_gone_at_close);
  QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
  QCOMPARE(dialog.explore2_result.get(), accepted ? result.get() : nullptr);

  // The coordinator lingers until the event loop runs, but nobody hears it any more.
  QVERIFY(mgr);
  mgr->events->on_ok(std::make_shared<Explore2ModelResult>(nullptr));
  mgr->events->on_cancel();
  QCOMPARE(finished, 1);
  QCOMPARE(dialog.explore2_result.get(), accepted ? result.get() : nullptr);
  // A further close finds nothing left to delete.
  dialog.reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!mgr);
  QCOMPARE(destroyed.size(), 1);
  QCOMPARE(dialog.explore2_result.get(), accepted ? result.get() : nullptr);
  QCOMPARE(dialog.explorer_widget->parentWidget(), &dialog);
}

void TestExp2Dialog::destroyed_open_dialog_takes_coordinator_down() {
  auto dialog = std::make_unique<Exp2Dialog>(nullptr, Explore2Task{.mode = Explore2Mode::SAVE});
  QPointer<Exp2WidgetMgr> mgr = dialog->explorer_widget_mgr.get();
  Exp2WidgetMgrEvents* events = mgr->events.get();
  QSignalSpy destroyed(events, &QObject::destroyed);
  dialog.reset();
  QVERIFY(!mgr);
  QCOMPARE(destroyed.size(), 1);
}

// The application's chooser behind the save dialog's "..." opens this dialog modally; Escape returns nothing.
void TestExp2Dialog::save_dialog_chooser_opens_it() {
  register_tab_kinds(tab_kinds_glbl());
  install_feature_services();
  QVERIFY(SourceChooser::installed());
  QMainWindow main;
  main.resize(1456, 791);
  session_state_glbl().mainwnd = &main;
  QString title;
  QSize size;
  bool modal = false;
  QTimer::singleShot(0, this, [&] {
    auto* dialog = qobject_cast<Exp2Dialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    title = dialog->windowTitle();
    size = dialog->size();
    modal = dialog->isModal();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  const std::optional<Explore2Result> result =
      SourceChooser::get().choose_data_source(nullptr, Explore2Task{.mode = Explore2Mode::SAVE});
  QVERIFY(!result);
  QCOMPARE(title, QString("Data Output Connection"));
  QCOMPARE(size, QSize(1256, 591));
  QVERIFY(modal);
  wait_for_jobs(&main);
}

QTEST_MAIN(TestExp2Dialog)
#include "tst_exp2_dialog.moc"
