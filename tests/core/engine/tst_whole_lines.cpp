// The walk over a file's lines a chunk of whole lines at a time: every line once, with its number and its bytes,
// wherever a chunk ends.
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/engine/whole_lines.h"

using namespace tavrixcore::engine;

namespace {

constexpr qsizetype CHUNK = 4 << 20;  // the walk's reading size

// A line of `n` bytes of `c`.
QByteArray line_of(qsizetype n, char c = 'a') { return QByteArray(n, c); }

}  // namespace

class TestWholeLines : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("whole_lines")); }

  void every_line_once_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("an empty file") << QByteArray();
    QTest::newRow("one line without a line end") << QByteArray("a,b");
    QTest::newRow("empty lines and CRs kept") << QByteArray("a,b\r\n\r\n\n,,\r\nc");
    QTest::newRow("a line across the first chunk's end") << line_of(CHUNK - 3) + "\nxy,z\nlast\n";
    QTest::newRow("a line end the first chunk's last byte") << line_of(CHUNK - 1) + "\n,\n";
    QTest::newRow("a line end the second chunk's first byte") << line_of(CHUNK) + "\n" + line_of(5, 'b');
    QTest::newRow("one line longer than two chunks, then lines")
        << line_of(2 * CHUNK + 7) + "\n" + line_of(3, 'b') + "\n\n";
  }
  void every_line_once() {
    QFETCH(QByteArray, bytes);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.txt"), bytes);
    QList<QByteArray> want = bytes.split('\n');
    if (want.last().isEmpty()) want.removeLast();  // the text after the last line end: no line
    QList<QByteArray> got;
    QList<qint64> numbers;
    QVERIFY(walk_lines(path, [&](qint64 line, const char* text, qsizetype size) {
      numbers << line;
      got << QByteArray(text, size);
      return true;
    }));
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
      QCOMPARE(numbers[i], i + 1);
      if (got[i] != want[i])
        QFAIL(
            qPrintable(QStringLiteral("line %1: %2 bytes, not %3").arg(i + 1).arg(got[i].size()).arg(want[i].size())));
    }
    // The chunks join to the file, each but the last ending at a line end.
    QByteArray joined;
    QVERIFY(walk_whole_lines(path, [&](const QByteArray& buf, qsizetype limit) {
      joined += buf.left(limit);
      return joined.size() == bytes.size() || joined.endsWith('\n');
    }));
    QCOMPARE(joined.size(), bytes.size());
    QVERIFY(joined == bytes);
  }

  // A walk told to stop reads no line further, in the chunk or after it.
  void stops_when_told() {
    const QByteArray bytes = line_of(CHUNK - 2) + "\n1\n2\n3\n";
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("s.txt"), bytes);
    QList<qint64> seen;
    QVERIFY(walk_lines(path, [&](qint64 line, const char*, qsizetype) {
      seen << line;
      return line < 2;
    }));
    QCOMPARE(seen, (QList<qint64>{1, 2}));
  }

  void a_missing_file_is_no_walk() {
    bool called = false;
    QVERIFY(!walk_lines(dir_ + QStringLiteral("/none.txt"), [&](qint64, const char*, qsizetype) {
      called = true;
      return true;
    }));
    QVERIFY(!called);
  }

 private:
  QString dir_;
};

QTEST_GUILESS_MAIN(TestWholeLines)
#include "tst_whole_lines.moc"
