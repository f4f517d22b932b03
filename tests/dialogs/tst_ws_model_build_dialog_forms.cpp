// The model build dialogs behind the worksheet's interface: what the build-model dialog hands back once
// accepted or cancelled (a parameter text that does not parse kept as its message), and the status dialog's
// view: its answers, and closing it from outside while it runs.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/build_model_dialog.h"
#include "dialogs/model_status_dialog.h"
#include "dialogs/ws_model_build_dialog_forms.h"
#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/common/ws_tab_driver.h"

using namespace tavrixcore;

using ws_fixture::on_next_dialog;

// Each test registers a callback with on_next_dialog and then makes the blocking call that opens a
// real dialog; the callback fills or closes it, and the test checks the value the call returns.
// initTestCase loads one small table into wsm, which both build-model tests offer to the dialog.
// The status tests need no table: they run a view made by forms, with a lambda supplying its
// texts, once for each way of closing it.
class TestWSModelBuildDialogForms : public QObject {
  Q_OBJECT

  std::shared_ptr<WorksheetManager> wsm;
  WSModelBuildDialogForms forms;
  // Answers message boxes with Ok, so that none waits for a user during the run.
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};

 private slots:
  void initTestCase() {
    QByteArray csv = "kind,amount\n";
    // Even rows get "b" and odd rows "a", 20 of each: i = 0 gives "b,0", i = 1 gives "a,1.5" and i
    // = 39 gives "a,58.5". Two repeated texts in kind make it a target with two classes.
    for (int i = 0; i < 40; ++i) csv += QStringLiteral("%1,%2\n").arg(i % 2 ? "a" : "b").arg(i * 1.5).toUtf8();
    const QString dir = tavrix_test::temp_dir(QStringLiteral("model_build_forms"));
    wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(tavrix_test::write_file(dir, "k.csv", csv)));
    // Qt Test runs none of the tests when initTestCase fails, so a failed load is reported once,
    // with its details.
    QVERIFY2(r.success, qPrintable(r.details));
  }

  void accepted_dialog_answers() {
    // Must come before build_model, which returns only once the dialog is closed.
    on_next_dialog<BuildModelDialog>(this, [](BuildModelDialog* d) {
      auto& ui = d->ui;
      // The column is looked up by item data, not by the shown text. findData gives -1 for a
      // missing column, which would clear the selection and fail the target check below.
      ui.target_combo->setCurrentIndex(ui.target_combo->findData(QStringLiteral("kind")));
      ui.model_name_edit->setText(QStringLiteral("Kinds"));
      ui.model_desc_text_edit->setPlainText(QStringLiteral("about kinds"));
      ui.training_samples_edit->setText(QStringLiteral("500"));
      ui.explain_check->setChecked(true);
      ui.build_excel_check->setChecked(true);
      ui.excel_rows_edit->setText(QStringLiteral("50"));
      ui.log_exp_name_edit->setText(QStringLiteral("exp"));
      ui.fairness_features_edit->setText(QStringLiteral("amount"));
      // One parameter text is bad and the other good, so a single accept covers both outcomes: the
      // bad one must not stop the dialog from being accepted or spoil the other.
      ui.setup_params_line_edit->setText(QStringLiteral("not a dictionary"));
      ui.tune_params_line_edit->setText(QStringLiteral("{ \"n_iter\": 5 }"));
      d->accept();
    });
    const BuildModelChoice c = forms.build_model(nullptr, wsm, QStringLiteral("k"), ModelOption::PREDICT_OBJECTIVE,
                                                 std::nullopt, std::nullopt);
    QVERIFY(c.accepted);
    QVERIFY(!c.time_sampling_requested);
    // The callback sets no model type, so CLASSIFICATION has to come from the dialog itself, here
    // with the text column kind as target.
    QCOMPARE(c.model_type, std::optional<ModelType>(ModelType::CLASSIFICATION));
    QCOMPARE(c.target_column, std::optional<QString>("kind"));
    QCOMPARE(c.model_name, QStringLiteral("Kinds"));
    QCOMPARE(c.model_desc, QStringLiteral("about kinds"));
    // The count comes back as the typed text, not as a number; the same holds for the Excel rows
    // below.
    QCOMPARE(c.training_samples_text, QStringLiteral("500"));
    QVERIFY(c.explain);
    QVERIFY(c.build_excel);
    QCOMPARE(c.excel_rows_text, QStringLiteral("50"));
    QCOMPARE(c.log_exp_name, QStringLiteral("exp"));
    QCOMPARE(c.sensitive_features, QStringLiteral("amount"));
    // The worker's own service is offered and chosen when nothing was used before.
    QVERIFY(!c.experiment_service_key || *c.experiment_service_key == AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC);
    QVERIFY(!c.setup_params);
    // An absent setup_params could also mean that nothing was typed; the message is what tells a
    // failed parse apart.
    QCOMPARE(c.setup_params_error, BuildModelDialog::SETUP_PARAMS_ERROR_MSG);
    QCOMPARE(c.tune_params, std::optional<QVariantMap>(QVariantMap{{"n_iter", 5}}));
    QVERIFY(c.tune_params_error.isEmpty());
  }

  void cancelled_dialog_answers_nothing_to_build() {
    on_next_dialog<BuildModelDialog>(this, [](BuildModelDialog* d) {
      // The same bad text as in the accepted case, so the empty error checked below is due to the
      // cancel and not to the input.
      d->ui.setup_params_line_edit->setText(QStringLiteral("not a dictionary"));
      d->reject();
    });
    const BuildModelChoice c =
        forms.build_model(nullptr, wsm, QStringLiteral("k"), std::nullopt, std::nullopt, std::nullopt);
    QVERIFY(!c.accepted);
    QVERIFY(!c.model_type);
    QVERIFY(c.setup_params_error.isEmpty());
  }

  void status_view_answers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("abort");
    QTest::addColumn<bool>("open_log");
    // Abort and log folder both come back as accepted, so a caller has to read the two flags to
    // tell them apart.
    QTest::newRow("abort") << "abort" << true << true << false;
    QTest::newRow("log folder") << "log" << true << false << true;
    QTest::newRow("closed by the build's end") << "reject" << false << false << false;
  }
  void status_view_answers() {
    QFETCH(QString, how);
    QFETCH(bool, accepted);
    QFETCH(bool, abort);
    QFETCH(bool, open_log);
    int asked = 0;
    // The view gets its summary and log by calling this lambda. It captures asked by reference, so
    // asked is declared before the view and outlives it.
    const auto view = forms.model_status(nullptr, [&] {
      ++asked;
      return std::pair<QString, QString>(QStringLiteral("summary"), QStringLiteral("log"));
    });
    on_next_dialog<ModelStatusDialog>(this, [&](ModelStatusDialog* d) {
      QCOMPARE(d->ui.summary_text_edit->toPlainText(), QStringLiteral("summary"));
      QVERIFY(!view->saving_logs());
      if (how == "abort") d->ui.abort_button->click();
      if (how == "log") d->ui.open_log_folder_button->click();
      // Goes through the view rather than the dialog's own button, the way code outside the dialog
      // closes it while exec() is still running.
      if (how == "reject") view->reject();
    });
    const ModelStatusView::Answer a = view->exec();
    QCOMPARE(a.accepted, accepted);
    QCOMPARE(a.abort_requested, abort);
    QCOMPARE(a.open_log_folder_requested, open_log);
    // Only a lower bound is checked, so the view is free to ask again while it is open.
    QVERIFY(asked >= 1);
    // Once closed, closing again does nothing.
    view->reject();
  }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// slots to be found and linked.
QTEST_MAIN(TestWSModelBuildDialogForms)
#include "tst_ws_model_build_dialog_forms.moc"
