/*
 * Transfers files between buckets, the local machine and a simulated Cloud Worker. The simulated
 * buckets are folders under ObjectStore::buckets_root(), so an object's key can be checked as a
 * relative path on disk. initTestCase() launches one worker and writes the source files; def()
 * then attaches that worker to whichever side is not local. The tests share the bucket "bkt" and
 * leave their objects in it, so a new test should use a prefix of its own.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "core/common/sim_worker.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"
#include "tavrixcore/object_store/object_store.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;

namespace {

using tavrix_test::gone;

// An existing file is replaced, and its parent folders are made when missing. The time is changed
// only if a valid one is passed.
void write(const QString& path, const QByteArray& bytes, const QDateTime& mtime = {}) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  if (mtime.isValid()) QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
}

// A missing file gives a marker text instead of an empty array, so it cannot be mistaken for an
// empty file and shows up clearly in a failed comparison.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The key id can be replaced so that a test can ask for a bucket with a key that is refused.
std::shared_ptr<S3ConnConf> bucket(const QString& name, const QString& key_id = QStringLiteral("AKIATEST")) {
  return std::make_shared<S3ConnConf>(
      S3ConnConf::Init{.aws_access_key_id = key_id, .aws_secret_access_key = "s3cr3t", .s3_bucket = name});
}

// Three packages, the last with only 7 bytes.
const qint64 kBig = FileTransferManager::PACKAGE_SIZE * 2 + 7;

}  // namespace

class TestObjectTransfer : public QObject {
  Q_OBJECT

  std::shared_ptr<CloudNode> node_;
  QString home_;
  QString local_;
  // Root of the simulated buckets: the key in/a.csv in bkt is the file buckets_/bkt/in/a.csv.
  QString buckets_;

  // Def for any pair of sides. A bucket gets the worker as well, since it is reached through one;
  // a local side gets no node.
  std::shared_ptr<FileTransferDef> def(const ConnConfPtr& source, const QStringList& paths, const QString& cut,
                                       const ConnConfPtr& target, const QString& target_dir, bool skip = false) {
    const bool source_local = source->conn_type == TVXConn::LOCAL_FILE;
    const bool target_local = target->conn_type == TVXConn::LOCAL_FILE;
    return std::make_shared<FileTransferDef>(FileTransferDef::Init{.source_conn_conf = source,
                                                                   .source_node = source_local ? nullptr : node_,
                                                                   .source_path_list = paths,
                                                                   .source_path_to_cut = cut,
                                                                   .target_conn_conf = target,
                                                                   .target_node = target_local ? nullptr : node_,
                                                                   .target_dir_path = target_dir,
                                                                   .skip_unmodified_files = skip});
  }

 private slots:
  void initTestCase() {
    const tavrix_test::SimWorker w = tavrix_test::launch_local_worker(false);
    // A failed launch stops here with its own message, so the tests do not run against a worker
    // that is not there.
    QVERIFY2(w.ok(), qPrintable(w.error));
    node_ = w.node;
    home_ = w.home;
    local_ = CorePaths::home() + "/local";
    buckets_ = ObjectStore::buckets_root();
    // The old date lets node_and_cloud() tell a preserved file time from the time of copying.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    write(local_ + "/tree/a.csv", "a\n1\n", old);
    write(local_ + "/tree/sub/big.bin", QByteArray(kBig, 'x'), old);
    write(local_ + "/tree/empty.txt", "", old);
    write(home_ + "/data/x/1.txt", "one", old);
    write(home_ + "/data/x/deeper/2.txt", "two!", old);
  }
  void cleanupTestCase() { QVERIFY(tavrix_test::stop_sim_workers().isEmpty()); }

  // Looks only at the derived type and texts; no transfer is started.
  void texts() {
    auto d = def(std::make_shared<LocalFileConnConf>(), {local_ + "/tree"}, local_, bucket("bkt"), "in");
    QCOMPARE(d->file_transfer_type(), FileTransferType::LOCAL_TO_CLOUD);
    QCOMPARE(d->target_text(), QStringLiteral("S3: s3://bkt/in"));
    auto back = def(bucket("bkt"), {"in/tree/a.csv"}, {}, std::make_shared<LocalFileConnConf>(), local_);
    QCOMPARE(back->source_text(), QStringLiteral("S3: s3://bkt/in/tree/a.csv"));
  }

  // Local files up to a bucket and back, with progress per package and the sub-tree kept.
  void local_to_cloud_and_back() {
    // Progress is added up per source path, so a file sent in several packages must come to its
    // full size.
    QMap<QString, qint64> up;
    FileTransferManager m(def(std::make_shared<LocalFileConnConf>(), {local_ + "/tree"}, local_, bucket("bkt"), "in"),
                          [&](const QString& p, qint64 n, const QVariantList&) { up[p] += n; });
    OPResult r = m.transfer();
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(m.status(), FileTransferStatus::COMPLETED);
    QCOMPARE(up.value(local_ + "/tree/sub/big.bin"), kBig);
    QCOMPARE(up.value(local_ + "/tree/a.csv"), 4);
    // Cutting local_ leaves tree/sub/big.bin, and the target prefix "in" goes in front of it to
    // form the key.
    QCOMPARE(QFileInfo(buckets_ + "/bkt/in/tree/sub/big.bin").size(), kBig);
    QVERIFY(QFileInfo::exists(buckets_ + "/bkt/in/tree/empty.txt"));
    QCOMPARE(m.handler().target_file_status_list.size(), 3);
    // The worker process that served the transfer must have ended by the time transfer() returns.
    QVERIFY(node_->worker_id_list().isEmpty());

    QMap<QString, qint64> down;
    QList<int> packages;
    // Reads back what the first half uploaded. The last part of the prefix in/tree/ is kept, so
    // the files land under back/tree.
    FileTransferManager back(
        def(bucket("bkt"), {"in/tree/"}, {}, std::make_shared<LocalFileConnConf>(), local_ + "/back"),
        [&](const QString& p, qint64 n, const QVariantList&) {
          down[p] += n;
          packages << int(n);
        });
    QVERIFY(back.get_ready().success);
    // The object without content is listed too, which makes 3.
    QCOMPARE(back.handler().source_file_status_list.size(), 3);
    r = back.transfer();
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(read(local_ + "/back/tree/a.csv"), QByteArray("a\n1\n"));
    QCOMPARE(QFileInfo(local_ + "/back/tree/sub/big.bin").size(), kBig);
    QVERIFY(QFileInfo::exists(local_ + "/back/tree/empty.txt"));
    QCOMPARE(down.value("in/tree/sub/big.bin"), kBig);
    // Checks the upper limit only; the sizes of the individual packages are left open here.
    for (int n : packages) QVERIFY(n <= FileTransferManager::PACKAGE_SIZE);
    QCOMPARE(back.handler().target_file_status_list.size(), 3);
  }

  // Worker files to a bucket and from it, copied on the worker.
  void node_and_cloud() {
    QMap<QString, qint64> progress;
    FileTransferManager m(
        def(std::make_shared<NodeFileConnConf>(), {"/home/ubuntu/data/x"}, {}, bucket("bkt"), "fromnode"),
        [&](const QString& p, qint64 n, const QVariantList&) { progress[p] += n; });
    QVERIFY(m.get_ready().success);
    QCOMPARE(m.handler().source_file_status_list.size(), 2);
    OPResult r = m.transfer();
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(read(buckets_ + "/bkt/fromnode/x/deeper/2.txt"), QByteArray("two!"));
    QCOMPARE(progress.value("/home/ubuntu/data/x/deeper/2.txt"), 4);
    QCOMPARE(m.handler().target_file_status_list.size(), 2);
    // The target is listed by its key, without the bucket name. 1.txt comes before deeper/2.txt.
    QCOMPARE(m.handler().target_file_status_list.first().file_path, QStringLiteral("fromnode/x/1.txt"));

    // The map is shared by both callbacks and must start empty for the way back, where the paths
    // are keys and not worker paths.
    progress.clear();
    FileTransferManager back(
        def(bucket("bkt"), {"fromnode/x/"}, {}, std::make_shared<NodeFileConnConf>(), "/home/ubuntu/fromcloud"),
        [&](const QString& p, qint64 n, const QVariantList&) { progress[p] += n; });
    r = back.transfer();
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(read(home_ + "/fromcloud/x/deeper/2.txt"), QByteArray("two!"));
    // The time has to survive both directions: data/x/1.txt is two days old, and its copy went
    // through the bucket before it returned to the worker.
    QCOMPARE(QFileInfo(home_ + "/fromcloud/x/1.txt").lastModified().toSecsSinceEpoch(),
             QFileInfo(home_ + "/data/x/1.txt").lastModified().toSecsSinceEpoch());
    QCOMPARE(progress.value("fromnode/x/1.txt"), 3);
  }

  void cloud_to_cloud_and_node_to_node() {
    QStringList skipped;
    // Runs one def with a new manager and collects the paths reported as skipped. The list is
    // shared by all runs of this test.
    auto run = [&](const std::shared_ptr<FileTransferDef>& d) {
      FileTransferManager m(d, [&](const QString& p, qint64, const QVariantList& extra) {
        if (extra.value(0).toString() == QLatin1String("skipped")) skipped << p;
      });
      const OPResult r = m.transfer();
      return r;
    };
    write(buckets_ + "/bkt/c2c/p.csv", "p\n1\n");
    // A single object is stored under its last name part, so c2c/p.csv becomes copied/p.csv.
    OPResult r = run(def(bucket("bkt"), {"c2c/p.csv"}, {}, bucket("other-bkt"), "copied/"));
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(read(buckets_ + "/other-bkt/copied/p.csv"), QByteArray("p\n1\n"));
    // The same copy again with skipping on. The list must hold exactly this one key, which also
    // shows that the first run skipped nothing.
    r = run(def(bucket("bkt"), {"c2c/p.csv"}, {}, bucket("other-bkt"), "copied/", true));
    QVERIFY(r.success);
    QCOMPARE(skipped, QStringList{"c2c/p.csv"});
    // Copying within one bucket is allowed as long as the target lies outside the source prefix.
    // The folder name c2c is kept below elsewhere.
    r = run(def(bucket("bkt"), {"c2c/"}, {}, bucket("bkt"), "elsewhere"));
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(read(buckets_ + "/bkt/elsewhere/c2c/p.csv"), QByteArray("p\n1\n"));

    // Source and target are the same worker here, in separate folders. Cutting /home/ubuntu/data
    // leaves x/deeper/2.txt below the copy folder.
    r = run(def(std::make_shared<NodeFileConnConf>(), {"/home/ubuntu/data/x"}, "/home/ubuntu/data",
                std::make_shared<NodeFileConnConf>(), "/home/ubuntu/copy"));
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(read(home_ + "/copy/x/deeper/2.txt"), QByteArray("two!"));
  }

  // Refused with INVALID_INPUT before anything is written.
  void refusals_data() {
    QTest::addColumn<int>("kind");  // 0: bucket to same bucket, 1: worker to same worker
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("must_not_exist");
    QTest::newRow("prefix inside its source") << 0 << QStringList{"in/"} << "in/tree/nested"
                                              << "bkt/in/tree/nested";
    // The source lacks the final slash that the target has, yet both name the same prefix. Had the
    // copy run, the kept folder name would have produced in/in.
    QTest::newRow("prefix equal to its source") << 0 << QStringList{"in"} << "in/"
                                                << "bkt/in/in";
    QTest::newRow("whole bucket into itself") << 0 << QStringList{""} << "all"
                                              << "bkt/all";
    QTest::newRow("worker folder inside itself") << 1 << QStringList{"/home/ubuntu/data"} << "/home/ubuntu/data/x/y"
                                                 << "data/x/y";
    // The target is the folder that already holds the file, so the copy would write 1.txt onto
    // itself. No new path could appear, so this row relies on the unchanged file time instead.
    QTest::newRow("worker file onto itself") << 1 << QStringList{"/home/ubuntu/data/x/1.txt"} << "/home/ubuntu/data/x"
                                             << "";
  }
  void refusals() {
    QFETCH(int, kind);
    QFETCH(QStringList, sources);
    QFETCH(QString, target);
    QFETCH(QString, must_not_exist);
    // Both branches are converted to ConnConfPtr because pointers to the two different types have
    // no common type for the conditional. The result serves as source and target alike.
    ConnConfPtr side = kind == 0 ? ConnConfPtr(bucket("bkt")) : ConnConfPtr(std::make_shared<NodeFileConnConf>());
    // Taken in milliseconds, so that even a quick rewrite of the file would show.
    const qint64 before = QFileInfo(home_ + "/data/x/1.txt").lastModified().toMSecsSinceEpoch();
    FileTransferManager m(def(side, sources, {}, side, target));
    const OPResult r = m.transfer();
    QVERIFY(!r.success);
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
    if (!must_not_exist.isEmpty()) QVERIFY(!QFileInfo::exists((kind == 0 ? buckets_ : home_) + "/" + must_not_exist));
    QCOMPARE(QFileInfo(home_ + "/data/x/1.txt").lastModified().toMSecsSinceEpoch(), before);
  }

  // Three failures with different causes, which must come back as three different error codes: a
  // refused key, a source path that climbs upwards, and a key that does not exist.
  void refused_keys_and_access() {
    FileTransferManager denied(def(std::make_shared<LocalFileConnConf>(), {local_ + "/tree/a.csv"}, {},
                                   bucket("bkt", "AKIADENIEDX"), "denied"));
    OPResult r = denied.transfer();
    QVERIFY(!r.success);
    QCOMPARE(r.error_code, OPResultErrorCode::ACCESS_DENIED);
    // The refused upload must not leave even its prefix folder in the bucket.
    QVERIFY(!QFileInfo::exists(buckets_ + "/bkt/denied"));

    FileTransferManager escape(
        def(bucket("bkt"), {"../../etc/"}, {}, std::make_shared<LocalFileConnConf>(), local_ + "/escape"));
    r = escape.transfer();
    QVERIFY(!r.success);
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
    // The local target folder must not be created for a request that is refused.
    QVERIFY(!QFileInfo::exists(local_ + "/escape"));

    FileTransferManager missing(
        def(bucket("bkt"), {"nope.csv"}, {}, std::make_shared<LocalFileConnConf>(), local_ + "/missing"));
    r = missing.transfer();
    QVERIFY(!r.success);
    QCOMPARE(r.error_code, OPResultErrorCode::NOT_FOUND);
    // The message has to name the key, so that a user who chose several paths can tell which one
    // was not found.
    QVERIFY(r.msg.contains("nope.csv"));
  }
};

QTEST_GUILESS_MAIN(TestObjectTransfer)
#include "tst_object_transfer.moc"
