/*
 * Checks a Worksheet on its own, with no manager and no GUI: the defaults of a new one, how it
 * finds its load step's configuration, what it does to an export step, and how activity logs
 * become JSON and text. Each slot builds its own worksheet, so the tests share no state and need
 * no order.
 */
#include <QtTest>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"

using namespace tavrixcore;

class TestWorksheet : public QObject {
  Q_OBJECT
 private slots:
  void empty_worksheet();
  void steps_and_load_configuration();
  void export_step_gets_the_worksheet_id();
  void activity_log_json_and_text();
};

void TestWorksheet::empty_worksheet() {
  const Worksheet ws;
  QVERIFY(!ws.ws_uuid().isEmpty());
  // An empty worksheet still has a frame, one with no columns, while its original frame is null.
  QVERIFY(ws.df());
  QCOMPARE(ws.df()->column_count(), 0);
  QVERIFY(ws.step_list().isEmpty());
  QVERIFY(!ws.load_step_conn_conf());
  QVERIFY(!ws.original_df());
  QCOMPARE(ws.row_count(), 0);
  QVERIFY(Worksheet().ws_uuid() != ws.ws_uuid());
}

void TestWorksheet::steps_and_load_configuration() {
  Worksheet ws(QStringLiteral("ws-1"));
  auto conf = std::make_shared<LocalFileConnConf>(QStringLiteral("/d/a.csv"));
  const Step load(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(conf))}});
  const Step sort(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("a")}}});
  ws.set_step_list({load, sort});
  QCOMPARE(ws.steps_without_load_step().size(), 1);
  QCOMPARE(ws.steps_without_load_step().first().step_type, StepType::SORT);
  // Pointers are compared: the worksheet hands back the very object put into the step, not an
  // equal copy.
  QCOMPARE(ws.load_step_conn_conf().get(), conf.get());
  // A stored map in the load step is made into its configuration.
  Step stored(StepType::LOAD, {{StepParam::CONN_CONF, conf->to_json().toVariantMap()}});
  ws.set_step_list({stored});
  QVERIFY(ws.load_step_conn_conf());
  // By value this time, since a configuration built from the map is a different object from conf.
  QVERIFY(*ws.load_step_conn_conf() == *conf);
}

void TestWorksheet::export_step_gets_the_worksheet_id() {
  Worksheet ws(QStringLiteral("ws-export"));
  auto dest = std::make_shared<LocalFileConnConf>(QStringLiteral("/out/x.csv"));
  ws.set_export_data_step(Step(StepType::SAVE, {{StepParam::CONN_CONF, QVariant::fromValue(ConnConfPtr(dest))}}));
  // The step shares dest through its pointer, so the id written when the step is set can be read
  // here.
  QCOMPARE(dest->ws_uuid, QStringLiteral("ws-export"));
  QVERIFY(ws.export_data_step());
  ws.set_export_data_step(std::nullopt);
  QVERIFY(!ws.export_data_step());
}

void TestWorksheet::activity_log_json_and_text() {
  Worksheet ws;
  ActivityLog a;
  a.activity_text = QStringLiteral("Loaded *sales*.csv");
  a.activity_username = QStringLiteral("ann");
  a.log_time = QDateTime(QDate(2024, 3, 1), QTime(9, 30, 5, 120));
  a.activity_state = ActivityState::SUCCESS;
  a.is_sys_log = true;
  // No user name and no time are set, so the text of this log must leave out both instead of
  // printing blanks.
  ActivityLog b;
  b.activity_text = QStringLiteral("Could not run step");
  b.activity_state = ActivityState::ERROR;
  ws.add_activity_log(a);
  ws.add_activity_log(b);
  QCOMPARE(ActivityLog::from_json(a.to_json()), a);
  QVERIFY(a.to_json().value("log_time").toString().endsWith(QLatin1Char('Z')));
  QCOMPARE(ActivityLog::from_json(b.to_json()), b);
  QVERIFY(a.belongs_to(QStringLiteral("ann")));
  QVERIFY(!b.belongs_to(QStringLiteral("ann")));
  // Only the ERROR state is spelled out; SUCCESS is not. The time stops at seconds, dropping the
  // 120 ms.
  QCOMPARE(ws.get_activity_text(false),
           QStringLiteral("2024-03-01 09:30:05 ann: Loaded *sales*.csv\nERROR Could not run step"));
  // Markdown form: stars and dots in the log's own text are escaped, so *sales* keeps its stars
  // instead of turning italic.
  QCOMPARE(ws.get_activity_text(true),
           QStringLiteral("- `2024-03-01 09:30:05` **ann**: Loaded \\*sales\\*\\.csv\n- *ERROR* Could not run step"));
}

QTEST_GUILESS_MAIN(TestWorksheet)
#include "tst_worksheet.moc"
