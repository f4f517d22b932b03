#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/common/duckdb_file.h"
#include "core/wsm/common/wsm_test_helpers.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/relational_reader.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "tavrixcore/wsm/ws_file.h"

using namespace tavrixcore;

namespace {

// The rows of the bytes fixtures by id, as hex ("" empty, "NULL" missing): a zero byte and bytes no UTF-8 text
// holds, an empty value, a missing one, every byte value once, and a broken UTF-8 sequence.
QStringList bytes_rows() {
  QByteArray every;
  for (int b = 0; b < 256; ++b) every += char(b);
  return {"1|00FF41", "2|", "3|NULL", "4|" + QString::fromLatin1(every.toHex().toUpper()), "5|C328E282A0FE"};
}

QString id_of(const QString& row) { return row.section(QLatin1Char('|'), 0, 0); }
QString hex_of(const QString& row) { return row.section(QLatin1Char('|'), 1); }

// The fixture's rows as an engine VALUES list, bytes made by unhex.
QString values_sql() {
  QStringList rows;
  for (const QString& row : bytes_rows())
    rows << QStringLiteral("(%1, %2)")
                .arg(id_of(row), hex_of(row) == QLatin1String("NULL") ? QStringLiteral("NULL::BLOB")
                                                                      : QStringLiteral("unhex('%1')").arg(hex_of(row)));
  return QStringLiteral("SELECT * FROM (VALUES %1) t(id, v)").arg(rows.join(QStringLiteral(", ")));
}

// Each row of a Parquet file as "id|HEX" of its column `column` ("NULL" missing) and that column's type.
QStringList parquet_rows(const QString& path, QString* type, const QString& column = QStringLiteral("v")) {
  auto& con = engine::Engine::instance().thread_connection();
  const QString v = engine::quote_identifier(column);
  engine::QueryResult r = con.query(
      QStringLiteral("SELECT id, typeof(%2), CASE WHEN %2 IS NULL THEN 'NULL' ELSE hex(%2) END FROM read_parquet(%1) "
                     "ORDER BY id")
          .arg(engine::quote_literal(path), v));
  auto f = engine::result_to_frame(r);
  QStringList out;
  for (qint64 i = 0; i < f->row_count(); ++i) {
    out << f->value_text(i, 0) + QLatin1Char('|') + f->value_text(i, 2);
    *type = f->value_text(i, 1);
  }
  return out;
}

// A join (left unless `technique` says) on `key` of both sides with the worksheet `right` as its in-memory right
// side, clashing names taking "_right".
Step join_with(const WorksheetManagerPtr& right, const QString& key = QStringLiteral("id"),
               const QString& technique = QStringLiteral("left")) {
  return Step(
      StepType::JOIN,
      StepParams{{StepParam::CONN_CONF,
                  QVariant::fromValue(ConnConfPtr(std::make_shared<InMemoryConnConf>(QString(), right->ws()->df())))},
                 {StepParam::RIGHT_WS_UUID, QString("r")},
                 {StepParam::RIGHT_WS_NAME, QString("bytes")},
                 {StepParam::LEFT_KEY_COLUMN_NAME, key},
                 {StepParam::RIGHT_KEY_COLUMN_NAME, key},
                 {StepParam::JOIN_TECHNIQUE, technique},
                 {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QString("_right")},
                 {StepParam::JOIN_SUMMARY_COLUMN, false}});
}

}  // namespace

// Bytes columns loaded into a worksheet: shown as base64, written as bytes by Export Data, kept so through a saved
// and reopened worksheet file.
class TestBytesColumns : public QObject {
  Q_OBJECT
  QString dir_;
  QString problem_;  // why the last load_bytes failed

  // The source of `kind` holding the bytes rows, loaded into a new worksheet the way a Cloud Worker loads it (a
  // database is read into a frame that becomes the worksheet's source); null when it fails (problem_ says why).
  WorksheetManagerPtr load_bytes(const QString& kind) {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    ConnConfPtr conf;
    if (kind == QLatin1String("parquet")) {
      const QString pq = dir_ + QStringLiteral("/bytes.parquet");
      engine::Engine::instance().thread_connection().execute(
          QStringLiteral("COPY (%1) TO %2 (FORMAT parquet)").arg(values_sql(), engine::quote_literal(pq)));
      conf = std::make_shared<LocalFileConnConf>(pq);
    } else {
      RelationalConnConf rc(kind == QLatin1String("sqlite") ? TVXConn::SQLITE : TVXConn::CUSTOM_DB);
      QString file;
      if (kind == QLatin1String("sqlite")) {
        file = dir_ + QStringLiteral("/bytes.db");
        QFile::remove(file);
        {
          QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bytes_fixture"));
          db.setDatabaseName(file);
          if (!db.open()) qFatal("cannot open the SQLite fixture");
          QSqlQuery(db).exec(QStringLiteral("CREATE TABLE bytes_values (id INTEGER, v BLOB)"));
          for (const QString& row : bytes_rows())
            QSqlQuery(db).exec(QStringLiteral("INSERT INTO bytes_values VALUES (%1, %2)")
                                   .arg(id_of(row), hex_of(row) == QLatin1String("NULL")
                                                        ? QStringLiteral("NULL")
                                                        : QStringLiteral("X'%1'").arg(hex_of(row))));
          db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bytes_fixture"));
        rc.database_file = file;
      } else {
        file = dir_ + QStringLiteral("/bytes.duckdb");
        const QString made = tavrix_test::make_duckdb_file(
            file, QStringLiteral("CREATE TABLE bytes_values AS %1").arg(values_sql()).toUtf8().constData());
        if (!made.isEmpty()) qFatal("cannot make the DuckDB fixture: %s", qPrintable(made));
        rc.connection_string = file;
      }
      rc.sql_query = QStringLiteral("SELECT id, v FROM bytes_values ORDER BY id");
      try {
        const auto read = engine::RelationalReader(rc, file).read(SamplingTechnique::ALL, std::nullopt);
        conf = std::make_shared<InMemoryConnConf>(QString(), read.frame);
      } catch (const Error& e) {
        problem_ = e.message();
        return nullptr;
      }
    }
    const OPResult r = wsm->load(conf);
    if (!r.success) {
      problem_ = r.msgs_text() + r.details;
      return nullptr;
    }
    return wsm;
  }

  // The grid's text of each value: its base64, empty for an empty value; a missing value stays missing.
  static void check_grid(const WorksheetManagerPtr& wsm) {
    const auto df = wsm->ws()->df();
    const QStringList want = bytes_rows();
    QCOMPARE(df->row_count(), qint64(want.size()));
    const int v = df->column_index(QStringLiteral("v"));
    QVERIFY(v >= 0);
    for (qint64 r = 0; r < df->row_count(); ++r) {
      const QString hex = hex_of(want[int(r)]);
      QCOMPARE(df->column(v).is_null(r), hex == QLatin1String("NULL"));
      if (hex != QLatin1String("NULL"))
        QCOMPARE(df->value_text(r, v), QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64()));
    }
  }

  // Export Data to a Parquet file writes each of `columns` as BLOB, byte for byte.
  void check_export(const WorksheetManagerPtr& wsm, const QString& name,
                    const QStringList& columns = {QStringLiteral("v")}) {
    const QString out = dir_ + QLatin1Char('/') + name + QStringLiteral(".parquet");
    const OPResult r = wsm->export_to_parquet(out);
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    for (const QString& column : columns) {
      QString type;
      const QStringList rows = parquet_rows(out, &type, column);
      QVERIFY2(type == QLatin1String("BLOB"), qPrintable(QStringLiteral("%1 is %2").arg(column, type)));
      QCOMPARE(rows, bytes_rows());
    }
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir("bytes_columns"); }

  // A worksheet holding a bytes column, saved with its rows and reopened: the grid still shows base64 and Export
  // Data still writes bytes, a step after the load replayed on the way.
  void saved_and_reopened_keeps_bytes_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("with_step");
    for (const char* s : {"parquet", "sqlite", "duckdb"}) {
      QTest::addRow("%s", s) << QString::fromLatin1(s) << false;
      QTest::addRow("%s, a step after the load", s) << QString::fromLatin1(s) << true;
    }
  }
  void saved_and_reopened_keeps_bytes() {
    QFETCH(QString, source);
    QFETCH(bool, with_step);
    auto wsm = load_bytes(source);
    QVERIFY2(wsm, qPrintable(problem_));
    if (with_step) {
      const auto res = wsm->run_step_list({tavrix_test::filter(QStringLiteral("col[id] > 0"))}, false);
      QVERIFY2(res.first().success, qPrintable(res.first().msgs_text() + res.first().details));
    }
    check_grid(wsm);
    check_export(wsm, QStringLiteral("before_%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), '_'));
    if (QTest::currentTestFailed()) return;

    const QString path = dir_ + QStringLiteral("/bytes") + CoreDef::APP_FILE_TYPE;
    const OPResult saved = wsm->save_ws(std::make_shared<LocalFileConnConf>(path), true);
    QVERIFY2(saved.success, qPrintable(saved.msgs_text() + saved.details));
    auto back = WorksheetManager::create({}, SamplingSettings());
    const OPResult opened = back->load(std::make_shared<LocalFileConnConf>(path));
    QVERIFY2(opened.success, qPrintable(opened.msgs_text() + opened.details));
    QCOMPARE(back->ws()->step_list().size(), with_step ? 2 : 1);
    check_grid(back);
    check_export(back, QStringLiteral("after_%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), '_'));
    if (QTest::currentTestFailed()) return;
    QVERIFY(WsFile::read(path, QStringLiteral("chk"), false).manifest.value("column_origins").isObject());
  }

  // A join's in-memory right side is stored whole beside the rows: its bytes column keeps its mark too.
  void join_right_side_keeps_its_bytes_mark() {
    auto left = load_bytes(QStringLiteral("parquet"));
    QVERIFY2(left, qPrintable(problem_));
    auto right = load_bytes(QStringLiteral("sqlite"));
    QVERIFY2(right, qPrintable(problem_));
    const auto ran = left->run_step_list({join_with(right)}, false);
    QVERIFY2(ran.first().success, qPrintable(ran.first().msgs_text() + ran.first().details));
    const QString path = dir_ + QStringLiteral("/joined") + CoreDef::APP_FILE_TYPE;
    const OPResult saved = left->save_ws(std::make_shared<LocalFileConnConf>(path), true);
    QVERIFY2(saved.success, qPrintable(saved.msgs_text() + saved.details));

    const WsFile::ReadResult rr = WsFile::read(path, engine::Engine::instance().new_table_name(QStringLiteral("chk")));
    QVERIFY(rr.table);
    QCOMPARE(rr.table->origins(), (QHash<QString, QString>{{"v", "BLOB"}}));
    QCOMPARE(rr.content.steps.size(), 2);
    const auto im = std::dynamic_pointer_cast<InMemoryConnConf>(
        rr.content.steps[1].step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>());
    QVERIFY(im && im->df() && im->df()->table_handle());
    QCOMPARE(im->df()->table_handle()->origins(), (QHash<QString, QString>{{"v", "BLOB"}}));
  }

  // A step's result marks each bytes column it holds, wherever the column came from: the step's table under
  // another name, or a join's right side (a clashing name with the join's suffix). Steps run one by one and, in
  // one run, as a chain.
  void step_results_keep_bytes_data() {
    QTest::addColumn<bool>("left_bytes");    // the left side holds the bytes column v; else only the ids
    QTest::addColumn<QStringList>("steps");  // "join", "rename:FROM:TO", "filter"
    QTest::addColumn<QStringList>("bytes");  // the result's bytes columns
    QTest::newRow("join brings bytes in") << false << QStringList{"join"} << QStringList{"v"};
    QTest::newRow("rename") << true << QStringList{"rename:v:w"} << QStringList{"w"};
    QTest::newRow("join, both sides' bytes") << true << QStringList{"join"} << QStringList{"v", "v_right"};
    QTest::newRow("join then a filter") << false << QStringList{"join", "filter"} << QStringList{"v"};
    QTest::newRow("rename then a filter") << true << QStringList{"rename:v:w", "filter"} << QStringList{"w"};
    QTest::newRow("join, the right's bytes renamed")
        << true << QStringList{"join", "rename:v_right:w"} << QStringList{"v", "w"};
  }
  void step_results_keep_bytes() {
    QFETCH(bool, left_bytes);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, bytes);
    auto right = load_bytes(QStringLiteral("sqlite"));
    QVERIFY2(right, qPrintable(problem_));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "_");
    for (bool one_by_one : {true, false}) {
      WorksheetManagerPtr wsm;
      if (left_bytes) {
        wsm = load_bytes(QStringLiteral("parquet"));
      } else {
        const QString ids = dir_ + QStringLiteral("/ids.csv");
        QFile f(ids);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("id\n1\n2\n3\n4\n5\n") > 0);
        f.close();
        wsm = tavrix_test::loaded_csv(ids);
      }
      QVERIFY2(wsm, qPrintable(problem_));
      QList<Step> list;
      for (const QString& s : steps) {
        const QStringList parts = s.split(QLatin1Char(':'));
        list << (parts[0] == QLatin1String("join")     ? join_with(right)
                 : parts[0] == QLatin1String("rename") ? tavrix_test::rename_col(parts[1], parts[2])
                                                       : tavrix_test::filter(QStringLiteral("col[id] > 0")));
      }
      QList<QList<Step>> runs;
      if (one_by_one)
        for (const Step& s : list) runs << QList<Step>{s};
      else
        runs << list;
      for (const QList<Step>& run : runs) {
        const auto res = wsm->run_step_list(run, false);
        for (const OPResult& r : res) QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
      }
      check_export(wsm, tag + (one_by_one ? "_each" : "_chain"), bytes);
      if (QTest::currentTestFailed()) return;
    }
  }

  // A Group By's least and greatest value of a bytes column are values of it: bytes again in Export Data.
  void group_by_least_and_greatest_keep_bytes() {
    auto wsm = load_bytes(QStringLiteral("parquet"));
    QVERIFY2(wsm, qPrintable(problem_));
    const Step group(StepType::GROUP_BY,
                     StepParams{{StepParam::COLUMN_LIST, QStringList{"id"}},
                                {StepParam::GROUP_BY_AGG_DICT,
                                 QVariant::fromValue(OrderedMap{{"v", QStringList{"min", "max", "count"}}})}});
    const auto ran = wsm->run_step_list({group}, false);
    QVERIFY2(ran.first().success, qPrintable(ran.first().msgs_text() + ran.first().details));
    check_export(wsm, QStringLiteral("group_least_greatest"), {QStringLiteral("v_min"), QStringLiteral("v_max")});
  }

  // A join on the bytes column v itself: the key of a left join holds the left side's values, of a right join the
  // right side's, of an outer join both sides'. It is written as bytes where the sides it takes values from hold
  // bytes, else as text. "text" is a file of the base64 texts of ids 1 and 4 and of one more text, QUJD, which
  // reads as base64 too but is no value of the bytes.
  void join_on_a_bytes_key_data() {
    QTest::addColumn<QString>("technique");
    QTest::addColumn<QString>("left");   // parquet (bytes) or text
    QTest::addColumn<QString>("right");  // sqlite (bytes) or text
    QTest::addColumn<bool>("bytes");     // v is written as bytes
    QTest::newRow("right join, bytes on the right") << "right"
                                                    << "text"
                                                    << "sqlite" << true;
    QTest::newRow("right join, text on the right") << "right"
                                                   << "parquet"
                                                   << "text" << false;
    QTest::newRow("outer join, bytes on both sides") << "outer"
                                                     << "parquet"
                                                     << "sqlite" << true;
    QTest::newRow("outer join, bytes on the left only") << "outer"
                                                        << "parquet"
                                                        << "text" << false;
    QTest::newRow("outer join, bytes on the right only") << "outer"
                                                         << "text"
                                                         << "sqlite" << false;
    QTest::newRow("left join, bytes on the left") << "left"
                                                  << "parquet"
                                                  << "text" << true;
  }
  void join_on_a_bytes_key() {
    QFETCH(QString, technique);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, bytes);
    const QString text = dir_ + QStringLiteral("/bytes_text_%1.csv").arg(left == QLatin1String("text") ? "v" : "id_v");
    {
      QFile f(text);
      QVERIFY(f.open(QIODevice::WriteOnly));
      const QStringList rows = bytes_rows();
      QByteArray csv = left == QLatin1String("text") ? "v\n" : "id,v\n";
      for (const int k : {0, 3})
        csv += (left == QLatin1String("text") ? QByteArray() : id_of(rows[k]).toLatin1() + ',') +
               QByteArray::fromHex(hex_of(rows[k]).toLatin1()).toBase64() + '\n';
      csv += left == QLatin1String("text") ? "QUJD\n" : "9,QUJD\n";
      QVERIFY(f.write(csv) == csv.size());
    }
    auto l = left == QLatin1String("text") ? tavrix_test::loaded_csv(text) : load_bytes(left);
    QVERIFY2(l, qPrintable(problem_));
    auto r = right == QLatin1String("text") ? tavrix_test::loaded_csv(text) : load_bytes(right);
    QVERIFY2(r, qPrintable(problem_));
    const auto ran = l->run_step_list({join_with(r, QStringLiteral("v"), technique)}, false);
    QVERIFY2(ran.first().success, qPrintable(ran.first().msgs_text() + ran.first().details));
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "_");
    const QString out = dir_ + QLatin1Char('/') + name + QStringLiteral(".parquet");
    const OPResult written = l->export_to_parquet(out);
    QVERIFY2(written.success, qPrintable(written.msgs_text() + written.details));
    QString type;
    QStringList rows = parquet_rows(out, &type);
    QCOMPARE(type, bytes ? QStringLiteral("BLOB") : QStringLiteral("VARCHAR"));
    // The rows of the bytes side, byte for byte (a row the other side alone holds has no id).
    rows.removeIf([](const QString& row) { return row.startsWith(QLatin1Char('|')); });
    if (bytes) QCOMPARE(rows, bytes_rows());
  }

  // A DuckDB file's bytes column loads as the other sources' do: base64 in the grid, bytes again in Export Data.
  void duckdb_file_bytes() {
    auto wsm = load_bytes(QStringLiteral("duckdb"));
    QVERIFY2(wsm, qPrintable(problem_));
    check_grid(wsm);
    check_export(wsm, QStringLiteral("duckdb_bytes"));
  }

  // The other columns of a DuckDB file that a frame holds as their text: shown as that text, written back to
  // Parquet in their own type.
  void duckdb_file_text_columns_data() {
    QTest::addColumn<QString>("value");  // the engine expression of the one row's value
    QTest::addColumn<QString>("shown");  // the grid's text
    QTest::addColumn<QString>("type");   // the exported column's type
    QTest::newRow("uuid") << "'6f1c2e0a-1b2c-4d5e-8f90-a1b2c3d4e5f6'::UUID"
                          << "6f1c2e0a-1b2c-4d5e-8f90-a1b2c3d4e5f6"
                          << "UUID";
    QTest::newRow("list") << "[1, NULL, 3]::INTEGER[]"
                          << "[1,null,3]"
                          << "INTEGER[]";
    QTest::newRow("struct") << "{'a': 1, 'b': 'x'}"
                            << "{\"a\":1,\"b\":\"x\"}"
                            << "STRUCT(a INTEGER, b VARCHAR)";
    QTest::newRow("time") << "TIME '12:34:56'"
                          << "12:34:56"
                          << "VARCHAR";
  }
  void duckdb_file_text_columns() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, type);
    const QString file = dir_ + QStringLiteral("/text_columns.duckdb");
    const QString made = tavrix_test::make_duckdb_file(
        file,
        QStringLiteral("CREATE TABLE t AS SELECT 1 AS id, %1 AS v, NULL::BLOB AS b").arg(value).toUtf8().constData());
    QVERIFY2(made.isEmpty(), qPrintable(made));
    RelationalConnConf rc(TVXConn::CUSTOM_DB);
    rc.connection_string = file;
    rc.sql_query = QStringLiteral("SELECT * FROM t");
    engine::RelationalReader::Result read;
    try {
      read = engine::RelationalReader(rc, file).read(SamplingTechnique::ALL, std::nullopt);
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(read.frame->columns(), (QStringList{"id", "v", "b"}));
    QCOMPARE(read.frame->value_text(0, 1), shown);
    QVERIFY(read.frame->column(2).is_null(0));
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<InMemoryConnConf>(QString(), read.frame)).success);
    const QString out = dir_ + QStringLiteral("/text_columns_%1.parquet").arg(QTest::currentDataTag());
    QVERIFY(wsm->export_to_parquet(out).success);
    auto& con = engine::Engine::instance().thread_connection();
    engine::QueryResult r = con.query(
        QStringLiteral("SELECT typeof(v), CAST(v AS VARCHAR) = CAST(%1 AS VARCHAR), typeof(b) FROM read_parquet(%2)")
            .arg(value, engine::quote_literal(out)));
    auto f = engine::result_to_frame(r);
    QCOMPARE(f->value_text(0, 0), type);
    QVERIFY(f->iat(0, 1).toBool());
    QCOMPARE(f->value_text(0, 2), QStringLiteral("BLOB"));
  }

  // A file written before the column origins were kept opens as it did: the column is text, written as text.
  void older_file_keeps_its_text() {
    auto wsm = load_bytes(QStringLiteral("parquet"));
    QVERIFY2(wsm, qPrintable(problem_));
    const QString path = dir_ + QStringLiteral("/older") + CoreDef::APP_FILE_TYPE;
    const OPResult saved = wsm->save_ws(std::make_shared<LocalFileConnConf>(path), true);
    QVERIFY2(saved.success, qPrintable(saved.msgs_text() + saved.details));
    // The same archive without the manifest's column_origins.
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import json, sys, zipfile\n"
                             "src, dst = sys.argv[1], sys.argv[2]\n"
                             "with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, 'w') as b:\n"
                             "  for i in a.infolist():\n"
                             "    data = a.read(i)\n"
                             "    if i.filename == 'manifest.json':\n"
                             "      m = json.loads(data); m.pop('column_origins', None)\n"
                             "      data = json.dumps(m).encode()\n"
                             "    b.writestr(i, data)\n"),
              path, path + QStringLiteral(".old")});
    if (!py.waitForFinished(30000) || py.exitStatus() != QProcess::NormalExit)
      QSKIP("python3 not found (Debian package python3)");
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    QVERIFY(QFile::remove(path) && QFile::rename(path + QStringLiteral(".old"), path));
    QVERIFY(!WsFile::read(path, QStringLiteral("chk"), false).manifest.contains("column_origins"));

    auto back = WorksheetManager::create({}, SamplingSettings());
    const OPResult opened = back->load(std::make_shared<LocalFileConnConf>(path));
    QVERIFY2(opened.success, qPrintable(opened.msgs_text() + opened.details));
    check_grid(back);
    const QString out = dir_ + QStringLiteral("/older.parquet");
    QVERIFY(back->export_to_parquet(out).success);
    QString type;
    const QStringList rows = parquet_rows(out, &type);
    QCOMPARE(type, QStringLiteral("VARCHAR"));
    QCOMPARE(rows.size(), bytes_rows().size());
    QCOMPARE(rows.first(), QStringLiteral("1|") + QString::fromLatin1(QByteArray("AP9B").toHex().toUpper()));
  }
};

QTEST_GUILESS_MAIN(TestBytesColumns)
#include "tst_bytes_columns.moc"
