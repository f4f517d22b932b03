// The model-build status dialog with a fake status callback in the worksheet's place (refresh, tabs, flags, Save
// log) and the model-build result dialog (build-time and score sentences, widgets per model type, the
// spreadsheet path).
#include <QtTest>
#include <QtWidgets>
#include "foundation/thread_coordinator.h"

#include "dialogs/model_result_dialog.h"
#include "dialogs/model_status_dialog.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

// Runs the model-build status and result dialogs with no worksheet or worker behind them. The
// status dialog gets its texts from a callback that hands over two strings of the fixture, so a
// test changes those strings, triggers a refresh and looks at the widgets. The result dialog is
// built from a hand-filled configuration and a number of seconds. File choosers and the file
// opener are replaced by lambdas, and message boxes are read back from a recorder. The probe class
// republishes inherited members so that tests can call the refresh and save slots directly.
class StatusProbe : public ModelStatusDialog {
 public:
  using ModelStatusDialog::_on_save_logs_button;
  using ModelStatusDialog::_on_update_text_edits_timer;
  using ModelStatusDialog::_update_text_edits_timer;
  using ModelStatusDialog::ModelStatusDialog;
};

namespace {

// 400 lines make the text taller than the view, so the scroll bar has a maximum above 0. With a
// short text the scroll position checks would compare 0 with 0 and prove nothing.
QString long_text(const QString& word) {
  QStringList lines;
  for (int i = 0; i < 400; ++i) lines << QStringLiteral("%1 %2").arg(word).arg(i);
  return lines.join('\n');
}

// An absent score differs from a score of 0, hence the optionals. The short name and the version
// reappear in the default spreadsheet path that spreadsheet_path() expects, and the model name in
// the build-time sentence.
ModelConfig config(const QString& problem_type, std::optional<double> score = std::nullopt,
                   std::optional<double> excel_score = std::nullopt, const QString& frequency = {}) {
  ModelConfig c;
  c.model_name = QStringLiteral("Sales Amount");
  c.short_model_name = QStringLiteral("sales_amount");
  c.version_name = QStringLiteral("2026_12_19_10_00_00");
  c.problem_type = problem_type;
  c.score = score;
  c.excel_score = excel_score;
  c.time_frequency = frequency;
  return c;
}

}  // namespace

class TestModelStatusResultDialogs : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;
  // The texts the fake callback returns. They are read at the moment of the call, so a change
  // shows up in the dialog at its next refresh.
  QString summary, details;
  // Counts callback runs, those started by the dialog's own timer included.
  int calls = 0;
  // Set once in initTestCase() and left alone by init(), so the rows of save_log() write into one
  // folder and need different file names.
  QString dir;

  // The dialog calls the callback while it is being constructed. Texts set before status() are
  // therefore in the dialog from the start, while texts set afterwards need a timer tick or a
  // direct call of the refresh slot. The lambda captures the fixture, which outlives the dialogs
  // because each test holds its own in a local pointer.
  std::unique_ptr<StatusProbe> status() {
    return std::make_unique<StatusProbe>(nullptr, [this] {
      ++calls;
      return std::make_pair(summary, details);
    });
  }

 private slots:
  // Runs after every test function and every data row. Jobs are waited for first, because a job
  // that ends may still queue objects for deletion; the posted deletions are then delivered by
  // hand, since no event loop is running here to do it.
  void cleanup() {
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void initTestCase() { dir = tavrix_test::temp_dir(QStringLiteral("model_dialogs")); }
  // The session state is not reset here, so a test that reads last_used_folder has to set it
  // first.
  void init() {
    boxes.clear();
    summary.clear();
    details.clear();
    calls = 0;
  }

  // status dialog

  void refresh_follows_the_callback() {
    auto d = status();
    QCOMPARE(calls, 1);  // once at construction
    // The timer already runs although the dialog was never shown.
    QVERIFY(d->_update_text_edits_timer.isActive());
    QCOMPARE(d->_update_text_edits_timer.interval(), AppDef::MODEL_DETAILS_DIALOG_REFRESH_INTERVAL_MSEC);
    QVERIFY(d->ui.summary_text_edit->toPlainText().isEmpty());
    QCOMPARE(d->ui.details_text_edit->placeholderText(), QString("Reading logs from Cloud Worker.."));
    QVERIFY(d->current_details.isEmpty());

    summary = long_text("summary");
    details = long_text("log");
    // Calling the slot directly makes the refresh happen now, with no wait for the interval.
    d->_on_update_text_edits_timer();
    QCOMPARE(d->ui.summary_text_edit->toPlainText(), summary);
    QCOMPARE(d->current_details, details);
    QScrollBar* bar = d->ui.summary_text_edit->verticalScrollBar();
    // New text leaves the view at its end, where the latest lines are.
    QCOMPARE(bar->sliderPosition(), bar->maximum());
    bar->setSliderPosition(0);  // the user scrolls up
    d->_on_update_text_edits_timer();
    QCOMPARE(bar->sliderPosition(), 0);  // unchanged text keeps the scroll

    QScrollBar* log_bar = d->ui.details_text_edit->verticalScrollBar();
    // The log view is moved to the top and then gets a longer text, and it must jump to the end
    // again. Together with the check above this gives the rule: changed text scrolls down even if
    // the user had scrolled up, unchanged text does not move.
    log_bar->setSliderPosition(0);
    details += "\nlog more";
    d->_on_update_text_edits_timer();
    QCOMPARE(d->ui.details_text_edit->toPlainText(), details);
    QCOMPARE(log_bar->sliderPosition(), log_bar->maximum());

    // Copies are needed because the fixture strings are cleared next and the old values are still
    // to be compared.
    const QString kept_summary = summary, kept_details = details;
    summary.clear();
    details.clear();
    d->_on_update_text_edits_timer();  // empty never clears
    QCOMPARE(d->ui.summary_text_edit->toPlainText(), kept_summary);
    QCOMPARE(d->current_details, kept_details);
  }

  void the_timer_refreshes() {
    auto d = status();
    summary = "running";
    // This macro keeps processing events while it waits, so the real timer fires. The refresh
    // interval has to stay below the 3000 ms allowed here.
    QTRY_COMPARE_WITH_TIMEOUT(d->ui.summary_text_edit->toPlainText(), QString("running"), 3000);
    d->reject();
    // A stopped timer means that a closed dialog no longer calls back into its owner.
    QVERIFY(!d->_update_text_edits_timer.isActive());
  }

  void tabs_show_the_log_buttons() {
    auto d = status();
    // isHidden() is used because the dialog is never shown: isVisible() would be false for all its
    // children, whereas isHidden() tells whether the widget itself was hidden.
    QVERIFY(d->ui.save_logs_button->isHidden());
    QVERIFY(d->ui.open_log_folder_button->isHidden());
    d->ui.tab_holder->setCurrentIndex(1);
    QVERIFY(!d->ui.save_logs_button->isHidden());
    QVERIFY(!d->ui.open_log_folder_button->isHidden());
    // The abort button stays available on both tabs; just the two log buttons depend on the tab.
    QVERIFY(!d->ui.abort_button->isHidden());
    d->ui.tab_holder->setCurrentIndex(0);
    QVERIFY(d->ui.save_logs_button->isHidden());
    QVERIFY(!d->ui.abort_button->isHidden());
  }

  // The number selects the button in flags(): 0 is abort, 1 opens the log folder and 2 is OK. The
  // two booleans are the flags expected after the click.
  void flags_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("abort");
    QTest::addColumn<bool>("open_folder");
    QTest::newRow("Abort") << 0 << true << false;
    QTest::newRow("Show all logs in notebook") << 1 << false << true;
    QTest::newRow("OK") << 2 << false << false;
  }
  // All three buttons close the dialog as accepted, so the result code alone does not tell them
  // apart. The caller has to read the two flags, and OK leaves both false.
  void flags() {
    QFETCH(int, button);
    QFETCH(bool, abort);
    QFETCH(bool, open_folder);
    auto d = status();
    // The cast gives the conditional expression the common base pointer type, to which the button
    // of the other branch converts.
    QAbstractButton* b = button == 0   ? static_cast<QAbstractButton*>(d->ui.abort_button)
                         : button == 1 ? d->ui.open_log_folder_button
                                       : d->ui.buttonBox->button(QDialogButtonBox::Ok);
    b->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(d->abort_requested, abort);
    QCOMPARE(d->open_log_folder_requested, open_folder);
    QVERIFY(!d->_update_text_edits_timer.isActive());
  }

  void closing_the_window_stops_the_timer() {
    auto d = status();
    // The dialog must be visible first: QDialog turns a close into a rejection only while it is
    // shown.
    d->show();
    d->close();
    QVERIFY(!d->_update_text_edits_timer.isActive());
    QCOMPARE(d->result(), int(QDialog::Rejected));
  }

  // Whether the saved file is opened depends on its extension, compared without regard to case.
  // Files named .sh or without an extension are written all the same but not opened.
  void save_log_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opened");
    QTest::newRow(".log") << "model_build.log" << true;
    QTest::newRow(".TXT, upper case") << "build.TXT" << true;
    QTest::newRow("script name") << "build.sh" << false;
    QTest::newRow("no extension") << "build" << false;
  }
  void save_log() {
    QFETCH(QString, name);
    QFETCH(bool, opened);
    // Set before the dialog is built, so its first callback run already delivers the log. The
    // accented letter shows that the file is written as UTF-8.
    details = "line 1\nline 2 é";
    auto d = status();
    AppState& state = TVXDialog::session_state();
    state.last_used_folder = "/start";
    QStringList asked, opened_paths;
    const QString path = QDir(dir).filePath(name);
    // Stands in for the file chooser, noting what it was asked and answering with the row's path.
    d->get_save_file_name = [&](QWidget*, const QString& caption, const QString& start, const QString& filter) {
      asked << caption + "|" + start + "|" + filter;
      // QVERIFY contains a bare return, which does not compile in a lambda that returns a string,
      // so it sits in an inner void lambda. On failure the test is marked as failed but the path
      // is still returned.
      [&] { QVERIFY(d->saving_logs); }();
      return path;
    };
    // Records the path in place of starting an external program.
    d->open_file = [&](const QString& p) { opened_paths << p; };
    d->ui.tab_holder->setCurrentIndex(1);
    d->ui.save_logs_button->click();
    // The suggestion joins the remembered folder and a fixed file name: "/start" gives
    // "/start/model_build.log".
    QCOMPARE(asked, QStringList{"Save Log File|/start/model_build.log|Log (*.log)"});
    QVERIFY(!d->saving_logs);
    // The folder of the chosen file becomes the next starting folder.
    QCOMPARE(state.last_used_folder, QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), details);
    if (opened) {
      QCOMPARE(opened_paths, QStringList{path});
      QCOMPARE(boxes.titled(": "), QStringList{"Info: Model build log saved to : " + path + "\n\nOpening file."});
    } else {
      QVERIFY(opened_paths.isEmpty());
      QCOMPARE(boxes.titled(": "), QStringList{"Info: Model build log saved to : " + path});
    }
    QCOMPARE(d->result(), 0);  // still open
  }

  // Three outcomes follow one another on the same dialog: the chooser is cancelled, the opener
  // throws, and the file cannot be written.
  void save_log_cancelled_or_failing() {
    auto d = status();
    AppState& state = TVXDialog::session_state();
    state.last_used_folder = "/start";
    // An empty path is how the chooser reports a cancel; the remembered folder must then stay as
    // it was.
    d->get_save_file_name = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    // The log tab was not selected, so the button is hidden here. click() works on a hidden button
    // as long as it is enabled.
    d->ui.save_logs_button->click();
    QCOMPARE(state.last_used_folder, QString("/start"));
    QVERIFY(boxes.titled(": ").isEmpty());

    // opening fails: the file stays written, nothing is shown
    const QString path = QDir(dir).filePath("empty.log");
    d->get_save_file_name = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
    // The dialog has to catch this error itself, as the click reaches it through Qt's signal code.
    // The box that reports the saved file is missing too, so it depends on the opener having
    // succeeded.
    d->open_file = [](const QString&) { throw Error("no opener"); };
    d->ui.save_logs_button->click();
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);  // no log yet: an empty file
    QVERIFY(boxes.titled(": ").isEmpty());

    // a folder that cannot be written: the error reaches the caller, the flag is reset (called directly: an
    // exception must not unwind through Qt's signal code)
    d->get_save_file_name = [&](QWidget*, const QString&, const QString&, const QString&) {
      // On Linux no directory can be created under /proc, so the write fails even for root.
      return QStringLiteral("/proc/no_such_dir/x.log");
    };
    QVERIFY_THROWS_EXCEPTION(Error, d->_on_save_logs_button());
    QVERIFY(!d->saving_logs);
    // A failed save must not end the refreshing, because the dialog is still open.
    QVERIFY(d->_update_text_edits_timer.isActive());
  }

  // result dialog

  void build_time_sentences_data() {
    // Parts that are zero are left out: 3661 is 3600 + 60 + 1 and names all three units, while
    // 3600 names hours alone. Hours are the largest unit, so 90000 / 3600 gives 25 hours and no
    // day.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("0") << qint64(0) << "M model build is completed in.";
    QTest::newRow("59") << qint64(59) << "M model build is completed in 59 seconds.";
    QTest::newRow("60") << qint64(60) << "M model build is completed in 1 minutes.";
    QTest::newRow("3600") << qint64(3600) << "M model build is completed in 1 hours.";
    QTest::newRow("3661") << qint64(3661) << "M model build is completed in 1 hours 1 minutes 1 seconds.";
    QTest::newRow("125") << qint64(125) << "M model build is completed in 2 minutes 5 seconds.";
    QTest::newRow("90000") << qint64(90000) << "M model build is completed in 25 hours.";
  }
  void build_time_sentences() {
    QFETCH(qint64, seconds);
    QFETCH(QString, sentence);
    QCOMPARE(ModelResultDialog::build_time_sentence("M", seconds), sentence);
  }

  // Accuracy is a fraction shown as a percentage without trailing zeros: 0.8734 becomes 87.34% and
  // 1.0 becomes 100%. An error is rounded to three decimals, so 12.34567 becomes 12.346 while 20.5
  // stays. The download box is expected exactly in the rows with an Excel score.
  void scores_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<double>>("score");
    QTest::addColumn<std::optional<double>>("excel");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("download");
    using O = std::optional<double>;
    QTest::newRow("accuracy") << "classification" << O(0.8734) << O()
                              << "<b>Accuracy</b> of the model is <b>87.34%</b>."
                              << "What is Accuracy%?" << false;
    QTest::newRow("accuracy 1.0") << "classification" << O(1.0) << O() << "<b>Accuracy</b> of the model is <b>100%</b>."
                                  << "What is Accuracy%?" << false;
    QTest::newRow("both accuracies")
        << "classification" << O(0.9) << O(0.85)
        << "<b>Accuracy</b> of the full fledged model is <b>90%</b>, and the accuracy of the Excel model is "
           "<b>85%</b>."
        << "What is Accuracy%?" << true;
    QTest::newRow("excel accuracy only") << "classification" << O() << O(0.5)
                                         << "<b>Accuracy</b> of the Excel model is <b>50%</b>."
                                         << "What is Accuracy%?" << true;
    // Without any score the sentence is empty, yet the help button stays.
    QTest::newRow("no accuracy") << "classification" << O() << O() << ""
                                 << "What is Accuracy%?" << false;
    QTest::newRow("MAE") << "regression" << O(12.34567) << O()
                         << "Mean Absolute Error (<b>MAE</b>) of the model is <b>12.346</b>."
                         << "What is MAE?" << false;
    QTest::newRow("both MAE") << "regression" << O(12.34567) << O(20.5)
                              << "Mean Absolute Error (<b>MAE</b>) of the full fledged model is <b>12.346</b>, and the "
                                 "MAE for the Excel model is <b>20.5</b>."
                              << "What is MAE?" << true;
  }
  void scores() {
    QFETCH(QString, type);
    QFETCH(std::optional<double>, score);
    QFETCH(std::optional<double>, excel);
    QFETCH(QString, sentence);
    QFETCH(QString, help);
    QFETCH(bool, download);
    // 125 seconds split into 2 minutes and 5 seconds, the sentence expected for every row.
    ModelResultDialog d(nullptr, config(type, score, excel), 125);
    QCOMPARE(d.ui.model_summary_label->text(),
             QString("Sales Amount model build is completed in 2 minutes 5 seconds."));
    QCOMPARE(d.ui.model_summary_label_2->text(), sentence);
    QCOMPARE(d.ui.help_button->text(), help);
    QVERIFY(!d.ui.help_button->isHidden());
    QCOMPARE(!d.ui.download_xl_check->isHidden(), download);
    QVERIFY(!d.ui.download_xl_check->isChecked());
    QVERIFY(d.ui.xl_path_frame->isHidden());
    QVERIFY(d.ui.forecast_horizon_widget->isHidden());
    QVERIFY(d.ui.visualize_now_check->isHidden());
    d.ui.help_button->click();
    // The size is compared first because a failed QCOMPARE leaves the function, so the index 0
    // below is valid.
    QCOMPARE(boxes.titled(": ").size(), 1);
    QVERIFY(boxes.titled(": ")[0].startsWith(type == "classification"
                                                 ? "Help: Classification Accuracy % in plain English"
                                                 : "Help: Regression MAE in plain English"));
  }

  // A known frequency alias gives its unit; an unknown or empty one falls back to "periods". The
  // rows of other model types leave the label empty because it is not compared for them.
  void widgets_per_type_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("frequency_label");
    QTest::newRow("time series, W") << "time_series"
                                    << "W"
                                    << "weeks";
    QTest::newRow("time series, D") << "time_series"
                                    << "D"
                                    << "days";
    QTest::newRow("time series, MS") << "time_series"
                                     << "MS"
                                     << "months";
    QTest::newRow("time series, unknown alias") << "time_series"
                                                << "fortnight"
                                                << "periods";
    QTest::newRow("time series, none") << "time_series"
                                       << ""
                                       << "periods";
    QTest::newRow("anomaly") << "anomaly"
                             << ""
                             << "";
    QTest::newRow("clustering") << "clustering"
                                << ""
                                << "";
  }
  void widgets_per_type() {
    QFETCH(QString, type);
    QFETCH(QString, frequency);
    QFETCH(QString, frequency_label);
    // Both scores are set for every type. The hidden download box, and the missing sentence for
    // anomaly and clustering, thus follow from the model type and not from a missing score.
    ModelResultDialog d(nullptr, config(type, 0.5, 0.5, frequency), 1);
    const bool ts = type == "time_series";
    QVERIFY(d.ui.predict_now_check->isChecked());
    QCOMPARE(!d.ui.forecast_horizon_widget->isHidden(), ts);
    QCOMPARE(!d.ui.visualize_now_check->isHidden(), ts);
    QCOMPARE(d.ui.visualize_now_check->isChecked(), ts);
    // A forecast's score is a mean absolute error, with its help.
    QCOMPARE(d.ui.help_button->isHidden(), !ts);
    QVERIFY(d.ui.download_xl_check->isHidden());
    QCOMPARE(d.ui.model_summary_label_2->text().isEmpty(), !ts);
    if (ts) {
      QCOMPARE(d.ui.forecast_horizon_spinbox->value(), CoreDef::MODEL_BUILD_TIME_SERIES_FORECAST_HORIZON_DEFAULT_VALUE);
      QCOMPARE(d.ui.frequency_label->text(), frequency_label);
    }
  }

  void spreadsheet_path() {
    ModelResultDialog d(nullptr, config("regression", 1.0, 2.0), 0);
    // The default path is made of the working directory, the short model name, the version and a
    // fixed file name, so two versions of one model get different files.
    QCOMPARE(d.ui.xl_path_edit->text(),
             QDir::toNativeSeparators(CoreDef::WORKING_DIR() + "/models/excel/sales_amount_2026_12_19_10_00_00_" +
                                      CoreDef::XL_MODEL_FILE_NAME));
    d.show();
    d.ui.download_xl_check->click();
    QVERIFY(!d.ui.xl_path_frame->isHidden());
    d.ui.download_xl_check->click();
    QVERIFY(d.ui.xl_path_frame->isHidden());

    AppState& state = TVXDialog::session_state();
    state.last_used_folder = "/first";
    QStringList asked;
    // The stub reads this by reference: empty means a cancel, and assigning it later turns the
    // same stub into a choice.
    QString answer;
    d.get_save_file_name = [&](QWidget*, const QString& caption, const QString& start, const QString& filter) {
      asked << caption + "|" + start + "|" + filter;
      return answer;
    };
    d.ui.xl_path_button->click();  // cancelled
    QCOMPARE(state.last_used_folder, QString("/first"));
    QVERIFY(d.ui.xl_path_edit->text().endsWith(CoreDef::XL_MODEL_FILE_NAME));
    // The folder need not exist, as choosing a path just fills the edit field and the remembered
    // folder.
    answer = "/chosen/dir/m.xlsx";
    d.ui.xl_path_button->click();
    QCOMPARE(d.ui.xl_path_edit->text(), answer);
    QCOMPARE(state.last_used_folder, QString("/chosen/dir"));
    d.ui.xl_path_button->click();
    // The third request starts in the folder chosen by the second, but the suggested name is still
    // model.xlsx and not the chosen m.xlsx. The extra parentheses keep the commas of the list from
    // splitting the macro's arguments.
    QCOMPARE(asked, (QStringList{"Save Excel File|/first/model.xlsx|Excel (*.xlsx)",
                                 "Save Excel File|/first/model.xlsx|Excel (*.xlsx)",
                                 "Save Excel File|/chosen/dir/model.xlsx|Excel (*.xlsx)"}));
  }
};

// Supplies main() with an application object. The .moc include below is needed because a Q_OBJECT
// class is defined in a .cpp file; without it the meta-object code would be missing at link time.
QTEST_MAIN(TestModelStatusResultDialogs)
#include "tst_model_status_result_dialogs.moc"
