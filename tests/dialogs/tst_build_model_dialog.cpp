// The build-model dialog over a small worksheet, with the worksheet's side played by the test: kinds and what
// they show, automatic names and techniques, the lists and their preselection, the algorithm limit, the
// time-sampling offer, the fairness picker, the parameter getters and the help buttons.
#include <QScopeGuard>
#include <QtTest>
#include <QtWidgets>

#include "dialogs/build_model_dialog.h"
#include "dialogs/model_result_dialog.h"
#include "dialogs/model_status_dialog.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/pick_any_value_dialog.h"
#include "worksheet/cloud_worker_config_task.h"

using namespace tavrixcore;

// Makes the two enums known to Qt's meta-type system, through which test data columns and QFETCH
// pass their values.
Q_DECLARE_METATYPE(ModelOption)
Q_DECLARE_METATYPE(ModelType)

namespace {

// Returns all the entries in order, so that comparing with a list also catches an entry too many
// or one out of place.
QStringList texts(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// 100 rows: a text class, a float amount, an integer of few values, integers of 79 and 80 distinct values, a
// boolean, a date whose dates repeat, a date of distinct dates and a text column with a comma in its name.
QByteArray fixture_csv() {
  // The last column's name holds a comma and must be quoted here, or the header would have one
  // name more than the rows have values.
  QByteArray csv = "customer_type,amount,level,d79,d80,flag,day,stamp,\"a,b\"\n";
  // The remainders set how often a value repeats: 'day' runs through 20 dates, each five times,
  // while 'd79' and 'd80' have 79 and 80 values in the 100 rows. 'stamp' never repeats and stays
  // within day 28, which every month has: row 27 is 2024-01-28, row 28 is 2024-02-01 and row 99 is
  // 2024-04-16.
  for (int i = 0; i < 100; ++i) {
    csv += QStringLiteral("%1,%2,%3,%4,%5,%6,2024-01-%7,2024-%8-%9,x\n")
               .arg(i % 3 ? "retail" : "business")
               .arg(i * 1.25 + 0.5)
               .arg(i % 4)
               .arg(i % 79)
               .arg(i % 80)
               .arg(i % 2 ? "true" : "false")
               .arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
               .arg(i / 28 + 1, 2, 10, QLatin1Char('0'))
               .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
               .toUtf8();
  }
  return csv;
}

// A worksheet manager loaded from a CSV text written to the test's folder.
std::shared_ptr<WorksheetManager> loaded_wsm(const QString& csv) {
  // Numbers the files f1.csv, f2.csv and so on, so that two sheets loaded in one run never share a
  // file name.
  static int n = 0;
  const QString dir = tavrix_test::temp_dir(QStringLiteral("build_model_frames"));
  const QString path = tavrix_test::write_file(dir, QStringLiteral("f%1.csv").arg(++n), csv.toUtf8());
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
  // QVERIFY holds a bare return and cannot stand in a function that returns a value. qFatal ends
  // the whole test program instead, so no test goes on with a sheet that did not load.
  if (!r.success) qFatal("load failed: %s", qPrintable(r.details));
  return wsm;
}

std::shared_ptr<WorksheetManager> frame_wsm(const QString& csv) { return loaded_wsm(csv); }

std::shared_ptr<WorksheetManager> rows_wsm(int rows) {
  QString csv = QStringLiteral("n\n");
  // Two characters for the header and two for each row, which is the exact length of the text; the
  // 100001-row sheet is built without growing the string again.
  csv.reserve(rows * 2 + 2);
  for (int i = 0; i < rows; ++i) csv += QStringLiteral("1\n");
  return loaded_wsm(csv);
}

}  // namespace

// Opens _get_model_option to the tests, takes over the dialog's constructors and adds helpers that
// work the widgets as a user would.
class Probe : public BuildModelDialog {
 public:
  using BuildModelDialog::_get_model_option;
  using BuildModelDialog::BuildModelDialog;
  // Chooses an entry by its exact text. QVERIFY2 returns from this method only: a missing text
  // marks the test as failed, but the calling test runs on. Picking the entry that is already
  // current emits no change signal, so handlers of the dialog that wait for a change do not run.
  void pick(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
  }
  // The order gives the numbers that framed() returns and the kinds table expects: 0 objective, 1
  // time series, 2 anomaly, 3 clustering.
  QList<QPushButton*> kind_buttons() const {
    return {ui.model_option_predict_objective_button, ui.model_option_time_series_button,
            ui.model_option_anomaly_detection_button, ui.model_option_clustering_button};
  }
  // Returns the index of the one button with the selected style. The negative values tell the
  // failures apart: -1 for no framed button, -2 for more than one and -3 for a button with some
  // other style, so that a button left half reset is noticed too.
  int framed() const {
    int found = -1;
    const auto buttons = kind_buttons();
    for (int i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->styleSheet() == SELECTED_MODEL_BTN_STYLE) {
        if (found >= 0) return -2;
        found = i;
      } else if (!buttons[i]->styleSheet().isEmpty()) {
        return -3;
      }
    }
    return found;
  }
};

class TestBuildModelDialog : public QObject {
  Q_OBJECT

  std::shared_ptr<WorksheetManager> wsm;
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};

  // Reads the member wsm at the time of the call. A test that wants another sheet swaps wsm first
  // and then opens the dialog. An absent kind, selection or service list is passed on as absent,
  // which is not the same as an empty one.
  std::unique_ptr<Probe> open(std::optional<ModelOption> kind = std::nullopt,
                              std::optional<QStringList> selected = std::nullopt,
                              std::optional<QList<ExperimentService>> services = std::nullopt,
                              const QString& tab = QStringLiteral("sales_data")) {
    return std::make_unique<Probe>(nullptr, wsm, tab, kind, selected, services);
  }

 private slots:
  // Loads the sales sheet that the tests share. Tests that overwrite wsm without keeping the old
  // pointer call this again from a scope guard, so it must be able to run more than once.
  void initTestCase() {
    const QString dir = tavrix_test::temp_dir(QStringLiteral("build_model_dialog"));
    const QString csv = tavrix_test::write_file(dir, QStringLiteral("sales.csv"), fixture_csv());
    wsm = WorksheetManager::create({}, SamplingSettings());
    wsm->set_tab_name(QStringLiteral("sales_data"));
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv));
    QVERIFY2(r.success, qPrintable(r.details));
  }
  void init() {
    boxes.clear();
    // Answers queued by a test that got no question would otherwise be given to the first question
    // of the next test or data row.
    boxes.answers.clear();
    // A key remembered from an earlier row would preselect an experiment service in the next
    // dialog.
    TVXDialog::app_prefs().set_cloud__last_used_experiment_service_key(QString());
  }

  // Checks what the other tests take for granted about the sheet: that 'day' is read as a date and
  // repeats, and that 'stamp' does not. If the reading of CSV files changes, this test fails and
  // points to the cause, where the dialog tests would only show odd choices.
  void fixture_types() {
    const auto df = wsm->ws()->df();
    QCOMPARE(df->dtype_name(df->column_index("customer_type")), QString("object"));
    QVERIFY(df->dtype_name(df->column_index("amount")).startsWith("float"));
    QVERIFY(df->dtype_name(df->column_index("day")).contains("time"));
    QVERIFY(!df->column_is_unique("day"));
    QVERIFY(df->column_is_unique("stamp"));
  }

  void kinds_data() {
    QTest::addColumn<std::optional<ModelOption>>("kind");
    QTest::addColumn<int>("framed");
    // container, objective row, date row, segments row, technique, feature row, feature ticked, excel row,
    // fairness, pick widget, combo widget
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("description_start");
    // With no kind given, the dialog must look the same as when objective prediction is asked for,
    // so this row and the next differ only in the value passed.
    QTest::newRow("none given") << std::optional<ModelOption>() << 0 << "11001111110"
                                << "Limit models to:"
                                << "<b>Objective-based prediction</b>";
    QTest::newRow("objective") << std::optional<ModelOption>(ModelOption::PREDICT_OBJECTIVE) << 0 << "11001111110"
                               << "Limit models to:"
                               << "<b>Objective-based prediction</b>";
    // Read from the left, the digits say: container, objective row and date row shown; segments,
    // technique, feature row, feature tick, Excel and fairness off; the pick widget shown and the
    // combo widget hidden.
    QTest::newRow("time series") << std::optional<ModelOption>(ModelOption::TIME_SERIES) << 1 << "11100000010"
                                 << "Limit models to:"
                                 << "<b>Time series forecasting</b>";
    // The whole container is hidden here, and the rows inside it are expected to be hidden
    // themselves as well, not just covered by it.
    QTest::newRow("anomaly") << std::optional<ModelOption>(ModelOption::ANOMALY) << 2 << "00000000001"
                             << "Algorithm:"
                             << "<b>Anomaly detection</b>";
    QTest::newRow("clustering") << std::optional<ModelOption>(ModelOption::CLUSTERING) << 3 << "10010000001"
                                << "Algorithm:"
                                << "<b>Segmentation</b>";
  }
  void kinds() {
    QFETCH(std::optional<ModelOption>, kind);
    QFETCH(int, framed);
    QFETCH(QString, shown);
    QFETCH(QString, label);
    QFETCH(QString, description_start);
    auto d = open(kind);
    const auto& ui = d->ui;
    QCOMPARE(d->_get_model_option(), kind.value_or(ModelOption::PREDICT_OBJECTIVE));
    QCOMPARE(d->framed(), framed);
    const auto bit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    QString got;
    // The dialog is never shown in this test, so isVisible() would be false for every widget.
    // isHidden() tells whether the widget itself was hidden, whatever its parents are.
    got += bit(!ui.target_container_widget->isHidden());
    got += bit(!ui.target_column_widget->isHidden());
    got += bit(!ui.date_column_widget->isHidden());
    got += bit(!ui.number_of_clusters_widget->isHidden());
    // One digit stands for the whole group: it is 1 only if the combo, its label and its help
    // button are all shown, so a forgotten label or button turns up as 0.
    got += bit(!ui.modeling_type_combo->isHidden() && !ui.modeling_type_label->isHidden() &&
               !ui.modeling_type_help_button->isHidden());
    got += bit(!ui.feature_selection_widget->isHidden() && !ui.feature_selection_help_button->isHidden());
    got += bit(ui.feature_selection_check->isChecked());
    got += bit(!ui.build_excel_widget->isHidden() && !ui.build_excel_help_button->isHidden());
    got += bit(!ui.fairness_label->isHidden() && !ui.fairness_features_edit->isHidden() &&
               !ui.fairness_lookup_button->isHidden() && !ui.fairness_help_button->isHidden());
    got += bit(!ui.limit_models_with_pick_widget->isHidden());
    got += bit(!ui.limit_models_with_combo_widget->isHidden());
    QCOMPARE(got, shown);
    QCOMPARE(ui.limit_models_label->text(), label);
    QVERIFY(ui.model_option_description_label->text().startsWith(description_start));
    QVERIFY(ui.advanced_frame->isHidden());
    QVERIFY(!d->advanced_options_on());
    // The share of 95 percent is given for objective prediction only. The other kinds return no
    // value, in step with the feature tick, which is off for them.
    QCOMPARE(d->get_feature_selection_top_percent(),
             kind.value_or(ModelOption::PREDICT_OBJECTIVE) == ModelOption::PREDICT_OBJECTIVE ? std::optional<int>(95)
                                                                                             : std::nullopt);
  }

  void values_kept_while_hidden_and_kind_switches() {
    auto d = open();
    d->ui.build_excel_check->setChecked(true);
    d->ui.fairness_features_edit->setText("customer_type");
    d->ui.limit_models_edit->setText("lr");
    // Unticked on purpose: the return to objective prediction at the end is expected to tick it
    // again, unlike the other values set here, which are kept.
    d->ui.feature_selection_check->setChecked(false);
    d->ui.model_name_edit->setText("typed");
    d->ui.model_option_anomaly_detection_button->click();
    // Choosing a kind replaces even a name the user has typed.
    QCOMPARE(d->ui.model_name_edit->text(), QString("Sales Data Anomaly"));
    // The limit comes from the combo for anomaly detection and clustering, and from the text field
    // for the other kinds. The 'lr' typed above is therefore not seen here, but is back once
    // objective prediction is chosen again.
    QCOMPARE(d->get_limit_to_models(), QString("iforest"));
    d->ui.limit_models_combo->setCurrentIndex(1);
    d->ui.model_option_anomaly_detection_button->click();  // again: the combo back to its default
    QCOMPARE(d->get_limit_to_models(), QString("iforest"));
    d->ui.model_option_clustering_button->click();
    QCOMPARE(d->ui.model_name_edit->text(), QString("Sales Data Segmentation"));
    QCOMPARE(d->get_limit_to_models(), QString("kmeans"));
    QCOMPARE(d->get_model_type(), std::optional<ModelType>(ModelType::CLUSTERING));
    d->ui.model_option_predict_objective_button->click();
    QVERIFY(d->ui.build_excel_check->isChecked());
    QCOMPARE(d->ui.fairness_features_edit->text(), QString("customer_type"));
    QVERIFY(d->ui.feature_selection_check->isChecked());
    QCOMPARE(d->ui.model_name_edit->text(), QString("Sales Data Segmentation"));  // until the target changes
    QCOMPARE(d->get_limit_to_models(), QString("lr"));
    QCOMPARE(d->framed(), 0);
  }

  // The preset number of training samples is the row count, capped at 100000. The three rows lie
  // well below the cap, on it and one above it: 100001 rows still preset 100000.
  void construction_presets_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("text");
    QTest::newRow("250 rows") << 250 << "250";
    QTest::newRow("100000 rows") << 100000 << "100000";
    QTest::newRow("100001 rows") << 100001 << "100000";
  }
  void construction_presets() {
    QFETCH(int, rows);
    QFETCH(QString, text);
    Probe d(nullptr, rows_wsm(rows), "t");
    QCOMPARE(d.ui.training_samples_edit->text(), text);
    const auto* v = qobject_cast<const QIntValidator*>(d.ui.training_samples_edit->validator());
    QVERIFY(v);
    QCOMPARE(v->bottom(), 1);
    // Only the preset is capped. The validator allows numbers up to the full row count, so with
    // 100001 rows a user may raise the 100000 to 100001.
    QCOMPARE(v->top(), rows);
    QCOMPARE(d.ui.excel_rows_edit->text(), QString("100"));
    const auto* xv = qobject_cast<const QIntValidator*>(d.ui.excel_rows_edit->validator());
    QCOMPARE(xv->top(), CoreDef::MAX_EXCEL_ROWS);
    QCOMPARE(d.ui.number_of_clusters_spinbox->value(), CoreDef::MODEL_BUILD_DEFAULT_NUM_CLUSTERS);
    // Neither name is made up while no kind was asked for and no objective has been chosen.
    QVERIFY(d.ui.model_name_edit->text().isEmpty());
    QVERIFY(d.ui.log_exp_name_edit->text().isEmpty());
    // With no objective chosen, the technique is the first entry of its combo, 'Regression'.
    QCOMPARE(d.get_model_type(), std::optional<ModelType>(ModelType::REGRESSION));
    QVERIFY(!d.time_sampling_requested);
  }

  // A worksheet on no worker with a GPU offers no GPU: the choice is unticked, disabled and says why.
  void gpu_choice_without_a_gpu_worker() {
    Probe d(nullptr, rows_wsm(20), "t");
    QVERIFY(!d.ui.use_gpu_check->isChecked());
    QVERIFY(!d.ui.use_gpu_check->isEnabled());
    QVERIFY2(d.ui.use_gpu_check->toolTip().contains("no Cloud Worker with a GPU"),
             qPrintable(d.ui.use_gpu_check->toolTip()));
  }

  void help_buttons_show_their_tool_tips() {
    auto d = open();
    const QList<QToolButton*> buttons{d->ui.target_help_button,
                                      d->ui.date_help_button,
                                      d->ui.num_segments_help_button,
                                      d->ui.modeling_type_help_button,
                                      d->ui.limit_models_help_button,
                                      d->ui.training_samples_help_button,
                                      d->ui.build_excel_help_button,
                                      d->ui.log_experiment_help_button,
                                      d->ui.experiment_svc_help_button,
                                      d->ui.explain_help_button,
                                      d->ui.fairness_help_button,
                                      d->ui.gpu_help_button,
                                      d->ui.feature_selection_help_button,
                                      d->ui.setup_params_help_button,
                                      d->ui.tune_params_help_button};
    // Gathered in the order of the clicks, so that the comparison after the loop fails if a button
    // shows no box, two boxes or another button's text.
    QStringList expected;
    for (QToolButton* b : buttons) {
      QVERIFY(!b->toolTip().isEmpty());
      expected << QStringLiteral("Help: ") + b->toolTip();
      b->click();
    }
    // titled() joins each box's title and text with the given separator, which is why the expected
    // lines begin with 'Help: '.
    QCOMPARE(boxes.titled(": "), expected);
    // The list of algorithms in this tool tip follows the technique. It starts with the regression
    // algorithms and must change when the technique does, as the last check of this test shows.
    QCOMPARE(d->ui.limit_models_help_button->toolTip(),
             "You can limit AI models to selected ones to speed up model building.\n\nRegression AutoML "
             "Algorithms:\n" +
                 CoreDef::MODEL_REGRESSION_ALGO_LIST.join('\n'));
    QVERIFY(d->ui.target_help_button->toolTip().startsWith("Objective (target) is the column"));
    d->pick(d->ui.modeling_type_combo, "Classification");
    QVERIFY(d->ui.limit_models_help_button->toolTip().contains("Classification AutoML Algorithms:\nlr -Logistic"));
  }

  // The name is the tab followed by the objective, with underscores turned into spaces and each
  // word given one capital at its start. The rows show what happens to capitals inside a word, to
  // doubled underscores and to a missing objective.
  void names_and_experiment_names_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    QTest::newRow("tab and target") << "sales_data"
                                    << "unit_price"
                                    << "Sales Data Unit Price";
    // Capitals do not split a word: 'customerID' is one word and becomes 'Customerid'.
    QTest::newRow("camel case") << "sales_data"
                                << "customerID"
                                << "Sales Data Customerid";
    QTest::newRow("double underscore") << "q1__sales"
                                       << "net_revenue"
                                       << "Q1 Sales Net Revenue";
    QTest::newRow("upper-case target") << "t"
                                       << "ID"
                                       << "T Id";
    // Without an objective, the word 'Prediction' takes its place. The row needs an objective
    // chosen before it, as the combo starts on this very entry and picking it at once would change
    // nothing.
    QTest::newRow("back to please select") << "sales_data"
                                           << "Please select"
                                           << "Sales Data Prediction";
  }
  void names_and_experiment_names() {
    QFETCH(QString, tab);
    QFETCH(QString, target);
    QFETCH(QString, name);
    // Each column holds one text, so every objective in the table leads to Classification, which
    // is checked below.
    Probe d(nullptr, frame_wsm("unit_price,customerID,net_revenue,ID\na,b,c,d\n"), tab);
    // Gives the next pick something to change from. In the 'ID' row the second pick changes
    // nothing, and the name seen is the one made here.
    d.pick(d.ui.target_combo, "ID");
    d.pick(d.ui.target_combo, target);
    QCOMPARE(d.ui.model_name_edit->text(), name);
    QCOMPARE(d.ui.log_exp_name_edit->text(), name + " (" + OSHelper::get_current_user_name() + ")");
    QCOMPARE(d.get_model_type(), std::optional<ModelType>(ModelType::CLASSIFICATION));
    // The experiment name follows every edit of the model name. An empty model name leaves the
    // blank and the user name in brackets.
    d.ui.model_name_edit->clear();
    QCOMPARE(d.ui.log_exp_name_edit->text(), " (" + OSHelper::get_current_user_name() + ")");
  }

  void technique_from_target_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<ModelType>("type");
    QTest::newRow("text") << "customer_type" << ModelType::CLASSIFICATION;
    QTest::newRow("float") << "amount" << ModelType::REGRESSION;
    QTest::newRow("integer of few values") << "level" << ModelType::CLASSIFICATION;
    // These two rows hold the boundary for whole numbers: 79 distinct values in 100 rows are still
    // classes, 80 in 100 are already a measure.
    QTest::newRow("79 distinct of 100") << "d79" << ModelType::CLASSIFICATION;
    QTest::newRow("80 distinct of 100") << "d80" << ModelType::REGRESSION;
    QTest::newRow("boolean") << "flag" << ModelType::CLASSIFICATION;
  }
  void technique_from_target() {
    QFETCH(QString, target);
    QFETCH(ModelType, type);
    auto d = open();
    // Starts from the opposite technique, so that the expected one can only come from choosing the
    // objective and not from the combo's first entry.
    d->pick(d->ui.modeling_type_combo, type == ModelType::CLASSIFICATION ? "Regression" : "Classification");
    d->pick(d->ui.target_combo, target);
    QCOMPARE(d->get_model_type(), std::optional<ModelType>(type));
    QVERIFY(boxes.titled(": ").isEmpty());  // no date column chosen: no question
  }

  // An exact decimal objective (18 digits, read as the digits) of two values is a measure, as a float is.
  void technique_from_a_decimal_target() {
    QString csv = QStringLiteral("x,y\n");
    // Only two values occur, one ending in .50 for even rows and one in .25 for odd rows. Were the
    // column judged by its count of values, 2 in 100 would make it a classification.
    for (int i = 0; i < 100; ++i) csv += QStringLiteral("%1,123456789012345678.%2\n").arg(i).arg(i % 2 ? 25 : 50);
    // Puts the decimal sheet in the shared member, where open() finds it, and keeps the sales
    // sheet for the tests that follow.
    const auto kept = std::exchange(wsm, frame_wsm(csv));
    QCOMPARE(wsm->ws()->df()->value_type_name(1), QStringLiteral("decimal"));
    auto d = open();
    // Chosen first so that the Regression expected below must come from the objective.
    d->pick(d->ui.modeling_type_combo, "Classification");
    d->pick(d->ui.target_combo, "y");
    QCOMPARE(d->get_model_type(), std::optional<ModelType>(ModelType::REGRESSION));
    // The dialog goes before its sheet is swapped back.
    d.reset();
    wsm = kept;
  }

  // The rule by itself, without a dialog. The last column says whether the rule asked for the
  // number of distinct values: the count is passed as a function, so a column whose type already
  // decides need not be counted.
  void technique_rule_data() {
    QTest::addColumn<QString>("type_text");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("distinct");
    QTest::addColumn<ModelType>("type");
    QTest::addColumn<bool>("counted");
    // All 100 texts differ, yet the type alone decides: the share of distinct values plays no part
    // for text.
    QTest::newRow("object") << "object" << qint64(100) << qint64(100) << ModelType::CLASSIFICATION << false;
    QTest::newRow("bool") << "bool" << qint64(100) << qint64(2) << ModelType::CLASSIFICATION << false;
    QTest::newRow("float, 2 values") << "float64" << qint64(100) << qint64(2) << ModelType::REGRESSION << false;
    QTest::newRow("int, 79 of 100") << "int64" << qint64(100) << qint64(79) << ModelType::CLASSIFICATION << true;
    QTest::newRow("int, 80 of 100") << "int64" << qint64(100) << qint64(80) << ModelType::REGRESSION << true;
    // Zero distinct values in zero rows must not be taken for few classes: the expected answer is
    // Regression.
    QTest::newRow("empty frame") << "int64" << qint64(0) << qint64(0) << ModelType::REGRESSION << true;
    // Type names are compared with their case. 'Float64' is not taken for a float, so the count is
    // asked for and 2 values in 100 rows give Classification.
    QTest::newRow("upper-case type name") << "Float64" << qint64(100) << qint64(2) << ModelType::CLASSIFICATION << true;
    QTest::newRow("exact decimal, 2 values") << "decimal" << qint64(100) << qint64(2) << ModelType::REGRESSION << false;
  }
  void technique_rule() {
    QFETCH(QString, type_text);
    QFETCH(qint64, rows);
    QFETCH(qint64, distinct);
    QFETCH(ModelType, type);
    QFETCH(bool, counted);
    bool asked = false;
    QCOMPARE(BuildModelDialog::technique_for_column(type_text, rows,
                                                    [&] {
                                                      // Notes that the count was asked for; the caller
                                                      // compares this with the row's last column.
                                                      asked = true;
                                                      return distinct;
                                                    }),
             type);
    QCOMPARE(asked, counted);
  }

  void column_lists_and_preselection_data() {
    QTest::addColumn<std::optional<QStringList>>("selected");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("date");
    QTest::newRow("nothing selected") << std::optional<QStringList>() << "Please select"
                                      << "Please select";
    QTest::newRow("date and number") << std::optional<QStringList>(QStringList{"day", "amount"}) << "amount"
                                     << "day";
    // Two numbers and two dates are selected. Expected are 'level' and 'stamp', which stand later
    // in the sheet than 'amount' and 'day' although they come before them in the selection.
    QTest::newRow("last selected wins") << std::optional<QStringList>(QStringList{"level", "stamp", "amount", "day"})
                                        << "level"
                                        << "stamp";
  }
  void column_lists_and_preselection() {
    QFETCH(std::optional<QStringList>, selected);
    QFETCH(QString, target);
    QFETCH(QString, date);
    auto d = open(std::nullopt, selected);
    // The columns are split between the two combos: a date column is offered as a date only and
    // never as an objective. Both lists keep the sheet's order behind the 'Please select' entry.
    QCOMPARE(texts(d->ui.date_column_combo), (QStringList{"Please select", "day", "stamp"}));
    QCOMPARE(texts(d->ui.target_combo),
             (QStringList{"Please select", "customer_type", "amount", "level", "d79", "d80", "flag", "a,b"}));
    QCOMPARE(texts(d->ui.modeling_type_combo), (QStringList{"Regression", "Classification"}));
    QCOMPARE(d->ui.target_combo->currentText(), target);
    QCOMPARE(d->ui.date_column_combo->currentText(), date);
    // The 'Please select' entry is read as no value and never as a column of that name.
    QCOMPARE(d->get_selected_target_column(),
             target == "Please select" ? std::nullopt : std::optional<QString>(target));
    QVERIFY(boxes.titled(": ").isEmpty());  // filling runs no handler
    // Preselecting an objective while no kind is given leaves the name empty. With a kind given
    // the name is made at once, as time_sampling_offer checks.
    QVERIFY(d->ui.model_name_edit->text().isEmpty());
  }

  // A combo with no fitting column keeps its 'Please select' entry alone, so that the getters
  // return no value and not the first entry's text.
  void date_free_and_date_only_frames() {
    Probe no_dates(nullptr, frame_wsm("a,b\n1,x\n"), "t");
    QCOMPARE(texts(no_dates.ui.date_column_combo), QStringList{"Please select"});
    Probe only_dates(nullptr, frame_wsm("d\n2024-01-01\n"), "t");
    QCOMPARE(texts(only_dates.ui.target_combo), QStringList{"Please select"});
    QCOMPARE(only_dates.get_selected_target_column(), std::nullopt);
  }

  // The entry for the experiment service inside the worker always comes last, after the services
  // given: with two services it is index 2, with none it is index 0 and the only entry. The row of
  // widgets is enabled only if at least one service is given.
  void experiment_services_data() {
    QTest::addColumn<std::optional<QList<ExperimentService>>>("services");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    const QList<ExperimentService> two{{"k1", "Team MLflow", "u1"}, {"k2", "Lab", "u2"}};
    const QList<ExperimentService> same_name{{"k1", "Same", "u1"}, {"k2", "Same", "u2"}};
    QTest::newRow("no value") << std::optional<QList<ExperimentService>>() << ""
                              << AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC << 0 << false;
    // Spells out the key that the row above takes from AppDef, so that a change to the constant's
    // text is noticed. The remembered 'k1' has no effect here, as no such service is in the list.
    QTest::newRow("empty list") << std::optional<QList<ExperimentService>>(QList<ExperimentService>{}) << "k1"
                                << "CLOUD_WORKER_INTERNAL_EXP_SVC" << 0 << false;
    QTest::newRow("first by default") << std::optional(two) << ""
                                      << "k1" << 0 << true;
    QTest::newRow("remembered service") << std::optional(two) << "k2"
                                        << "k2" << 1 << true;
    QTest::newRow("remembered internal") << std::optional(two) << AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC
                                         << "CLOUD_WORKER_INTERNAL_EXP_SVC" << 2 << true;
    // A remembered key that is no longer among the services falls back to the first one.
    QTest::newRow("unknown key") << std::optional(two) << "k9"
                                 << "k1" << 0 << true;
    // Two services show the same name. With 'k2' remembered, the first entry of that name is
    // chosen, and its key 'k1' is returned.
    QTest::newRow("shared name: first entry") << std::optional(same_name) << "k2"
                                              << "k1" << 0 << true;
  }
  void experiment_services() {
    QFETCH(std::optional<QList<ExperimentService>>, services);
    QFETCH(QString, remembered);
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(bool, enabled);
    // Set before the dialog is opened, because the preselection is checked right after the
    // opening, and after init(), which has just emptied it.
    TVXDialog::app_prefs().set_cloud__last_used_experiment_service_key(remembered);
    auto d = open(std::nullopt, std::nullopt, services);
    QCOMPARE(d->get_selected_experiment_service_key(), std::optional<QString>(key));
    QCOMPARE(d->ui.experiment_svc_combo->currentIndex(), index);
    QCOMPARE(d->ui.experiment_svc_widget->isEnabled(), enabled);
    QCOMPARE(d->ui.experiment_svc_combo->itemText(d->ui.experiment_svc_combo->count() - 1),
             QString("Inside Cloud Worker"));
  }

  void algorithm_picker() {
    auto d = open();
    d->pick(d->ui.modeling_type_combo, "Classification");
    QString title;
    QStringList offered;
    // The lambda below takes this by reference, so assigning a new value changes what the next
    // click on the button gets.
    std::optional<QStringList> answer =
        QStringList{CoreDef::MODEL_CLASSIFICATION_ALGO_LIST[0], CoreDef::MODEL_CLASSIFICATION_ALGO_LIST[1]};
    // Takes the place of the picker dialog, which would otherwise wait for a user. It notes the
    // title and the list it was offered.
    d->pick_values = [&](QWidget*, const QStringList& list, const QString& t) {
      title = t;
      offered = list;
      return answer;
    };
    d->ui.limit_models_select_button->click();
    QCOMPARE(title, QString("Pick Classification AutoML Algorithms"));
    QCOMPARE(offered, CoreDef::MODEL_CLASSIFICATION_ALGO_LIST);
    // The entries picked are whole lines, such as the one beginning 'lr -Logistic', but only the
    // short names in front reach the field, joined by a comma and a blank.
    QCOMPARE(d->ui.limit_models_edit->text(), QString("lr, rf"));
    QCOMPARE(d->get_limit_to_models(), QString("lr, rf"));
    answer = std::nullopt;  // cancelled
    d->ui.limit_models_select_button->click();
    QCOMPARE(d->ui.limit_models_edit->text(), QString("lr, rf"));
    // An empty list is an answer and clears the field; a missing answer, as just before, leaves
    // the field as it was.
    answer = QStringList{};
    d->ui.limit_models_select_button->click();
    QCOMPARE(d->ui.limit_models_edit->text(), QString());
    d->ui.limit_models_edit->setText(" dt,knn ");
    // The typed text is returned as it stands, with its outer blanks and without a blank after the
    // comma.
    QCOMPARE(d->get_limit_to_models(), QString(" dt,knn "));
    d->ui.model_option_time_series_button->click();
    d->ui.limit_models_select_button->click();
    QCOMPARE(title, QString("Pick Time Series Forecasting AutoML Algorithms"));
  }

  void picker_dialog_ticks_in_list_order() {
    PickAnyValueDialog picker(nullptr, CoreDef::MODEL_CLASSIFICATION_ALGO_LIST, QString("Pick"));
    // Ticks rows of the real picker without running it as a modal dialog. The second row is ticked
    // before the first, which shows that the result follows the list and not the order of ticking.
    const auto tick = [&](int row) { picker.ui.listWidget->item(row)->setCheckState(Qt::Checked); };
    tick(1);
    tick(0);
    QCOMPARE(picker.get_selected_items(),
             (QStringList{CoreDef::MODEL_CLASSIFICATION_ALGO_LIST[0], CoreDef::MODEL_CLASSIFICATION_ALGO_LIST[1]}));
  }

  void time_sampling_offer() {
    auto d = open(ModelOption::TIME_SERIES, QStringList{"day", "amount"});
    // As the kind was given, the name has already been made from the preselected objective.
    QCOMPARE(d->ui.model_name_edit->text(), QString("Sales Data Amount"));
    QVERIFY(boxes.titled(": ").isEmpty());  // preselected repeating dates ask nothing yet
    // Answers are used up in order, one for each question, so each is queued just before the pick
    // that should bring a question.
    boxes.answers << QMessageBox::No;
    // The date column has not changed, yet a new objective brings the question too: the check runs
    // on a change of either combo.
    d->pick(d->ui.target_combo, "level");
    QCOMPARE(boxes.titled(": ").size(), 1);
    QVERIFY(boxes.titled(": ")[0].startsWith(
        "Date column is not unique: Selected date column is not unique.\n\nWould you like"));
    QVERIFY(!d->time_sampling_requested);
    d->pick(d->ui.date_column_combo, "stamp");  // distinct dates: no question
    QCOMPARE(boxes.titled(": ").size(), 1);
    boxes.answers << QMessageBox::Yes;
    // 'Yes' sets the flag and leaves the result at Rejected. A caller must therefore look at the
    // flag to tell a request for time sampling from a cancel, for which
    // cancel_is_a_plain_rejection expects the flag to be unset.
    d->pick(d->ui.date_column_combo, "day");
    QCOMPARE(boxes.titled(": ").size(), 2);
    QVERIFY(d->time_sampling_requested);
    QCOMPARE(d->result(), int(QDialog::Rejected));
    // Date, objective and kind can still be read after the request, so a caller can carry the
    // choices over to the summarized sheet.
    QCOMPARE(d->get_selected_date_column(), std::optional<QString>("day"));
    QCOMPARE(d->get_selected_target_column(), std::optional<QString>("level"));
    QCOMPARE(d->get_model_type(), std::optional<ModelType>(ModelType::TIME_SERIES));
  }

  // A row without a date is no repeat: it is left out of the series, and the dialog says so under the date
  // column; only dates that repeat bring the offer to summarize.
  void missing_dates_are_left_out_not_repeats_data() {
    QTest::addColumn<QStringList>("days");  // "" for a missing date
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("note");
    QTest::newRow("one missing date") << QStringList{"2024-01-01", "", "2024-01-03", "2024-01-04"} << false
                                      << "1 row without a date in 'day' is left out of the series";
    // Three missing dates would be repeats of each other if an empty cell counted as a value. No
    // question is expected, only the note, here in its plural form.
    QTest::newRow("three missing dates") << QStringList{"", "2024-01-02", "", ""} << false
                                         << "3 rows without a date in 'day' are left out of the series";
    // Both effects at once: the repeated 2024-01-01 brings the question, and the empty cell brings
    // the note in its singular form.
    QTest::newRow("a repeat and a missing date") << QStringList{"2024-01-01", "", "2024-01-01", "2024-01-04"} << true
                                                 << "1 row without a date in 'day' is left out of the series";
    QTest::newRow("a repeat") << QStringList{"2024-01-01", "2024-01-02", "2024-01-01", "2024-01-04"} << true << "";
    QTest::newRow("every date once") << QStringList{"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04"} << false
                                     << "";
  }
  void missing_dates_are_left_out_not_repeats() {
    QFETCH(QStringList, days);
    QFETCH(bool, asked);
    QFETCH(QString, note);
    QString csv = QStringLiteral("day,y\n");
    for (qsizetype i = 0; i < days.size(); ++i) csv += QStringLiteral("%1,%2\n").arg(days[i]).arg(i * 1.5 + 2);
    const auto kept = std::exchange(wsm, frame_wsm(csv));
    // Puts the sales sheet back on every way out, including a failed check, which returns from the
    // middle of the test.
    auto restore = qScopeGuard([&] { wsm = kept; });
    // The empty cells must not turn the column into text, or it would not be offered as a date at
    // all and the rows would test nothing.
    QVERIFY(wsm->ws()->df()->dtype_name(0).startsWith("datetime"));
    auto d = open(ModelOption::TIME_SERIES, QStringList{"day"});
    // Queued for the rows without a question as well; init() drops it if it is not used.
    boxes.answers << QMessageBox::No;
    // The question comes with a choice made by the user. The date preselected on opening has not
    // asked yet, so the objective is picked here to run the check.
    d->pick(d->ui.target_combo, "y");
    QCOMPARE(boxes.titled(": ").size(), asked ? 1 : 0);
    QCOMPARE(d->date_note_label->text(), note);
    // An empty note hides its label, so no blank line stays under the date column.
    QCOMPARE(d->date_note_label->isHidden(), note.isEmpty());
    // Away from a time series, the note goes with the date column.
    d->ui.model_option_predict_objective_button->click();
    QVERIFY(d->date_note_label->isHidden());
  }

  void hidden_date_column_still_asks_in_objective_prediction() {
    // The date row is hidden for this kind, but 'day' was preselected and keeps its place in the
    // combo; choosing an objective therefore still asks about its repeated dates.
    auto d = open(ModelOption::PREDICT_OBJECTIVE, QStringList{"day"});
    boxes.answers << QMessageBox::No;
    d->pick(d->ui.target_combo, "customer_type");
    QCOMPARE(boxes.titled(": ").size(), 1);
  }

  void fairness_picker() {
    auto d = open();
    d->ui.fairness_features_edit->setText("old");
    QStringList offered;
    // The column with a comma stands between two good ones. The field holds names joined by
    // commas, so 'a,b' would read as two columns; it is left out with an error box, and the names
    // around it are kept.
    std::optional<QStringList> answer = QStringList{"customer_type", "a,b", "flag"};
    d->pick_values = [&](QWidget*, const QStringList& list, const QString& title) {
      offered = list;
      // QCOMPARE holds a bare return, which does not compile in a lambda that returns a value. The
      // inner lambda returns nothing and so gives it a place to stand.
      [&] { QCOMPARE(title, QString("Sensitive columns for fairness analysis")); }();
      return answer;
    };
    d->ui.fairness_lookup_button->click();
    // Every column is offered, dates and the one with the comma included; the comma is judged only
    // after the pick.
    QCOMPARE(offered, wsm->ws()->df()->columns());
    // The pick replaces the text 'old' and is not added to it.
    QCOMPARE(d->ui.fairness_features_edit->text(), QString("customer_type, flag"));
    QCOMPARE(boxes.titled(": "),
             QStringList{"Error: Selected column [a,b] cannot have comma (,) in it.\n\nPlease rename column "
                         "to remove comma and add again."});
    answer = std::nullopt;
    d->ui.fairness_lookup_button->click();
    QCOMPARE(d->ui.fairness_features_edit->text(), QString("customer_type, flag"));
    answer = QStringList{};
    d->ui.fairness_lookup_button->click();
    QCOMPARE(d->ui.fairness_features_edit->text(), QString());
  }

  // The text is read like a Python dictionary: keys in single quotes pass, while a bare key, a
  // list, a plain number and a lower-case 'true' are refused. Both getters share these rows and
  // differ in the message of the error they throw.
  void parameter_getters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QVariantMap>("map");
    QTest::newRow("empty") << "" << false << QVariantMap();
    // Blanks are not the same as an empty field: they are refused, while the empty field means
    // that no parameters are given.
    QTest::newRow("blanks only") << "   " << true << QVariantMap();
    // Empty braces are a value, namely a map without entries, whereas the empty field gives no
    // value at all.
    QTest::newRow("braces") << "{}" << false << QVariantMap();
    QTest::newRow("fold") << "{'fold': 5}" << false << QVariantMap{{"fold", 5}};
    QTest::newRow("unquoted key") << "{fold: 5}" << true << QVariantMap();
    QTest::newRow("list") << "[1, 2]" << true << QVariantMap();
    QTest::newRow("number") << "5" << true << QVariantMap();
    QTest::newRow("lower-case true") << "{'a': true}" << true << QVariantMap();
  }
  void parameter_getters() {
    QFETCH(QString, text);
    QFETCH(bool, fails);
    QFETCH(QVariantMap, map);
    auto d = open();
    d->ui.setup_params_line_edit->setText(text);
    d->ui.tune_params_line_edit->setText(text);
    if (fails) {
      try {
        d->get_setup_params();
        // Reached only if the getter did not throw; without it, a wrongly accepted text would pass
        // unnoticed.
        QFAIL("setup text read");
      } catch (const InvalidInputError& e) {
        QCOMPARE(e.message(), BuildModelDialog::SETUP_PARAMS_ERROR_MSG);
        QVERIFY(e.message().startsWith("Could not parse additional AutoML setup parameters. "));
      }
      try {
        d->get_tune_params();
        QFAIL("tune text read");
      } catch (const InvalidInputError& e) {
        QCOMPARE(e.message(), BuildModelDialog::TUNE_PARAMS_ERROR_MSG);
      }
      // A refused text has no map to compare.
      return;
    }
    const auto setup = d->get_setup_params();
    QCOMPARE(setup.has_value(), !text.isEmpty());
    if (setup) {
      QCOMPARE(setup->keys(), map.keys());
      // Compared as whole numbers, which leaves open the exact type in which the parser stores
      // them.
      for (const QString& k : map.keys()) QCOMPARE(setup->value(k).toLongLong(), map.value(k).toLongLong());
    }
  }

  void parameter_editors() {
    auto d = open();
    QStringList calls;
    std::optional<QString> answer;
    // Takes the place of the text editor and notes what it was given. With no answer set it
    // returns the text it received, as if the user had pressed OK without a change; this is not a
    // cancel.
    d->edit_text = [&](QWidget*, const QString& title, const QString& label, const QString& text) {
      calls << title + "|" + label + "|" + text;
      return answer ? answer : std::optional<QString>(text);
    };
    // The field is empty, so the editor starts from the template. With text in the field, as in
    // the tuning part below, it starts from that text.
    d->ui.setup_params_edit_button->click();
    QCOMPARE(calls.last(),
             "Customize AutoML Setup|Custom AutoML setup parameters:|" + BuildModelDialog::PARAMS_TEMPLATE);
    // The template was accepted unchanged, so it must be readable by the getter: its quoted text
    // comes back as a string and 123 as a number.
    const auto setup = d->get_setup_params();
    QVERIFY(setup);
    QCOMPARE(setup->value("setting1").toString(), QString("value1"));
    QCOMPARE(setup->value("setting2").toLongLong(), 123);
    // A set answer holding an empty text: the field is cleared, and the getter then returns no
    // value.
    answer = QString();
    d->ui.setup_params_edit_button->click();
    QCOMPARE(d->get_setup_params(), std::nullopt);
    answer = std::nullopt;
    d->ui.tune_params_line_edit->setText("{'n_iter': 50}");
    d->ui.tune_params_edit_button->click();
    QCOMPARE(calls.last(), QString("Customize AutoML Tuning|Custom AutoML tuning parameters:|{'n_iter': 50}"));
    QCOMPARE(d->get_tune_params()->value("n_iter").toLongLong(), 50);
  }

  void advanced_toggle() {
    auto d = open();
    d->show();
    // Taken after show(), so that the two heights compared are both those of a dialog on screen.
    const int closed_height = d->height();
    QTest::mousePress(d->ui.advanced_button, Qt::LeftButton);
    QTest::mouseRelease(d->ui.advanced_button, Qt::LeftButton);
    QVERIFY(d->advanced_options_on());
    QCOMPARE(d->ui.advanced_button->arrowType(), Qt::DownArrow);
    QVERIFY(!d->ui.advanced_frame->isHidden());
    QVERIFY(d->height() > closed_height);
    QTest::mousePress(d->ui.advanced_button, Qt::LeftButton);
    QTest::mouseRelease(d->ui.advanced_button, Qt::LeftButton);
    QVERIFY(!d->advanced_options_on());
    QVERIFY(d->ui.advanced_frame->isHidden());
  }

  // Holds the names and numbers in place: an entry inserted or moved so that DEFAULT or REPLICATE
  // gets another number fails here.
  void enumerations() {
    QCOMPARE(model_option_value(ModelOption::PREDICT_OBJECTIVE), QString("PREDICT_OBJECTIVE"));
    QCOMPARE(model_option_value(ModelOption::TIME_SERIES), QString("TIME_SERIES"));
    QCOMPARE(model_option_value(ModelOption::ANOMALY), QString("ANOMALY"));
    QCOMPARE(model_option_value(ModelOption::CLUSTERING), QString("CLUSTERING"));
    QCOMPARE(int(CloudWorkerConfigTask::DEFAULT), 0);
    QCOMPARE(int(CloudWorkerConfigTask::REPLICATE), 8);
  }

  // With TAVRIX_DIALOG_SHOTS set to a folder, shows each dialog on screen over the fixture and saves a picture
  // of it there (run under a display server to look at them).
  void shots() {
    const QString out = qEnvironmentVariable("TAVRIX_DIALOG_SHOTS");
    if (out.isEmpty()) QSKIP("TAVRIX_DIALOG_SHOTS not set");
    int n = 0;
    // Waits 1200 ms so that the window is drawn before the picture is taken. The counter runs
    // across all the dialogs, so a full run leaves nine pictures, mdialogs-1.png to
    // mdialogs-9.png. A picture that cannot be saved marks the test as failed, but the remaining
    // ones are still tried.
    const auto shoot = [&](QWidget* w) {
      w->show();
      w->raise();
      QTest::qWait(1200);
      QVERIFY(w->grab().save(QDir(out).filePath(QStringLiteral("mdialogs-%1.png").arg(++n))));
    };
    auto d = open();
    d->pick(d->ui.target_combo, "customer_type");
    shoot(d.get());
    QTest::mousePress(d->ui.advanced_button, Qt::LeftButton);
    QTest::mouseRelease(d->ui.advanced_button, Qt::LeftButton);
    d->ui.limit_models_edit->setText("lr, rf");
    shoot(d.get());
    d->ui.model_option_anomaly_detection_button->click();
    shoot(d.get());
    d->ui.model_option_clustering_button->click();
    shoot(d.get());
    d->hide();
    auto ts = open(ModelOption::TIME_SERIES, QStringList{"day", "amount"});
    shoot(ts.get());
    ts->hide();
    QString summary = "10:00:01 - Model build started\n10:00:03 - Reading 100 rows\n10:00:09 - Comparing lr, rf";
    QString log = "INFO setup done\nINFO fold 1/5 accuracy 0.86\nINFO fold 2/5 accuracy 0.88";
    // The status dialog gets a function and not the texts themselves; the pair is the summary
    // first and the log second.
    ModelStatusDialog status(nullptr, [&] { return std::make_pair(summary, log); });
    shoot(&status);
    status.ui.tab_holder->setCurrentIndex(1);
    shoot(&status);
    status.hide();
    ModelConfig c;
    c.model_name = "Sales Data Customer Type";
    c.short_model_name = "sales_data_customer_type";
    c.version_name = "2026_12_19_11_40_00";
    c.problem_type = "classification";
    c.score = 0.8734;
    c.excel_score = 0.8512;
    ModelResultDialog result(nullptr, c, 125);
    result.ui.download_xl_check->click();
    shoot(&result);
    result.hide();
    c.problem_type = "time_series";
    c.time_frequency = "W";
    ModelResultDialog ts_result(nullptr, c, 3661);
    shoot(&ts_result);
  }

  // Each row pairs an objective with the technique that is set after it. The first line names the
  // reason, and the advice, where given, must occur somewhere in the box.
  void refused_objective_keeps_the_dialog_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("first_line");
    QTest::addColumn<QString>("advice");  // a part of the box's text; "" for none checked
    QTest::newRow("constant") << "same"
                              << "Classification"
                              << "The objective column 'same' holds one value only ('a')"
                              << "";
    // Every cell of the column is empty, so no row is left that has an objective: the count in the
    // message is 0 of the 40 rows.
    QTest::newRow("all missing") << "blank"
                                 << "Regression"
                                 << "Too few rows to build a model: 0"
                                 << "holds no values";
    QTest::newRow("numeric identifier") << "num_id"
                                        << "Classification"
                                        << "The objective column 'num_id' looks like an identifier"
                                        << "Choose Regression for a numeric objective";
    QTest::newRow("text identifier") << "code"
                                     << "Classification"
                                     << "The objective column 'code' looks like an identifier"
                                     << "Text that names each row is no objective: choose another column.";
  }
  // OK on an objective no model can learn from: the reason in one box whose first line names it, and the dialog
  // stays open with every choice as it was; the advice fits the objective (no Regression for text).
  void refused_objective_keeps_the_dialog() {
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(QString, first_line);
    QFETCH(QString, advice);
    QString csv = QStringLiteral("x,same,blank,num_id,code\n");
    // Both places marked %2 get the same number: row 0 has num_id 1000 and code C1000, row 39 has
    // 1039 and C1039. All 40 values differ in both columns, which is what makes them look like
    // identifiers, one as a number and one as text.
    for (int i = 0; i < 40; ++i) csv += QStringLiteral("%1,a,,%2,C%2\n").arg(i % 7).arg(1000 + i);
    wsm = frame_wsm(csv);
    // Loads the sales sheet again on every way out. The dialog is declared after the guard and is
    // therefore destroyed before the sheet is replaced.
    const auto restore = qScopeGuard([this] { initTestCase(); });
    auto d = open();
    d->show();
    d->pick(d->ui.target_combo, target);
    // Must follow the objective, because choosing an objective sets the technique itself. The name
    // is typed after it for the same reason, as it would be replaced too.
    d->pick(d->ui.modeling_type_combo, type);
    d->ui.model_name_edit->setText("kept name");
    d->ui.limit_models_edit->setText("lr");
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith(first_line), qPrintable(boxes.texts().first()));
    QVERIFY2(boxes.texts().first().contains(advice), qPrintable(boxes.texts().first()));
    // Text cannot be an objective for regression, so that advice, right for 'num_id', must not be
    // given for 'code'.
    if (target == "code") QVERIFY(!boxes.texts().first().contains("Regression"));
    QCOMPARE(boxes.titles().first(), QString("Could not build model"));
    // A dialog that has not been closed also has the result Rejected, so it is this check that
    // shows it is still open.
    QVERIFY(d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(d->get_selected_target_column().value_or(QString()), target);
    QCOMPARE(d->ui.modeling_type_combo->currentText(), type);
    QCOMPARE(d->ui.model_name_edit->text(), QString("kept name"));
    QCOMPARE(d->get_limit_to_models(), QString("lr"));
  }

  // A text objective of 150 classes in 200 rows: before the build the dialog says that most classes have one row;
  // No keeps it open, Yes builds.
  void most_classes_with_one_row_are_said_before_the_build() {
    QString csv = QStringLiteral("x,kind\n");
    // Rows 0 to 149 give K0 to K149 once each. Rows 150 to 199 go through K0 to K24 twice more, as
    // 150 % 25 is 0. These 25 classes have three rows each, and K25 to K149 are the 125 classes
    // with one row that the box counts.
    for (int i = 0; i < 200; ++i) csv += QStringLiteral("%1,K%2\n").arg(i % 7).arg(i < 150 ? i : i % 25);
    wsm = frame_wsm(csv);
    const auto restore = qScopeGuard([this] { initTestCase(); });
    auto d = open();
    d->show();
    d->pick(d->ui.target_combo, "kind");
    d->pick(d->ui.modeling_type_combo, "Classification");
    // The first answer belongs to the first click on OK and the second to the next one.
    boxes.answers << QMessageBox::No << QMessageBox::Yes;
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith("The objective column 'kind' has 150 classes in 200 rows, and 125 of "
                                              "them have one row only."),
             qPrintable(boxes.texts().first()));
    QCOMPARE(boxes.titles().first(), QString("Classes with one row"));
    QVERIFY(d->isVisible());
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    // The question is asked again on the second click: an earlier 'No' is not remembered.
    QCOMPARE(boxes.texts().size(), 2);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // A regression of the same rows, or classes with rows enough, asks nothing.
    boxes.clear();
    auto plain = open();
    plain->show();
    // 'x' holds the numbers 0 to 6, so each of its seven classes has at least 28 of the 200 rows
    // and no class stands alone.
    plain->pick(plain->ui.target_combo, "x");
    plain->pick(plain->ui.modeling_type_combo, "Classification");
    plain->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(plain->result(), int(QDialog::Accepted));
    // The sheet replaced while the dialog is open (its frame no longer holds the column): OK is left to the
    // sheet that builds.
    auto replaced = open();
    replaced->show();
    replaced->pick(replaced->ui.target_combo, "kind");
    replaced->pick(replaced->ui.modeling_type_combo, "Classification");
    // Swaps the sheet behind the open dialog. The combo still says 'kind', but the new frame has
    // only 'x', so the count of classes has no column to work on; OK must then accept without a
    // box.
    replaced->wsm = frame_wsm(QStringLiteral("x\n1\n2\n"));
    replaced->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(replaced->result(), int(QDialog::Accepted));
  }

  void cancel_is_a_plain_rejection() {
    auto d = open();
    d->ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(d->result(), int(QDialog::Rejected));
    // The result alone would not tell a cancel from a request for time sampling, as both are
    // Rejected; the unset flag does.
    QVERIFY(!d->time_sampling_requested);
  }
};

QTEST_MAIN(TestBuildModelDialog)
#include "tst_build_model_dialog.moc"
