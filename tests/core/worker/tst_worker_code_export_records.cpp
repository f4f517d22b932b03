// The exported reader replays the record of the worksheet's read: each file whose missing words, quoting, JSON values,
// encodings, workbook dates and left-out lines the reader decided (code_export_record_cases.h), exported with no step
// and with a sort as the pandas library and run with /usr/bin/python3, writes the sheet's own Export Data, byte for
// byte.

#include <QtTest>

#include "code_export_record_cases.h"

using namespace tavrix_test;

class TestWorkerCodeExportRecords : public QObject {
  Q_OBJECT

 private slots:
  void files_read_by_the_record_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("sorted");
    for (const char* engine : {"PANDAS"})
      for (const RecordCase& c : record_cases())
        for (const bool sorted : {false, true})
          QTest::newRow(qPrintable(
              QStringLiteral("library %1 %2%3")
                  .arg(QLatin1String(engine), QLatin1String(c.tag), sorted ? QStringLiteral(", sorted") : QString())))
              << c.bytes << c.file_name << c.right << QString::fromLatin1(engine) << sorted;
  }
  void files_read_by_the_record() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(QByteArray, right);
    QFETCH(QString, engine);
    QFETCH(bool, sorted);
    check_read_by_the_record(bytes, file_name, right, QStringLiteral("PYTHON_LIB"), engine, sorted);
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportRecords)
#include "tst_worker_code_export_records.moc"
