// The worksheet deployment dialog: options, engine, help, the schedule interval and its cron check, the start time,
// and the region's workflow-service search through a search double (late answers dropped).
#include <QtTest>
#include <QtWidgets>

#include <QSemaphore>

#include "dialogs/cron_validator.h"
#include "dialogs/ws_deploy_dialog.h"
#include "foundation/msg_box.h"
#include "foundation/thread_coordinator.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "support/url_catcher.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/get_workflow_services_thread.h"

using namespace tavrixcore;

namespace {

// The long name matters most here, because the maps below are keyed by it and searches are
// recorded under it. The user is fixed, so two regions built with the same host differ only in
// their long name, which the preselection test relies on.
std::shared_ptr<K8sRegion> k8s_region(const QString& host, const QString& long_name) {
  return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(host, "ann@example.test"), "k8s", long_name);
}

// A null region yields a manager created without a cloud node, which the tests use as "no worker".
// Otherwise the region travels inside a CloudNode with a fixed instance id. Tests that put a
// region on the worker finish with delete_() on the manager.
std::shared_ptr<WorksheetManager> wsm_in(const std::shared_ptr<CloudRegion>& region) {
  if (!region) return WorksheetManager::create();
  CloudNodeData data;
  data.instance_id = "i-1";
  data.region = region;
  return WorksheetManager::create(std::make_shared<CloudNode>(data));
}

// Answers with the given services (none: a failed search), after the gate opens when there is one.
class FakeSearch : public GetWorkflowServicesThread {
 public:
  // The parameters answer and gate hide the members of the same name, so the initializers read the
  // parameters. The gate is borrowed and may be null; when given, it has to outlive the search.
  FakeSearch(QObject* parent, std::shared_ptr<K8sRegion> region, std::optional<QList<WorkflowService>> answer,
             QSemaphore* gate)
      : GetWorkflowServicesThread(parent, std::move(region)), answer(std::move(answer)), gate(gate) {}
  std::optional<QList<WorkflowService>> answer;
  QSemaphore* gate;

 protected:
  // Blocks until the gate is released, then publishes the answer. An absent optional becomes a
  // failed result, while an empty list is a successful search that found nothing, so the two cases
  // stay distinct for the dialog.
  void _run() override {
    if (gate) gate->acquire();
    workflow_services = answer;
    op_result = answer ? OPResult::ok() : OPResult::fail("unreachable");
  }
};

// Collects the item texts in display order, so one comparison checks the entries, their order and
// their number at once.
QStringList texts(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

}  // namespace

// Each test builds its own dialog on the stack and drives its widgets directly, while the region
// list and the search come from two static hooks installed once. Message boxes are answered and
// recorded by the recorder instead of waiting for a user. A test therefore sets up services, gates
// and answers first, then triggers the dialog, then reads the combos and the recorded boxes.
class TestWSDeployDialog : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  // The region hook hands out these same two pointers, so selected_region() can be compared by
  // identity. In the region combo the placeholder takes index 0, which puts Region A at 1 and
  // Region B at 2.
  std::shared_ptr<K8sRegion> region_a = k8s_region("https://a.example.test", "Region A");
  std::shared_ptr<K8sRegion> region_b = k8s_region("https://b.example.test", "Region B");
  // A region with no entry yields an empty optional and so a failed search; an entry holding an
  // empty list yields a successful search without services.
  QHash<QString, std::optional<QList<WorkflowService>>> services;  // per region long name
  // Borrowed pointers to semaphores owned by the tests. A region without an entry gets a null
  // gate, and its search answers without waiting.
  QHash<QString, QSemaphore*> gates;
  // Filled when the dialog asks for a search object, not when the search finishes, so a search
  // that is still blocked already counts.
  QStringList searched;  // long names of the regions searched, in order

  // Done means that the first entry is no longer the loading text. An emptied combo also counts,
  // since itemText(0) is then an empty string. This only works because the dialog shows the
  // loading text as soon as a search starts; otherwise the wait could end on the previous region's
  // entries.
  bool search_done(const WSDeployDialog& d) {
    return tavrix_test::wait_until([&] { return d.ui.workflow_service_combo->itemText(0) != WSDeployDialog::LOADING; });
  }

 private slots:
  // The hooks are static members of the dialog class, so installing them once covers every test
  // here.
  void initTestCase() {
    tavrix_test::temp_dir(QStringLiteral("deploy_dialog"));
    WSDeployDialog::list_k8s_regions = [this] { return QList<std::shared_ptr<K8sRegion>>{region_a, region_b}; };
    // Services and gates are looked up at the moment the search is created. A test must fill both
    // maps before it builds the dialog or changes the region, as later entries do not reach a
    // search that already exists.
    WSDeployDialog::make_workflow_services_thread = [this](QObject* parent, std::shared_ptr<K8sRegion> region) {
      searched << region->long_name;
      return new FakeSearch(parent, region, services.value(region->long_name), gates.value(region->long_name));
    };
  }
  // QtTest calls this before every test function and again for every data row. Emptying the gates
  // matters because they can point at a semaphore local to the previous test, and leftover answers
  // would change how the next test's boxes are answered.
  void init() {
    boxes.clear();
    boxes.answers.clear();
    services.clear();
    gates.clear();
    searched.clear();
  }

  // ---- construction, options, engine, help

  void opens_on_the_workflow_option() {
    WSDeployDialog d(nullptr, wsm_in(nullptr), "sales_prep");
    QCOMPARE(d.windowTitle(), QString("Deploy Workflow to Production"));
    QCOMPARE(d.get_selected_template_list(), (QStringList{"AIRFLOW", "PYTHON_LIB"}));
    QCOMPARE(d.ui.deployment_name_edit->text(), QString("sales_prep"));
    QCOMPARE(d.ui.deploy_option_workflow_button->styleSheet(), WSDeployDialog::SELECTED_MODEL_BTN_STYLE);
    QVERIFY(!d.ui.view_exported_code_check->isChecked());
    QVERIFY(!d.ui.save_cloud_credentials_check->isChecked());
    QVERIFY(!d.advanced_options_on());
    // The dialog is never shown in this test, so isVisible() would be false for every widget.
    // isHidden() reports only an explicit hide, which makes it usable before show().
    QVERIFY(d.ui.advanced_frame->isHidden());
    QVERIFY(d.ui.deploy_option_description_label->text().contains(
        QString::fromUtf8("intervals\u2014hourly, daily, weekly, etc.\u2014to ensure")));
    QCOMPARE(texts(d.ui.schedule_interval_combo), (QStringList{"Please select interval", "Once", "Hourly", "Daily",
                                                               "Weekly", "Monthly", "Yearly", "Custom"}));
    // Index 3 is "Daily" in the list above, and its preset is handed over as "@daily", not as the
    // label.
    QCOMPARE(d.ui.schedule_interval_combo->currentIndex(), 3);
    QCOMPARE(d.get_selected_schedule_interval(), std::optional<QString>("@daily"));
    const QDateTime start = d.ui.schedule_start_date_time_edit->dateTime();
    QCOMPARE(start.date(), QDate::currentDate());
    QCOMPARE(start.time(), QTime(0, 0));
    // titled() gives one string per box, with the title and the text joined by the given
    // separator. An empty list means no box appeared.
    QVERIFY(boxes.titled("|").isEmpty());
  }

  // What the combo shows and what the dialog hands over are separate columns because they differ
  // for Auto, which is displayed as "Auto" but returned as PANDAS. Engines travel as int so that a
  // row can also carry a number outside the expected choices.
  void engine_preselection_data() {
    QTest::addColumn<int>("default_engine");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("handed_over");
    QTest::newRow("pandas") << int(TVXEng::PANDAS) << "Pandas" << int(TVXEng::PANDAS);
    QTest::newRow("auto is pandas") << int(TVXEng::AUTO) << "Auto" << int(TVXEng::PANDAS);
    QTest::newRow("rapids+dask") << int(TVXEng::RAPIDS_DASK) << "RAPIDS+DASK (Parallel GPU)"
                                 << int(TVXEng::RAPIDS_DASK);
    // A value without a matching entry ends up on Auto, and so is handed over as PANDAS like the
    // row for Auto itself.
    QTest::newRow("unknown") << 42 << "Auto" << int(TVXEng::PANDAS);
  }
  void engine_preselection() {
    QFETCH(int, default_engine);
    QFETCH(QString, shown);
    QFETCH(int, handed_over);
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x", static_cast<TVXEng>(default_engine));
    QCOMPARE(d.ui.data_engine_combo->currentText(), shown);
    QCOMPARE(int(d.selected_data_engine()), handed_over);
    QCOMPARE(d.ui.data_engine_combo->count(), 6);
  }

  void deployment_options_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("templates");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("view_code");
    QTest::newRow("notebook") << "JUPYTER" << QStringList{"JUPYTER"} << "Create Jupyter Notebook" << true;
    QTest::newRow("library") << "PYTHON_LIB" << QStringList{"PYTHON_LIB"} << "Create Python Library" << true;
    QTest::newRow("workflow again") << "AIRFLOW" << QStringList{"AIRFLOW", "PYTHON_LIB"}
                                    << "Deploy Workflow to Production" << false;
  }
  void deployment_options() {
    QFETCH(QString, option);
    QFETCH(QStringList, templates);
    QFETCH(QString, title);
    QFETCH(bool, view_code);
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
    // Leaving the initial workflow option first makes the "workflow again" row a real switch back;
    // without this click it would only confirm the state the dialog opens in.
    d.ui.deploy_option_jupyter_button->click();
    // A hand-made tick is overwritten by the next choice.
    d.ui.view_exported_code_check->setChecked(!view_code);
    QPushButton* button = option == "JUPYTER"      ? d.ui.deploy_option_jupyter_button
                          : option == "PYTHON_LIB" ? d.ui.deploy_option_python_lib_button
                                                   : d.ui.deploy_option_workflow_button;
    button->click();
    QCOMPARE(d.get_selected_template_list(), templates);
    QCOMPARE(d.windowTitle(), title);
    QCOMPARE(d.ui.view_exported_code_check->isChecked(), view_code);
    // Checks all three buttons, so a previous choice that kept its highlight fails as surely as a
    // new one that did not get it.
    for (QPushButton* b :
         {d.ui.deploy_option_workflow_button, d.ui.deploy_option_jupyter_button, d.ui.deploy_option_python_lib_button})
      QCOMPARE(b->styleSheet(), b == button ? WSDeployDialog::SELECTED_MODEL_BTN_STYLE : QString());
    const bool workflow = option == "AIRFLOW";
    // Schedule, region and service belong to the workflow option only, so they must disappear for
    // the other two and come back when it is chosen again. The casts give the mixed widget types
    // one common type for the list.
    for (QWidget* w : {static_cast<QWidget*>(d.ui.schedule_interval_combo), static_cast<QWidget*>(d.ui.region_combo),
                       static_cast<QWidget*>(d.ui.workflow_service_combo),
                       static_cast<QWidget*>(d.ui.schedule_start_date_time_edit)})
      QCOMPARE(w->isHidden(), !workflow);
    QVERIFY(!d.ui.save_cloud_credentials_check->isChecked());
  }

  // The section toggles on the press, not on the completed click. Press, release, press ends
  // closed; if the release toggled as well, the second press would leave the section open.
  void advanced_section_follows_its_arrow() {
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
    QTest::mousePress(d.ui.advanced_button, Qt::LeftButton);
    QVERIFY(d.advanced_options_on());
    QVERIFY(!d.ui.advanced_frame->isHidden());
    QTest::mouseRelease(d.ui.advanced_button, Qt::LeftButton);
    QTest::mousePress(d.ui.advanced_button, Qt::LeftButton);
    QCOMPARE(d.ui.advanced_button->arrowType(), Qt::RightArrow);
    QVERIFY(d.ui.advanced_frame->isHidden());
  }

  // The first column is the object name the test uses to find the button. Texts are compared
  // exactly, so the trailing blanks and line breaks in some rows are significant. An empty text
  // means that the expected wording is taken from the button's tooltip.
  void help_buttons_show_their_text_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("name") << "deployment_name_help_button"
                          << "Deployment name defines file names such as exported code files, Airflow (Workflow) DAG "
                             "names etc.\n\nAll file and artifact names can be changed later.\n        ";
    QTest::newRow("interval")
        << "schedule_interval_help_button"
        << "Workflow (Airflow) schedule interval, set in a Directed Acyclic Graph (DAG), specifies the frequency at "
           "which tasks are executed.\n\nIt supports cron-like expressions for precise scheduling or simple presets "
           "such as @daily or @hourly";
    QTest::newRow("region") << "region_help_button"
                            << "A Tavrix AI cloud region defines the primary service location that you connect "
                               "to.\n\nDepending on your administrators choice, a cloud region can be hosted on public "
                               "clouds such as AWS, GCP, Azure,\nedge locations, or your organizations private on-prem "
                               "datacenters.";
    QTest::newRow("service") << "workflow_service_help_button"
                             << "Tavrix AI allows you to use multiple Workflow (Airflow) services based on your "
                                "requirements.\n\nSome examples are: Company wide production or staging, departmental, "
                                "project specific, test-only environments etc.";
    QTest::newRow("engine")
        << "data_engine_help_button"
        << "You can specify a data engine like Pandas and Spark, or leave it auto and Tavrix AI "
           "will choose for you.\n\nData engines process and analyze large datasets, offering tools "
           "for manipulation,\nquerying, and computation in Python or distributed computing "
           "environments.";
    QTest::newRow("start") << "schedule_start_date_help_button"
                           << "Defines the first time your Workflow (Airflow) will run.\n\nTime is defined using UTC, "
                              "or Coordinated Universal Time.\nIt is the primary time standard by which the world "
                              "regulates clocks and time, which is essentially modern Greenwich Mean Time (GMT).\n    "
                              "     ";
    QTest::newRow("view code") << "view_exported_code_help_button"
                               << "If selected, a new tab opens and the exported code will be displayed.\n\nBased on "
                                  "your deployment choice, exported code files can be Airflow DAGs, Jupyter Lab .ipynb "
                                  "files, Python library .py files etc.";
    // The token stays out of the exported files: the form's own wording.
    QTest::newRow("token") << "save_cloud_credentials_help_button"
                           << "";
  }
  void help_buttons_show_their_text() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
    auto* b = d.findChild<QToolButton*>(button);
    // Ends the test when no button has that object name, before the pointer is used.
    QVERIFY(b);
    b->click();
    const QString expected = text.isEmpty() ? b->toolTip() : text;
    // Every help text has several lines. For the row that reads the tooltip this also rules out an
    // empty tooltip matching an empty box.
    QVERIFY(expected.contains("\n"));
    QCOMPARE(boxes.titled("|"), QStringList{"Help|" + expected});
    if (text.isEmpty()) QVERIFY(expected.contains("TAVRIX_REFRESH_TOKEN"));
  }

  // ---- schedule interval and acceptance

  void selected_schedule_interval_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("edit");      // "-": left as it is
    QTest::addColumn<QString>("interval");  // "-" for none
    // Typing into the combo does not move its current index. With "Daily" still selected, the
    // preset wins over the typed text and the result stays "@daily".
    QTest::newRow("daily, text typed but not committed") << 3 << "5 4 * * *"
                                                         << "@daily";
    QTest::newRow("placeholder") << 0 << "-"
                                 << "-";
    QTest::newRow("placeholder emptied") << 0 << ""
                                         << "-";
    // On the placeholder there is no preset to fall back on, so typed text is returned as the
    // interval, while the untouched or emptied placeholder gives none.
    QTest::newRow("placeholder, text typed") << 0 << "*/5 * * * *"
                                             << "*/5 * * * *";
    // Choosing "Custom" puts an example expression into the edit field, and that example is
    // returned unless it is changed.
    QTest::newRow("custom example") << 7 << "-"
                                    << "0 2 * * THU";
    QTest::newRow("custom edited, blanks kept") << 7 << " 5 4 * * * "
                                                << " 5 4 * * * ";
    QTest::newRow("custom edited to a preset") << 7 << "@daily"
                                               << "@daily";
  }
  void selected_schedule_interval() {
    QFETCH(int, index);
    QFETCH(QString, edit);
    QFETCH(QString, interval);
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
    // Choosing "Custom" asks whether to open the help page, so the answer must be queued before
    // the index changes. No keeps the page closed.
    boxes.answers = {QMessageBox::No};
    d.ui.schedule_interval_combo->setCurrentIndex(index);
    if (edit != "-") d.ui.schedule_interval_combo->setEditText(edit);
    const auto got = d.get_selected_schedule_interval();
    // An absent interval becomes "-", the marker used in the data rows, so one comparison covers
    // both outcomes.
    QCOMPARE(got.value_or("-"), interval);
    QCOMPARE(boxes.titled("|").size(), index == 7 ? 1 : 0);
  }

  void highlighting_an_entry_empties_the_placeholder() {
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
    d.ui.schedule_interval_combo->setCurrentIndex(0);
    QCOMPARE(d.ui.schedule_interval_combo->currentText(), WSDeployDialog::SELECT_INTERVAL);
    // Emits the signal directly instead of opening the popup. Highlighting "Hourly" only clears
    // the placeholder text to make room for typing; it selects nothing, so there is still no
    // interval afterwards.
    emit d.ui.schedule_interval_combo->highlighted(2);
    QCOMPARE(d.ui.schedule_interval_combo->currentText(), QString());
    QVERIFY(!d.get_selected_schedule_interval());
  }

  void custom_interval_offers_the_help_page() {
    tavrix_test::UrlCatcher catcher;
    // Routes file URLs to the catcher's "open" slot, so the test can inspect the page address and
    // no browser starts.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const QString page = QDir(CorePaths::docs_dir()).filePath("cron/index.html");
    QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()));
    tavrix_test::write_file(QFileInfo(page).absolutePath(), "index.html", "<html></html>");
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
    boxes.answers = {QMessageBox::Yes};
    d.ui.schedule_interval_combo->setCurrentIndex(7);
    QCOMPARE(boxes.titled("|"), QStringList{"Custom CRON interval|" + WSDeployDialog::CUSTOM_QUESTION});
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(), page);
    // Opening the help page does not replace the example; it is in the field after Yes just as
    // after No.
    QCOMPARE(d.ui.schedule_interval_combo->currentText(), QString("0 2 * * THU"));
    QDesktopServices::unsetUrlHandler("file");
  }

  void accept_checks_a_workflow_interval_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");  // "-": left as it is
    QTest::addColumn<QString>("refusal");
    // Ends with an opening quote; each refusal row continues with the rejected text and the
    // closing quote.
    const QString prefix = "Error|Your cron value: '";
    QTest::newRow("preset") << "AIRFLOW" << 3 << "-"
                            << "";
    QTest::newRow("no interval") << "AIRFLOW" << 0 << ""
                                 << "";
    QTest::newRow("custom example") << "AIRFLOW" << 7 << "-"
                                    << "";
    QTest::newRow("question mark for a day") << "AIRFLOW" << 7 << "0 2 ? * THU"
                                             << "";
    // Accepted here although the cron validator itself rejects macros such as "@daily", so the
    // dialog has to recognise presets apart from that check. "@custom" is not among those it
    // accepts.
    QTest::newRow("typed preset") << "AIRFLOW" << 7 << "@weekly"
                                  << "";
    // The question mark is legal in the day fields only. In "0 0 2 ? * THU" it is the fourth
    // field, the month, so the value is refused, and the message suggests replacing it because the
    // text contains one. In "0 2 ? * THU" it is the third field and passes.
    QTest::newRow("question mark in the month")
        << "AIRFLOW" << 7 << "0 0 2 ? * THU"
        << prefix + "0 0 2 ? * THU' is not valid.\n\nPlease consider replacing ? with *";
    QTest::newRow("minute out of range") << "AIRFLOW" << 7 << "61 * * * *"
                                         << prefix + "61 * * * *' is not valid.\n\nPlease check again";
    QTest::newRow("custom marker") << "AIRFLOW" << 7 << "@custom"
                                   << prefix + "@custom' is not valid.\n\nPlease check again";
    QTest::newRow("notebook never checks") << "JUPYTER" << 7 << "nonsense"
                                           << "";
    QTest::newRow("library never checks") << "PYTHON_LIB" << 7 << "nonsense"
                                          << "";
  }
  void accept_checks_a_workflow_interval() {
    QFETCH(QString, option);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
    if (option == "JUPYTER") d.ui.deploy_option_jupyter_button->click();
    if (option == "PYTHON_LIB") d.ui.deploy_option_python_lib_button->click();
    boxes.answers = {QMessageBox::No};
    d.ui.schedule_interval_combo->setCurrentIndex(index);
    if (text != "-") d.ui.schedule_interval_combo->setEditText(text);
    // Drops the question raised by choosing "Custom", so that the list checked below holds only
    // what the OK button caused.
    boxes.clear();
    d.show();
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.titled("|"), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    QCOMPARE(d.result(), refusal.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // The result alone cannot prove a refusal, because a dialog that was not accepted reports
    // Rejected anyway. Staying visible, which requires the show() above, proves that it remained
    // open for correction.
    QCOMPARE(d.isVisible(), !refusal.isEmpty());
  }

  void cron_validator_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("valid");
    QTest::newRow("every minute") << "* * * * *" << true;
    QTest::newRow("names") << "0 2 * jan,Dec THU" << true;
    QTest::newRow("name range") << "0 9 * * MON-FRI" << true;
    QTest::newRow("steps") << "*/15 0-12/3 * * *" << true;
    QTest::newRow("lists") << "0,30 6,18 1,15 * *" << true;
    // Both 0 and 7 are in range for the day of the week; 8, tested further down, is the first
    // number beyond it.
    QTest::newRow("sunday as 7") << "0 0 * * 7" << true;
    QTest::newRow("question marks") << "0 0 ? * ?" << true;
    // Five or six fields are accepted, and the extra one goes at the end, so the first five keep
    // their positions. Four and seven fields are refused.
    QTest::newRow("six fields") << "0 0 * * * 30" << true;
    QTest::newRow("extra blanks") << "  0   2 * * THU " << true;
    QTest::newRow("four fields") << "* * * *" << false;
    QTest::newRow("seven fields") << "0 0 0 * * * 2025" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("hour 24") << "0 24 * * *" << false;
    QTest::newRow("day 0") << "0 0 0 * *" << false;
    QTest::newRow("month 13") << "0 0 1 13 *" << false;
    QTest::newRow("day of week 8") << "0 0 * * 8" << false;
    QTest::newRow("reversed range") << "0 5-1 * * *" << false;
    QTest::newRow("zero step") << "*/0 * * * *" << false;
    QTest::newRow("negative step") << "*/-2 * * * *" << false;
    QTest::newRow("empty list item") << "1,,2 * * * *" << false;
    QTest::newRow("question mark in minutes") << "? * * * *" << false;
    // A question mark must stand alone in its field; combined with a step it is refused, unlike
    // "*".
    QTest::newRow("question mark with a step") << "0 0 ?/2 * *" << false;
    // Names count only in their own field: JAN is fine as a month but not as a day of the month.
    QTest::newRow("month name in days") << "0 0 JAN * *" << false;
    QTest::newRow("macro") << "@daily" << false;
    // QString's own number conversion would read "+5" as 5, so the validator has to insist on
    // plain digits.
    QTest::newRow("signed number") << "+5 * * * *" << false;
  }
  void cron_validator() {
    QFETCH(QString, expression);
    QFETCH(bool, valid);
    QCOMPARE(CronValidator::is_valid(expression), valid);
  }

  // The entered date and time must be read as UTC whatever the machine's zone is. 2025-03-01 10:30
  // UTC is 1740825000; read as New York time, five hours behind, it would give 1740843000 instead.
  void start_time_is_the_same_in_every_time_zone() {
    const QByteArray saved = qgetenv("TZ");
    QList<double> stamps;
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
      qputenv("TZ", zone);
      // Makes the C library read the changed TZ variable. The dialog is built after this, so its
      // construction also runs under the new zone.
      tzset();
      WSDeployDialog d(nullptr, wsm_in(nullptr), "x");
      d.ui.schedule_start_date_time_edit->setDateTime(QDateTime(QDate(2025, 3, 1), QTime(10, 30), QTimeZone::utc()));
      stamps << d.get_selected_schedule_start_date_ts().value_or(-1);
    }
    // The zone is restored before the comparison because a failing QCOMPARE returns at once and
    // would leave later tests in the last zone. A null value means TZ was not set at all, which
    // differs from set but empty, so it is removed again.
    if (saved.isNull())
      qunsetenv("TZ");
    else
      qputenv("TZ", saved);
    tzset();
    QCOMPARE(stamps, (QList<double>{1740825000.0, 1740825000.0, 1740825000.0}));
  }

  // ---- region and workflow service

  void no_kubernetes_worker_no_search_data() {
    QTest::addColumn<bool>("aws_worker");
    QTest::newRow("no worker") << false;
    QTest::newRow("aws worker") << true;
  }
  void no_kubernetes_worker_no_search() {
    QFETCH(bool, aws_worker);
    // A worker in an AWS region is treated like no worker: both regions are offered, none is
    // preselected, and no search starts.
    auto wsm = wsm_in(aws_worker ? std::make_shared<AWSRegion>("us-east-1", "US East") : nullptr);
    WSDeployDialog d(nullptr, wsm, "x");
    QCOMPARE(texts(d.ui.region_combo), (QStringList{"Please select a cloud region", "Region A", "Region B"}));
    QCOMPARE(d.ui.region_combo->currentIndex(), 0);
    QCOMPARE(texts(d.ui.workflow_service_combo), QStringList{"Please select a cloud region"});
    QVERIFY(!d.selected_region());
    QVERIFY(!d.selected_workflow_service_key());
    QVERIFY(searched.isEmpty());
    QVERIFY(boxes.titled("|").isEmpty());
    wsm->delete_();
  }

  void worker_region_is_preselected_and_searched() {
    services["Region B"] = QList<WorkflowService>{{"b1", "Airflow prod", ""}, {"b2", "Airflow test", ""}};
    services["Region A"] = QList<WorkflowService>{};
    // A separate object with the same host and user as region_b but another long name. The dialog
    // must match it to its own entry, so the combo shows "Region B" and selected_region() is the
    // listed pointer, not the worker's.
    auto wsm = wsm_in(k8s_region("https://b.example.test", "Region B (same sign-in)"));
    WSDeployDialog d(nullptr, wsm, "x");
    QCOMPARE(d.ui.region_combo->currentText(), QString("Region B"));
    QCOMPARE(d.selected_region(), region_b);
    QVERIFY(search_done(d));
    QCOMPARE(texts(d.ui.workflow_service_combo), (QStringList{"Airflow prod", "Airflow test"}));
    QCOMPARE(d.selected_workflow_service_key(), std::optional<QString>("b1"));
    // A later search that finds nothing is reported.
    d.ui.region_combo->setCurrentIndex(1);
    QVERIFY(search_done(d));
    QCOMPARE(texts(d.ui.workflow_service_combo), QStringList{WSDeployDialog::NO_SERVICE});
    // The warning appears because this is a later search, started by changing the region. The
    // first search, started on opening, stays silent in the same situation.
    QCOMPARE(boxes.titled("|"), QStringList{"Warning|" + WSDeployDialog::NO_SERVICE_MSG});
    QVERIFY(!d.selected_workflow_service_key());
    // Back on the placeholder: nothing to choose.
    d.ui.region_combo->setCurrentIndex(0);
    QCOMPARE(d.ui.workflow_service_combo->count(), 0);
    QVERIFY(!d.selected_workflow_service_key());
    // Returning to the placeholder added no third entry, so it only cleared the services and
    // started no search.
    QCOMPARE(searched, (QStringList{"Region B", "Region A"}));
    wsm->delete_();
  }

  void first_search_finding_nothing_is_silent() {
    // Region A has no services entry in this test, so its search fails rather than returning an
    // empty list. The combo shows the same "no service" text for both.
    auto wsm = wsm_in(region_a);
    WSDeployDialog d(nullptr, wsm, "x");
    QCOMPARE(texts(d.ui.workflow_service_combo), QStringList{WSDeployDialog::LOADING});
    QVERIFY(search_done(d));
    QCOMPARE(texts(d.ui.workflow_service_combo), QStringList{WSDeployDialog::NO_SERVICE});
    QVERIFY(boxes.titled("|").isEmpty());
    wsm->delete_();
  }

  void late_answer_for_another_region_is_dropped() {
    // Declared before the dialog, so it is destroyed after it; the blocked search holds a plain
    // pointer to this semaphore.
    QSemaphore gate_a;
    gates["Region A"] = &gate_a;
    services["Region A"] = QList<WorkflowService>{{"a1", "Airflow A", ""}};
    services["Region B"] = QList<WorkflowService>{{"b1", "Airflow B", ""}};
    auto wsm = wsm_in(region_a);
    WSDeployDialog d(nullptr, wsm, "x");
    QCOMPARE(d.selected_region(), region_a);
    // Region A's search is still waiting at its gate while Region B, which has no gate, answers at
    // once. The two searches must therefore be able to run side by side.
    d.ui.region_combo->setCurrentIndex(2);
    QVERIFY(search_done(d));
    QCOMPARE(d.selected_workflow_service_key(), std::optional<QString>("b1"));
    // Region A's answer arrives now: it must not replace B's services.
    gate_a.release();
    QVERIFY(tavrix_test::wait_until([&] {
      QCoreApplication::processEvents();
      return searched.size() == 2;
    }));
    // Region A's search handed back.
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }));
    QCOMPARE(texts(d.ui.workflow_service_combo), QStringList{"Airflow B"});
    QCOMPARE(d.selected_region(), region_b);
    QCOMPARE(d.selected_workflow_service_key(), std::optional<QString>("b1"));
    QVERIFY(boxes.titled("|").isEmpty());
    wsm->delete_();
  }
};

// Generates main() with a QApplication, which the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWSDeployDialog)
#include "tst_ws_deploy_dialog.moc"
