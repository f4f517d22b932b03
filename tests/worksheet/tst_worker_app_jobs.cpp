/*
 * Runs the worksheet's background jobs against a simulated worker: reconfiguring, profiles, code
 * export and data export. initTestCase launches one worker that the tests share as node_, and
 * connects a listener that copies each request for a replacement tab into replaced_, which init
 * empties before every test run. A typical test loads people.csv on the worker with loaded(), runs
 * a job to its end with run_job, then checks op_result and the files in the worker's home, which
 * is a folder on this machine. Replacement requests are waited for after the job has ended. Tests
 * that change the shared worker's region do it through AsK8s, which puts the old data back at the
 * end of its scope.
 */
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "common/worker_fixture.h"
#include "common/ws_fixture.h"
#include "foundation/app_state.h"
#include "foundation/signal_registry.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/steps/step.h"
#include "worksheet/create_profile_thread.h"
#include "worksheet/export_code_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/reconfigure_worksheet_thread.h"
#include "worksheet/ws_tab_request.h"

using namespace tavrixcore;

namespace {

using ws_fixture::sort_step;

// Starts a job and waits up to 30 seconds for it to end. A failed QVERIFY in here returns only
// from this helper, so the calling test goes on, although it is already marked as failed.
template <typename Job>
void run_job(Job& job) {
  job.start();
  QVERIFY(job.wait(30000));
}

// Every file below `dir` whose name ends with `suffix`, relative to it.
QStringList files_under(const QString& dir, const QString& suffix = {}) {
  // A missing folder gives an empty list, which the upload tests rely on after they have removed
  // the uploads folder. With the default empty suffix every file matches.
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = QDir(dir).relativeFilePath(it.next());
    // The simulated workers' homes lie below the configuration folder too.
    if (f.endsWith(suffix) && !f.startsWith(QLatin1String("sim/"))) out << f;
  }
  // The directory iterator promises no order, so the list is sorted to make two listings
  // comparable.
  out.sort();
  return out;
}

// A file that cannot be opened reads as empty, so a test that only checks for absent text has to
// know by other means that the file exists.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of what one request for a replacement tab carried, kept so that it can be checked after
// the signal is over. replicate holds the request's place_after flag.
struct ReplaceRequest {
  int tab_id = 0;
  std::shared_ptr<CloudNode> node;
  ConnConfPtr conn_conf;
  std::shared_ptr<EngConf> eng_conf;
  QList<Step> steps;
  bool replicate = false;
};

// The texts handed to the job. Only a run without an upload is expected to end with this one,
// since an upload leaves the transfer's own message.
const QString RECONF_OK = QStringLiteral("Completed reconfiguring worker.");
const QString RECONF_ERR = QStringLiteral(
    "Could not reconfigure worker. Is your Cloud Worker ready? Please consider resetting / rebooting if the problem "
    "persists.");

// Opens the instance settings for checking.
class SettingsProbe : public ExportCodeThread {
 public:
  using ExportCodeThread::_get_instance_settings;
  using ExportCodeThread::ExportCodeThread;
};

// Puts a worker into a Kubernetes region (and optionally gives it an instance template) while it lives;
// requests still reach the simulated worker.
class AsK8s {
 public:
  // The parameter is moved into node_ first, so the second initializer reads the data through the
  // member and not through the emptied parameter.
  AsK8s(std::shared_ptr<CloudNode> node, std::shared_ptr<CloudRegion> region, const QString& image = {})
      : node_(std::move(node)), original_(node_->data()) {
    // Works on a copy, so original_ stays as it was for the destructor.
    CloudNodeData d = original_;
    d.region = std::move(region);
    // Clears what the worker had, so that without an image the settings have no template to read
    // and fall back to the default image.
    d.instance_config = nullptr;
    if (!image.isEmpty()) {
      d.instance_config = std::make_shared<CloudInstanceConfig>();
      d.instance_config->instance_template = std::make_shared<InstanceTemplate>();
      d.instance_config->instance_template->instance_template_id = image;
    }
    node_->update(d, true);
  }
  // Runs on every way out of a test, also when a failed check returns early. Without it the shared
  // worker would stay in the wrong region for the tests that follow.
  ~AsK8s() { node_->update(original_, true); }

 private:
  // Must stay declared before original_: members are initialized in this order, and original_ is
  // read through node_.
  std::shared_ptr<CloudNode> node_;
  CloudNodeData original_;
};

// Distinctive texts, so that finding one of them in an exported file cannot be a coincidence.
const QString SECRET_TOKEN = QStringLiteral("rt-0f3c9a7d5e");
const QString USER_EMAIL = QStringLiteral("ana@example.org");

// Builds a new region and configuration on each call, so two workers put into a region do not
// share one object.
std::shared_ptr<K8sRegion> k8s_region() {
  return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(QStringLiteral("https://k8s.example.org"), USER_EMAIL,
                                                                 SECRET_TOKEN, QStringLiteral("ana")));
}

}  // namespace

// The application's worksheet jobs against a simulated local-container worker, as the worksheet tab runs them.
class TestWorkerAppJobs : public QObject {
  Q_OBJECT
  QObject owner_;
  // Launched once and shared by the tests, so files a test leaves in its home are still there for
  // the next one. That is why tests use their own export names or clear folders first.
  std::shared_ptr<CloudNode> node_;
  QString node_home_;  // the worker's home folder on this machine
  // Holds the source files on the application's side; the folder goes away together with the test
  // object.
  QTemporaryDir local_;
  QList<ReplaceRequest> replaced_;
  // Kept so that cleanupTestCase can end the connection, whose lambda holds a pointer to this
  // object.
  QMetaObject::Connection replace_conn_;

  // Puts people.csv into the new worker's home, where loaded() expects it. The result can be null,
  // so callers check it before use.
  std::shared_ptr<CloudNode> launch() {
    auto node = ws_fixture::launch_worker();
    if (node) ws_fixture::write_people_csv(ws_fixture::node_home(node));
    return node;
  }

  // Loads people.csv on the given worker, or on node_ when none is given. A failed load is only
  // logged and the manager is returned all the same, so several callers check ws() first. The
  // caller ends the worksheet with delete_().
  WorksheetManagerPtr loaded(const QString& tab_name, std::shared_ptr<CloudNode> node = {}) {
    auto wsm = WorksheetManager::create(node ? node : node_);
    wsm->set_tab_name(tab_name);
    const OPResult r = wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/people.csv")));
    if (!r.success) qWarning() << r.msg << r.details;
    return wsm;
  }

  // Swaps the worker's home prefix for the local folder: /home/ubuntu/out/sales.csv becomes
  // node_home_ + "/out/sales.csv". It cuts by length without comparing, so the path must begin
  // with the worker's home.
  QString on_this_machine(const QString& worker_path) const {
    return node_home_ + worker_path.mid(CoreDef::NODE_HOME_PATH.size());
  }

 private slots:
  void initTestCase() {
    // Set before the launch, so the worker already starts under the fast simulation.
    tavrix_test::fast_simulation();
    node_ = launch();
    QVERIFY(node_);
    node_home_ = api_manager_glbl().cloud_manager().node_dir(node_) + "/home";
    // Only openings that replace an existing tab with a worksheet are recorded; other tabs are
    // ignored, so an empty replaced_ means that no replacement was asked for.
    replace_conn_ = session_state_glbl().signal_hub->connect_to_on_open_tab([this](const TabOpening& opening) {
      const auto* sheet = opening.payload_as<WorksheetTabPayload>();
      if (!opening.place_of_tab_id || !sheet) return;
      // Without this option the pointer is null, and the request is recorded with an empty step
      // list.
      const auto steps = opening.open_options.value("initial_steps").value<SignalRegistry::StepListPtr>();
      replaced_ << ReplaceRequest{*opening.place_of_tab_id,       sheet->node,        sheet->conn_conf, sheet->eng_conf,
                                  steps ? *steps : QList<Step>(), opening.place_after};
    });
  }
  // The listener is disconnected first, so nothing reaches this object while the workers are being
  // stopped.
  void cleanupTestCase() {
    QObject::disconnect(replace_conn_);
    QVERIFY(ws_fixture::stop_all_workers());
  }
  // Runs before every row of a table as well, so a request from one row cannot satisfy the next.
  void init() { replaced_.clear(); }

  // The tab name becomes a file name, so it must not be able to name a folder or a hidden file.
  // Letters of any script, digits, dot, dash and underscore stay, and other characters in these
  // rows become one underscore each.
  void temp_csv_name_data() {
    QTest::addColumn<QString>("tab_name");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("blanks") << "My data 1"
                            << "My_data_1.csv";
    QTest::newRow("kept characters") << "a-b_c.d"
                                     << "a-b_c.d.csv";
    // Leading dots are replaced one by one, later ones stay: the first two dots and the slash give
    // three underscores, the next two dots are kept, and the second slash and the blank give one
    // each.
    QTest::newRow("path climbing") << "../../x y"
                                   << "___.._x_y.csv";
    QTest::newRow("hidden file") << ".profile"
                                 << "_profile.csv";
    // The semicolon, the dollar sign and the opening parenthesis stand side by side, hence the
    // three underscores in a row.
    QTest::newRow("separators and shell") << "a/b\\c;$(d)"
                                          << "a_b_c___d_.csv";
    QTest::newRow("letters of other scripts")
        << QStringLiteral("Daten Übersicht") << QStringLiteral("Daten_Übersicht.csv");
    // An empty name would leave just ".csv", a hidden file, so a fixed name takes its place.
    QTest::newRow("empty") << ""
                           << "data.csv";
  }
  void temp_csv_name() {
    QFETCH(QString, tab_name);
    QFETCH(QString, file_name);
    QCOMPARE(ReconfigureWorksheetThread::temp_csv_name(tab_name), file_name);
  }

  // Upload kinds as the Cloud Worker configuration dialog sends them; the job either asks for the replacement
  // tab on the uploaded copy, or fails without asking, and leaves no temporary file in either case.
  void reconfigure_data() {
    QTest::addColumn<QString>("source");  // memory | local | missing | empty | s3
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("tab_name");
    QTest::addColumn<QString>("worker_file");  // expected upload, "" for none
    QTest::addColumn<QString>("error");        // expected failure text, "" for success
    QTest::newRow("no upload") << "local" << false << "people"
                               << ""
                               << "";
    QTest::newRow("in-memory data") << "memory" << true << "My data 1"
                                    << "uploads/My_data_1.csv"
                                    << "";
    QTest::newRow("in-memory, path in tab name") << "memory" << true << "../../x y"
                                                 << "uploads/___.._x_y.csv"
                                                 << "";
    QTest::newRow("local file") << "local" << true << "people"
                                << "uploads/people.csv"
                                << "";
    // The star means that the job must fail but its text is left open.
    QTest::newRow("missing local file") << "missing" << true << "people"
                                        << ""
                                        << "*";
    QTest::newRow("local file without path") << "empty" << true << "people"
                                             << ""
                                             << "file_path must not be None. file_path: ";
    // Only local files and in-memory data are uploaded in these rows. Asking for an upload of
    // another kind counts as a failure, so the tab is not replaced.
    QTest::newRow("object storage cannot be uploaded")
        << "s3" << true << "people"
        << ""
        << "conn_type : S3 is not available to upload to cloud. Skipping upload";
  }
  void reconfigure() {
    QFETCH(QString, source);
    QFETCH(bool, upload);
    QFETCH(QString, tab_name);
    QFETCH(QString, worker_file);
    QFETCH(QString, error);
    const QString csv = ws_fixture::write_people_csv(local_.path());
    // Kept as the reference: after an upload the worker's copy must equal these bytes, even when
    // the data went through a DataFrame and was written out again.
    const QByteArray csv_bytes = read_all(csv);
    ConnConfPtr conn;
    if (source == "memory")
      conn = std::make_shared<InMemoryConnConf>(QString(), DataFrame::read_csv_text(QString::fromUtf8(csv_bytes)));
    else if (source == "local")
      conn = std::make_shared<LocalFileConnConf>(csv);
    else if (source == "missing")
      conn = std::make_shared<LocalFileConnConf>(local_.filePath("no_such.csv"));
    else if (source == "empty")
      conn = std::make_shared<LocalFileConnConf>();
    else
      conn = std::make_shared<S3ConnConf>();
    // The connection the job was given, for the check that a run without an upload passes on an
    // equal one.
    const ConnConfPtr given = conn;
    // Files from the row before would otherwise be taken for this row's upload.
    QDir(node_home_ + "/uploads").removeRecursively();
    const QString temp = CoreDef::TEMP_FOLDER();
    QDir().mkpath(temp);
    // Lists the folder around the temporary one, so a file written one level up by a tab name that
    // climbs the path would be noticed too.
    const QStringList csv_before = files_under(QFileInfo(temp).path(), ".csv");

    SamplingSettings sampling;
    // The tab id 7, the single step and the final true are chosen to be recognised again in the
    // recorded request.
    ReconfigureWorksheetThread job(&owner_, conn, std::make_shared<const SamplingSettings>(sampling), 7, tab_name,
                                   upload, node_, QList<Step>{sort_step("age")}, true, RECONF_OK, RECONF_ERR);
    run_job(job);

    // Nothing left in (or written beside) the temporary folder, whatever the outcome.
    QCOMPARE(files_under(QFileInfo(temp).path(), ".csv"), csv_before);
    // Hidden entries are included, so a leftover dot file counts as well.
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    if (!error.isEmpty()) {
      QVERIFY(!job.success());
      // The text may reach the user through the message list, the message or the details, so any
      // of the three will do.
      if (error != "*")
        QVERIFY2(job.op_result.msgs_text().contains(error) || job.op_result.msg == error ||
                     job.op_result.details.contains(error),
                 qPrintable(job.op_result.msg + " | " + job.op_result.details));
      QVERIFY(!job.upload_node_file_path);
      // Gives a request that is still on its way time to arrive. Without the pause the next check
      // could pass only because it ran too early.
      QTest::qWait(50);
      QVERIFY(replaced_.isEmpty());  // no replacement on a failed or skipped upload
      QCOMPARE(files_under(node_home_ + "/uploads"), QStringList());
      return;
    }
    QVERIFY2(job.success(), qPrintable(job.op_result.msg + " | " + job.op_result.details));
    // After an upload the result is the transfer's; without one the job's own message.
    if (!upload) QCOMPARE(job.op_result.msg, RECONF_OK);
    // The request can arrive after the job has ended, and qWaitFor keeps events running while it
    // waits.
    QVERIFY(QTest::qWaitFor([&] { return !replaced_.isEmpty(); }, 5000));
    // One job must ask for one tab; a second request would open the sheet twice.
    QCOMPARE(replaced_.size(), 1);
    const ReplaceRequest& req = replaced_.first();
    QCOMPARE(req.tab_id, 7);
    QVERIFY(req.node == node_);
    QVERIFY(req.replicate);
    QCOMPARE(req.steps.size(), 1);
    QVERIFY(req.eng_conf);
    // Without an upload the new tab gets the connection as given, and the worker's uploads folder
    // stays empty.
    if (worker_file.isEmpty()) {
      QVERIFY(!job.upload_node_file_path);
      QVERIFY(*req.conn_conf == *given);
      QCOMPARE(files_under(node_home_ + "/uploads"), QStringList());
      return;
    }
    const QString worker_path = CoreDef::NODE_HOME_PATH + "/" + worker_file;
    QVERIFY(job.upload_node_file_path);
    QCOMPARE(*job.upload_node_file_path, worker_path);
    QCOMPARE(req.conn_conf->conn_type, TVXConn::NODE_FILE);
    // The cast does not check the type. It is valid because the comparison just above ends the
    // test for any other connection.
    QCOMPARE(std::static_pointer_cast<NodeFileConnConf>(req.conn_conf)->file_path, worker_path);
    // The listing is relative to the uploads folder, so that prefix is cut from the expected name.
    // Comparing the whole list also catches additional files.
    QCOMPARE(files_under(node_home_ + "/uploads"), QStringList{worker_file.mid(QStringLiteral("uploads/").size())});
    QCOMPARE(read_all(on_this_machine(worker_path)), csv_bytes);
  }

  // The uploaded copy is what the replacement worksheet loads on the worker.
  void the_uploaded_copy_loads_on_the_worker() {
    const QString csv = ws_fixture::write_people_csv(local_.path());
    // Gives no steps and no flag, so this run covers the constructor's defaults for both.
    ReconfigureWorksheetThread job(&owner_, std::make_shared<LocalFileConnConf>(csv),
                                   std::make_shared<const SamplingSettings>(), 1, "people", true, node_);
    run_job(job);
    QVERIFY(job.success());
    QVERIFY(QTest::qWaitFor([&] { return !replaced_.isEmpty(); }, 5000));
    QVERIFY(replaced_.first().steps.isEmpty());  // no steps given: an empty list
    QVERIFY(!replaced_.first().replicate);
    // A fresh manager uses only the connection from the request, as a replacement tab would.
    auto wsm = WorksheetManager::create(node_);
    const OPResult r = wsm->load(replaced_.first().conn_conf);
    QVERIFY2(r.success, qPrintable(r.msg + " | " + r.details));
    // The names are in the order of the file, bob before ann, which shows that nothing sorted the
    // copy.
    QCOMPARE(ws_fixture::column(wsm, "name"), (QStringList{"bob", "ann", "cid"}));
    wsm->delete_();
  }

  // The first letter goes to upper case and all others to lower case, also outside ASCII: "ÉCOLE
  // 2" becomes "École 2". An empty name leaves the suffix with its leading blank.
  void profile_titles_data() {
    QTest::addColumn<QString>("tab_name");
    QTest::addColumn<QString>("title");
    QTest::newRow("mixed case") << "sales DATA"
                                << "Sales data Profile";
    QTest::newRow("other script") << QStringLiteral("ÉCOLE 2") << QStringLiteral("École 2 Profile");
    QTest::newRow("empty") << ""
                           << " Profile";
  }
  void profile_titles() {
    QFETCH(QString, tab_name);
    QFETCH(QString, title);
    QCOMPARE(CreateProfileThread::profile_title_for(tab_name), title);
  }

  void profile_ids_are_new_per_job() {
    // A worksheet without a worker is enough, because the ids are set when the jobs are
    // constructed and neither job is started.
    auto wsm = WorksheetManager::create();
    CreateProfileThread a(&owner_, wsm, "t", "T Profile");
    CreateProfileThread b(&owner_, wsm, "t", "T Profile");
    // The form of a random (version 4) UUID in lower case and without braces. The id becomes part
    // of a file name on the worker, so its spelling matters.
    static const QRegularExpression canonical("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QVERIFY2(canonical.match(a.profile_uuid).hasMatch(), qPrintable(a.profile_uuid));
    QVERIFY(canonical.match(b.profile_uuid).hasMatch());
    QVERIFY(a.profile_uuid != b.profile_uuid);
    QVERIFY(!a.compare_to_original);  // the default asks for no comparison
  }

  // The worker writes the profile as static HTML under the job's id; with the comparison it shows the data
  // as loaded beside the current data.
  void profile_on_the_worker_data() {
    QTest::addColumn<bool>("compare");
    QTest::newRow("current data") << false;
    QTest::newRow("compared with the loaded data") << true;
  }
  void profile_on_the_worker() {
    QFETCH(bool, compare);
    // The markup in the tab name is there to show up in the page if the title were written without
    // escaping.
    auto wsm = loaded("sales <b>DATA</b>");
    QVERIFY(wsm->ws());
    QVERIFY(wsm->run_step_list_on_node({sort_step("name")}, false).success);
    // Fetches the worker's state once and waits for it, so the sort just run there is part of the
    // worksheet before the profile is asked for.
    GetWSStateThread settle(&owner_, wsm, true, false, false);
    run_job(settle);
    const QString title = CreateProfileThread::profile_title_for(wsm->tab_name());
    CreateProfileThread job(&owner_, wsm, wsm->tab_name(), title, compare,
                            "Started creating advanced profile generated", "Could not generate advanced profile");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.msg + " | " + job.op_result.details));
    const QString html_path = node_home_ + "/.tavrix/profiles/" + job.profile_uuid + ".html";
    // The job's success is not taken to mean that the page is already written, so the file gets up
    // to 10 seconds to appear.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(html_path); }, 10000));
    const QString html = QString::fromUtf8(read_all(html_path));
    // The title must be there in its escaped form; the next check makes sure that the raw tag is
    // not there as well.
    QVERIFY(html.contains(title.toHtmlEscaped()));
    QVERIFY(!html.contains("<b>DATA</b>"));
    QVERIFY(!html.contains("<script", Qt::CaseInsensitive));
    // The heading must appear with the comparison and be absent without it, so one line checks
    // both rows.
    QCOMPARE(html.contains("Loaded data"), compare);
    wsm->delete_();
  }

  void profile_needs_a_worker() {
    // Without a worker the manager loads the file in the application. The load itself works, so
    // the failure below comes from the profile job.
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(ws_fixture::write_people_csv(local_.path()))).success);
    CreateProfileThread job(&owner_, wsm, "people", "People Profile", false, "Started",
                            "Could not generate advanced profile");
    run_job(job);
    QVERIFY(!job.success());
    // The message must be the failure text given to the job, not the "Started" text.
    QCOMPARE(job.op_result.msg, QStringLiteral("Could not generate advanced profile"));
  }

  // Every kind of Cloud Worker writes the code; a worker outside a Kubernetes region has no instance settings.
  void code_export_on_every_kind_of_worker_data() {
    QTest::addColumn<QString>("region");
    QTest::newRow("local container") << "local";
    QTest::newRow("simulated AWS") << "aws";
  }
  void code_export_on_every_kind_of_worker() {
    QFETCH(QString, region);
    auto wsm = loaded("sales");
    // Empty in the local row, so the worker stays as it was launched. In the other row it lives to
    // the end of the test and then puts the region back.
    std::optional<AsK8s> as_aws;
    if (region == "aws") as_aws.emplace(node_, CloudRegions::get_aws_regions().first());
    // Both rows export to the same worker. A name of its own keeps the second from meeting the
    // files of the first.
    const QString name = "every_" + region;
    ExportCodeThread job(&owner_, {wsm}, {"PANDAS"}, {"PYTHON_LIB"}, name, std::nullopt, std::nullopt, std::nullopt,
                         nullptr, std::nullopt, true, false, "Code export completed.", "Could not export code.");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.msg + "\n" + job.op_result.details));
    QVERIFY2(job.op_result.msg.startsWith("Code location in Cloud Worker:\n~/exports/" + name + "/" + name + ".py"),
             qPrintable(job.op_result.msg));
    QVERIFY(QFileInfo::exists(node_home_ + "/exports/" + name + "/" + name + ".py"));
    wsm->delete_();
  }

  // The job's message names the exact decimal columns the code computes in floats, beside where the code lies;
  // a formula the code computes exactly adds no such words.
  void code_export_says_what_it_computes_in_floats_data() {
    // A division has no exact decimal result in general, so the exported code uses floats and the
    // message must say so. A ROUND stays exact, and its empty text means that no note is expected.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("said");
    QTest::newRow("a division") << "col[p] / 3"
                                << "Computes in floats (about 15 significant digits) what the worksheet keeps as "
                                   "exact decimals: the column 'p'.";
    QTest::newRow("a ROUND of 25 digits") << "ROUND(col[p], 1)"
                                          << "";
  }
  void code_export_says_what_it_computes_in_floats() {
    QFETCH(QString, formula);
    QFETCH(QString, said);
    // The first value has 25 digits before the point, far more than a double can hold. The
    // negative and the blank one add a sign and a missing value.
    tavrix_test::write_file(node_home_, "exact.csv", "id,p\n1,1234567890123456789012345.6543\n2,-0.05\n3,\n");
    auto wsm = WorksheetManager::create(node_);
    wsm->set_tab_name("exact");
    QVERIFY(wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/exact.csv"))).success);
    const Step step(StepType::RUN_FORMULA,
                    {{StepParam::NEW_COLUMN_NAME, QString("r")}, {StepParam::FORMULA_EXPRESSION, formula}});
    QVERIFY(wsm->run_step_list_on_node({step}, false).success);
    GetWSStateThread settle(&owner_, wsm, true, false, false);
    run_job(settle);
    // Each row exports under its own name, so neither finds the other's files.
    const QString name = said.isEmpty() ? "exact_round" : "exact_division";
    ExportCodeThread job(&owner_, {wsm}, {"PANDAS"}, {"PYTHON_LIB"}, name, std::nullopt, std::nullopt, std::nullopt,
                         nullptr, std::nullopt, true, false, "Code export completed.", "Could not export code.");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.msg + "\n" + job.op_result.details));
    QVERIFY2(job.op_result.msg.startsWith("Code location in Cloud Worker:\n~/exports/" + name + "/" + name + ".py"),
             qPrintable(job.op_result.msg));
    if (said.isEmpty()) {
      QVERIFY2(!job.op_result.msg.contains("floats"), qPrintable(job.op_result.msg));
      QVERIFY(job.notes.isEmpty());
    } else {
      // The leading line break checks that the note starts on a line of its own and is not glued
      // to the file path.
      QVERIFY2(job.op_result.msg.contains("\n" + said), qPrintable(job.op_result.msg));
      QCOMPARE(job.notes.size(), 1);
    }
    wsm->delete_();
  }

  // A second export of the same name writes nothing over the first: the job names the files that lie there, and
  // only an export told to replace them does.
  void a_second_code_export_of_a_name_finds_the_first() {
    // Three exports under one name: the first finds nothing, the second must stop and name the
    // files, and the third is told to replace them.
    auto wsm = loaded("twice");
    const QString name = "twice_named";
    const auto job_of = [&](bool replace) {
      auto job = std::make_unique<ExportCodeThread>(&owner_, QList<WorksheetManagerPtr>{wsm}, QStringList{"PANDAS"},
                                                    QStringList{"PYTHON_LIB"}, name, std::nullopt, std::nullopt,
                                                    std::nullopt, nullptr, std::nullopt, true, false,
                                                    "Code export completed.", "Could not export code.");
      // Must be set before the job is started, which is why the lambda returns a job that has not
      // run yet.
      job->replace_existing = replace;
      return job;
    };
    auto first = job_of(false);
    run_job(*first);
    QVERIFY2(first->success(), qPrintable(first->op_result.msg + "\n" + first->op_result.details));
    QVERIFY(first->existing_file_list.isEmpty());
    const QString py = node_home_ + "/exports/" + name + "/" + name + ".py";
    QFile f(py);
    QVERIFY(f.open(QIODevice::Append));
    // Marks the file as edited. An export that wrote the same code again could otherwise not be
    // told from one that wrote nothing.
    f.write("# the user's own line\n");
    f.close();
    // Read after the file is closed, so the added line is on disk and part of the comparison.
    const QByteArray kept = read_all(py);
    auto second = job_of(false);
    run_job(*second);
    QVERIFY(!second->success());
    QCOMPARE(second->op_result.msg, "The code export " + name + " already exists on the Cloud Worker");
    QVERIFY2(second->existing_file_list.contains("/home/ubuntu/exports/" + name + "/" + name + ".py"),
             qPrintable(second->existing_file_list.join(", ")));
    QVERIFY(second->result_file_list.isEmpty());
    // Comparing all the bytes shows that the refused job left the file alone.
    QCOMPARE(read_all(py), kept);
    auto third = job_of(true);
    run_job(*third);
    QVERIFY2(third->success(), qPrintable(third->op_result.msg + "\n" + third->op_result.details));
    // The marker is gone only if the file was really written anew.
    QVERIFY(!read_all(py).contains("the user's own line"));
    wsm->delete_();
  }

  // A workflow over sheets on two workers asks each worker for an earlier export of the name before it writes
  // there: the second worker's earlier export is found and kept, not replaced because the first worker had none.
  void a_workflow_over_two_workers_finds_an_earlier_export_on_either() {
    const auto other = launch();
    QVERIFY(other);
    const QString other_home = ws_fixture::node_home(other);
    auto first = loaded("first", node_);
    auto second = loaded("second", other);
    const QString name = "asked_on_two_workers";
    // The first worker must have no export of this name. The earlier one then lies only on the
    // second, and a job that asked just the first would miss it.
    QDir(node_home_ + "/exports/" + name).removeRecursively();
    const QString kept_path = other_home + "/exports/" + name + "/" + name + ".py";
    // The folder does not exist yet on the new worker, so it is made before the file is written.
    QVERIFY(QDir().mkpath(QFileInfo(kept_path).path()));
    tavrix_test::write_file(QFileInfo(kept_path).path(), name + ".py", "# the user's own export\n");
    const auto job_of = [&](bool replace) {
      // The sheet on the worker without an earlier export comes first in the list, the order in
      // which a check of only the first worker would let the job start writing.
      auto job = std::make_unique<ExportCodeThread>(&owner_, QList<WorksheetManagerPtr>{first, second},
                                                    QStringList{"PANDAS"}, QStringList{"PYTHON_LIB"}, name,
                                                    std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
                                                    true, false, "Code export completed.", "Could not export code.");
      job->replace_existing = replace;
      return job;
    };
    auto asked = job_of(false);
    run_job(*asked);
    QVERIFY(!asked->success());
    QCOMPARE(asked->op_result.msg, "The code export " + name + " already exists on the Cloud Worker");
    QVERIFY2(asked->existing_file_list.contains("/home/ubuntu/exports/" + name + "/" + name + ".py"),
             qPrintable(asked->existing_file_list.join(", ")));
    // The user's file must be unchanged after the refused run.
    QCOMPARE(read_all(kept_path), QByteArray("# the user's own export\n"));
    // Told to replace, the job writes on both.
    auto replaced = job_of(true);
    run_job(*replaced);
    QVERIFY2(replaced->success(), qPrintable(replaced->op_result.msg + "\n" + replaced->op_result.details));
    QVERIFY(!read_all(kept_path).contains("the user's own export"));
    QVERIFY(QFileInfo::exists(node_home_ + "/exports/" + name + "/" + name + ".py"));
    // Clears the export from the shared worker; the other worker was launched for this test alone.
    QDir(node_home_ + "/exports/" + name).removeRecursively();
    first->delete_();
    second->delete_();
  }

  // The worker's columns of each step's result reach the worksheet with the load and the state, and go back with
  // the export: the code is written with the source gone.
  void code_export_sends_the_columns_of_the_steps() {
    // Works on a copy, because the test deletes its source and other tests still need people.csv.
    const QString copy = node_home_ + "/people_gone.csv";
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(node_home_ + "/people.csv", copy));
    auto wsm = WorksheetManager::create(node_);
    wsm->set_tab_name("gone");
    QVERIFY(wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/people_gone.csv"))).success);
    // One entry per step: the load alone gives one, and with the sort there are two.
    QCOMPARE(wsm->step_columns_json().value_or(QList<QJsonObject>()).size(), 1);
    QVERIFY(wsm->run_step_list_on_node({sort_step("name")}, false).success);
    GetWSStateThread settle(&owner_, wsm, true, false, false);
    run_job(settle);
    QCOMPARE(wsm->ws()->step_list().size(), 2);
    QCOMPARE(wsm->step_columns_json().value_or(QList<QJsonObject>()).size(), 2);
    // With the file gone, a successful export cannot have read the columns from the source again.
    QVERIFY(QFile::remove(copy));
    ExportCodeThread job(&owner_, {wsm}, {"PANDAS"}, {"PYTHON_LIB"}, "gone_source", std::nullopt, std::nullopt,
                         std::nullopt, nullptr, std::nullopt, true, false, "Code export completed.",
                         "Could not export code.");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.msg + "\n" + job.op_result.details));
    QVERIFY(QFileInfo::exists(node_home_ + "/exports/gone_source/gone_source.py"));
    wsm->delete_();
  }

  // An export the worker refuses fails with the worker's first line, never "completed".
  void code_export_refused_names_the_cause() {
    // The worker does not write code for this engine, so the request reaches it and comes back
    // refused.
    auto wsm = loaded("sales");
    ExportCodeThread job(&owner_, {wsm}, {"SPARK"}, {"PYTHON_LIB"}, "spark", std::nullopt, std::nullopt, std::nullopt,
                         nullptr, std::nullopt, true, false, "Code export completed.", "Could not export code.");
    run_job(job);
    QVERIFY(!job.success());
    QVERIFY2(job.op_result.msg.startsWith("Spark code cannot be exported"), qPrintable(job.op_result.msg));
    QVERIFY(!job.op_result.msg.contains("completed"));
    // A refusal must come before anything is written, so not even the export's folder may exist.
    QVERIFY(!QFileInfo::exists(node_home_ + "/exports/spark"));
    wsm->delete_();
  }

  void code_export_instance_settings_data() {
    QTest::addColumn<bool>("save_credentials");
    QTest::addColumn<bool>("with_template");
    QTest::newRow("no credentials, default image") << false << false;
    QTest::newRow("credentials, worker's image") << true << true;
  }
  // Reads the settings straight from the job without starting it, so no code is written. The
  // worker is put into a Kubernetes region because the settings depend on it.
  void code_export_instance_settings() {
    QFETCH(bool, save_credentials);
    QFETCH(bool, with_template);
    auto wsm = loaded("sales");
    // An empty image makes AsK8s set no template, and then the default image is expected.
    AsK8s as_k8s(node_, k8s_region(), with_template ? "registry.example.org/tavrix:9" : "");
    SettingsProbe probe(&owner_, {wsm}, {"PANDAS"}, {"AIRFLOW"}, "x", QString("a >> b"), 0.0, "@daily", nullptr,
                        std::nullopt, true, save_credentials);
    const auto settings = probe._get_instance_settings();
    QVERIFY(settings);
    // All five keys are expected in this order in both rows. Without saved credentials the last
    // two are present with invalid values, so code that reads the settings has to test the value
    // and not the key.
    QCOMPARE(settings->keys(),
             (QStringList{"host_url", "cloud_worker_size", "cloud_worker_image", "email", "refresh_token"}));
    QCOMPARE(settings->value("host_url").toString(), "https://k8s.example.org");
    QCOMPARE(settings->value("cloud_worker_size").toString(), node_->instance_type_def().instance_type);
    QCOMPARE(settings->value("cloud_worker_image").toString(),
             with_template ? "registry.example.org/tavrix:9" : ExportCodeThread::default_worker_image());
    QCOMPARE(settings->value("email").isValid(), save_credentials);
    QCOMPARE(settings->value("refresh_token").isValid(), save_credentials);
    if (save_credentials) {
      QCOMPARE(settings->value("email").toString(), USER_EMAIL);
      QCOMPARE(settings->value("refresh_token").toString(), SECRET_TOKEN);
    }
    wsm->delete_();
  }

  // One request per worksheet and engine; a failed request is collected and the others go on. The outcome
  // lists each written file once, with the worker's home as "~".
  void code_export_data() {
    // Each entry makes one worksheet of the job. "same" repeats the one before it, so it cannot
    // come first in a plan.
    QTest::addColumn<QStringList>("plan");  // per worksheet: "live", "gone" (its process ended) or "same"
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("msg_start");
    QTest::newRow("one worksheet") << QStringList{"live"} << true << "Code location in Cloud Worker:\n~/";
    // The failing sheet stands first to show that the job goes on after it. One success is enough
    // for the job to succeed, with a remark about the failed part.
    QTest::newRow("a failing worksheet first")
        << QStringList{"gone", "live"} << true
        << "Code location Cloud Worker:\nSome parts of code export failed, please view in logs\n~/";
    QTest::newRow("every request fails") << QStringList{"gone"} << false << "";
    QTest::newRow("the same worksheet twice")
        << QStringList{"live", "same"} << true << "Code location in Cloud Worker:\n~/";
  }
  void code_export() {
    QFETCH(QStringList, plan);
    QFETCH(bool, success);
    QFETCH(QString, msg_start);
    QList<WorksheetManagerPtr> wsms;
    for (const QString& p : plan) {
      if (p == "same") {
        wsms << wsms.last();
        continue;
      }
      auto wsm = loaded(QStringLiteral("sales %1").arg(wsms.size()));
      QVERIFY(wsm->ws());
      // The process is ended after the load, so the worksheet looks complete here and the failure
      // appears only when the export asks for its code.
      if (p == "gone") QVERIFY(api_manager_glbl().kill_worker(node_, wsm->webs_client()->worker_id()).success);
      wsms << wsm;
    }
    // Puts the worker where credentials exist. The job is told to save them, which gives the
    // search through the exported files below something to find.
    AsK8s as_k8s(node_, k8s_region());
    ExportCodeThread job(&owner_, wsms, {"PANDAS"}, {"PYTHON_LIB", "JUPYTER"}, "sales_code", std::nullopt, std::nullopt,
                         std::nullopt, nullptr, std::nullopt, true, true, "Code export completed.",
                         "Could not export code.");
    job.replace_existing = true;  // every row writes sales_code again
    run_job(job);
    QCOMPARE(job.success(), success);
    QVERIFY2(job.op_result.msg.startsWith(msg_start), qPrintable(job.op_result.msg));
    QVERIFY(!job.generated_code_on_multiple_nodes);
    QCOMPARE(job.op_result.details, job.errors);
    // Errors are kept even when the job succeeds, so a plan with one gone and one live sheet ends
    // in success with error text.
    QCOMPARE(job.errors.isEmpty(), !plan.contains("gone"));
    if (plan.contains("gone")) QVERIFY(job.errors.endsWith('\n'));
    QCOMPARE(job.has_success, success);
    QStringList distinct = job.result_file_list;
    distinct.removeDuplicates();
    // The raw list keeps repeats: when a sheet is given twice every path is in it twice, so its
    // length is the number of distinct paths times 2.
    QCOMPARE(job.result_file_list.size(), distinct.size() * int(plan.count("same") + 1));
    for (const QString& path : distinct) {
      QVERIFY2(QFileInfo::exists(on_this_machine(path)), qPrintable(path));
      // The message must name each path once even when the list repeats it. The line break at the
      // end keeps a path from also matching a longer one that starts the same way.
      QCOMPARE(job.op_result.msg.count("~" + path.mid(CoreDef::NODE_HOME_PATH.size()) + "\n"), 1);
    }
    // Credentials went to the worker for the workflow settings, but no file it wrote holds them.
    for (const QString& f : files_under(node_home_ + "/exports")) {
      // Goes through everything in the exports folder, including what other tests left there.
      const QByteArray bytes = read_all(node_home_ + "/exports/" + f);
      QVERIFY2(!bytes.contains(SECRET_TOKEN.toUtf8()) && !bytes.contains(USER_EMAIL.toUtf8()), qPrintable(f));
    }
    for (auto& wsm : wsms) wsm->delete_();
  }

  void code_export_on_two_workers() {
    auto other_node = launch();
    QVERIFY(other_node);
    auto a = loaded("first");
    auto b = loaded("second", other_node);
    QVERIFY(a->ws() && b->ws());
    // Each worker needs its own guard, as each one gets its own old data back at the end.
    AsK8s k8s_a(node_, k8s_region());
    AsK8s k8s_b(other_node, k8s_region());
    ExportCodeThread job(&owner_, {a, b}, {"PANDAS"}, {"PYTHON_LIB"}, "two_workers");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.msg + " | " + job.op_result.details));
    QVERIFY(job.generated_code_on_multiple_nodes);
    // One sheet on each worker and one destination give one file per worker, although both exports
    // have the same name.
    QCOMPARE(job.result_file_list.size(), 2);
    a->delete_();
    b->delete_();
  }

  // Exports to worker destinations end when the worker has written the file, or with the reason it could not.
  void export_to_the_worker_data() {
    QTest::addColumn<QString>("destination");  // worker path
    QTest::addColumn<QString>("source");       // worker path of another source for applying the steps, or ""
    QTest::addColumn<QString>("refusal");      // expected failure of the job (reported once the worker is done), or ""
    QTest::addColumn<QStringList>("lines");    // expected CSV lines
    // The rows come out by name, so the file holds the result of the steps and not the source as
    // loaded.
    QTest::newRow("csv") << "/home/ubuntu/out/sales.csv"
                         << ""
                         << "" << QStringList{"name,age", "ann,25", "bob,31", "cid,40"};
    // Without expected lines the content is not compared; the file only has to exist and have some
    // size.
    QTest::newRow("json") << "/home/ubuntu/out/sales.json"
                          << ""
                          << "" << QStringList();
    // The path starts with the home folder but climbs out of it, so checking its beginning would
    // not be enough.
    QTest::newRow("outside the home") << "/home/ubuntu/../x.csv"
                                      << ""
                                      << "Path is outside the Cloud Worker's file system" << QStringList();
    // people.csv is a file, so no folder of that name can be made and the write fails on the
    // worker itself.
    QTest::newRow("failing write") << "/home/ubuntu/people.csv/x.csv"
                                   << ""
                                   << "Cannot save to /home/ubuntu/people.csv/x.csv" << QStringList();
    // The steps of the open sheet run on other.csv, whose rows are zed then amy. They come out as
    // amy then zed, which shows that the sort was applied.
    QTest::newRow("steps applied to another source") << "/home/ubuntu/out/other_sorted.csv"
                                                     << "/home/ubuntu/other.csv"
                                                     << "" << QStringList{"name,age", "amy,2", "zed,1"};
    QTest::newRow("another source that is missing") << "/home/ubuntu/out/none.csv"
                                                    << "/home/ubuntu/no_such.csv"
                                                    << "Could not export the data to" << QStringList();
  }
  void export_to_the_worker() {
    QFETCH(QString, destination);
    QFETCH(QString, source);
    QFETCH(QString, refusal);
    QFETCH(QStringList, lines);
    QFile other(node_home_ + "/other.csv");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("name,age\nzed,1\namy,2\n");
    other.close();
    // Removes the output of earlier rows, so that an old file cannot pass for a new one.
    QDir(node_home_ + "/out").removeRecursively();
    auto wsm = loaded("sales");
    QVERIFY(wsm->run_step_list_on_node({sort_step("name")}, false).success);
    GetWSStateThread settle(&owner_, wsm, true, false, false);
    run_job(settle);
    // Holds the load and the sort. The whole list goes to the job when there is another source.
    const QList<Step> steps = wsm->ws()->step_list();
    QCOMPARE(steps.size(), 2);
    // Without another source both the source and the steps are left empty, and the sheet's current
    // data is exported.
    ExportDataThread job(&owner_, wsm, std::make_shared<NodeFileConnConf>(destination),
                         source.isEmpty() ? ConnConfPtr() : std::make_shared<NodeFileConnConf>(source), nullptr,
                         source.isEmpty() ? std::nullopt : std::optional<QList<Step>>(steps),
                         "Data export completed successfully.", "Error occurred during Data Export");
    run_job(job);
    if (!refusal.isEmpty()) {
      // The refusal must be in the job's own result, so the worker's answer has to arrive before
      // the job ends.
      QVERIFY(!job.success());
      QVERIFY2(job.op_result.msgs_text().contains(refusal), qPrintable(job.op_result.msgs_text()));
    } else {
      QVERIFY2(job.success(), qPrintable(job.op_result.msgs_text() + " | " + job.op_result.details));
      // The job ends when the file is complete.
      const QString written = on_this_machine(destination);
      // Checked without waiting, because the job itself must not end before the worker has written
      // the file.
      QVERIFY(QFileInfo(written).size() > 0);
      if (!lines.isEmpty()) QCOMPARE(QString::fromUtf8(read_all(written)).split('\n', Qt::SkipEmptyParts), lines);
    }
    // Nothing is left for the next poll to report again.
    GetWSStateThread state(&owner_, wsm, true, false, false);
    run_job(state);
    QVERIFY(state.success());
    // The export has already reported its outcome. A failure still listed here would be shown to
    // the user a second time.
    QVERIFY(state.async_op_issue_list.isEmpty());
    // The worksheet's own steps are untouched by an export of another source.
    QCOMPARE(wsm->ws()->step_list().size(), 2);
    wsm->delete_();
  }

  void export_needs_a_step_list_to_apply_steps() {
    // The other source is given but the step list is nullopt, so there is nothing to apply, and
    // the job refuses instead of exporting the other file as it stands.
    auto wsm = loaded("sales");
    ExportDataThread job(&owner_, wsm, std::make_shared<NodeFileConnConf>("/home/ubuntu/out/a.csv"),
                         std::make_shared<NodeFileConnConf>("/home/ubuntu/other.csv"), nullptr, std::nullopt, "ok",
                         "Could not apply steps to a new data source.");
    run_job(job);
    QVERIFY(!job.success());
    QVERIFY(job.op_result.msgs_text().contains("Step list is required for Apply Steps operation"));
    wsm->delete_();
  }
};

// The moc output follows because the test class with its Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestWorkerAppJobs)
#include "tst_worker_app_jobs.moc"
