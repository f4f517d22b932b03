// A worker session run in-process: a step that ran with a note (exact decimals computed in doubles) tells it with
// the worksheet's state, as a failed step tells its reason; a step without one tells nothing.

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <mutex>

#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/steps/step.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace {

// Replies pile up here in the order sent. The session's sender appends under the mutex and the
// test reads under the same one, so a reply may come from another thread.
struct Outbox {
  std::mutex mutex;
  QList<WireEnvelope> sent;

  // Searches from the newest reply back, so of several replies with one id the last one counts. An
  // id without a reply gives a default-constructed envelope.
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

}  // namespace

class TestWorkerStepNotes : public QObject {
  Q_OBJECT

 private slots:
  void notes_reach_the_application_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("note");  // empty: no issue at all
    QTest::newRow("exact") << "col[amount] * 2 + 0.01" << QString();
    QTest::newRow("division in doubles") << "col[amount] / 3"
                                         << "Exact decimals computed in doubles";
  }
  // The amount has 21 significant digits, more than a double can hold, so the division row has
  // something to warn about. The load has to succeed first, because the step works on the
  // worksheet it leaves.
  void notes_reach_the_application() {
    QFETCH(QString, formula);
    QFETCH(QString, note);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("in")));
    // Parquet stores the column's type, so the amount is written as DECIMAL(38,10) and not as
    // text. The path goes through quote_literal because it stands inside the SQL text.
    engine::Engine::instance().thread_connection().execute(
        QStringLiteral(
            "COPY (SELECT CAST('12345678901234567.1234' AS DECIMAL(38,10)) AS amount) TO %1 (FORMAT parquet)")
            .arg(engine::quote_literal(home.filePath(QStringLiteral("in/amounts.parquet")))));
    // The sender captures the shared pointer by value, which keeps the outbox alive for as long as
    // the session can call it.
    auto outbox = std::make_shared<Outbox>();
    auto session = std::make_unique<tavrixworker::WorkerSession>(home.path(), [outbox](const WireEnvelope& env) {
      std::lock_guard g(outbox->mutex);
      outbox->sent << env;
    });
    const QString in = CoreDef::NODE_HOME_PATH + QStringLiteral("/in/amounts.parquet");
    session->handle(envelope(1, LoadWSRequest(std::make_shared<NodeFileConnConf>(in), nullptr, SamplingSettings(),
                                              QStringLiteral("ws"), std::nullopt)));
    const OPResult loaded = wire::result_of(outbox->last_for(1));
    QVERIFY2(loaded.success, qPrintable(loaded.msg + loaded.details));
    const Step step(StepType::RUN_FORMULA, StepParams{{StepParam::NEW_COLUMN_NAME, QStringLiteral("out")},
                                                      {StepParam::FORMULA_EXPRESSION, formula}});
    session->handle(envelope(2, RunStepsRequest({step.to_dict(SecretForm::CLEAR)}, false)));
    // The state once the run is over carries what it had to say.
    QJsonArray issues;
    // Each poll takes a fresh id (3, 4, 5...), so last_for() finds the reply to this poll and not
    // an earlier one that still said busy.
    qint64 id = 3;
    QVERIFY(QTest::qWaitFor(
        [&] {
          session->handle(envelope(id, GetWSStateRequest()));
          const QJsonObject body = outbox->last_for(id++).body;
          if (body.value(QStringLiteral("busy")).toBool()) return false;
          // Issues are taken only from a reply that is no longer busy, after the step has had its
          // chance to add one.
          issues = body.value(QStringLiteral("async_op_issues_json_list")).toArray();
          return true;
        },
        30000));
    if (note.isEmpty()) {
      QVERIFY2(issues.isEmpty(), qPrintable(QJsonDocument(issues).toJson()));
      return;
    }
    QCOMPARE(issues.size(), 1);
    const OPResult told = OPResult::from_json(issues.at(0).toString());
    // A note is a success with the warning flag set, which sets it apart from a failed step.
    QVERIFY(told.success);
    QVERIFY(told.warning);
    // The position counts from zero: in "col[amount] / 3" the name and brackets take 0 to 10, the
    // blank 11 and the slash 12.
    QVERIFY2(told.msg.contains(note) && told.msg.contains(QLatin1String("'/' at 12")), qPrintable(told.msg));
  }
};

QTEST_GUILESS_MAIN(TestWorkerStepNotes)
#include "tst_worker_step_notes.moc"
