// The notebook of each file of the library's table (code_export_record_cases.h), its code cells run in order with
// /usr/bin/python3, with no step and with a sort: it writes the sheet's own Export Data, byte for byte.

#include <QtTest>

#include "code_export_record_cases.h"

using namespace tavrix_test;

class TestWorkerCodeExportRecordsNotebook : public QObject {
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
              QStringLiteral("notebook %1 %2%3")
                  .arg(QLatin1String(engine), QLatin1String(c.tag), sorted ? QStringLiteral(", sorted") : QString())))
              << c.bytes << c.file_name << c.right << QString::fromLatin1(engine) << sorted;
  }
  void files_read_by_the_record() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(QByteArray, right);
    QFETCH(QString, engine);
    QFETCH(bool, sorted);
    check_read_by_the_record(bytes, file_name, right, QStringLiteral("JUPYTER"), engine, sorted);
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportRecordsNotebook)
#include "tst_worker_code_export_records_notebook.moc"
