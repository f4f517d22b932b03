#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/xl_prep/xlsx_export.h"
#include "tavrixcore/util/safe_write.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

DataFramePtr sample_frame() {
  return DataFrame::read_csv_text(
      QString::fromUtf8("id,price,name,when,ok\n1,2.5,\"a,\"\"b\"\"\",2024-01-02 "
                        "03:04:05,true\n2,,Zürich,,false\n3,1e-05,,2024-02-01 00:00:00,\n"));
}

DataFramePtr read_back(const QString& path) {
  auto& eng = Engine::instance();
  auto out = FileReader::read(eng.thread_connection(), path, eng.new_table_name("rb"), {});
  return DataFrame::from_table(out.table);
}

constexpr qint64 NS_PER_S = 1000000000LL;

// Integers beyond 2^53 and at the 64-bit limits, timestamps (one before 1970, one with milliseconds), and nulls.
DataFramePtr edge_frame() {
  Column big("big", DType::INT64);
  for (qint64 v : {qint64(9007199254740993LL), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
    big.append_int(v);
  big.append_null();
  Column when("when", DType::DATETIME);
  when.append_int(1704164645 * NS_PER_S + 123000000);  // 2024-01-02 03:04:05.123
  when.append_null();
  when.append_int(-86400 * NS_PER_S);  // 1969-12-31
  when.append_int(1704164645 * NS_PER_S);
  Column txt("txt", DType::OBJECT);
  for (const char* t : {"a", "", "b", "c"}) {
    if (*t)
      txt.append_text(std::string_view(t));
    else
      txt.append_null();
  }
  std::vector<Column> cols;
  cols.push_back(std::move(big));
  cols.push_back(std::move(when));
  cols.push_back(std::move(txt));
  return DataFrame::from_columns(std::move(cols));
}

// Writes `frame` in the format of `path`'s suffix; returns the writer's warnings.
QStringList export_to(const DataFrame& frame, const QString& path) {
  if (path.endsWith(".csv")) {
    Exporter::write_csv(frame, path);
  } else if (path.endsWith(".json")) {
    Exporter::write_json(frame, path);
  } else if (path.endsWith(".parquet")) {
    Exporter::write_parquet(frame, path);
  } else {
    return XlsxExport::write_xlsx(frame, path);
  }
  return {};
}

unsigned mode_of(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

}  // namespace

class TestExporter : public QObject {
  Q_OBJECT
  QString dir_;
 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir("exports"); }

  void round_trip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "out.csv";
    QTest::newRow("json") << "out.json";
    QTest::newRow("parquet") << "out.parquet";
  }
  void round_trip() {
    QFETCH(QString, name);
    auto mem = sample_frame();
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem));
    for (const auto& f : {mem, eb->select_columns(mem->columns())}) {
      const QString p = dir_ + "/" + name;
      if (name.endsWith("csv"))
        Exporter::write_csv(*f, p);
      else if (name.endsWith("json"))
        Exporter::write_json(*f, p);
      else
        Exporter::write_parquet(*f, p);
      auto back = read_back(p);
      QCOMPARE(back->columns(), mem->columns());
      // JSON carries timestamps as ISO text, which the JSON reader leaves as text.
      const QStringList typed = name.endsWith("json") ? QStringList{"id", "price", "name", "ok"} : mem->columns();
      QCOMPARE(back->select_columns(typed)->dtype_names(), mem->select_columns(typed)->dtype_names());
      QCOMPARE(back->select_columns(typed)->to_csv(), mem->select_columns(typed)->to_csv());
      if (name.endsWith("json")) QCOMPARE(back->value_text(0, 3), QStringLiteral("2024-01-02T03:04:05"));
    }
  }

  void json_text_form() {
    const QString p = dir_ + "/small.json";
    Exporter::write_json(*DataFrame::read_csv_text("b,a\nx,1.0\n,2\n"), p);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[\n{\"b\": \"x\", \"a\": 1.0},\n{\"b\": null, \"a\": 2.0}\n]\n"));
  }

  // Big integers, timestamps and nulls read back exactly from every format (xlsx keeps big integers as text).
  void edge_values_read_back_exactly_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "edge.csv";
    QTest::newRow("json") << "edge.json";
    QTest::newRow("parquet") << "edge.parquet";
    QTest::newRow("xlsx") << "edge.xlsx";
  }
  void edge_values_read_back_exactly() {
    QFETCH(QString, name);
    auto mem = edge_frame();
    auto& eng = Engine::instance();
    auto eb = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *mem));
    for (const auto& f : {mem, eb->select_columns(mem->columns())}) {
      const QString p = dir_ + "/" + name;
      const QStringList warnings = export_to(*f, p);
      auto back = read_back(p);
      QCOMPARE(back->columns(), mem->columns());
      QCOMPARE(back->row_count(), mem->row_count());
      for (qint64 r = 0; r < mem->row_count(); ++r)
        for (int c = 0; c < mem->column_count(); ++c) {
          QCOMPARE(back->is_null(r, c), mem->is_null(r, c));
          if (mem->is_null(r, c)) continue;
          QString got = back->value_text(r, c);
          QString want = mem->value_text(r, c);
          if (c == 1) {  // text forms of a time differ by format: compare the instant's fields
            got.replace('T', ' ');
            while (got.endsWith('0') && got.contains('.')) got.chop(1);
            if (got.endsWith('.')) got.chop(1);
            while (want.endsWith('0') && want.contains('.')) want.chop(1);
            if (want.endsWith('.')) want.chop(1);
          }
          QCOMPARE(got, want);
        }
      if (name.endsWith("xlsx")) {
        QVERIFY2(warnings.join('\n').contains("beyond 2^53 were written as text"), qPrintable(warnings.join('\n')));
      } else {
        QVERIFY(warnings.isEmpty());
        QCOMPARE(back->dtype_names().first(), QStringLiteral("int64"));
      }
    }
  }

  // A zoned time is an instant: JSON carries it in UTC with its offset, never as a bare local-looking text.
  void json_zoned_times_carry_their_offset() {
    Column t("t", DType::DATETIME, "Europe/Oslo");
    t.append_int(1704164645 * NS_PER_S);
    std::vector<Column> cols;
    cols.push_back(std::move(t));
    const QString p = dir_ + "/zoned.json";
    Exporter::write_json(*DataFrame::from_columns(std::move(cols)), p);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[\n{\"t\": \"2024-01-02T03:04:05+00:00\"}\n]\n"));
  }

  // Infinite values are kept as text (JSON has none); NaN is missing.
  void json_keeps_infinite_values() {
    Column x("x", DType::FLOAT64);
    for (double d : {1.5, double(INFINITY), -double(INFINITY), double(NAN)}) x.append_double(d);
    std::vector<Column> cols;
    cols.push_back(std::move(x));
    const QString p = dir_ + "/inf.json";
    Exporter::write_json(*DataFrame::from_columns(std::move(cols)), p);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[\n{\"x\": 1.5},\n{\"x\": \"inf\"},\n{\"x\": \"-inf\"},\n{\"x\": null}\n]\n"));
  }

  void xlsx_keeps_fine_times_exact() {
    Column when("when", DType::DATETIME);
    when.append_int(1704164645 * NS_PER_S + 123456789);
    std::vector<Column> cols;
    cols.push_back(std::move(when));
    const QString p = dir_ + "/fine.xlsx";
    const QStringList warnings = XlsxExport::write_xlsx(*DataFrame::from_columns(std::move(cols)), p);
    QVERIFY2(warnings.join('\n').contains("finer than a millisecond"), qPrintable(warnings.join('\n')));
    QVERIFY(read_back(p)->value_text(0, 0).startsWith("2024-01-02 03:04:05.123456789"));
  }

  // One message per kind of bad destination, the same for every writer, naming the destination only.
  void bad_destinations_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("kind");
    for (const char* suffix : {".csv", ".json", ".parquet", ".xlsx"})
      for (const char* kind : {"folder", "missing folder", "read-only folder", "read-only file"})
        QTest::newRow(qPrintable(QString("%1 %2").arg(suffix, kind))) << suffix << kind;
  }
  void bad_destinations() {
    QFETCH(QString, suffix);
    QFETCH(QString, kind);
    const QString base = tavrix_test::temp_dir("dest");
    QString path, expected;
    if (kind == "folder") {
      path = base + "/out" + suffix;
      QVERIFY(QDir().mkpath(path));
      expected = QString("Cannot save to %1: it is a folder.").arg(path);
    } else if (kind == "missing folder") {
      path = base + "/missing/out" + suffix;
      expected = QString("Cannot save to %1: the folder %2 does not exist.").arg(path, base + "/missing");
    } else if (kind == "read-only folder") {
      const QString ro = base + "/ro";
      QVERIFY(QDir().mkpath(ro));
      QVERIFY(::chmod(QFile::encodeName(ro).constData(), 0555) == 0);
      if (::access(QFile::encodeName(ro).constData(), W_OK) == 0)
        QSKIP("This user can write into a read-only folder (root)");
      path = ro + "/out" + suffix;
      expected = QString("Cannot save to %1: the folder %2 is read-only.").arg(path, ro);
    } else {
      path = tavrix_test::write_file(base, "out" + suffix, "old");
      QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
      if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        QSKIP("This user can write a read-only file (root)");
      expected = QString("Cannot save to %1: the file is read-only.").arg(path);
    }
    QString message;
    try {
      export_to(*sample_frame(), path);
    } catch (const Error& e) {
      message = e.message();
    }
    QCOMPARE(message, expected);
    QCOMPARE(SafeWrite::destination_problem(path), expected);
    for (const auto& e : QDir(base).entryList(QDir::Files | QDir::Hidden)) QVERIFY2(!e.endsWith(".tmp"), qPrintable(e));
  }

  // Writing over an existing file keeps its permission bits.
  void rewrite_keeps_the_mode_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "mode.csv";
    QTest::newRow("json") << "mode.json";
    QTest::newRow("parquet") << "mode.parquet";
    QTest::newRow("xlsx") << "mode.xlsx";
  }
  void rewrite_keeps_the_mode() {
    QFETCH(QString, name);
    const QString p = dir_ + "/" + name;
    export_to(*sample_frame(), p);
    for (unsigned mode : {0600u, 0640u}) {
      QVERIFY(::chmod(QFile::encodeName(p).constData(), mode) == 0);
      export_to(*sample_frame(), p);
      QCOMPARE(mode_of(p), mode);
    }
  }

  void failure_leaves_no_file() {
    auto f = sample_frame();
    QVERIFY_THROWS_EXCEPTION(Error, Exporter::write_parquet(*f, "/nonexistent-dir/x.parquet"));
    QVERIFY_THROWS_EXCEPTION(Error, Exporter::write_json(*f, "/nonexistent-dir/x.json"));
    QVERIFY_THROWS_EXCEPTION(Error, Exporter::write_csv(*f, "/nonexistent-dir/x.csv"));
    QDir d(dir_);
    for (const auto& e : d.entryList(QDir::Files | QDir::Hidden)) QVERIFY2(!e.endsWith(".tmp"), qPrintable(e));
  }
};

QTEST_GUILESS_MAIN(TestExporter)
#include "tst_exporter.moc"
