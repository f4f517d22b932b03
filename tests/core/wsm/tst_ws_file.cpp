/*
 * Checks what a worksheet keeps when it is written to a file and opened again, and how damaged,
 * foreign or half-written files are dealt with. The usual path loads a small CSV into a
 * WorksheetManager, saves it, and inspects the result through a second manager or through
 * WsFile::read. Some tests assemble the archive by hand instead, which lets them choose the
 * manifest, signatures and records freely. The program has a second role: with TVX_TEST_SAVE_TO
 * set, main only saves in a loop, and the killed-write test starts it that way as a child process.
 */
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QThread>

#include "core/wsm/common/wsm_test_helpers.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/util/write_journal.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "tavrixcore/wsm/ws_file.h"

using namespace tavrixcore;
using tavrix_test::delete_columns;
using tavrix_test::join_cities;
using tavrix_test::labels;
using tavrix_test::write_file;
using tavrix_test::write_zip;

namespace {

// One entry of a ZIP archive as stored, read by Python's zipfile (a reader apart from the one under test).
QByteArray entry_bytes(const QString& zip, const QString& entry) {
  QProcess p;
  // The script and both names go as separate arguments with no shell between, so spaces in a path
  // need no quoting. Writing to sys.stdout.buffer keeps the entry's bytes as they are, without
  // text conversion.
  p.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
       zip, entry});
  // A start failure, a timeout after 30 seconds and a Python exception all end the run here.
  // QVERIFY cannot be used because it expands to a bare return, which a function with a result
  // does not allow.
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    qFatal("cannot read %s from %s", qPrintable(entry), qPrintable(zip));
  return p.readAllStandardOutput();
}

// Turns a hand-made array or object into the bytes of an archive entry. A value that is neither
// becomes an empty object, because toObject gives one for it.
QByteArray json(const QJsonValue& v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson();
}

// This installation's signature of `bytes`.
QString hmac(const QByteArray& bytes) {
  // The result is lower-case hex, 64 characters for the 32 bytes of SHA-256. It uses the signing
  // key of the running installation, so a manifest built with it counts as signed here.
  return QString::fromLatin1(
      QMessageAuthenticationCode::hash(bytes, secret_store_glbl().signing_key(), QCryptographicHash::Sha256).toHex());
}

// The CRC-32 that ZIP archives store for their entries, computed bit by bit with the reflected
// polynomial. damaged_rows_say_so needs it to find the checksum of the old bytes and to put in
// that of the new ones.
quint32 crc32(const QByteArray& data) {
  quint32 c = 0xffffffffu;
  for (const char ch : data) {
    // The cast keeps bytes above 0x7f from being sign-extended where char is signed, which would
    // flip the upper 24 bits of c too.
    c ^= static_cast<quint8>(ch);
    // The term 0u - (c & 1u) is a mask: all ones when the low bit is set, zero otherwise. So c = 2
    // becomes 1, while c = 1 becomes 0 and then takes the polynomial, giving 0xedb88320.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  // The register starts as all ones and is inverted at the end, as ZIP's checksum requires;
  // without both steps the value would not be found in the archive.
  return ~c;
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty array as an empty file, so a comparison with
  // known content fails in either case.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

unsigned mode_of(const QString& path) {
  struct stat st {};
  // Zero stands for a file that cannot be examined, so comparing with a mode such as 0600 also
  // proves that the file exists.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  // Drops the file type and keeps the permission bits: a regular file's 0100600 becomes 0600.
  return st.st_mode & 0777;
}

// Builds a SQL step whose query reads the sheet under the table name t. The code must already be
// Base64 text, as failed_step_details_hold_the_reason passes it. The trust mark is left at its
// default; a test that needs an untrusted step clears it afterwards.
Step sql_step(const QString& code_b64) {
  return Step(StepType::RUN_SQL, StepParams{{StepParam::CODE_BLOCK, code_b64}, {StepParam::TABLE_NAME, QString("t")}});
}

}  // namespace

// Qt Test runs the private slots in order, initTestCase first, and calls a slot once for each row
// its _data partner adds. The tests share one temporary folder, so each has to choose file names
// that do not disturb the others. A new slot needs nothing but its declaration here, since moc
// finds it through the include at the end of the file.
class TestWsFile : public QObject {
  Q_OBJECT
  QString dir_;
  // The shared source of 1000 rows, with id 0 to 999, name n0 to n999 and city c0 to c6. Expected
  // values elsewhere rest on this content, such as the first label 997 for the last three rows, so
  // change both together.
  QString csv_;

  WorksheetManagerPtr loaded(const QString& csv) {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    // A failed load ends the whole run, since the caller would otherwise go on with a manager that
    // has no data.
    if (!wsm->load(std::make_shared<LocalFileConnConf>(csv)).success) qFatal("load failed");
    wsm->set_tab_name("people");
    return wsm;
  }

  // Opens a worksheet file the way the application does: load, then replay the steps after the load.
  WorksheetManagerPtr open(const QString& path, OPResult* load_result = nullptr) {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
    // The result is handed out before any replay and also when the load failed, so a caller can
    // check success and warning itself.
    if (load_result) *load_result = r;
    // A file whose source is gone loads successfully with an empty frame, and its steps are then
    // listed but not run. Passing true marks a replay of steps the list already holds, so they are
    // not added a second time; false is for new steps, which join the list when they succeed. The
    // load step is left out because load has done its work.
    if (r.success && !wsm->ws()->df()->empty()) wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
    return wsm;
  }

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("wsfile");
    QByteArray text = "id,name,city\n";
    // Row 8, for example, reads 8,n8,c1, because 8 % 7 is 1.
    for (int i = 0; i < 1000; ++i)
      text += QByteArray::number(i) + ",n" + QByteArray::number(i) + ",c" + QByteArray::number(i % 7) + "\n";
    csv_ = write_file(dir_, "people.csv", text);
  }

  // The activity log as each save holds it, its lines in order, when a save follows another with lines added, changed,
  // taken away or none at all (the texts of earlier saves reused).
  void activity_log_as_saved_data() {
    QTest::addColumn<QStringList>("first");   // the lines of the first save
    QTest::addColumn<QStringList>("second");  // and of the next
    // Texts a and b can be taken over from the first save, while c and d have to be made for the
    // second.
    QTest::newRow("lines added") << QStringList{"a", "b"} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("the same lines") << QStringList{"a", "b"} << QStringList{"a", "b"};
    // The line after the changed one is the point here: c keeps its place and text, and must still
    // come out as c and not be shifted or mixed with x.
    QTest::newRow("one changed in the middle") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "c"};
    QTest::newRow("fewer lines") << QStringList{"a", "b", "c"} << QStringList{"a"};
    QTest::newRow("none left") << QStringList{"a"} << QStringList{};
    // These characters must be escaped in JSON. The first text is unchanged between the saves, so
    // a reused escaped text must not be escaped again.
    QTest::newRow("quotes, a newline and a tab")
        << QStringList{"say \"hi\""} << QStringList{"say \"hi\"", "two\nlines\tand \\ more"};
  }
  // Both saves go through one manager and to one path. The second therefore meets whatever the
  // manager kept from the first, and reading the file back must give exactly the second list,
  // including its order, times and flags.
  void activity_log_as_saved() {
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    auto wsm = loaded(csv_);
    const QString path = dir_ + "/activity" + CoreDef::APP_FILE_TYPE;
    for (const QStringList& texts : {first, second}) {
      QList<ActivityLog> lines;
      for (int i = 0; i < texts.size(); ++i) {
        ActivityLog a;
        a.activity_text = texts[i];
        // The index becomes the seconds, so two lines never share a time and a swapped pair would
        // show up in the comparison. A row may hold at most 60 lines, or QTime becomes invalid.
        a.log_time = QDateTime(QDate(2026, 3, 1), QTime(10, 0, i), Qt::UTC);
        // Alternates the flag so that a list of two or more lines has both kinds.
        a.is_sys_log = i % 2 == 0;
        lines << a;
      }
      wsm->ws()->set_activity_log_list(lines);
      wsm->save_ws_to_local_path(path, false);
      QCOMPARE(WsFile::read(path, QStringLiteral("chk"), false).content.activity, lines);
    }
  }

  // Worksheets saved in turn, as the autosaves after steps in several tabs, each round one line more on each sheet:
  // every save takes the text of each line its own worksheet's last save held (none on the first), and its
  // activity.json holds the bytes a save without those texts writes.
  void activity_logs_of_sheets_saved_in_turn_data() {
    QTest::addColumn<int>("sheets");
    QTest::addColumn<int>("rounds");
    // With two sheets and four rounds the saves run 0, 1, 0, 1 and so on, and the last save of
    // each sheet holds four lines.
    QTest::newRow("two sheets saved alternately") << 2 << 4;
    QTest::newRow("three sheets in turn") << 3 << 3;
    QTest::newRow("one sheet") << 1 << 3;
  }
  // The sheet loop lies inside the round loop, so between two saves of one sheet there is a save
  // of each other sheet. Texts remembered in a place common to the managers would be displaced by
  // those saves, and the count of reused texts would fall short.
  void activity_logs_of_sheets_saved_in_turn() {
    QFETCH(int, sheets);
    QFETCH(int, rounds);
    QList<WorksheetManagerPtr> wsms;
    for (int k = 0; k < sheets; ++k) wsms << loaded(csv_);
    for (int round = 0; round < rounds; ++round) {
      for (int k = 0; k < sheets; ++k) {
        QList<ActivityLog> lines;
        // Round r gives a sheet r + 1 lines: the r lines of its previous save, built again with
        // equal content, and one new line.
        for (int i = 0; i <= round; ++i) {
          ActivityLog a;
          a.activity_text = QStringLiteral("sheet %1, line %2").arg(k).arg(i);
          // Sheet number as minutes and line number as seconds make each time unique across the
          // sheets, so a text taken from the wrong sheet cannot pass as equal.
          a.log_time = QDateTime(QDate(2026, 3, 1), QTime(10, k, i), Qt::UTC);
          lines << a;
        }
        wsms[k]->ws()->set_activity_log_list(lines);
        const QString path = QStringLiteral("%1/in_turn_%2%3").arg(dir_).arg(k).arg(CoreDef::APP_FILE_TYPE);
        wsms[k]->save_ws_to_local_path(path, false);
        // In round 0 nothing was saved before, so 0 texts are reused. In round 3 four lines are
        // saved, of which three were in the last save, so the count is 3.
        QCOMPARE(wsms[k]->activity_texts().last_reused(), qsizetype(round));
        const WsFile::ReadResult rr = WsFile::read(path, QStringLiteral("chk"), false);
        QCOMPARE(rr.content.activity, lines);
        const QString uncached = dir_ + "/uncached" + CoreDef::APP_FILE_TYPE;
        // Writes the content just read without the manager's kept texts, which gives the reference
        // bytes. The empty WsFileData means no rows are stored.
        WsFile::write(uncached, rr.content, WsFileData{});
        // Only this entry is compared, byte for byte after unpacking, so a difference in spacing
        // or escaping is caught even where the parsed lines would be equal.
        QCOMPARE(entry_bytes(path, "activity.json"), entry_bytes(uncached, "activity.json"));
      }
    }
  }

  void stored_rows_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("first_label");
    QTest::addColumn<QString>("stored");  // the manifest's text
    // Labels start at 0, so the first ten rows begin with label 0.
    QTest::newRow("top 10") << "TOP" << qint64(10) << qint64(10) << "0"
                            << "TOP";
    // The last three of 1000 rows carry the labels 997, 998 and 999, so the first stored one is
    // 997.
    QTest::newRow("bottom 3") << "BOTTOM" << qint64(3) << qint64(3) << "997"
                              << "BOTTOM";
    // The size is 0 here and yet all 1000 rows are expected: with ALL the size sets no limit.
    QTest::newRow("all") << "ALL" << qint64(0) << qint64(1000) << "0"
                         << "ALL";
    // The method is accepted in lower case, but the manifest must hold the upper-case form.
    QTest::newRow("bottom in any case") << "bottom" << qint64(3) << qint64(3) << "997"
                                        << "BOTTOM";
    // Random with size 3 still stores all 1000 rows, and the manifest names the method that was
    // really applied, ALL.
    QTest::newRow("random stores every row") << "Random" << qint64(3) << qint64(1000) << "0"
                                             << "ALL";
  }
  // Saves with a sampling choice, then checks both the manifest and the reopened sheet. The city
  // column is deleted before the save, so the reopened sheet has the right columns only if its
  // steps were applied to the stored rows.
  void stored_rows() {
    QFETCH(QString, method);
    QFETCH(qint64, size);
    QFETCH(qint64, rows);
    QFETCH(QString, first_label);
    QFETCH(QString, stored);
    auto wsm = loaded(csv_);
    QVERIFY(wsm->run_step_list({delete_columns({"city"})}, false).first().success);
    const QString path = dir_ + "/with_data" + CoreDef::APP_FILE_TYPE;
    const OPResult r = wsm->save_ws(std::make_shared<LocalFileConnConf>(path, method, size), true);
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    QCOMPARE(r.msg, "Saved worksheet to " + path);
    // The choice is checked in the manifest itself, because the row count alone could not tell TOP
    // 10 from another method that stores ten rows.
    const QJsonObject data = WsFile::read(path, QStringLiteral("chk")).manifest.value("data").toObject();
    QCOMPARE(data.value("sampling_method").toString(), stored);
    auto back = open(path);
    QCOMPARE(back->ws()->ws_uuid(), wsm->ws()->ws_uuid());
    // The original count is that of the rows in the file and not of the CSV: for the bottom 3 it
    // is 3, not 1000.
    QCOMPARE(back->ws()->original_row_count(), rows);
    QCOMPARE(back->ws()->df()->row_count(), rows);
    QCOMPARE(back->ws()->df()->columns(), (QStringList{"id", "name"}));  // steps replayed
    QCOMPARE(labels(back->ws()->df()).first(), first_label);
    // The two are the load step and the column deletion; the replay must not have added the
    // deletion again.
    QCOMPARE(back->ws()->step_list().size(), 2);
    // The load step keeps its original source.
    auto cc = back->ws()->load_step_conn_conf();
    QVERIFY(cc);
    // Descriptions are compared because the two sides are separate objects behind pointers. The
    // expected one names the CSV, so opening a worksheet file must not put the worksheet's own
    // path into the load step.
    QCOMPARE(cc->friendly_desc(), std::make_shared<LocalFileConnConf>(csv_)->friendly_desc());
  }

  void without_data_rereads_the_source() {
    const QString csv = write_file(dir_, "small.csv", "a,b\n1,x\n2,y\n");
    auto wsm = loaded(csv);
    QVERIFY(wsm->run_step_list({delete_columns({"b"})}, false).first().success);
    wsm->add_comment("check this");
    const QString path = dir_ + "/no_data" + CoreDef::APP_FILE_TYPE;
    // This save stores no rows, so the reopening below depends on small.csv still being there.
    wsm->save_ws_to_local_path(path);
    OPResult r;
    auto back = open(path, &r);
    QVERIFY(r.success);
    QVERIFY(!r.warning);
    QCOMPARE(back->ws()->df()->columns(), (QStringList{"a"}));
    QCOMPARE(back->ws()->df()->row_count(), 2);
    bool has_comment = false;
    // The comment is looked for anywhere in the list, since other activity lines may stand around
    // it. The flag is checked too, so an ordinary log line with the same text would not count.
    for (const auto& a : back->ws()->activity_log_list())
      has_comment = has_comment || (a.is_comment && a.activity_text == "check this");
    QVERIFY(has_comment);

    // From here the same worksheet file is opened without its source. That must be a success with
    // a warning and not an error, so that the steps stay visible.
    QVERIFY(QFile::remove(csv));
    auto gone = open(path, &r);
    QVERIFY(r.success);
    QVERIFY(r.warning);
    QVERIFY2(r.msg.startsWith("Could not read the original data source"), qPrintable(r.msg));
    QVERIFY(r.msg.endsWith("The worksheet shows its steps without data"));
    QVERIFY(gone->ws()->df()->empty());
    // Both steps are still listed although the frame is empty, and open runs none of them in that
    // state.
    QCOMPARE(gone->ws()->step_list().size(), 2);
  }

  // The worker a worksheet was saved from is an optional manifest key: the writer puts it in when it is named, and
  // a file without it (older files, local worksheets) or with a damaged one opens as a local worksheet's file.
  void worker_record_written() {
    auto wsm = loaded(write_file(dir_, "w.csv", "a\n1\n"));
    const QString path = dir_ + "/worker_written" + CoreDef::APP_FILE_TYPE;
    wsm->save_ws_to_local_path(path);
    // The content read here serves as the base for the second write, so that write differs in its
    // worker record.
    WsFile::ReadResult rr = WsFile::read(path, QStringLiteral("w0"), false);
    // The key has to be absent, not present with a null value, when no worker was named.
    QVERIFY(!rr.manifest.contains("worker"));
    QVERIFY(!rr.content.worker);
    rr.content.worker = WsFileWorker{"i-0abc", "AWS:us-east-1"};
    WsFile::write(path, rr.content, WsFileData{});
    const WsFile::ReadResult back = WsFile::read(path, QStringLiteral("w1"), false);
    // The member region_key is stored under the shorter name region. Comparing the whole object
    // also rules out additional keys.
    QCOMPARE(back.manifest.value("worker").toObject(),
             (QJsonObject{{"instance_id", "i-0abc"}, {"region", "AWS:us-east-1"}}));
    QVERIFY(back.content.worker);
    QCOMPARE(back.content.worker->instance_id, QStringLiteral("i-0abc"));
    QCOMPARE(back.content.worker->region_key, QStringLiteral("AWS:us-east-1"));
  }
  void worker_record_read_data() {
    QTest::addColumn<QJsonValue>("stored");    // the manifest's "worker"; undefined = left out
    QTest::addColumn<QString>("instance_id");  // what the reader takes; "" = none
    QTest::newRow("named") << QJsonValue(QJsonObject{{"instance_id", "i-0abc"}, {"region", "local-container"}})
                           << "i-0abc";
    // Undefined stands for a missing key, which is a different case in JSON from a key holding
    // null.
    QTest::newRow("older file") << QJsonValue(QJsonValue::Undefined) << "";
    // An instance without its region is treated as no worker at all, not as a partly filled
    // record.
    QTest::newRow("no region") << QJsonValue(QJsonObject{{"instance_id", "i-0abc"}}) << "";
    QTest::newRow("not an object") << QJsonValue("i-0abc") << "";
  }
  // Puts a worker value of each row into a hand-made archive and opens it. The two rows that must
  // arrive from the CSV show that a damaged record does not stop the worksheet from loading.
  void worker_record_read() {
    QFETCH(QJsonValue, stored);
    QFETCH(QString, instance_id);
    const QString csv = write_file(dir_, "wr.csv", "a\n1\n2\n");
    // The load step points at a real CSV because the manifest says the file holds no data, so the
    // rows have to come from the source.
    Step load(StepType::LOAD, StepParams{{StepParam::CONN_CONF,
                                          QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(csv)))}});
    QJsonObject manifest{{"format", "tavrix-worksheet"},
                         {"format_version", 1},
                         {"ws_uuid", "u-2"},
                         {"include_data", false},
                         {"data", QJsonValue()}};
    if (!stored.isUndefined()) manifest.insert("worker", stored);
    const QString path = dir_ + "/worker_read" + CoreDef::APP_FILE_TYPE;
    write_zip(path, {{"manifest.json", json(manifest)},
                     {"steps.json", json(QJsonArray{load.to_dict()})},
                     {"sampling.json", json(SamplingSettings().to_json())},
                     {"activity.json", json(QJsonArray())}});
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    QCOMPARE(wsm->ws()->df()->row_count(), 2);
    // No worker is turned into an empty text so that it can be compared with the row's expected
    // value.
    QCOMPARE(wsm->saved_worker() ? wsm->saved_worker()->instance_id : QString(), instance_id);
  }

  void code_steps_from_a_signed_file() {
    auto wsm = loaded(csv_);
    QList<Step> steps = wsm->ws()->step_list();
    Step trusted_sql(StepType::RUN_SQL, StepParams{{StepParam::CODE_BLOCK, QString("U0VMRUNUIDE=")},
                                                   {StepParam::TABLE_NAME, QString("t")}});
    // The copy holds the same code as the first step and differs in its trust mark alone, so the
    // outcome cannot depend on the code itself.
    Step marked = trusted_sql;
    marked.trusted = false;
    steps << trusted_sql << marked;
    // The list is set as a whole and not run, since only the marks that reach the file matter
    // here.
    wsm->update_steps(steps);
    const QString path = dir_ + "/code" + CoreDef::APP_FILE_TYPE;
    wsm->save_ws_to_local_path(path);
    auto back = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(back->load(std::make_shared<LocalFileConnConf>(path)).success);
    // Index 0 is the load step, so 1 is the trusted step and 2 the marked one.
    const auto st = back->ws()->step_list();
    QVERIFY(st[1].trusted);   // signed by this installation
    QVERIFY(!st[2].trusted);  // the signature never vouches for a step that was not allowed
    QCOMPARE(back->untrusted_code_steps().size(), 1);
    back->trust_code_steps();
    QCOMPARE(back->untrusted_code_steps().size(), 0);
  }

  void foreign_files_data() {
    QTest::addColumn<int>("format_version");
    QTest::addColumn<QString>("signature");
    QTest::newRow("unsigned") << 1 << "";
    // This text is far shorter than the 64 hex characters of a real signature and must be treated
    // like a file without one.
    QTest::newRow("forged signature") << 1 << "00ff";
    // The other manifests in these tests use version 1; version 2 has to be refused at load.
    QTest::newRow("newer format") << 2 << "";
  }
  // A worksheet with a valid layout but no signature of this installation still opens and shows
  // its data, while its SQL step stays blocked until the user trusts it. A newer format fails
  // before any of that is considered.
  void foreign_files() {
    QFETCH(int, format_version);
    QFETCH(QString, signature);
    const QString csv = write_file(dir_, "foreign.csv", "a\n1\n2\n");
    Step load(StepType::LOAD, StepParams{{StepParam::CONN_CONF,
                                          QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(csv)))}});
    Step sql(StepType::RUN_SQL,
             StepParams{{StepParam::CODE_BLOCK, QString("U0VMRUNUIDE=")}, {StepParam::TABLE_NAME, QString("t")}});
    const QJsonObject manifest{{"format", "tavrix-worksheet"},
                               {"format_version", format_version},
                               {"ws_uuid", "u-1"},
                               {"include_data", false},
                               {"data", QJsonValue()},
                               {"signature", signature}};
    const QString path = dir_ + "/foreign" + CoreDef::APP_FILE_TYPE;
    write_zip(path, {{"manifest.json", json(manifest)},
                     {"steps.json", json(QJsonArray{load.to_dict(), sql.to_dict()})},
                     {"sampling.json", json(SamplingSettings().to_json())},
                     {"activity.json", json(QJsonArray())}});
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
    if (format_version > 1) {
      QVERIFY(!r.success);
      // The text may stand in the messages or in the details, so both are searched together.
      QVERIFY((r.msgs_text() + r.details).contains("This worksheet file was written by a newer version"));
      return;
    }
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    QCOMPARE(wsm->ws()->df()->row_count(), 2);        // read again from the original source
    QCOMPARE(wsm->untrusted_code_steps().size(), 1);  // what the application asks about before the replay
    // The load step is left out of the replay, so the first result belongs to the SQL step.
    const auto res = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
    QCOMPARE(res.first().error_code, OPResultErrorCode::UNTRUSTED_CODE);
    QVERIFY(res.first().msgs_text().contains("code_from_files = always"));
    // Trusting the file's steps before the replay lets them run.
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(path)).success);
    wsm->trust_code_steps();
    QVERIFY(wsm->untrusted_code_steps().isEmpty());
    QVERIFY(wsm->ws()->step_list().last().trusted);
  }

  // A step that fails on replay stays in the list, marked with its reason, the steps after it still run,
  // and a later save writes its record unchanged.
  void failed_replay_steps_are_kept_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The two kinds fail for different reasons: the first names a column the data does not have,
    // the second holds code that may not run.
    QTest::newRow("column gone") << "column"
                                 << "Column 'gone' does not exist";
    QTest::newRow("untrusted code") << "code"
                                    << "code_from_files = always";
  }
  void failed_replay_steps_are_kept() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    auto wsm = loaded(write_file(dir_, "replay.csv", "a,b,c\n1,x,p\n2,y,q\n"));
    // The CSV has the columns a, b and c, so deleting gone fails on each replay.
    Step failing = delete_columns({"gone"});
    if (kind == "code") {
      failing = sql_step("U0VMRUNUIDE=");
      failing.trusted = false;
    }
    QList<Step> steps = wsm->ws()->step_list();
    // The failing step goes between the load and a step that works, giving it index 1. The
    // deletion of b at index 2 then shows whether the replay went on after the failure.
    steps << failing << delete_columns({"b"});
    // update_steps is needed to get the failing step into the list, because run_step_list does not
    // record a new step that fails, as the end of this test shows.
    wsm->update_steps(steps);
    const QString first = dir_ + "/replay1" + CoreDef::APP_FILE_TYPE;
    QVERIFY(wsm->save_ws(std::make_shared<LocalFileConnConf>(first), true).success);

    // Opens a file and checks its failed step. It calls only load, with no run_step_list, so the
    // marks and the remaining columns a and c come from the replay that load itself makes.
    auto check_open = [&](const QString& path) {
      auto back = WorksheetManager::create({}, SamplingSettings());
      const OPResult r = back->load(std::make_shared<LocalFileConnConf>(path));
      if (!r.success) qFatal("open failed");
      const auto st = back->ws()->step_list();
      // QVERIFY and QCOMPARE expand to a bare return on failure, which a lambda returning a
      // manager cannot contain. They stand in an inner lambda without a result; a failure leaves
      // just that one, so the callers must ask currentTestFailed.
      [&] {
        if (kind == "code") {
          // The caller still asks about code steps (untrusted_code_steps): the load names no failure for them.
          QVERIFY2(!r.msg.contains(failing.get_friendly_name()), qPrintable(r.msg));
          QCOMPARE(back->untrusted_code_steps().size(), 1);
        } else {
          // For a missing column nobody asks the user anything, so the load's warning must itself
          // name the file, the step and the reason.
          QVERIFY(r.warning);
          QVERIFY2(r.msg.contains(path) && r.msg.contains(failing.get_friendly_name()) && r.msg.contains(reason),
                   qPrintable(r.msg));
        }
        QCOMPARE(st.size(), 3);
        QVERIFY(st[1].failed());
        QVERIFY2(st[1].failure.contains(reason), qPrintable(st[1].failure));
        // A failure must not spread to the next step, which has no connection with the missing
        // column or the blocked code.
        QVERIFY(!st[2].failed());
        QCOMPARE(back->ws()->df()->columns(), (QStringList{"a", "c"}));  // the step after it ran
      }();
      return back;
    };
    auto back = check_open(first);
    if (QTest::currentTestFailed()) return;
    // Saved again: the same steps.json (same signature), so the failed step's record is unchanged.
    const QString second = dir_ + "/replay2" + CoreDef::APP_FILE_TYPE;
    QVERIFY(back->save_ws(std::make_shared<LocalFileConnConf>(second), true).success);
    // Both files are read directly, without a replay, to compare what was stored and not what a
    // manager made of it.
    const auto a = WsFile::read(first, "t_a", false);
    const auto b = WsFile::read(second, "t_b", false);
    QCOMPARE(b.manifest.value("signature").toString(), a.manifest.value("signature").toString());
    // The step built in memory has never been run, so equality here means that the failure text of
    // the first opening was not written into the record.
    QCOMPARE(b.content.steps[1].to_dict(), failing.to_dict());
    check_open(second);
    if (QTest::currentTestFailed()) return;
    // Replaying again (undo) keeps it marked; a new step that fails is not recorded.
    QVERIFY(!back->run_step_list(back->ws()->steps_without_load_step(), true)[0].success);
    QCOMPARE(back->ws()->step_list().size(), 3);
    QVERIFY(back->ws()->step_list()[1].failed());
    // Here false makes it a new step. It fails for the same kind of reason as the first one but
    // must leave the list at three entries.
    QVERIFY(!back->run_step_list({delete_columns({"nope"})}, false)[0].success);
    QCOMPARE(back->ws()->step_list().size(), 3);
  }

  // Every step record is covered by the signature; records from files that do not vouch for them come back
  // untrusted when they hold code.
  void step_records_are_signed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("steps_trusted");
    QTest::addColumn<bool>("record_trusted");
    // The two flags are separate because the step list and the single record have signatures of
    // their own, and one may hold while the other does not.
    QTest::newRow("signed") << "signed" << true << true;
    QTest::newRow("tampered record") << "tampered" << true << false;
    QTest::newRow("older file, steps only signed") << "older" << true << false;
    QTest::newRow("unsigned") << "unsigned" << false << false;
  }
  // Builds an archive with one SQL step in the list and one as a separate record, signs them as
  // the row demands, and checks which trust marks the reader gives. The three pieces of code
  // differ, so no signature can match the wrong one by accident.
  void step_records_are_signed() {
    QFETCH(QString, kind);
    QFETCH(bool, steps_trusted);
    QFETCH(bool, record_trusted);
    const QString csv = write_file(dir_, "rec.csv", "a\n1\n");
    Step load(StepType::LOAD, StepParams{{StepParam::CONN_CONF,
                                          QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(csv)))}});
    // The signature covers exact bytes, so the same array is signed and stored. Signing one
    // serialization and storing another with different spacing would break it.
    const QByteArray steps_json = json(QJsonArray{load.to_dict(), sql_step("U0VMRUNUIDE=").to_dict()});
    const QString entry = "export_data_step.json";
    const QByteArray record = json(sql_step("U0VMRUNUIDI=").to_dict());
    // For the tampered row the archive receives other code than the record that is signed below.
    const QByteArray stored = kind == "tampered" ? json(sql_step("U0VMRUNUIDM=").to_dict()) : record;
    QJsonObject manifest{{"format", "tavrix-worksheet"},
                         {"format_version", 1},
                         {"ws_uuid", "u-2"},
                         {"include_data", false},
                         {"data", QJsonValue()}};
    // The older and tampered rows get this signature too, which is why their step lists stay
    // trusted while the record does not.
    if (kind != "unsigned") manifest.insert("signature", hmac(steps_json));
    // What is signed is the entry's name, a zero byte and then the record. With the name included,
    // a signature made for one entry does not fit the same bytes under another, and the zero byte
    // marks where the name ends.
    if (kind == "signed" || kind == "tampered")
      manifest.insert("record_signatures", QJsonObject{{entry, hmac(entry.toUtf8() + '\0' + record)}});
    const QString path = dir_ + "/rec_" + kind + CoreDef::APP_FILE_TYPE;
    write_zip(path, {{"manifest.json", json(manifest)},
                     {"steps.json", steps_json},
                     {"sampling.json", json(SamplingSettings().to_json())},
                     {"activity.json", json(QJsonArray())},
                     {entry, stored}});
    const auto rr = WsFile::read(path, "t_rec", false);
    QCOMPARE(rr.content.steps[1].trusted, steps_trusted);
    // A record without a valid signature is still returned; it merely loses its trust, and the
    // user can see and allow it.
    QVERIFY(rr.content.export_data_step);
    QCOMPARE(rr.content.export_data_step->trusted, record_trusted);
  }

  // The counterpart to the hand-made archives: the records go through the real writer, and they
  // can come back trusted only if it signed each one in the form the reader checks. The two use
  // different code so that they cannot stand in for each other.
  void written_records_are_signed() {
    auto wsm = loaded(write_file(dir_, "rec2.csv", "a\n1\n"));
    wsm->ws()->set_export_data_step(sql_step("U0VMRUNUIDE="));
    wsm->ws()->set_build_model_step(sql_step("U0VMRUNUIDI="));
    const QString path = dir_ + "/rec_written" + CoreDef::APP_FILE_TYPE;
    wsm->save_ws_to_local_path(path);
    const auto rr = WsFile::read(path, "t_rec2", false);
    QVERIFY(rr.content.export_data_step && rr.content.export_data_step->trusted);
    QVERIFY(rr.content.build_model_step && rr.content.build_model_step->trusted);
  }

  // Saving over a file keeps its mode; autosave copies are created private.
  void file_modes() {
    auto wsm = loaded(write_file(dir_, "mode.csv", "a\n1\n"));
    const QString path = dir_ + "/mode" + CoreDef::APP_FILE_TYPE;
    // Removes a leftover so that the first save creates the file and the later ones replace it.
    QFile::remove(path);
    QVERIFY(wsm->save_ws(std::make_shared<LocalFileConnConf>(path), true).success);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    // A save writes a temporary and renames it over the file, so the result is a new file whose
    // mode must be carried over on purpose.
    QVERIFY(wsm->save_ws(std::make_shared<LocalFileConnConf>(path), true).success);
    QCOMPARE(mode_of(path), 0600u);
    wsm->save_ws_to_local_path(path);
    QCOMPARE(mode_of(path), 0600u);
    // A second mode is needed: with 0600 alone, a writer that gives every file 0600 would pass as
    // one that keeps the mode.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    wsm->save_ws_to_local_path(path);
    QCOMPARE(mode_of(path), 0640u);
    const QString autosave = dir_ + "/autosave_new" + CoreDef::APP_FILE_TYPE;
    QFile::remove(autosave);
    wsm->save_ws_to_local_path(autosave);
    // No earlier file exists here to take a mode from, so this is the mode for new files, without
    // access for group or others.
    QCOMPARE(mode_of(autosave), 0600u);
  }

  void bad_destinations_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing folder") << "missing folder";
    QTest::newRow("read-only folder") << "read-only folder";
  }
  void bad_destinations() {
    QFETCH(QString, kind);
    // A folder of its own, because one row takes away its write permission and the shared folder
    // must stay usable.
    const QString base = tavrix_test::temp_dir("wsdest");
    QString path, expected;
    if (kind == "folder") {
      path = base + "/w" + CoreDef::APP_FILE_TYPE;
      // Makes a folder with the very name the worksheet file should get.
      QVERIFY(QDir().mkpath(path));
      expected = QString("Cannot save to %1: it is a folder.").arg(path);
    } else if (kind == "missing folder") {
      path = base + "/missing/w" + CoreDef::APP_FILE_TYPE;
      expected = QString("Cannot save to %1: the folder %2 does not exist.").arg(path, base + "/missing");
    } else {
      QVERIFY(::chmod(QFile::encodeName(base).constData(), 0555) == 0);
      // Root may write in spite of mode 0555, so the expected failure could not happen; the row is
      // skipped then.
      if (::access(QFile::encodeName(base).constData(), W_OK) == 0)
        QSKIP("This user can write into a read-only folder (root)");
      path = base + "/w" + CoreDef::APP_FILE_TYPE;
      expected = QString("Cannot save to %1: the folder %2 is read-only.").arg(path, base);
    }
    auto wsm = loaded(write_file(dir_, "dest.csv", "a\n1\n"));
    QString message;
    try {
      // This call throws its error while save_ws below returns it in a result. Both must carry the
      // same text, and if nothing is thrown the empty message fails the comparison.
      wsm->save_ws_to_local_path(path);
    } catch (const Error& e) {
      message = e.message();
    }
    QCOMPARE(message, expected);
    const OPResult r = wsm->save_ws(std::make_shared<LocalFileConnConf>(path), true);
    QVERIFY(!r.success);
    QVERIFY2((r.msgs_text() + r.details).contains(expected), qPrintable(r.msgs_text() + r.details));
    // The user should hear about the path they chose, not about the temporary beside it. The loop
    // after this makes sure that no temporary stays behind; it asks for hidden files as well,
    // since their names start with a dot.
    QVERIFY(!(r.msgs_text() + r.details).contains(".tmp"));
    for (const auto& e : QDir(base).entryList(QDir::Files | QDir::Hidden)) QVERIFY2(!e.endsWith(".tmp"), qPrintable(e));
  }

  // The left side comes from a CSV and can be read again, but the right side of the join exists in
  // memory only. So the file saved with its data can repeat the join, and the one saved without
  // can open but has to explain why the step fails.
  void join_with_in_memory_right_side() {
    const QString csv = write_file(dir_, "left.csv", "city,n\nOslo,1\nRome,2\n");
    auto wsm = loaded(csv);
    const Step join = join_cities();
    QVERIFY(wsm->run_step_list({join}, false).first().success);
    const QString with = dir_ + "/join_data" + CoreDef::APP_FILE_TYPE;
    const QString without = dir_ + "/join_nodata" + CoreDef::APP_FILE_TYPE;
    QVERIFY(wsm->save_ws(std::make_shared<LocalFileConnConf>(with), true).success);
    wsm->save_ws_to_local_path(without);

    auto a = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(a->load(std::make_shared<LocalFileConnConf>(with)).success);
    const auto ra = a->run_step_list(a->ws()->steps_without_load_step(), true);
    QVERIFY2(ra.first().success, qPrintable(ra.first().details));
    QCOMPARE(a->ws()->df()->to_csv(), QStringLiteral("city,n,country\nOslo,1,NO\nRome,2,IT\n"));

    auto b = WorksheetManager::create({}, SamplingSettings());
    // The load itself succeeds, because the left table is read from left.csv again.
    QVERIFY(b->load(std::make_shared<LocalFileConnConf>(without)).success);
    const auto rb = b->run_step_list(b->ws()->steps_without_load_step(), true);
    QVERIFY(!rb.first().success);
    QVERIFY2(rb.first().details.contains("In-memory data is not stored in this file"), qPrintable(rb.first().details));
  }

  // Exact decimals are stored as decimals: reopened, they and a formula's result on them are exact decimals still,
  // every digit kept.
  void exact_decimals_survive_save_and_reopen() {
    auto& eng = engine::Engine::instance();
    auto& con = eng.thread_connection();
    // The values are chosen to lose digits as floating-point numbers: the first has 21 significant
    // digits, more than a double holds, and the second is the smallest step of a decimal with ten
    // places. They are written as text and cast, so they never pass through a double. The index is
    // i + 1 because range starts at 0 and the engine's lists at 1.
    const auto table = eng.create_table_as(
        con, eng.new_table_name("ledger"),
        "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
        "(['12345678901234567.1234', '-0.0000000001', NULL])[i + 1]::DECIMAL(38,10) AS amount FROM range(3) t(i)");
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    // In-memory data has no source to read again, so the values seen after reopening can only come
    // from the worksheet file.
    QVERIFY(wsm->load(std::make_shared<InMemoryConnConf>(QString(), DataFrame::from_table(table))).success);
    const Step twice(StepType::RUN_FORMULA, StepParams{{StepParam::NEW_COLUMN_NAME, QString("twice")},
                                                       {StepParam::FORMULA_EXPRESSION, QString("col[amount] * 2")}});
    QVERIFY(wsm->run_step_list({twice}, false).first().success);
    const QString path = dir_ + "/decimals" + CoreDef::APP_FILE_TYPE;
    const OPResult saved = wsm->save_ws(std::make_shared<LocalFileConnConf>(path), true);
    QVERIFY2(saved.success, qPrintable(saved.msgs_text() + saved.details));
    OPResult loaded;
    auto back = open(path, &loaded);
    QVERIFY2(loaded.success, qPrintable(loaded.msgs_text() + loaded.details));
    const auto df = back->ws()->df();
    // The types are checked apart from the text, since the formula's column must not have turned
    // into a floating-point one.
    QCOMPARE(df->value_type_names(), (QStringList{"decimal", "decimal"}));
    // The scale of ten is kept, so 1234 after the point is printed as 1234000000. The NULL row
    // gives two empty fields, that is a line with a single comma.
    QCOMPARE(df->to_csv(), QStringLiteral("amount,twice\n12345678901234567.1234000000,24691357802469134.2468000000\n"
                                          "-0.0000000001,-0.0000000002\n,\n"));
  }

  void preview_lists_the_steps() {
    auto wsm = loaded(write_file(dir_, "pv.csv", "a,b\n1,2\n"));
    QVERIFY(wsm->run_step_list({delete_columns({"b"})}, false).first().success);
    const QString path = dir_ + "/pv" + CoreDef::APP_FILE_TYPE;
    wsm->save_ws_to_local_path(path);
    const auto stats = LocalFile::get_file_read_stats(path);
    // A worksheet file is previewed as text, not as a table, so just one of the two results is
    // set.
    QVERIFY(!stats.preview_df);
    QVERIFY(stats.preview_text);
    const QStringList lines = stats.preview_text->split('\n');
    // Two steps give exactly two lines, so the text must not end in a newline, which would split
    // off an empty third one.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("1. Load "));
    QCOMPARE(lines[1], QStringLiteral("2. Delete columns b"));
  }

  void bad_files_fail_cleanly() {
    // The extension claims a worksheet while the content is plain text, so this reaches the reader
    // and must fail there, with the path in the message.
    const QString junk = write_file(dir_, QString("junk") + CoreDef::APP_FILE_TYPE, "not a zip");
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(junk));
    QVERIFY(!r.success);
    QVERIFY((r.msgs_text() + r.details).contains(junk));
    // A ZIP archive that is not a worksheet says so, naming the file.
    const QString other = dir_ + "/other" + CoreDef::APP_FILE_TYPE;
    // This archive can be read as a ZIP but has no manifest.
    write_zip(other, {{QStringLiteral("readme.txt"), QByteArray("hello")}});
    const OPResult foreign = wsm->load(std::make_shared<LocalFileConnConf>(other));
    QVERIFY(!foreign.success);
    QVERIFY2(
        foreign.msgs_text().contains(QLatin1Char('"') + other + QStringLiteral("\" is not a Tavrix worksheet file")),
        qPrintable(foreign.msgs_text()));

    auto ok = loaded(csv_);
    const QString path = dir_ + "/cut" + CoreDef::APP_FILE_TYPE;
    QVERIFY(ok->save_ws(std::make_shared<LocalFileConnConf>(path), true).success);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    f.close();
    // A ZIP keeps its directory of entries at the end, so the first half of a good file has lost
    // it, as after an interrupted copy.
    write_file(dir_, QString("cut2") + CoreDef::APP_FILE_TYPE, all.left(all.size() / 2));
    QVERIFY(!wsm->load(std::make_shared<LocalFileConnConf>(dir_ + "/cut2" + CoreDef::APP_FILE_TYPE)).success);
  }

  // Damaged stored rows name the file and say so; neither the message nor the details show the engine's query
  // or the temporary copy the rows were read from.
  void damaged_rows_say_so_data() {
    QTest::addColumn<int>("from_end");  // where the overwritten bytes of the stored rows start
    QTest::addColumn<int>("length");
    // A Parquet file ends with its metadata, a four-byte metadata length and the mark PAR1.
    // Overwriting the last 8 bytes destroys the length and the mark.
    QTest::newRow("footer length") << 8 << 8;
    // Bytes 40 to 9 from the end are overwritten, which is the tail of the metadata. The length
    // and the closing mark stay intact, so the engine gets as far as decoding the metadata.
    QTest::newRow("metadata") << 40 << 32;
  }
  // Damages the stored rows inside an otherwise valid archive, so that the failure arises when the
  // engine reads the rows and not when the archive is opened.
  void damaged_rows_say_so() {
    QFETCH(int, from_end);
    QFETCH(int, length);
    auto ok = loaded(csv_);
    const QString good = dir_ + "/good" + CoreDef::APP_FILE_TYPE;
    QVERIFY(ok->save_ws(std::make_shared<LocalFileConnConf>(good), true).success);
    QFile f(good);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray zip = f.readAll();
    f.close();
    // The rows are stored uncompressed: overwrite some of their bytes and mend the archive's checksums.
    const qsizetype start = zip.indexOf("PAR1", zip.indexOf("data.parquet"));
    // The search begins behind the opening mark, so it finds the closing one, and adding 4
    // includes that mark in the range.
    const qsizetype end = zip.indexOf("PAR1", start + 4) + 4;
    // indexOf gives -1 when a mark is missing, which would make start -1 or end 3; both are caught
    // here before any bytes are cut out.
    QVERIFY(start > 0 && end > start);
    const QByteArray before = zip.mid(start, end - start);
    QByteArray after = before;
    // The replacement is as long as what it replaces. The archive's offsets and sizes therefore
    // stay right, and only the checksums need mending.
    after.replace(after.size() - from_end, length, QByteArray(length, 'x'));
    zip.replace(start, after.size(), after);
    // Gives the bytes of a number lowest first, as ZIP stores them: 0x12345678 becomes 78 56 34
    // 12.
    const auto le = [](quint32 v) {
      QByteArray b(4, '\0');
      for (int k = 0; k < 4; ++k) b[k] = static_cast<char>((v >> (8 * k)) & 0xff);
      return b;
    };
    // An archive holds an entry's checksum in more than one place, and replace changes each
    // occurrence. With the old value left in, the archive reader could reject the entry before the
    // engine ever sees the rows.
    zip.replace(le(crc32(before)), le(crc32(after)));
    const QString bad = write_file(dir_, QString("damaged") + CoreDef::APP_FILE_TYPE, zip);

    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(bad));
    QVERIFY(!r.success);
    // Compares the first line alone, which must name the file the user opened; further lines may
    // follow.
    QCOMPARE(r.msgs_text().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Cannot read %1: the saved rows are damaged").arg(bad));
    const QString all = r.msgs_text() + QLatin1Char('\n') + r.details;
    QVERIFY2(!all.contains("wsfile_") && !all.contains("rows.parquet") && !all.contains(CorePaths::temp_folder()),
             qPrintable(all));
    QVERIFY2(!all.contains("SELECT") && !all.contains("read_parquet") && !all.contains("__tvx_"), qPrintable(all));
    QVERIFY2(r.details.contains(" Error: "), qPrintable(r.details));  // the engine's own reason is kept
  }

  // A failed step's details keep the engine's reason line, never the query it ran.
  void failed_step_details_hold_the_reason_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown column") << "SELECT nope FROM t"
                                    << "Binder Error: Referenced column \"nope\" not found";
    // The names are n0 to n999, so the expected text stops after the n and fits whichever value
    // the engine reports.
    QTest::newRow("bad conversion") << "SELECT CAST(name AS INTEGER) AS x FROM t"
                                    << "Conversion Error: Could not convert string 'n";
  }
  void failed_step_details_hold_the_reason() {
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    auto wsm = loaded(csv_);
    // The row holds readable SQL, and the step wants Base64, so it is encoded here.
    const OPResult r = wsm->run_step_list({sql_step(QString::fromLatin1(sql.toUtf8().toBase64()))}, false).first();
    QVERIFY(!r.success);
    QVERIFY2(r.details.startsWith(reason), qPrintable(r.details));
    // The engine may add further lines that point into the query, so a single line is the sign
    // that they were cut off.
    QVERIFY2(!r.details.contains('\n'), qPrintable(r.details));
    const QString all = r.msgs_text() + QLatin1Char('\n') + r.details;
    QVERIFY2(!all.contains("SELECT") && !all.contains("LINE 1") && !all.contains("__tvx_") &&
                 !all.contains(CorePaths::temp_folder()),
             qPrintable(all));
  }

  // A save or an Export Data killed before its rename leaves its hidden temporary beside the file. The next start's
  // sweep removes it and nothing else: not the file, not a file of the same form that no writer of this home
  // recorded, not the temporary of a write that a living application is making.
  void a_write_killed_midway_leaves_a_temporary_the_next_start_removes_data() {
    QTest::addColumn<QString>("writer");  // what the killed application writes, by its file's extension
    QTest::newRow("worksheet save") << CoreDef::APP_FILE_TYPE;
    QTest::newRow("Export Data to parquet") << ".parquet";
    QTest::newRow("Export Data to Excel") << ".xlsx";
  }
  // Starts this same program as a child that saves without end, kills it in the middle of a write,
  // and then runs the sweep in this process. Three temporaries of the same form lie in the folder
  // by then: the killed child's, a user's own file and one being written here. Only the first may
  // go.
  void a_write_killed_midway_leaves_a_temporary_the_next_start_removes() {
    QFETCH(QString, writer);
    const QString folder = tavrix_test::temp_dir("killed_write" + writer);
    QByteArray csv = "id,name,amount\n";
    // 300000 rows make a single write long enough for the polling below to catch it unfinished.
    for (int i = 0; i < 300000; ++i)
      csv += QByteArray::number(i) + ",name " + QByteArray::number(i % 977) + "," + QByteArray::number(i * 0.25) + "\n";
    const QString source = write_file(folder, "big.csv", csv);
    const QString target = folder + "/big" + writer;
    // The name has the form of a temporary, a leading dot, the target's name and 32 hex digits,
    // but no journal record exists for it.
    const QString users = folder + "/.big" + writer + ".0123456789abcdef0123456789abcdef.tmp";
    write_file(folder, QFileInfo(users).fileName(), "a user's own file");
    // Only the name is chosen here. The file is made after the child is dead, so temporaries
    // cannot mistake it for the child's.
    const QString living = SafeWrite::temp_path(target);
    // Lists the child's temporaries for the target. The names begin with a dot, so without
    // QDir::Hidden the list would stay empty, and the user's file is taken out because it matches
    // the same form.
    const auto temporaries = [&] {
      QStringList out;
      for (const QString& n : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (WriteJournal::is_temp_of(folder + "/" + n, target) && folder + "/" + n != users) out << folder + "/" + n;
      return out;
    };
    QString left;
    // The kill may land just after a rename, when no temporary is left, so up to ten children are
    // tried.
    for (int attempt = 0; attempt < 10 && left.isEmpty(); ++attempt) {
      QProcess saver;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      // These variables go into the child's environment alone. They turn its main into
      // save_until_killed, while this process goes on as the test.
      env.insert("TVX_TEST_SAVE_CSV", source);
      env.insert("TVX_TEST_SAVE_TO", target);
      saver.setProcessEnvironment(env);
      saver.setProcessChannelMode(QProcess::ForwardedChannels);
      saver.start(QCoreApplication::applicationFilePath(), {});
      QVERIFY(saver.waitForStarted(10000));
      // Killed once a save is under way after an earlier one has put the file in place.
      QElapsedTimer t;
      t.start();
      // A target that exists proves an earlier save was completed, and a temporary that is not
      // empty proves the next one has begun to write.
      const auto under_way = [&] {
        const QStringList now = temporaries();
        return QFileInfo::exists(target) && !now.isEmpty() && QFileInfo(now.first()).size() > 0;
      };
      while (t.elapsed() < 60000 && saver.state() == QProcess::Running && !under_way()) QThread::usleep(200);
      // The child ends by itself only when a load or save failed, with code 2 or 3; that is an
      // error here and not a reason for another attempt.
      QVERIFY2(saver.state() == QProcess::Running, "the saver ended");
      ::kill(pid_t(saver.processId()), SIGKILL);
      // The child must be gone before the folder is read, or it might still rename the temporary.
      // SIGKILL cannot be caught, so no clean-up of its own has run.
      QVERIFY(saver.waitForFinished(10000));
      // Looks again, because the save seen under way may have finished between the last poll and
      // the kill.
      const QStringList now = temporaries();
      if (!now.isEmpty()) left = now.first();
    }
    QVERIFY2(!left.isEmpty(), "no save was caught midway");
    QVERIFY(QFileInfo(left).size() > 0);
    // Keeps the content of the last completed save, to show later that the sweep left the target
    // alone.
    const QByteArray target_bytes = read_all(target);
    {
      // This application writes one meanwhile: its record counts as living.
      const WriteJournal::Entry writing(living, target);
      // The entry above records the write for as long as its block lasts, so the sweep finds a
      // record whose owner still runs.
      write_file(folder, QFileInfo(living).fileName(), "being written");
      // The sweep returns the paths it removed, so an exact comparison shows that it took the
      // child's file and nothing more.
      QCOMPARE(WriteJournal::sweep(), QStringList{left});
      QVERIFY(!QFileInfo::exists(left));
      QVERIFY(QFileInfo::exists(living));
    }
    QCOMPARE(read_all(target), target_bytes);
    QCOMPARE(read_all(users), QByteArray("a user's own file"));
    // The living write's record went with it; its file is nothing the sweep touches.
    QCOMPARE(WriteJournal::sweep(), QStringList());
    // Without its record this file is in the same position as the user's one, and the second sweep
    // passes over it.
    QVERIFY(QFileInfo::exists(living));
    // No record remains: the sweep dropped the dead child's with its file, and the entry's own
    // went at the end of its block.
    QVERIFY(QDir(WriteJournal::folder()).entryList(QDir::Files).isEmpty());
    QFile::remove(living);
  }

  void exports_read_back() {
    auto wsm = loaded(write_file(dir_, "exp.csv", "a,b\n1,x\n2,\n"));
    const QString csv = dir_ + "/out.csv";
    QVERIFY(wsm->export_to_csv(csv).success);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The missing value in the second row must come out as an empty field after the comma.
    QCOMPARE(f.readAll(), QByteArray("a,b\n1,x\n2,\n"));
    const QString json = dir_ + "/out.json";
    QVERIFY(wsm->export_to_json(json).success);
    // Every export reports a failure as a result whose first line names the file.
    for (const QString& ext :
         {QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("parquet"), QStringLiteral("xlsx")}) {
      // The folder does not exist, so each of the four formats has to fail when it opens its
      // output.
      const QString bad = "/nonexistent-dir/x." + ext;
      OPResult r;
      try {
        r = ext == "csv"       ? wsm->export_to_csv(bad)
            : ext == "json"    ? wsm->export_to_json(bad)
            : ext == "parquet" ? wsm->export_to_parquet(bad)
                               : wsm->export_to_xl(bad);
      } catch (const std::exception& e) {
        // An exception would pass by the result the caller reads, so a throw is a failure of the
        // test even though the export was meant to fail.
        QFAIL(qPrintable(bad + " threw " + QString::fromUtf8(e.what())));
      }
      QVERIFY2(!r.success && r.error, qPrintable(bad));
      QVERIFY2(r.msgs_text().section(QLatin1Char('\n'), 0, 0).contains(bad), qPrintable(r.msgs_text()));
    }
    // The spreadsheet round trip: an unchanged workbook reads back as no commands.
    const QString xl = dir_ + "/round.xlsx";
    const OPResult x = wsm->export_to_xl(xl, "ALL", 10, true);
    QVERIFY2(x.success, qPrintable(x.msgs_text() + x.details));
    // The import compares the workbook with the sheet and returns the differences as command text,
    // along with any issues and a result.
    const auto [dp, issues, res] = wsm->import_from_xl(xl);
    QVERIFY2(res.success, qPrintable(res.msgs_text() + res.details + issues));
    QVERIFY(dp.trimmed().isEmpty());
    // The same arguments as the round trip with a bad path, since the loop above covers just the
    // call with defaults.
    QVERIFY(!wsm->export_to_xl("/nonexistent-dir/x.xlsx", "ALL", 10, true).success);
    // A command line is a name followed by a JSON object with its parameters. The parsed steps are
    // then run, which shows that they are complete and not merely recognized.
    const auto [steps, warnings] = WorksheetManager::process_dp_commands(
        "RENAME_COLUMN {\"FROM_COLUMN_NAME\": \"a\", \"TO_COLUMN_NAME\": \"z\"}\n");
    QCOMPARE(steps.size(), 1);
    QVERIFY(wsm->run_step_list(steps, false).first().success);
    QCOMPARE(wsm->ws()->df()->columns(), (QStringList{"z", "b"}));
  }
};

// A second application that saves the worksheet of TVX_TEST_SAVE_CSV to TVX_TEST_SAVE_TO, with its rows (or
// exports its data there, by the file's extension), over and over until it is killed.
int save_until_killed(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Sampling is switched to all rows so that the child holds the whole large CSV; a small sample
  // would be written too quickly to be caught.
  SamplingSettings all_rows;
  all_rows.change_with_sampling_technique(SamplingSettings::ALL);
  auto wsm = WorksheetManager::create({}, all_rows);
  // The codes 2 and 3 tell a failed load from a failed save. In either case the child ends, and
  // the waiting test notices that it no longer runs.
  if (!wsm->load(std::make_shared<LocalFileConnConf>(qEnvironmentVariable("TVX_TEST_SAVE_CSV"))).success) return 2;
  const auto target = std::make_shared<LocalFileConnConf>(qEnvironmentVariable("TVX_TEST_SAVE_TO"), "ALL", 0);
  const QString to = target->file_path;
  for (;;) {
    // The extension chooses the writer, and anything other than .parquet or .xlsx is saved as a
    // worksheet. The same target is used each time, so from the second round on a complete file is
    // in place while its successor is written.
    const OPResult r = to.endsWith(".parquet") ? wsm->export_to_parquet(to)
                       : to.endsWith(".xlsx")  ? wsm->export_to_xl(to)
                                               : wsm->save_ws(target, true);
    if (!r.success) return 3;
  }
}

int main(int argc, char** argv) {
  // This comes before the application object is made, because save_until_killed creates its own
  // and a process may have only one.
  if (qEnvironmentVariableIsSet("TVX_TEST_SAVE_TO")) return save_until_killed(argc, argv);
  QCoreApplication app(argc, argv);
  TestWsFile test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_ws_file.moc"
