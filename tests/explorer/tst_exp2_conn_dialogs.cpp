// The S3 and relational connection dialogs, offscreen: what a new and an edited connection's form shows, the
// checks at OK and their messages, the configuration handed back, the rows generated from field metadata, and
// that a stored secret is never written in clear after a New or an Edit.
#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include "foundation/thread_coordinator.h"
#include "support/test_support.h"

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_relational_conn_dialog.h"
#include "explorer/exp2_s3_conn_dialog.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "tavrixcore/api_base/conn_conf_class_factory.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/core_conf/core_conf.h"

using namespace tavrixcore;
using RegionPtr = Exp2ConnDialogBase::RegionPtr;
using ConnPtr = Exp2ConnDialogBase::ConnPtr;

namespace {

// Drives both dialogs the way a user would: a test builds a dialog, fills its widgets, clicks OK
// and then reads the result, the configuration and the recorded message boxes. Small helpers build
// the stored connections, configurations and field metadata to feed in. Before each test a fresh
// cloud manager with two regions becomes the factory singleton, from which the dialogs take their
// regions. The relational dialog's class source is static, so it is reset around each test and a
// fake class cannot leak into the next one. Background jobs are waited out before the manager is
// destroyed.
const QString SECRET = QStringLiteral("Dlg-Secret-93/kQ+zz");

// The long name is the name plus " long", so a test can tell which of the two a list shows:
// "eu-west-1" appears as "eu-west-1 long".
RegionPtr aws(const QString& name) { return std::make_shared<AWSRegion>(name, name + " long"); }

// A saved connection as handed to a dialog for editing. The uuid and the name "sales" are fixed.
// The configuration is shared, not copied, so the caller's pointer and the connection refer to the
// same object.
ConnPtr stored(const RegionPtr& region, const ConnConfPtr& conf, bool can_write = true,
               std::optional<QString> tree_path = std::nullopt) {
  auto c = std::make_shared<DefinedConnection>();
  c->uuid = "c-1";
  c->name = "sales";
  c->region = region;
  c->conn_conf = conf;
  c->can_write = can_write;
  c->tree_path = std::move(tree_path);
  return c;
}

// Both an AWS region and an endpoint may be given at once, which a form's own result does not
// carry; s3_edit uses that to see which one wins. The prefix already ends in a slash, so it must
// pass through an edit unchanged.
std::shared_ptr<S3ConnConf> s3_conf(std::optional<QString> aws_region, std::optional<QString> endpoint) {
  S3ConnConf::Init init;
  init.aws_access_key_id = "AKIAEXAMPLE";
  init.aws_secret_access_key = SECRET;
  init.s3_bucket = "stored-bucket";
  init.aws_region = std::move(aws_region);
  init.endpoint_url = std::move(endpoint);
  init.default_prefix = "finance/";
  return std::make_shared<S3ConnConf>(init);
}

// The port is 5433 and not the 5432 that three_field_class gives as default, so an edit form that
// showed the default in place of the stored value would be noticed. The query and the target table
// have values so that a test can see them survive.
std::shared_ptr<RelationalConnConf> pg_conf() {
  auto c = std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL);
  c->host = "db.local";
  c->port = "5433";
  c->database = "sales";
  c->user = "ann";
  c->password = SECRET;
  c->sql_query = "select * from orders";
  c->target_table_name = "orders_copy";
  return c;
}

// Without a map the "ui_map" key is left out altogether. That is a different case from a map whose
// auto_display is false: neither gets a row, but only the second still carries a visible name.
FieldDesc field(const QString& name, const std::optional<UIMap>& ui) {
  FieldDesc f{name, {}};
  if (ui) f.metadata.insert("ui_map", QVariant::fromValue(*ui));
  return f;
}

// The defaults describe a plain row that is shown. The last two flags are password and then
// display, so a call ending in "false, false" means not a password and not shown.
UIMap ui_map(const QString& visible, bool required, const QString& default_value = {}, const QString& tip = {},
             bool password = false, bool display = true) {
  UIMap u;
  u.auto_display = display;
  u.visible_name = visible;
  u.is_required = required;
  u.default_value = default_value;
  u.tip = tip;
  u.is_password = password;
  return u;
}

// A PostgreSQL class showing three fields: a visible name with a tip, an empty visible name with a default and a
// tip, a password; database without metadata, user hidden under a visible name.
ConnConfClass three_field_class() {
  // Of the six fields, host, port and password get rows, in that order, so the tests reach them as
  // edits 0, 1 and 2. The factory makes a real RelationalConnConf, whose validation also covers
  // fields without a row, such as database.
  return ConnConfClass(
      TVXConn::POSTGRESQL, "RelationalConnConf",
      [] { return std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL); },
      {field("host", ui_map("Server", true, {}, "host name")),
       field("user", ui_map("Login", true, {}, {}, false, false)), field("port", ui_map("", true, "5432", "not shown")),
       field("database", std::nullopt), field("password", ui_map("Secret", false, {}, {}, true)),
       field("sql_query", ui_map("sql_query", false, {}, {}, false, false))});
}

// Has fields but no rows: two are hidden by their map and one has no map. The dialog must still
// place its button box.
ConnConfClass no_field_class() {
  return ConnConfClass(TVXConn::POSTGRESQL, "RelationalConnConf",
                       [] { return std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL); },
                       {field("host", ui_map("Host", true, {}, {}, false, false)), field("user", std::nullopt),
                        field("sql_query", ui_map("sql_query", false, {}, {}, false, false))});
}

// An S3 configuration through generated rows: optional fields that can be absent.
ConnConfClass optional_field_class() {
  // Row order is bucket 0, endpoint 1, prefix 2, key 3, secret 4; relational_absent_fields relies
  // on these indexes. The AWS region is not declared here, so no row can supply it and an edit has
  // to carry it over from the stored configuration.
  return ConnConfClass(
      TVXConn::S3, "S3ConnConf", [] { return std::make_shared<S3ConnConf>(); },
      {field("s3_bucket", ui_map("Bucket", true)), field("endpoint_url", ui_map("Endpoint", false)),
       field("default_prefix", ui_map("Prefix", false)), field("aws_access_key_id", ui_map("Key", true)),
       field("aws_secret_access_key", ui_map("Secret", true, {}, {}, true))});
}

// Names the widgets in the label and edit columns of one grid row. A "-" stands for a cell that is
// empty or holds something other than a widget, so the button box row reads "-", "button_box".
QStringList grid_at(QGridLayout* grid, int row) {
  QStringList out;
  for (int col = 0; col < 2; ++col) {
    QLayoutItem* item = grid->itemAtPosition(row, col);
    out << (item && item->widget() ? item->widget()->objectName() : QString("-"));
  }
  return out;
}

}  // namespace

class TestExp2ConnDialogs : public QObject {
  Q_OBJECT

  std::unique_ptr<CloudAppManager> manager;
  // Emptied by init(), so an empty list at the end of a test means that no message came up during
  // that test.
  tavrix_test::BoxRecorder boxes;
  // Same order as the manager's list. The storage combo has a prompt at entry 0, so regions.at(i)
  // is combo entry i + 1; for example regions.at(1), us-east-1, is entry 2.
  QList<RegionPtr> regions;

  // Sets the test's copy and the manager's list together, because the tests compare combo entries
  // with the copy. A dialog must be built after this call to show the new list.
  void set_regions(const QList<RegionPtr>& list) {
    regions = list;
    manager->set_region_list(list);
  }
  // Fills every S3 field so that OK passes.
  static void fill_s3(Exp2S3ConnDialog& d) {
    d.ui.conn_name_line_edit->setText("sales");
    d.ui.aws_access_key_edit->setText("AKIAEXAMPLE");
    d.ui.aws_secret_key_edit->setText(SECRET);
    // Entry 0 is the prompt, so 1 is the first AWS region. The storage region is left alone, since
    // a new dialog already has one selected when the manager lists any.
    d.ui.aws_region_combo->setCurrentIndex(1);
    d.ui.bucket_combo->setEditText("sales-bucket");
  }
  // click() does nothing on a disabled button, so a greyed OK would show up as a dialog that was
  // not accepted.
  static void press_ok(QDialogButtonBox* box) { box->button(QDialogButtonBox::Ok)->click(); }

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  // S3 dialog.
  void s3_new_form_data();
  void s3_new_form();
  void s3_prefix_data();
  void s3_prefix();
  void s3_endpoint_rule();
  void s3_checks_in_order_data();
  void s3_checks_in_order();
  void s3_edit_data();
  void s3_edit();
  void tree_path_checks_data();
  void tree_path_checks();

  // Relational dialog.
  void relational_rows_of_fake_classes();
  void relational_messages_data();
  void relational_messages();
  void relational_rows_of_every_kind_data();
  void relational_rows_of_every_kind();
  void relational_edit_keeps_what_has_no_row();
  void relational_absent_fields_data();
  void relational_absent_fields();

  // Stored bytes.
  void secrets_never_stored_in_clear_data();
  void secrets_never_stored_in_clear();
};

void TestExp2ConnDialogs::initTestCase() { icons_glbl().reset_icons(); }

// QtTest runs this before each test function and again for each of its data rows, so every row
// starts with two regions, no recorded boxes and the built-in connection classes.
void TestExp2ConnDialogs::init() {
  core_conf_glbl().cloud__local_container_enabled.set(false);
  manager = std::make_unique<CloudAppManager>();
  // The tests pass no manager to the dialogs; they find it through this singleton, so it has to be
  // set before a dialog is built.
  CloudAppManagerFactory::set_singleton(manager.get());
  set_regions({aws("eu-west-1"), aws("us-east-1")});
  boxes.clear();
  // An empty source means the classes of ConnConfClassFactory, the ones
  // relational_rows_of_every_kind compares against.
  Exp2RelationalConnDialog::set_conn_conf_class_source({});
}

// The order matters: jobs end first, then deferred deletions run while the manager still exists,
// then the singleton is cleared, and only then is the manager destroyed.
void TestExp2ConnDialogs::cleanup() {
  Exp2RelationalConnDialog::set_conn_conf_class_source({});
  QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
  // Deletions requested with deleteLater() wait for an event loop, and none is running between
  // tests, so they are carried out here by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Cleared before the reset below, so that the factory does not hold a pointer to a destroyed
  // manager.
  CloudAppManagerFactory::set_singleton(nullptr);
  manager.reset();
  // A second pass, for deletions requested while the manager was being destroyed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- S3 dialog -------------------------------------------------------------------------------------------------

void TestExp2ConnDialogs::s3_new_form_data() {
  QTest::addColumn<int>("region_count");
  QTest::addColumn<QString>("initial");  // "" none
  QTest::addColumn<int>("current");      // expected current storage entry
  QTest::newRow("first region by default") << 2 << "" << 1;
  QTest::newRow("initial region found") << 2 << "us-east-1" << 2;
  // The region asked for is not in the list, so the form falls back to entry 1, the first region,
  // and not to the prompt.
  QTest::newRow("initial region missing") << 2 << "ap-south-1" << 1;
  // The prompt is then the only entry, yet the expected index is -1 and not 0: no entry is
  // current, and get_selected_region() gives nothing.
  QTest::newRow("no regions") << 0 << "us-east-1" << -1;
}

// A new connection: "Please select" then the manager's regions, the first (or the initial one) current; the AWS
// list starts at its prompt; sample name, masked secret, read-only not ticked.
void TestExp2ConnDialogs::s3_new_form() {
  QFETCH(int, region_count);
  QFETCH(QString, initial);
  QFETCH(int, current);
  if (region_count == 0) set_regions({});
  // aws(initial) is a new object, not the one the manager holds, so the form cannot find it by
  // pointer. For "us-east-1" it has to land on entry 2, whose region has the same hash key as
  // regions.at(1).
  Exp2S3ConnDialog d(nullptr, nullptr, initial.isEmpty() ? nullptr : aws(initial));
  QVERIFY(!d.edit_mode);
  QCOMPARE(d.windowTitle(), QString("S3 Connection"));
  QCOMPARE(d.ui.region_combo->count(), region_count + 1);
  QCOMPARE(d.ui.region_combo->itemText(0), QString("Please select"));
  if (region_count) QCOMPARE(d.ui.region_combo->itemText(1), QString("eu-west-1 long"));
  QCOMPARE(d.ui.region_combo->currentIndex(), current);
  QCOMPARE(bool(d.get_selected_region()), current > 0);
  if (current > 0) QCOMPARE(d.get_selected_region()->hash_key(), regions.at(current - 1)->hash_key());
  QVERIFY(d.ui.region_combo->isEnabled());
  QCOMPARE(d.get_conn_name(), QString("Sample S3 Connection"));
  QCOMPARE(d.ui.conn_name_line_edit->placeholderText(), QString("Sample S3 Connection"));
  QCOMPARE(d.ui.aws_region_combo->itemText(0), QString("Select region or type endpoint url"));
  QCOMPARE(d.ui.aws_region_combo->currentIndex(), 0);
  const auto first_aws = CloudRegions::get_aws_regions().first();
  QCOMPARE(d.ui.aws_region_combo->count(), CloudRegions::get_aws_regions().size() + 1);
  // The whole text is compared, including the two spaces before the bracket and the one after it.
  QCOMPARE(d.ui.aws_region_combo->itemText(1), first_aws->long_name + "  [" + first_aws->name + "] ");
  QCOMPARE(d.ui.aws_secret_key_edit->echoMode(), QLineEdit::Password);
  QVERIFY(!d.ui.readonly_check->isChecked());
  // The bucket list starts with a single blank entry, so nothing is offered as a bucket until the
  // user types one.
  QCOMPARE(d.ui.bucket_combo->count(), 1);
  QCOMPARE(d.ui.bucket_combo->currentText(), QString());
  QCOMPARE(d.get_tree_path(), std::nullopt);
  QVERIFY(boxes.texts().isEmpty());
}

void TestExp2ConnDialogs::s3_prefix_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("stored");  // "none": absent
  QTest::newRow("folder") << "finance"
                          << "finance/";
  QTest::newRow("folder with slash") << "finance/"
                                     << "finance/";
  QTest::newRow("empty") << ""
                         << "none";
  QTest::newRow("slash") << "/"
                         << "/";
}

// A slash is added only where one is missing: "finance" becomes "finance/", while "finance/" and
// "/" stay as typed. Empty text must give an absent prefix and not "/"; the word "none" stands in
// for absent so that the two cannot be confused.
void TestExp2ConnDialogs::s3_prefix() {
  QFETCH(QString, typed);
  QFETCH(QString, stored);
  Exp2S3ConnDialog d(nullptr);
  fill_s3(d);
  d.ui.default_prefix_line_edit->setText(typed);
  const auto conf = std::dynamic_pointer_cast<S3ConnConf>(d.get_conn_conf());
  QVERIFY(conf);
  QCOMPARE(conf->default_prefix.value_or("none"), stored);
  QCOMPARE(conf->aws_secret_access_key, SECRET);
  QCOMPARE(conf->s3_bucket, QString("sales-bucket"));
  // Settings the test never filled in must be absent, not present with empty text.
  QCOMPARE(conf->aws_session_token, std::nullopt);
  QCOMPARE(conf->sampling_method, std::nullopt);
}

// A typed endpoint greys the AWS region but keeps its choice, and the configuration carries only the endpoint;
// clearing it brings the region back.
void TestExp2ConnDialogs::s3_endpoint_rule() {
  Exp2S3ConnDialog d(nullptr);
  fill_s3(d);
  const QString aws_name = CloudRegions::get_aws_regions().first()->name;
  // One blank is enough to count as an endpoint, so the text is not trimmed before the rule is
  // applied.
  d.ui.endpoint_url_line_edit->setText(" ");
  QVERIFY(!d.ui.aws_region_combo->isEnabled());
  // The choice has to survive the greying, since clearing the endpoint further down must bring the
  // same region back.
  QCOMPARE(d.ui.aws_region_combo->currentIndex(), 1);
  d.ui.endpoint_url_line_edit->setText("http://minio.local:9000");
  // get_conn_conf() reads the widgets as they are now, without OK, so the same dialog can be asked
  // again after each change.
  auto conf = std::dynamic_pointer_cast<S3ConnConf>(d.get_conn_conf());
  QCOMPARE(conf->endpoint_url, std::optional<QString>("http://minio.local:9000"));
  QCOMPARE(conf->aws_region, std::nullopt);
  d.ui.endpoint_url_line_edit->clear();
  QVERIFY(d.ui.aws_region_combo->isEnabled());
  conf = std::dynamic_pointer_cast<S3ConnConf>(d.get_conn_conf());
  // A cleared field gives an absent endpoint, not an empty one.
  QCOMPARE(conf->endpoint_url, std::nullopt);
  QCOMPARE(conf->aws_region, std::optional<QString>(aws_name));
}

void TestExp2ConnDialogs::s3_checks_in_order_data() {
  QTest::addColumn<QStringList>("cleared");  // fields emptied after filling all
  QTest::addColumn<QString>("message");      // "" accepted
  const QStringList all{"name", "key", "secret", "region", "bucket"};
  QTest::newRow("all filled") << QStringList{} << "";
  // All five checks would fail here, but only the first in order, the connection name, may show
  // its message.
  QTest::newRow("everything empty") << all << "You must enter connection name";
  QTest::newRow("no key, no secret") << QStringList{"key", "secret"} << "You must enter Access key ID";
  QTest::newRow("no secret") << QStringList{"secret"} << "You must enter Secret access key";
  QTest::newRow("no region, no bucket") << QStringList{"region", "bucket"}
                                        << "You must select AWS Region or type Endpoint URL";
  QTest::newRow("no bucket") << QStringList{"bucket"} << "You must enter bucket name";
  // An endpoint makes up for the missing AWS region, the other half of the rule that its message
  // states.
  QTest::newRow("no region but an endpoint") << QStringList{"region", "endpoint"} << "";
  QTest::newRow("blanks pass") << QStringList{"blanks"} << "";
  // The dialog accepts a missing storage region and returns none, so whoever opened it has to deal
  // with that case.
  QTest::newRow("no storage region") << QStringList{"storage"} << "";
}

// The checks run one at a time in the form's order; text of blanks passes; the storage region is the caller's.
void TestExp2ConnDialogs::s3_checks_in_order() {
  QFETCH(QStringList, cleared);
  QFETCH(QString, message);
  Exp2S3ConnDialog d(nullptr);
  // Starts from a form that passes and then empties the named fields, so a message can only come
  // from what the row took away.
  fill_s3(d);
  if (cleared.contains("name")) d.ui.conn_name_line_edit->clear();
  if (cleared.contains("key")) d.ui.aws_access_key_edit->clear();
  if (cleared.contains("secret")) d.ui.aws_secret_key_edit->clear();
  if (cleared.contains("region")) d.ui.aws_region_combo->setCurrentIndex(0);
  if (cleared.contains("bucket")) d.ui.bucket_combo->setEditText("");
  if (cleared.contains("endpoint")) d.ui.endpoint_url_line_edit->setText("sim://");
  if (cleared.contains("storage")) d.ui.region_combo->setCurrentIndex(0);
  if (cleared.contains("blanks")) {
    d.ui.conn_name_line_edit->setText("  ");
    d.ui.aws_access_key_edit->setText(" ");
  }
  d.show();
  press_ok(d.ui.button_box);
  if (message.isEmpty()) {
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join("|")));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    if (cleared.contains("blanks")) QCOMPARE(d.get_conn_name(), QString("  "));
    if (cleared.contains("storage")) QVERIFY(!d.get_selected_region());
    return;
  }
  QCOMPARE(boxes.texts(), QStringList{message});
  QVERIFY(d.isVisible());
  // Rejected is also the value a dialog has before it is closed, so it proves only that OK did not
  // accept; the visibility check above shows that the dialog stayed open.
  QCOMPARE(d.result(), int(QDialog::Rejected));
}

void TestExp2ConnDialogs::s3_edit_data() {
  QTest::addColumn<bool>("can_write");
  QTest::addColumn<bool>("with_endpoint");
  QTest::addColumn<bool>("region_listed");
  QTest::newRow("writable, region and endpoint") << true << true << true;
  QTest::newRow("read-only, region only") << false << false << true;
  // The storage region list cannot show the stored region, so the locked combo is expected at
  // entry 1.
  QTest::newRow("stored region not listed") << true << false << false;
}

// Edit: the stored values, the secret masked, the storage region locked, the read-only box as stored; with both
// an AWS region and an endpoint the configuration carries only the endpoint.
void TestExp2ConnDialogs::s3_edit() {
  QFETCH(bool, can_write);
  QFETCH(bool, with_endpoint);
  QFETCH(bool, region_listed);
  // The third AWS region, so a form that ignored the stored value and stayed on the prompt or the
  // first entry would fail.
  const auto aws_region = CloudRegions::get_aws_regions().at(2);
  const RegionPtr storage = region_listed ? regions.at(1) : aws("ap-south-1");
  const auto conn =
      stored(storage, s3_conf(aws_region->name, with_endpoint ? std::optional<QString>("sim://") : std::nullopt),
             can_write, "Finance/Sales");
  // An initial region is passed as well and must lose to the stored one: with the region listed,
  // the combo shows entry 2 (regions.at(1)) and not entry 1 (regions.at(0)).
  Exp2S3ConnDialog d(nullptr, conn, regions.at(0));
  QVERIFY(d.edit_mode);
  QCOMPARE(d.windowTitle(), QString("S3 Connection"));
  QVERIFY(!d.ui.region_combo->isEnabled());
  QCOMPARE(d.ui.region_combo->currentIndex(), region_listed ? 2 : 1);
  QCOMPARE(d.get_conn_name(), QString("sales"));
  QCOMPARE(d.get_tree_path(), std::optional<QString>("Finance/Sales"));
  QCOMPARE(d.ui.aws_secret_key_edit->text(), SECRET);
  QCOMPARE(d.ui.aws_secret_key_edit->echoMode(), QLineEdit::Password);
  QCOMPARE(d.ui.readonly_check->isChecked(), !can_write);
  // A blank entry comes first and the stored bucket second, with the stored one current.
  QCOMPARE(d.ui.bucket_combo->count(), 2);
  QCOMPARE(d.ui.bucket_combo->itemText(0), QString());
  QCOMPARE(d.ui.bucket_combo->currentText(), QString("stored-bucket"));
  // Holds with an endpoint too: the region combo is greyed but still keeps the stored AWS region,
  // although the configuration below leaves it out.
  QCOMPARE(d._selected_aws_region()->name, aws_region->name);
  QCOMPARE(d.ui.aws_region_combo->isEnabled(), !with_endpoint);
  QCOMPARE(d.ui.default_prefix_line_edit->text(), QString("finance/"));
  d.show();
  press_ok(d.ui.button_box);
  QCOMPARE(d.result(), int(QDialog::Accepted));
  const auto conf = std::dynamic_pointer_cast<S3ConnConf>(d.get_conn_conf());
  QCOMPARE(conf->aws_secret_access_key, SECRET);
  QCOMPARE(conf->default_prefix, std::optional<QString>("finance/"));
  // Exactly one of endpoint and AWS region is present. In the first row both were stored, and OK
  // alone, with no field touched, drops the region.
  QCOMPARE(conf->endpoint_url.has_value(), with_endpoint);
  QCOMPARE(conf->aws_region.has_value(), !with_endpoint);
  QVERIFY(boxes.texts().isEmpty());
}

// Each path is tried on both dialogs, giving ten rows. Slashes separate folders, so a slash at
// either end or a doubled one leaves an empty folder name, which is refused just as ".." is.
void TestExp2ConnDialogs::tree_path_checks_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("accepted");
  for (const QString kind : {"s3", "sqlite"}) {
    QTest::addRow("%s nested", qPrintable(kind)) << kind << "Finance/Sales/Q4" << true;
    QTest::addRow("%s trailing slash", qPrintable(kind)) << kind << "Finance/" << false;
    QTest::addRow("%s leading slash", qPrintable(kind)) << kind << "/Finance" << false;
    QTest::addRow("%s empty folder", qPrintable(kind)) << kind << "a//b" << false;
    QTest::addRow("%s dot dot", qPrintable(kind)) << kind << "a/../b" << false;
  }
}

// A navigation path that cannot be stored keeps the dialog open with a message naming it.
void TestExp2ConnDialogs::tree_path_checks() {
  QFETCH(QString, kind);
  QFETCH(QString, path);
  QFETCH(bool, accepted);
  std::unique_ptr<Exp2ConnDialogBase> d;
  // The two dialogs keep their button boxes in different places, so the box is noted before the
  // dialog is moved into the base pointer. The move transfers ownership only; the dialog stays
  // where it is and the raw pointer remains valid.
  QDialogButtonBox* ok_box = nullptr;
  if (kind == "s3") {
    auto s3 = std::make_unique<Exp2S3ConnDialog>(nullptr);
    fill_s3(*s3);
    s3->ui.conn_tree_path_line_edit->setText(path);
    ok_box = s3->ui.button_box;
    d = std::move(s3);
  } else {
    auto sql = std::make_unique<Exp2RelationalConnDialog>(nullptr, TVXConn::SQLITE);
    // The first row of the SQLite form is the database file. It is filled so that the path is the
    // only thing that can be refused.
    sql->dynamic_field_line_edits.first()->setText("/tmp/sales.db");
    sql->ui.conn_tree_path_line_edit->setText(path);
    ok_box = sql->button_box;
    d = std::move(sql);
  }
  d->show();
  press_ok(ok_box);
  QCOMPARE(d->result() == QDialog::Accepted, accepted);
  if (accepted) {
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(d->get_tree_path(), std::optional<QString>(path));
  } else {
    QCOMPARE(boxes.texts().size(), 1);
    // Only the start of the message is compared; the reason that follows it may differ from one
    // bad path to another.
    QVERIFY2(boxes.texts().first().startsWith("Navigation path \"" + path + "\" is not valid"),
             qPrintable(boxes.texts().first()));
  }
}

// ---- Relational dialog -----------------------------------------------------------------------------------------

// Rows start at grid row 4, one per shown field in declaration order, then the button box; none with no shown
// field. Labels, defaults against tips, password echo, focus and the field names.
void TestExp2ConnDialogs::relational_rows_of_fake_classes() {
  // The source ignores the kind it is given. It has to be set before the dialog is built, because
  // the rows are made in the constructor.
  Exp2RelationalConnDialog::set_conn_conf_class_source([](TVXConn) { return no_field_class(); });
  {
    Exp2RelationalConnDialog d(nullptr, TVXConn::POSTGRESQL);
    QVERIFY(d.dynamic_field_line_edits.isEmpty());
    QVERIFY(d.dynamic_field_labels.isEmpty());
    // With no rows the button box takes row 4 itself. With three rows they fill 4, 5 and 6, and
    // the index ends at 4 + 3 = 7, again the row of the button box.
    QCOMPARE(d.grid_row_index, 4);
    QCOMPARE(grid_at(d.ui.gridLayout, 4), (QStringList{"-", "button_box"}));
    QCOMPARE(d.button_box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  }
  Exp2RelationalConnDialog::set_conn_conf_class_source([](TVXConn) { return three_field_class(); });
  Exp2RelationalConnDialog d(nullptr, TVXConn::POSTGRESQL);
  QCOMPARE(d.dynamic_field_line_edits.size(), 3);
  QCOMPARE(d.grid_row_index, 7);
  QCOMPARE(grid_at(d.ui.gridLayout, 4), (QStringList{"dynamic_field_label_4", "dynamic_field_line_edit_4"}));
  QCOMPARE(grid_at(d.ui.gridLayout, 5), (QStringList{"dynamic_field_label_5", "dynamic_field_line_edit_5"}));
  QCOMPARE(grid_at(d.ui.gridLayout, 6), (QStringList{"dynamic_field_label_6", "dynamic_field_line_edit_6"}));
  QCOMPARE(grid_at(d.ui.gridLayout, 7), (QStringList{"-", "button_box"}));
  QStringList labels, names;
  for (auto* l : d.dynamic_field_labels) labels << l->text();
  for (auto* e : d.dynamic_field_line_edits) names << e->property("field_name").toString();
  // A required field's label ends in " : " and an optional one's in " (Optional): ". The port has
  // an empty visible name, so its label is the bare ending; the label does not fall back to the
  // field's own name, unlike the messages.
  QCOMPARE(labels, (QStringList{"Server : ", " : ", "Secret (Optional): "}));
  QCOMPARE(names, (QStringList{"host", "port", "password"}));
  QLineEdit* host = d.dynamic_field_line_edits.at(0);
  QLineEdit* port = d.dynamic_field_line_edits.at(1);
  QLineEdit* password = d.dynamic_field_line_edits.at(2);
  QCOMPARE(host->text(), QString());
  QCOMPARE(host->placeholderText(), QString("host name"));
  // The port has both a default and a tip. The default fills the edit and the tip is dropped,
  // whereas the host, with no default, shows its tip as placeholder.
  QCOMPARE(port->text(), QString("5432"));
  QCOMPARE(port->placeholderText(), QString());
  QCOMPARE(password->echoMode(), QLineEdit::Password);
  QCOMPARE(host->echoMode(), QLineEdit::Normal);
  QCOMPARE(host->maximumWidth(), 500);
  // The first row takes the focus, ready for typing.
  QCOMPARE(d.focusWidget(), host);
  QCOMPARE(d.windowTitle(), QString("PostgreSQL Connection"));
  QCOMPARE(d.ui.conn_title_label->text(), QString("PostgreSQL Connection"));
  QCOMPARE(d.get_conn_name(), QString("Sample PostgreSQL conn"));
}

void TestExp2ConnDialogs::relational_messages_data() {
  QTest::addColumn<QString>("host");
  QTest::addColumn<QString>("port");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("message");
  QTest::newRow("visible name") << ""
                                << "5432"
                                << "conn"
                                << "Server field is not valid.\nError: A value is required";
  // The port's visible name is empty, so the message uses the field's own name, "port".
  QTest::newRow("empty visible name") << "db"
                                      << "x"
                                      << "conn"
                                      << "port field is not valid.\nError: The port must be a number from 1 to 65535";
  // The database has no row, so a new connection leaves it empty. Once host and port pass, its
  // check fails and names a field the form does not show.
  QTest::newRow("field without metadata") << "db"
                                          << "5432"
                                          << "conn"
                                          << "database field is not valid.\nError: A value is required";
  // Both the host and the connection name are empty and the host's message wins. This is the
  // reverse of the S3 dialog, which checks the name first.
  QTest::newRow("field check before the name") << ""
                                               << "5432"
                                               << ""
                                               << "Server field is not valid.\nError: A value is required";
}

// The validator's field is named by its visible name, else by its own name; only the first problem shows, as the
// user's error (no general introduction); the dialog stays open.
void TestExp2ConnDialogs::relational_messages() {
  QFETCH(QString, host);
  QFETCH(QString, port);
  QFETCH(QString, name);
  QFETCH(QString, message);
  Exp2RelationalConnDialog::set_conn_conf_class_source([](TVXConn) { return three_field_class(); });
  Exp2RelationalConnDialog d(nullptr, TVXConn::POSTGRESQL);
  d.dynamic_field_line_edits.at(0)->setText(host);
  d.dynamic_field_line_edits.at(1)->setText(port);
  d.ui.conn_name_line_edit->setText(name);
  d.show();
  press_ok(d.button_box);
  QCOMPARE(boxes.texts(), QStringList{message});
  QCOMPARE(d.result(), int(QDialog::Rejected));
  QVERIFY(d.isVisible());
  // Emptied so that the next check counts only the box from get_conn_conf(), which runs the same
  // validation, shows the same message and returns null.
  boxes.clear();
  QVERIFY(!d.get_conn_conf());
  QCOMPARE(boxes.texts(), QStringList{message});
}

void TestExp2ConnDialogs::relational_rows_of_every_kind_data() {
  QTest::addColumn<int>("kind_value");
  // The rows come from the list of kinds itself, so a relational kind added there is tested
  // without a change here.
  for (TVXConn k : all_tvx_conns())
    if (is_relational(k)) QTest::newRow(qPrintable(to_string(k))) << int(k);
}

// Every relational kind gets one row per field its metadata shows, as the metadata says.
void TestExp2ConnDialogs::relational_rows_of_every_kind() {
  QFETCH(int, kind_value);
  const auto kind = TVXConn(kind_value);
  Exp2RelationalConnDialog d(nullptr, kind);
  QCOMPARE(d.windowTitle(), TVXConnNames::get_name(kind) + " Connection");
  QList<FieldDesc> shown;
  // The expected rows are worked out from the same metadata the dialog reads, so this checks how
  // the metadata is turned into rows, not whether the metadata itself is right.
  for (const FieldDesc& f : ConnConfClassFactory::get_conn_conf_class(kind).fields())
    if (f.ui_map() && f.ui_map()->auto_display) shown << f;
  // With an empty list the loop below would check nothing and the test would pass without meaning.
  QVERIFY(!shown.isEmpty());
  QCOMPARE(d.dynamic_field_line_edits.size(), shown.size());
  QCOMPARE(grid_at(d.ui.gridLayout, 4 + shown.size()), (QStringList{"-", "button_box"}));
  for (int i = 0; i < shown.size(); ++i) {
    const UIMap ui = *shown.at(i).ui_map();
    QLineEdit* edit = d.dynamic_field_line_edits.at(i);
    QCOMPARE(edit->property("field_name").toString(), shown.at(i).name);
    QCOMPARE(d.dynamic_field_labels.at(i)->text(),
             ui.visible_name + (ui.is_required ? QString(" : ") : QString(" (Optional): ")));
    QCOMPARE(edit->text(), ui.default_value);
    QCOMPARE(edit->placeholderText(), ui.default_value.isEmpty() ? ui.tip : QString());
    QCOMPARE(edit->echoMode(), ui.is_password ? QLineEdit::Password : QLineEdit::Normal);
    // The query is not for the user to fill in here: the dialog supplies its own for a new
    // connection and keeps the stored one on an edit.
    QVERIFY(shown.at(i).name != "sql_query");
  }
}

// Edit starts from the stored configuration: fields without a row (user, database, the query, the target table)
// keep their values; the read-only box shows the stored permission; the region is locked; the password masked.
void TestExp2ConnDialogs::relational_edit_keeps_what_has_no_row() {
  Exp2RelationalConnDialog::set_conn_conf_class_source([](TVXConn) { return three_field_class(); });
  // The connection is stored with can_write false, which the form shows the other way round, as a
  // ticked read-only box.
  Exp2RelationalConnDialog d(nullptr, TVXConn::POSTGRESQL, stored(regions.at(1), pg_conf(), false));
  QVERIFY(d.ui.readonly_check->isChecked());
  QVERIFY(!d.ui.region_combo->isEnabled());
  QCOMPARE(d.ui.region_combo->currentIndex(), 2);
  QCOMPARE(d.dynamic_field_line_edits.at(0)->text(), QString("db.local"));
  QCOMPARE(d.dynamic_field_line_edits.at(1)->text(), QString("5433"));
  QCOMPARE(d.dynamic_field_line_edits.at(2)->text(), SECRET);
  QCOMPARE(d.dynamic_field_line_edits.at(2)->echoMode(), QLineEdit::Password);
  // One field is changed, so the checks below can tell an edited value from those merely carried
  // over.
  d.dynamic_field_line_edits.at(0)->setText("db2.local");
  d.show();
  press_ok(d.button_box);
  QCOMPARE(d.result(), int(QDialog::Accepted));
  const auto conf = std::dynamic_pointer_cast<RelationalConnConf>(d.get_conn_conf());
  QVERIFY(conf);
  QCOMPARE(conf->host, QString("db2.local"));
  QCOMPARE(conf->user, QString("ann"));
  QCOMPARE(conf->database, QString("sales"));
  QCOMPARE(conf->sql_query, QString("select * from orders"));
  QCOMPARE(conf->target_table_name, QString("orders_copy"));
  QCOMPARE(conf->password, SECRET);
  QVERIFY(d.is_read_only_checked());

  // A new connection of the same class gets the dialog's own query and the class defaults elsewhere.
  Exp2RelationalConnDialog::set_conn_conf_class_source({});
  // The reset above is needed because the fake source ignores the kind and would give this SQLite
  // dialog the PostgreSQL rows.
  Exp2RelationalConnDialog fresh(nullptr, TVXConn::SQLITE);
  QVERIFY(!fresh.ui.readonly_check->isChecked());
  fresh.dynamic_field_line_edits.first()->setText("/tmp/a.db");
  const auto made = std::dynamic_pointer_cast<RelationalConnConf>(fresh.get_conn_conf());
  // For a new connection the dialog fills in the literal text "sql_query"; compare the edited one
  // above, which kept "select * from orders".
  QCOMPARE(made->sql_query, QString("sql_query"));
  QCOMPARE(made->database_file, QString("/tmp/a.db"));
  QCOMPARE(made->target_table_name, QString());
}

void TestExp2ConnDialogs::relational_absent_fields_data() {
  QTest::addColumn<bool>("edit");
  QTest::newRow("new") << false;
  QTest::newRow("edit") << true;
}

// An absent stored value shows as empty text, never "None"; an empty optional row is stored as absent.
void TestExp2ConnDialogs::relational_absent_fields() {
  QFETCH(bool, edit);
  Exp2RelationalConnDialog::set_conn_conf_class_source([](TVXConn) { return optional_field_class(); });
  auto conf = s3_conf("eu-west-1", std::nullopt);
  // s3_conf() always sets a prefix, so it is removed here. Together with the missing endpoint this
  // gives two optional fields with no stored value.
  conf->default_prefix.reset();
  // An S3 class goes through the relational dialog here, because that is the dialog that generates
  // rows from metadata. Passing no connection makes it a new one.
  Exp2RelationalConnDialog d(nullptr, TVXConn::S3, edit ? stored(regions.at(0), conf) : nullptr);
  QCOMPARE(d.dynamic_field_line_edits.size(), 5);
  for (QLineEdit* e : d.dynamic_field_line_edits) QVERIFY(!e->text().contains("None"));
  QCOMPARE(d.dynamic_field_line_edits.at(0)->text(), edit ? QString("stored-bucket") : QString());
  QCOMPARE(d.dynamic_field_line_edits.at(1)->text(), QString());
  QCOMPARE(d.dynamic_field_line_edits.at(2)->text(), QString());
  QCOMPARE(d.dynamic_field_line_edits.at(4)->text(), edit ? SECRET : QString());
  // Only the three required rows are typed. Rows 1 and 2, endpoint and prefix, stay empty in both
  // cases and must come out absent.
  if (!edit) {
    d.dynamic_field_line_edits.at(0)->setText("new-bucket");
    d.dynamic_field_line_edits.at(3)->setText("AKIAEXAMPLE");
    d.dynamic_field_line_edits.at(4)->setText(SECRET);
  }
  const auto made = std::dynamic_pointer_cast<S3ConnConf>(d.get_conn_conf());
  QVERIFY2(made, qPrintable(boxes.texts().join("|")));
  QCOMPARE(made->endpoint_url, std::nullopt);
  QCOMPARE(made->default_prefix, std::nullopt);
  QVERIFY(!made->to_json().contains("None"));
  // toString() gives empty text for a value that is not a string, so this tests the string values
  // alone.
  for (const QJsonValue& v : made->to_json()) QVERIFY(v.toString() != "None");
  if (edit) {
    // No row exists for the AWS region, so this value can only have come from the stored
    // configuration.
    QCOMPARE(made->aws_region, std::optional<QString>("eu-west-1"));
    QCOMPARE(made->aws_secret_access_key, SECRET);
  }
}

// ---- Stored bytes ----------------------------------------------------------------------------------------------

void TestExp2ConnDialogs::secrets_never_stored_in_clear_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("S3 secret key") << "s3";
  QTest::newRow("PostgreSQL password") << "postgresql";
}

// What New hands to the store, and what Edit and OK hand back, never lands in the store file in clear; the
// secret read back after the edit is unchanged.
void TestExp2ConnDialogs::secrets_never_stored_in_clear() {
  // Makes a configuration in a new dialog, stores it, edits it unchanged in a second dialog and
  // stores it again, reading the store file after each write.
  QFETCH(QString, kind);
  const RegionPtr local = CloudRegions::get_local_region();
  LocalStoreConnectionProvider store(local);
  ConnConfPtr made;
  if (kind == "s3") {
    Exp2S3ConnDialog d(nullptr);
    fill_s3(d);
    made = d.get_conn_conf();
  } else {
    Exp2RelationalConnDialog d(nullptr, TVXConn::POSTGRESQL);
    // Follows the row order of the built-in PostgreSQL class: host, port, database, user,
    // password. The check after the loop pins row 4 to the password, so a change in that order
    // fails here and does not put the secret into another field.
    const QStringList values{"db.local", "5432", "sales", "ann", SECRET};
    for (int i = 0; i < values.size(); ++i) d.dynamic_field_line_edits.at(i)->setText(values.at(i));
    QCOMPARE(d.dynamic_field_line_edits.at(4)->property("field_name").toString(), QString("password"));
    made = d.get_conn_conf();
  }
  QVERIFY(made);
  const auto [uuid, created] = store.create("secret test", made, std::nullopt, true);
  QVERIFY2(created.success, qPrintable(created.msg));
  // Opens the file anew on each call, so it sees the latest write. A file that cannot be opened
  // gives empty bytes.
  auto bytes = [&] {
    QFile f(store.store_path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // Must come before the search for the secret: empty bytes contain no secret either, and the next
  // check would then pass on nothing.
  QVERIFY(!bytes().isEmpty());
  QVERIFY(!bytes().contains(SECRET.toUtf8()));

  // The edit starts from what the store reads back, not from the configuration made above, so the
  // secret passes through the file once before the second dialog sees it.
  const auto [conn, read] = store.get_conn(uuid);
  QVERIFY(conn);
  ConnConfPtr edited;
  if (kind == "s3") {
    Exp2S3ConnDialog d(nullptr, conn);
    QCOMPARE(d.ui.aws_secret_key_edit->echoMode(), QLineEdit::Password);
    d.show();
    // OK is pressed with no field touched, so the masked edit has to hand back the real secret and
    // not its mask.
    press_ok(d.ui.button_box);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    edited = d.get_conn_conf();
  } else {
    Exp2RelationalConnDialog d(nullptr, TVXConn::POSTGRESQL, conn);
    d.show();
    press_ok(d.button_box);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    edited = d.get_conn_conf();
  }
  QVERIFY(store.update(uuid, "secret test", edited, std::nullopt, true).success);
  QVERIFY(!bytes().contains(SECRET.toUtf8()));
  const auto again = store.get_conn(uuid).first;
  // Shows that the secret can still be recovered; its absence from the file alone would also hold
  // if it had been lost.
  QCOMPARE(again->conn_conf->field(kind == "s3" ? "aws_secret_access_key" : "password").toString(), SECRET);
  // Removes the entry, so the test's connection does not stay behind in the local store.
  QVERIFY(store.delete_conn(uuid).success);
  QVERIFY(boxes.texts().isEmpty());
}

QTEST_MAIN(TestExp2ConnDialogs)
#include "tst_exp2_conn_dialogs.moc"
