// What follows a completed model build: the result dialog's ticked follow-ups in their fixed order, the
// prediction's column name by model kind and its feature columns from the model's signature, the forecast
// horizon, the spreadsheet download refused alone while one runs, and the deployment's default name.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

#include "common/worker_fixture.h"
#include "common/ws_tab_driver.h"
#include "feature_services.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "model_upload/model_follow_up_dialog_forms.h"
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
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/create_and_check_model_thread.h"
#include "worksheet/download_files_thread.h"
#include "worksheet/register_model_thread.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

struct WSTabModelTestAccess {
  static void build_completed(WSTab& tab, const ModelConfig& conf, qint64 secs, ModelType type) {
    tab.model_commands()._on_model_build_completed(conf, secs, type);
  }
};

namespace {

// Stands in for the result dialog and the upload; records what it was asked.
struct FollowUpDouble : WSModelFollowUpDialogs {
  std::optional<ModelResultChoice> answer;
  QStringList* events = nullptr;
  QString conf_path, default_name;
  int result_dialogs = 0;
  QStringList result_tabs;  // the tab each result dialog was titled with
  // Above 0: each result runs a modal dialog of its own for this long, as the real one waits for a click.
  int result_open_msec = 0;
  int open_results = 0, most_open_results = 0;
  std::function<void()> while_result_open;  // runs while the result is open, before its answer
  std::optional<ModelResultChoice> model_result(QWidget* parent, const ModelConfig&, qint64) override {
    ++result_dialogs;
    if (while_result_open) std::exchange(while_result_open, {})();
    if (result_open_msec > 0) {
      most_open_results = std::max(most_open_results, ++open_results);
      QDialog shown(parent);
      QTimer::singleShot(result_open_msec, &shown, &QDialog::reject);
      shown.exec();
      --open_results;
    }
    return answer;
  }
  std::optional<ModelResultChoice> model_result_for_tab(QWidget* parent, const QString& tab_name,
                                                        const ModelConfig& conf, qint64 secs) override {
    result_tabs << tab_name;
    return model_result(parent, conf, secs);
  }
  void upload_model_files(QWidget*, const std::shared_ptr<CloudNode>&, const QString& model_conf_path,
                          const QString& default_model_name) override {
    *events << "deploy";
    conf_path = model_conf_path;
    default_name = default_model_name;
  }
};

ModelConfig built_model(const QString& problem_type, const std::optional<QString>& target = std::nullopt) {
  ModelConfig conf;
  conf.model_name = "  Two   Words ";
  conf.problem_type = problem_type;
  conf.target = target;
  conf.model_dir = "/home/ubuntu/models/two_words/v1";
  conf.short_model_name = "two_words";
  conf.version_name = "v1";
  return conf;
}

}  // namespace

class TestWSTabModelResult : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;
  FollowUpDouble dialogs;
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  QString dir;
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  QStringList events;  // follow-ups in the order they were started
  QList<Step> steps;
  QMetaObject::Connection page_connection;
  std::shared_ptr<CloudNode> node;
  WSTab* local = nullptr;    // people.csv on this machine
  WSTab* on_node = nullptr;  // the same on a local-container worker

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    fakes.on.verify_wn_is_active = [] { return true; };
    dialogs.events = &events;
    WSModelFollowUpDialogs::install(&dialogs);
    dir = tavrix_test::temp_dir(QStringLiteral("ws_model_result"));
    node = ws_fixture::launch_worker();
    QVERIFY(node);
    QVERIFY(ws_fixture::start_window(starter, win));
    const QString csv =
        tavrix_test::write_file(dir, "people.csv", "date,sales,region\n2024-01-01,3,n\n2024-01-02,4,s\n");
    local = ws_fixture::open_file(*win, csv);
    QVERIFY(local);
    // The worker's worksheet holds enough rows for a model build.
    QString shop = "qty,kind,bought\n";
    for (int i = 0; i < 300; ++i)
      shop += QStringLiteral("%1,%2,%3\n").arg(i % 50).arg(i % 3 == 0 ? "book" : "toy").arg(i % 50 > 20 ? "yes" : "no");
    const QString shop_csv = tavrix_test::write_file(dir, "shop.csv", shop.toUtf8());
    WSTab* to_move = ws_fixture::open_file(*win, shop_csv);
    QVERIFY(to_move);
    const int old_id = to_move->tab_id;
    to_move->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(shop_csv),
                                         std::make_shared<const SamplingSettings>(), node, true);
    on_node = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY(on_node);
    WSModelCommands::predict_step_observer_for_tests = [this](const Step& s) {
      steps << s;
      events << "predict";
    };
    page_connection = connect_to_on_open_ext_svc_web_page(
        *session_state_glbl().signal_hub, [this](QString svc, QString, SignalRegistry::K8sRegionPtr,
                                                 SignalRegistry::CloudNodePtr, QString, QString, QString, int) {
          events << (svc == "mlflow" ? "experiment" : svc == "jupyter_lab" ? "notebook" : svc);
        });
  }
  void cleanupTestCase() {
    QObject::disconnect(page_connection);
    WSModelCommands::predict_step_observer_for_tests = nullptr;
    ws_fixture::close_window(starter, win);
    WSModelFollowUpDialogs::install(nullptr);
    QVERIFY(ws_fixture::stop_all_workers());
  }
  void init() {
    boxes.clear();
    events.clear();
    steps.clear();
    dialogs.answer.reset();
    dialogs.result_dialogs = 0;
    dialogs.result_tabs.clear();
    dialogs.result_open_msec = 0;
    dialogs.most_open_results = 0;
    dialogs.conf_path.clear();
    dialogs.default_name.clear();
  }
  void cleanup() {
    QVERIFY(ws_fixture::settle(*win, local));
    QVERIFY(ws_fixture::settle(*win, on_node));
    local->model_commands().download_xl_files_thread_is_running = false;
    on_node->model_commands().download_xl_files_thread_is_running = false;
  }

  // ---- the prediction after a build

  void predict_follow_up_data() {
    QTest::addColumn<QString>("problem_type");
    QTest::addColumn<std::optional<QString>>("target");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("new_col");
    QTest::addColumn<QStringList>("columns");
    const QStringList frame{"date", "sales", "region"};
    const std::optional<QString> sales("sales"), none;
    const QString inputs_ab =
        "{\"inputs\": \"[{\\\"name\\\": \\\"region\\\", \\\"type\\\": \\\"string\\\"}, {\\\"name\\\": "
        "\\\"sales\\\"}]\"}";
    QTest::newRow("classification with target") << "classification" << sales << ""
                                                << "predicted sales" << frame;
    QTest::newRow("anomaly despite a target") << "anomaly" << sales << ""
                                              << "anomaly" << frame;
    QTest::newRow("clustering despite a target") << "clustering" << sales << ""
                                                 << "segment" << frame;
    QTest::newRow("no target, no kind") << "regression" << none << ""
                                        << "prediction" << frame;
    QTest::newRow("signature inputs name the features")
        << "classification" << sales << inputs_ab << "predicted sales" << QStringList{"region", "sales"};
    QTest::newRow("empty inputs keep the frame's columns") << "classification" << sales << "{\"inputs\": \"[]\"}"
                                                           << "predicted sales" << frame;
    QTest::newRow("inputs not JSON keep the frame's columns") << "classification" << sales << "{\"inputs\": \"[{oops\"}"
                                                              << "predicted sales" << frame;
    QTest::newRow("signature not JSON keeps the frame's columns") << "classification" << sales << "not json at all"
                                                                  << "predicted sales" << frame;
    QTest::newRow("time series: its date column alone")
        << "time_series" << sales << inputs_ab << "predicted sales" << QStringList{"date"};
  }
  void predict_follow_up() {
    QFETCH(QString, problem_type);
    QFETCH(std::optional<QString>, target);
    QFETCH(QString, signature);
    QFETCH(QString, new_col);
    QFETCH(QStringList, columns);
    ModelConfig conf = built_model(problem_type, target);
    conf.model_signature_json = signature;
    conf.time_feature = "date";
    dialogs.answer = ModelResultChoice{.predict_now = true, .forecast_horizon = 5, .deploy_model = true};
    WSTabModelTestAccess::build_completed(*local, conf, 61, ModelType_get_from_str(problem_type));
    QCOMPARE(steps.size(), 1);
    const Step& s = steps.first();
    QCOMPARE(s.step_type, StepType::NODE_PREDICT);
    QCOMPARE(s.step_params.value(StepParam::MODEL_CONF_FILE).toString(),
             QString("/home/ubuntu/models/two_words/v1/model.json"));
    QCOMPARE(s.step_params.value(StepParam::NEW_COLUMN_NAME).toString(), new_col);
    QCOMPARE(s.step_params.value(StepParam::COLUMN_LIST).toStringList(), columns);
    QCOMPARE(s.step_params.value(StepParam::MODEL_PROBLEM_TYPE).toString(), problem_type);
    QCOMPARE(s.step_params.contains(StepParam::MODEL_FORECAST_HORIZON), problem_type == "time_series");
    if (problem_type == "time_series") QCOMPARE(s.step_params.value(StepParam::MODEL_FORECAST_HORIZON).toInt(), 5);
    // Whatever the signature held, the follow-ups after the prediction still run.
    QCOMPARE(events, (QStringList{"predict", "deploy"}));
  }

  // "Predict on current data" of a model whose columns the worksheet has already (a second anomaly model's flag and
  // score over the first one's) asks as a named prediction column does; No leaves the columns and runs nothing,
  // the other follow-ups still come.
  void predict_now_over_existing_prediction_columns_asks_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("problem_type");
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<QString>("asked");
    QTest::newRow("anomaly and its score, No")
        << "x,anomaly,anomaly score"
        << "anomaly" << int(QMessageBox::No)
        << "The prediction columns 'anomaly' and 'anomaly score' are columns of the worksheet already";
    QTest::newRow("anomaly and its score, Yes")
        << "x,anomaly,anomaly score"
        << "anomaly" << int(QMessageBox::Yes) << "'anomaly' and 'anomaly score'";
    QTest::newRow("only the score, No") << "x,anomaly score"
                                        << "anomaly" << int(QMessageBox::No)
                                        << "The prediction column 'anomaly score' is ";
    QTest::newRow("a classifier's column, No")
        << "x,predicted sales"
        << "classification" << int(QMessageBox::No) << "The prediction column 'predicted sales' is ";
    QTest::newRow("nothing to replace") << "x,anomaly2"
                                        << "anomaly" << -1 << "";
  }
  void predict_now_over_existing_prediction_columns_asks() {
    QFETCH(QString, header);
    QFETCH(QString, problem_type);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QString text = header + "\n";
    for (int r = 1; r <= 2; ++r) {
      QStringList cells;
      for (qsizetype c = 0; c < header.count(',') + 1; ++c) cells << QString::number(r * 10 + c);
      text += cells.join(',') + "\n";
    }
    const QString csv =
        tavrix_test::write_file(dir, QStringLiteral("predicted_%1.csv").arg(QTest::currentDataTag()), text.toUtf8());
    WSTab* tab = ws_fixture::open_file(*win, csv);
    QVERIFY(tab);
    if (answer >= 0) boxes.answers << QMessageBox::StandardButton(answer);
    dialogs.answer = ModelResultChoice{.predict_now = true, .deploy_model = true};
    WSTabModelTestAccess::build_completed(*tab, built_model(problem_type, QStringLiteral("sales")), 3,
                                          ModelType_get_from_str(problem_type));
    const QStringList asked_boxes = boxes.titles().filter("Replace column?");
    if (answer < 0) {
      QVERIFY2(asked_boxes.isEmpty(), qPrintable(boxes.texts().join('|')));
    } else {
      QCOMPARE(asked_boxes.size(), 1);
      QVERIFY2(boxes.texts().join('|').contains(asked), qPrintable(boxes.texts().join('|')));
    }
    const bool runs = answer != int(QMessageBox::No);
    QCOMPARE(steps.size(), runs ? 1 : 0);
    QCOMPARE(events, runs ? (QStringList{"predict", "deploy"}) : QStringList{"deploy"});
    QVERIFY(ws_fixture::settle(*win, tab));
    win->tab_registry->delete_tab(tab);
  }

  // The worksheet goes while its model result is open (its worker process was lost and a rebuild replaced it, or it
  // was closed): the answer touches nothing of the gone tab, and the steps chosen are said not to be taken.
  void result_answered_after_its_tab_went() {
    const QString csv = tavrix_test::write_file(dir, "gone_tab.csv", "x,y\n1,2\n3,4\n");
    WSTab* tab = ws_fixture::open_file(*win, csv);
    QVERIFY(tab);
    dialogs.answer = ModelResultChoice{.predict_now = true, .deploy_model = true};
    dialogs.while_result_open = [&] {
      win->tab_registry->delete_tab(tab);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    WSTabModelTestAccess::build_completed(*tab, built_model("classification", QStringLiteral("y")), 3,
                                          ModelType::CLASSIFICATION);
    QVERIFY(steps.isEmpty());
    QVERIFY(events.isEmpty());
    // The warning goes to the status bar and the log.
    QFile log(CorePaths::log_path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(
        text.contains("gone_tab worksheet changed while its model result was open; the next steps chosen there "
                      "were not taken"));
  }

  // A horizon of 0 skips only the prediction, with the reason shown.
  void time_series_without_horizon() {
    dialogs.answer = ModelResultChoice{.predict_now = true, .forecast_horizon = 0, .deploy_model = true};
    WSTabModelTestAccess::build_completed(*local, built_model("time_series"), 5, ModelType::TIME_SERIES);
    QVERIFY(steps.isEmpty());
    QVERIFY(boxes.texts().contains(WSModelCommands::FUTURE_HORIZON_REQUIRED_MSG));
    QCOMPARE(events, QStringList{"deploy"});
  }

  // A status dialog still open when the build completes closes, unless its log is being saved.
  void status_dialog_closes_unless_saving_logs_data() {
    QTest::addColumn<bool>("saving_logs");
    QTest::addColumn<bool>("rejected");
    QTest::newRow("open") << false << true;
    QTest::newRow("saving its log") << true << false;
  }
  void status_dialog_closes_unless_saving_logs() {
    QFETCH(bool, saving_logs);
    QFETCH(bool, rejected);
    struct StatusDouble : ModelStatusView {
      bool saving = false, was_rejected = false;
      Answer exec() override { return {}; }
      bool saving_logs() const override { return saving; }
      void reject() override { was_rejected = true; }
    };
    auto status = std::make_shared<StatusDouble>();
    status->saving = saving_logs;
    local->model_commands().model_build_status_dialogs_first = status;
    WSTabModelTestAccess::build_completed(*local, built_model("classification", "sales"), 5, ModelType::CLASSIFICATION);
    QCOMPARE(status->was_rejected, rejected);
    QVERIFY(!local->model_commands().model_build_status_dialogs_first);
    QCOMPARE(dialogs.result_dialogs, 1);
  }

  // Two builds of two tabs ending together: each result is titled with its tab and opens only once the other is
  // closed, never over it.
  void results_of_two_tabs_take_turns() {
    dialogs.result_open_msec = 400;
    QTimer::singleShot(100, this, [this] {
      WSTabModelTestAccess::build_completed(*on_node, built_model("classification", "sales"), 5,
                                            ModelType::CLASSIFICATION);
    });
    WSTabModelTestAccess::build_completed(*local, built_model("regression", "sales"), 5, ModelType::REGRESSION);
    QVERIFY(tavrix_test::wait_until([&] { return dialogs.result_dialogs == 2; }, 5000));
    QCOMPARE(dialogs.most_open_results, 1);
    QCOMPARE(dialogs.result_tabs, (QStringList{local->tab_name(), on_node->tab_name()}));

    // The real dialog carries the tab's name in its title.
    ModelFollowUpDialogForms forms;
    WSModelFollowUpDialogs::install(&forms);
    const auto restore = qScopeGuard([this] { WSModelFollowUpDialogs::install(&dialogs); });
    QString title;
    QTimer::singleShot(300, this, [&title] {
      if (auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        title = shown->windowTitle();
        shown->reject();
      }
    });
    WSTabModelTestAccess::build_completed(*local, built_model("regression", "sales"), 5, ModelType::REGRESSION);
    QCOMPARE(title, QStringLiteral("AI/ML Model completed - ") + local->tab_name());
  }

  // A question open when the build ends (the quit question) is never covered: the result waits for its answer.
  void result_waits_for_an_open_question() {
    QMessageBox question(QMessageBox::Question, "Quit", "Quit the application?", QMessageBox::Yes | QMessageBox::No,
                         win.get());
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    QVERIFY(QApplication::activeModalWidget() == &question);
    WSTabModelTestAccess::build_completed(*local, built_model("classification", "sales"), 5, ModelType::CLASSIFICATION);
    QTest::qWait(800);
    QCOMPARE(dialogs.result_dialogs, 0);
    question.done(QMessageBox::No);
    QVERIFY(tavrix_test::wait_until([&] { return dialogs.result_dialogs == 1; }, 5000));
  }

  void nothing_without_ok() {
    const int activities = local->wsm()->ws()->activity_log_list().size();
    WSTabModelTestAccess::build_completed(*local, built_model("classification", "sales"), 5, ModelType::CLASSIFICATION);
    QCOMPARE(dialogs.result_dialogs, 1);
    QVERIFY(events.isEmpty());
    QVERIFY(win->findChildren<RegisterModelThread*>().isEmpty());
    QCOMPARE(local->wsm()->ws()->activity_log_list().size(), activities);
  }

  // ---- every follow-up, on a worksheet of a Cloud Worker

  void order_data() {
    QTest::addColumn<bool>("download_running");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all ticked") << false << QStringList{"predict", "experiment", "notebook", "deploy"};
    QTest::newRow("a download under way: only the new download refused")
        << true << QStringList{"predict", "experiment", "notebook", "deploy"};
  }
  void order() {
    QFETCH(bool, download_running);
    QFETCH(QStringList, expected);
    on_node->model_commands().download_xl_files_thread_is_running = download_running;
    dialogs.answer = ModelResultChoice{.register_model = true,
                                       .predict_now = true,
                                       .download_xl = true,
                                       .xl_path = dir + "/out/model.xlsx",
                                       .show_experiment = true,
                                       .open_notebook = true,
                                       .deploy_model = true};
    ModelConfig conf = built_model("classification", "sales");
    conf.log_exp_id = "12";
    const qsizetype registers = win->findChildren<RegisterModelThread*>().size();
    const qsizetype downloads = win->findChildren<DownloadFilesThread*>().size();
    WSTabModelTestAccess::build_completed(*on_node, conf, 5, ModelType::CLASSIFICATION);
    QCOMPARE(events, expected);
    QCOMPARE(win->findChildren<RegisterModelThread*>().size(), registers + 1);
    QCOMPARE(win->findChildren<DownloadFilesThread*>().size(), downloads + (download_running ? 0 : 1));
    QCOMPARE(boxes.texts().contains(WSModelCommands::XL_DOWNLOAD_RUNNING_MSG), download_running);
    // Names by kind: "  Two   Words " is deployed as "two-words" from its model file.
    QCOMPARE(dialogs.default_name, QString("two-words"));
    QCOMPARE(dialogs.conf_path, QString("/home/ubuntu/models/two_words/v1/model.json"));
    // The download's job ends (the worker has no such model) and frees the next one.
    if (!download_running) {
      QVERIFY(on_node->model_commands().download_xl_files_thread_is_running);
      QVERIFY(tavrix_test::wait_until([&] { return !on_node->model_commands().download_xl_files_thread_is_running; },
                                      30000));
      QVERIFY(tavrix_test::wait_until(
          [&] {
            return boxes.texts().join("|").contains("Could not download Excel model /home/ubuntu/models/two_words/v1/");
          },
          30000));
    }
  }

  // A model built on the worker and predicted from its result: the new column arrives, and the activity log
  // holds the run's line written with its outcome, none before it.
  void built_model_predicts_on_worker() {
    ModelConfigInit init;
    init.model_name = "Shop";
    init.target = "bought";
    init.problem_type = "classification";
    init.limit_to_models = "lr";
    init.user_name = "tester";
    auto conf = std::make_shared<ModelConfig>(init);
    QObject owner;
    auto job = std::make_unique<CreateAndCheckModelThread>(&owner, on_node->wsm(), conf, false, "Started", "Failed");
    job->start();
    QVERIFY(job->wait(30000));
    QVERIFY2(job->success(), qPrintable(job->op_result.msg));
    // A check asks at once: they follow each other a moment apart until the build's own time is over.
    QElapsedTimer building;
    building.start();
    while (building.elapsed() < 60000 && job->model_config->state != CoreDef::MODEL_STATE_COMPLETED) {
      QTest::qWait(100);
      auto check = std::make_unique<CreateAndCheckModelThread>(&owner, on_node->wsm(), job->model_config, true,
                                                               "Started", "Failed");
      check->last_reported_log_byte = job->last_reported_log_byte;
      check->start();
      QVERIFY(check->wait(30000));
      QVERIFY2(check->success(), qPrintable(check->op_result.msg));
      job = std::move(check);
    }
    QCOMPARE(job->model_config->state, CoreDef::MODEL_STATE_COMPLETED);
    const qsizetype activities = on_node->wsm()->ws()->activity_log_list().size();
    dialogs.answer = ModelResultChoice{.predict_now = true};
    // An action deferred to the end of the run (a chart after a prediction) is served once the worker's run and
    // the sample it sends back have ended.
    WSTabTestAccess::add_future_action(*on_node, FutureAction(FutureActionType::VISUALIZE_PLOT));
    WSTabModelTestAccess::build_completed(*on_node, *job->model_config, 4, ModelType::CLASSIFICATION);
    QCOMPARE(steps.size(), 1);
    QVERIFY(tavrix_test::wait_until(
        [&] {
          const auto df = on_node->wsm()->ws()->df();
          return on_node->ready() && df && df->column_index("predicted bought") >= 0;
        },
        60000));
    QVERIFY(tavrix_test::wait_until([&] { return WSTabTestAccess::future_action_count(*on_node) == 0; }, 10000));
    // No line claims success before the run: the worker's run writes its own once its result is back.
    const QString name = steps.first().get_friendly_name();
    QStringList added;
    const QList<ActivityLog> log = on_node->wsm()->ws()->activity_log_list();
    for (qsizetype i = activities; i < log.size(); ++i) added << log[i].activity_text;
    QVERIFY2(!added.contains(name), qPrintable(added.join("|")));
    QVERIFY2(added.contains("Finished running step on Cloud Worker"), qPrintable(added.join("|")));
  }
};

QTEST_MAIN(TestWSTabModelResult)
#include "tst_ws_tab_model_result.moc"
