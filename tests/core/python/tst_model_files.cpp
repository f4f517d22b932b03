/*
 * Checks that ModelFiles::log_chunk hands out a build log in whole lines and that its returned
 * offset can be fed back in. One test writes a fixed log and reads it once from a given offset;
 * the other reads after each append, passing the last chunk's `next` as the new start. The log
 * holds multi-byte characters, so a cut in the wrong place would show as invalid UTF-8.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "tavrixcore/python/model_files.h"

using namespace tavrixcore;

// The build log in chunks: whole lines only, so no UTF-8 character is ever split.
class TestModelFiles : public QObject {
  Q_OBJECT

 private slots:
  void log_chunks_data() {
    const QByteArray log =
        QByteArray("10:00:01 - Preparing data\n10:00:02 - Caf\xc3\xa9 \xe2\x82\xac\n10:00:03 - half");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("next");
    // The first line is 26 bytes with its newline and the second 21, so `second` is 26 and `third`
    // is 47. Offset 44 (third - 3) is then the middle byte of the three-byte euro sign.
    const qint64 second = log.indexOf('\n') + 1;
    const qint64 third = log.lastIndexOf('\n') + 1;
    QTest::newRow("offset 0") << log << qint64(0) << false << log.left(third) << third;
    QTest::newRow("from the second line") << log << second << false << log.mid(second, third - second) << third;
    // The multi-byte characters sit at the end of the last complete line: never cut.
    QTest::newRow("inside a multi-byte character") << log << third - 3 << false << QByteArray() << third;
    QTest::newRow("inside a line starts at the next")
        << log << qint64(3) << false << log.mid(second, third - second) << third;
    // A start beyond the file comes back as the file's size, so the next read continues from a
    // real offset.
    QTest::newRow("past the end") << log << log.size() + 10 << false << QByteArray() << qint64(log.size());
    QTest::newRow("at the end") << log << qint64(log.size()) << false << QByteArray() << qint64(log.size());
    QTest::newRow("the finished build's last line") << log << third << true << log.mid(third) << qint64(log.size());
    QTest::newRow("negative") << log << qint64(-5) << false << log.left(third) << third;
  }
  void log_chunks() {
    QFETCH(QByteArray, log);
    QFETCH(qint64, from);
    QFETCH(bool, all);
    QFETCH(QByteArray, text);
    QFETCH(qint64, next);
    QTemporaryDir dir;
    QFile f(dir.filePath("build.log"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(log);
    f.close();
    const auto c = ModelFiles::log_chunk(f.fileName(), from, all);
    QCOMPARE(c.text, text);
    QCOMPARE(c.next, next);
    QVERIFY(QString::fromUtf8(c.text).toUtf8() == c.text);  // valid UTF-8 throughout
  }

  // Chunks read as the log grows put together the whole log, without gaps or repeats.
  void growing_log_has_no_gaps() {
    QTemporaryDir dir;
    QFile f(dir.filePath("build.log"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray seen, all;
    qint64 pos = 0;
    for (int i = 0; i < 50; ++i) {
      // Parts 0, 3, 6 and so on have no newline, so they must be held back until the next part
      // completes their line.
      const QByteArray part = QStringLiteral("line %1 \u00e9\u20ac").arg(i).toUtf8() + (i % 3 ? "\n" : "");
      all += part;
      f.write(part);
      // log_chunk opens the file by name; without the flush the part could still sit in this
      // QFile's buffer.
      f.flush();
      const auto c = ModelFiles::log_chunk(f.fileName(), pos);
      seen += c.text;
      pos = c.next;
    }
    f.write("\n");
    f.close();
    seen += ModelFiles::log_chunk(f.fileName(), pos, true).text;
    QCOMPARE(seen, all + "\n");
  }
};

QTEST_GUILESS_MAIN(TestModelFiles)
#include "tst_model_files.moc"
