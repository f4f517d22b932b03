// The engine starts when the process's home folder does not exist: its own folders are inside the
// application's home. HOME is set before the engine's first start, so this test has its own executable.
#include <signal.h>
#include <QtTest>

#include <cerrno>

#include "support/test_support.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

class TestEngineHome : public QObject {
  Q_OBJECT

 private slots:
  void starts_without_a_home_folder() {
    const QString missing =
        QDir::tempPath() + QStringLiteral("/tavrix-no-such-home-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(!QFileInfo::exists(missing));
    qputenv("HOME", missing.toUtf8());
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    QCOMPARE(con.query_int(QStringLiteral(
                 "SELECT count(*) FROM duckdb_extensions() WHERE loaded AND extension_name IN ('parquet', 'json')")),
             2);
    const QString home = con.query_value(QStringLiteral("SELECT current_setting('home_directory')")).toString();
    QVERIFY2(home.startsWith(CorePaths::config_home()), qPrintable(home));
    const QString ext = con.query_value(QStringLiteral("SELECT current_setting('extension_directory')")).toString();
    QVERIFY2(ext.startsWith(CorePaths::config_home()), qPrintable(ext));
    // A second connection (another thread's or a job's) has the same settings.
    auto other = eng.connect();
    QCOMPARE(other->query_value(QStringLiteral("SELECT current_setting('home_directory')")).toString(), home);
    // Readers work.
    const QString dir = tavrix_test::temp_dir(QStringLiteral("home"));
    const QString p = tavrix_test::write_file(dir, QStringLiteral("a.csv"), "a,b\n1,x\n");
    auto out = FileReader::read(con, p, eng.new_table_name(QStringLiteral("t")), {});
    QCOMPARE(DataFrame::from_table(out.table)->row_count(), 1);
    QVERIFY(!QFileInfo::exists(missing));
  }

  // A spill folder left by a killed process is removed at the next start; a live process's folder stays.
  void stale_spill_folders_are_removed() {
    const QString spill = QDir(CorePaths::config_home()).filePath(QStringLiteral("engine_spill"));
    qint64 dead = 4000000;
    while (::kill(static_cast<pid_t>(dead), 0) == 0 || errno != ESRCH) ++dead;
    const QString stale = spill + QStringLiteral("/%1").arg(dead);
    const QString live = spill + QStringLiteral("/1");
    QVERIFY(QDir().mkpath(stale) && QDir().mkpath(live));
    tavrix_test::write_file(stale, QStringLiteral("block.tmp"), "x");
    Engine::remove_stale_spill_dirs(Engine::instance().spill_dir());
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(live));
    QVERIFY(QFileInfo::exists(Engine::instance().spill_dir()));
  }
};

QTEST_GUILESS_MAIN(TestEngineHome)
#include "tst_engine_home.moc"
