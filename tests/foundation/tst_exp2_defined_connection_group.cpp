/*
 * Checks how a connection group keeps one list for each kind and joins them into a single list in
 * a fixed order. The tests fill a group through update_connections() and read it back through
 * conn_list(), default_conn() and find_conn(), which all follow that same order.
 */
#include <QtTest>

#include "foundation/exp2_defined_connection_group.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"

using namespace tavrixcore;

namespace {

// Every call makes a new object, so two calls with the same uuid give separate connections with
// equal ids, which the find_conn test needs.
std::shared_ptr<DefinedConnection> conn(const QString& uuid) {
  auto c = std::make_shared<DefinedConnection>();
  c->uuid = uuid;
  c->name = uuid;
  return c;
}

// Keeps the order of the list, so comparing the result checks order and repeats as well as
// content.
QStringList uuids(const QList<std::shared_ptr<DefinedConnection>>& list) {
  QStringList out;
  for (const auto& c : list) out << c->uuid;
  return out;
}

}  // namespace

class TestExp2DefinedConnectionGroup : public QObject {
  Q_OBJECT
 private slots:
  void new_group_is_empty();
  void kinds_come_back_in_fixed_order();
  void update_replaces_a_kind();
  void hidden_kinds_are_never_listed();
  void find_conn_takes_the_first_match();
  void returned_list_is_the_callers_own();
};

void TestExp2DefinedConnectionGroup::new_group_is_empty() {
  Exp2DefinedConnectionGroup group(std::make_shared<AWSRegion>("us-east-1", "US East"));
  QVERIFY(group.conn_list().isEmpty());
  QVERIFY(!group.default_conn());
  QVERIFY(!group.find_conn("x"));
  QVERIFY(group.show_in_a_branch);
  QCOMPARE(group.hash_key(), QStringLiteral("AWS:us-east-1"));
  // The second argument turns the flag off; without it, as for the group above, it is on.
  QVERIFY(!Exp2DefinedConnectionGroup(group.region, false).show_in_a_branch);
}

// The kinds are filled in another order than they are listed, so the result cannot come from the
// order of the calls. Expected is local file, node file, model, workflow, experiment, data
// connection; within a kind the given order stays, as in n1, n2.
void TestExp2DefinedConnectionGroup::kinds_come_back_in_fixed_order() {
  Exp2DefinedConnectionGroup group(std::make_shared<AWSRegion>("us-east-1", "US East"));
  group.update_connections({conn("d1"), conn("d2")}, Exp2Tree::DATA_CONNECTION);
  group.update_connections({conn("l1")}, Exp2Tree::LOCAL_FILE);
  QCOMPARE(uuids(group.conn_list()), (QStringList{"l1", "d1", "d2"}));
  // The default is the first entry of the joined list: l1, although d1 was added earlier.
  QCOMPARE(group.default_conn()->uuid, QStringLiteral("l1"));
  group.update_connections({conn("e1")}, Exp2Tree::EXPERIMENT);
  group.update_connections({conn("w1")}, Exp2Tree::WORKFLOW);
  group.update_connections({conn("m1")}, Exp2Tree::MODEL);
  group.update_connections({conn("n1"), conn("n2")}, Exp2Tree::WN_FILE);
  QCOMPARE(uuids(group.conn_list()), (QStringList{"l1", "n1", "n2", "m1", "w1", "e1", "d1", "d2"}));
}

// An update sets the list of its kind and does not add to it: after d1, d2 and then d3 only d3 is
// left, and an empty list clears the kind.
void TestExp2DefinedConnectionGroup::update_replaces_a_kind() {
  Exp2DefinedConnectionGroup group(std::make_shared<AWSRegion>("us-east-1", "US East"));
  group.update_connections({conn("d1"), conn("d2")}, Exp2Tree::DATA_CONNECTION);
  group.update_connections({conn("d3")}, Exp2Tree::DATA_CONNECTION);
  QCOMPARE(uuids(group.conn_list()), (QStringList{"d3"}));
  group.update_connections({}, Exp2Tree::DATA_CONNECTION);
  QVERIFY(group.conn_list().isEmpty());
  QVERIFY(!group.default_conn());
}

// Both kinds are accepted without an error, but their connections must show up neither in the list
// nor in a lookup by id.
void TestExp2DefinedConnectionGroup::hidden_kinds_are_never_listed() {
  Exp2DefinedConnectionGroup group(std::make_shared<AWSRegion>("us-east-1", "US East"));
  group.update_connections({conn("u1")}, Exp2Tree::UNKNOWN);
  group.update_connections({conn("g1")}, Exp2Tree::GENERIC_WEB_PAGE);
  QVERIFY(group.conn_list().isEmpty());
  QVERIFY(!group.find_conn("u1"));
  QVERIFY(!group.find_conn("g1"));
}

void TestExp2DefinedConnectionGroup::find_conn_takes_the_first_match() {
  Exp2DefinedConnectionGroup group(std::make_shared<AWSRegion>("us-east-1", "US East"));
  const auto data_twin = conn("same");
  const auto local_twin = conn("same");
  group.update_connections({data_twin}, Exp2Tree::DATA_CONNECTION);
  group.update_connections({local_twin}, Exp2Tree::LOCAL_FILE);
  // Compares the pointers, so it tells the twins apart although their ids are equal. The local one
  // wins by its place in the fixed order, not by when it was added.
  QCOMPARE(group.find_conn("same"), local_twin);
  QVERIFY(!group.find_conn("other"));
  // One connection given under two kinds is listed twice.
  group.update_connections({data_twin}, Exp2Tree::MODEL);
  // The three entries are local_twin, then data_twin as a model, then data_twin as a data
  // connection; nothing removes repeats.
  QCOMPARE(uuids(group.conn_list()), (QStringList{"same", "same", "same"}));
}

void TestExp2DefinedConnectionGroup::returned_list_is_the_callers_own() {
  Exp2DefinedConnectionGroup group(std::make_shared<AWSRegion>("us-east-1", "US East"));
  group.update_connections({conn("d1")}, Exp2Tree::DATA_CONNECTION);
  // Changes to this list must not reach the group, which still lists d1 alone afterwards.
  auto list = group.conn_list();
  list.clear();
  list.append(conn("intruder"));
  QCOMPARE(uuids(group.conn_list()), (QStringList{"d1"}));
}

QTEST_GUILESS_MAIN(TestExp2DefinedConnectionGroup)
#include "tst_exp2_defined_connection_group.moc"
