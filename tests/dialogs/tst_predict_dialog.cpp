// The prediction dialog: locations, the model display and its feature rows, the feature-to-column matching, the
// answers with the check that every input has a column, stale load results, and the model search dialog.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/feature_matcher.h"
#include "dialogs/get_model_meta_thread.h"
#include "dialogs/predict_dialog.h"
#include "dialogs/search_models_dialog.h"
#include "foundation/explore2_model_result.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// Checks how the prediction dialog goes from a chosen model location to a set of worksheet
// columns, and how the model search dialog lists its finds. Configurations are built by hand and
// given to the dialog's display method, or put into thread objects that are never started and
// passed to the finish handlers, so no worker is contacted. Displaying a model creates one combo
// box per input and preselects the column found by the feature matcher. The answers are then read
// from the combos and the name field. Whether a worksheet manager has a node decides which
// locations are on offer.
WorksheetManagerPtr wsm_with_node(bool with_node) {
  if (!with_node) return WorksheetManager::create();
  CloudNodeData data;
  data.instance_id = "i-1";
  data.region = std::make_shared<LocalRegion>();
  return WorksheetManager::create(std::make_shared<CloudNode>(data));
}

// The inputs are JSON text stored as a string inside another JSON object, so they are encoded
// twice: for "age" the outer object holds "inputs" with the text [{"name":"age","type":"double"}].
QString signature(const QStringList& names) {
  QJsonArray inputs;
  for (const QString& n : names) inputs.append(QJsonObject{{"name", n}, {"type", "double"}});
  const QString text = QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact));
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"inputs", text}}).toJson(QJsonDocument::Compact));
}

// An empty target leaves the optional unset, so a model without a target differs from one whose
// target is an empty name.
std::shared_ptr<ModelConfig> conf(const QString& name, const QStringList& inputs,
                                  const QString& problem = "CLASSIFICATION", const QString& target = "label") {
  auto c = std::make_shared<ModelConfig>();
  c->model_name = name;
  c->model_desc = name + " description";
  c->problem_type = problem;
  if (!target.isEmpty()) c->target = target;
  c->model_signature_json = signature(inputs);
  return c;
}

// An empty text stands for an input that has no column yet.
QStringList combo_texts(const QList<QComboBox*>& combos) {
  QStringList out;
  for (const QComboBox* c : combos) out << c->currentText();
  return out;
}

bool ok_enabled(PredictDialog& d) { return d.ui.buttonBox->button(QDialogButtonBox::Ok)->isEnabled(); }

}  // namespace

class TestPredictDialog : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;

 private slots:
  void initTestCase() {}
  // Runs before every data row too, so box counts in the tests start from 0.
  void init() { boxes.clear(); }

  // The expected list has one entry per feature: the index of its column, or -1 for none. For
  // "age" and "Name" against "NAME" and "AGE" that is 1 and 0.
  void matching_data() {
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("case ignored") << QStringList{"age", "Name"} << QStringList{"NAME", "AGE"} << QList<int>{1, 0};
    // Three of the five letters agree, which gives the 0.6 of the row name. The threshold itself
    // still counts as a match.
    QTest::newRow("exactly 0.6 accepted") << QStringList{"abcxy"} << QStringList{"abczw"} << QList<int>{0};
    QTest::newRow("below 0.6 refused") << QStringList{"abxyz"} << QStringList{"abwvu"} << QList<int>{-1};
    QTest::newRow("slightly renamed") << QStringList{"sepal_length", "petal_width"}
                                      << QStringList{"Petal Width", "Sepal Length", "species"} << QList<int>{1, 0};
    // A column is given out once. Both features fit equally well, so the earlier one gets it and
    // the other is left with -1.
    QTest::newRow("tie: earlier feature first") << QStringList{"ab", "ab"} << QStringList{"ab"} << QList<int>{0, -1};
    // The first "price" takes the identical column 0; the second cannot share it and falls back to
    // "prices".
    QTest::newRow("duplicate features: next free column")
        << QStringList{"price", "price"} << QStringList{"price", "prices"} << QList<int>{0, 1};
    QTest::newRow("duplicate columns: earlier wins") << QStringList{"x1"} << QStringList{"x1", "x1"} << QList<int>{0};
    // Pairs are served by score and not by feature order. "amount_usd" equals column 0 and takes
    // it, so "amount", though listed first, gets "amount_x".
    QTest::newRow("best column taken by a higher score")
        << QStringList{"amount", "amount_usd"} << QStringList{"amount_usd", "amount_x"} << QList<int>{1, 0};
    QTest::newRow("more features than columns")
        << QStringList{"a1", "a2", "a3"} << QStringList{"a1", "a2"} << QList<int>{0, 1, -1};
    // The result is as long as the feature list: one feature without columns gives a single -1,
    // and no features give an empty list.
    QTest::newRow("no columns") << QStringList{"a"} << QStringList{} << QList<int>{-1};
    QTest::newRow("no features") << QStringList{} << QStringList{"a"} << QList<int>{};
  }
  void matching() {
    QFETCH(QStringList, features);
    QFETCH(QStringList, columns);
    QFETCH(QList<int>, expected);
    QCOMPARE(FeatureMatcher::match(features, columns), expected);
  }

  void matching_iteration_limit() {
    // Every pair scores the same: the used-up pairs of feature 0 come first and count as iterations.
    const auto same = [](const QString&, const QString&) { return 0.9; };
    const QStringList f{"a", "b", "c"};
    const QStringList c{"x", "y", "z"};
    // Three features and three columns make nine pairs, far below 10000, so the limit plays no
    // part here and each feature gets its own column.
    QCOMPARE(FeatureMatcher::match(f, c, 10000, same), (QList<int>{0, 1, 2}));
    // Visits: (0,0) taken, (0,1), (0,2), (1,0) used up, (1,1) taken: the limit 3 allows four visits, 4 five.
    QCOMPARE(FeatureMatcher::match(f, c, 3, same), (QList<int>{0, -1, -1}));
    // The fifth visit reaches the pair (1,1), so the second feature is matched as well, while the
    // pairs of the third are not reached.
    QCOMPARE(FeatureMatcher::match(f, c, 4, same), (QList<int>{0, 1, -1}));
    // The return type is written out because a body that just throws would be deduced as void. The
    // matcher must let the scorer's error through and not treat it as a poor score.
    const auto fails = [](const QString&, const QString&) -> double { throw InvalidInputError("bad score"); };
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, FeatureMatcher::match(f, c, 10000, fails));
  }

  // The index is the position in the location combo. The model address of the API location is
  // read-only because it comes from the search, while a path or URI can also be typed.
  void locations_data() {
    QTest::addColumn<bool>("with_node");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<QString>("which");
    QTest::newRow("api alone") << false << 0 << "Model address:"
                               << "Please click [...] to search for models" << true << "api";
    QTest::newRow("api with worker") << true << 0 << "Model address:"
                                     << "Please click [...] to search for models" << true << "api";
    QTest::newRow("cloud worker") << true << 1 << "Model path:"
                                  << "Model .json file on Cloud Worker. Click [...] to search" << false << "cloud";
    QTest::newRow("mlflow") << true << 2 << "Model URI:"
                            << "Model or run URI. Click [...] to search" << false << "mlflow";
  }
  void locations() {
    QFETCH(bool, with_node);
    QFETCH(int, index);
    QFETCH(QString, label);
    QFETCH(QString, placeholder);
    QFETCH(bool, read_only);
    QFETCH(QString, which);
    PredictDialog d(nullptr, wsm_with_node(with_node), 7, {"a", "b"}, {});
    // Without a node the API is the single entry, which is why the rows with index 1 and 2 need
    // one.
    const QStringList expected =
        with_node ? QStringList{"Model Service (API)", "Cloud Worker", "MLflow"} : QStringList{"Model Service (API)"};
    QStringList entries;
    for (int i = 0; i < d.ui.model_location_combo->count(); ++i) entries << d.ui.model_location_combo->itemText(i);
    QCOMPARE(entries, expected);
    QCOMPARE(d.ui.model_location_combo->currentIndex(), 0);
    d.ui.model_location_combo->setCurrentIndex(index);
    QCOMPARE(d.ui.model_path_label->text(), label);
    QCOMPARE(d.ui.model_path_line_edit->placeholderText(), placeholder);
    QCOMPARE(d.ui.model_path_line_edit->isReadOnly(), read_only);
    // The load button is tied to typing: it is hidden exactly where the path is read-only.
    QCOMPARE(d.ui.load_model_button->isHidden(), read_only);
    QCOMPARE(d.is_api_location(), which == "api");
    QCOMPARE(d.is_cloud_worker_location(), which == "cloud");
    QCOMPARE(d.is_mlflow_location(), which == "mlflow");
    QVERIFY(!d.is_s3_location());
    // OK stays disabled in every location until a model has been loaded.
    QVERIFY(!ok_enabled(d));
    QVERIFY(d.ui.model_details_header_frame->isHidden());
    QVERIFY(d.ui.open_model_ws_button->isHidden());
    QVERIFY(d.ui.temp_field_name_label->isHidden());
    QCOMPARE(d.future_horizon(), CoreDef::MODEL_BUILD_TIME_SERIES_FORECAST_HORIZON_DEFAULT_VALUE);
    QCOMPARE(d.size(), QSize(600, 180));
  }

  // The name comes from the target if there is one, then from the problem type, compared without
  // regard to case, and is "prediction" when neither helps.
  void default_names_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("name");
    QTest::newRow("target") << "price"
                            << "REGRESSION"
                            << "predicted price";
    QTest::newRow("clustering") << ""
                                << "CLUSTERING"
                                << "segment";
    QTest::newRow("anomaly any case") << ""
                                      << "Anomaly_Detection"
                                      << "anomaly";
    QTest::newRow("regression without target") << ""
                                               << "REGRESSION"
                                               << "prediction";
    QTest::newRow("empty type") << ""
                                << ""
                                << "prediction";
  }
  void default_names() {
    QFETCH(QString, target);
    QFETCH(QString, problem);
    QFETCH(QString, name);
    QCOMPARE(PredictDialog::default_prediction_name(*conf("m", {}, problem, target)), name);
  }

  // The alias must match exactly: "D" has a word, while "d" and a multiple such as "15min" have
  // none.
  void frequency_words_data() {
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("word");
    QTest::newRow("D") << "D"
                       << "days";
    QTest::newRow("W") << "W"
                       << "weeks";
    QTest::newRow("MS") << "MS"
                        << "months";
    QTest::newRow("B") << "B"
                       << "business days";
    QTest::newRow("multiple") << "15min"
                              << "";
    QTest::newRow("case matters") << "d"
                                  << "";
  }
  void frequency_words() {
    QFETCH(QString, alias);
    QFETCH(QString, word);
    // No word arrives as an unset optional, which is mapped to the empty string used in the rows.
    QCOMPARE(PredictDialog::frequency_word(alias).value_or(QString()), word);
  }

  void display_model_rows_and_matching() {
    // The sheet's columns differ in spelling from the model's inputs, and "species" has no
    // counterpart among them.
    PredictDialog d(nullptr, wsm_with_node(true), 0, {"Sepal Length", "petal_width", "species"}, {});
    d.ui.model_location_combo->setCurrentIndex(1);
    QVERIFY(d._display_model(conf("iris", {"sepal_length", "petal_width", "color"})));
    QCOMPARE(d.features_list, (QStringList{"sepal_length", "petal_width", "color"}));
    // The combos show the sheet's own spelling, not the model's. Nothing is close enough to
    // "color", so its combo stays blank for the user to fill.
    QCOMPARE(combo_texts(d.feature_combo_list), (QStringList{"Sepal Length", "petal_width", ""}));
    QCOMPARE(d.feature_label_list[2]->text(), QString("color : "));
    QCOMPARE(d.feature_combo_list[1]->objectName(), QString("feature_combo_1"));
    // Three columns plus the blank entry.
    QCOMPARE(d.feature_combo_list[0]->count(), 4);
    QCOMPARE(d.ui.model_name_label->text(), QString("iris"));
    // Built from the target "label" that conf() sets by default.
    QCOMPARE(d.new_column_name(), QString("predicted label"));
    QVERIFY(!d.ui.model_details_frame->isHidden());
    QVERIFY(d.ui.model_details_ts_frame->isHidden());
    // A second model replaces the rows; names restart at 0.
    QVERIFY(d._display_model(conf("two", {"species"}), true));
    QCOMPARE(d.feature_combo_list.size(), 1);
    QCOMPARE(d.feature_combo_list[0]->objectName(), QString("feature_combo_0"));
    // The button follows the second argument of the display call. The next call leaves it out and
    // the button is hidden again, so nothing carries over from the earlier model.
    QVERIFY(!d.ui.open_model_ws_button->isHidden());
    QVERIFY(d._display_model(conf("three", {})));
    QVERIFY(d.ui.open_model_ws_button->isHidden());
    // A model without inputs is still displayed, just with no rows.
    QVERIFY(d.feature_combo_list.isEmpty());
    QVERIFY(boxes.texts().isEmpty());
  }

  // A null pointer, a missing name and a signature that is not JSON are all refused, with a false
  // result and one box each.
  void display_model_refusals() {
    PredictDialog d(nullptr, wsm_with_node(true), 0, {"a"}, {});
    QVERIFY(!d._display_model(nullptr));
    QVERIFY(!d._display_model(conf("", {"a"})));
    auto bad = conf("bad", {"a"});
    bad->model_signature_json = "{not json";
    QVERIFY(!d._display_model(bad));
    QCOMPARE(boxes.texts().size(), 3);
    // Compared at the end, so that text in front of the fixed message does not matter.
    for (const QString& box : boxes.texts()) QVERIFY(box.endsWith(PredictDialog::LOAD_FAILED_MSG));
    // Unreadable inputs: the names before the failure stay, the model is shown.
    auto partial = conf("partial", {});
    // The outer object is valid JSON, but the second input has no type. Reading stops there and
    // "a" is kept, whereas a broken outer object refuses the whole model.
    partial->model_signature_json =
        QString::fromUtf8(QJsonDocument(QJsonObject{{"inputs", "[{\"name\":\"a\",\"type\":\"x\"},{\"name\":\"b\"}]"}})
                              .toJson(QJsonDocument::Compact));
    QVERIFY(d._display_model(partial));
    QCOMPARE(d.features_list, QStringList{"a"});
  }

  void time_series_answers() {
    auto wsm = wsm_with_node(false);
    // The dialog is told of the columns "day" and "sales", but the worksheet manager behind it
    // holds no data. The error expected further down depends on that difference.
    PredictDialog d(nullptr, wsm, 0, {"day", "sales"}, {});
    auto ts = conf("fc", {"day"}, "TIME_SERIES", "sales");
    ts->time_feature = "day";
    ts->time_frequency = "W";
    QVERIFY(d._display_model(ts));
    // The problem type of the displayed configuration decides this, not the location.
    QVERIFY(d.is_time_series());
    QVERIFY(!d.ui.model_details_ts_frame->isHidden());
    // The name of the prediction column is asked for as for other models; there are no input rows.
    QVERIFY(!d.ui.model_details_frame->isHidden());
    QVERIFY(!d.ui.predicted_label_name_line_edit->isHidden());
    QVERIFY(d.ui.params_scroll_area->isHidden());
    QVERIFY(d.ui.model_parameters_label->isHidden());
    QCOMPARE(d.new_column_name(), QString("predicted sales"));
    // A typed name takes precedence over the default.
    d.ui.predicted_label_name_line_edit->setText("second forecast");
    QCOMPARE(d.new_column_name(), QString("second forecast"));
    QCOMPARE(d.ui.frequency_label->text(), QString("weeks"));
    QCOMPARE(d.target_column(), std::optional<QString>("sales"));
    // The worksheet has no column "day".
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, d.get_selected_features());
    // Before any model is displayed the question has to be answered with false and must not fail.
    QVERIFY(!PredictDialog(nullptr, wsm, 0, {}, {}).is_time_series());
    // A model of another kind shows its input rows again.
    QVERIFY(d._display_model(conf("iris", {"sales"})));
    QVERIFY(!d.ui.params_scroll_area->isHidden());
    QVERIFY(d.ui.model_details_ts_frame->isHidden());
  }

  // On a sheet that holds a forecast already, the next one is named so that it keeps the first.
  void time_series_default_name_is_free() {
    // Both "predicted sales" and "predicted sales 2" are taken, so the number goes up to the first
    // free name, "predicted sales 3".
    PredictDialog d(nullptr, wsm_with_node(false), 0, {"day", "sales", "predicted sales", "predicted sales 2"}, {});
    auto ts = conf("fc", {"day"}, "TIME_SERIES", "sales");
    ts->time_feature = "day";
    QVERIFY(d._display_model(ts));
    QCOMPARE(d.new_column_name(), QString("predicted sales 3"));
  }

  void ok_refused_while_an_input_has_no_column() {
    int called = 0;
    // The callback receives the dialog after it has been hidden and accepted, with its widgets
    // still readable. If a check in here fails, the lambda returns before counting, so the count
    // below is wrong as well.
    PredictDialog d(nullptr, wsm_with_node(true), 0, {"age", "income"}, [&](PredictDialog* self) {
      QVERIFY(!self->isVisible());
      QCOMPARE(self->result(), int(QDialog::Accepted));
      ++called;
    });
    QVERIFY(d._display_model(conf("m", {"age", "zzz_unknown"})));
    QCOMPARE(combo_texts(d.feature_combo_list), (QStringList{"age", ""}));
    // The slot is called directly because the button is enabled by a finished load, and this test
    // displays the model without one.
    d._on_ok();
    QCOMPARE(called, 0);
    QCOMPARE(boxes.texts().size(), 1);
    // The box has to name the input that lacks a column, so that the user knows which row to fill.
    QVERIFY(boxes.texts()[0].contains("zzz_unknown"));
    d.feature_combo_list[1]->setCurrentText("income");
    // The columns come in the order of the model's inputs, not in the order of the sheet.
    QCOMPARE(d.get_selected_features(), (QStringList{"age", "income"}));
    d._on_ok();
    QCOMPARE(called, 1);
  }

  void stale_results_dropped() {
    auto wsm = wsm_with_node(true);
    PredictDialog d(nullptr, wsm, 0, {"a"}, {});
    d.ui.model_location_combo->setCurrentIndex(1);
    // Each load is identified by a number, and changing the location makes an earlier number out
    // of date. The finish handler compares the two to recognise a late result.
    const int stale = d.load_number();
    d.ui.model_location_combo->setCurrentIndex(2);  // the location changed after that load
    // The thread is never started; its result fields are filled by hand as a finished run would
    // leave them.
    auto* job = new GetModelMetaThread(&d, wsm, QString("models:/m/latest"));
    job->op_result = OPResult::ok();
    job->model_conf = conf("other", {"a"});
    d.model_meta_thread_is_running = true;
    d._get_model_meta_finished(job, stale);
    // The flag must be cleared for a dropped result too, or every later load would be refused as
    // still working.
    QVERIFY(!d.model_meta_thread_is_running);
    QVERIFY(d.features_list.isEmpty());
    QVERIFY(!ok_enabled(d));
    // A dropped job is not remembered as the last completed one either, so no answer can be taken
    // from it.
    QVERIFY(!d.last_completed_get_model_meta_thread);
    // The latest load is shown and enables OK.
    d._get_model_meta_finished(job, d.load_number());
    QCOMPARE(d.features_list, QStringList{"a"});
    QVERIFY(ok_enabled(d));
    // A configuration without a name is not shown: OK stays disabled.
    job->model_conf = conf("", {"a"});
    d._get_model_meta_finished(job, d.load_number());
    // The job itself succeeded, but the display refused the configuration. OK follows whether a
    // model is shown, not just the job's result.
    QVERIFY(!ok_enabled(d));
    QCOMPARE(boxes.texts().size(), 1);
    job->model_conf = conf("other", {"a"});
    d._get_model_meta_finished(job, d.load_number());
    // The refusal is not permanent: the next good result enables OK again.
    QVERIFY(ok_enabled(d));
    // A failed one disables it again.
    job->op_result = OPResult::fail("worker gone");
    d._get_model_meta_finished(job, d.load_number());
    QVERIFY(!ok_enabled(d));
    // Deleted while its parent dialog still exists. A QObject removes itself from its parent when
    // destroyed, so the dialog does not delete it a second time.
    delete job;
  }

  void explorer_result_without_model() {
    PredictDialog d(nullptr, wsm_with_node(false), 0, {}, {});
    // A result that carries no model must leave the selection and the path untouched and ask for a
    // model.
    d._explore2_task_complete_4_api(std::make_shared<Explore2ModelResult>(nullptr));
    QCOMPARE(boxes.texts(), QStringList{"Please select a model"});
    QVERIFY(!d.model_selection_state);
    QVERIFY(d.ui.model_path_line_edit->text().isEmpty());
  }

  void load_checks() {
    PredictDialog d(nullptr, wsm_with_node(true), 0, {}, {});
    d.ui.model_location_combo->setCurrentIndex(1);
    // Blanks count as an empty path, so the request is refused before any thread is created.
    d.ui.model_path_line_edit->setText("   ");
    d._on_load_model_details_clicked();
    QCOMPARE(boxes.texts(), QStringList{"Please provide the path of model .json file"});
    // Set by hand to imitate a load in progress. The path is filled in next, so that just this
    // check can refuse the request.
    d.model_meta_thread_is_running = true;
    d.ui.model_path_line_edit->setText("/m/model.json");
    d._on_load_model_details_clicked();
    QCOMPARE(boxes.texts().last(), QString("Still working on getting model information. Please try in a moment."));
  }

  // The text is the version between blanks, followed by a date if the time stamp is believable.
  // Without a version the result is empty, whatever the stamp says.
  void version_texts_data() {
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<QVariant>("stamp");
    QTest::addColumn<QString>("expected");
    const QDateTime moment(QDate(2023, 3, 4), QTime(5, 6, 7));
    const qint64 secs = moment.toSecsSinceEpoch();
    // The expected date is formatted with the system locale, so the test does not depend on the
    // language of the machine's month names.
    const QString date = QLocale::system().toString(moment, QStringLiteral("(MMM dd yyyy HH:mm) "));
    QTest::newRow("none") << QVariant() << QVariant(secs) << "";
    // Version 0 is treated like no version at all.
    QTest::newRow("zero") << QVariant(0) << QVariant(secs) << "";
    QTest::newRow("no time") << QVariant(3) << QVariant() << " 3  ";
    // The number of digits decides the unit: ten digits are seconds, thirteen are milliseconds.
    // The added 250 ms in the next row vanish because the format ends at minutes.
    QTest::newRow("ten digits") << QVariant(3) << QVariant(secs) << QString(" 3  ") + date;
    QTest::newRow("thirteen digits") << QVariant(3) << QVariant(secs * 1000 + 250) << QString(" 3  ") + date;
    // Both values may come as text. The version "7" and a stamp made of digits are read as
    // numbers.
    QTest::newRow("digits as text") << QVariant("7") << QVariant(QString::number(secs * 1000))
                                    << QString(" 7  ") + date;
    // One day ahead of the current time, computed at run time. A future stamp is dropped but the
    // version stays.
    QTest::newRow("future") << QVariant(3) << QVariant(QDateTime::currentSecsSinceEpoch() + 86400) << " 3  ";
    // 1000000000 seconds fall in the year 2001.
    QTest::newRow("before 2015") << QVariant(3) << QVariant(qint64(1000000000)) << " 3  ";
    QTest::newRow("not a number") << QVariant(3) << QVariant("soon") << " 3  ";
  }
  void version_texts() {
    QFETCH(QVariant, version);
    QFETCH(QVariant, stamp);
    QFETCH(QString, expected);
    QCOMPARE(SearchModelsDialog::_get_version_str(version, stamp), expected);
  }

  void search_states_and_aliases() {
    // Declared first so that it is destroyed last: it is the parent of both the dialog and the
    // job.
    QWidget window;
    auto wsm = wsm_with_node(true);
    SearchModelsDialog d(&window, wsm);
    QCOMPARE(d.ui.results_tree->topLevelItemCount(), 0);
    // OK stays hidden until a model is selected, as there is nothing to confirm before.
    QVERIFY(d.ui.buttonBox->button(QDialogButtonBox::Ok)->isHidden());
    auto* job = new SearchModelsThread(&window, wsm);
    job->op_result = OPResult::ok();
    // A successful search with an empty list, which is not a failure: the tree shows one row
    // saying so, and no box appears.
    job->model_search_results = ModelSearchResults{};
    d._search_finished(job);
    QCOMPARE(d.ui.results_tree->topLevelItem(0)->text(0), QString("No model found..  "));
    // The fields are filled by position, so a change of their order in the struct would silently
    // move these numbers to other aliases.
    ModelSearchResult both{"churn", 4, {}, {}, {}, 2, {}};
    ModelSearchResult staged{"fraud", {}, {}, 1, {}, {}, {}};
    job->model_search_results = ModelSearchResults{{both, staged}};
    d._search_finished(job);
    QCOMPARE(d.ui.results_tree->topLevelItemCount(), 2);
    QCOMPARE(d.ui.v_to_use_label->text(), QString("Please select a model, or"));
    // Selecting the row is what sets the model name and fills the alias combo.
    d.ui.results_tree->topLevelItem(0)->setSelected(true);
    QCOMPARE(d.selected_model, std::optional<QString>("churn"));
    QStringList aliases;
    for (int i = 0; i < d.ui.v_to_use_combo->count(); ++i) aliases << d.ui.v_to_use_combo->itemText(i);
    // Just the aliases that have a version are listed, so "staging" is missing for this model.
    QCOMPARE(aliases, (QStringList{"production", "latest"}));
    // "latest" is preselected although it stands second in the list.
    QCOMPARE(d.ui.v_to_use_combo->currentText(), QString("latest"));
    QVERIFY(!d.ui.buttonBox->button(QDialogButtonBox::Ok)->isHidden());
    // The first row is deselected explicitly, so that the second one is the whole selection when
    // the combo is filled again.
    d.ui.results_tree->topLevelItem(0)->setSelected(false);
    d.ui.results_tree->topLevelItem(1)->setSelected(true);
    // This model has a version for staging alone, so the preselection falls back to it.
    QCOMPARE(d.ui.v_to_use_combo->currentText(), QString("staging"));
    // A failed search empties the tree and keeps the earlier list.
    job->op_result = OPResult::fail("no worker");
    d._search_finished(job);
    QCOMPARE(d.ui.results_tree->topLevelItemCount(), 0);
    // The selected model goes with the tree, so a failed search cannot leave an answer that is no
    // longer visible.
    QVERIFY(!d.selected_model);
    QCOMPARE(d.model_search_result_list->size(), 2);
    QCOMPARE(boxes.texts().size(), 1);
    // Set by hand to imitate a running search; a second request is then refused with a box and
    // starts no other thread.
    d.search_models_thread_is_running = true;
    d._on_search();
    QCOMPARE(boxes.texts().last(), QString("Still working on searching models. Please retry in a moment"));
    // The job was never started, so nothing else deletes it before the window does.
    delete job;
  }
};

// Creates the application object that the widgets need and runs the private slots as tests, each
// _data slot feeding the slot of the same name.
QTEST_MAIN(TestPredictDialog)
#include "tst_predict_dialog.moc"
