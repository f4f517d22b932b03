#include <QFile>
#include <QProcess>
#include <QtTest>

#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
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
                          "--host", "127.0.0.1", "--database", "dw", "--user", "u"},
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

  void s3_and_sqlite_connections_listed_back() {
    const QByteArray s3_secret = "S3-Secret With Blanks/123";
    const Run s3 =
        run({"add-connection", "--region", "local", "--name", "Bucket", "--kind", "s3", "--bucket", "sales-data",
             "--access-key", "AKIAEXAMPLE77", "--endpoint", "sim://", "--prefix", "raw", "--tree-path", "storage"},
            s3_secret + "\n");
    QVERIFY2(s3.code == 0, qPrintable(s3.err));
    const Run lite = run({"add-connection", "--region", "local", "--name", "Chinook", "--kind", "sqlite", "--file",
                          "/home/ubuntu/db/chinook.sqlite"},
                         "");
    QVERIFY2(lite.code == 0, qPrintable(lite.err));
    QVERIFY(!(s3.out + s3.err).contains(QString::fromUtf8(s3_secret)));

    LocalStoreConnectionProvider store(CloudRegions::get_local_region());
    QVERIFY(store.store_path().endsWith("/connections/local.json"));
    QFile stored(store.store_path());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(!stored.readAll().contains(s3_secret));
    const auto list = store.get_conn_list(DefinedConnectionType::DATA_CONNECTION);
    QCOMPARE(list.size(), 3);  // this machine's files first
    QCOMPARE(list.at(1)->key, QStringLiteral("storage/Bucket"));
    const auto b = std::dynamic_pointer_cast<S3ConnConf>(list.at(1)->conn_conf);
    QVERIFY(b);
    QCOMPARE(b->s3_bucket, QStringLiteral("sales-data"));
    QCOMPARE(b->aws_access_key_id, QStringLiteral("AKIAEXAMPLE77"));
    QCOMPARE(b->aws_secret_access_key, QString::fromUtf8(s3_secret));
    QCOMPARE(b->endpoint_url, std::optional<QString>(QStringLiteral("sim://")));
    QCOMPARE(b->default_prefix, std::optional<QString>(QStringLiteral("raw/")));
    const auto c = std::dynamic_pointer_cast<RelationalConnConf>(list.at(2)->conn_conf);
    QVERIFY(c && c->conn_type == TVXConn::SQLITE);
    QCOMPARE(c->database_file, QStringLiteral("/home/ubuntu/db/chinook.sqlite"));

    // Other database kinds are stored like PostgreSQL; only PostgreSQL and MySQL have a default port.
    const Run no_port = run({"add-connection", "--region", "local", "--name", "Ledger", "--kind", "oracle", "--host",
                             "db.example", "--database", "ORCL", "--user", "scott"},
                            "Ora-Pw-1\n");
    QCOMPARE(no_port.code, 1);
    QVERIFY2(no_port.err.contains("port"), qPrintable(no_port.err));
    const Run ora = run({"add-connection", "--region", "local", "--name", "Ledger", "--kind", "oracle", "--host",
                         "db.example", "--port", "1521", "--database", "ORCL", "--user", "scott"},
                        "Ora-Pw-1\n");
    QVERIFY2(ora.code == 0, qPrintable(ora.err));
    const auto o = std::dynamic_pointer_cast<RelationalConnConf>(
        store.get_conn_list(DefinedConnectionType::DATA_CONNECTION).at(3)->conn_conf);
    QVERIFY(o && o->conn_type == TVXConn::ORACLE);
    QCOMPARE(o->host, QStringLiteral("db.example"));
    QCOMPARE(o->user, QStringLiteral("scott"));
    QCOMPARE(o->port, QStringLiteral("1521"));
    QCOMPARE(o->password, QStringLiteral("Ora-Pw-1"));
  }

  void concurrent_processes_keep_every_connection() {
    const auto region = CloudRegions::get_aws_regions().first();
    QList<QProcess*> procs;
    for (int i = 0; i < 4; ++i) {
      auto* p = new QProcess(this);
      p->start(SimEnv::sim_exe(), {"add-connection", "--region", region->hash_key(), "--name", QString("c%1").arg(i),
                                   "--kind", "sqlite", "--file", QString("/home/ubuntu/%1.db").arg(i)});
      procs << p;
    }
    for (QProcess* p : procs) {
      p->closeWriteChannel();
      QVERIFY(p->waitForFinished(20000));
      QCOMPARE(p->exitCode(), 0);
    }
    LocalStoreConnectionProvider store(region);
    QStringList names;
    for (const auto& c : store.get_conn_list(DefinedConnectionType::DATA_CONNECTION)) names << c->name;
    names.sort();
    QCOMPARE(names, (QStringList{"c0", "c1", "c2", "c3"}));
  }

  void connection_command_refusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("err");
    const QStringList base{"add-connection", "--region", "local", "--name", "x"};
    QTest::newRow("password on the command line")
        << base + QStringList{"--kind", "postgresql", "--host", "h", "--password", "Pw-Cli-1"} << QByteArray()
        << "never from the command line";
    QTest::newRow("secret key on the command line")
        << base + QStringList{"--kind", "s3", "--bucket", "b1b", "--access-key", "k", "--secret-key", "s"}
        << QByteArray() << "never from the command line";
    QTest::newRow("option of another kind") << base + QStringList{"--kind", "s3", "--file", "/home/ubuntu/a.db"}
                                            << QByteArray("s\n") << "does not apply to s3";
    QTest::newRow("option without value")
        << base + QStringList{"--kind", "sqlite", "--file"} << QByteArray() << "needs a value";
    QTest::newRow("no secret on standard input")
        << base + QStringList{"--kind", "s3", "--bucket", "b1b", "--access-key", "k"} << QByteArray() << "No secret";
    QTest::newRow("sqlite without file") << base + QStringList{"--kind", "sqlite"} << QByteArray() << "--file";
    QTest::newRow("sqlite file outside the worker's home")
        << base + QStringList{"--kind", "sqlite", "--file", "/etc/app.db"} << QByteArray() << "inside the Cloud Worker";
    QTest::newRow("sqlite file climbing out")
        << base + QStringList{"--kind", "sqlite", "--file", "/home/ubuntu/../x.db"} << QByteArray()
        << "inside the Cloud Worker";
    QTest::newRow("unknown kind") << base + QStringList{"--kind", "parquet"} << QByteArray()
                                  << "Unknown connection kind";
    QTest::newRow("custom database") << base + QStringList{"--kind", "custom_db", "--host", "h"} << QByteArray()
                                     << "Unknown connection kind";
    QTest::newRow("unknown region") << QStringList{"add-connection", "--region", "mars",   "--name", "x",
                                                   "--kind",         "sqlite",   "--file", "a.db"}
                                    << QByteArray() << "Unknown region mars";
    QTest::newRow("validator") << base + QStringList{"--kind", "postgresql", "--host", "h", "--port", "99999"}
                               << QByteArray("pw\n") << "port:";
  }
  void connection_command_refusals() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QString, err);
    const Run r = run(args, input);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QVERIFY(!r.err.contains("Pw-Cli-1"));
    LocalStoreConnectionProvider store(CloudRegions::get_local_region());
    for (const auto& c : store.get_conn_list(DefinedConnectionType::DATA_CONNECTION))
      QVERIFY(c->name != QLatin1String("x"));
  }
};

QTEST_GUILESS_MAIN(TestDevCommands)
#include "tst_dev_commands.moc"
