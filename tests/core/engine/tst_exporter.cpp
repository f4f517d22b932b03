#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"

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
