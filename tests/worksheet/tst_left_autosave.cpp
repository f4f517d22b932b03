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
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/wsm/left_autosave.h"
#include "tavrixcore/wsm/ws_file.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/loader_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;
using ws_fixture::column;
using Answer = WSTabCore::LeftAutosaveAnswer;
using tavrix_test::BoxRecorder;

namespace {

constexpr const char* CHILD_ENV = "TAVRIX_TEST_FIRST_APP";
// The first application's source is then 4 pasted rows, never saved.
const QString PASTED = QStringLiteral("PASTED");

std::unique_ptr<WSTabCore> open_file(QObject* owner, const QString& path) {
  return std::make_unique<WSTabCore>(owner, QFileInfo(path).completeBaseName(),
                                     std::make_shared<LocalFileConnConf>(path), nullptr, nullptr, SamplingSettings());
}

std::unique_ptr<WSTabCore> pasted_sheet(QObject* owner, const QString& name = QStringLiteral("Sheet")) {
  const auto df = DataFrame::read_csv_text(QStringLiteral("id,name\n1,bob\n2,ann\n3,cid\n4,dan\n"));
  return std::make_unique<WSTabCore>(owner, name, std::make_shared<InMemoryConnConf>(QString(), df), nullptr, nullptr,
                                     SamplingSettings());
}

// A copy of a living tab's autosave under the name an ended application's tab would have left.
QString as_left_by_ended_app(const WSTabCore& core, int n) {
  const QString own = core.get_autosave_path();
  QString name = QFileInfo(own).fileName();
  name.replace(core.owner_id(), QStringLiteral("%1-1-%2").arg(QCoreApplication::applicationPid()).arg(n));
  const QString left = QFileInfo(own).dir().filePath(name);
  QFile::remove(left);
  return QFile::copy(own, left) ? left : QString();
}

QStringList steps_after_load(const QString& file) {
  QStringList out;
  for (const Step& s : WsFile::read(file, {}, false).content.steps) out << s.get_friendly_name();
  return out.mid(1);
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
  auto core = path == PASTED ? pasted_sheet(&owner) : open_file(&owner, path);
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

  // A pasted worksheet never saved: its autosave is the only copy of its rows, so it holds them, and the next
  // start's Open gives the sheet back with every row and its step.
  void a_pasted_worksheet_is_recovered_with_its_rows() {
    const auto [pid, left] = first_app_left_work(PASTED, "kill");
    QVERIFY2(pid > 0 && left.startsWith(CoreDef::AUTOSAVE_PATH()), qPrintable(left));
    QStringList opened;
    {
      BoxRecorder boxes{QMessageBox::Open};
      offer_left_unsaved_worksheets(nullptr, [&](const QString& p) { opened << p; });
      QCOMPARE(boxes.boxes.size(), 1);
      const QString text = boxes.texts().first();
      QVERIFY2(text.startsWith("The worksheet Sheet, never saved, has unsaved changes from Tavrix applications "
                               "that have ended (process " +
                               QString::number(pid) + ")"),
               qPrintable(text));
      QVERIFY2(!text.contains("not kept"), qPrintable(text));
    }
    QCOMPARE(opened.size(), 1);
    auto back = open_file(&owner_, opened.first());
    QString load_warning;
    connect(back.get(), &WSTabCore::load_finished, this, [&](LoaderThread* job) {
      if (job->op_result.warning || !job->success()) load_warning = job->op_result.msg + " ";
    });
    back->load();
    QVERIFY(wait_ready(*back));
    QVERIFY2(load_warning.isEmpty(), qPrintable(load_warning));
    QCOMPARE(column(back->wsm(), "idA2"), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(column(back->wsm(), "name"), (QStringList{"bob", "ann", "cid", "dan"}));
    QCOMPARE(steps_after_load(opened.first()).size(), 1);
    // The sheet's rows live only in that file now: an autosave beside it holds them too, and kept aside it opens
    // as a worksheet of its own with every row.
    QVERIFY(back->run_step(ws_steps::rename_column_step("name", "who")));
    QVERIFY(wait_ready(*back));
    const QString left_beside = as_left_by_ended_app(*back, 4);
    QVERIFY(!left_beside.isEmpty());
    back->delete_();
    const QList<LeftAutosave> found = LeftAutosave::find(opened.first());
    QCOMPARE(found.size(), 1);
    const QString aside = found.first().keep_aside(opened.first());
    auto kept = open_file(&owner_, aside);
    kept->load();
    QVERIFY(wait_ready(*kept));
    QCOMPARE(column(kept->wsm(), "who"), (QStringList{"bob", "ann", "cid", "dan"}));
    QCOMPARE(column(kept->wsm(), "idA2"), (QStringList{"1", "2", "3", "4"}));
    kept->delete_();
    QFile::remove(aside);
    QFile::remove(opened.first());
  }

  // What the offer of an ended application's work beside a worksheet file says it gives back: the steps the
  // file does not hold, an Undo of saved steps, or nothing to show over a file saved again since.
  void the_offer_says_what_it_gives_back_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("can_show");
    QTest::newRow("one step over a saved one") << "step"
                                               << "Show Changes applies its 1 step to this worksheet" << true;
    QTest::newRow("two steps over a saved one") << "two"
                                                << "Show Changes applies its 2 steps to this worksheet" << true;
    QTest::newRow("Undo back to the load") << "undo"
                                           << "Show Changes applies its Undo of 1 saved step" << true;
    QTest::newRow("file saved again since") << "changed"
                                            << "The file was saved again after these changes were autosaved" << false;
  }
  void the_offer_says_what_it_gives_back() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QFETCH(bool, can_show);
    const QString path = saved_file("words_" + kind);
    {
      auto saver = open_file(&owner_, path);
      saver->load();
      QVERIFY(wait_ready(*saver));
      QVERIFY(saver->run_step(ws_steps::rename_column_step("id", "idS")));
      QVERIFY(wait_ready(*saver));
      QVERIFY(saver->save_ws(saver->save_conn_conf(), true).success);
      QVERIFY(wait_ready(*saver));
      saver->delete_();
    }
    auto a = open_file(&owner_, path);
    a->load();
    QVERIFY(wait_ready(*a));
    if (kind == "undo") {
      a->on_undo();
      QVERIFY(wait_ready(*a));
      QCOMPARE(a->wsm()->ws()->step_list().size(), 1);
      // The autosave holds what the sheet holds: the load alone.
      QVERIFY(QFile::exists(a->get_autosave_path()));
      QCOMPARE(steps_after_load(a->get_autosave_path()), QStringList());
    } else {
      QVERIFY(a->run_step(ws_steps::rename_column_step("name", "who")));
      QVERIFY(wait_ready(*a));
      if (kind == "two") {
        QVERIFY(a->run_step(ws_fixture::sort_step("who")));
        QVERIFY(wait_ready(*a));
      }
    }
    const QString left = as_left_by_ended_app(*a, 1);
    QVERIFY(!left.isEmpty());
    a->delete_();
    if (kind == "changed") {
      auto other = open_file(&owner_, path);
      other->load();
      QVERIFY(wait_ready(*other));
      QVERIFY(other->run_step(ws_steps::rename_column_step("idS", "idDisk")));
      QVERIFY(wait_ready(*other));
      QVERIFY(other->save_ws(other->save_conn_conf(), true).success);
      QVERIFY(wait_ready(*other));
      other->delete_();
    }
    const QList<LeftAutosave> found = LeftAutosave::find(path);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().file_changed, !can_show);
    const QString text = found.first().question(path, true);
    QVERIFY2(text.contains(says), qPrintable(text));
    QCOMPARE(text.contains("Show Changes"), can_show);
    found.first().discard();
  }

  // The offer at a start for the worksheets never saved names each for what it is and what Open gives back.
  void the_offer_at_a_start_says_what_it_gives_back_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("never_says");
    QTest::newRow("pasted") << "pasted"
                            << "The worksheet Sheet, never saved, has"
                            << "not kept";
    QTest::newRow("pasted, an older autosave without its rows")
        << "older"
        << "The rows of Sheet lived only in that application and were not kept with the changes"
        << "Open gives back the worksheet";
    QTest::newRow("a saved file's sheet moved elsewhere") << "moved"
                                                          << "The worksheet people, opened from "
                                                          << "never saved";
  }
  void the_offer_at_a_start_says_what_it_gives_back() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QFETCH(QString, never_says);
    QString file;
    std::unique_ptr<WSTabCore> from;
    std::unique_ptr<WSTabCore> a;
    if (kind == "moved") {
      file = saved_file("start_words_moved");
      from = open_file(&owner_, file);
      from->set_tab_id(900001);
      from->load();
      QVERIFY(wait_ready(*from));
      const QString csv = QFileInfo(file).path() + "/people.csv";
      a = std::make_unique<WSTabCore>(&owner_, "people", std::make_shared<LocalFileConnConf>(csv), nullptr, nullptr,
                                      SamplingSettings());
      a->take_over_from_tab(900001);
    } else {
      a = pasted_sheet(&owner_);
    }
    a->load();
    QVERIFY(wait_ready(*a));
    QVERIFY(a->run_step(ws_steps::rename_column_step("id", "idA2")));
    QVERIFY(wait_ready(*a));
    QString left = as_left_by_ended_app(*a, 2);
    QVERIFY(!left.isEmpty());
    if (kind == "older") {
      // As the autosave of a pasted sheet was written before it held the rows.
      QVERIFY(QFile::remove(left));
      a->wsm()->save_ws_to_local_path(left, false);
    }
    a->delete_();
    if (from) from->delete_();
    BoxRecorder boxes{QMessageBox::Discard};
    offer_left_unsaved_worksheets(nullptr, {});
    QCOMPARE(boxes.boxes.size(), 1);
    const QString text = boxes.texts().first();
    QVERIFY2(text.contains(says), qPrintable(text));
    if (kind == "moved") QVERIFY2(text.contains(QDir::toNativeSeparators(file)), qPrintable(text));
    QVERIFY2(!text.contains(never_says), qPrintable(text));
    QVERIFY(!QFile::exists(left));
  }

  // Two applications with the file open are killed with unsaved steps; then the file is saved again by another.
  // The third one to open it shows the saved step, says the file changed since, never shows the autosaves over
  // it, and keeps each aside as a worksheet file of its own when asked: the saved step stays.
  void show_changes_never_drops_a_step_saved_after_the_autosave() {
    const QString path = saved_file("left_changed_on_disk");
    const auto [pid1, left1] = first_app_left_work(path, "kill");
    const auto [pid2, left2] = first_app_left_work(path, "kill");
    QVERIFY(!left1.isEmpty() && !left2.isEmpty());
    {
      auto c = open_file(&owner_, path);
      c->load();
      QVERIFY(wait_ready(*c));
      QVERIFY(c->run_step(ws_steps::rename_column_step("id", "idDisk")));
      QVERIFY(wait_ready(*c));
      QVERIFY(c->save_ws(c->save_conn_conf(), true).success);
      QVERIFY(wait_ready(*c));
      c->delete_();
    }
    auto d = open_file(&owner_, path);
    QSignalSpy offered(d.get(), &WSTabCore::left_autosave_offered);
    QSignalSpy errors(d.get(), &WSTabCore::error_box);
    d->load();
    QVERIFY(wait_ready(*d));
    QCOMPARE(column(d->wsm(), "idDisk"), (QStringList{"1", "2", "3"}));
    QCOMPARE(offered.count(), 1);
    const QString msg = offered.first().first().toString();
    QVERIFY2(msg.contains("The file was saved again after these changes were autosaved"), qPrintable(msg));
    QVERIFY2(!msg.contains("Show Changes"), qPrintable(msg));
    QVERIFY(!offered.first().at(1).toBool());
    QVERIFY(!d->answer_left_autosave(Answer::SHOW));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().contains("was saved again after"));
    QVERIFY(QFile::exists(left1) && QFile::exists(left2));
    QCOMPARE(column(d->wsm(), "idDisk"), (QStringList{"1", "2", "3"}));
    QVERIFY(!d->has_changes());
    QVERIFY(d->answer_left_autosave(Answer::KEEP_ASIDE));
    QCOMPARE(offered.count(), 2);
    QVERIFY(!offered.last().at(1).toBool());
    QVERIFY(d->answer_left_autosave(Answer::KEEP_ASIDE));
    QVERIFY(!QFile::exists(left1) && !QFile::exists(left2));
    const QStringList asides =
        QDir(QFileInfo(path).path()).entryList({"people unsaved *" + CoreDef::APP_FILE_TYPE}, QDir::Files);
    QCOMPARE(asides.size(), 2);
    for (const QString& a : asides) {
      const QStringList kept = steps_after_load(QFileInfo(path).path() + "/" + a);
      QVERIFY2(kept.size() == 1 && kept.first().contains("idA2"), qPrintable(kept.join('|')));
    }
    QCOMPARE(steps_after_load(path).size(), 1);
    QVERIFY(d->wsm()->ws()->df()->column_index("idDisk") >= 0);
    d->delete_();
  }

  // The sheet's last sort replaced an earlier one: Undo gives back the rows of that earlier sort after the sheet
  // is opened again from its saved file, and after its ended application's work is shown.
  void undo_gives_back_a_replaced_sort_after_a_reopen_data() {
    QTest::addColumn<bool>("recovered");
    QTest::newRow("reopened from its saved file") << false;
    QTest::newRow("shown from an ended application's autosave") << true;
  }
  void undo_gives_back_a_replaced_sort_after_a_reopen() {
    QFETCH(bool, recovered);
    const QString dir = tavrix_test::temp_dir(QStringLiteral("sort_chain_%1").arg(int(recovered)));
    const QString csv = tavrix_test::write_file(dir, "chain.csv", "id,b\n1,30\n2,10\n3,20\n");
    const QString path = dir + "/chain" + CoreDef::APP_FILE_TYPE;
    auto a = std::make_unique<WSTabCore>(&owner_, "chain", std::make_shared<LocalFileConnConf>(csv), nullptr, nullptr,
                                         SamplingSettings());
    a->load();
    QVERIFY(wait_ready(*a));
    if (recovered) {
      QVERIFY(a->save_ws(std::make_shared<LocalFileConnConf>(path), true, false).success);
      QVERIFY(wait_ready(*a));
      a->delete_();
      a = open_file(&owner_, path);
      a->load();
      QVERIFY(wait_ready(*a));
    }
    QVERIFY(a->run_sort(ws_fixture::sort_step("b")));
    QVERIFY(wait_ready(*a));
    QVERIFY(a->run_sort(ws_fixture::sort_step("id", false)));
    QVERIFY(wait_ready(*a));
    QCOMPARE(column(a->wsm(), "id"), (QStringList{"3", "2", "1"}));
    QCOMPARE(a->wsm()->ws()->steps_without_load_step().size(), 1);
    QString left;
    if (recovered) {
      left = as_left_by_ended_app(*a, 3);
      QVERIFY(!left.isEmpty());
    } else {
      QVERIFY(a->save_ws(std::make_shared<LocalFileConnConf>(path), true, false).success);
      QVERIFY(wait_ready(*a));
    }
    a->delete_();
    auto b = open_file(&owner_, path);
    b->load();
    QVERIFY(wait_ready(*b));
    if (recovered) {
      QCOMPARE(column(b->wsm(), "id"), (QStringList{"1", "2", "3"}));
      QVERIFY(b->offered_left_autosave());
      QVERIFY(b->answer_left_autosave(Answer::SHOW));
      QVERIFY(wait_ready(*b));
      QVERIFY(!QFile::exists(left));
    }
    QCOMPARE(column(b->wsm(), "id"), (QStringList{"3", "2", "1"}));
    b->on_undo();
    QVERIFY(wait_ready(*b));
    QCOMPARE(column(b->wsm(), "id"), (QStringList{"2", "3", "1"}));
    QCOMPARE(column(b->wsm(), "b"), (QStringList{"10", "20", "30"}));
    b->on_redo();
    QVERIFY(wait_ready(*b));
    QCOMPARE(column(b->wsm(), "id"), (QStringList{"3", "2", "1"}));
    b->delete_();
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
