/*
 * Runs local copies through FileTransferManager, and checks the requests it refuses and the type
 * and texts a FileTransferDef derives from its two sides. A test builds a def, hands it to a
 * manager, may call get_ready() to list the source files, and then calls transfer(), which also
 * works without that first call. Outcomes are read from the OPResult, the manager's status, the
 * handler's file lists and the files on disk, while the progress callback shows the packages as
 * they are copied. The tests use differently named temp folders, so they do not build on one
 * another's files.
 */
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_cloud_node.h"
#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"

using namespace tavrixcore;

namespace {

// Creates missing parent folders, so a test can name a nested path directly. WriteOnly on its own
// truncates, so writing a path again replaces its content, which skip_unmodified_files() relies
// on. A failing QVERIFY marks the test as failed but returns from this helper only.
void write_file(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

ConnConfPtr local() { return std::make_shared<LocalFileConnConf>(); }

}  // namespace

// Qt Test runs the private slots in the order of declaration. The slot ending in _data is not a
// test of its own: it supplies the rows for the slot that has the same name without the suffix.
class TestFileTransfer : public QObject {
  Q_OBJECT
 private slots:
  void type_and_texts();
  void refusals_before_anything_is_written_data();
  void refusals_before_anything_is_written();
  void local_copy_recreates_tree_with_progress();
  void skip_unmodified_files();
  void worker_side_fails_honestly();
  void second_run_while_one_runs_is_refused();
};

// Only builds defs and reads what they derive. Nothing is transferred, so the paths need not exist
// and the node is not launched.
void TestFileTransfer::type_and_texts() {
  CloudNodeData d;
  d.name = QStringLiteral("Worker-3");
  auto node = std::make_shared<AWSCloudNode>(d);
  auto s3 = std::make_shared<S3ConnConf>();
  s3->s3_bucket = QStringLiteral("bucket");
  const FileTransferDef up({.source_conn_conf = local(),
                            .source_path_list = {"/home/u/data/a.csv", "/home/u/data/b.csv", "/home/u/data/c"},
                            .source_path_to_cut = "/home/u/data",
                            .target_conn_conf = std::make_shared<NodeFileConnConf>(),
                            .target_node = node,
                            .target_dir_path = "/home/ubuntu/uploads"});
  QCOMPARE(up.file_transfer_type(), FileTransferType::LOCAL_TO_NODE);
  // With several sources the text shows the cut path and a count instead of the paths themselves.
  QCOMPARE(up.source_text(), QStringLiteral("Local: /home/u/data (3 items)"));
  QCOMPARE(up.target_text(), QStringLiteral("Cloud Worker Worker-3: /home/ubuntu/uploads"));
  const FileTransferDef down({.source_conn_conf = s3,
                              .source_path_list = {"prefix/x.csv"},
                              .target_conn_conf = local(),
                              .target_dir_path = "/tmp/in"});
  QCOMPARE(down.file_transfer_type(), FileTransferType::CLOUD_TO_LOCAL);
  // A single source is shown by its own path, here with the bucket in front of the key.
  QCOMPARE(down.source_text(), QStringLiteral("S3: s3://bucket/prefix/x.csv"));
  // The type follows from the two connections alone: this def has neither paths nor nodes.
  QCOMPARE(FileTransferDef({.source_conn_conf = s3, .target_conn_conf = s3}).file_transfer_type(),
           FileTransferType::CLOUD_TO_CLOUD);
}

// The first three rows would make the copy write into the folder it is reading from. The last one
// gives it nothing to copy.
void TestFileTransfer::refusals_before_anything_is_written_data() {
  QTest::addColumn<QStringList>("sources");
  QTest::addColumn<QString>("target");  // relative to the test folder
  QTest::newRow("target equals source") << QStringList{"src"} << "src";
  QTest::newRow("target inside source") << QStringList{"src"} << "src/sub/deeper";
  // The raw string starts under other/, but it resolves to src/sub. Comparing the strings without
  // resolving the dots would miss that the target lies inside the source.
  QTest::newRow("dotted path into source") << QStringList{"src"} << "other/../src/sub";
  QTest::newRow("nothing chosen") << QStringList{} << "out";
}

void TestFileTransfer::refusals_before_anything_is_written() {
  QFETCH(QStringList, sources);
  QFETCH(QString, target);
  const QString base = tavrix_test::temp_dir(QStringLiteral("ft_refuse"));
  write_file(base + "/src/a.txt", "a");
  QStringList abs;
  // The rows hold relative names, so they are placed under this run's base folder. With no sources
  // the loop adds nothing and the manager gets an empty list.
  for (const QString& s : sources) abs << base + QLatin1Char('/') + s;
  auto def =
      std::make_shared<FileTransferDef>(FileTransferDef::Init{.source_conn_conf = local(),
                                                              .source_path_list = abs,
                                                              .source_path_to_cut = base,
                                                              .target_conn_conf = local(),
                                                              .target_dir_path = base + QLatin1Char('/') + target});
  FileTransferManager m(def);
  // get_ready() is not called first, so transfer() has to make these checks itself.
  const OPResult r = m.transfer();
  QVERIFY(!r.success);
  QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
  QCOMPARE(m.status(), FileTransferStatus::FAILED);
  // The second and third rows would have created src/sub, the second as the parent of
  // src/sub/deeper. Its absence shows that the refusal came before the target folder was made.
  QVERIFY(!QFileInfo::exists(base + "/src/sub"));
}

void TestFileTransfer::local_copy_recreates_tree_with_progress() {
  const QString base = tavrix_test::temp_dir(QStringLiteral("ft_copy"));
  // Two full packages and a rest of 10 bytes, so both a full and a short package are copied.
  const QByteArray big(FileTransferManager::PACKAGE_SIZE * 2 + 10, 'x');
  write_file(base + "/src/data/big.bin", big);
  write_file(base + "/src/data/nested/n.txt", "nested");
  write_file(base + "/src/single.txt", "single");
  // A folder and a single file are chosen together. Cutting base/src from
  // base/src/data/nested/n.txt leaves data/nested/n.txt, which is recreated below base/out.
  auto def = std::make_shared<FileTransferDef>(
      FileTransferDef::Init{.source_conn_conf = local(),
                            .source_path_list = {base + "/src/data", base + "/src/single.txt"},
                            .source_path_to_cut = base + "/src",
                            .target_conn_conf = local(),
                            .target_dir_path = base + "/out"});
  QList<QPair<QString, qint64>> calls;
  FileTransferManager m(def, [&](const QString& path, qint64 done, const QVariantList&) {
    calls.append({path, done});
  });
  const OPResult ready = m.get_ready();
  QVERIFY2(ready.success, qPrintable(ready.msg));
  QCOMPARE(m.status(), FileTransferStatus::READY);
  // Two paths were chosen, but the folder is expanded into its files: big.bin and n.txt, plus
  // single.txt, make 3.
  QCOMPARE(m.handler().source_file_status_list.size(), 3);
  const OPResult r = m.transfer();
  QVERIFY2(r.success, qPrintable(r.msg + r.details));
  QCOMPARE(m.status(), FileTransferStatus::COMPLETED);
  QFile out(base + "/out/data/big.bin");
  QVERIFY(out.open(QIODevice::ReadOnly));
  QCOMPARE(out.readAll(), big);
  QVERIFY(QFileInfo::exists(base + "/out/data/nested/n.txt"));
  QVERIFY(QFileInfo::exists(base + "/out/single.txt"));
  QCOMPARE(m.handler().target_file_status_list.size(), 3);
  // One call per package of at most 1 MiB with its length, and the path exactly as listed.
  QList<qint64> big_calls;
  qint64 total = 0;
  for (const auto& c : calls) {
    total += c.second;
    if (c.first == base + "/src/data/big.bin") big_calls << c.second;
  }
  QCOMPARE(big_calls, (QList<qint64>{FileTransferManager::PACKAGE_SIZE, FileTransferManager::PACKAGE_SIZE, 10}));
  // The callback gets the length of one package, not a running total, so adding up the calls gives
  // the size of all files. The two small ones hold "nested" and "single", 6 bytes each.
  QCOMPARE(total, big.size() + 6 + 6);
}

void TestFileTransfer::skip_unmodified_files() {
  const QString base = tavrix_test::temp_dir(QStringLiteral("ft_skip"));
  write_file(base + "/src/a.txt", "aaa");
  write_file(base + "/src/b.txt", "bbb");
  // Builds an equal but separate def for each run, so the second manager can know about the first
  // copy only from the files in the target folder.
  auto make = [&] {
    return std::make_shared<FileTransferDef>(FileTransferDef::Init{.source_conn_conf = local(),
                                                                   .source_path_list = {base + "/src"},
                                                                   .source_path_to_cut = base,
                                                                   .target_conn_conf = local(),
                                                                   .target_dir_path = base + "/out",
                                                                   .skip_unmodified_files = true});
  };
  QVERIFY(FileTransferManager(make()).transfer().success);
  // The size changes from 3 to 15 bytes, so the file differs from its copy even if both writes
  // fall within the same clock tick.
  write_file(base + "/src/b.txt", "changed content");
  qint64 reported = 0;
  FileTransferManager second(make(), [&](const QString&, qint64 n, const QVariantList&) { reported += n; });
  QVERIFY(second.transfer().success);
  // Only b.txt is listed, because this list holds the files written in this run and not the
  // skipped ones.
  QCOMPARE(second.handler().target_file_status_list.size(), 1);
  // The skipped file still counts as complete for progress.
  QCOMPARE(reported, qint64(3 + 15));
  QFile b(base + "/out/src/b.txt");
  QVERIFY(b.open(QIODevice::ReadOnly));
  QCOMPARE(b.readAll(), QByteArray("changed content"));
}

// A side that is not local needs a Cloud Worker. Both defs leave the node unset, and the transfer
// must return an error instead of reporting success.
void TestFileTransfer::worker_side_fails_honestly() {
  auto def = std::make_shared<FileTransferDef>(
      FileTransferDef::Init{.source_conn_conf = std::make_shared<NodeFileConnConf>(),
                            .source_path_list = {"/home/ubuntu/a.csv"},
                            .target_conn_conf = local(),
                            .target_dir_path = tavrix_test::temp_dir(QStringLiteral("ft_node"))});
  FileTransferManager m(def);
  const OPResult r = m.transfer();
  QVERIFY(!r.success);
  QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);  // no Cloud Worker named
  auto s3 = std::make_shared<FileTransferDef>(
      FileTransferDef::Init{.source_conn_conf = std::make_shared<S3ConnConf>(),
                            .source_path_list = {"data/a.csv"},
                            .target_conn_conf = local(),
                            .target_dir_path = tavrix_test::temp_dir(QStringLiteral("ft_s3"))});
  FileTransferManager from_s3(s3);
  QCOMPARE(from_s3.transfer().error_code, OPResultErrorCode::INVALID_INPUT);  // no Cloud Worker to reach it
}

// Holds the first run inside its progress callback, so that the second call is certain to arrive
// while the first is in progress.
void TestFileTransfer::second_run_while_one_runs_is_refused() {
  const QString base = tavrix_test::temp_dir(QStringLiteral("ft_busy"));
  write_file(base + "/src/a.bin", QByteArray(10, 'a'));
  auto def = std::make_shared<FileTransferDef>(FileTransferDef::Init{.source_conn_conf = local(),
                                                                     .source_path_list = {base + "/src/a.bin"},
                                                                     .source_path_to_cut = base + "/src",
                                                                     .target_conn_conf = local(),
                                                                     .target_dir_path = base + "/out"});
  // in_callback tells the test that the copy has reached the callback; release lets the copy go
  // on.
  QSemaphore in_callback, release;
  // Runs on the thread that executes transfer(), so blocking here stalls the copy. The 10-byte
  // file fits in one package and gives one call, so the single release() below is enough; a larger
  // source would block again at its next package.
  FileTransferManager m(def, [&](const QString&, qint64, const QVariantList&) {
    in_callback.release();
    release.acquire();
  });
  QVERIFY(m.get_ready().success);
  OPResult first;
  std::unique_ptr<QThread> t(QThread::create([&] { first = m.transfer(); }));
  t->start();
  // The time limit turns a copy that does not reach the callback into a failed test instead of a
  // hang.
  QVERIFY(in_callback.tryAcquire(1, 10000));
  QCOMPARE(m.status(), FileTransferStatus::IN_PROGRESS);
  const OPResult second = m.get_ready();
  QVERIFY(!second.success);
  QCOMPARE(second.error_code, OPResultErrorCode::INVALID_INPUT);
  release.release();
  QVERIFY(t->wait(10000));
  // first is written by the other thread and may be read only after wait() has returned. The
  // refused call must not have disturbed the running copy, which still ends as COMPLETED.
  QVERIFY(first.success);
  QCOMPARE(m.status(), FileTransferStatus::COMPLETED);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFileTransfer)
#include "tst_file_transfer.moc"
