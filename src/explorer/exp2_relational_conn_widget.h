#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_nav_base_widget.h"

class MsgBox;
class TVXSQLHighlighter;
class Ui_SqlSourceNavForm;
namespace tavrixcore {
enum class TVXConn : int;
}

// The SQL editor's run requests. Counts its subscribers, so the editor can tell whether a page listens.
class Exp2RelationalConnNavWidgetEvents : public QObject {
  Q_OBJECT

 public:
  Exp2RelationalConnNavWidgetEvents() = default;

  // Each call makes one more connection; the handler runs as long as context lives (null: this object).
  QMetaObject::Connection connect_run_query(const QObject* context, std::function<void(const QString&)> handler);
  // A connection that is not (or no longer) connected is ignored and leaves the count alone.
  void disconnect_run_query(const QMetaObject::Connection& connection);
  void on_run_query(const QString& query_text);

  int connected_count = 0;

 signals:
  void _on_run_query(const QString& query_text);
};

// The navigation of a relational connection. Loading: an SQL editor seeded with a sample query of the database
// kind, with Run Query and Search Tables. Saving: only the destination table name, proposed from the time.
// The query run is always the editor text as the user left it.
class Exp2RelationalConnNavWidget : public Exp2ConnNavBaseWidget {
  Q_OBJECT

 public:
  Exp2RelationalConnNavWidget(QWidget* parent, const Explore2Task& explore2_task,
                              std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr,
                              std::shared_ptr<tavrixcore::DefinedConnection> conn = nullptr);
  ~Exp2RelationalConnNavWidget() override;

  inline static const QString NO_WORKER_MSG =
      QStringLiteral("Please select a Cloud Worker (upper right) to run queries.");
  inline static const QString SEARCH_UNCHANGED_MSG = QStringLiteral(
      "Please update the query to filter (optional, but recommended) and click the 'Run Query' button to view the "
      "result.");
  inline static const QString REMOVE_QUERY_MSG = QStringLiteral(
      "You made some changes to the SQL query and searching for tables will remove it.\n\nContinue to remove existing "
      "SQL query?");
  inline static const QString REMOVE_QUERY_TITLE = QStringLiteral("Remove current Query");
  inline static const QString NO_TABLE_SEARCH_SQL =
      QStringLiteral("-- No table search query exists for this connection type");

  // The sample query of a database kind (none: no connection).
  static QString sample_sql(std::optional<tavrixcore::TVXConn> kind);
  // The table-search query of a database kind; none for kinds without one.
  static std::optional<QString> table_search_sql(std::optional<tavrixcore::TVXConn> kind);
  // "table_" and the local time as yymmdd_HHMMSS.
  static QString proposed_table_name(const QDateTime& now);

  QString current_sql() const;

  std::unique_ptr<Ui_SqlSourceNavForm> ui;
  std::unique_ptr<MsgBox> alert_box;
  std::unique_ptr<Exp2RelationalConnNavWidgetEvents> events;
  // The editor's highlighter (loading only), owned by the editor's document.
  TVXSQLHighlighter* highlighter = nullptr;

  void _on_run_query();
  void _on_search_tables();
  QString _get_sample_sql() const;
  std::optional<QString> _get_table_search_sql() const;

 private:
  std::optional<tavrixcore::TVXConn> _conn_type() const;
  void _register_events();
  void _setup_view();
  void _setup_sql_query_text_edit();
};

// The panel of a relational connection: worker row, the SQL navigation over the preview, and the sampling and
// OK/Cancel row. It has no selected-key line.
class Exp2RelationalConnWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 public:
  Exp2RelationalConnNavWidget* relational_nav_widget() const;

 protected:
  Exp2RelationalConnWidget(QWidget* parent, const Explore2Task& explore2_task,
                           std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr,
                           std::shared_ptr<tavrixcore::DefinedConnection> conn = nullptr);

  void create_widgets() override;
  void create_navigation_widgets(QWidget* parent) override;
};
