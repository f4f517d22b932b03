/*
 * Checks two rules of WorkflowDeployRules: which destination strings are accepted for a user, and
 * which entries of a folder are copied to a stage. The destinations form a table, checked row by
 * row for the user ann. Staging runs on real files and links in a temporary folder, which
 * QTemporaryDir removes when the test function ends.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "../../../core/worker/workflow_deploy_rules.h"

using namespace tavrixcore;
using tavrixworker::WorkflowDeployRules;

namespace {

// Missing parent folders are made first. QVERIFY returns from the function it stands in, so this
// helper must stay void, and a failed open marks the test as failed but leaves only the helper.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class TestWorkflowDeployRules : public QObject {
  Q_OBJECT
 private slots:
  void destinations_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("own folder") << "ann/daily_load" << true;
    QTest::newRow("dots and dashes in the key") << "ann/v1.2-x_y" << true;
    QTest::newRow("parent first") << "../x" << false;
    QTest::newRow("absolute") << "/abs" << false;
    QTest::newRow("absolute own") << "/ann/key" << false;
    QTest::newRow("empty segment") << "ann//key" << false;
    QTest::newRow("dot-dot key") << "ann/.." << false;
    QTest::newRow("dot key") << "ann/." << false;
    QTest::newRow("another user") << "bob/key" << false;
    QTest::newRow("backslash") << "ann/a\\b" << false;
    QTest::newRow("backslash user") << "ann\\key" << false;
    QTest::newRow("deeper") << "ann/key/sub" << false;
    QTest::newRow("no key") << "ann/" << false;
    QTest::newRow("user only") << "ann" << false;
    QTest::newRow("case of the user") << "Ann/key" << false;
  }
  void destinations() {
    QFETCH(QString, destination);
    QFETCH(bool, accepted);
    const OPResult r = WorkflowDeployRules::check_destination(destination, QStringLiteral("ann"));
    QCOMPARE(r.success, accepted);
    if (!accepted) {
      QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
      QVERIFY2(r.msg.contains(destination), qPrintable(r.msg));
    }
    // With an empty user, the empty segment before the slash would equal the user name, so a plain
    // comparison would let /key through.
    QVERIFY(!WorkflowDeployRules::check_destination(QStringLiteral("/key"), QString()).success);
  }

  // Only regular files inside the folder are staged: a link out of it, or to a folder, is skipped and named.
  void staging_skips_links() {
    QTemporaryDir tmp;
    const QString src = tmp.filePath("flow"), outside = tmp.filePath("secret.txt");
    write(src + "/daily_dag.py", "\"\"\"Daily load\"\"\"\n");
    write(src + "/lib/helper.py", "x = 1\n");
    write(outside, "not for the service");
    QVERIFY(QFile::link(outside, src + "/leak.txt"));
    // The target is the parent of flow, so following this link would lead back into flow itself.
    QVERIFY(QFile::link(tmp.path(), src + "/up"));
    QStringList skipped;
    const QString stage = tmp.filePath("stage");
    QVERIFY(QDir().mkpath(stage));
    QVERIFY(WorkflowDeployRules::stage_regular_files(src, stage, &skipped).success);
    skipped.sort();
    QCOMPARE(skipped, (QStringList{"leak.txt", "up"}));
    QVERIFY(QFile::exists(stage + "/daily_dag.py"));
    QVERIFY(QFile::exists(stage + "/lib/helper.py"));
    // Exists follows links and both targets are still there, so this catches a link copied as a
    // link as well as copied contents.
    QVERIFY(!QFile::exists(stage + "/leak.txt"));
    QVERIFY(!QFileInfo::exists(stage + "/up"));

    // A link as the folder itself, and an empty folder, are refused.
    QVERIFY(QFile::link(src, tmp.filePath("flow-link")));
    // The target is the folder staged successfully above, so only its being a link can explain the
    // refusal.
    QVERIFY(!WorkflowDeployRules::stage_regular_files(tmp.filePath("flow-link"), stage, &skipped).success);
    QVERIFY(QDir().mkpath(tmp.filePath("empty")));
    QVERIFY(!WorkflowDeployRules::stage_regular_files(tmp.filePath("empty"), stage, &skipped).success);
  }
};

QTEST_GUILESS_MAIN(TestWorkflowDeployRules)
#include "tst_workflow_deploy_rules.moc"
