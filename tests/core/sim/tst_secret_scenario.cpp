/*
 * Runs stored connections through a whole simulated life cycle and then searches the disk for
 * their password. The first test adds connections through a separate process, reads them back,
 * launches a node, and has a worker upload, load and preview data. The order matters: the secret
 * has to be stored and sent before the nodes are stopped, and the log and home folder are read
 * last. The second test checks the file scanner on a planted password, since the first test's
 * result rests on that scanner finding what is there.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "core/common/no_secret_in_home.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/ws/sampling_settings.h"

using namespace tavrixcore;

namespace {

// Serves as both the PostgreSQL password and the S3 secret key, so one search covers both. The
// exclamation mark makes its percent-encoded form differ from the plain one.
const QByteArray PASSWORD = "Pw-Test-123!";

// Reads the process state from Linux's /proc, where a file that cannot be opened counts as ended.
// The state letter follows the command name, which is in parentheses and may itself contain spaces
// or parentheses, hence the search for the last one. A zombie (Z) has already exited and only
// waits for its parent to collect it, so it counts as gone too.
bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// Returns the command's exit code, or -1 if it could not start. The password goes through standard
// input, which keeps it out of the argument list, and closing the channel gives the command an end
// of input.
int add_connection(const QStringList& args) {
  QProcess p;
  p.start(SimEnv::sim_exe(), QStringList{"add-connection", "--region", "local-container"} + args);
  if (!p.waitForStarted()) return -1;
  p.write(PASSWORD + "\n");
  p.closeWriteChannel();
  p.waitForFinished(20000);
  if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
  return p.exitCode();
}

}  // namespace

// Connections stored by the developer command, listed back and sent to a simulated worker with the websocket
// traffic log on: no file of the home holds the password afterwards, and no process is left.
class TestSecretScenario : public QObject {
  Q_OBJECT
 private slots:
  // Needs TAVRIX_HOME set and the sqlite3 command on the path, besides the simulator executable.
  void password_never_reaches_a_file() {
    tavrix_test::fast_simulation();
    core_conf_glbl().verbose_logging__log_websocket_traffic_kb.set(256);

    QCOMPARE(add_connection({"--name", "Bucket", "--kind", "s3", "--bucket", "sales", "--access-key", "AKIAEXAMPLE5",
                             "--endpoint", "sim://"}),
             0);
    QCOMPARE(add_connection({"--name", "Warehouse", "--kind", "postgresql", "--host", "127.0.0.1", "--port", "1",
                             "--database", "dw", "--user", "ann"}),
             0);
    auto region = CloudRegions::get_local_container_region();
    QCOMPARE(add_connection({"--name", "Shop", "--kind", "sqlite", "--file", "/home/ubuntu/shop.sqlite"}), 0);
    const auto list = DefinedConnectionProviderFactory::get_defined_conn_provider(region)->get_conn_list(
        DefinedConnectionType::DATA_CONNECTION);
    // The indexes below follow the order of adding, not of names: Bucket, Warehouse, Shop. The
    // count of three also requires a home that held no data connections before.
    QCOMPARE(list.size(), 3);
    const auto s3 = std::dynamic_pointer_cast<S3ConnConf>(list.at(0)->conn_conf);
    const auto pg = std::dynamic_pointer_cast<RelationalConnConf>(list.at(1)->conn_conf);
    const auto shop = std::dynamic_pointer_cast<RelationalConnConf>(list.at(2)->conn_conf);
    QVERIFY(s3 && pg && shop);
    // Proves that the secrets survived storage and can be read back; without this, a command that
    // dropped them would let the final scan pass.
    QCOMPARE(s3->aws_secret_access_key.toUtf8(), PASSWORD);
    QCOMPARE(pg->password.toUtf8(), PASSWORD);

    LaunchNodeArgs a;
    a.region = region;
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    auto [node, lr] = api_manager_glbl().launch_node(a);
    QVERIFY2(lr.success, qPrintable(lr.msg));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(region, nullptr, node->instance_id(), {}, {}, false));
    {
      auto [client, id, cr] = api_manager_glbl().create_worker(node);
      QVERIFY2(cr.success, qPrintable(cr.msg + cr.details));
      const QByteArray csv = "name,n\nzoe,1\namy,2\n";
      QVERIFY(client->send(UploadFileRequest("/home/ubuntu/in.csv", 0, csv.size(), 0, true), 10000, csv, "bytes")
                  ->op_result.success);
      auto load =
          api_manager_glbl().get_response(LoadWSRequest(std::make_shared<NodeFileConnConf>("/home/ubuntu/in.csv"),
                                                        nullptr, SamplingSettings(), "ws-1", std::nullopt),
                                          client);
      QVERIFY(load && load->op_result.success);
      // The stored S3 and SQLite connections preview their rows on the worker.
      const QString key_path = QDir(SimEnv::root()).filePath(QStringLiteral("s3/sales/q1.csv"));
      QVERIFY(QDir().mkpath(QFileInfo(key_path).path()));
      QFile key(key_path);
      QVERIFY(key.open(QIODevice::WriteOnly));
      key.write("region,amount\nnorth,10\n");
      key.close();
      QTemporaryDir scratch;
      const QString db = scratch.filePath(QStringLiteral("shop.sqlite"));
      QVERIFY(QProcess::execute(QStringLiteral("sqlite3"), {db,
                                                            "CREATE TABLE artists(ArtistId INTEGER, Name TEXT); "
                                                            "INSERT INTO artists VALUES (1, 'AC/DC');"}) == 0);
      QFile db_file(db);
      QVERIFY(db_file.open(QIODevice::ReadOnly));
      const QByteArray db_bytes = db_file.readAll();
      // The target is the path the Shop connection was stored with, so its query opens this
      // database on the worker.
      QVERIFY(client
                  ->send(UploadFileRequest("/home/ubuntu/shop.sqlite", 0, db_bytes.size(), 0, true), 10000, db_bytes,
                         "bytes")
                  ->op_result.success);
      // The key and the query are set on clones because the stored S3 object is used again in the
      // load loop below.
      auto s3_keyed = std::dynamic_pointer_cast<S3ConnConf>(s3->clone());
      s3_keyed->s3_keys = {QStringLiteral("q1.csv")};
      auto shop_query = std::dynamic_pointer_cast<RelationalConnConf>(shop->clone());
      shop_query->sql_query = QStringLiteral("SELECT * FROM artists");
      // Each expected value occurs in a data row and not in a header, so a preview with column
      // names alone fails.
      for (const auto& [conf, value] : {std::pair<ConnConfPtr, QString>{s3_keyed, "north"}, {shop_query, "AC/DC"}}) {
        auto pr =
            std::dynamic_pointer_cast<PreviewResponse>(api_manager_glbl().get_response(PreviewRequest(conf), client));
        QVERIFY(pr);
        QVERIFY2(pr->op_result.success, qPrintable(pr->op_result.msgs_text()));
        QVERIFY2(pr->csv_str.contains(value), qPrintable(pr->csv_str));
      }
      // The stored sources travel to the worker with their secrets; whatever the worker answers, the answer
      // and every log line hide them.
      for (const ConnConfPtr& conf : {ConnConfPtr(pg), ConnConfPtr(s3)}) {
        auto r = api_manager_glbl().get_response(LoadWSRequest(conf, nullptr, SamplingSettings(), "ws-2", std::nullopt),
                                                 client);
        QVERIFY(r);
        // Success is not required here, only a response whose message and details omit the
        // password.
        QVERIFY(!(r->op_result.msg + r->op_result.details).toUtf8().contains(PASSWORD));
      }
    }
    // Taken before stopping, so the wait below covers each process that was started, whatever
    // stopping does to the launcher's list.
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 10000));

    QFile log(CorePaths::log_path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Shows that the request was really logged; an empty log would hide the password trivially.
    QVERIFY(log.readAll().contains("Cloud Worker request LoadWSRequest"));
    const QString home = qEnvironmentVariable("TAVRIX_HOME");
    QVERIFY(!home.isEmpty());
    // Searches for the plain, percent-encoded and Base64 forms. In the second, the final character
    // becomes %21; in the third, 12 bytes become 16 characters without padding.
    for (const QByteArray& form :
         {PASSWORD, QUrl::toPercentEncoding(QString::fromUtf8(PASSWORD)), PASSWORD.toBase64()}) {
      const QStringList holding = tavrix_test::files_holding(home, form);
      QVERIFY2(holding.isEmpty(), qPrintable(QString::fromUtf8(form) + ": " + holding.join(", ")));
    }
  }

  void finding_a_planted_secret() {
    // The scan itself: a secret across a block boundary, in a hidden sub-folder.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(".hidden/sub"));
    QFile f(dir.filePath(".hidden/sub/big.log"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The filler ends 4 bytes short of 1 MiB (1048572 bytes), so 4 bytes of the password fall
    // before the boundary and 8 after it. A scanner reading 1 MiB blocks without joining them
    // would miss it.
    f.write(QByteArray((1 << 20) - 4, 'x'));
    f.write(PASSWORD);
    f.close();
    QFile clean(dir.filePath("clean.txt"));
    QVERIFY(clean.open(QIODevice::WriteOnly));
    clean.write("nothing here");
    clean.close();
    // The exact comparison checks that the clean file is not reported and that paths come back
    // relative to the scanned folder.
    QCOMPARE(tavrix_test::files_holding(dir.path(), PASSWORD), QStringList{".hidden/sub/big.log"});
  }
};

QTEST_GUILESS_MAIN(TestSecretScenario)
#include "tst_secret_scenario.moc"
