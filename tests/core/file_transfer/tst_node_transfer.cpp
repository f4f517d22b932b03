/*
 * Transfers files between the local machine and simulated Cloud Workers, and between two such
 * workers. initTestCase() launches both nodes once and the tests share them, together with a local
 * source tree that is written there. A worker's /home/ubuntu is a folder on this machine, so the
 * tests place source files and inspect results directly on disk, while the defs use the worker's
 * own paths. Some tests use files left by earlier ones, so the order of the slots matters.
 * cleanupTestCase() stops the simulated processes and waits until they have ended.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;

namespace {

// Tells from the Linux /proc entry whether a process has ended. No entry means it is gone, and a
// zombie, which has ended but is not yet reaped by its parent, counts as gone too.
bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  // The state letter follows the process name, which stands in parentheses and may itself contain
  // spaces or a closing parenthesis, hence the search from the end. In "42 (a b) Z 1" the last
  // parenthesis is at index 7, so index 9 gives "Z".
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// Without a valid mtime the file keeps the time of writing. A given time is set while the file is
// still open, as setFileTime() needs an open file.
void write(const QString& path, const QByteArray& bytes, const QDateTime& mtime = {}) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  if (mtime.isValid()) QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
}

// Hashes through the open file, so a large file is not loaded as a whole. A file that cannot be
// opened gives an empty array, which cannot equal the 64 hex digits of a real digest.
QByteArray sha256_of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return h.result().toHex();
}

}  // namespace

class TestNodeTransfer : public QObject {
  Q_OBJECT

  std::shared_ptr<CloudNode> node_;
  // The second worker, used as the target in the transfers between workers.
  std::shared_ptr<CloudNode> other_;
  // Host folder behind /home/ubuntu on node_: a worker path /home/ubuntu/up/x is found here as
  // home_/up/x.
  QString home_;
  QString other_home_;
  QString local_;

  // Def for a copy from this machine to node_. An empty cut is allowed; a chosen file then lands
  // in the target folder under its own name.
  std::shared_ptr<FileTransferDef> upload(const QStringList& paths, const QString& cut, const QString& target,
                                          bool skip = false) {
    return std::make_shared<FileTransferDef>(
        FileTransferDef::Init{.source_conn_conf = std::make_shared<LocalFileConnConf>(),
                              .source_path_list = paths,
                              .source_path_to_cut = cut,
                              .target_conn_conf = std::make_shared<NodeFileConnConf>(),
                              .target_node = node_,
                              .target_dir_path = target,
                              .skip_unmodified_files = skip});
  }

 private slots:
  void initTestCase() {
    // Comes before the first launch, so that both nodes start with these simulation settings.
    tavrix_test::fast_simulation();
    auto lc = CloudRegions::get_local_container_region();
    LaunchNodeArgs a;
    a.region = lc;
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    auto [node, r] = api_manager_glbl().launch_node(a);
    QVERIFY(r.success);
    node_ = node;
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, node->instance_id(), {}, {}, false));
    home_ = api_manager_glbl().cloud_manager().node_dir(node) + "/home";
    // The name ends in an underscore because "or" is a reserved word in C++.
    auto [other, or_] = api_manager_glbl().launch_node(a);
    QVERIFY(or_.success);
    other_ = other;
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, other->instance_id(), {}, {}, false));
    other_home_ = api_manager_glbl().cloud_manager().node_dir(other) + "/home";
    local_ = CorePaths::home() + "/local";
    // The sources are dated two days back, so a copy can show the same time only if the transfer
    // carried it over.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    write(local_ + "/tree/a.csv", "a\n1\n", old);
    write(local_ + "/tree/sub/big.bin", QByteArray(FileTransferManager::PACKAGE_SIZE * 2 + 7, 'x'), old);
    write(local_ + "/tree/empty.txt", "", old);
  }
  void cleanupTestCase() {
    // The ids are collected before the processes are stopped, so that the end of each one can be
    // waited for afterwards.
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }

  void upload_tree_with_cut_progress_and_times() {
    QMap<QString, qint64> progress;
    FileTransferManager m(upload({local_ + "/tree"}, local_, "/home/ubuntu/up"),
                          [&](const QString& p, qint64 n, const QVariantList&) { progress[p] += n; });
    QVERIFY(m.get_ready().success);
    QCOMPARE(m.handler().source_file_status_list.size(), 3);
    const OPResult r = m.transfer();
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(m.status(), FileTransferStatus::COMPLETED);
    QCOMPARE(progress.value(local_ + "/tree/sub/big.bin"), FileTransferManager::PACKAGE_SIZE * 2 + 7);
    QCOMPARE(progress.value(local_ + "/tree/a.csv"), 4);
    // A file without bytes has no package to report, so the callback is not called for it,
    // although the file itself is created.
    QVERIFY(!progress.contains(local_ + "/tree/empty.txt"));
    QCOMPARE(QFileInfo(home_ + "/up/tree/sub/big.bin").size(), FileTransferManager::PACKAGE_SIZE * 2 + 7);
    QVERIFY(QFileInfo(home_ + "/up/tree/empty.txt").exists());
    // Compared in whole seconds, so a fraction lost on the way does not matter.
    QCOMPARE(QFileInfo(home_ + "/up/tree/a.csv").lastModified().toSecsSinceEpoch(),
             QFileInfo(local_ + "/tree/a.csv").lastModified().toSecsSinceEpoch());
    QCOMPARE(m.handler().target_file_status_list.size(), 3);
    QVERIFY(node_->worker_id_list().isEmpty());  // the transfer's worker process ended

    // A second run skips unchanged files (reported whole, marked).
    QStringList skipped;
    FileTransferManager again(upload({local_ + "/tree"}, local_, "/home/ubuntu/up", true),
                              [&](const QString& p, qint64, const QVariantList& extra) {
                                // value(0) returns an empty QVariant when the list has no entries,
                                // so calls without extra data simply do not match.
                                if (extra.value(0).toString() == QLatin1String("skipped")) skipped << p;
                              });
    QVERIFY(again.transfer().success);
    // Two of the three files are reported: empty.txt gives no call when skipped either. The empty
    // target list below shows that it was not written again.
    QCOMPARE(skipped.size(), 2);
    QVERIFY(again.handler().target_file_status_list.isEmpty());
  }

  void upload_one_file_outside_refused() {
    FileTransferManager one(upload({local_ + "/tree/a.csv"}, {}, "/home/ubuntu/one"));
    QVERIFY(one.transfer().success);
    QVERIFY(QFileInfo::exists(home_ + "/one/a.csv"));
    // A worker accepts targets under its home folder; /etc lies outside and is refused as invalid
    // input.
    FileTransferManager out(upload({local_ + "/tree/a.csv"}, {}, "/etc"));
    const OPResult r = out.transfer();
    QVERIFY(!r.success);
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
  }

  void download_tree() {
    // Written straight into the worker's folder on this machine.
    // download_files_throws_on_failure() later downloads x/1.txt again, so these files must stay
    // in place.
    write(home_ + "/down/x/1.txt", "one");
    write(home_ + "/down/x/deeper/2.txt", "two!");
    write(home_ + "/down/x/zero.txt", "");
    QMap<QString, qint64> progress;
    // No path to cut is given, so the name of the chosen folder is kept:
    // /home/ubuntu/down/x/deeper/2.txt becomes got/x/deeper/2.txt.
    auto def = std::make_shared<FileTransferDef>(
        FileTransferDef::Init{.source_conn_conf = std::make_shared<NodeFileConnConf>(),
                              .source_node = node_,
                              .source_path_list = {"/home/ubuntu/down/x"},
                              .target_conn_conf = std::make_shared<LocalFileConnConf>(),
                              .target_dir_path = local_ + "/got"});
    FileTransferManager m(def, [&](const QString& p, qint64 n, const QVariantList&) { progress[p] += n; });
    QVERIFY(m.get_ready().success);
    QCOMPARE(m.handler().source_file_status_list.size(), 3);
    const OPResult r = m.transfer();
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QFile two(local_ + "/got/x/deeper/2.txt");
    QVERIFY(two.open(QIODevice::ReadOnly));
    QCOMPARE(two.readAll(), QByteArray("two!"));
    QVERIFY(QFileInfo::exists(local_ + "/got/x/zero.txt"));
    // Progress is keyed by the source path as the worker sees it, not by the folder on this
    // machine.
    QCOMPARE(progress.value("/home/ubuntu/down/x/deeper/2.txt"), 4);
    QCOMPARE(m.handler().target_file_status_list.size(), 3);
  }

  // Def for a copy from node_ to other_. There is no cut, so a chosen folder arrives under its own
  // name.
  std::shared_ptr<FileTransferDef> between_workers(const QStringList& paths, const QString& target, bool skip = false) {
    return std::make_shared<FileTransferDef>(
        FileTransferDef::Init{.source_conn_conf = std::make_shared<NodeFileConnConf>(),
                              .source_node = node_,
                              .source_path_list = paths,
                              .target_conn_conf = std::make_shared<NodeFileConnConf>(),
                              .target_node = other_,
                              .target_dir_path = target,
                              .skip_unmodified_files = skip});
  }

  void between_two_workers_moves_every_byte() {
    QByteArray big(50 * 1024 * 1024, Qt::Uninitialized);
    // The fixed seed makes the bytes repeatable. Random content reveals packages that are swapped
    // or repeated, which a file filled with one letter would hide.
    QRandomGenerator gen(71);
    // The generator fills 32-bit words, so the count is a quarter of the size: 52,428,800 bytes
    // are 13,107,200 words. The size has to stay a multiple of 4, or the last bytes would remain
    // uninitialized.
    gen.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    write(home_ + "/pair/set/big.bin", big, old);
    write(home_ + "/pair/set/sub/small.txt", "small", old);
    write(home_ + "/pair/set/zero.txt", "", old);
    // Frees the 50 MiB before the transfer; the comparison below hashes the files instead.
    big.clear();
    QMap<QString, qint64> progress;
    QSet<QThread*> threads;
    FileTransferManager m(between_workers({"/home/ubuntu/pair/set"}, "/home/ubuntu/in"),
                          [&](const QString& p, qint64 n, const QVariantList&) {
                            progress[p] += n;
                            // Records where the callback runs. The set must end up holding just
                            // the thread that called transfer(), so a callback may use the
                            // caller's data without a lock.
                            threads << QThread::currentThread();
                          });
    const OPResult ready = m.get_ready();
    QVERIFY2(ready.success, qPrintable(ready.msg));
    QCOMPARE(m.handler().source_file_status_list.size(), 3);
    const OPResult r = m.transfer();
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(m.status(), FileTransferStatus::COMPLETED);
    QCOMPARE(sha256_of(other_home_ + "/in/set/big.bin"), sha256_of(home_ + "/pair/set/big.bin"));
    QCOMPARE(QFileInfo(other_home_ + "/in/set/big.bin").lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QCOMPARE(sha256_of(other_home_ + "/in/set/sub/small.txt"), sha256_of(home_ + "/pair/set/sub/small.txt"));
    QVERIFY(QFileInfo(other_home_ + "/in/set/zero.txt").exists());
    QCOMPARE(progress.value("/home/ubuntu/pair/set/big.bin"), qint64(50 * 1024 * 1024));
    QCOMPARE(progress.value("/home/ubuntu/pair/set/sub/small.txt"), 5);
    QCOMPARE(threads, QSet<QThread*>{QThread::currentThread()});
    QCOMPARE(m.handler().target_file_status_list.size(), 3);
    QVERIFY(node_->worker_id_list().isEmpty() && other_->worker_id_list().isEmpty());

    // Unchanged files are skipped when asked, and reported whole.
    QStringList skipped;
    FileTransferManager again(between_workers({"/home/ubuntu/pair/set"}, "/home/ubuntu/in", true),
                              [&](const QString& p, qint64, const QVariantList& extra) {
                                if (extra.value(0).toString() == QLatin1String("skipped")) skipped << p;
                              });
    QVERIFY(again.transfer().success);
    QCOMPARE(skipped.size(), 2);
  }

  // Cancels from within the callback, after the first reported package, and checks what remains on
  // the target.
  void between_two_workers_cancel_leaves_no_part() {
    write(home_ + "/pair/cut/big.bin", QByteArray(8 * FileTransferManager::PACKAGE_SIZE, 'c'));
    qint64 seen = 0;
    FileTransferManager m(between_workers({"/home/ubuntu/pair/cut/big.bin"}, "/home/ubuntu/cut_in"),
                          [&](const QString&, qint64 n, const QVariantList&) {
                            seen += n;
                            // Qt ignores an interruption request on the main thread, so transfer()
                            // has to run on the separate QThread below for this to work.
                            QThread::currentThread()->requestInterruption();
                          });
    QThread runner;
    OPResult r;
    // The connection has no context object, so the lambda runs directly in the new thread, which
    // emits started(). Without quit() the thread would stay in its event loop and the wait below
    // would time out.
    QObject::connect(&runner, &QThread::started, [&] {
      r = m.transfer();
      runner.quit();
    });
    runner.start();
    QVERIFY(runner.wait(60000));
    QCOMPARE(r.error_code, OPResultErrorCode::CANCELLED);
    QCOMPARE(m.status(), FileTransferStatus::CANCELLED);
    // Something was copied, but not all 8 packages, so the cancel took effect in the middle of the
    // file.
    QVERIFY(seen > 0 && seen < 8 * FileTransferManager::PACKAGE_SIZE);
    QVERIFY(!QFileInfo::exists(other_home_ + "/cut_in/big.bin"));
    // The target's worker process removes its part file as its upload ends, after the cancel is reported.
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(other_home_ + "/cut_in/big.bin.tvx-part"); }, 5000));
    // Checked again once the part file is gone, because it must have been deleted and not renamed
    // to the final name.
    QVERIFY(!QFileInfo::exists(other_home_ + "/cut_in/big.bin"));
    QVERIFY(
        QTest::qWaitFor([&] { return node_->worker_id_list().isEmpty() && other_->worker_id_list().isEmpty(); }, 5000));
  }

  // download_files() reports failure by throwing OperationError, unlike transfer(), which returns
  // it. The test creates one worker process, uses its client for all three calls and ends it
  // itself.
  void download_files_throws_on_failure() {
    auto [client, id, r] = api_manager_glbl().create_worker(node_);
    QVERIFY(r.success);
    QVERIFY_THROWS_EXCEPTION(OperationError, api_manager_glbl().download_files({"/home/ubuntu/missing"}, local_ + "/d",
                                                                               "/home/ubuntu", true, false, client));
    // Two steps up from /home/ubuntu lead to the root folder, outside the worker's home.
    QVERIFY_THROWS_EXCEPTION(OperationError, api_manager_glbl().download_files({"/home/ubuntu/../.."}, local_ + "/d",
                                                                               "", true, false, client));
    // Uses the file that download_tree() wrote. Cutting /home/ubuntu/down leaves x/1.txt below the
    // target.
    const OPResult ok = api_manager_glbl().download_files({"/home/ubuntu/down/x/1.txt"}, local_ + "/d",
                                                          "/home/ubuntu/down", true, false, client);
    QVERIFY(ok.success);
    QVERIFY(QFileInfo::exists(local_ + "/d/x/1.txt"));
    QVERIFY(api_manager_glbl().kill_worker(node_, id, client->worker_uuid()).success);
  }
};

QTEST_GUILESS_MAIN(TestNodeTransfer)
#include "tst_node_transfer.moc"
