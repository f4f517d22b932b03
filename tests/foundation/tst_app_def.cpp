#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include "foundation/app_def.h"
#include "tavrixcore/core_def/core_def.h"

class TestAppDef : public QObject {
  Q_OBJECT
 private slots:
  void build_date_is_minutes_text();
  void folders_follow_the_home_folder();
  void values_that_others_must_agree_on();
};

void TestAppDef::build_date_is_minutes_text() {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
  QVERIFY2(form.match(AppDef::BUILD_DATE()).hasMatch(), qPrintable(AppDef::BUILD_DATE()));
  // Not a fixed text: the build stamps a real date, never earlier than this code was written.
  QVERIFY(AppDef::BUILD_DATE() >= QStringLiteral("2026-01-01 00:00"));
}

void TestAppDef::folders_follow_the_home_folder() {
  // The test runner gives each test its own home.
  const QString home = qEnvironmentVariable("TAVRIX_HOME");
  QVERIFY(!home.isEmpty());
  QCOMPARE(QDir::cleanPath(AppDef::SYSTEM_SNIPPET_PATH()), QDir::cleanPath(home + "/.tavrix/snippets"));
  QCOMPARE(QDir::cleanPath(AppDef::NEW_SNIPPET_TEMPLATE_PATH()),
           QDir::cleanPath(AppDef::SYSTEM_SNIPPET_PATH() + "/new_snippet_template.py"));
  QCOMPARE(QDir::cleanPath(AppDef::USER_SNIPPET_PATH()),
           QDir::cleanPath(tavrixcore::CoreDef::WORKING_DIR() + "/snippets"));
  // Resolved once: the same object on every call.
  QCOMPARE(&AppDef::SYSTEM_SNIPPET_PATH(), &AppDef::SYSTEM_SNIPPET_PATH());
}

void TestAppDef::values_that_others_must_agree_on() {
  QCOMPARE(AppDef::APP_VERSION, QStringLiteral("24.1.0"));
  QCOMPARE(AppDef::CONFIG_DIR, QStringLiteral(".tavrix"));
  QCOMPARE(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER, QStringLiteral("___"));
  QCOMPARE(AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC, QStringLiteral("CLOUD_WORKER_INTERNAL_EXP_SVC"));
  // 4 GiB does not fit in 32 bits: one byte less must warn, exactly 4 GiB must not.
  const qint64 free_bytes_low = 4294967295LL;
  const qint64 free_bytes_ok = 4294967296LL;
  QVERIFY(free_bytes_low < AppDef::WARN_FOR_LOW_RAM_MODEL_AMI);
  QVERIFY(!(free_bytes_ok < AppDef::WARN_FOR_LOW_RAM_MODEL_AMI));
  QCOMPARE(AppDef::MAIN_WIN_DEF_WIDTH, 1456);
  QCOMPARE(AppDef::MAIN_WIN_DEF_HEIGHT, 791);
  QCOMPARE(AppDef::MAX_OPEN_WS, 100);
}

QTEST_GUILESS_MAIN(TestAppDef)
#include "tst_app_def.moc"
