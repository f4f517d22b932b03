// The Predict command of a worksheet: the step built for each model location (parameters in order, addresses
// cleaned or kept, compression by row count, the model's column names), the access token kept out of names and
// the activity log, the time-series horizon, sample growth and chart; the experiment pages and the worker's
// models page; the end of a spreadsheet model download.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

#include "common/ws_tab_driver.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_cloud_node.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/download_files_thread.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

// Drives one worksheet tab through its model commands and checks the results where they surface:
// steps caught by an observer, page requests from the signal hub, message box texts, the activity
// log and queued charts. The static forwarders below reach the command methods so that a test can
// hand over a filled-in choice without opening a dialog. The tab on people.csv is opened once and
// shared, so init empties the recorders before each data row, cleanup waits for the tab to settle,
// and tests that change worksheet state put it back with a scope guard. Tests of experiment pages
// build their own short-lived tab with a worker attached.
struct WSTabModelTestAccess {
  // Enters at the point where the dialog reports OK, so everything after the user's choice runs:
  // the name question, the step and its hand-over to the pipeline.
  static void predict_ok(WSTab& tab, const PredictChoice& c) { tab.model_commands()._on_predict_dialog_ok(c); }
  // Changes more than its arguments show: it adds the horizon to the step passed by reference, may
  // raise the worksheet's sample size and may queue a chart on the tab. It returns false for a
  // horizon of 0 and then does none of this.
  static bool ts_extra(WSTab& tab, int horizon, const std::optional<QString>& model_name, Step& step, bool visualize,
                       const std::optional<QString>& date_col, const std::optional<QString>& target_col,
                       const std::optional<QString>& new_col) {
    return tab.model_commands()._predict_time_series_extra_steps(horizon, model_name, step, visualize, date_col,
                                                                 target_col, new_col);
  }
  static bool columns_match(const QStringList& model, const QStringList& selected) {
    return WSModelCommands::_model_column_matches_selected_columns(model, selected);
  }
  static QString exp_view_url(const std::optional<QString>& id, const std::optional<QString>& run) {
    return WSModelCommands::_get_mlflow_exp_view_url(id, run);
  }
  static void view_experiment(WSTab& tab, const ModelConfig& conf) {
    tab.model_commands()._view_experiment_result(conf);
  }
  static void open_mlflow_ui(WSTab& tab) { tab.model_commands()._open_mlflow_ui(); }
  // Gives an empty optional when the key is not found, which includes a tab whose services were
  // never listed.
  static std::optional<ExperimentService> service(const WSTab& tab, const QString& key) {
    return tab.model_commands()._get_experiment_service(key);
  }
  static void download_finished(WSTab& tab, DownloadFilesThread* job) {
    tab.model_commands()._xl_model_download_finished(job);
  }
  // The queue belongs to the tab and outlives a test, which is why the tests can read it after a
  // command returns and init has to empty it.
  static QList<FutureAction> future_actions(const WSTab& tab) { return WSTabTestAccess::future_actions(tab); }
  static void clear_future_actions(WSTab& tab) { WSTabTestAccess::clear_future_actions(tab); }
};

namespace {

// Keeps the order in which the step holds its parameters, so comparing the result with an expected
// list checks the order as well as the set of keys.
QStringList keys_of(const Step& step) {
  QStringList out;
  for (const auto& [key, value] : step.step_params) out << to_string(key);
  return out;
}

// A page request as the signal hub carries it.
struct PageRequest {
  QString svc, tab_name;
  // Only whether a region came with the request; the region itself is dropped.
  bool has_region = false;
  // Kept as the pointer that was sent, so a test can check that the request names the very same
  // worker object.
  std::shared_ptr<CloudNode> node;
  QString service_url, suffix, tool_tip;
  // In seconds: 5 for a page that needs time to be filled, 0 otherwise.
  int delay = 0;
};

}  // namespace

class TestWSTabPredict : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  QString dir;
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  WSTab* tab = nullptr;  // people.csv: date, sales, region
  QList<Step> steps;     // handed to the step pipeline
  QList<PageRequest> pages;
  // Kept so that cleanupTestCase can cut the connection; its lambda writes into this object.
  QMetaObject::Connection page_connection;

  // A complete choice that tests alter field by field. Selected features and model features are
  // equal, so no model column list is added. The shared worksheet is local, so the pipeline
  // refuses the resulting worker step, but only after the observer has seen it.
  static PredictChoice worker_choice() {
    PredictChoice c;
    c.is_cloud_worker_location = true;
    c.selected_features = {"sales", "region"};
    c.features_list = {"sales", "region"};
    c.problem_type = "classification";
    c.new_column_name = "predicted x";
    c.model_path = "/home/ubuntu/models/m/1/model.json";
    return c;
  }

  // The log is not emptied between tests, so a test takes this count first and compares with it
  // afterwards.
  int activity_count() const { return tab->wsm()->ws()->activity_log_list().size(); }

 private slots:
  // Runs once for the whole class. The fakes are in place and report an active connection before
  // the window starts and the file is opened.
  void initTestCase() {
    tavrix_test::fast_simulation();
    // Swallows the starter's console lines so they do not mix with the test output.
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    // Predict stops silently when this reports false, so it has to be true for the tests that
    // expect a step or a question.
    fakes.on.verify_wn_is_active = [] { return true; };
    dir = tavrix_test::temp_dir(QStringLiteral("ws_predict"));
    QVERIFY(ws_fixture::start_window(starter, win));
    tab = ws_fixture::open_file(
        *win, tavrix_test::write_file(dir, "people.csv", "date,sales,region\n2024-01-01,3,n\n2024-01-02,4,s\n"));
    QVERIFY(tab);
    // Copies each step as it is handed over, before the pipeline decides on it. A refused step is
    // therefore still counted, and tests can inspect it without a worker.
    WSModelCommands::predict_step_observer_for_tests = [this](const Step& s) { steps << s; };
    // Records the request in place of a real page, reducing the region to a yes or no.
    page_connection = connect_to_on_open_ext_svc_web_page(
        *session_state_glbl().signal_hub,
        [this](QString svc, QString name, SignalRegistry::K8sRegionPtr region, SignalRegistry::CloudNodePtr node,
               QString url, QString suffix, QString tip,
               int delay) { pages << PageRequest{svc, name, region != nullptr, node, url, suffix, tip, delay}; });
  }
  void cleanupTestCase() {
    // Both hooks capture this object, so they are removed before the window closes and nothing
    // emitted during closing can reach them.
    QObject::disconnect(page_connection);
    WSModelCommands::predict_step_observer_for_tests = nullptr;
    ws_fixture::close_window(starter, win);
  }
  void init() {
    boxes.clear();
    // Unused replies are dropped as well as the recorded texts; a reply left over from one row
    // would otherwise answer the first box of the next.
    boxes.answers.clear();
    steps.clear();
    pages.clear();
    // Charts queued by an earlier row stay on the shared tab and would spoil the tests that count
    // them.
    WSTabModelTestAccess::clear_future_actions(*tab);
  }
  // A run can go on after the test function returns. Waiting here keeps its late boxes and log
  // entries out of the next row.
  void cleanup() { QVERIFY(ws_fixture::settle(*win, tab)); }

  // ---- the step per location

  void predict_step_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("model_path");
    QTest::addColumn<QString>("new_col");
    // Set on the worksheet for the row; it decides whether an API step asks for compression.
    QTest::addColumn<qint64>("row_count");
    // The columns the model knows, as opposed to the ones the user selected next to it.
    QTest::addColumn<QStringList>("features_list");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("sent_address");  // MLflow URI or model file, as sent
    QTest::addColumn<QString>("sent_new_col");

    const QStringList ab{"sales", "region"};
    // The expected keys are in sending order. The three lists differ by location: only the API
    // list carries the token and batch size, and it has no problem type.
    const QStringList mlflow_keys{"NODE_MODEL_MLFLOW_MODEL_URI", "NEW_COLUMN_NAME", "COLUMN_LIST",
                                  "MODEL_PROBLEM_TYPE"};
    const QStringList worker_keys{"MODEL_CONF_FILE", "NEW_COLUMN_NAME", "COLUMN_LIST", "MODEL_PROBLEM_TYPE"};
    const QStringList api_keys{"PREDICT_API_URL", "PREDICT_API_MODEL_ID",   "PREDICT_API_TOKEN",
                               "COLUMN_LIST",     "PREDICT_API_BATCH_SIZE", "NEW_COLUMN_NAME"};
    // The address goes in as blank, double quote, single quote, address, single quote, double
    // quote, two blanks, and comes out as the bare runs:/abc/model. The default name "prediction"
    // belongs to this location; the worker and API rows with an empty name send it empty.
    QTest::newRow("mlflow: quotes and blanks removed, empty name is prediction")
        << "mlflow"
        << " \"'runs:/abc/model'\"  "
        << "" << qint64(2) << ab << ab << mlflow_keys << "runs:/abc/model"
        << "prediction";
    // The blanks around the path must survive, because a worker path is passed on untouched,
    // unlike the MLflow address above.
    QTest::newRow("worker: path as typed, empty name kept")
        << "worker"
        << " /home/ubuntu/models/m/1/model.json "
        << "" << qint64(2) << ab << ab << worker_keys << " /home/ubuntu/models/m/1/model.json "
        << "";
    // The row count equals the limit and still goes uncompressed, so compression starts above the
    // limit and not at it.
    QTest::newRow("api: 10,000 rows uncompressed")
        << "api"
        << ""
        << "p" << qint64(CoreDef::DO_NOT_COMPRESS_IF_ROW_COUNT_LESS_THAN) << ab << ab << api_keys << ""
        << "p";
    // One row above the limit adds COMPRESSION_ALGO at the very end, after the new column name.
    QTest::newRow("api: 10,001 rows compressed") << "api"
                                                 << ""
                                                 << "" << qint64(CoreDef::DO_NOT_COMPRESS_IF_ROW_COUNT_LESS_THAN + 1)
                                                 << ab << ab << (api_keys + QStringList{"COMPRESSION_ALGO"}) << ""
                                                 << "";
    // The model has region, sales and the user chose sales, region. Order does not count in the
    // comparison, so the lists match and the model's names are not sent.
    QTest::newRow("same names in another order: no model columns")
        << "worker"
        << "m.json"
        << "p" << qint64(2) << QStringList{"region", "sales"} << ab << worker_keys << "m.json"
        << "p";
    // Both lists have two names, but amount is not among the selected ones, so the step carries
    // COLUMN_LIST sales, region and MODEL_COLUMN_LIST sales, amount.
    QTest::newRow("one name differs: model columns sent")
        << "worker"
        << "m.json"
        << "p" << qint64(2) << QStringList{"sales", "amount"} << ab << (worker_keys + QStringList{"MODEL_COLUMN_LIST"})
        << "m.json"
        << "p";
    // Each selected name is found in the model, yet region is left without a partner. A check in
    // one direction only would call this a match and leave out the model's names.
    QTest::newRow("a repeated column is no match: model columns sent")
        << "worker"
        << "m.json"
        << "p" << qint64(2) << ab << QStringList{"sales", "sales"} << (worker_keys + QStringList{"MODEL_COLUMN_LIST"})
        << "m.json"
        << "p";
    // One model column against two selected ones is a mismatch too, but the model's names are sent
    // only when both lists have the same length.
    QTest::newRow("different count: no model columns")
        << "worker"
        << "m.json"
        << "p" << qint64(2) << QStringList{"sales"} << ab << worker_keys << "m.json"
        << "p";
  }
  void predict_step() {
    QFETCH(QString, location);
    QFETCH(QString, model_path);
    QFETCH(QString, new_col);
    QFETCH(qint64, row_count);
    QFETCH(QStringList, features_list);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, keys);
    QFETCH(QString, sent_address);
    QFETCH(QString, sent_new_col);
    const qint64 rows_before = tab->wsm()->ws()->row_count();
    // The guard is set before the count is changed and also runs when a QCOMPARE leaves the
    // function early, so the shared worksheet does not keep a made-up row count.
    const auto restore = qScopeGuard([&] { tab->wsm()->ws()->set_row_count(rows_before); });
    // Changes the recorded count only; the file still has its two rows.
    tab->wsm()->ws()->set_row_count(row_count);
    PredictChoice c;
    // Exactly one of the three location flags is true for each row of the table.
    c.is_mlflow_location = location == "mlflow";
    c.is_cloud_worker_location = location == "worker";
    c.is_api_location = location == "api";
    c.model_path = model_path;
    c.new_column_name = new_col;
    c.features_list = features_list;
    c.selected_features = selected;
    c.problem_type = "classification";
    // Filled in for all locations on purpose: the key comparison below then also shows that the
    // API fields do not leak into MLflow and worker steps.
    c.predict_api_url = "http://127.0.0.1:9/models/m/1";
    c.predict_api_model_id = 7;
    c.predict_api_token = "tok-secret";
    WSTabModelTestAccess::predict_ok(*tab, c);
    // Has to pass before first() is called, since that needs a non-empty list.
    QCOMPARE(steps.size(), 1);
    const Step& s = steps.first();
    QCOMPARE(s.step_type, location == "api" ? StepType::PREDICT_API : StepType::NODE_PREDICT);
    QCOMPARE(keys_of(s), keys);
    QCOMPARE(s.step_params.value(StepParam::NEW_COLUMN_NAME).toString(), sent_new_col);
    // The selected columns keep the user's order, even where the model lists them differently.
    QCOMPARE(s.step_params.value(StepParam::COLUMN_LIST).toStringList(), selected);
    if (location == "mlflow")
      QCOMPARE(s.step_params.value(StepParam::NODE_MODEL_MLFLOW_MODEL_URI).toString(), sent_address);
    if (location == "worker") QCOMPARE(s.step_params.value(StepParam::MODEL_CONF_FILE).toString(), sent_address);
    if (location == "api") {
      QCOMPARE(s.step_params.value(StepParam::PREDICT_API_BATCH_SIZE).toInt(), CoreDef::DEFAULT_BATCH_SIZE);
      // The step needs the real token to call the service, so here it must arrive unmasked.
      QCOMPARE(s.step_params.value(StepParam::PREDICT_API_TOKEN).toString(), QString("tok-secret"));
    }
    // Whether the key should be present was settled by the key list above; here only its value is
    // checked.
    if (s.step_params.contains(StepParam::COMPRESSION_ALGO))
      QCOMPARE(s.step_params.value(StepParam::COMPRESSION_ALGO).toString(), QString("lz4"));
    if (s.step_params.contains(StepParam::MODEL_COLUMN_LIST))
      QCOMPARE(s.step_params.value(StepParam::MODEL_COLUMN_LIST).toStringList(), features_list);
  }

  // A prediction named like a worksheet column (an input or not) replaces it only when the user agrees.
  void prediction_named_like_a_column_asks_data() {
    QTest::addColumn<QString>("new_col");
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("runs");
    // sales is one of the selected features, so the question speaks of an input of the model.
    // After No, no step may be built.
    QTest::newRow("an input, No") << "sales" << int(QMessageBox::No) << "'sales' is an input of the model" << false;
    QTest::newRow("an input, Yes") << "sales" << int(QMessageBox::Yes) << "'sales' is an input of the model" << true;
    // date is in the worksheet but not among the model's features, so the wording differs while
    // the rule stays the same.
    QTest::newRow("another column, No") << "date" << int(QMessageBox::No) << "'date' is a column of the worksheet"
                                        << false;
    QTest::newRow("a new name") << "predicted x" << -1 << "" << true;
    // Names are compared with case: Sales does not collide with the column sales and is used
    // without asking.
    QTest::newRow("names differ in case") << "Sales" << -1 << "" << true;
  }
  void prediction_named_like_a_column_asks() {
    QFETCH(QString, new_col);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(bool, runs);
    PredictChoice c = worker_choice();
    c.new_column_name = new_col;
    // A reply is queued only where a question is expected, so it cannot answer some other box.
    if (answer >= 0) boxes.answers << QMessageBox::StandardButton(answer);
    WSTabModelTestAccess::predict_ok(*tab, c);
    if (answer >= 0) {
      QVERIFY(!boxes.texts().isEmpty());
      // Only the first box is examined, because after Yes the pipeline adds its own box refusing
      // the worker step.
      QVERIFY2(boxes.texts().first().contains(asked), qPrintable(boxes.texts().first()));
    } else {
      // The list need not be empty here: the refusal of the worker step may be in it. What must
      // not come first is the question about replacing a column.
      QVERIFY(boxes.texts().isEmpty() || !boxes.texts().first().contains("replace"));
    }
    // Counts steps handed over, not steps run; an agreed name gives 1 although the local worksheet
    // then refuses the step.
    QCOMPARE(steps.size(), runs ? 1 : 0);
  }

  void column_match_data() {
    QTest::addColumn<QStringList>("model");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("match");
    QTest::newRow("same order") << QStringList{"a", "b"} << QStringList{"a", "b"} << true;
    QTest::newRow("other order") << QStringList{"b", "a"} << QStringList{"a", "b"} << true;
    // Here b has no partner among the selected names, and in the next row the repeated name is on
    // the model's side, so together they cover both directions.
    QTest::newRow("repeated selected") << QStringList{"a", "b"} << QStringList{"a", "a"} << false;
    QTest::newRow("repeated in model") << QStringList{"a", "a"} << QStringList{"a", "b"} << false;
    // Two empty lists count as equal, so a step without features gets no model column list.
    QTest::newRow("both empty") << QStringList{} << QStringList{} << true;
    QTest::newRow("one differs") << QStringList{"a", "c"} << QStringList{"a", "b"} << false;
  }
  void column_match() {
    QFETCH(QStringList, model);
    QFETCH(QStringList, selected);
    QFETCH(bool, match);
    QCOMPARE(WSTabModelTestAccess::columns_match(model, selected), match);
  }

  // The model service's token stays in the parameters; the step's name and the activity log never show it,
  // and no success line is written before the run has an outcome.
  void token_and_activity() {
    // Marks where this test's own log entries begin.
    const int before = activity_count();
    PredictChoice c;
    c.is_api_location = true;
    c.selected_features = {"sales"};
    c.features_list = {"sales"};
    c.new_column_name = "p";
    // A loopback address with no model service behind it, so the run gets as far as the request
    // and then fails.
    c.predict_api_url = "http://127.0.0.1:9/models/m/1";
    c.predict_api_model_id = 7;
    c.predict_api_token = "tok-very-secret";
    WSTabModelTestAccess::predict_ok(*tab, c);
    QCOMPARE(steps.size(), 1);
    QVERIFY(!steps.first().get_friendly_name().contains("tok-very-secret"));
    // The run's outcome is written later, so the log may only be read once the tab has settled;
    // earlier, the checks could pass on entries not yet written.
    QVERIFY(ws_fixture::settle(*win, tab));
    const QList<ActivityLog> log = tab->wsm()->ws()->activity_log_list();
    // The token is searched for in the whole log, whereas the success check starts at the first
    // new entry, since earlier entries may rightly report success.
    for (const ActivityLog& entry : log)
      QVERIFY2(!entry.activity_text.contains("tok-very-secret"), qPrintable(entry.activity_text));
    // The prediction could not reach its service: whatever the run wrote, no success line stands for it.
    for (qsizetype i = before; i < log.size(); ++i) QVERIFY(log[i].activity_state != ActivityState::SUCCESS);
    // The failure is also told to the user, so the boxes are searched for the token as well.
    for (const QString& t : boxes.texts()) QVERIFY(!t.contains("tok-very-secret"));
  }

  // A step the pipeline refuses (a worker step on a local worksheet) leaves no activity line and no chart.
  void refused_step_leaves_nothing() {
    const int before = activity_count();
    PredictChoice c = worker_choice();
    // Horizon, target column and the chart wish are all set, so a chart would be due if the step
    // were accepted; an empty queue afterwards is then a real result.
    c.problem_type = "time_series";
    c.selected_features = {"date"};
    c.features_list = {"date"};
    c.future_horizon = 3;
    c.visualize = true;
    c.target_column = "sales";
    WSTabModelTestAccess::predict_ok(*tab, c);
    // The step was built and handed over; the refusal comes from the pipeline, as the box below
    // shows.
    QCOMPARE(steps.size(), 1);
    QVERIFY(boxes.texts().join("|").contains("can only run on a Cloud Worker"));
    QCOMPARE(activity_count(), before);
    QVERIFY(WSTabModelTestAccess::future_actions(*tab).isEmpty());
  }

  void dialog_answers_that_stop_data() {
    QTest::addColumn<bool>("open_mlflow_ui");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    // The choice asks for the MLflow page while the shared tab has no worker, so a message appears
    // instead of a page.
    QTest::newRow("experiment service asked for, no worker") << true << "" << WSModelCommands::NEEDS_CLOUD_WORKER_MSG;
    QTest::newRow("date column missing")
        << false
        << "Could not find day date column in the data set. Please rename an existing date column or add a "
           "new one to forecast."
        << "Could not find day date column in the data set.";
  }
  void dialog_answers_that_stop() {
    QFETCH(bool, open_mlflow_ui);
    QFETCH(QString, error);
    QFETCH(QString, shown);
    const int before = activity_count();
    PredictChoice c = worker_choice();
    c.open_mlflow_ui = open_mlflow_ui;
    // Left unset for the row without an error, so that row is stopped by the missing worker and by
    // nothing else.
    if (!error.isEmpty()) c.error = error;
    WSTabModelTestAccess::predict_ok(*tab, c);
    // Both answers end the command before a step exists, with one box, no page and no log line.
    QVERIFY(steps.isEmpty());
    QVERIFY(pages.isEmpty());
    QCOMPARE(activity_count(), before);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(shown), qPrintable(boxes.texts().first()));
  }

  // Without a worker and without a Kubernetes service the command only offers the upload; No changes nothing.
  void predict_command_without_worker() {
    int dialogs = 0;
    // Stands in for the real dialogs and counts how often the predict dialog would open. It holds
    // a pointer to the counter because a local class cannot use the function's local variables.
    struct CountingDialogs : WSModelFollowUpDialogs {
      int* n;
      void predict(QWidget*, const std::shared_ptr<WorksheetManager>&, int, const QStringList&,
                   const std::function<void(const PredictChoice&)>&) override {
        ++*n;
      }
    } counting;
    counting.n = &dialogs;
    WSModelFollowUpDialogs::install(&counting);
    // Declared after the counting object and so destroyed before it: the installed pointer is
    // cleared while the object on the stack still exists.
    const auto restore = qScopeGuard([] { WSModelFollowUpDialogs::install(nullptr); });
    boxes.answers << QMessageBox::No;
    tab->on_predict();
    // Compares the whole list, so the upload question must be the one and only box.
    QCOMPARE(boxes.texts(), QStringList{WSTab::UPLOAD_QUESTION});
    QCOMPARE(dialogs, 0);
    // Offline: not even the question.
    boxes.clear();
    fakes.on.verify_wn_is_active = [] { return false; };
    tab->on_predict();
    // Set back before the checks, because a failed check leaves the function and the later tests
    // would otherwise run offline.
    fakes.on.verify_wn_is_active = [] { return true; };
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(dialogs, 0);
    QVERIFY(steps.isEmpty());
  }

  // ---- time series

  void sample_growth_data() {
    QTest::addColumn<std::optional<qint64>>("sample_before");
    QTest::addColumn<int>("horizon");
    QTest::addColumn<std::optional<qint64>>("after_one");
    QTest::addColumn<std::optional<qint64>>("after_two");
    // Each call adds the horizon once: 1000 + 12 = 1012, then 1012 + 12 = 1024.
    QTest::newRow("1000, 12 twice") << std::optional<qint64>(1000) << 12 << std::optional<qint64>(1012)
                                    << std::optional<qint64>(1024);
    // A sample size of 0 stays 0 and does not become 12; in the next row an unset one stays unset.
    QTest::newRow("0 kept") << std::optional<qint64>(0) << 12 << std::optional<qint64>(0) << std::optional<qint64>(0);
    QTest::newRow("none kept") << std::optional<qint64>() << 12 << std::optional<qint64>() << std::optional<qint64>();
    // The horizon is checked before the sample size is touched, so 1000 is still 1000 after two
    // refused calls.
    QTest::newRow("horizon 0 refused first")
        << std::optional<qint64>(1000) << 0 << std::optional<qint64>(1000) << std::optional<qint64>(1000);
  }
  void sample_growth() {
    QFETCH(std::optional<qint64>, sample_before);
    QFETCH(int, horizon);
    QFETCH(std::optional<qint64>, after_one);
    QFETCH(std::optional<qint64>, after_two);
    // A reference into the shared worksheet's live settings, so the old value is saved and
    // restored by the guard.
    SamplingSettings& settings = tab->wsm()->ws()->sampling_settings();
    const std::optional<qint64> saved = settings.sample_size_app;
    const auto restore = qScopeGuard([&] { settings.sample_size_app = saved; });
    settings.sample_size_app = sample_before;
    Step step(StepType::NODE_PREDICT, {{StepParam::MODEL_CONF_FILE, "m.json"}});
    const bool ok = WSTabModelTestAccess::ts_extra(*tab, horizon, "Sales", step, true, "date", "sales", "p");
    QCOMPARE(ok, horizon > 0);
    QCOMPARE(settings.sample_size_app, after_one);
    // Repeats the call on the same step, this time without a chart, to show that the sample grows
    // again while the chart queue does not.
    WSTabModelTestAccess::ts_extra(*tab, horizon, "Sales", step, false, "date", "sales", "p");
    QCOMPARE(settings.sample_size_app, after_two);
    if (horizon > 0) {
      QCOMPARE(keys_of(step).last(), QString("MODEL_FORECAST_HORIZON"));
      // The second call replaces the horizon: after 12 twice the step says 12 and not 24.
      QCOMPARE(step.step_params.value(StepParam::MODEL_FORECAST_HORIZON).toInt(), horizon);
      QCOMPARE(WSTabModelTestAccess::future_actions(*tab).size(), 1);  // the first call only asked for a chart
    } else {
      // Refused before anything changed: no horizon, no chart, the error shown.
      QCOMPARE(keys_of(step), QStringList{"MODEL_CONF_FILE"});
      QVERIFY(WSTabModelTestAccess::future_actions(*tab).isEmpty());
      // One box for each of the two refused calls.
      QCOMPARE(boxes.texts().size(), 2);
      QCOMPARE(boxes.texts().first(), WSModelCommands::FUTURE_HORIZON_REQUIRED_MSG);
    }
  }

  void chart_data() {
    QTest::addColumn<QString>("model_name");
    QTest::addColumn<QString>("new_col");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("has_layers");
    // The word is looked for without regard to case, so FORECAST is enough and no second Forecast
    // is added.
    QTest::newRow("name with forecast kept") << "Daily FORECAST model"
                                             << "p"
                                             << "Daily FORECAST model" << true;
    QTest::newRow("other name gets Forecast") << "Sales"
                                              << "p"
                                              << "Sales Forecast" << true;
    // An empty name falls back on the tab's title with a lower-case "forecast"; "people" stands
    // for that title until the test puts in the real one.
    QTest::newRow("no name: tab title") << ""
                                        << "p"
                                        << "people forecast" << true;
    // Without a column name there is nothing to plot the prediction from, so the chart is queued
    // with its title but without layers.
    QTest::newRow("empty new column: title only") << "Sales"
                                                  << ""
                                                  << "Sales Forecast" << false;
  }
  void chart() {
    QFETCH(QString, model_name);
    QFETCH(QString, new_col);
    QFETCH(QString, title);
    QFETCH(bool, has_layers);
    Step step(StepType::PREDICT_API, {});
    QVERIFY(WSTabModelTestAccess::ts_extra(*tab, 2, model_name, step, true, "date", "sales", new_col));
    const QList<FutureAction> actions = WSTabModelTestAccess::future_actions(*tab);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first().future_action_type, FutureActionType::VISUALIZE_PLOT);
    // If the action carried no parameters, the empty map makes the title check fail instead of
    // reading an absent value.
    const QVariantMap params = actions.first().extra_params.value_or(QVariantMap());
    // Replaces "people" in the fetched title by the tab's name; titles without that word stay as
    // they are.
    QCOMPARE(params.value("graph_title").toString(), title.replace("people", tab->tab_name()));
    QCOMPARE(params.contains("layer_struct"), has_layers);
    if (has_layers) {
      const QVariantList layers = params.value("layer_struct").toList();
      QCOMPARE(layers.size(), 2);
      // The first layer draws the known values of the target column, the second draws the new
      // column over the same date column. Entries 1 and 2 of a layer are its x and y pairs.
      QCOMPARE(layers[0].toList()[2].toStringList(), (QStringList{"y", "sales"}));
      QCOMPARE(layers[1].toList()[1].toStringList(), (QStringList{"x", "date"}));
      QCOMPARE(layers[1].toList()[2].toStringList(), (QStringList{"y", new_col}));
    }
  }

  // A time-series prediction from the dialog: its date column alone, the horizon last, whatever the location.
  void time_series_from_dialog() {
    PredictChoice c;
    c.is_api_location = true;
    c.problem_type = "time_series";
    c.selected_features = {"date"};
    c.features_list = {"date"};
    c.future_horizon = 12;
    c.new_column_name = "predicted sales";
    c.predict_api_url = "http://127.0.0.1:9/m";
    WSTabModelTestAccess::predict_ok(*tab, c);
    QCOMPARE(steps.size(), 1);
    // The horizon is added after the keys of the location, so for an API step too it comes last.
    QCOMPARE(keys_of(steps.first()).last(), QString("MODEL_FORECAST_HORIZON"));
    QCOMPARE(steps.first().step_params.value(StepParam::MODEL_FORECAST_HORIZON).toInt(), 12);
  }

  // ---- experiment pages

  void exp_view_url_data() {
    QTest::addColumn<std::optional<QString>>("exp_id");
    QTest::addColumn<std::optional<QString>>("run");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // %60 is an encoded backtick, the quoting put around metric names in the page's column list.
    // This is the end of the address when no run is to be expanded.
    const QString columns_end = "metrics.%60RMSLE%60,metrics.%60TT%60";
    // Without an experiment id there is no page to show, so the address is empty although a run is
    // given.
    QTest::newRow("id none") << std::optional<QString>() << std::optional<QString>("r1") << ""
                             << "";
    QTest::newRow("12 without run") << std::optional<QString>("12") << std::optional<QString>() << "#/experiments/12?"
                                    << columns_end;
    // An empty run name is treated like a missing one and leaves no empty expansion at the end.
    QTest::newRow("12 with empty run") << std::optional<QString>("12") << std::optional<QString>("")
                                       << "#/experiments/12?" << columns_end;
    // The run is appended after the last column, giving &runsExpanded[ab9]=true.
    QTest::newRow("12 with run") << std::optional<QString>("12") << std::optional<QString>("ab9") << "#/experiments/12?"
                                 << columns_end + "&runsExpanded[ab9]=true";
  }
  void exp_view_url() {
    QFETCH(std::optional<QString>, exp_id);
    QFETCH(std::optional<QString>, run);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const QString url = WSTabModelTestAccess::exp_view_url(exp_id, run);
    // Leaves early because the checks below describe a full address, which does not exist without
    // an id.
    if (!exp_id) {
      QCOMPARE(url, QString());
      return;
    }
    QVERIFY2(url.startsWith(start), qPrintable(url));
    QVERIFY2(url.endsWith(end), qPrintable(url));
    // The fixed middle part, the same with and without a run: newest runs first, limited to the
    // last seven days.
    QVERIFY(
        url.contains("?searchFilter=&orderByKey=attributes.start_time&orderByAsc=false&startTime=LAST_7_DAYS"
                     "&selectedColumns=attributes.%60User%60,metrics.%60MAE%60,"));
  }

  void experiment_page_data() {
    QTest::addColumn<bool>("k8s_worker");
    QTest::addColumn<QString>("service_key");
    QTest::addColumn<bool>("explain");
    QTest::addColumn<std::optional<double>>("feature_selection");
    QTest::addColumn<QString>("tab_name");
    QTest::addColumn<QString>("service_url");
    QTest::addColumn<QString>("tool_tip");
    QTest::addColumn<bool>("has_region");
    QTest::addColumn<int>("delay");
    const std::optional<double> off;
    QTest::newRow("worker's own service") << false << "" << false << off << "Worker-3 MLflow"
                                          << ""
                                          << "MLflow on Cloud Worker Worker-3" << false << 0;
    // Explanations are still being written when the page opens, so it is asked to wait.
    QTest::newRow("explanations delay 5 s") << false << "" << true << off << "Worker-3 MLflow"
                                            << ""
                                            << "MLflow on Cloud Worker Worker-3" << false << 5;
    // What counts is that a percentage is set, not its size: 0 delays the page just as another
    // value would, and only an unset one gives 0 seconds.
    QTest::newRow("feature selection 0 delays 5 s")
        << false << "" << false << std::optional<double>(0) << "Worker-3 MLflow"
        << ""
        << "MLflow on Cloud Worker Worker-3" << false << 5;
    QTest::newRow("k8s worker without key: own service, region passed")
        << true << "" << false << off << "Worker-3 MLflow"
        << ""
        << "MLflow on Cloud Worker Worker-3" << true << 0;
    // Two services share the key svc1; the earlier entry, Central, is taken and Second is ignored.
    QTest::newRow("central service: the first of that key") << true << "svc1" << false << off << "Central"
                                                            << "https://mlflow.example"
                                                            << "Central service on k8s-east" << true << 0;
    // An unknown key does not fall back on the worker's own service, since the results would not
    // be found there.
    QTest::newRow("service missing: told, no page") << true << "gone" << false << off << ""
                                                    << ""
                                                    << "" << true << 0;
  }
  void experiment_page() {
    QFETCH(bool, k8s_worker);
    QFETCH(QString, service_key);
    QFETCH(bool, explain);
    QFETCH(std::optional<double>, feature_selection);
    QFETCH(QString, tab_name);
    QFETCH(QString, service_url);
    QFETCH(QString, tool_tip);
    QFETCH(bool, has_region);
    QFETCH(int, delay);
    CloudNodeData data;
    data.name = "Worker-3";
    // The region is set for both kinds of worker, yet only the Kubernetes worker passes it on with
    // the request; the plain worker's rows expect none.
    data.region =
        std::make_shared<K8sRegion>(std::make_shared<K8sConfig>("http://127.0.0.1:9", "u@example.com"), "k8s-east");
    std::shared_ptr<CloudNode> node =
        k8s_worker ? std::make_shared<K8sCloudNode>(data) : std::make_shared<CloudNode>(data);
    // Built apart from the window, because the shared tab has no worker and these pages need one.
    WSTab page_tab(990, "pages", std::make_shared<LocalFileConnConf>(dir + "/people.csv"), node);
    // Fills the list by hand, so the lookup needs no service to fetch it from.
    page_tab.model_commands().experiment_services = QList<ExperimentService>{
        {"svc1", "Central", "https://mlflow.example"}, {"svc1", "Second", "https://other.example"}};
    ModelConfig conf;
    conf.log_exp_id = "12";
    conf.log_experiment_service_key = service_key;
    conf.explain = explain;
    conf.feature_selection_percent = feature_selection;
    WSTabModelTestAccess::view_experiment(page_tab, conf);
    // An empty tab name marks the row where the service is missing; its remaining columns are not
    // read.
    if (tab_name.isEmpty()) {
      QVERIFY(pages.isEmpty());
      QCOMPARE(boxes.texts().size(), 1);
      QVERIFY2(boxes.texts().first().contains(
                   "Could not locate experiment service gone. The experiment result cannot be displayed."),
               qPrintable(boxes.texts().first()));
      return;
    }
    QCOMPARE(pages.size(), 1);
    const PageRequest& p = pages.first();
    // The kind is mlflow for a central service as well; only the service address tells the two
    // apart.
    QCOMPARE(p.svc, QString("mlflow"));
    QCOMPARE(p.tab_name, tab_name);
    QCOMPARE(p.service_url, service_url);
    QCOMPARE(p.tool_tip, tool_tip);
    QCOMPARE(p.has_region, has_region);
    QCOMPARE(p.delay, delay);
    // The request names the tab's worker even when the page belongs to a central service.
    QCOMPARE(p.node, node);
    QVERIFY(p.suffix.startsWith("#/experiments/12?"));
  }

  void models_page_and_lookup() {
    CloudNodeData data;
    data.name = "Worker-3";
    auto node = std::make_shared<CloudNode>(data);
    WSTab page_tab(991, "pages", std::make_shared<LocalFileConnConf>(dir + "/people.csv"), node);
    // This tab's service list was not filled, so the lookup must give nothing rather than an
    // entry.
    QVERIFY(!WSTabModelTestAccess::service(page_tab, "svc1"));  // never listed
    WSTabModelTestAccess::open_mlflow_ui(page_tab);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first().tab_name, QString("Worker-3 MLflow"));
    // Leads to the list of models and not to an experiment, so neither an id nor a waiting time is
    // involved.
    QCOMPARE(pages.first().suffix, QString("#/models"));
    QCOMPARE(pages.first().tool_tip, QString("MLflow UI on Worker-3"));
    QVERIFY(!pages.first().has_region);
    QCOMPARE(pages.first().delay, 0);
  }

  // ---- the end of a spreadsheet model download

  void download_end_data() {
    QTest::addColumn<bool>("job_ok");
    QTest::addColumn<bool>("dest_exists");
    // Replies are given in the order the boxes ask, so a row with two questions needs two entries.
    QTest::addColumn<QList<QMessageBox::StandardButton>>("replies");
    QTest::addColumn<QString>("dest_content");  // "" : no file there
    QTest::addColumn<bool>("download_left");
    QTest::addColumn<QStringList>("shown");  // starts of the boxes' texts
    using B = QList<QMessageBox::StandardButton>;
    // The target folders do not exist yet and are made on the way. The single reply answers the
    // offer to open the exported file.
    QTest::newRow("folders made, No to opening")
        << true << false << B{QMessageBox::No} << "new model" << false << QStringList{"Model export to model.xlsx"};
    // Yes allows the replacement and No declines opening the file afterwards.
    QTest::newRow("existing file replaced after Yes")
        << true << true << B{QMessageBox::Yes, QMessageBox::No} << "new model" << false
        << QStringList{"DEST already exists.", "Model export to model.xlsx"};
    // After No the user's file is untouched and the download stays where it is, with a box saying
    // where, so neither copy is lost.
    QTest::newRow("existing file kept on No")
        << true << true << B{QMessageBox::No} << "user's own" << true
        << QStringList{"DEST already exists.", "The downloaded model was kept at "};
    // No question is asked and nothing is moved, but the running flag must still be cleared, or it
    // would go on reporting a download.
    QTest::newRow("failed download clears the flag")
        << false << false << B{} << "" << true << QStringList{"Could not download Excel model m.xlsx"};
  }
  void download_end() {
    QFETCH(bool, job_ok);
    QFETCH(bool, dest_exists);
    QFETCH(QList<QMessageBox::StandardButton>, replies);
    QFETCH(QString, dest_content);
    QFETCH(bool, download_left);
    QFETCH(QStringList, shown);
    const QString client_dir = tavrix_test::temp_dir("ws_predict_dl");
    // Plays the part of the finished download, which the handler expects under this file name.
    tavrix_test::write_file(client_dir, CoreDef::XL_MODEL_FILE_NAME, "new model");
    // The folders a/b are deliberately not made here; only the rows with an existing file create
    // them.
    const QString dest_dir = tavrix_test::temp_dir("ws_predict_dest") + "/a/b";
    const QString dest = dest_dir + "/model.xlsx";
    if (dest_exists) {
      QDir().mkpath(dest_dir);
      tavrix_test::write_file(dest_dir, "model.xlsx", "user's own");
    }
    // The thread is built but never started. The handler reads the target from local_xl_path and
    // the outcome from op_result, which is set by hand below.
    DownloadFilesThread job(win.get(), tab->wsm(), {"/home/ubuntu/models/m/1/excel_model.xlsx"}, client_dir, {}, false,
                            false, {{"local_xl_path", dest}}, {}, "Could not download Excel model m.xlsx");
    job.op_result = job_ok ? OPResult::ok() : OPResult::fail("Could not download Excel model m.xlsx");
    // Set by hand so that the handler's clearing of it can be seen, on success, refusal and
    // failure alike.
    tab->model_commands().download_xl_files_thread_is_running = true;
    boxes.answers = replies;
    WSTabModelTestAccess::download_finished(*tab, &job);
    QVERIFY(!tab->model_commands().download_xl_files_thread_is_running);
    // Also protects the loop below, which reads the recorded texts by the index of the expected
    // ones.
    QCOMPARE(boxes.texts().size(), shown.size());
    for (int i = 0; i < shown.size(); ++i)
      QVERIFY2(boxes.texts()[i].contains(QString(shown[i]).replace("DEST", dest)), qPrintable(boxes.texts()[i]));
    QFile f(dest);
    if (dest_content.isEmpty()) {
      QVERIFY(!f.exists());
    } else {
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(QString::fromUtf8(f.readAll()), dest_content);
    }
    // The downloaded file is gone when it was moved to the target and still present when the user
    // refused or the job failed.
    QCOMPARE(QFile::exists(client_dir + "/" + CoreDef::XL_MODEL_FILE_NAME), download_left);
  }
};

// Supplies main with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestWSTabPredict)
#include "tst_ws_tab_predict.moc"
