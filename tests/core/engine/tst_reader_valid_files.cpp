// Valid delimited files as common writers make them, and the shapes a reader once split: quoted values over several
// lines, doubled quotes, separators inside quotes at any column, from a kilobyte to tens of megabytes. Every one
// loads exactly, with no note.
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;
using tavrix_test::check_frame;
using tavrix_test::joined_rows;
using tavrix_test::read_file;

namespace {

// How a writer puts a value: quoted when it holds the separator, a quote or a line end (doubled quotes inside), or
// always for text when the writer quotes all text.
struct Writer {
  const char* name;
  QByteArray line_end;
  bool quote_all_text;
};

QByteArray written(const QByteArray& value, const Writer& w, bool text) {
  const bool quote = (text && w.quote_all_text) || value.contains(',') || value.contains('"') || value.contains('\n') ||
                     value.contains('\r');
  if (!quote) return value;
  return '"' + QByteArray(value).replace("\"", "\"\"") + '"';
}

// A file of `first,id,middle,amount,last` whose text columns hold separators, doubled quotes and line breaks in turn,
// of at least `bytes` bytes; `rows` gets every row's cells.
QByteArray writer_file(const Writer& w, qint64 bytes, QStringList& rows) {
  static const QList<QByteArray> firsts{"Smith, John", "plain", "line one\nline two, more",
                                        "He said \"no\", then left"};
  static const QList<QByteArray> middles{"a,b", "x", "q \"w\" e", "multi\nline\n\nend", "7,5"};
  static const QList<QByteArray> lasts{"end", "tail, with comma", "last\nline, and \"more\"", "\"quoted\""};
  QByteArray b = "first,id,middle,amount,last" + w.line_end;
  for (int i = 0; b.size() < bytes; ++i) {
    const QByteArray first = firsts[i % firsts.size()], middle = middles[i % middles.size()],
                     last = lasts[i % lasts.size()];
    const QByteArray id = QByteArray::number(i), amount = QByteArray::number(i) + ".5";
    b += written(first, w, true) + ',' + id + ',' + written(middle, w, true) + ',' + amount + ',' +
         written(last, w, true) + w.line_end;
    rows << QStringList{QString::fromUtf8(first), QString::fromLatin1(id), QString::fromUtf8(middle),
                        QString::fromLatin1(amount), QString::fromUtf8(last)}
                .join(QLatin1Char('|'));
  }
  return b;
}

const Writer WRITERS[] = {
    {"Python csv.writer", "\r\n", false},
    {"pandas to_csv", "\n", false},
    {"spreadsheet export", "\r\n", true},
};

}  // namespace

class TestReaderValidFiles : public QObject {
  Q_OBJECT
  QString dir_;

  void check(const QByteArray& bytes, const QStringList& columns, const QStringList& types, const QStringList& rows) {
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    ReadOutcome out;
    try {
      out = read_file(path);
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    check_frame(out, columns, types, rows, QString());
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_valid_files")); }

  // The shapes as users met them.
  void quoted_line_breaks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("rows");
    {
      QByteArray b = "id,note\r\n";
      QStringList rows;
      for (int i = 0; i < 2000; ++i) {
        b += QByteArray::number(i) + ",\"Dear team,\nplease see file 7.\nThanks\"\r\n";
        rows << QStringLiteral("%1|Dear team,\nplease see file 7.\nThanks").arg(i);
      }
      QTest::newRow("csv.writer notes of three lines")
          << b << QStringList{"id", "note"} << QStringList{"int64", "object"} << rows;
    }
    QTest::newRow("a separator and two line breaks in the last column")
        << QByteArray("id,note\n1,\"a,\nb\nc\"\n2,\"plain\"\n") << QStringList{"id", "note"}
        << QStringList{"int64", "object"} << QStringList{"1|a,\nb\nc", "2|plain"};
    {
      // Notes holding lines that look like records, and doubled quotes.
      QByteArray b = "id,kind,note\n";
      QStringList rows;
      for (int i = 0; i < 40000; ++i) {
        const QByteArray n = QByteArray::number(i), next = QByteArray::number(i + 1);
        const QByteArray note = i % 3 == 0   ? n + ",k2,\"a\n" + next + ",k3,b\""
                                : i % 3 == 1 ? "note \"" + n + "\",\n\"fake\",1"
                                             : QByteArray("x,\"y\"");
        b += QByteArray::number(i) + ",k" + QByteArray::number(i % 7) + ",\"" + QByteArray(note).replace("\"", "\"\"") +
             "\"\n";
        rows << QStringLiteral("%1|k%2|%3").arg(i).arg(i % 7).arg(QString::fromLatin1(note));
      }
      QTest::newRow("40,000 quoted notes with record-like lines and doubled quotes")
          << b << QStringList{"id", "kind", "note"} << QStringList{"int64", "object", "object"} << rows;
    }
    {
      QByteArray blob;
      for (int i = 0; blob.size() < 5 * 1024 * 1024; ++i)
        blob += "part " + QByteArray::number(i) + ", with \"quotes\" and\na line break;\n";
      const QByteArray b = "id,blob,tail\n1,\"" + QByteArray(blob).replace("\"", "\"\"") + "\",end1\n2,small,end2\n";
      QTest::newRow("a 5 MB quoted value")
          << b << QStringList{"id", "blob", "tail"} << QStringList{"int64", "object", "object"}
          << QStringList{"1|" + QString::fromLatin1(blob) + "|end1", "2|small|end2"};
    }
  }
  void quoted_line_breaks() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    check(bytes, columns, types, rows);
  }

  // Each writer's file at 1 KB, 2 MB and 50 MB (made here, at run time).
  void writers_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<qint64>("bytes");
    for (int w = 0; w < int(std::size(WRITERS)); ++w)
      for (const qint64 bytes : {qint64(1024), qint64(2) << 20, qint64(50) << 20})
        QTest::addRow("%s, %lld bytes", WRITERS[w].name, bytes) << w << bytes;
  }
  void writers() {
    QFETCH(int, writer);
    QFETCH(qint64, bytes);
    QStringList rows;
    const QByteArray b = writer_file(WRITERS[writer], bytes, rows);
    check(b, {"first", "id", "middle", "amount", "last"}, {"object", "int64", "object", "float64", "object"}, rows);
  }

  // The whole-file scan, in parts side by side whose bounds fall inside quoted values of many lines, counts every
  // record and every quoted line end once; a quote left open at the end, or text after a closing quote, is found.
  void scan_counts_every_record() {
    QStringList rows;
    QByteArray b = writer_file(WRITERS[0], qint64(60) << 20, rows);
    const qint64 line_ends = b.count('\n') - rows.size() - 1;
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("scan.csv"), b);
    const QList<QuoteScan> scans = scan_quoting(path, ",;", '"');
    QVERIFY(scans[0].follows_quoting());
    QCOMPARE(scans[0].records_by_fields, (QMap<qint64, qint64>{{5, rows.size() + 1}}));
    QCOMPARE(scans[0].quoted_line_ends, line_ends);
    QVERIFY(!scans[1].follows_quoting());
    b += "7,\"open";
    QVERIFY(scan_quoting(tavrix_test::write_file(dir_, QStringLiteral("scan.csv"), b), ',', '"').open_at_end);
    b.insert(b.size() / 2, "\n1,\"closed\"text,2,3,4\n");
    QVERIFY(scan_quoting(tavrix_test::write_file(dir_, QStringLiteral("scan.csv"), b), ',', '"').breaks > 0);
  }
};

QTEST_GUILESS_MAIN(TestReaderValidFiles)
#include "tst_reader_valid_files.moc"
