// A worker session run in-process, ended while its background work runs: the work stops, its threads are
// joined, and nothing answers once the session has gone.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <mutex>

#include "core/common/sim_worker.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/steps/step.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace {

// What a session sent, kept apart from the test's stack: the session's threads call the sender.
struct Outbox {
  std::mutex mutex;
  QList<WireEnvelope> sent;
  bool session_gone = false;
  int after_end = 0;  // answers sent once the session had been destroyed

  WireEnvelope last_for(qint64 id) {
    std::lock_guard g(mutex);
    for (qsizetype i = sent.size() - 1; i >= 0; --i)
      if (sent.at(i).id == id) return sent.at(i);
    return {};
  }
};

WireEnvelope envelope(qint64 id, const Request& r) {
  WireEnvelope env;
  env.id = id;
  env.type = r.type_name();
  env.body = r.to_json();
  return env;
}

QString encoded(const QString& code) { return QString::fromLatin1(code.toUtf8().toBase64()); }

}  // namespace

class TestWorkerSessionEnd : public QObject {
  Q_OBJECT

 private slots:
  // Each kind of long background work, its child process naming itself in the marker file. The session's end
  // stops it, answers its request (when it has an answer) before the destructor returns and leaves no process.
  void ending_stops_and_joins_running_work_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer_code");  // OPResultErrorCode of the request's last answer; -1: no answer
    QTest::newRow("code test") << "test_code" << int(OPResultErrorCode::CANCELLED);
    QTest::newRow("Python step") << "run_steps" << -1;
    QTest::newRow("waited script") << "script_waited" << int(OPResultErrorCode::CANCELLED);
    QTest::newRow("script not waited for") << "script_started" << -1;
  }
  void ending_stops_and_joins_running_work() {
    QFETCH(QString, kind);
    QFETCH(int, answer_code);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString marker = home.filePath(QStringLiteral("child.pid"));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("in")));
    tavrix_test::write_file(home.filePath(QStringLiteral("in")), QStringLiteral("people.csv"),
                            "name,age\nzoe,30\namy,25\nbob,41\n");
    tavrix_test::write_file(home.path(), QStringLiteral("endless.sh"),
                            QStringLiteral("echo $$ > '%1'\nexec sleep 100000\n").arg(marker).toUtf8());

    auto outbox = std::make_shared<Outbox>();
    auto session = std::make_unique<tavrixworker::WorkerSession>(home.path(), [outbox](const WireEnvelope& env) {
      std::lock_guard g(outbox->mutex);
      if (outbox->session_gone) ++outbox->after_end;
      outbox->sent << env;
    });
    const QString in = CoreDef::NODE_HOME_PATH + QStringLiteral("/in/people.csv");
    session->handle(envelope(1, LoadWSRequest(std::make_shared<NodeFileConnConf>(in), nullptr, SamplingSettings(),
                                              QStringLiteral("ws"), std::nullopt)));
    const OPResult loaded = wire::result_of(outbox->last_for(1));
    QVERIFY2(loaded.success, qPrintable(loaded.msg + loaded.details));

    const QString code = tavrix_test::endless_code_naming_its_pid(marker);
    const QString script = CoreDef::NODE_HOME_PATH + QStringLiteral("/endless.sh");
    const qint64 id = 2;
    if (kind == QLatin1String("test_code")) {
      session->handle(envelope(id, TestCodeRequest("TOP", 2, encoded(code), false, std::nullopt)));
    } else if (kind == QLatin1String("run_steps")) {
      const Step step(StepType::RUN_CODE,
                      StepParams{{StepParam::CODE_BLOCK, encoded(code)}, {StepParam::CODE_BLOCK_IS_ENCODED, true}});
      session->handle(envelope(id, RunStepsRequest({step.to_dict(SecretForm::CLEAR)}, false)));
    } else {
      session->handle(envelope(id, RunScriptRequest(script, false, kind == QLatin1String("script_waited"))));
    }
    QVERIFY2(QTest::qWaitFor([&] { return tavrix_test::read_pid(marker) > 0; }, 30000),
             qPrintable(wire::result_of(outbox->last_for(id)).msg));
    const qint64 child = tavrix_test::read_pid(marker);

    session.reset();
    {
      std::lock_guard g(outbox->mutex);
      outbox->session_gone = true;
    }
    // The child was ended and reaped on the way out; no wait is needed, the time-out only guards a loaded machine.
    QVERIFY2(QTest::qWaitFor([&] { return tavrix_test::gone(child); }, 10000), qPrintable(QString::number(child)));
    if (answer_code >= 0) {
      const OPResult answer = wire::result_of(outbox->last_for(id));
      QCOMPARE(int(answer.error_code), answer_code);
    }
    std::lock_guard g(outbox->mutex);
    QCOMPARE(outbox->after_end, 0);
  }
};

QTEST_GUILESS_MAIN(TestWorkerSessionEnd)
#include "tst_worker_session_end.moc"
