// Without TAVRIX_HOME and with a home folder that cannot be used, the data engine cannot start: a load
// reports that as a failed result, never as an exception. The engine starts once per process, so this test
// has its own executable.
#include <QtTest>

#include <QTemporaryDir>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

class TestUnusableHome : public QObject {
  Q_OBJECT
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/tavrix-unusable-home-XXXXXX")};

 private slots:
  void load_returns_the_engine_failure() {
    QVERIFY(dir_.isValid());
    // The home is below a plain file: no folder can be made in it.
    const QString file = dir_.filePath(QStringLiteral("a-file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QString csv = dir_.filePath(QStringLiteral("a.csv"));
    QFile c(csv);
    QVERIFY(c.open(QIODevice::WriteOnly));
    c.write("a,b\n1,2\n");
    c.close();
    qunsetenv("TAVRIX_HOME");
    qputenv("HOME", (file + QStringLiteral("/home")).toUtf8());
    for (int attempt = 0; attempt < 2; ++attempt) {
      OPResult r;
      try {
        auto wsm = WorksheetManager::create({}, SamplingSettings());
        r = wsm->load(std::make_shared<LocalFileConnConf>(csv));
      } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("threw: ") + QString::fromUtf8(e.what())));
      }
      QVERIFY(!r.success);
      QVERIFY2(r.msgs_text().contains(QStringLiteral("Could not start the data engine")), qPrintable(r.msgs_text()));
    }
  }
};

QTEST_GUILESS_MAIN(TestUnusableHome)
#include "tst_unusable_home.moc"
