/*
 * Checks how an Explore2Task decides what may be picked: which flags follow from its mode, which
 * regions it accepts and which connections it allows. Connections come in two sorts, those with a
 * data configuration, judged by its kind, and services such as models, each judged by a switch of
 * its own. The data rows name a connection by ConnKind, and make_conn() turns that into a fresh
 * object for each check.
 */
#include <QtTest>

#include "foundation/explore2_model_result.h"
#include "foundation/explore2_result.h"
#include "foundation/explore2_task.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/cloud_def/workflows_connection.h"

using namespace tavrixcore;

namespace {

// The configuration is a LocalFileConnConf for every kind and only conn_type is changed, so a
// PostgreSQL connection made here is refused or allowed by that field and not by its class.
std::shared_ptr<DefinedConnection> data_conn(TVXConn kind) {
  auto conf = std::make_shared<LocalFileConnConf>("/data/a.csv");
  conf->conn_type = kind;
  auto conn = std::make_shared<DefinedConnection>();
  conn->conn_conf = conf;
  return conn;
}

// A model registry entry that also carries a data configuration: the configuration decides.
std::shared_ptr<DefinedConnection> model_conn_with_conf(TVXConn kind) {
  auto conn = std::make_shared<ModelsConnection>();
  auto conf = std::make_shared<LocalFileConnConf>();
  conf->conn_type = kind;
  conn->conn_conf = conf;
  return conn;
}

// PlainService has neither a configuration nor a known service type, while ModelWithLocalConf has
// both; they cover the two ends of the decision.
enum class ConnKind { LocalData, PostgresData, Model, Workflow, Experiment, PlainService, ModelWithLocalConf };

std::shared_ptr<DefinedConnection> make_conn(ConnKind kind) {
  switch (kind) {
    case ConnKind::LocalData:
      return data_conn(TVXConn::LOCAL_FILE);
    case ConnKind::PostgresData:
      return data_conn(TVXConn::POSTGRESQL);
    case ConnKind::Model:
      return std::make_shared<ModelsConnection>();
    case ConnKind::Workflow:
      return std::make_shared<WorkflowsConnection>();
    case ConnKind::Experiment:
      return std::make_shared<ExperimentConnection>();
    case ConnKind::PlainService:
      return std::make_shared<DefinedConnection>();
    case ConnKind::ModelWithLocalConf:
      return model_conn_with_conf(TVXConn::LOCAL_FILE);
  }
  // Reached only by a value without a case. The tests dereference the result at once, so a new
  // kind needs its case above.
  return nullptr;
}

}  // namespace

// Lets the test tables carry these types as columns. The macro has to stand outside any namespace,
// which is why it follows the closing brace.
Q_DECLARE_METATYPE(ConnKind)
Q_DECLARE_METATYPE(Explore2Mode)

class TestExplore2Task : public QObject {
  Q_OBJECT
 private slots:
  void task_from_mode_alone();
  void mode_properties_data();
  void mode_properties();
  void regions();
  void conn_allowed_data();
  void conn_allowed();
  void results_keep_what_they_are_given();
};

// Only the mode is given, so this fixes the defaults: every region and every kind of data
// connection is allowed, while models, workflows and experiments are refused until switched on.
void TestExplore2Task::task_from_mode_alone() {
  const Explore2Task task{.mode = Explore2Mode::LOAD};
  QCOMPARE(task.ok_button_text, QStringLiteral("Load"));
  QVERIFY(!task.has_region());
  QVERIFY(task.region_allowed(LocalRegion()));
  QVERIFY(task.conn_allowed(*make_conn(ConnKind::PostgresData)));
  QVERIFY(!task.conn_allowed(*make_conn(ConnKind::Model)));
  QVERIFY(!task.conn_allowed(*make_conn(ConnKind::Workflow)));
  QVERIFY(!task.conn_allowed(*make_conn(ConnKind::Experiment)));
  QVERIFY(!task.default_file_name && !task.allowed_node_instance_ids);
}

void TestExplore2Task::mode_properties_data() {
  QTest::addColumn<Explore2Mode>("mode");
  // Each digit is one flag, so "010001" for SAVE means that it can write and shows the connections
  // at first.
  QTest::addColumn<QString>("flags");  // load, can_write, select_path, select_model_path, select_model, visible
  QTest::newRow("LOAD") << Explore2Mode::LOAD << "100000";
  QTest::newRow("SAVE") << Explore2Mode::SAVE << "010001";
  QTest::newRow("SELECT_PATH") << Explore2Mode::SELECT_PATH << "001001";
  QTest::newRow("SELECT_MODEL_PATH") << Explore2Mode::SELECT_MODEL_PATH << "000100";
  QTest::newRow("SELECT_MODEL") << Explore2Mode::SELECT_MODEL << "000010";
}

void TestExplore2Task::mode_properties() {
  QFETCH(Explore2Mode, mode);
  QFETCH(QString, flags);
  const Explore2Task task{.mode = mode};
  // Joining the six flags into one text makes a failure show all of them at once, in the order of
  // the column's comment.
  const QString got = QString("%1%2%3%4%5%6")
                          .arg(int(task.load()))
                          .arg(int(task.can_write()))
                          .arg(int(task.select_path()))
                          .arg(int(task.select_model_path()))
                          .arg(int(task.select_model()))
                          .arg(int(task.initial_connections_visibility()));
  QCOMPARE(got, flags);
}

void TestExplore2Task::regions() {
  const AWSRegion east("us-east-1", "US East");
  const AWSRegion west("us-west-2", "US West");

  // An empty list sets no limit, just like a missing one, so every region is allowed; yet
  // contains_region() is false, because it asks only about the list itself.
  const Explore2Task empty_list{.mode = Explore2Mode::LOAD, .regions = QList<std::shared_ptr<CloudRegion>>{}};
  QVERIFY(!empty_list.has_region());
  QVERIFY(empty_list.region_allowed(east));
  QVERIFY(!empty_list.contains_region(east));

  // A different object with the same hash key counts as the same region.
  const Explore2Task only_east{
      .mode = Explore2Mode::SELECT_PATH,
      .regions = QList<std::shared_ptr<CloudRegion>>{std::make_shared<AWSRegion>("us-east-1", "another long name")}};
  QVERIFY(only_east.has_region());
  QVERIFY(only_east.contains_region(east));
  QVERIFY(only_east.region_allowed(east));
  QVERIFY(!only_east.contains_region(west));
  QVERIFY(!only_east.region_allowed(west));
  // Once a list names a region, the local region needs an entry of its own too.
  QVERIFY(!only_east.region_allowed(LocalRegion()));

  // The null entry comes first, so the search has to step over it to find the local region.
  const Explore2Task with_null{
      .mode = Explore2Mode::LOAD,
      .regions = QList<std::shared_ptr<CloudRegion>>{nullptr, std::make_shared<LocalRegion>()}};
  QVERIFY(with_null.contains_region(LocalRegion()));
}

void TestExplore2Task::conn_allowed_data() {
  QTest::addColumn<ConnKind>("conn");
  QTest::addColumn<int>("types");  // 0 = none (all), 1 = empty list, 2 = [LOCAL_FILE]
  QTest::addColumn<bool>("models");
  QTest::addColumn<bool>("workflows");
  QTest::addColumn<bool>("experiments");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("data, all kinds") << ConnKind::PostgresData << 0 << false << false << false << true;
  // An empty list of kinds refuses all data connections, while no list at all, as in the row
  // above, allows them all. The three service switches are on here to show that they do not help a
  // data connection.
  QTest::newRow("data, empty kind list") << ConnKind::LocalData << 1 << true << true << true << false;
  QTest::newRow("data, listed kind") << ConnKind::LocalData << 2 << false << false << false << true;
  QTest::newRow("data, unlisted kind") << ConnKind::PostgresData << 2 << true << true << true << false;
  // The list of kinds does not touch services: it is empty here and the model is still allowed by
  // its own switch.
  QTest::newRow("model, empty kinds, models on") << ConnKind::Model << 1 << true << false << false << true;
  QTest::newRow("model, models off") << ConnKind::Model << 0 << false << true << true << false;
  QTest::newRow("workflow on") << ConnKind::Workflow << 1 << false << true << false << true;
  QTest::newRow("workflow off") << ConnKind::Workflow << 0 << true << false << true << false;
  QTest::newRow("experiment on") << ConnKind::Experiment << 2 << false << false << true << true;
  QTest::newRow("experiment off") << ConnKind::Experiment << 0 << true << true << false << false;
  // With no configuration and no known service type there is nothing to allow it by, even with
  // every switch on.
  QTest::newRow("unknown service always refused") << ConnKind::PlainService << 0 << true << true << true << false;
  // The configuration is of kind LOCAL_FILE and the list of kinds is empty, so the answer is no
  // although models are allowed.
  QTest::newRow("configuration decides over service flag")
      << ConnKind::ModelWithLocalConf << 1 << true << false << false << false;
}

void TestExplore2Task::conn_allowed() {
  QFETCH(ConnKind, conn);
  QFETCH(int, types);
  QFETCH(bool, models);
  QFETCH(bool, workflows);
  QFETCH(bool, experiments);
  QFETCH(bool, allowed);
  // allowed_conn_types is left out here because code 0 means that it stays unset. Codes 1 and 2
  // fill it afterwards, and an empty list is not the same as an unset one.
  Explore2Task task{.mode = Explore2Mode::LOAD,
                    .models_allowed = models,
                    .workflows_allowed = workflows,
                    .experiments_allowed = experiments};
  if (types == 1) task.allowed_conn_types = QList<TVXConn>{};
  if (types == 2) task.allowed_conn_types = QList<TVXConn>{TVXConn::LOCAL_FILE};
  QCOMPARE(task.conn_allowed(*make_conn(conn)), allowed);
}

void TestExplore2Task::results_keep_what_they_are_given() {
  auto conf = std::make_shared<LocalFileConnConf>("/data/a.csv");
  auto region = std::make_shared<LocalRegion>();
  const Explore2Result result(conf, region);
  // QCOMPARE needs the same type on both sides, so the derived pointer is converted to the base
  // type first; the check is that the very same object is kept.
  QCOMPARE(result.conn_conf, std::shared_ptr<ConnConf>(conf));
  QCOMPARE(result.region, std::shared_ptr<CloudRegion>(region));
  QVERIFY(!result.node && !result.eng_conf && !result.sampling_settings);
  // Code that holds only the base reference has to find out the sort of result by dynamic_cast, so
  // the two result classes must not pass for each other.
  const Explore2ResultBase& base = result;
  QVERIFY(dynamic_cast<const Explore2Result*>(&base) != nullptr);
  QVERIFY(dynamic_cast<const Explore2ModelResult*>(&base) == nullptr);
}

QTEST_GUILESS_MAIN(TestExplore2Task)
#include "tst_explore2_task.moc"
