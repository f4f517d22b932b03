// A sampled load of a delimited file: the rows the sample takes, every cell, the note, the source's total and one
// engine read, for files the whole file's scan describes (plain, under a title and over a footer, with comment lines,
// with records over lines, with short rows).
#include <QtTest>
#include <functional>

#include "core/common/reader_checks.h"
#include "support/test_support.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

constexpr qint64 ROWS = 1000;

// A file of ROWS rows: `head` above them, `row(i)` for each (1-based), `tail` below.
struct Shape {
  const char* name;
  QByteArray head, tail;
  std::function<QByteArray(qint64)> row;  // as written
  std::function<QString(qint64)> cells;   // as read, joined with '|'
  QString note;                           // after the file's name and a colon
  qint64 rows = ROWS;                     // the read's rows
  bool counted = false;                   // the scan does not tell the rows: a sample counts them
  bool beyond = true;                     // a row of a top sample beyond the rows (which counts none)
  QStringList columns{"id", "name", "n"}, types{"int64", "object", "int64"};
};

// The shape of a one-column file, `v`, of whole numbers or of `type`.
Shape one_column(Shape s, const QString& type = QStringLiteral("int64")) {
  s.columns = {"v"};
  s.types = {type};
  return s;
}

QList<Shape> shapes() {
  const auto plain_row = [](qint64 i) {
    const QByteArray k = QByteArray::number(i);
    return k + ",name " + k + "," + QByteArray::number(2 * i) + "\n";
  };
  const auto plain_cells = [](qint64 i) { return QStringLiteral("%1|name %1|%2").arg(i).arg(2 * i); };
  QList<Shape> out;
  out << Shape{"a plain file", "id,name,n\n", {}, plain_row, plain_cells, {}};
  out << Shape{"a title above and a footer below",
               "Sales report Q1\n\nid,name,n\n",
               "\nTotal,," + QByteArray::number(ROWS * (ROWS + 1)) + "\n",
               plain_row,
               plain_cells,
               QStringLiteral("skipped 2 lines above the header; skipped 1 footer line below the table: line 1005.")};
  out << Shape{
      "comment lines above and among the rows",
      "# orders export\n# part 1\nid,name,n\n",
      {},
      [plain_row](qint64 i) { return (i % 250 == 0 ? QByteArray("# checkpoint\n") : QByteArray()) + plain_row(i); },
      plain_cells,
      QStringLiteral("skipped 2 comment lines (\"#\") above the header; skipped 4 comment lines (\"#\") below "
                     "the header: lines 253, 504, 755, 1006.")};
  out << Shape{"records over lines",
               "id,note,n\n",
               {},
               [](qint64 i) {
                 const QByteArray k = QByteArray::number(i);
                 return k + ",\"order " + k + "\nhandle, with care\"," + k + "\n";
               },
               [](qint64 i) { return QStringLiteral("%1|order %1\nhandle, with care|%1").arg(i); },
               {}};
  out.last().columns = {"id", "note", "n"};
  // A one-column file of no blank line: every line is a record of the scan's, with a line end or not.
  const auto one_column_row = [](qint64 i) { return QByteArray::number(i) + "\n"; };
  const auto one_column_cells = [](qint64 i) { return QString::number(i); };
  out << one_column(Shape{"one column", "v\n", {}, one_column_row, one_column_cells, {}, ROWS, false, false});
  out << one_column(Shape{"one column, its last line with no line end",
                          "v\n",
                          {},
                          [](qint64 i) { return QByteArray::number(i) + (i == ROWS ? "" : "\n"); },
                          one_column_cells,
                          {},
                          ROWS,
                          false,
                          false});
  out << one_column(
      Shape{"one column of quoted values over lines",
            "v\n",
            {},
            [](qint64 i) { return "\"line " + QByteArray::number(i) + "\nand " + QByteArray::number(i) + "\"\n"; },
            [](qint64 i) { return QStringLiteral("line %1\nand %1").arg(i); },
            {},
            ROWS,
            false,
            false},
      "object");
  // Rows shorter than the header: each record is a row all the same, padded.
  out << Shape{
      "short rows",
      "id,name,n\n",
      {},
      [plain_row](qint64 i) {
        const QByteArray k = QByteArray::number(i);
        return i == 3 || i == 8 ? k + ",name " + k + "\n" : plain_row(i);
      },
      [](qint64 i) {
        return i == 3 || i == 8 ? QStringLiteral("%1|name %1|").arg(i)
                                : QStringLiteral("%1|name %1|%2").arg(i).arg(2 * i);
      },
      QStringLiteral("2 rows had fewer fields than the header and were padded with empty values: lines 4, 9.")};
  // A blank line of a one-column file is a missing value, and no record to the scan: below the header every line is a
  // row, the last blank one too, with LF or CRLF line ends.
  const auto blank_cells = [](qint64 i) {
    const qint64 block = (i - 1) / 101, at = (i - 1) % 101;
    return at == 100 ? QString() : QString::number(block * 100 + at + 1);
  };
  out << one_column(Shape{"one column with blank lines",
                          "v\n",
                          {},
                          [](qint64 i) { return QByteArray::number(i) + (i % 100 == 0 ? "\n\n" : "\n"); },
                          blank_cells,
                          {},
                          ROWS + ROWS / 100});
  out << one_column(Shape{"one column with blank lines, CRLF",
                          "v\r\n",
                          {},
                          [](qint64 i) { return QByteArray::number(i) + (i % 100 == 0 ? "\r\n\r\n" : "\r\n"); },
                          blank_cells,
                          {},
                          ROWS + ROWS / 100,
                          false,
                          false});
  return out;
}

}  // namespace

class TestReaderSamples : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_samples")); }

  void sampled_loads_read_once_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("technique");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("total");  // -1: none
    const QList<Shape> all = shapes();
    for (int k = 0; k < all.size(); ++k) {
      const qint64 rows = all[k].rows;
      QTest::addRow("%s, top 10", all[k].name) << k << int(SamplingTechnique::TOP) << qint64(10) << rows;
      QTest::addRow("%s, top of every row", all[k].name) << k << int(SamplingTechnique::TOP) << rows << rows;
      if (all[k].beyond)
        QTest::addRow("%s, top beyond the rows", all[k].name)
            << k << int(SamplingTechnique::TOP) << 2 * rows << qint64(-1);
      QTest::addRow("%s, bottom 5", all[k].name) << k << int(SamplingTechnique::BOTTOM) << qint64(5) << rows;
      QTest::addRow("%s, random 5", all[k].name) << k << int(SamplingTechnique::RANDOM) << qint64(5) << rows;
    }
  }
  void sampled_loads_read_once() {
    QFETCH(int, shape);
    QFETCH(int, technique);
    QFETCH(qint64, size);
    QFETCH(qint64, total);
    const Shape s = shapes()[shape];
    QByteArray bytes = s.head;
    for (qint64 i = 1; i <= ROWS; ++i) bytes += s.row(i);
    bytes += s.tail;
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("sample.csv"), bytes);
    const auto t = static_cast<SamplingTechnique>(technique);
    const qint64 take = std::min(size, s.rows);
    std::vector<qint64> positions;
    if (t == SamplingTechnique::RANDOM) {
      positions = FileReader::random_positions(s.rows, take);
    } else {
      const qint64 first = t == SamplingTechnique::BOTTOM ? s.rows - take : 0;
      for (qint64 p = first; p < first + take; ++p) positions.push_back(p);
    }
    QStringList cells;
    for (const qint64 p : positions) cells << s.cells(p + 1);
    const SampleSpec spec{.technique = t, .sample_size = size};
    ReadOutcome out;
    tavrix_test::EngineCounts got;
    tavrix_test::counted_read(path, out, got, spec);
    if (QTest::currentTestFailed()) return;
    tavrix_test::check_frame(out, s.columns, s.types, cells,
                             s.note.isEmpty() ? QString() : QStringLiteral("sample.csv: ") + s.note);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(out.total_rows.value_or(-1), total);
    tavrix_test::check_counts(got, {.reads = s.counted && total >= 0 ? 2 : 1});
  }
};

QTEST_GUILESS_MAIN(TestReaderSamples)
#include "tst_reader_samples.moc"
