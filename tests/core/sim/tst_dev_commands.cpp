#include <QFile>
#include <QProcess>
#include <QtTest>

#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace {

const QString KEY = QStringLiteral("AKIAQWERTYUIOPASDFGH");
const QString SECRET = QStringLiteral("s3cretS3cretS3cretS3cretS3cretS3cret1234");

struct Run {
  int code = -1;
  QString out, err;
};

Run run(const QStringList& args, const QByteArray& input) {
  QProcess p;
  p.start(SimEnv::sim_exe(), args);
  if (!p.waitForStarted()) return {};
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(20000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TestDevCommands : public QObject {
  Q_OBJECT
 private slots:
  // One test: the core's configuration is read once per process, after the commands wrote it.
  void aws_account_and_connection_commands() {
    const Run bad =
        run({"add-aws-account", "--region", "us-east-1", "--access-key", "AKIA123"}, SECRET.toUtf8() + "\n");
    QCOMPARE(bad.code, 1);
    QVERIFY2(bad.err.contains(QLatin1String("not valid")), qPrintable(bad.err));
    const Run unknown = run({"add-aws-account", "--region", "mars-1", "--access-key", KEY}, SECRET.toUtf8() + "\n");
    QCOMPARE(unknown.code, 1);

    const Run ok = run({"add-aws-account", "--region", "us-east-2", "--access-key", KEY, "--user-name", "ann"},
                       SECRET.toUtf8() + "\n");
    QVERIFY2(ok.code == 0, qPrintable(ok.err));
    QFile conf(CorePaths::config_home() + "/core.conf");
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QByteArray bytes = conf.readAll();
    QVERIFY(bytes.contains(KEY.toUtf8()));
    QVERIFY(!bytes.contains(SECRET.toUtf8()));
    const auto def = CloudConfManager().get_default_cloud_conf();
    QVERIFY(def.has_value());
    QCOMPARE(def->access_key, KEY);
    QCOMPARE(def->secret_key, SECRET);
    QCOMPARE(def->cloud_region_name, QStringLiteral("us-east-2"));
    QCOMPARE(def->user_name, QStringLiteral("ann"));

    const Run conn = run({"add-connection", "--region", "local-container", "--name", "pg", "--kind", "postgresql",
                          "--host", "127.0.0.1", "--user", "u"},
                         "pw-secret\n");
    QVERIFY2(conn.code == 0, qPrintable(conn.err));
    LocalStoreConnectionProvider store(CloudRegions::get_local_container_region());
    QFile stored(store.store_path());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(!stored.readAll().contains("pw-secret"));
    const auto list = store.get_conn_list(DefinedConnectionType::DATA_CONNECTION);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first()->name, QStringLiteral("pg"));
    QCOMPARE(run({"add-connection", "--region", "nowhere", "--name", "x", "--kind", "s3"}, "\n").code, 1);
  }
};

QTEST_GUILESS_MAIN(TestDevCommands)
#include "tst_dev_commands.moc"
