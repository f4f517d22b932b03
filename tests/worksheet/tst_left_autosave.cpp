// Two applications on one home: the first (a child process of this test) opens a worksheet file, renames a
// column without saving and then is killed or quits without closing the worksheet; the second (this process)
// opens the file and is asked what to do with the unsaved change.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <csignal>
#include <iostream>
#include <thread>

#include <QApplication>

#include "common/ws_fixture.h"
#include "foundation/thread_coordinator.h"
#include "shell/left_unsaved_offer.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/wsm/left_autosave.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;
using ws_fixture::column;
using Answer = WSTabCore::LeftAutosaveAnswer;
using tavrix_test::BoxRecorder;

namespace {

constexpr const char* CHILD_ENV = "TAVRIX_TEST_FIRST_APP";

std::unique_ptr<WSTabCore> open_file(QObject* owner, const QString& path) {
  return std::make_unique<WSTabCore>(owner, QFileInfo(path).completeBaseName(),
                                     std::make_shared<LocalFileConnConf>(path), nullptr, nullptr, SamplingSettings());
}

bool wait_ready(WSTabCore& core) {
  return tavrix_test::wait_until([&] { return core.ready(); }, 30000);
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first application: "<file>|kill" or "<file>|quit". It says where its autosave is once written, then waits
// to be killed, or quits as the application's Quit answered "Yes, close" does: the worksheet is not closed.
int first_application(const QString& arg) {
  QObject owner;
  const QString path = arg.section(QLatin1Char('|'), 0, 0);
  auto core = open_file(&owner, path);
  core->load();
  if (!wait_ready(*core)) return 2;
  if (!core->run_step(ws_steps::rename_column_step("id", "idA2")) || !wait_ready(*core)) return 3;
  const QString autosave = core->get_autosave_path();
  if (!QFile::exists(autosave) || !core->has_changes()) return 4;
  std::cout << "AUTOSAVED " << autosave.toStdString() << std::endl;
  if (arg.endsWith(QStringLiteral("|quit"))) {
    core.release();  // the quit leaves its worksheets as they are, autosaves included
    return 0;
  }
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

class TestLeftAutosave : public QObject {
  Q_OBJECT
  QObject owner_;
  QString dir_;

  // A saved worksheet file over a csv with an `id` column, in a folder of its own.
  QString saved_file(const QString& name) {
    const QString dir = tavrix_test::temp_dir(name);
    const QString csv = tavrix_test::write_file(dir, "people.csv", "id,name\n1,bob\n2,ann\n3,cid\n");
    auto core = std::make_unique<WSTabCore>(&owner_, "people", std::make_shared<LocalFileConnConf>(csv), nullptr,
                                            nullptr, SamplingSettings());
    core->load();
    if (!wait_ready(*core)) qFatal("load did not end");
    const QString path = dir + "/people" + CoreDef::APP_FILE_TYPE;
    if (!core->save_ws(std::make_shared<LocalFileConnConf>(path), true, false).success || !wait_ready(*core) ||
        !QFile::exists(path))
      qFatal("save did not work");
    core->delete_();
    return path;
  }

  // Runs the first application on `path` and ends it (kill or quit); answers its pid and its autosave.
  static std::pair<qint64, QString> first_app_left_work(const QString& path, const QString& how) {
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(CHILD_ENV, path + "|" + how);
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QCoreApplication::applicationFilePath(), {});
    if (!first.waitForStarted(30000)) return {};
    QString autosave;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (autosave.isEmpty() && t.elapsed() < 60000 && first.state() == QProcess::Running) {
      first.waitForReadyRead(500);
      out += first.readAllStandardOutput();
      const qsizetype at = out.indexOf("AUTOSAVED ");
      const qsizetype end = out.indexOf('\n', at);
      if (at >= 0 && end > at) autosave = QString::fromUtf8(out.mid(at + 10, end - at - 10));
    }
    const qint64 pid = first.processId();
    if (how == "kill" && pid > 0) ::kill(pid, SIGKILL);
    first.waitForFinished(30000);
    if (how == "quit" && first.exitCode() != 0) return {};
    return {pid, autosave};
  }

 private slots:
  void cleanupTestCase() {
    QTRY_VERIFY_WITH_TIMEOUT(thread_coordinator_glbl().active_job_count() == 0,
                             BusyNotificationThread::wait_msec() + 30000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Each answer does what it says, and only it removes the first application's work: before it the second one's
  // tab shows the saved worksheet without the unsaved mark, and its edits, Save and close leave that work whole.
  void an_ended_applications_work_is_offered_data() {
    QTest::addColumn<QString>("how");  // how the first application ended
    QTest::addColumn<int>("answer");   // -1: none yet
    QTest::newRow("killed, shown") << "kill" << int(Answer::SHOW);
    QTest::newRow("killed, kept aside") << "kill" << int(Answer::KEEP_ASIDE);
    QTest::newRow("killed, discarded") << "kill" << int(Answer::DISCARD);
    QTest::newRow("killed, no answer while editing and saving") << "kill" << -1;
    QTest::newRow("quit with Yes close, shown") << "quit" << int(Answer::SHOW);
    QTest::newRow("quit with Yes close, kept aside") << "quit" << int(Answer::KEEP_ASIDE);
  }
  void an_ended_applications_work_is_offered() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    const QString path = saved_file(QStringLiteral("left_%1_%2").arg(how).arg(answer + 1));
    const auto [pid, left] = first_app_left_work(path, how);
    QVERIFY2(pid > 0 && !left.isEmpty(), "the first application did not leave an autosave");
    QVERIFY(QFile::exists(left));
    const QByteArray left_bytes = read_all(left);
    const QDateTime made = QFileInfo(left).lastModified();

    auto b = open_file(&owner_, path);
    QSignalSpy offered(b.get(), &WSTabCore::left_autosave_offered);
    b->load();
    QVERIFY(wait_ready(*b));
    QCOMPARE(offered.count(), 1);
    const QString msg = offered.first().first().toString();
    QVERIFY2(msg.startsWith(QDir::toNativeSeparators(path) +
                            " has unsaved changes from a Tavrix application that "
                            "has ended (process " +
                            QString::number(pid) + "), autosaved at " + made.toString("yyyy-MM-dd HH:mm:ss") + "."),
             qPrintable(msg));
    QVERIFY2(msg.contains("Show Changes applies its 1 step") && msg.contains("Keep Aside") && msg.contains("Discard"),
             qPrintable(msg));
    QVERIFY(offered.first().at(1).toBool());
    // Until the answer: the saved worksheet, no mark, the work where it was.
    QCOMPARE(column(b->wsm(), "id"), (QStringList{"1", "2", "3"}));
    QVERIFY(!b->has_changes());
    QCOMPARE(read_all(left), left_bytes);

    if (answer < 0) {
      // Edits and Ctrl+S of the second application neither take nor overwrite it, nor does closing.
      QVERIFY(b->run_step(ws_fixture::sort_step("name")));
      QVERIFY(wait_ready(*b));
      QVERIFY(b->has_changes());
      QVERIFY(b->save_ws(b->save_conn_conf(), true).success);
      QVERIFY(wait_ready(*b));
      QVERIFY(!b->has_changes());
      QCOMPARE(read_all(left), left_bytes);
      b->delete_();
      QVERIFY(tavrix_test::wait_until([&] { return b->ready() || b->is_deleted(); }));
      QCOMPARE(read_all(left), left_bytes);
      // The next opening offers it again.
      auto c = open_file(&owner_, path);
      QSignalSpy again(c.get(), &WSTabCore::left_autosave_offered);
      c->load();
      QVERIFY(wait_ready(*c));
      QCOMPARE(again.count(), 1);
      QVERIFY(c->answer_left_autosave(Answer::DISCARD));
      QVERIFY(!QFile::exists(left));
      c->delete_();
      return;
    }

    QVERIFY(b->answer_left_autosave(Answer(answer)));
    QVERIFY(wait_ready(*b));
    QVERIFY(!b->offered_left_autosave());
    QVERIFY(!QFile::exists(left));
    const QStringList asides =
        QDir(QFileInfo(path).path()).entryList({"people unsaved *" + CoreDef::APP_FILE_TYPE}, QDir::Files);
    switch (Answer(answer)) {
      case Answer::SHOW: {
        QVERIFY(b->wsm()->ws()->df()->column_index("idA2") >= 0);
        QCOMPARE(column(b->wsm(), "idA2"), (QStringList{"1", "2", "3"}));
        QVERIFY(b->has_changes());
        QVERIFY(QFile::exists(b->get_autosave_path()));
        QVERIFY(asides.isEmpty());
        // Ctrl+S now saves the shown work.
        QVERIFY(b->save_ws(b->save_conn_conf(), true).success);
        QVERIFY(wait_ready(*b));
        auto c = open_file(&owner_, path);
        QSignalSpy none(c.get(), &WSTabCore::left_autosave_offered);
        c->load();
        QVERIFY(wait_ready(*c));
        QCOMPARE(none.count(), 0);
        QVERIFY(c->wsm()->ws()->df()->column_index("idA2") >= 0);
        c->delete_();
        break;
      }
      case Answer::KEEP_ASIDE: {
        QVERIFY(!b->has_changes());
        QCOMPARE(asides.size(), 1);
        QVERIFY2(asides.first() == "people unsaved " + made.toString("yyyy-MM-dd HH.mm.ss") + CoreDef::APP_FILE_TYPE,
                 qPrintable(asides.first()));
        const QString aside = QFileInfo(path).path() + "/" + asides.first();
        QCOMPARE(read_all(aside), left_bytes);
        // The kept file opens as a worksheet of its own, with the work in it.
        auto c = open_file(&owner_, aside);
        c->load();
        QVERIFY(wait_ready(*c));
        QVERIFY(c->wsm()->ws()->df()->column_index("idA2") >= 0);
        c->delete_();
        break;
      }
      case Answer::DISCARD:
        QVERIFY(!b->has_changes());
        QVERIFY(asides.isEmpty());
        break;
    }
    b->delete_();
  }

  // A worksheet never saved has its autosave in the autosave folder: one an ended application left is offered at
  // the next start, and each answer does what it says; without one it stays and is offered again. A living
  // application's is never offered.
  void unsaved_worksheets_of_ended_applications_are_offered_at_a_start_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("opened") << int(QMessageBox::Open);
    QTest::newRow("kept aside") << int(QMessageBox::Save);
    QTest::newRow("discarded") << int(QMessageBox::Discard);
    QTest::newRow("no answer") << int(QMessageBox::NoButton);
  }
  void unsaved_worksheets_of_ended_applications_are_offered_at_a_start() {
    QFETCH(int, answer);
    const QString dir = tavrix_test::temp_dir(QStringLiteral("never_saved_%1").arg(answer));
    const QString csv = tavrix_test::write_file(dir, "people.csv", "id,name\n1,bob\n2,ann\n");
    const auto [pid, left] = first_app_left_work(csv, "kill");
    QVERIFY2(pid > 0 && left.startsWith(CoreDef::AUTOSAVE_PATH()), qPrintable(left));
    const QByteArray left_bytes = read_all(left);
    // This application's own unsaved worksheet.
    auto mine = open_file(&owner_, csv);
    mine->load();
    QVERIFY(wait_ready(*mine));
    QVERIFY(mine->run_step(ws_steps::rename_column_step("name", "who")));
    QVERIFY(wait_ready(*mine));
    const QString own = mine->get_autosave_path();
    QVERIFY(QFile::exists(own));

    const QString folder = CorePaths::working_dir();
    const auto kept_files = [&] {
      return QDir(folder).entryList({"people unsaved *" + CoreDef::APP_FILE_TYPE}, QDir::Files);
    };
    const QStringList before = kept_files();
    QStringList opened;
    {
      BoxRecorder boxes{static_cast<QMessageBox::StandardButton>(answer)};
      offer_left_unsaved_worksheets(nullptr, [&](const QString& p) { opened << p; });
      QVERIFY(!boxes.boxes.isEmpty());
      const QString text = boxes.texts().first();
      QVERIFY2(text.startsWith("The worksheet people, never saved, has unsaved changes from Tavrix applications that "
                               "have ended (process " +
                               QString::number(pid) + "), the latest autosaved at "),
               qPrintable(text));
      QVERIFY2(!text.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(text));
    }
    QStringList added = kept_files();
    for (const QString& b : before) added.removeAll(b);
    QVERIFY(QFile::exists(own));
    QCOMPARE(QFile::exists(left), answer == int(QMessageBox::NoButton));
    if (answer == int(QMessageBox::NoButton)) {
      QCOMPARE(read_all(left), left_bytes);
      QVERIFY(added.isEmpty() && opened.isEmpty());
      BoxRecorder again(QMessageBox::Discard);
      offer_left_unsaved_worksheets(nullptr, {});
      QCOMPARE(again.boxes.size(), 1);
      QVERIFY(!QFile::exists(left));
    } else if (answer == int(QMessageBox::Discard)) {
      QVERIFY(added.isEmpty() && opened.isEmpty());
    } else {
      QCOMPARE(added.size(), 1);
      const QString kept = folder + "/" + added.first();
      QCOMPARE(read_all(kept), left_bytes);
      QCOMPARE(opened, answer == int(QMessageBox::Open) ? QStringList{kept} : QStringList());
      auto back = open_file(&owner_, kept);
      back->load();
      QVERIFY(wait_ready(*back));
      QVERIFY(back->wsm()->ws()->df()->column_index("idA2") >= 0);
      back->delete_();
      QFile::remove(kept);
    }
    mine->delete_();
  }

  // A tab with unsaved changes of its own is not offered Show Changes, and refuses it; two left autosaves are
  // offered one after the other, the newest first.
  void show_needs_a_tab_without_changes_and_each_is_offered_in_turn() {
    const QString path = saved_file("left_two");
    const auto [pid1, left1] = first_app_left_work(path, "kill");
    const auto [pid2, left2] = first_app_left_work(path, "kill");
    QVERIFY(!left1.isEmpty() && !left2.isEmpty() && left1 != left2);
    QFile older(left1);
    QVERIFY(older.open(QIODevice::ReadWrite));
    QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    older.close();

    auto b = open_file(&owner_, path);
    QSignalSpy offered(b.get(), &WSTabCore::left_autosave_offered);
    b->load();
    QVERIFY(wait_ready(*b));
    QCOMPARE(offered.count(), 1);
    QVERIFY(offered.last().first().toString().contains("(process " + QString::number(pid2) + ")"));
    QVERIFY(b->answer_left_autosave(Answer::SHOW));
    QVERIFY(wait_ready(*b));
    QVERIFY(!QFile::exists(left2));
    QCOMPARE(offered.count(), 2);
    const QString second = offered.last().first().toString();
    QVERIFY(second.contains("(process " + QString::number(pid1) + ")"));
    QVERIFY(second.contains("already shows other unsaved changes"));
    QVERIFY(!offered.last().at(1).toBool());
    QVERIFY(!b->answer_left_autosave(Answer::SHOW));
    QVERIFY(QFile::exists(left1));
    QVERIFY(b->answer_left_autosave(Answer::KEEP_ASIDE));
    QVERIFY(!QFile::exists(left1));
    QCOMPARE(offered.count(), 2);
    b->delete_();
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (qEnvironmentVariableIsSet(CHILD_ENV)) return first_application(qEnvironmentVariable(CHILD_ENV));
  TestLeftAutosave tc;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_left_autosave.moc"
