// The SQL editor of a relational page: the sample and table-search queries of every database kind, exactly,
// Search Tables with its question, Run Query before and after a page listens, and the save mode's table name.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_relational_conn_widget.h"
#include "explorer/exp2_worker_node_widget.h"
#include "forms/form_classes.h"
#include "foundation/msg_box.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_def/tvx_conn.h"

using namespace tavrixcore;

namespace {

// Expected for MySQL, PostgreSQL, SQL Server, Snowflake, CockroachDB, Trino and Cloudera. These
// texts are compared character by character, so blanks at line ends and the line made of blanks
// are part of the expected value.
const QString T1 = QStringLiteral(
    "-- You can use the below query to search tables\n-- Please consider filtering to limit the result\n        "
    "\nselect table_schema, table_name from information_schema.tables\n-- where table_name like ...\norder by "
    "table_schema, table_name\n\n-- You can also search for views \n-- select table_schema, table_name from "
    "information_schema.views\n-- where table_name like ...\n-- order by table_schema, table_name");
// SQLite lists its tables in sqlite_schema rather than information_schema, and the name filter
// leaves out its internal tables.
const QString T2 = QStringLiteral(
    "-- You can use the below query to search tables\n                \nSELECT name FROM sqlite_schema\nWHERE type = "
    "'table' and name NOT LIKE 'sqlite_%'\n-- AND name like ...");
// Redshift only. pg_table_def has a row per column, so without distinct a table would be listed
// once for each of its columns.
const QString T3 = QStringLiteral(
    "-- You can use the below query to search tables\n-- Please consider filtering to limit the result\n               "
    " \nselect distinct schemaname, tablename\nfrom pg_table_def\n-- where tablename like ...\norder by schemaname, "
    "tablename");
// Oracle only. ROWNUM < 100 is applied in each half of the union, so up to 99 tables and 99 views
// come back; the ORDER BY then sorts the combined rows.
const QString T4 = QStringLiteral(
    "-- You can use the below query to lists all tables and views accessible to the current user \n-- Please consider "
    "filtering by owner or name to limit the result\n\nSELECT 'Table' as TYPE, OWNER, TABLE_NAME as NAME \nFROM "
    "ALL_TABLES\nWHERE ROWNUM < 100\n-- AND LOWER(TABLE_NAME) like ...\n-- AND LOWER(OWNER) like ...\nUNION "
    "ALL\nSELECT 'View', OWNER, VIEW_NAME\nFROM ALL_VIEWS\nWHERE ROWNUM < 100\n-- AND LOWER(VIEW_NAME) like ...\n-- "
    "AND LOWER(OWNER) like ...\nORDER BY TYPE, OWNER, NAME ASC");
// DB2 only. The catalog view is filtered to type 'T', and schemas whose names begin with SYS are
// left out.
const QString T5 = QStringLiteral(
    "-- You can use the below query to search tables\n-- Please consider filtering to limit the result\n               "
    " \nselect tab.tabschema as schema_name,\n    tab.tabname as table_name\nfrom syscat.tables tab\nwhere tab.type = "
    "'T' and tab.tabschema not like 'SYS%'\n-- and tab.tabname like ...\norder by tab.tabschema, tab.tabname");
// Teradata only, reading the DBC.TablesV dictionary view.
const QString T6 = QStringLiteral(
    "-- You can use the below query to search tables\n-- Please consider filtering to limit the result\n               "
    " \nSELECT  DatabaseName, TableName\nFROM    DBC.TablesV\nWHERE   TableKind = 'T'\n-- AND TableName like "
    "...\nORDER BY DatabaseName, TableName");
// HANA only.
const QString T7 = QStringLiteral(
    "-- You can use the below query to search tables\n-- Please consider filtering to limit the result\n\nselect * "
    "from tables");

// The sample for every kind without one of its own, and also for a page with no connection or a
// connection that is not relational.
const QString LIMIT_SAMPLE = QStringLiteral("SELECT * FROM TABLE\nLIMIT 1000");
const QString SQLITE_SAMPLE = QStringLiteral(
    "select artists.Name, albums.Title \nfrom artists, albums \nwhere artists.ArtistId = albums.ArtistId \n-- and "
    "Name ==  'Orvanta'\nLIMIT 1000");
// Oracle limits rows through ROWNUM in the WHERE clause; less than 1000 means at most 999 rows.
const QString ORACLE_SAMPLE = QStringLiteral("SELECT * FROM TABLE\nWHERE ROWNUM < 1000");
// SQL Server puts the row limit right after SELECT instead of at the end.
const QString MSSQL_SAMPLE = QStringLiteral("SELECT TOP(1000) * FROM TABLE");

// Builds the smallest connection the editor needs: a name and a configuration. For a relational
// kind the configuration carries the kind, which selects the texts.
std::shared_ptr<DefinedConnection> connection_of(TVXConn kind) {
  auto conn = std::make_shared<DefinedConnection>();
  conn->name = QStringLiteral("db");
  if (is_relational(kind)) {
    conn->conn_conf = std::make_shared<RelationalConnConf>(kind);
  } else {
    // The kind is not passed on here: every kind that is not relational gets the S3 configuration.
    // The table below uses this for S3 alone.
    conn->conn_conf = std::make_shared<S3ConnConf>();
  }
  return conn;
}

}  // namespace

// Lets the optional be stored in a test data column and read back with QFETCH. It has to stand at
// global scope and before the first use of the type in a column.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestExp2SqlNavigation : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void init();
  void texts_per_kind_data();
  void texts_per_kind();
  void search_tables_question();
  void search_tables_without_query();
  void run_query_needs_a_listener();
  void run_query_count();
  void save_mode_view();
  void proposed_table_name();
  void panel_layout();

 private:
  // Records the message boxes and answers them with the current answer. It lives as long as the
  // test object, so its state carries over between tests unless init() resets it.
  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
};

// Qt Test runs this before each test function and each data row. Box counts therefore start from
// zero, and a Yes or No set by search_tables_question does not reach the next test.
void TestExp2SqlNavigation::init() {
  recorder.clear();
  recorder.answer = QMessageBox::Ok;
}

void TestExp2SqlNavigation::texts_per_kind_data() {
  QTest::addColumn<bool>("has_conn");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("sample");
  QTest::addColumn<std::optional<QString>>("search");
  // A typed empty optional, since the streamed value must have exactly the column's type;
  // std::nullopt would not match.
  const std::optional<QString> none;
  // Adds a row that has a connection. The enum travels as an int, which needs no metatype
  // declaration, and texts_per_kind turns it back into a TVXConn.
  auto row = [](const char* name, TVXConn kind, const QString& sample, const std::optional<QString>& search) {
    QTest::newRow(name) << true << int(kind) << sample << search;
  };
  // The kind of 0 is only a filler: with has_conn false no connection is built from it.
  QTest::newRow("no connection") << false << 0 << LIMIT_SAMPLE << none;
  row("SQLITE", TVXConn::SQLITE, SQLITE_SAMPLE, T2);
  row("MYSQL", TVXConn::MYSQL, LIMIT_SAMPLE, T1);
  row("POSTGRESQL", TVXConn::POSTGRESQL, LIMIT_SAMPLE, T1);
  row("ORACLE", TVXConn::ORACLE, ORACLE_SAMPLE, T4);
  row("MSSQL", TVXConn::MSSQL, MSSQL_SAMPLE, T1);
  row("SNOWFLAKE", TVXConn::SNOWFLAKE, LIMIT_SAMPLE, T1);
  row("COCKROACHDB", TVXConn::COCKROACHDB, LIMIT_SAMPLE, T1);
  row("TRINO", TVXConn::TRINO, LIMIT_SAMPLE, T1);
  row("CLOUDERA", TVXConn::CLOUDERA, LIMIT_SAMPLE, T1);
  row("REDSHIFT", TVXConn::REDSHIFT, LIMIT_SAMPLE, T3);
  row("DB2", TVXConn::DB2, LIMIT_SAMPLE, T5);
  row("TERADATA", TVXConn::TERADATA, LIMIT_SAMPLE, T6);
  row("HANA", TVXConn::HANA, LIMIT_SAMPLE, T7);
  // From here on the kinds have no search query, so the test expects the button to be hidden.
  row("DYNAMODB", TVXConn::DYNAMODB, LIMIT_SAMPLE, none);
  row("ELASTICSEARCH", TVXConn::ELASTICSEARCH, LIMIT_SAMPLE, none);
  row("OPENSEARCH", TVXConn::OPENSEARCH, LIMIT_SAMPLE, none);
  row("ATHENA", TVXConn::ATHENA, LIMIT_SAMPLE, none);
  row("HIVE", TVXConn::HIVE, LIMIT_SAMPLE, none);
  row("DREMIO", TVXConn::DREMIO, LIMIT_SAMPLE, none);
  row("CUSTOM_DB", TVXConn::CUSTOM_DB, LIMIT_SAMPLE, none);
  row("S3 (not relational)", TVXConn::S3, LIMIT_SAMPLE, none);
}

// The editor opens on the kind's sample; the Search Tables button shows only with a search query, and the
// query it puts in is the kind's text exactly.
void TestExp2SqlNavigation::texts_per_kind() {
  QFETCH(bool, has_conn);
  QFETCH(int, kind);
  QFETCH(QString, sample);
  QFETCH(std::optional<QString>, search);
  auto conn = has_conn ? connection_of(TVXConn(kind)) : nullptr;
  QWidget host;
  auto* nav = new Exp2RelationalConnNavWidget(&host, Explore2Task{}, nullptr, conn);
  // isVisible() is true only when the ancestors are shown too, so the host must be shown before
  // the button is checked.
  host.show();
  QCOMPARE(nav->current_sql(), sample);
  QCOMPARE(nav->_get_sample_sql(), sample);
  QCOMPARE(nav->_get_table_search_sql(), search);
  QCOMPARE(nav->ui->search_tables_button->isVisible(), search.has_value());
  QVERIFY(nav->highlighter);
  // Rows without a search query end here; the rest go on to press the button.
  if (!search) return;
  nav->ui->search_tables_button->click();
  // The editor still held the untouched sample, so it was replaced without a question.
  QVERIFY(recorder.boxes.isEmpty());
  QCOMPARE(nav->current_sql(), *search);
}

// Untouched sample: replaced without a question; the search query again: only the hint; an edit: the
// question (Yes by default), No keeps the edit and Yes replaces it. A trailing blank counts as an edit.
void TestExp2SqlNavigation::search_tables_question() {
  QWidget host;
  auto* nav = new Exp2RelationalConnNavWidget(&host, Explore2Task{}, nullptr, connection_of(TVXConn::SQLITE));
  nav->ui->search_tables_button->click();
  QCOMPARE(nav->current_sql(), T2);
  QVERIFY(recorder.boxes.isEmpty());

  // The editor already holds the search query, so this click brings up the hint and changes
  // nothing.
  nav->ui->search_tables_button->click();
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes[0].text, Exp2RelationalConnNavWidget::SEARCH_UNCHANGED_MSG);
  QCOMPARE(nav->current_sql(), T2);

  // The sample plus one blank. The editor must compare without trimming, or this would pass as the
  // untouched sample and be replaced silently.
  const QString edited = SQLITE_SAMPLE + QStringLiteral(" ");
  nav->ui->sql_query_text_edit->setPlainText(edited);
  recorder.answer = QMessageBox::No;
  nav->ui->search_tables_button->click();
  QCOMPARE(recorder.boxes.size(), 2);
  QCOMPARE(recorder.boxes[1].title, QStringLiteral("Remove current Query"));
  QCOMPARE(recorder.boxes[1].text,
           QStringLiteral("You made some changes to the SQL query and searching for tables will "
                          "remove it.\n\nContinue to remove existing SQL query?"));
  // Compared against No rather than for Yes, so any default other than No is accepted.
  QVERIFY(recorder.boxes[1].default_button != QMessageBox::No);
  QCOMPARE(nav->current_sql(), edited);

  recorder.answer = QMessageBox::Yes;
  // The same edited text is still in the editor after the No, so the question appears again as the
  // third box, and Yes now puts the search query in.
  nav->ui->search_tables_button->click();
  QCOMPARE(recorder.boxes.size(), 3);
  QCOMPARE(nav->current_sql(), T2);
}

// A kind without a search query (button hidden in normal use) gets the explanatory comment.
void TestExp2SqlNavigation::search_tables_without_query() {
  QWidget host;
  auto* nav = new Exp2RelationalConnNavWidget(&host, Explore2Task{}, nullptr, connection_of(TVXConn::HIVE));
  // Called directly because the button is hidden for a kind without a search query.
  nav->_on_search_tables();
  QCOMPARE(nav->current_sql(), QStringLiteral("-- No table search query exists for this connection type"));
}

// Before a page listens, Run Query emits the text to nobody and asks for a worker; once a page listens the
// text reaches it and nothing is shown.
void TestExp2SqlNavigation::run_query_needs_a_listener() {
  QWidget host;
  auto* nav = new Exp2RelationalConnNavWidget(&host, Explore2Task{}, nullptr, connection_of(TVXConn::POSTGRESQL));
  nav->ui->sql_query_text_edit->setPlainText(QStringLiteral("select 1"));
  nav->ui->run_query_button->click();
  // The box is the only visible effect here, as nothing has connected to the event yet.
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes[0].text, QStringLiteral("Please select a Cloud Worker (upper right) to run queries."));

  QStringList received;
  // The connection handle is kept because disconnect_run_query needs it below.
  auto c = nav->events->connect_run_query(nullptr, [&](const QString& q) { received << q; });
  nav->ui->run_query_button->click();
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(received, QStringList{QStringLiteral("select 1")});

  // An empty editor is not filtered out: the listener receives an empty string.
  nav->ui->sql_query_text_edit->clear();
  nav->ui->run_query_button->click();
  QCOMPARE(received.last(), QString());
  nav->events->disconnect_run_query(c);
  // With the listener gone the request for a worker comes back, which makes the second box.
  nav->ui->run_query_button->click();
  QCOMPARE(recorder.boxes.size(), 2);
}

// Follows connected_count through 2, 1, 1, 1 and 0: only a disconnect that really removes a
// connection may lower it.
void TestExp2SqlNavigation::run_query_count() {
  Exp2RelationalConnNavWidgetEvents events;
  int calls = 0;
  auto a = events.connect_run_query(nullptr, [&](const QString&) { ++calls; });
  auto b = events.connect_run_query(nullptr, [&](const QString&) { ++calls; });
  QCOMPARE(events.connected_count, 2);
  events.disconnect_run_query(a);
  // Disconnecting the same handle twice must not count twice, or the count would reach 0 while the
  // second listener is still connected.
  events.disconnect_run_query(a);
  QCOMPARE(events.connected_count, 1);
  events.on_run_query(QStringLiteral("x"));
  QCOMPARE(calls, 1);
  // A default-constructed handle belongs to no connection, so the count stays at 1.
  events.disconnect_run_query(QMetaObject::Connection());
  QCOMPARE(events.connected_count, 1);
  events.disconnect_run_query(b);
  QCOMPARE(events.connected_count, 0);
}

// Saving asks only for the table name, proposed from the time; the editor stays empty and unset.
void TestExp2SqlNavigation::save_mode_view() {
  QWidget host;
  auto* nav = new Exp2RelationalConnNavWidget(&host, Explore2Task{.mode = Explore2Mode::SAVE}, nullptr,
                                              connection_of(TVXConn::SQLITE));
  host.show();
  QCOMPARE(nav->ui->header_label->text(), QStringLiteral("Destination Table Name"));
  QVERIFY(nav->ui->destination_table_edit->isVisible());
  QVERIFY(nav->ui->bottom_spacer_widget->isVisible());
  QVERIFY(!nav->ui->sql_query_text_edit->isVisible());
  QVERIFY(!nav->ui->run_query_button->isVisible());
  QVERIFY(!nav->ui->search_tables_button->isVisible());
  QVERIFY(!nav->highlighter);
  QCOMPARE(nav->current_sql(), QString());
  const QString name = nav->ui->destination_table_edit->text();
  // The name depends on the current time, so only its shape is checked here; proposed_table_name
  // checks exact values.
  QVERIFY2(QRegularExpression(QStringLiteral("^table_\\d{6}_\\d{6}$")).match(name).hasMatch(), qPrintable(name));

  // A second host in the default mode shows the opposite visibility for the same kind of
  // connection.
  QWidget host2;
  auto* load = new Exp2RelationalConnNavWidget(&host2, Explore2Task{}, nullptr, connection_of(TVXConn::SQLITE));
  host2.show();
  QCOMPARE(load->ui->header_label->text(), QStringLiteral("SQL Query"));
  QVERIFY(!load->ui->destination_table_edit->isVisible());
  QVERIFY(!load->ui->bottom_spacer_widget->isVisible());
  QCOMPARE(load->ui->sql_query_text_edit->font().pointSize(), QApplication::font().pointSize() + 1);
}

// The name is a two-digit year, month and day, then hours on a 24-hour clock, minutes and seconds.
// 31 January 2024 at 15:45:02 gives 240131_154502; the second case shows that leading zeros are
// kept, with 3:04:05 becoming 030405.
void TestExp2SqlNavigation::proposed_table_name() {
  QCOMPARE(Exp2RelationalConnNavWidget::proposed_table_name(QDateTime(QDate(2024, 1, 31), QTime(15, 45, 2))),
           QStringLiteral("table_240131_154502"));
  QCOMPARE(Exp2RelationalConnNavWidget::proposed_table_name(QDateTime(QDate(2009, 12, 1), QTime(3, 4, 5))),
           QStringLiteral("table_091201_030405"));
}

// The panel keeps the common arrangement without a selected-key line: worker row, splitter of editor over
// preview with equal shares, then the sampling and OK/Cancel row.
void TestExp2SqlNavigation::panel_layout() {
  QWidget holder;
  auto* panel = Exp2ConnBaseWidget::create<Exp2RelationalConnWidget>(&holder, Explore2Task{}, nullptr,
                                                                     connection_of(TVXConn::MSSQL));
  QVERIFY(panel->wn_widget && panel->preview_widget && panel->sampling_settings_widget);
  QVERIFY(panel->action_buttons_widget);
  QVERIFY(!panel->selected_key_widget);
  // The navigation area is held under a more general type, so the cast confirms that it is the SQL
  // editor.
  QVERIFY(qobject_cast<Exp2RelationalConnNavWidget*>(panel->navigation_widget));
  QCOMPARE(panel->conn_splitter->widget(0), panel->navigation_widget);
  QCOMPARE(panel->conn_splitter->widget(1), panel->preview_widget);
  QCOMPARE(panel->conn_vl->itemAt(0)->widget(), panel->wn_widget);
  QCOMPARE(panel->conn_vl->itemAt(1)->widget(), panel->conn_splitter);
  QCOMPARE(panel->relational_nav_widget()->current_sql(), MSSQL_SAMPLE);
  auto* layout = new QVBoxLayout(&holder);
  layout->addWidget(panel);
  holder.resize(400, 900);
  panel->show();
  holder.show();
  QVERIFY(QTest::qWaitForWindowExposed(&holder));
  // A splitter gives a hidden child no space, so the preview has to be shown before the shares can
  // be compared.
  panel->preview_widget->show();
  // The sizes settle only after events have run. value(1) yields 0 for a list that is too short,
  // so the retry does not read out of range.
  QTRY_VERIFY(panel->conn_splitter->sizes().value(1) > 0);
  const QList<int> sizes = panel->conn_splitter->sizes();
  // One pixel of difference is allowed because an odd height cannot be split evenly.
  QVERIFY2(qAbs(sizes[0] - sizes[1]) <= 1, qPrintable(QString("%1 / %2").arg(sizes[0]).arg(sizes[1])));
}

QTEST_MAIN(TestExp2SqlNavigation)
#include "tst_exp2_sql_navigation.moc"
