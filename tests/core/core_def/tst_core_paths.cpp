/*
 * Checks how the home folder is derived from TAVRIX_HOME, which paths hang below it and that the
 * private folders get owner-only rights. The tests work on the real disk and need TAVRIX_HOME set
 * to a temporary folder before they start.
 */
#include <QtTest>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"

using namespace tavrixcore;

class TestCorePaths : public QObject {
  Q_OBJECT
 private slots:
  void home_is_tavrix_home();
  void resolve_home_data();
  void resolve_home();
  void folders_below_home();
  void config_home_created_private();
};

void TestCorePaths::home_is_tavrix_home() {
  const QString env = qEnvironmentVariable("TAVRIX_HOME");
  // Without this variable the home would be the user's own folder, and the tests below create
  // folders there.
  QVERIFY2(!env.isEmpty(), "tests run with a temporary TAVRIX_HOME");
  QCOMPARE(CorePaths::home(), QDir::cleanPath(env));
  QVERIFY(CorePaths::home() != QDir::cleanPath(QDir::homePath()));
}

void TestCorePaths::resolve_home_data() {
  QTest::addColumn<QString>("env");
  QTest::addColumn<QString>("expected");
  // A null string stands for an unset variable; it falls back to the user's home just as a blank
  // one does.
  QTest::newRow("unset") << QString() << QDir::cleanPath(QDir::homePath());
  QTest::newRow("blank") << "  " << QDir::cleanPath(QDir::homePath());
  QTest::newRow("absolute") << "/tmp/x/"
                            << "/tmp/x";
  QTest::newRow("dots cleaned") << "/tmp/a/../b"
                                << "/tmp/b";
  // A relative path is resolved against the current directory, so the result depends on where the
  // process runs.
  QTest::newRow("relative made absolute") << "rel" << QDir::cleanPath(QDir::currentPath() + "/rel");
}

void TestCorePaths::resolve_home() {
  QFETCH(QString, env);
  QFETCH(QString, expected);
  QCOMPARE(CorePaths::resolve_home(env), expected);
}

void TestCorePaths::folders_below_home() {
  const QDir home(CorePaths::home());
  QCOMPARE(CoreDef::CONFIG_HOME(), home.filePath(".tavrix"));
  QCOMPARE(CoreDef::WORKING_DIR(), home.filePath("tavrix"));
  QCOMPARE(CoreDef::TEMP_FOLDER(), home.filePath(".tavrix/temp"));
  QCOMPARE(CoreDef::AUTOSAVE_PATH(), home.filePath(".tavrix/autosave"));
  QCOMPARE(CorePaths::log_path(), home.filePath(".tavrix/logs/tavrix.log"));
  QCOMPARE(CoreDef::CONTACT_US_PAGE_URL(), "file://" + home.filePath(".tavrix/docs/contact.html"));
  QVERIFY(CorePaths::engine_spill_dir().startsWith(home.filePath(".tavrix/engine_spill/")));
}

void TestCorePaths::config_home_created_private() {
  const QString cfg = CorePaths::config_home();
  QVERIFY(QFileInfo(cfg).isDir());
  QVERIFY(QFileInfo(cfg + "/temp").isDir());
  QVERIFY(QFileInfo(cfg + "/logs").isDir());
  // Qt keeps owner rights in 0x7000, group rights in 0x0070 and those of others in 0x0007. The
  // mask leaves out 0x0700, the rights of the current user, which Qt may report in addition. The
  // result must be 0x7000, the same as Unix mode 700.
  QCOMPARE(int(QFile::permissions(cfg)) & 0x7077, int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The autosave folder is created by its user, as one folder below an existing parent.
  QVERIFY(QDir().mkdir(CoreDef::AUTOSAVE_PATH()));
  // The keys folder must exist after this call, with the same owner-only rights.
  const QString keys = CorePaths::keys_dir();
  QCOMPARE(int(QFile::permissions(keys)) & 0x7077, int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QTEST_GUILESS_MAIN(TestCorePaths)
#include "tst_core_paths.moc"
