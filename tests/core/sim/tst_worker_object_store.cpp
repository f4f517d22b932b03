/*
 * Sends listing, folder, delete, load and export requests to one simulated worker that serves all
 * the tests here. Several tests run the same steps on two sources: the worker's home, which
 * requests address as /home/ubuntu, and a bucket, which is a plain folder below
 * ObjectStore::buckets_root(). They put files straight on disk, send the request through client_,
 * then check both the answer and what is left on disk. Files stay between tests, and the export
 * test loads a file that the prefix test before it wrote, so their order matters.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "core/common/sim_worker.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/object_store/object_store.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;

namespace {

using tavrix_test::gone;

// Builds a connection to a simulated bucket. The defaults are accepted; listing_refusals changes
// the key id to be denied access and sets an https endpoint to be refused as not supported.
std::shared_ptr<S3ConnConf> s3(const QString& bucket, const QStringList& keys = {},
                               const QString& key_id = QStringLiteral("AKIATEST"),
                               const std::optional<QString>& endpoint = std::nullopt) {
  auto c = std::make_shared<S3ConnConf>();
  c->s3_bucket = bucket;
  c->aws_access_key_id = key_id;
  c->aws_secret_access_key = QStringLiteral("s3-test-secret");
  c->endpoint_url = endpoint;
  c->s3_keys = keys;
  return c;
}

// Creates the parent folders and replaces a file that is already there. The file is closed when f
// goes out of scope, so its bytes are on disk before the caller sends a request.
void put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class TestWorkerObjectStore : public QObject {
  Q_OBJECT

  QTemporaryDir sim_root_;
  std::shared_ptr<CloudNode> node_;
  std::shared_ptr<WebsClient> client_;
  QString home_;

  // The real folder of a bucket, for writing and checking files without going through the worker.
  QString bucket_dir(const QString& bucket) const { return ObjectStore::buckets_root() + "/" + bucket; }

  // Asks for one page of a listing. A missing token asks for the first page, and next_token of one
  // answer asks for the next. The result is null if the answer is not a listing response.
  std::shared_ptr<GetObjectStorageMetaResponse> list(const ConnConfPtr& conf, const QString& prefix, int max_size,
                                                     const std::optional<QString>& token,
                                                     const std::optional<QString>& element = std::nullopt) {
    return std::dynamic_pointer_cast<GetObjectStorageMetaResponse>(
        api_manager_glbl().get_response(GetObjectStorageMetaRequest(conf, prefix, max_size, token, element), client_));
  }

  // Polls the worker until it is no longer busy, for up to 20 seconds, with the event loop running
  // between polls. After a timeout it returns the last state seen, which may be null or still
  // busy.
  std::shared_ptr<GetWSStateResponse> wait_idle() {
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), client_));
          return st && !st->busy;
        },
        20000);
    return st;
  }

 private slots:
  void initTestCase() {
    QVERIFY(sim_root_.isValid());
    // Set before the launch, so the worker starts with its root in the temporary folder, which
    // QTemporaryDir removes together with this test object.
    qputenv("TAVRIX_SIM_ROOT", sim_root_.path().toUtf8());
    const tavrix_test::SimWorker w = tavrix_test::launch_local_worker();
    QVERIFY2(w.ok(), qPrintable(w.error));
    node_ = w.node;
    client_ = w.client;
    home_ = w.home;
  }
  void cleanupTestCase() {
    // Lets go of the client before the workers it talks to are stopped.
    client_.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  void paged_listings_data() {
    QTest::addColumn<bool>("on_s3");
    QTest::newRow("worker files") << false;
    QTest::newRow("bucket") << true;
  }
  void paged_listings() {
    QFETCH(bool, on_s3);
    const QString dir = on_s3 ? bucket_dir("paged") + "/big" : home_ + "/big";
    QDir().mkpath(dir + "/sub-b");
    QDir().mkpath(dir + "/Sub-a");
    for (int i = 0; i < 2500; ++i) {
      // Padding to four digits makes name order equal number order, from k0000.csv to k2499.csv,
      // which the check of the last key relies on.
      QFile f(dir + QStringLiteral("/k%1.csv").arg(i, 4, 10, QChar('0')));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const ConnConfPtr conf = on_s3 ? ConnConfPtr(s3("paged")) : ConnConfPtr(std::make_shared<NodeFileConnConf>());
    // The worker prefix has no closing slash, yet the keys that come back are expected below
    // /home/ubuntu/big/, so the listing has to add it.
    const QString prefix = on_s3 ? QStringLiteral("big/") : QStringLiteral("/home/ubuntu/big");
    const QString key_base = on_s3 ? QStringLiteral("big/") : QStringLiteral("/home/ubuntu/big/");
    QStringList keys;
    QList<int> sizes;
    std::optional<QString> token;
    // Follows next_token until an answer comes without one. The 2500 files and 2 folders make 2502
    // entries, so pages of 1000 give 1000, 1000 and 502.
    do {
      auto resp = list(conf, prefix, 1000, token, QStringLiteral("element-7"));
      QVERIFY(resp);
      QVERIFY2(resp->op_result.success, qPrintable(resp->op_result.msg));
      QCOMPARE(resp->element_uuid, std::optional<QString>(QStringLiteral("element-7")));
      sizes << int(resp->meta_list.size());
      for (const ObjectStorageMeta& m : resp->meta_list) {
        QCOMPARE(m.prefix, key_base);
        // A folder's key ends in a slash and a file's does not, as in big/sub-b/ and
        // big/k0000.csv. Only files carry a size.
        QCOMPARE(m.key, key_base + m.name + (m.is_folder ? "/" : ""));
        QCOMPARE(m.size.has_value(), !m.is_folder);
        keys << m.key;
      }
      token = resp->next_token;
    } while (token);
    QCOMPARE(sizes, (QList<int>{1000, 1000, 502}));
    // Counting distinct keys shows that no entry is repeated or lost where one page ends and the
    // next begins.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 2502);
    // Folders come before files: by name alone, k0000.csv would stand ahead of sub-b.
    QCOMPARE(keys.mid(0, 3), (QStringList{key_base + "Sub-a/", key_base + "sub-b/", key_base + "k0000.csv"}));
    QCOMPARE(keys.last(), key_base + "k2499.csv");

    // A token the pager does not accept must give an error and no entries, rather than start again
    // from the first page.
    auto garbled = list(conf, prefix, 1000, QStringLiteral("bm90IGEgdG9rZW4"));
    QCOMPARE(garbled->op_result.error_code, OPResultErrorCode::INVALID_INPUT);
    QCOMPARE(garbled->op_result.msg, ListingPager::invalid_token_message());
    QVERIFY(garbled->meta_list.isEmpty());
  }

  void listing_refusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("outside the home") << "node"
                                      << "/etc" << int(OPResultErrorCode::INVALID_INPUT)
                                      << NodePaths::outside_message();
    // As text this path begins with the home's own path, so comparing beginnings would let it
    // through; it has to be resolved first.
    QTest::newRow("up from the home") << "node"
                                      << "/home/ubuntu/../.." << int(OPResultErrorCode::INVALID_INPUT)
                                      << NodePaths::outside_message();
    QTest::newRow("missing folder") << "node"
                                    << "/home/ubuntu/none" << int(OPResultErrorCode::NOT_FOUND)
                                    << "No such folder on the Cloud Worker: /home/ubuntu/none";
    QTest::newRow("missing bucket") << "s3"
                                    << "" << int(OPResultErrorCode::NOT_FOUND) << "No such bucket: no-bucket";
    QTest::newRow("denied key") << "denied"
                                << "" << int(OPResultErrorCode::ACCESS_DENIED) << "Access denied";
    QTest::newRow("real endpoint") << "https"
                                   << "" << int(OPResultErrorCode::NOT_SUPPORTED)
                                   << "Only the local object storage simulation is available";
    QTest::newRow("key out of the bucket") << "s3-existing"
                                           << "../" << int(OPResultErrorCode::INVALID_INPUT) << "Invalid key ../";
  }
  void listing_refusals() {
    QFETCH(QString, kind);
    QFETCH(QString, prefix);
    QFETCH(int, code);
    QFETCH(QString, text);
    // The kind "node" keeps this connection; each of the other kinds replaces it below.
    ConnConfPtr conf = std::make_shared<NodeFileConnConf>();
    if (kind == "s3") conf = s3("no-bucket");
    if (kind == "denied") conf = s3("paged", {}, "AKIADENIEDX");
    if (kind == "https") conf = s3("paged", {}, "AKIATEST", QStringLiteral("https://s3.example.com"));
    if (kind == "s3-existing") conf = s3("paged");
    // The bucket must exist, or the rows for the denied key, the real endpoint and the key out of
    // the bucket could fail as a missing bucket instead. The bucket no-bucket is never created.
    QDir().mkpath(bucket_dir("paged"));
    auto resp = list(conf, prefix, 1000, std::nullopt);
    QVERIFY(resp);
    QCOMPARE(int(resp->op_result.error_code), code);
    // Only the beginning is compared, so a message may go on with further detail.
    QVERIFY2(resp->op_result.msg.startsWith(text), qPrintable(resp->op_result.msg));
  }

  void links_out_of_the_home_are_not_listed() {
    QTemporaryDir outside;
    put(outside.path() + "/secret.txt", "x");
    QDir().mkpath(home_ + "/linked");
    put(home_ + "/linked/inside.csv", "a\n1\n");
    // The target comes first and the name of the link second. Both links lie inside the home but
    // lead out of it.
    QFile::link(outside.path(), home_ + "/linked/out-dir");
    QFile::link(outside.path() + "/secret.txt", home_ + "/linked/out-file.txt");
    // Links that lead outside are left out silently: the listing still succeeds, with inside.csv
    // alone. A size of 0 does not mean an empty page, as that one entry comes back. Naming such a
    // link as the folder to list is an error, though.
    auto resp = list(std::make_shared<NodeFileConnConf>(), "/home/ubuntu/linked/", 0, std::nullopt);
    QVERIFY(resp->op_result.success);
    QCOMPARE(resp->meta_list.size(), 1);
    QCOMPARE(resp->meta_list.first().key, QStringLiteral("/home/ubuntu/linked/inside.csv"));
    QCOMPARE(list(std::make_shared<NodeFileConnConf>(), "/home/ubuntu/linked/out-dir", 0, std::nullopt)
                 ->op_result.error_code,
             OPResultErrorCode::INVALID_INPUT);
  }

  void create_folders_data() {
    QTest::addColumn<bool>("on_s3");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    // In a refused row this names a folder that must not have appeared; when it is empty, that
    // check is skipped.
    QTest::addColumn<QString>("created");  // relative to the home or the bucket
    QTest::newRow("worker: new") << false << "/home/ubuntu/work/new" << true << "work/new";
    QTest::newRow("worker: trailing slash") << false << "/home/ubuntu/work/new2/" << true << "work/new2";
    // Only the last part of a path may be new. Here work/a does not exist, so the request is
    // refused, and work/a must not be left behind half done.
    QTest::newRow("worker: nested name") << false << "/home/ubuntu/work/a/b" << false << "work/a";
    // This would resolve to x, still inside the home, and is refused all the same: the dots
    // themselves are not accepted.
    QTest::newRow("worker: dots") << false << "/home/ubuntu/work/../x" << false << "x";
    QTest::newRow("worker: outside") << false << "/tmp/x" << false << "";
    QTest::newRow("bucket: new") << true << "work/new/" << true << "work/new";
    QTest::newRow("bucket: nested name") << true << "work/a/b/" << false << "work/a";
    QTest::newRow("bucket: dots") << true << "work/../x/" << false << "x";
    QTest::newRow("bucket: absolute") << true << "/work/y/" << false << "";
  }
  void create_folders() {
    QFETCH(bool, on_s3);
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QString, created);
    const QString base = on_s3 ? bucket_dir("folders") : home_;
    // The parent has to be there already, since a request creates just one level.
    QDir().mkpath(base + "/work");
    const ConnConfPtr conf = on_s3 ? ConnConfPtr(s3("folders")) : ConnConfPtr(std::make_shared<NodeFileConnConf>());
    const OPResult r = api_manager_glbl().get_op_result(CreateFolderRequest(path, conf), client_);
    QVERIFY2(r.success == ok, qPrintable(r.msg));
    if (!ok) {
      QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
      if (!created.isEmpty()) QVERIFY(!QFileInfo::exists(base + "/" + created));
    } else {
      QVERIFY(QFileInfo(base + "/" + created).isDir());
    }
  }

  void delete_keys_data() {
    QTest::addColumn<bool>("on_s3");
    QTest::newRow("worker files") << false;
    QTest::newRow("bucket") << true;
  }
  void delete_keys() {
    QFETCH(bool, on_s3);
    const QString base = on_s3 ? bucket_dir("deletes") : home_ + "/del";
    // Bucket keys are relative to the bucket, so they need no base, while worker files are named
    // by their full path.
    const QString k = on_s3 ? QString() : QStringLiteral("/home/ubuntu/del/");
    put(base + "/f.csv", "x");
    put(base + "/d/g.csv", "x");
    put(base + "/d/e/h.csv", "x");
    const ConnConfPtr conf = on_s3 ? ConnConfPtr(s3("deletes")) : ConnConfPtr(std::make_shared<NodeFileConnConf>());
    auto del = [&](const QStringList& keys, bool subs) {
      return api_manager_glbl().get_op_result(DeleteKeysRequest(keys, subs, conf), client_);
    };
    // Without the flag for subfolders, a folder among the keys refuses the whole request. f.csv
    // comes first in the list and must still exist afterwards, so the keys are checked before
    // anything is deleted.
    OPResult r = del({k + "f.csv", k + "d/"}, false);
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
    QVERIFY2(r.msg.startsWith(k + "d/ is a folder"), qPrintable(r.msg));
    QVERIFY(QFile::exists(base + "/f.csv"));
    QCOMPARE(del({k + "nothing.csv"}, false).error_code, OPResultErrorCode::NOT_FOUND);
    QVERIFY(del({k + "f.csv"}, false).success);
    QVERIFY(!QFile::exists(base + "/f.csv"));
    // With the flag set, the folder goes with everything below it, including d/e/h.csv.
    QVERIFY(del({k + "d/"}, true).success);
    QVERIFY(!QFileInfo::exists(base + "/d"));
    if (!on_s3) {
      // The home itself cannot be deleted, even with the flag set.
      QCOMPARE(del({"/home/ubuntu"}, true).error_code, OPResultErrorCode::INVALID_INPUT);
      QCOMPARE(del({"/etc/hostname"}, false).msg, NodePaths::outside_message() + ": /etc/hostname");
    } else {
      // This key leads back to the bucket's own folder, yet is refused because it leaves the
      // bucket on the way.
      QCOMPARE(del({"../deletes"}, true).error_code, OPResultErrorCode::INVALID_INPUT);
    }
  }

  void s3_prefix_loads_as_one_table() {
    put(bucket_dir("parts") + "/run/part-00000.csv", "id,name\n1,amy\n2,bob\n");
    // The second part has one more column. The table takes the columns of both parts and joins the
    // rows in name order, 2 + 1 = 3, while _SUCCESS adds nothing.
    put(bucket_dir("parts") + "/run/part-00001.csv", "id,name,extra\n3,cid,x\n");
    put(bucket_dir("parts") + "/run/_SUCCESS", "");
    auto load = std::dynamic_pointer_cast<LoadWSResponse>(api_manager_glbl().get_response(
        LoadWSRequest(s3("parts", {"run/"}), nullptr, SamplingSettings(), "ws-s3", std::nullopt), client_));
    QVERIFY(load);
    QVERIFY2(load->op_result.success, qPrintable(load->op_result.msg + load->op_result.details));
    QCOMPARE(load->row_count, 3);
    // The worksheet's load step names the bucket source, not a file of the worker.
    QVERIFY(QJsonDocument(load->step_dict_list.first()).toJson().contains("parts"));
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), std::nullopt));
    QVERIFY2(dr.success, qPrintable(dr.msg + dr.details));
    QCOMPARE(df->columns(), (QStringList{"id", "name", "extra"}));
    QCOMPARE(df->value_text(0, 1), QStringLiteral("amy"));
    // value_text takes the row, then the column, both from 0: row 2 is the only row of the second
    // part, and column 2 is its extra column.
    QCOMPARE(df->value_text(2, 1), QStringLiteral("cid"));
    QCOMPARE(df->value_text(2, 2), QStringLiteral("x"));

    // Files of different formats under one prefix are refused, naming the prefix.
    put(bucket_dir("parts") + "/mixed/a.csv", "id\n1\n");
    put(bucket_dir("parts") + "/mixed/b.json", "[{\"id\": 2}]");
    auto mixed = std::dynamic_pointer_cast<LoadWSResponse>(api_manager_glbl().get_response(
        LoadWSRequest(s3("parts", {"mixed/"}), nullptr, SamplingSettings(), "ws-mixed", std::nullopt), client_));
    QVERIFY(mixed);
    QVERIFY(!mixed->op_result.success);
    QVERIFY2(mixed->op_result.msg.contains("s3://parts/mixed/"), qPrintable(mixed->op_result.msg));
    QVERIFY2(mixed->op_result.msg.contains("do not share one format"), qPrintable(mixed->op_result.msg));
    auto missing = api_manager_glbl().get_response(
        LoadWSRequest(s3("parts", {"gone.csv"}), nullptr, SamplingSettings(), "ws-gone", std::nullopt), client_);
    QVERIFY(!missing->op_result.success);
    QVERIFY2(missing->op_result.msg.contains("s3://parts/gone.csv"), qPrintable(missing->op_result.msg));
  }

  void export_to_a_key_reads_back() {
    // Loads the file that s3_prefix_loads_as_one_table wrote, so this test needs that one to have
    // run. The export below writes the worksheet loaded here.
    auto load = api_manager_glbl().get_response(
        LoadWSRequest(s3("parts", {"run/part-00000.csv"}), nullptr, SamplingSettings(), "ws-one", std::nullopt),
        client_);
    QVERIFY2(load->op_result.success, qPrintable(load->op_result.msg));
    // Success here means only that the export was accepted. The file is written afterwards, so the
    // test waits for the worker to be idle, and failures of the write are looked for in the list
    // of issues.
    QVERIFY(api_manager_glbl()
                .get_op_result(ExportDataRequest(nullptr, s3("exports", {"out/result.csv"}), nullptr, {}), client_)
                .success);
    auto st = wait_idle();
    QVERIFY(st);
    QVERIFY2(st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join("\n")));
    QFile out(bucket_dir("exports") + "/out/result.csv");
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Carriage returns are dropped, so either style of line end passes.
    const QByteArray written = out.readAll().replace("\r", "");
    QVERIFY2(written.startsWith("id,name\n1,amy\n2,bob"), written.constData());
    // Hidden files are included in the check, so a temporary file left beside the result would
    // fail it.
    QCOMPARE(QDir(bucket_dir("exports") + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{"result.csv"});

    // The export reads back through the bucket as a worksheet source.
    auto back = std::dynamic_pointer_cast<LoadWSResponse>(api_manager_glbl().get_response(
        LoadWSRequest(s3("exports", {"out/result.csv"}), nullptr, SamplingSettings(), "ws-back", std::nullopt),
        client_));
    QVERIFY2(back && back->op_result.success, qPrintable(back->op_result.msg));
    QCOMPARE(back->row_count, 2);

    // A refused key is answered at once and writes nothing.
    const OPResult bad =
        api_manager_glbl().get_op_result(ExportDataRequest(nullptr, s3("exports", {"../x.csv"}), nullptr, {}), client_);
    QCOMPARE(bad.error_code, OPResultErrorCode::INVALID_INPUT);
    // From the bucket exports, ../x.csv would land directly in the root of the buckets, so that is
    // where the test looks.
    QVERIFY(!QFileInfo::exists(ObjectStore::buckets_root() + "/x.csv"));
  }
};

// Runs with a QCoreApplication, which gives the event loop the waits need but asks for no display.
// The moc include must follow because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestWorkerObjectStore)
#include "tst_worker_object_store.moc"
