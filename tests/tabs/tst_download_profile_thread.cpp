/*
 * Runs DownloadProfileThread against scripted callbacks instead of a real worker, one table row
 * per outcome. outcomes_data describes what the worker answers and how much time seems to pass;
 * Fake turns that into the functions of job.api and counts the calls. outcomes attaches the Fake
 * before starting the thread, waits for it to end, and then compares result, message, polls, kills
 * and temp file. The counters have no lock, so they are read only after wait() has returned.
 */
#include <QtTest>

#include "tabs/download_profile_thread.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

// One poll's answer: "none", "other" (a response of another type), or "path:size;path:size".
std::shared_ptr<Response> answer(const QString& spec) {
  if (spec == QLatin1String("none")) return nullptr;
  if (spec == QLatin1String("other")) return std::make_shared<Response>();
  auto status = std::make_shared<GetFileStatusResponse>();
  // Skipping empty parts makes "" a valid response with an empty file list, which differs from
  // "none", where there is no response at all. "/a.html:9;/b.html:0" gives two entries with sizes
  // 9 and 0. A path must not contain ':' or ';'.
  for (const QString& entry : spec.split(u';', Qt::SkipEmptyParts)) {
    FileStatus f;
    f.file_path = entry.section(u':', 0, 0);
    f.file_size = entry.section(u':', 1, 1).toLongLong();
    status->file_status_list << f;
  }
  return status;
}

// A successful start whose status is left open, as the worker answers it.
OPResult started() {
  OPResult r;
  r.success = true;
  return r;
}

// The script and the call record for one run. attach stores lambdas that point back to this object
// and to job, so both must stay in place while the thread runs.
struct Fake {
  QString start = QStringLiteral("ok");  // ok, fail, raise
  QStringList answers;
  QList<double> seconds;
  bool status_raises = false;
  bool download_raises = false;
  bool cancel_in_sleep = false;
  int polls = 0;
  int sleeps = 0;
  int downloads = 0;
  QList<int> killed;
  QStringList asked_paths;

  void attach(DownloadProfileThread& job) {
    job.api.create_worker = [this](const std::shared_ptr<CloudNode>&) {
      // "raise" leaves the caller without a worker id, while "fail" still returns id 42 beside the
      // failed result. That is why the rows expect no kill for the first and one kill for the
      // second.
      if (start == QLatin1String("raise")) throw OperationError(OPResult::fail(QStringLiteral("no route")));
      return std::make_tuple(std::shared_ptr<WebsClient>(), 42,
                             start == QLatin1String("ok") ? started() : OPResult::fail(QStringLiteral("busy")));
    };
    job.api.get_response = [this](const Request& request, const std::shared_ptr<WebsClient>&) {
      // The paths and the poll count are recorded before the possible throw, so a poll that raises
      // is still counted and its paths can be checked. The cast relies on the job sending only
      // file status requests through this callback.
      asked_paths = static_cast<const GetFileStatusRequest&>(request).node_path_list;
      const int i = polls++;
      if (status_raises) throw OperationError(OPResult::fail(QStringLiteral("lost connection")));
      // Polls past the end of the list repeat the last answer, and an empty list answers "none"
      // each time. With {"none", "p:10"}, poll 0 gets nothing and polls 1, 2 and later get the
      // file.
      return answer(answers.value(i, answers.isEmpty() ? QStringLiteral("none") : answers.last()));
    };
    job.api.download_files = [this](const QStringList&, const QString&, const QString&,
                                    const std::shared_ptr<WebsClient>&) {
      ++downloads;
      if (download_raises) throw OperationError(OPResult::fail(QStringLiteral("disk full")));
    };
    job.api.kill_worker = [this](const std::shared_ptr<CloudNode>&, int id) { killed << id; };
    // polls has already been raised by the current poll, hence the minus one: with {10, 7200.9}
    // the clock reads 10 after the first poll and 7200.9 after the second. An index outside the
    // list, including -1 before any poll, reads 0.0.
    job.api.seconds_passed = [this] { return seconds.value(polls - 1, 0.0); };
    // Returns at once, so rows that poll several times do not slow the test. The cancel row uses
    // this moment to ask for interruption between two polls.
    job.api.sleep = [this, &job] {
      ++sleeps;
      if (cancel_in_sleep) job.requestInterruption();
    };
  }
};

}  // namespace

class TestDownloadProfileThread : public QObject {
  Q_OBJECT

 private slots:
  void outcomes_data();
  void outcomes();
};

// kills is the expected number of kill_worker calls, and has_temp_file tells whether the job must
// have set temp_file by the end.
void TestDownloadProfileThread::outcomes_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QStringList>("answers");
  QTest::addColumn<QList<double>>("seconds");
  QTest::addColumn<QString>("failure");  // "" for none: status_raises, download_raises, cancel
  QTest::addColumn<bool>("success");
  QTest::addColumn<QString>("msg");
  QTest::addColumn<int>("polls");
  QTest::addColumn<int>("kills");
  QTest::addColumn<bool>("has_temp_file");

  const QString page = QStringLiteral("/home/ubuntu/.tavrix/profiles/p1.html");
  QTest::newRow("ready at once") << "ok" << QStringList{page + ":10"} << QList<double>{} << "" << true
                                 << "Started advanced profile" << 1 << 1 << true;
  QTest::newRow("size 0 is still being written") << "ok" << QStringList{page + ":0", page + ":10"} << QList<double>{}
                                                 << "" << true << "Started advanced profile" << 2 << 1 << true;
  // Four polls: no response, a response of another type, an empty file list, and then a file of 5
  // bytes. The first three must neither end the job nor fail it.
  QTest::newRow("empty and foreign answers wait")
      << "ok" << QStringList{"none", "other", "", page + ":5"} << QList<double>{} << "" << true
      << "Started advanced profile" << 4 << 1 << true;
  // One poll is enough here. The first entry has another name, the second has the right name but
  // size 0, and the third matches with 3 bytes although its directory is not the one asked for.
  QTest::newRow("path ends with the name, first ready entry")
      << "ok" << QStringList{"/x/other.html:9;/elsewhere/p1.html:0;/any/dir/p1.html:3"} << QList<double>{} << "" << true
      << "Started advanced profile" << 1 << 1 << true;
  QTest::newRow("7200.9 s still polls") << "ok" << QStringList{"none", page + ":10"} << QList<double>{10, 7200.9} << ""
                                        << true << "Started advanced profile" << 2 << 1 << true;
  // With the row above, this places the limit between 7200.9 and 7201 seconds. The time check wins
  // over the answer: the second poll reports 10 bytes, yet the job fails and sets no temp file.
  QTest::newRow("7201 s times out even when found")
      << "ok" << QStringList{"none", page + ":10"} << QList<double>{10, 7201} << "" << false
      << "Could not create advanced profile" << 2 << 1 << false;
  // The worker's own message "busy" is kept here, whereas a raised error gives the general failure
  // text.
  QTest::newRow("start fails") << "fail" << QStringList{} << QList<double>{} << "" << false << "busy" << 0 << 1
                               << false;
  QTest::newRow("start raises") << "raise" << QStringList{} << QList<double>{} << "" << false
                                << "Could not create advanced profile" << 0 << 0 << false;
  QTest::newRow("status raises") << "ok" << QStringList{} << QList<double>{} << "status_raises" << false
                                 << "Could not create advanced profile" << 1 << 1 << false;
  // temp_file is set even though the download failed, so its presence alone does not prove that
  // the file arrived.
  QTest::newRow("download raises") << "ok" << QStringList{page + ":10"} << QList<double>{} << "download_raises" << false
                                   << "Could not create advanced profile" << 1 << 1 << true;
  // A cancelled job still reports success and the success text; the unset temp_file is what sets
  // it apart from a finished download.
  QTest::newRow("cancel in the sleep") << "ok" << QStringList{"none"} << QList<double>{} << "cancel" << true
                                       << "Started advanced profile" << 1 << 1 << false;
}

void TestDownloadProfileThread::outcomes() {
  QFETCH(QString, start);
  QFETCH(QStringList, answers);
  QFETCH(QList<double>, seconds);
  QFETCH(QString, failure);
  QFETCH(bool, success);
  QFETCH(QString, msg);
  QFETCH(int, polls);
  QFETCH(int, kills);
  QFETCH(bool, has_temp_file);

  // Declared before job so that it outlives it.
  QObject owner;
  DownloadProfileThread job(&owner, nullptr, QStringLiteral("p1"), QStringLiteral("Started advanced profile"),
                            QStringLiteral("Could not create advanced profile"));
  Fake fake;
  fake.start = start;
  fake.answers = answers;
  fake.seconds = seconds;
  fake.status_raises = failure == QLatin1String("status_raises");
  fake.download_raises = failure == QLatin1String("download_raises");
  fake.cancel_in_sleep = failure == QLatin1String("cancel");
  fake.attach(job);
  job.temp_dir = QStringLiteral("/tmp/profiles_here");
  job.start();
  QVERIFY(job.wait(5000));

  QCOMPARE(job.success(), success);
  QCOMPARE(job.op_result.msg, msg);
  QCOMPARE(fake.polls, polls);
  // The parentheses matter: QList<int>(1, 42) is one copy of 42, while braces would make a list of
  // the two numbers. With kills at 0 the expected list is empty.
  QCOMPARE(fake.killed, QList<int>(kills, 42));
  QCOMPARE(job.temp_file.has_value(), has_temp_file);
  if (has_temp_file) QCOMPARE(*job.temp_file, QStringLiteral("/tmp/profiles_here/p1.html"));
  // Without a poll, asked_paths was never filled, so the start failures skip this check.
  if (polls) QCOMPARE(fake.asked_paths, QStringList{QStringLiteral("/home/ubuntu/.tavrix/profiles/p1.html")});
  // Selects just the timeout row. value(1) reads 0.0 when the list has fewer than two entries, so
  // the other failures do not need the timeout text in their details.
  if (!success && msg.startsWith(QLatin1String("Could")) && seconds.value(1) >= 7201)
    QVERIFY(job.op_result.details.contains(QStringLiteral("Profiler timeout")));
}

QTEST_MAIN(TestDownloadProfileThread)
#include "tst_download_profile_thread.moc"
