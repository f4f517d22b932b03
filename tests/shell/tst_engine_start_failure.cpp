/*
 * Gives the data engine a memory limit that is not a size, opens a CSV file in a real MainWin and
 * waits for the message box that carries the engine's error. The limit is set in initTestCase(),
 * before a load can start the engine. The open is repeated, so the failure has to be reported each
 * time and not only on the first try.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_payloads.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tab_kinds.h"
#include "tavrixcore/core_conf/core_conf.h"

// A data engine that cannot start is reported when the first file is opened, and the window goes on working.
// Its own executable: the engine starts once per process, and here it must never have started before.
class TestEngineStartFailure : public QObject {
  Q_OBJECT

 private:
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};

 private slots:
  void initTestCase() {
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    tavrixcore::core_conf_glbl().engine__memory_limit.set(QStringLiteral("lots of memory"));
  }

  // The configuration is shared by the whole process, so the bad limit is taken out again.
  void cleanupTestCase() { tavrixcore::core_conf_glbl().engine__memory_limit.reset(); }

  void first_load_reports_the_engine_failure() {
    AppStarter starter(qApp);
    MainWin win(&starter, false, std::make_shared<QStringList>());
    win.show();
    const QString path = QDir(tavrix_test::temp_dir(QStringLiteral("engine_fail"))).filePath(QStringLiteral("a.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x,y\n1,2\n");
    f.close();
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Emptied in each round, so the second attempt passes only if it shows a box of its own.
      boxes.clear();
      session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(path));
      // The open call may return before the load has failed, hence the wait.
      QVERIFY(tavrix_test::wait_until([&] { return !boxes.with_details(QStringLiteral("\n")).isEmpty(); }, 20000));
      QVERIFY2(
          boxes.with_details(QStringLiteral("\n")).join(QLatin1Char('\n')).contains(QStringLiteral("memory_limit")),
          qPrintable(boxes.with_details(QStringLiteral("\n")).join(QLatin1Char('\n'))));
      // The box must show the engine's message without a raw "Error:" in it.
      QVERIFY(!boxes.with_details(QStringLiteral("\n")).first().contains(QStringLiteral("Error:")));
      QVERIFY(win.isVisible());
    }
  }
};

QTEST_MAIN(TestEngineStartFailure)
#include "tst_engine_start_failure.moc"
