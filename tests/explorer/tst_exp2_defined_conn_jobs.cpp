// The explorer's four jobs that change stored connections: what reaches the region's provider, what comes
// back in their fields, and each failure (refused, raised, no provider) with the message the user sees; then
// a round trip through the real store of this machine's region.
#include <QtTest>

#include "explorer/exp2_defined_conn_jobs.h"
#include "explorer/exp2_widget_mgr_jobs.h"
#include "foundation/thread_manager.h"
#include "settle_jobs.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {

// Answers as told and records each call as "<operation> <arguments>".
class FakeProvider : public DefinedConnectionProvider {
 public:
  using DefinedConnectionProvider::DefinedConnectionProvider;

  QString answer = "ok";  // "ok", "refused", "throws"
  QStringList calls;

  std::pair<QString, OPResult> create(const QString& name, ConnConfPtr conf, std::optional<QString> tree_path,
                                      bool can_write) override {
    calls << QString("create %1 %2 %3 %4")
                 .arg(name, conf ? conf->friendly_desc() : "none", tree_path.value_or("none"), can_write ? "rw" : "ro");
    outcome();
    return {answer == "ok" ? "new-id" : QString(), result()};
  }
  OPResult update(const QString& uuid, const QString& name, ConnConfPtr conf, std::optional<QString> tree_path,
                  bool can_write) override {
    calls << QString("update %1 %2 %3 %4 %5")
                 .arg(uuid, name, conf ? conf->friendly_desc() : "none", tree_path.value_or("none"),
                      can_write ? "rw" : "ro");
    outcome();
    return result();
  }
  std::pair<std::shared_ptr<DefinedConnection>, OPResult> get_conn(const QString& uuid) override {
    calls << "get " + uuid;
    outcome();
    std::shared_ptr<DefinedConnection> conn;
    if (answer == "ok") {
      conn = std::make_shared<DefinedConnection>();
      conn->uuid = uuid;
    }
    return {conn, result()};
  }
  OPResult delete_conn(const QString& uuid) override {
    calls << "delete " + uuid;
    outcome();
    return result();
  }

 private:
  void outcome() const {
    if (answer == "throws") throw Error("store is locked");
  }
  OPResult result() const {
    return answer == "ok" ? OPResult::ok("done") : OPResult::fail("The store refused it", "read-only file");
  }
};

ConnConfPtr s3_conf(const QString& bucket) {
  S3ConnConf::Init init;
  init.aws_access_key_id = "AKIAEXAMPLE";
  init.aws_secret_access_key = "secret";
  init.s3_bucket = bucket;
  return std::make_shared<S3ConnConf>(init);
}

// What a finished job left; the job itself is gone after its hand-back.
struct Outcome {
  bool finished = false;
  OPResult result;
  std::optional<QString> created_conn_uuid;
  std::shared_ptr<DefinedConnection> conn;
};

// Starts the job and waits for its hand-back.
Outcome run(TVXThread* job) {
  Outcome out;
  ThreadManager manager;
  manager.start_thread(job, [&](TVXThread* t) {
    out.result = t->op_result;
    if (auto* c = qobject_cast<CreateNewDefinedConnThread*>(t)) out.created_conn_uuid = c->created_conn_uuid;
    if (auto* g = qobject_cast<GetEditableDefinedConnThread*>(t)) out.conn = g->conn;
    out.finished = true;
  });
  wait_until([&] { return out.finished; }, 10000);
  return out;
}

}  // namespace

class TestExp2DefinedConnJobs : public QObject {
  Q_OBJECT
  std::shared_ptr<FakeProvider> provider;
  QList<QString> asked_regions;
  bool no_provider = false;

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void init() {
    provider = std::make_shared<FakeProvider>(CloudRegions::get_local_region());
    asked_regions.clear();
    no_provider = false;
    Exp2DefinedConnProviderSource::set_getter([this](const std::shared_ptr<CloudRegion>& region) {
      asked_regions << (region ? region->hash_key() : "none");
      if (no_provider) throw InvalidInputError("No region given for stored connections");
      return std::static_pointer_cast<DefinedConnectionProvider>(provider);
    });
  }
  void cleanup() { Exp2DefinedConnProviderSource::set_getter({}); }

  void outcomes_data();
  void outcomes();
  void fields_at_construction();
  void round_trip_through_the_local_store();
};

void TestExp2DefinedConnJobs::outcomes_data() {
  QTest::addColumn<QString>("job");
  QTest::addColumn<QString>("answer");  // "ok", "refused", "throws", "no provider"
  QTest::addColumn<bool>("success");
  QTest::addColumn<QString>("msg");

  const QString region = CloudRegions::get_local_region()->name;
  const QMap<QString, QString> own = {
      {"create", "Couldn't create connection for region : " + region},
      {"update", "Couldn't update connection for region : " + region},
      {"get", "Couldn't get defined connection for conn_uuid : c-1"},
      {"delete", "Couldn't delete connection for conn_uuid : c-1"},
  };
  for (const QString job : {"create", "update", "get", "delete"}) {
    QTest::addRow("%s ok", qPrintable(job)) << job << "ok" << true << "done";
    // A refusal the provider returns reaches the handler unchanged.
    QTest::addRow("%s refused", qPrintable(job)) << job << "refused" << false << "The store refused it";
    QTest::addRow("%s throws", qPrintable(job)) << job << "throws" << false << own[job];
    QTest::addRow("%s no provider", qPrintable(job)) << job << "no provider" << false << own[job];
  }
}

// Each job asks for its region's provider once, passes its inputs on, and keeps the result; a failure raised
// anywhere in its work ends as its own message with the exception in the details.
void TestExp2DefinedConnJobs::outcomes() {
  QFETCH(QString, job);
  QFETCH(QString, answer);
  QFETCH(bool, success);
  QFETCH(QString, msg);
  provider->answer = answer;
  no_provider = answer == "no provider";
  const auto region = CloudRegions::get_local_region();
  QObject owner;

  TVXThread* thread = nullptr;
  QString call;
  if (job == "create") {
    thread = new CreateNewDefinedConnThread(&owner, region, "sales", s3_conf("bucket-a"), "team/eu", false, {},
                                            "Couldn't create new connection");
    call = "create sales s3://bucket-a/ team/eu ro";
  } else if (job == "update") {
    thread = new UpdateDefinedConnThread(&owner, region, "c-1", "sales 2", s3_conf("bucket-b"), std::nullopt, true, {},
                                         "Couldn't update connection");
    call = "update c-1 sales 2 s3://bucket-b/ none rw";
  } else if (job == "get") {
    thread = new GetEditableDefinedConnThread(&owner, region, "c-1");
    call = "get c-1";
  } else {
    thread = new DeleteDefinedConnThread(&owner, region, "c-1");
    call = "delete c-1";
  }
  const Outcome out = run(thread);
  QVERIFY(out.finished);

  QCOMPARE(asked_regions, QList<QString>{region->hash_key()});
  QCOMPARE(provider->calls, no_provider ? QStringList{} : QStringList{call});
  QCOMPARE(out.result.success, success);
  QCOMPARE(out.result.msg, msg);
  if (answer == "throws") QVERIFY2(out.result.details.contains("store is locked"), qPrintable(out.result.details));
  // The provider's identifier is kept as given (none for a refusal); a raised failure leaves none.
  if (job == "create")
    QCOMPARE(out.created_conn_uuid, success               ? std::optional<QString>("new-id")
                                    : answer == "refused" ? std::optional<QString>(QString())
                                                          : std::nullopt);
  if (job == "get") {
    QCOMPARE(out.conn != nullptr, success);
    if (success) QCOMPARE(out.conn->uuid, QString("c-1"));
  }
}

// Inputs are kept as given, results start empty and the status is unknown until the job has run.
void TestExp2DefinedConnJobs::fields_at_construction() {
  QObject owner;
  const auto region = CloudRegions::get_local_region();
  const ConnConfPtr conf = s3_conf("b");
  CreateNewDefinedConnThread create(&owner, region, "n", conf);
  QCOMPARE(create.region, region);
  QCOMPARE(create.conn_conf_to_create, conf);
  QCOMPARE(create.tree_path, std::nullopt);
  QVERIFY(create.can_write);
  QCOMPARE(create.created_conn_uuid, std::nullopt);
  QVERIFY(create.op_result.is_unknown());
  UpdateDefinedConnThread update(&owner, region, "u", "n", conf);
  QVERIFY(update.can_write);
  QCOMPARE(update.tree_path, std::nullopt);
  GetEditableDefinedConnThread get(&owner, region, "u");
  QVERIFY(!get.conn);
  QVERIFY(get.op_result.is_unknown());
  DeleteDefinedConnThread del(&owner, region, "u");
  QCOMPARE(del.conn_uuid, QString("u"));
}

// Through the core's own store: a created connection is read back for editing, updated and deleted; a second
// delete of the same identifier fails as the store answers it.
void TestExp2DefinedConnJobs::round_trip_through_the_local_store() {
  Exp2DefinedConnProviderSource::set_getter({});
  QObject owner;
  const auto region = CloudRegions::get_local_region();

  const Outcome created = run(new CreateNewDefinedConnThread(&owner, region, "sales", s3_conf("bucket-a"), "team"));
  QVERIFY2(created.result.success, qPrintable(created.result.msg));
  const QString uuid = created.created_conn_uuid.value_or(QString());
  QVERIFY(!uuid.isEmpty());

  const Outcome read = run(new GetEditableDefinedConnThread(&owner, region, uuid));
  QVERIFY(read.result.success);
  QVERIFY(read.conn);
  QCOMPARE(read.conn->name, QString("sales"));
  QCOMPARE(read.conn->tree_path, std::optional<QString>("team"));

  const Outcome updated =
      run(new UpdateDefinedConnThread(&owner, region, uuid, "sales eu", s3_conf("bucket-b"), std::nullopt, false));
  QVERIFY2(updated.result.success, qPrintable(updated.result.msg));
  const Outcome reread = run(new GetEditableDefinedConnThread(&owner, region, uuid));
  QCOMPARE(reread.conn->name, QString("sales eu"));
  QVERIFY(!reread.conn->can_write);

  const Outcome deleted = run(new DeleteDefinedConnThread(&owner, region, uuid));
  QVERIFY2(deleted.result.success, qPrintable(deleted.result.msg));
  const Outcome again = run(new DeleteDefinedConnThread(&owner, region, uuid));
  QVERIFY(again.finished);
  QVERIFY(!again.result.success);
}

QTEST_MAIN(TestExp2DefinedConnJobs)
#include "tst_exp2_defined_conn_jobs.moc"
