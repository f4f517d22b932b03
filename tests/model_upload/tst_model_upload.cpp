// Model deployment: the registry jobs and the files upload job against call doubles (each failing call, the worker
// process stopped once after every start), the upload dialog's OK checks and rows, stale deployment listings, the
// window held open while the version is made, and the success text.
#include <QtTest>
#include <QtWidgets>
#include "foundation/thread_coordinator.h"

#include "foundation/msg_box.h"
#include "model_upload/model_files_uploader.h"
#include "model_upload/model_registry_jobs.h"
#include "model_upload/upload_model_dialog.h"
#include "model_upload/upload_model_files_thread.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_manager/get_model_meta_response.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_def/errors.h"

// Lets a deployment travel in a QVariant, which is how the combo box entries carry it as item
// data.
Q_DECLARE_METATYPE(tavrixcore::ModelDeployment)

using namespace tavrixcore;

namespace {

std::shared_ptr<K8sRegion> k8s() {
  return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>("http://models.test", "ann@example.test"), "k8s",
                                     "Test region");
}

// One owner shared by the jobs built here. It is made on first use, when the application object
// exists, and that object deletes it as its parent.
QObject* owner() {
  static QObject* o = new QObject(qApp);
  return o;
}

// Replaces the model registry calls with doubles that write each call to a list, so a test can
// compare the whole sequence. run_now() calls run() directly on the test's thread: no thread is
// started and the results can be read at once.
class FakeCreate : public CreateModelAndVersionThread {
 public:
  FakeCreate(std::optional<qint64> existing, QString fail_at)
      : CreateModelAndVersionThread(owner(), "pk", k8s(), "sim-test", existing, QString("new model")),
        fail_at(std::move(fail_at)) {}
  QString fail_at;
  QStringList calls;
  void run_now() { run(); }

 protected:
  // The call is recorded before its result is chosen, so a failing call shows up in the list too.
  // With fail_at "get 41" only that exact call fails, with the message "get 41 failed"; an empty
  // fail_at lets them all pass.
  OPResult outcome(const QString& call) {
    calls << call;
    return call == fail_at ? OPResult::fail(call + " failed") : OPResult::ok();
  }
  // The id 41 is returned even on failure, so the job has to go by the result and not by the id.
  // Unexpected arguments are recorded under another text, which breaks the comparison of calls.
  std::pair<qint64, OPResult> _create_model(const QString& name, const QString& key) override {
    return {41, outcome(name == "new model" && key == "pk" ? "create" : "create with other arguments")};
  }
  std::pair<ModelMeta, OPResult> _get_model_by_id(qint64 id) override {
    ModelMeta m;
    m.model_id = id;
    m.name = "m";
    return {m, outcome("get " + QString::number(id))};
  }
  // The version id is derived from the model id, for example 941 for model 41, so the two cannot
  // be mistaken for each other.
  std::pair<ModelMetaVersion, OPResult> _create_model_meta_version(qint64 id, const QString& key) override {
    ModelMetaVersion v;
    v.id = 900 + id;
    v.version = 2;
    return {v, outcome("version " + QString::number(id) + " " + key)};
  }
  // Recorded directly and not through outcome(), so this lookup cannot be made to fail; it finds a
  // model only when the test sets leftover.
  std::optional<qint64> _unpublished_model(const QString& name, const QString& key) override {
    calls << "find " + name + " " + key;
    return leftover;
  }

 public:
  std::optional<qint64> leftover;  // a model of the name without a published version
};

// An answer of the wrong type, used to show that the upload job does not accept just any
// successful Response.
class OtherResponse : public Response {};

// Doubles for the steps of the upload job, on both its paths: straight from this machine when the
// node is null, or through a worker process when there is one. As in FakeCreate, the calls are
// recorded in order and run_now() stays on the test's thread.
class FakeUpload : public UploadModelFilesThread {
 public:
  FakeUpload(std::shared_ptr<CloudNode> node, QString fail_at, QString path = "/models/churn/model.json")
      : UploadModelFilesThread(owner(), k8s(), meta(), version(), std::move(path), std::move(node), {},
                               "An error occurred while uploading model files."),
        fail_at(std::move(fail_at)) {}
  // Static, like version() below, because the constructor needs them before the object exists; the
  // window test borrows them as well.
  static ModelMeta meta() {
    ModelMeta m;
    m.model_id = 7;
    m.name = "churn";
    m.model_prefix.prefix = "shared";
    return m;
  }
  static ModelMetaVersion version() {
    ModelMetaVersion v;
    v.id = 70;
    v.version = 3;
    v.model_deployment.key = "sim-test";
    return v;
  }
  QString fail_at;
  QStringList calls;
  // The folder handed to the upload, filled on both paths so that one check serves both.
  QString seen_dir;
  void run_now() { run(); }

 protected:
  OPResult outcome(const QString& call) {
    calls << call;
    return call == fail_at ? OPResult::fail(call + " failed") : OPResult::ok();
  }
  std::pair<QString, OPResult> _get_model_token(qint64 id) override { return {"secret-token", outcome("token")}; }
  OPResult _publish_model_meta_version(qint64 id) override { return outcome("publish " + QString::number(id)); }
  std::pair<std::optional<QString>, OPResult> _model_upload_files(const QString& host, const QString& key,
                                                                  const QString& token, const QString& prefix,
                                                                  qint64 id, const QString& name, const QString& v,
                                                                  const QString& dir) override {
    seen_dir = dir;
    if (token != "secret-token") return {std::nullopt, outcome("wrong token")};
    return {host + "/" + prefix + "/" + name + "/" + v + "?get_meta=true", outcome("local " + key)};
  }
  // Worker id 5 must come back as "kill 5". The client is null, which does no harm here because
  // the _get_response double ignores it.
  std::tuple<std::shared_ptr<WebsClient>, int, OPResult> _create_worker() override {
    return {nullptr, 5, outcome("start")};
  }
  std::shared_ptr<Response> _get_response(const UploadModelFilesRequest& request,
                                          const std::shared_ptr<WebsClient>&) override {
    seen_dir = request.model_dir;
    calls << "request";
    // Thrown after the request is recorded, as when a connection breaks while the worker is
    // already running; the worker must still be stopped.
    if (fail_at == "throw") throw std::runtime_error("connection lost");
    if (fail_at == "other") {
      auto other = std::make_shared<OtherResponse>();
      // The result is a success on purpose, so the type of the answer is the only thing that can
      // make the job fail.
      other->op_result = OPResult::ok();
      return other;
    }
    auto answer = std::make_shared<UploadModelFilesResponse>();
    answer->model_url = "http://models.test/shared/churn/3";
    // A refused upload still carries the address set above, which is why the "request fails" row
    // expects one.
    answer->op_result = fail_at == "request" ? OPResult::fail("upload refused") : OPResult::ok();
    return answer;
  }
  void _kill_worker(int id) override { calls << "kill " + QString::number(id); }
  // Records which clean-up the job's model_created flag calls for: the whole model if this deploy
  // registered it, otherwise just the version. The ids in the texts are those of meta() and
  // version().
  OPResult _remove_unpublished() override {
    calls << (model_created ? "remove model 7" : "remove version 70");
    return OPResult::ok();
  }
};

// The tests use the node only to select the worker path; nothing here connects to it.
std::shared_ptr<CloudNode> node() {
  CloudNodeData data;
  data.instance_id = "i-1";
  return std::make_shared<CloudNode>(data);
}

// Stands for a user picking the prefix "shared" without picking a model, so the dialog still has
// to ask for a name.
Explore2ModelResult prefix_choice() {
  auto prefix = std::make_shared<ModelPrefix>();
  prefix->prefix = "shared";
  prefix->key = "pk-shared";
  return Explore2ModelResult(k8s(), prefix);
}

}  // namespace

class TestModelUpload : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;

 private slots:
  void initTestCase() {}
  // The recorder is shared by all tests, so it is emptied before each one; ok_checks_in_order
  // counts its texts from zero.
  void init() { boxes.clear(); }
  // Jobs a test left running end before the next test and the process exit.
  void cleanup() {
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
    // No event loop runs between tests, so deletions asked for with deleteLater() are carried out
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void create_model_and_version_data() {
    QTest::addColumn<std::optional<qint64>>("existing");
    QTest::addColumn<QString>("fail_at");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("has_meta");
    QTest::addColumn<bool>("has_version");
    using Id = std::optional<qint64>;
    // Without an id the job creates the model, reads back id 41 and makes a version of it.
    QTest::newRow("new model") << Id() << "" << QStringList{"create", "get 41", "version 41 sim-test"} << true << true
                               << true;
    // Id 0 is a value like any other: the job must test whether an id was given, not whether it is
    // nonzero, or it would create a model here.
    QTest::newRow("existing id 0") << Id(0) << "" << QStringList{"get 0", "version 0 sim-test"} << true << true << true;
    // After a failed create the job looks for a leftover model of that name. There is none in this
    // row, so it stops.
    QTest::newRow("create fails") << Id() << "create" << QStringList{"create", "find new model pk"} << false << false
                                  << false;
    QTest::newRow("read back fails") << Id() << "get 41" << QStringList{"create", "get 41"} << false << false << false;
    // The model had been read before the version call failed, so model_meta stays set while the
    // version is empty.
    QTest::newRow("version fails") << Id(3) << "version 3 sim-test" << QStringList{"get 3", "version 3 sim-test"}
                                   << false << true << false;
  }
  void create_model_and_version() {
    QFETCH(std::optional<qint64>, existing);
    QFETCH(QString, fail_at);
    QFETCH(QStringList, calls);
    QFETCH(bool, success);
    QFETCH(bool, has_meta);
    QFETCH(bool, has_version);
    FakeCreate job(existing, fail_at);
    QVERIFY(!job.model_meta && !job.model_meta_version);
    job.run_now();
    QCOMPARE(job.calls, calls);
    QCOMPARE(job.success(), success);
    QCOMPARE(job.model_meta.has_value(), has_meta);
    QCOMPARE(job.model_meta_version.has_value(), has_version);
    // The double's message is the call plus " failed", so this shows that the reported error
    // belongs to the step that failed.
    if (!success) QVERIFY(job.op_result.msg.startsWith(fail_at));
  }

  // A name taken by a model a failed deploy left without a published version: the deploy takes that model.
  void a_name_left_by_a_failed_deploy_is_taken_again() {
    // The create call still fails, yet the job succeeds: the lookup returns 41 and the run goes on
    // as for an existing model.
    FakeCreate job(std::nullopt, "create");
    job.leftover = 41;
    job.run_now();
    QCOMPARE(job.calls, (QStringList{"create", "find new model pk", "get 41", "version 41 sim-test"}));
    QVERIFY(job.success());
    QCOMPARE(job.model_meta->model_id, 41);
    QVERIFY(job.model_meta_version.has_value());
  }

  void registry_jobs_need_a_kubernetes_k8s() {
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, GetModelDeploymentsThread(owner(), nullptr));
  }

  // Every failing row ends by removing the version. Once a worker has started, "kill 5" follows
  // the request whether it succeeds, fails or throws, and comes before publishing or removal; if
  // the start itself fails there is nothing to kill. Publishing comes last, after the files are
  // uploaded.
  void upload_data() {
    QTest::addColumn<bool>("on_node");
    QTest::addColumn<QString>("fail_at");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("url");
    const QString local_url = "http://models.test/shared/churn/3?get_meta=true";
    const QString node_url = "http://models.test/shared/churn/3";
    QTest::newRow("local") << false << "" << QStringList{"token", "local sim-test", "publish 70"} << true << local_url;
    QTest::newRow("token fails") << false << "token" << QStringList{"token", "remove version 70"} << false << "";
    QTest::newRow("local upload fails") << false << "local sim-test"
                                        << QStringList{"token", "local sim-test", "remove version 70"} << false
                                        << local_url;
    QTest::newRow("publish fails keeps url")
        << false << "publish 70" << QStringList{"token", "local sim-test", "publish 70", "remove version 70"} << false
        << local_url;
    QTest::newRow("node") << true << "" << QStringList{"token", "start", "request", "kill 5", "publish 70"} << true
                          << node_url;
    QTest::newRow("worker does not start")
        << true << "start" << QStringList{"token", "start", "remove version 70"} << false << "";
    QTest::newRow("request fails") << true << "request"
                                   << QStringList{"token", "start", "request", "kill 5", "remove version 70"} << false
                                   << node_url;
    QTest::newRow("request throws") << true << "throw"
                                    << QStringList{"token", "start", "request", "kill 5", "remove version 70"} << false
                                    << "";
    QTest::newRow("answer of another type")
        << true << "other" << QStringList{"token", "start", "request", "kill 5", "remove version 70"} << false << "";
  }
  void upload() {
    QFETCH(bool, on_node);
    QFETCH(QString, fail_at);
    QFETCH(QStringList, calls);
    QFETCH(bool, success);
    QFETCH(QString, url);
    FakeUpload job(on_node ? node() : nullptr, fail_at);
    job.run_now();
    QCOMPARE(job.calls, calls);
    QCOMPARE(job.success(), success);
    // A missing address and an empty one compare equal here, so rows that expect none use "".
    QCOMPARE(job.model_url.value_or(QString()), url);
    // The job passes on the folder of /models/churn/model.json, without the file name. Rows that
    // stop before the upload never fill seen_dir and are left out.
    if (job.calls.contains("request") || job.calls.contains("local sim-test"))
      QCOMPARE(job.seen_dir, QString("/models/churn"));
    if (fail_at == "throw") QVERIFY(job.op_result.msg.contains("An error occurred while uploading model files."));
  }

  // A failed deploy of a model it registered itself removes the model, so the name stays free.
  void a_failed_deploy_of_a_new_model_removes_it() {
    FakeUpload job(node(), "request");
    // Must be set before the run, since the clean-up reads it when the request fails.
    job.model_created = true;
    job.run_now();
    QCOMPARE(job.calls, (QStringList{"token", "start", "request", "kill 5", "remove model 7"}));
    QVERIFY(!job.success());
  }

  // A file in the root keeps "/" as its folder, so it is not confused with a bare name, which has
  // none.
  void bare_file_name_has_no_folder() {
    QCOMPARE(UploadModelFilesThread::model_dir_of("model.json"), QString());
    QCOMPARE(UploadModelFilesThread::model_dir_of("/model.json"), QString("/"));
    QCOMPARE(UploadModelFilesThread::model_dir_of("a/b/model.json"), QString("a/b"));
  }

  // The "?get_meta=true" ending is cut off before the address is shown. An address made of nothing
  // else becomes empty and is reported like a missing one.
  void success_texts() {
    QCOMPARE(ModelFilesUploader::success_text(QString("http://h/p/m/1?get_meta=true")),
             QString("Model deployment completed successfully.\n\nModel API URL:\nhttp://h/p/m/1"));
    QCOMPARE(ModelFilesUploader::success_text(std::nullopt),
             QString("Model deployment completed successfully.\n\nNo model API URL was returned."));
    QCOMPARE(ModelFilesUploader::success_text(QString("?get_meta=true")),
             ModelFilesUploader::success_text(std::nullopt));
  }

  void dialog_rows() {
    UploadModelDialog fixed(nullptr, node(), QString("/m/model.json"), QString("churn"));
    // These checks use isHidden() because the dialogs are not shown: isVisible() would be false
    // for every row, whatever the dialog had set.
    QVERIFY(fixed.ui.model_conf_path_line_edit->isHidden());
    QVERIFY(!fixed.ui.model_name_line_edit->isHidden());
    QCOMPARE(fixed.ui.model_name_line_edit->text(), QString("churn"));
    QVERIFY(fixed.ui.model_deployment_combo->isHidden());
    UploadModelDialog open(nullptr);
    QVERIFY(!open.ui.model_conf_path_line_edit->isHidden());
    QVERIFY(open.ui.model_name_line_edit->isHidden());
    QVERIFY(open.ui.model_prefix_line_edit->isReadOnly());
    // A prefix choice shows the name and deployment rows; the proposed name survives, a typed one does not.
    fixed._explore2_model_prefix_task_complete(prefix_choice());
    QCOMPARE(fixed.ui.model_prefix_line_edit->text(), QString("shared"));
    QCOMPARE(fixed.ui.model_name_line_edit->text(), QString("churn"));
    QVERIFY(!fixed.ui.model_deployment_combo->isHidden());
    // The same prefix is chosen twice. The first time the field holds the proposed "churn", which
    // stays; the second time it holds "typed", which is cleared.
    fixed.ui.model_name_line_edit->setText("typed");
    fixed._explore2_model_prefix_task_complete(prefix_choice());
    QVERIFY(fixed.ui.model_name_line_edit->text().isEmpty());
    // Choosing a prefix starts a deployment listing; its answer is of no interest here and is cut
    // off from the dialog.
    fixed.thread_manager.disconnect();
  }

  // Each accept() stops at the first unmet condition and shows one box, so satisfying one more
  // condition before each call walks through the four checks in order.
  void ok_checks_in_order() {
    UploadModelDialog d(nullptr);
    d.accept();
    d.model_conf_path = "/m/model.json";
    d.accept();
    d._explore2_model_prefix_task_complete(prefix_choice());
    // With the listing cut off the deployment choice stays empty, which the fourth check relies
    // on.
    d.thread_manager.disconnect();
    d.ui.model_name_line_edit->clear();
    d.accept();
    d.ui.model_name_line_edit->setText("new one");
    d.accept();
    QCOMPARE(boxes.texts().size(), 4);
    QVERIFY(boxes.texts()[0].contains("You must select model config path (model.json)"));
    QVERIFY(boxes.texts()[1].contains("You must select model prefix or model"));
    QVERIFY(boxes.texts()[2].contains("You must select model or enter a new model name"));
    QVERIFY(boxes.texts()[3].contains("You must select model deployment"));
    // A refused OK must not have started the job that creates the model.
    QVERIFY(!d.create_job_running());
  }

  void only_the_latest_listing_fills_the_choice() {
    UploadModelDialog d(nullptr);
    d._explore2_model_prefix_task_complete(prefix_choice());
    // Cuts off the listing the prefix choice started, so that only the hand-made answers below can
    // fill the choice.
    d.thread_manager.disconnect();
    // This job is never started. It just carries a prepared result into the handler, which is why
    // it can be passed twice and is deleted by the test.
    auto* job = new GetModelDeploymentsThread(&d, k8s());
    job->op_result = OPResult::ok();
    job->model_deployments = QList<ModelDeployment>{{"sim-test", "Test"}, {"sim-prod", "Production"}};
    // The second argument is the number of the listing. Number 0 is out of date after the prefix
    // choice and is ignored, although the job holds two deployments; number 1 is the current one
    // and fills them in.
    d._get_model_deployments_thread_finished(job, 0);  // an earlier listing
    QCOMPARE(d.ui.model_deployment_combo->count(), 0);
    d._get_model_deployments_thread_finished(job, 1);
    QCOMPARE(d.ui.model_deployment_combo->count(), 2);
    QCOMPARE(d.ui.model_deployment_combo->currentData().value<ModelDeployment>().key, QString("sim-test"));
    // A new listing empties the choice before it runs.
    d._start_get_model_deployments_thread();
    d.thread_manager.disconnect();
    QCOMPARE(d.ui.model_deployment_combo->count(), 0);
    delete job;
  }

  void window_held_while_the_version_is_made() {
    UploadModelDialog d(nullptr, nullptr, QString("/m/model.json"), QString("churn"));
    d._explore2_model_prefix_task_complete(prefix_choice());
    // Filled by hand because the deployments normally come from a listing job, and OK is refused
    // without one.
    d.ui.model_deployment_combo->addItem("Test", QVariant::fromValue(ModelDeployment{"sim-test", "Test"}));
    d.show();
    d.accept();
    // The real create job keeps running but can no longer report back, so the dialog stays in its
    // waiting state until the test calls the handler itself.
    d.thread_manager.disconnect();
    QVERIFY(d.create_job_running());
    QVERIFY(!d.ui.buttonBox->isEnabled());
    // While the job runs, both reject() and the Escape key must leave the window open.
    d.reject();
    QVERIFY(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    // The job's hand-back: a failure re-enables the buttons and keeps the dialog open.
    auto* job = new CreateModelAndVersionThread(&d, "pk", k8s(), "sim-test", std::nullopt, QString("churn"));
    job->op_result = OPResult::fail("name taken");
    d._start_create_model_thread_finished(job);
    QVERIFY(d.ui.buttonBox->isEnabled());
    QVERIFY(d.isVisible());
    QVERIFY(!d.model_meta);
    // The same job object is now turned into a success and handed in again, as if the user had
    // tried once more.
    job->op_result = OPResult::ok();
    job->model_meta = FakeUpload::meta();
    job->model_meta_version = FakeUpload::version();
    d._start_create_model_thread_finished(job);
    // Success closes the dialog as accepted, and the model and version are copied from the job for
    // the caller to use.
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.model_meta_version->id, 70);
    delete job;
  }
};

// The dialogs need a full QApplication, so this test uses QTEST_MAIN and not the variant without a
// GUI.
QTEST_MAIN(TestModelUpload)
#include "tst_model_upload.moc"
