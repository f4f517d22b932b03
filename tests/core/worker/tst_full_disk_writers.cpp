// Every writer of a file that a user or a worker reads later, on a disk with less room than the file needs and on
// a full one: the write fails with the disk's reason naming the target, reports no success, leaves an earlier
// file byte for byte and no temporary behind. The readers that copy their input to the temporary folder first
// fail with the disk's reason too, never with fewer rows or a wrong cause.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <mutex>

#include "core/common/sim_worker.h"
#include "support/full_disk.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"
#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "tavrixcore/wsm/ws_file.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace {

// The worker's name for the folder `home_.filePath("in")` on this machine. A test mounts the small
// disk by the machine path and sends requests by this one, so both must keep naming the same
// folder.
const QString NODE_IN = CoreDef::NODE_HOME_PATH + QStringLiteral("/in");
const QByteArray EARLIER = "the earlier file, which must survive\n";

// Whole lines are added until the size is reached, so the result runs over by less than one line
// and never ends inside one. For `kib` 4 that is 132 lines, 4114 bytes; for 64 it is 65550 bytes.
QByteArray big_bytes(int kib) {
  QByteArray b;
  for (int i = 0; b.size() < kib * 1024; ++i) b += QByteArray::number(i) + ",some value to fill the line\n";
  return b;
}

// Writes a fixture file, making its folder.
QString put(const QString& dir, const QString& rel, const QByteArray& bytes) {
  const QString p = dir + QLatin1Char('/') + rel;
  QDir().mkpath(QFileInfo(p).path());
  QFile f(p);
  // The flush makes a full disk show here and not at close. A fixture that cannot be written ends
  // the whole run, so earlier files must be put on the small disk before it is filled.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) qFatal("cannot write a fixture");
  return p;
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  // A file that is missing or cannot be opened reads as empty. `EARLIER` is not empty, so a
  // comparison with it also fails when the earlier file has been removed.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files under a folder other than the disk's filler: a temporary left behind shows here.
QStringList files_under(const QString& dir) {
  QStringList out;
  // Hidden files are listed too, since a temporary may have a name that begins with a dot.
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    if (!p.endsWith(QLatin1String("/.filler"))) out << QDir(dir).relativeFilePath(p);
  }
  // QDirIterator gives no fixed order, and the callers compare whole lists.
  out.sort();
  return out;
}

// A worker session run in-process: each request answered before handle() returns, or soon after.
struct Session {
  // Guards `sent`, which the session's callback appends to while `ask()` searches it.
  std::mutex mutex;
  QList<WireEnvelope> sent;
  // Declared after `mutex` and `sent`, so it is destroyed before them: an answer that arrives
  // while the session shuts down still finds both alive.
  std::unique_ptr<tavrixworker::WorkerSession> session;
  qint64 next_id = 1;
  WireEnvelope last;  // the latest final answer

  // The callback holds `this`, so a `Session` has to stay where it was built; the mutex member
  // already rules out copying and moving it.
  explicit Session(const QString& home) {
    session = std::make_unique<tavrixworker::WorkerSession>(home, [this](const WireEnvelope& env) {
      std::lock_guard g(mutex);
      sent << env;
    });
  }
  // The request's final answer (a progress part is not one).
  OPResult ask(const Request& r) {
    WireEnvelope env;
    env.type = r.type_name();
    env.body = r.to_json();
    return ask(env);
  }
  OPResult ask(WireEnvelope env) {
    // Each request gets a fresh id, replacing any the caller set. Answers are matched by this id
    // alone, so a late answer to an earlier request is not taken for this one.
    const qint64 id = env.id = next_id++;
    session->handle(env);
    WireEnvelope answer;
    (void)QTest::qWaitFor(
        [&] {
          // The lock is held for one search only and released between polls, so the callback can
          // add answers while the wait goes on. `sent` is never emptied; envelopes without an
          // `op_result` are passed over as progress. After 60 seconds the wait ends without a
          // failure of its own, and the still empty envelope goes on to `wire::result_of`.
          std::lock_guard g(mutex);
          for (const WireEnvelope& e : sent)
            if (e.id == id && e.body.contains(QStringLiteral("op_result"))) answer = e;
          return answer.id == id;
        },
        60000);
    // Kept whole because the returned `OPResult` is not all a caller may need: the profile test
    // reads `busy` and the issues from this body.
    last = answer;
    return wire::result_of(answer);
  }
};

}  // namespace

// The tests share one pattern: do the work once or lay down the earlier file while there is room,
// mount a small disk over the folder the writer uses, fill it, run the writer, then compare
// message and files. `home_` and `worker_` serve only the first test; the export and profile tests
// build a home and session of their own, as they mount a disk over a folder inside it.
class TestFullDiskWriters : public QObject {
  Q_OBJECT

  QTemporaryDir home_;  // a worker's home; its folder "in" gets the small disk
  QTemporaryDir local_;
  std::unique_ptr<Session> worker_;

  // Runs the writer of `kind` onto `target` (on the small disk, holding the earlier file); "" when it reported
  // success, else its message.
  QString write_with(const QString& kind, const QString& target, const QByteArray& bytes) {
    // The source has the target's file name but lies outside the small disk. The transfers keep
    // the name, so they arrive exactly at `target`, and only the writing side can run out of room.
    const QString name = QFileInfo(target).fileName();
    const QString src = put(local_.path(), QStringLiteral("src/") + name, bytes);
    if (kind == QLatin1String("file write")) return SafeWrite::try_write_file(target, bytes);
    if (kind == QLatin1String("file copy")) return SafeWrite::try_copy_file(src, target);
    if (kind == QLatin1String("local to local")) {
      auto def = std::make_shared<FileTransferDef>(
          FileTransferDef::Init{.source_conn_conf = std::make_shared<LocalFileConnConf>(src),
                                .source_path_list = {src},
                                .source_path_to_cut = QFileInfo(src).path(),
                                .target_conn_conf = std::make_shared<LocalFileConnConf>(target),
                                .target_dir_path = QFileInfo(target).path()});
      FileTransferManager m(def);
      const OPResult r = m.transfer();
      return r.success ? QString() : r.msg;
    }
    if (kind == QLatin1String("local to worker")) {
      // The worker's end of an upload, chunk by chunk as the application and another worker send them.
      const QString node = NODE_IN + QLatin1Char('/') + name;
      const qint64 chunk = 16 * 1024;
      for (qint64 off = 0; off < bytes.size(); off += chunk) {
        const QByteArray part = bytes.mid(off, chunk);
        // The final chunk is marked from the sizes. The 65550 bytes of `big_bytes(64)` go out as
        // four chunks of 16384 and a fifth of 14 bytes at offset 65536, where 65536 + 14 reaches
        // the total and `last` becomes true. Empty `bytes` would send no chunk and count as
        // success.
        const bool last = off + part.size() >= bytes.size();
        WireEnvelope env;
        const UploadFileRequest up(node, off, bytes.size(), 1.0e9, last);
        env.type = up.type_name();
        env.body = up.to_json();
        env.payload = part;
        env.payload_kind = QStringLiteral("bytes");
        const OPResult r = worker_->ask(env);
        // The first refused chunk ends the upload, and its message is the one the test judges; the
        // rest is not sent.
        if (!r.success) return r.msg;
      }
      return {};
    }
    if (kind == QLatin1String("worker to worker")) {
      // The source goes into `src` of the same worker's home, beside the small disk and not on it,
      // so reading it needs no room there.
      put(home_.path(), QStringLiteral("src/") + name, bytes);
      CopyObjectsRequest copy;
      copy.source_path_list = {CoreDef::NODE_HOME_PATH + QStringLiteral("/src/") + name};
      copy.source_path_to_cut = CoreDef::NODE_HOME_PATH + QStringLiteral("/src");
      copy.target_dir_path = NODE_IN;
      const OPResult r = worker_->ask(copy);
      return r.success ? QString() : r.msg;
    }
    if (kind == QLatin1String("worker to local")) {
      tavrix_test::SimWorker w = tavrix_test::launch_local_worker(true);
      // The prefix is a signal to the test, which skips the row on it; without it, a machine that
      // cannot start this worker would look like a writer with a wrong message.
      if (!w.ok()) return QStringLiteral("SKIP ") + w.error;
      put(w.home, QStringLiteral("src/") + name, bytes);
      try {
        // This path reports failure by throwing and not by a result, so the exception's message
        // becomes the return value. Only `OperationError` is turned into a message here.
        api_manager_glbl().download_files({CoreDef::NODE_HOME_PATH + QStringLiteral("/src/") + name},
                                          QFileInfo(target).path(), CoreDef::NODE_HOME_PATH + QStringLiteral("/src"),
                                          false, false, w.client);
      } catch (const OperationError& e) {
        return e.message();
      }
      return {};
    }
    // A misspelt kind cannot pass: this text is not empty, but it lacks the disk's reason that the
    // test looks for.
    return QStringLiteral("unknown writer ") + kind;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid() && local_.isValid());
    worker_ = std::make_unique<Session>(home_.path());
  }
  void cleanupTestCase() {
    // The session goes first, while its home folder still exists; `home_` is removed only with the
    // test object.
    worker_.reset();
    tavrix_test::stop_sim_workers();
  }

  void a_writer_on_a_disk_without_room_keeps_the_earlier_file_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("leave_kib");  // room left on the disk when the write starts
    for (const char* kind :
         {"file write", "file copy", "local to local", "local to worker", "worker to worker", "worker to local"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1, room for part of it").arg(kind))) << QString(kind) << 8;
      QTest::newRow(qPrintable(QStringLiteral("%1, full").arg(kind))) << QString(kind) << 0;
    }
  }
  void a_writer_on_a_disk_without_room_keeps_the_earlier_file() {
    QFETCH(QString, kind);
    QFETCH(int, leave_kib);
    tavrix_test::FullDisk disk(home_.filePath(QStringLiteral("in")), 256);
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    const QString target = disk.folder() + QStringLiteral("/target.csv");
    // The order matters: the earlier file needs room, so it is written before the disk is filled.
    put(disk.folder(), QStringLiteral("target.csv"), EARLIER);
    QVERIFY(disk.fill(leave_kib));
    const QString msg = write_with(kind, target, big_bytes(64));
    if (msg.startsWith(QLatin1String("SKIP "))) QSKIP(qPrintable(msg));
    QVERIFY2(!msg.isEmpty(), "the write reported success");
    const QString first = msg.section(QLatin1Char('\n'), 0, 0);
    // Only the first line counts, so a reason that appears just in the details below it fails the
    // test.
    QVERIFY2(first.contains(QLatin1String("No space left on device")) && first.contains(QLatin1String("target.csv")),
             qPrintable(msg));
    QCOMPARE(read_all(target), EARLIER);
    // Together with the comparison above, this shows that the target was neither replaced nor
    // joined by another file.
    QCOMPARE(files_under(disk.folder()), QStringList{QStringLiteral("target.csv")});
  }

  // Export as code to a worker disk with room for part of it: no file of the export is cut, and the files
  // the failure left unwritten are the earlier export's, byte for byte.
  void an_export_as_code_without_room_leaves_no_cut_file_data() {
    QTest::addColumn<int>("leave_kib");
    QTest::newRow("room for part of it") << 8;
    QTest::newRow("full") << 0;
  }
  void an_export_as_code_without_room_leaves_no_cut_file() {
    QFETCH(int, leave_kib);
    QTemporaryDir home;
    put(home.filePath(QStringLiteral("in")), QStringLiteral("people.csv"), big_bytes(4));
    Session s(home.path());
    const OPResult loaded = s.ask(LoadWSRequest(std::make_shared<NodeFileConnConf>(NODE_IN + "/people.csv"), nullptr,
                                                SamplingSettings(), QStringLiteral("ws"), std::nullopt));
    QVERIFY2(loaded.success, qPrintable(loaded.msg + loaded.details));
    const GenerateCodeRequest req(TVXEng::PANDAS, {"PYTHON_LIB", "JUPYTER"}, "Main", "", OrderedMap(), "prep",
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    // The whole export, written where there is room.
    const OPResult whole = s.ask(req);
    QVERIFY2(whole.success, qPrintable(whole.msg + whole.details));
    QTemporaryDir roomy;
    const QString whole_dir = roomy.filePath(QStringLiteral("prep"));
    // Moving the good export away keeps it for comparison and takes it out of `exports` before the
    // small disk is mounted there.
    QVERIFY(QDir().rename(home.filePath(QStringLiteral("exports/prep")), whole_dir));
    const QStringList names = files_under(whole_dir);
    qint64 total = 0;
    for (const QString& n : names) total += QFileInfo(whole_dir + QLatin1Char('/') + n).size();
    // Makes sure the export cannot fit, with 4 KiB to spare: for 8 KiB of room it must be larger
    // than 8192 + 4096 = 12288 bytes. A smaller export might succeed, and the test would then
    // prove nothing.
    QVERIFY2(total > leave_kib * 1024 + 4096, qPrintable(QString::number(total)));

    tavrix_test::FullDisk disk(home.filePath(QStringLiteral("exports")), 512);
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    const QString dir = disk.folder() + QStringLiteral("/prep");
    // Each file the export writes gets an earlier version, so the later check can tell untouched,
    // replaced and cut files apart by content.
    for (const QString& n : names) put(dir, n, EARLIER);
    QVERIFY(disk.fill(leave_kib));
    const OPResult made = s.ask(req);
    QVERIFY2(!made.success, "the export reported success");
    const QString msg = made.msg;
    QVERIFY2(msg.section(QLatin1Char('\n'), 0, 0).contains(QLatin1String("No space left on device")), qPrintable(msg));
    QCOMPARE(files_under(dir), names);
    for (const QString& n : names) {
      const QByteArray now = read_all(dir + QLatin1Char('/') + n);
      // A file may be wholly old or wholly new, but nothing between. This relies on the same
      // request producing the same bytes both times; a time stamp in an exported file, for
      // example, would break it.
      QVERIFY2(now == EARLIER || now == read_all(whole_dir + QLatin1Char('/') + n), qPrintable(n));
    }
    // `README.md` has to be among the files left unwritten, so an export that replaced it before
    // running out of room fails here.
    QCOMPARE(read_all(dir + QStringLiteral("/README.md")), EARLIER);
  }

  // The worker's profile page on a worker disk without room.
  void a_profile_page_without_room_fails_with_the_disks_reason() {
    QTemporaryDir home;
    put(home.filePath(QStringLiteral("in")), QStringLiteral("people.csv"), big_bytes(16));
    Session s(home.path());
    const OPResult loaded = s.ask(LoadWSRequest(std::make_shared<NodeFileConnConf>(NODE_IN + "/people.csv"), nullptr,
                                                SamplingSettings(), QStringLiteral("ws"), std::nullopt));
    QVERIFY2(loaded.success, qPrintable(loaded.msg + loaded.details));
    // Mounted only after the load has succeeded, so the failure seen below comes from the profile
    // and not from reading the data.
    tavrix_test::FullDisk disk(home.filePath(QStringLiteral(".tavrix/profiles")), 256);
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    put(disk.folder(), QStringLiteral("p1.html"), EARLIER);
    QVERIFY(disk.fill());
    CreateProfileRequest r;
    r.profile_uuid = QStringLiteral("p1");
    r.profile_title = QStringLiteral("People");
    QVERIFY(s.ask(r).success);  // accepted; its outcome is a state's issue once done
    QString issues;
    QVERIFY(QTest::qWaitFor(
        [&] {
          (void)s.ask(GetWSStateRequest());
          if (s.last.body.value(QStringLiteral("busy")).toBool()) return false;
          issues = QString::fromUtf8(QJsonDocument(s.last.body).toJson());
          return true;
        },
        60000));
    QVERIFY2(issues.contains(QLatin1String("No space left on device")) && issues.contains(QLatin1String("p1.html")),
             qPrintable(issues));
    QCOMPARE(read_all(disk.folder() + QStringLiteral("/p1.html")), EARLIER);
    QCOMPARE(files_under(disk.folder()), QStringList{QStringLiteral("p1.html")});
  }

  // The readers that write a temporary copy first, with the temporary folder on a disk without room.
  void a_temporary_copy_without_room_fails_with_the_disks_reason_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("leave_kib");
    for (const char* kind : {"quote repair", "encoding conversion", "paste", "worksheet rows", "worksheet reopened",
                             "worksheet saved", "Python step"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1, room for part of it").arg(kind))) << QString(kind) << 8;
      QTest::newRow(qPrintable(QStringLiteral("%1, full").arg(kind))) << QString(kind) << 0;
    }
  }
  void a_temporary_copy_without_room_fails_with_the_disks_reason() {
    QFETCH(QString, kind);
    QFETCH(int, leave_kib);
    // 100,000 rows, one with a stray quote: the reader repairs a copy of the file.
    QByteArray csv = "id,desc,n\n";
    const bool stray = kind == QLatin1String("quote repair");
    // Windows-1252 text: the reader converts a copy to UTF-8 in parts side by side.
    const bool latin = kind == QLatin1String("encoding conversion");
    for (int i = 0; i < 100000; ++i)
      csv += QByteArray::number(i) + (stray && i == 50000 ? ",\"a, \"b\",\"\"x\n"
                                      : latin             ? ",\"caf\xe9, \x80\",x\n"
                                                          : ",\"a, b\",x\n");
    const QString path = put(local_.path(), QStringLiteral("stray.csv"), csv);
    // A worksheet file holding its rows: they are unpacked to the temporary folder when it is opened.
    const QString ws_path = local_.filePath(QStringLiteral("rows") + CoreDef::APP_FILE_TYPE);
    const bool worksheet = kind.startsWith(QLatin1String("worksheet"));
    const bool saving = kind == QLatin1String("worksheet saved");
    const bool python = kind == QLatin1String("Python step");
    if (python && !QFile::exists(QStringLiteral("/usr/bin/python3"))) QSKIP("no /usr/bin/python3");
    if (python) core_conf_glbl().python__interpreter.set(QStringLiteral("/usr/bin/python3"));
    // The worksheet file is made while the temporary folder still has room. It is saved with all
    // rows, because a sampled sheet would not give the 100,000 rows expected when it is read back.
    if (worksheet) {
      SamplingSettings all_rows;
      all_rows.change_with_sampling_technique(SamplingSettings::ALL);
      auto wsm = WorksheetManager::create({}, all_rows);
      QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(path)).success);
      const OPResult saved = wsm->save_ws(std::make_shared<LocalFileConnConf>(ws_path, QStringLiteral("ALL"), 0), true);
      QVERIFY2(saved.success, qPrintable(saved.msgs_text()));
      wsm->delete_();
    }
    auto& eng = engine::Engine::instance();
    // Runs the path of `kind` once and reduces it to a row count and a message. A failure gives -1
    // with its message; a success gives the count, with the reader's warning, if any, in the
    // second place. It is called twice, with room and without, so it must leave nothing that
    // changes the second run.
    const auto read = [&]() -> std::pair<qint64, QString> {
      try {
        if (kind == QLatin1String("paste"))
          return {DataFrame::read_csv_text(QString::fromUtf8(csv), QLatin1Char(','), true)->row_count(), {}};
        if (kind == QLatin1String("worksheet rows"))
          return {WsFile::read(ws_path, eng.new_table_name(QStringLiteral("w"))).table->row_count(), {}};
        if (saving || python) {
          // Saved with its rows (packed in the temporary folder first), or run through a Python step (its rows
          // handed over there).
          SamplingSettings all_rows;
          all_rows.change_with_sampling_technique(SamplingSettings::ALL);
          auto wsm = WorksheetManager::create({}, all_rows);
          // A failed load gives -2 and not -1, so the check on the full disk cannot take it for
          // the failure of the save or the Python step.
          if (!wsm->load(std::make_shared<LocalFileConnConf>(path)).success) return {-2, QStringLiteral("no load")};
          OPResult r;
          if (saving) {
            r = wsm->save_ws(std::make_shared<LocalFileConnConf>(ws_path, QStringLiteral("ALL"), 0), true);
          } else {
            const QString code = QStringLiteral("def f(df):\n    df['m'] = 1\n    return df\n");
            const Step step(StepType::RUN_CODE,
                            StepParams{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                                       {StepParam::CODE_BLOCK_IS_ENCODED, true}});
            const QList<OPResult> results = wsm->run_step_list({step}, false);
            r = results.value(0, OPResult::fail(QStringLiteral("no result")));
            // A step that reports success without having added its column is turned into a
            // failure, so the first run proves that Python really ran.
            if (r.success && wsm->ws()->df()->column_index(QStringLiteral("m")) < 0) r = OPResult::fail("no column m");
          }
          // The rows are counted before `delete_()` is called on the manager.
          const qint64 n = r.success ? wsm->ws()->df()->row_count() : -1;
          wsm->delete_();
          return {n, r.success ? QString() : r.msgs_text() + QLatin1Char('\n') + r.details};
        }
        if (kind == QLatin1String("worksheet reopened")) {
          // As the application opens it: the manager's message is the one the user reads.
          auto wsm = WorksheetManager::create();
          const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(ws_path));
          const qint64 n = r.success && wsm->ws() ? wsm->ws()->df()->row_count() : -1;
          wsm->delete_();
          return {n, r.success ? QString() : r.msgs_text()};
        }
        // Reached by the two kinds that read the CSV file directly, the quote repair and the
        // encoding conversion.
        const engine::ReadOutcome out =
            engine::FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")), {});
        return {out.table->row_count(), out.warning};
      } catch (const Error& e) {
        return {-1, e.message()};
      }
    };
    // The run with room proves that the path works and gives every row, so a failure in the second
    // run can be put down to the disk.
    const auto [rows, warning] = read();
    QVERIFY2(rows == 100000, qPrintable(QString::number(rows) + QLatin1Char(' ') + warning));
    if (kind == QLatin1String("quote repair")) QVERIFY2(warning.contains(QLatin1String("50002")), qPrintable(warning));

    // Covers the temporary folder only now, since the worksheet file and the first run needed its
    // room.
    tavrix_test::FullDisk disk(CorePaths::temp_folder(), 1024);
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    QVERIFY(disk.fill(leave_kib));
    const auto [full_rows, msg] = read();
    // Exactly -1: a count below 100000 would mean rows were lost without an error, and -2 that the
    // plain load had already failed.
    QCOMPARE(full_rows, -1);
    QVERIFY2(msg.section(QLatin1Char('\n'), 0, 0).contains(QLatin1String("No space left on device")) &&
                 msg.contains(CorePaths::temp_folder()),
             qPrintable(msg));
    // The folder named is the one without room, never the worksheet file.
    QVERIFY2(!msg.contains(QStringLiteral("folder ") + ws_path), qPrintable(msg));
    // The whole opening of the message is fixed for worksheets: `save to` for the saved kind and
    // `read` for the other two, then the worksheet file, the temporary folder and the reason, in
    // that order.
    if (worksheet)
      QVERIFY2(msg.startsWith(QStringLiteral("Cannot %1 %2: no temporary copy can be written to the folder %3: No "
                                             "space left on device")
                                  .arg(saving ? "save to" : "read", ws_path, CorePaths::temp_folder())),
               qPrintable(msg));
    // The first letter of the phrase is left off so that it matches both at the start of a
    // sentence and inside one.
    if (python)
      QVERIFY2(msg.contains(QStringLiteral("o temporary copy can be written to the folder %1: No space left on device")
                                .arg(CorePaths::temp_folder())),
               qPrintable(msg));
  }
};

// Runs the tests under a QCoreApplication, which gives `qWaitFor` an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestFullDiskWriters)
#include "tst_full_disk_writers.moc"
