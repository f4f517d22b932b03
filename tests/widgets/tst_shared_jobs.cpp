/*
 * Runs the background jobs on their real threads and checks the result fields they leave behind:
 * op_result for the outcome and the optional values for what was fetched. run() starts a job and
 * waits for it, and only then does a test read those fields. The failures are provoked locally, by
 * a corrupt catalogue file or by a region that has no sign-in. Null inputs are refused earlier, in
 * the constructors.
 */
#include <QFile>
#include <QtTest>
#include <memory>

#include "foundation/app_def.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/containers/container_helper.h"
#include "tavrixcore/core_def/errors.h"
#include "widgets/get_available_container_image_versions_thread.h"
#include "widgets/get_model_config_thread.h"
#include "widgets/get_workflow_services_thread.h"

using namespace tavrixcore;

namespace {

std::shared_ptr<K8sRegion> region() {
  // The server is a loopback address, so a request to it stays on the machine that runs the test.
  return std::make_shared<K8sRegion>(
      std::make_shared<K8sConfig>(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ann@example.com")));
}

std::shared_ptr<ModelMeta> model() {
  auto m = std::make_shared<ModelMeta>();
  m->model_id = 7;
  m->name = QStringLiteral("churn");
  m->model_prefix.prefix = QStringLiteral("team");
  return m;
}

void run(TVXThread& job) {
  job.start();
  // Once wait() returns true the thread has ended, and its result fields can be read without
  // racing it.
  QVERIFY(job.wait(30000));
}

}  // namespace

class TestSharedJobs : public QObject {
  Q_OBJECT
 private slots:
  void image_versions_found();
  void image_lookup_failure_has_a_message_data();
  void image_lookup_failure_has_a_message();
  void model_config_token_failure_stops();
  void workflow_services_failure_has_a_message();
  void jobs_refuse_missing_inputs();
};

void TestSharedJobs::image_versions_found() {
  QObject owner;
  GetAvailableContainerImageVersionsThread job(&owner);
  // These defaults also have to survive a failed lookup, as the failure test below checks.
  QCOMPARE(job.latest_suitable_image_v, QStringLiteral("latest"));
  QVERIFY(!job.latest_possible_image_v);
  run(job);
  // The expected tags come from a direct lookup for the same app version, so the test is not tied
  // to particular tag names.
  const auto [suitable, possible] = ContainerHelper().get_image_tags(AppDef::APP_VERSION);
  QVERIFY2(job.success(), qPrintable(job.op_result.msg + " " + job.op_result.details));
  QCOMPARE(job.op_result.msg, QString());
  QCOMPARE(job.latest_suitable_image_v, suitable);
  QCOMPARE(job.latest_possible_image_v, possible);
}

void TestSharedJobs::image_lookup_failure_has_a_message_data() {
  QTest::addColumn<QString>("error_msg");
  QTest::addColumn<QString>("shown");
  // An empty error_msg selects the job's default text, while a non-empty one is shown unchanged.
  QTest::newRow("starter gives none") << "" << GetAvailableContainerImageVersionsThread::DEFAULT_ERROR_MSG;
  QTest::newRow("starter's own") << "Version check failed"
                                 << "Version check failed";
}

void TestSharedJobs::image_lookup_failure_has_a_message() {
  QFETCH(QString, error_msg);
  QFETCH(QString, shown);
  // An unreadable catalogue makes the lookup throw.
  const QString path = ContainerHelper::catalogue_path();
  // QFile creates a missing file but not a missing directory, so the path has to exist before the
  // open.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("{ not json");
  // Closing flushes the buffered bytes, so the job reads the broken content and not an empty file.
  f.close();
  QObject owner;
  GetAvailableContainerImageVersionsThread job(&owner, {}, error_msg);
  run(job);
  // Removed before the checks, because a failing check leaves the slot at once and the broken
  // catalogue would stay on disk for later lookups.
  QFile::remove(path);
  QVERIFY(!job.success());
  QCOMPARE(job.op_result.msg, shown);
  QCOMPARE(job.latest_suitable_image_v, QStringLiteral("latest"));
  QVERIFY(!job.latest_possible_image_v);
}

void TestSharedJobs::model_config_token_failure_stops() {
  QObject owner;
  GetModelConfigThread job(&owner, region(), model());
  QVERIFY(!job.version_info);
  run(job);
  QVERIFY(!job.success());
  QVERIFY(!job.op_result.msg.isEmpty());
  // The region has no sign-in (no refresh token): the token request fails as an expired sign-in.
  QCOMPARE(job.op_result.error_code, OPResultErrorCode::UNAUTHORIZED);
  QVERIFY(job.op_result.is_unauthorized);
  // The token is set but empty, which is not the same as an unset optional. The model config stays
  // unset because the job ends at the token step.
  QCOMPARE(job.token, std::optional<QString>(QString()));
  QVERIFY(!job.model_conf);
}

void TestSharedJobs::workflow_services_failure_has_a_message() {
  QObject owner;
  GetWorkflowServicesThread job(&owner, region());
  QVERIFY(!job.workflow_services);
  run(job);
  QVERIFY(!job.success());
  QVERIFY(!job.op_result.msg.isEmpty());
  // Unset before the run, the list is present but empty after a failure, so a null check alone
  // does not tell success from failure.
  QVERIFY(job.workflow_services);
  QVERIFY(job.workflow_services->isEmpty());
}

void TestSharedJobs::jobs_refuse_missing_inputs() {
  QObject owner;
  // Each of these two calls leaves out one input and passes a valid other one, so the exception
  // can only be about the missing one.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, GetModelConfigThread(&owner, nullptr, model()));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, GetModelConfigThread(&owner, region(), nullptr));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, GetWorkflowServicesThread(&owner, nullptr));
  QVERIFY_THROWS_EXCEPTION(Error, GetAvailableContainerImageVersionsThread(nullptr));
}

QTEST_MAIN(TestSharedJobs)
#include "tst_shared_jobs.moc"
