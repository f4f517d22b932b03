#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/instance_files_mgr/instance_files_manager.h"
#include "tavrixcore/key_pair_mgr/key_pair_manager.h"
#include "tavrixcore/session_mgr/ssl_session_manager.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

class TestLaunchFiles : public QObject {
  Q_OBJECT
 private slots:
  void certificates_are_pem_and_cached() {
    const auto a = SSLSessionManager().get_final_package();
    const auto b = SSLSessionManager().get_final_package();
    QCOMPARE(a, b);
    QVERIFY(a[0].startsWith("-----BEGIN CERTIFICATE-----"));
    QVERIFY(a[1].startsWith("-----BEGIN PRIVATE KEY-----"));
    for (int i : {2, 3, 4}) QVERIFY(a[i].startsWith("-----BEGIN CERTIFICATE-----"));
    QVERIFY(a[2] != a[3]);
  }

  void key_pairs_per_user_and_region() {
    const QString folder = CorePaths::config_home() + "/keys/aws_key_pairs";
    KeyPairManager m(folder);
    auto region = CloudRegions::find("AWS", "eu-west-1");
    const auto [name, path, reserved] = m.get_latest_key_pair_name_and_path(region, nullptr, "ann/../x y");
    QCOMPARE(name, QStringLiteral("tavrix-ann_.._x_y-eu-west-1"));
    QCOMPARE(QFileInfo(path).absolutePath(), folder);
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    QVERIFY(first.startsWith("-----BEGIN PRIVATE KEY-----"));
    const auto [name2, path2, r2] = m.get_latest_key_pair_name_and_path(region, nullptr, "ann/../x y");
    QCOMPARE(path2, path);
    QFile again(path2);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), first);
  }

  void instance_files_and_terminal_script() {
    InstanceFilesManager m;
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, m.save_certificates("../x", "a", "b", {}));
    m.save_certificates("node-1", "ROOT", "USER", {});
    QFile root(InstanceFilesManager::instance_dir("node-1") + "/srv_rootCA.pem");
    QVERIFY(root.open(QIODevice::ReadOnly));
    QCOMPARE(root.readAll(), QByteArray("ROOT"));
    QCOMPARE(root.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QVERIFY_THROWS_EXCEPTION(Error, m.save_ssh_connection_file("node-1", "127.0.0.1", true));
    // A node record whose home has a quote and a blank in its path.
    const QString dir = SimEnv::root() + "/local_container/nodes/it's here";
    QVERIFY(QDir().mkpath(dir + "/home"));
    QVERIFY(SimEnv::write_json_private(dir + "/node.json", QJsonObject{{"uuid", "node-1"}}));
    const QString script = m.save_ssh_connection_file("node-1", "127.0.0.1; rm -rf /", true);
    QVERIFY(QFileInfo(script).isExecutable());
    QProcess p;
    p.setProcessEnvironment([] {
      auto e = QProcessEnvironment::systemEnvironment();
      e.insert("SHELL", "/bin/sh");
      return e;
    }());
    p.start("/bin/sh", {script});
    QVERIFY(p.waitForStarted());
    p.write("pwd\nexit\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QFileInfo(dir + "/home").canonicalFilePath());
    QFile text(script);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(!text.readAll().contains("rm -rf"));
  }
};

QTEST_GUILESS_MAIN(TestLaunchFiles)
#include "tst_launch_files.moc"
