/*
 * Provides the panel of a relational connection: an SQL editor for loading or a table name field
 * for writing, with sampling settings and action buttons underneath. The connection's kind selects
 * a starter query and a query that lists tables, as the dialects differ. Clicking Run sends the
 * editor's text through an events object that counts its subscribers, and the widget tells the
 * user when nobody is listening. The editor's text is compared with the two prepared queries to
 * decide whether replacing it needs the user's consent.
 */
#include "explorer/exp2_relational_conn_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_worker_node_widget.h"
#include "foundation/msg_box.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "ui_form_sql_source_nav.h"
#include "widgets/sampling_settings_widget.h"
#include "widgets/tvx_sql_highlighter.h"

using tavrixcore::TVXConn;

namespace {

// TABLE stands for a name the user has to fill in.
const QString DEFAULT_SAMPLE_SQL = QStringLiteral("SELECT * FROM TABLE\nLIMIT 1000");

// Shared by the kinds that offer an information_schema. Only the table query is live; the name
// filter and the query for views are comments the user can enable.
const QString INFORMATION_SCHEMA_SQL = QStringLiteral(
    "-- You can use the below query to search tables\n"
    "-- Please consider filtering to limit the result\n"
    "        \n"
    "select table_schema, table_name from information_schema.tables\n"
    "-- where table_name like ...\n"
    "order by table_schema, table_name\n"
    "\n"
    "-- You can also search for views \n"
    "-- select table_schema, table_name from information_schema.views\n"
    "-- where table_name like ...\n"
    "-- order by table_schema, table_name");

// SQLite keeps its catalogue in sqlite_schema. The NOT LIKE filter leaves out its internal tables,
// whose names start with sqlite_.
const QString SQLITE_SEARCH_SQL = QStringLiteral(
    "-- You can use the below query to search tables\n"
    "                \n"
    "SELECT name FROM sqlite_schema\n"
    "WHERE type = 'table' and name NOT LIKE 'sqlite_%'\n"
    "-- AND name like ...");

// pg_table_def has one row per column, so without distinct a table of three columns would be
// listed three times.
const QString REDSHIFT_SEARCH_SQL = QStringLiteral(
    "-- You can use the below query to search tables\n"
    "-- Please consider filtering to limit the result\n"
    "                \n"
    "select distinct schemaname, tablename\n"
    "from pg_table_def\n"
    "-- where tablename like ...\n"
    "order by schemaname, tablename");

// ROWNUM is applied in each half before the final sort, so at most 99 tables and 99 views come
// back, and not necessarily the first ones by name. The aliases in the first SELECT name the
// columns that ORDER BY uses.
const QString ORACLE_SEARCH_SQL = QStringLiteral(
    "-- You can use the below query to lists all tables and views accessible to the current user \n"
    "-- Please consider filtering by owner or name to limit the result\n"
    "\n"
    "SELECT 'Table' as TYPE, OWNER, TABLE_NAME as NAME \n"
    "FROM ALL_TABLES\n"
    "WHERE ROWNUM < 100\n"
    "-- AND LOWER(TABLE_NAME) like ...\n"
    "-- AND LOWER(OWNER) like ...\n"
    "UNION ALL\n"
    "SELECT 'View', OWNER, VIEW_NAME\n"
    "FROM ALL_VIEWS\n"
    "WHERE ROWNUM < 100\n"
    "-- AND LOWER(VIEW_NAME) like ...\n"
    "-- AND LOWER(OWNER) like ...\n"
    "ORDER BY TYPE, OWNER, NAME ASC");

// Type 'T' keeps ordinary tables and leaves out views; the schema filter drops those whose names
// start with SYS.
const QString DB2_SEARCH_SQL = QStringLiteral(
    "-- You can use the below query to search tables\n"
    "-- Please consider filtering to limit the result\n"
    "                \n"
    "select tab.tabschema as schema_name,\n"
    "    tab.tabname as table_name\n"
    "from syscat.tables tab\n"
    "where tab.type = 'T' and tab.tabschema not like 'SYS%'\n"
    "-- and tab.tabname like ...\n"
    "order by tab.tabschema, tab.tabname");

// TablesV also lists views, macros and other objects, hence the filter on TableKind.
const QString TERADATA_SEARCH_SQL = QStringLiteral(
    "-- You can use the below query to search tables\n"
    "-- Please consider filtering to limit the result\n"
    "                \n"
    "SELECT  DatabaseName, TableName\n"
    "FROM    DBC.TablesV\n"
    "WHERE   TableKind = 'T'\n"
    "-- AND TableName like ...\n"
    "ORDER BY DatabaseName, TableName");

const QString HANA_SEARCH_SQL = QStringLiteral(
    "-- You can use the below query to search tables\n"
    "-- Please consider filtering to limit the result\n"
    "\n"
    "select * from tables");

}  // namespace

// --- Exp2RelationalConnNavWidgetEvents ---

QMetaObject::Connection Exp2RelationalConnNavWidgetEvents::connect_run_query(
    const QObject* context, std::function<void(const QString&)> handler) {
  // Without a context the events object itself is used, so the handler then lives as long as this
  // object does.
  auto connection =
      connect(this, &Exp2RelationalConnNavWidgetEvents::_on_run_query, context ? context : this, std::move(handler));
  // A failed connect gives an invalid connection and is not counted. Subscribers should leave
  // through disconnect_run_query(), the one place here that lowers the count.
  if (connection) ++connected_count;
  return connection;
}

void Exp2RelationalConnNavWidgetEvents::disconnect_run_query(const QMetaObject::Connection& connection) {
  // Disconnecting succeeds once per connection, so a repeated call cannot lower the count twice:
  // one subscriber takes it from 0 to 1, the first call back to 0, and a second call leaves it at
  // 0.
  if (QObject::disconnect(connection)) --connected_count;
}

void Exp2RelationalConnNavWidgetEvents::on_run_query(const QString& query_text) { emit _on_run_query(query_text); }

// --- Exp2RelationalConnNavWidget ---

Exp2RelationalConnNavWidget::Exp2RelationalConnNavWidget(
    QWidget* parent, const Explore2Task& explore2_task_in,
    std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in,
    std::shared_ptr<tavrixcore::DefinedConnection> conn_in)
    : Exp2ConnNavBaseWidget(parent, explore2_task_in, std::move(webs_client_mgr_in), std::move(conn_in)),
      ui(std::make_unique<Ui_SqlSourceNavForm>()) {
  ui->setupUi(this);
  alert_box = std::make_unique<MsgBox>(this);
  events = std::make_unique<Exp2RelationalConnNavWidgetEvents>();
  // Both this and _setup_view() use widgets that setupUi() has created, so they must follow it.
  _register_events();
  _setup_view();
}

// Defined here, where the form and message box types are complete, as deleting them through
// unique_ptr requires.
Exp2RelationalConnNavWidget::~Exp2RelationalConnNavWidget() = default;

QString Exp2RelationalConnNavWidget::sample_sql(std::optional<TVXConn> kind) {
  // An unknown kind still gets a usable starter text, whereas table_search_sql() returns none for
  // it.
  if (!kind) return DEFAULT_SAMPLE_SQL;
  switch (*kind) {
    case TVXConn::SQLITE:
      // Unlike the other samples this one names real tables, joining artists to albums, so it runs
      // as it stands only on a database that has both.
      return QStringLiteral(
          "select artists.Name, albums.Title \n"
          "from artists, albums \n"
          "where artists.ArtistId = albums.ArtistId \n"
          "-- and Name ==  'Orvanta'\n"
          "LIMIT 1000");
    case TVXConn::ORACLE:
      // Oracle limits rows through ROWNUM here; the strict comparison lets through at most 999
      // rows.
      return QStringLiteral("SELECT * FROM TABLE\nWHERE ROWNUM < 1000");
    case TVXConn::MSSQL:
      // SQL Server has no LIMIT clause and uses TOP instead.
      return QStringLiteral("SELECT TOP(1000) * FROM TABLE");
    default:
      return DEFAULT_SAMPLE_SQL;
  }
}

// No value means that the kind has no prepared search, and _setup_view() then hides the search
// button. A kind added to a case here gets the button without further changes.
std::optional<QString> Exp2RelationalConnNavWidget::table_search_sql(std::optional<TVXConn> kind) {
  if (!kind) return std::nullopt;
  switch (*kind) {
    case TVXConn::POSTGRESQL:
    case TVXConn::MYSQL:
    case TVXConn::SNOWFLAKE:
    case TVXConn::COCKROACHDB:
    case TVXConn::TRINO:
    case TVXConn::MSSQL:
    case TVXConn::CLOUDERA:
      return INFORMATION_SCHEMA_SQL;
    case TVXConn::SQLITE:
      return SQLITE_SEARCH_SQL;
    case TVXConn::REDSHIFT:
      return REDSHIFT_SEARCH_SQL;
    case TVXConn::ORACLE:
      return ORACLE_SEARCH_SQL;
    case TVXConn::DB2:
      return DB2_SEARCH_SQL;
    case TVXConn::TERADATA:
      return TERADATA_SEARCH_SQL;
    case TVXConn::HANA:
      return HANA_SEARCH_SQL;
    default:
      return std::nullopt;
  }
}

QString Exp2RelationalConnNavWidget::proposed_table_name(const QDateTime& now) {
  // The name is accurate to the second: at 14:07:09 it ends in _140709, and two proposals within
  // the same second are equal.
  return QStringLiteral("table_") + now.toString(QStringLiteral("yyMMdd_HHmmss"));
}

std::optional<TVXConn> Exp2RelationalConnNavWidget::_conn_type() const {
  // A connection without a configuration is treated as having no known kind, which leads to the
  // default sample and no table search.
  if (!conn || !conn->conn_conf) return std::nullopt;
  return conn->conn_conf->conn_type;
}

QString Exp2RelationalConnNavWidget::_get_sample_sql() const { return sample_sql(_conn_type()); }

std::optional<QString> Exp2RelationalConnNavWidget::_get_table_search_sql() const {
  return table_search_sql(_conn_type());
}

QString Exp2RelationalConnNavWidget::current_sql() const { return ui->sql_query_text_edit->toPlainText(); }

void Exp2RelationalConnNavWidget::_register_events() {
  connect(ui->run_query_button, &QPushButton::clicked, this, [this] { _on_run_query(); });
  connect(ui->search_tables_button, &QPushButton::clicked, this, [this] { _on_search_tables(); });
}

void Exp2RelationalConnNavWidget::_on_run_query() {
  // The query is sent first and the count is checked afterwards. The count is zero until a page
  // manager has subscribed, which it does once a worker is bound, so the message explains why
  // nothing ran.
  events->on_run_query(current_sql());
  if (events->connected_count <= 0) alert_box->information(NO_WORKER_MSG);
}

void Exp2RelationalConnNavWidget::_on_search_tables() {
  const std::optional<QString> search_sql = _get_table_search_sql();
  const QString text = current_sql();
  // An exact match means the search query is already in place; a single changed character counts
  // as the user's own text.
  if (search_sql && text == *search_sql) {
    alert_box->information(SEARCH_UNCHANGED_MSG);
    return;
  }
  // The untouched sample is replaced without asking. Anything else, even an emptied editor, may be
  // the user's work and needs a Yes; any other reply keeps it.
  if (text != _get_sample_sql()) {
    const auto reply = alert_box->question(REMOVE_QUERY_MSG, {}, REMOVE_QUERY_TITLE, std::nullopt,
                                           alert_box->Yes | alert_box->No, alert_box->Yes);
    if (reply != alert_box->Yes) return;
  }
  // Falls back to a fixed text when the kind has no search query.
  ui->sql_query_text_edit->setPlainText(search_sql && !search_sql->isEmpty() ? *search_sql : NO_TABLE_SEARCH_SQL);
}

void Exp2RelationalConnNavWidget::_setup_view() {
  // The page either writes or loads: writing shows the table name field, loading shows the editor
  // and its run button. The two sets are never visible together.
  const bool can_write = explore2_task.can_write();
  ui->sql_query_text_edit->setVisible(!can_write);
  ui->destination_table_edit->setVisible(can_write);
  ui->run_query_button->setVisible(!can_write);
  ui->bottom_spacer_widget->setVisible(can_write);
  ui->header_label->setText(can_write ? QStringLiteral("Destination Table Name") : QStringLiteral("SQL Query"));
  // Searching needs both an editor to put the query in and a query for this kind.
  ui->search_tables_button->setVisible(!can_write && _get_table_search_sql().has_value());
  if (can_write) {
    // Only a proposal: the manager reads the field again on OK and refuses an empty name.
    ui->destination_table_edit->setText(proposed_table_name(QDateTime::currentDateTime()));
  } else {
    _setup_sql_query_text_edit();
  }
}

void Exp2RelationalConnNavWidget::_setup_sql_query_text_edit() {
  QFont font = QApplication::font();
  // One point larger than the application font, for instance 10 becomes 11. The change is made on
  // a copy, so other widgets keep their size.
  font.setPointSize(font.pointSize() + 1);
  ui->sql_query_text_edit->setFont(font);
  highlighter = new TVXSQLHighlighter(ui->sql_query_text_edit->document());
  // Uses the same source as the comparison in _on_search_tables(), which is how an untouched
  // sample is recognised later.
  ui->sql_query_text_edit->setPlainText(_get_sample_sql());
}

// --- Exp2RelationalConnWidget ---

Exp2RelationalConnWidget::Exp2RelationalConnWidget(QWidget* parent, const Explore2Task& explore2_task_in,
                                                   std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in,
                                                   std::shared_ptr<tavrixcore::DefinedConnection> conn_in)
    : Exp2ConnBaseWidget(parent, explore2_task_in, std::move(webs_client_mgr_in), std::move(conn_in)) {}

Exp2RelationalConnNavWidget* Exp2RelationalConnWidget::relational_nav_widget() const {
  // The cast is unchecked and holds because create_navigation_widgets() puts a widget of this type
  // there.
  return static_cast<Exp2RelationalConnNavWidget*>(navigation_widget);
}

void Exp2RelationalConnWidget::create_widgets() {
  _create_worker_row_and_splitter();

  auto* bottom_hl = new QHBoxLayout();
  sampling_settings_widget = new SamplingSettingsWidget(this);
  bottom_hl->addWidget(sampling_settings_widget);
  // The expanding spacer takes up the free width, keeping the sampling settings on the left and
  // the buttons on the right.
  bottom_hl->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  action_buttons_widget = new Exp2ActionButtonsWidget(this);
  bottom_hl->addWidget(action_buttons_widget);
  // Appended to the end of conn_vl, so the row comes after anything the first call has placed
  // there.
  conn_vl->addLayout(bottom_hl);
}

void Exp2RelationalConnWidget::create_navigation_widgets(QWidget* parent) {
  navigation_widget = new Exp2RelationalConnNavWidget(parent, explore2_task, webs_client_mgr, conn);
}
