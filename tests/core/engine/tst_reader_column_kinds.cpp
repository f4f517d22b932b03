// Each column's kind, format and words for a missing value come from the whole file's counts: one odd value gives the
// same column wherever it stands (the fourth row, past the rows a sample reads, the last row of 30,000, the middle of
// 1,000), quoted or not, and the engine reads the file once. Each row gives every cell, the columns, their types and
// the note.
#include <QDate>
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_tables.h"
#include "support/test_support.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/table_handle.h"

using tavrix_test::check_read;
using namespace tavrix_test::reader_tables;

class TestReaderColumnKinds : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_column_kinds")); }

  void one_odd_value_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");  // the odd value's data row
    const QList<Shape> all = shapes();
    for (int s = 0; s < all.size(); ++s) {
      for (const int at : {1, 4, 20481, 30000})
        QTest::addRow("%s, row %d of 30000", qPrintable(all[s].name), at) << s << 30000 << at;
      QTest::addRow("%s, row 500 of 1000", qPrintable(all[s].name)) << s << 1000 << 500;
    }
  }
  void one_odd_value() {
    QFETCH(int, shape);
    QFETCH(int, rows);
    QFETCH(int, at);
    const Shape s = shapes()[shape];
    QStringList cells;
    const QByteArray bytes = shape_file(s, rows, at, &cells);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    QString note = s.note.contains(QLatin1String("%1")) ? s.note.arg(at + 1) : s.note;
    if (s.first_cell >= 0) note = note.arg(cells[at == 1 ? 1 : 0].split(QLatin1Char('|'))[s.first_cell]);
    check_read(path, s.columns, s.types, cells, note, s.reads);
  }

  // Small files as exports write them.
  void files_as_met_data() {
    TableRows add;
    files_as_met_rows(add);
  }
  void files_as_met() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows, warning, reads);
  }

  // The load record holds each column's decision, and keeps it through its JSON.
  void load_record_columns() {
    using tavrixcore::engine::LoadRecord;
    const QString path = tavrix_test::write_file(
        dir_, QStringLiteral("r.csv"),
        "id,x,day,code,when\n1,1.5,2024-01-01,007,2024-01-01\n2,NA,2024-01-02 10:00:00,012,NA\n3,+2.5,2024-01-03,1.5,"
        "2024-01-03\n");
    const tavrixcore::engine::ReadOutcome out = tavrix_test::read_file(path);
    QVERIFY(out.table && out.table->load_record());
    const LoadRecord r = *out.table->load_record();
    const QList<LoadRecord::Column> want{
        {"id", "integer", "", ".", false, {}},
        {"x", "float", "", ".", false, {"NA"}},
        {"day", "timestamp", "", ".", false, {}},
        {"code", "text", "", ".", false, {}},
        {"when", "date", r.date_format, ".", false, {"NA"}},
    };
    QCOMPARE(r.columns, want);
    const LoadRecord back = tavrixcore::engine::load_record_from_json(tavrixcore::engine::load_record_to_json(r));
    QCOMPARE(back.columns, want);
    QJsonObject bad = tavrixcore::engine::load_record_to_json(r);
    QJsonArray columns = bad.value(QStringLiteral("columns")).toArray();
    QJsonObject first = columns[0].toObject();
    first.insert(QStringLiteral("kind"), QStringLiteral("number"));
    columns[0] = first;
    bad.insert(QStringLiteral("columns"), columns);
    QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, tavrixcore::engine::load_record_from_json(bad));
  }
};

QTEST_GUILESS_MAIN(TestReaderColumnKinds)
#include "tst_reader_column_kinds.moc"
