#pragma once

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_conn_mgr.h"

class Exp2ActionButtonsWidgetMgr;
class Exp2CloudPreviewWidgetMgr;
class Exp2RelationalConnWidget;
class Exp2SamplingSettingsWidgetMgr;
class Exp2WorkerNodeMgr;
namespace tavrixcore {
class RelationalConnConf;
enum class TVXConn : int;
}  // namespace tavrixcore

// The page of a relational database connection. Queries run through the Cloud Worker chosen in the page's
// worker selector, which the page binds to (rebuilding its client and sub-managers) at each change to another
// worker. Loading hands over the editor's query with the chosen sampling; saving hands over a table name. The
// hand-over carries a copy of the configuration, so a later query never changes an earlier result.
class Exp2RelationalConnMgr : public Exp2ConnMgr {
 public:
  Exp2RelationalConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                        NodePtr node = nullptr);
  ~Exp2RelationalConnMgr() override;

  inline static const QString RUN_SQL_ERROR_MSG =
      QStringLiteral("Could not run SQL.\n\nPlease check your SQL statement and try again.");
  inline static const QString NO_TABLE_NAME_MSG = QStringLiteral("Please provide a table name to write");
  inline static const QString DRIVER_SCRIPT_PATTERN =
      QStringLiteral("/home/ubuntu/tavrix/connectors/install_%1_driver.sh");

  // The worker's installation script of a kind's driver.
  static QString driver_script_path(tavrixcore::TVXConn kind);

  void on_display() override;
  void refresh() override;
  bool can_install_driver() const override;
  // Runs the kind's driver installation script on the worker, without elevation.
  void on_install_driver() override;

  Exp2RelationalConnWidget* relational_conn_widget() const;

  std::shared_ptr<tavrixcore::RelationalConnConf> relational_conn_conf;
  std::shared_ptr<tavrixcore::RelationalConnConf> preview_conn_conf;
  std::unique_ptr<Exp2WorkerNodeMgr> wn_mgr;
  std::unique_ptr<Exp2CloudPreviewWidgetMgr> preview_widget_mgr;
  std::unique_ptr<Exp2SamplingSettingsWidgetMgr> sampling_settings_widget_mgr;
  std::unique_ptr<Exp2ActionButtonsWidgetMgr> action_buttons_widget_mgr;

  // Handlers of the panel's and sub-managers' signals.
  void _on_worker_node_changed();
  void _on_run_query(const QString& query_text);
  void _on_preview_ready(bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                         std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes);
  void _on_ok();
  void _on_cancel();

 protected:
  void create_widgets() override;
  void create_conn_widget() override;
  void _un_register_events() override;

 private:
  void _create_managers();
  void _register_events();
  // Disconnects the page's own handlers; the worker selector manager keeps its subscriptions.
  void _un_register_page_events();
  void _update_conn_conf(const QString& query_text);

  QMetaObject::Connection _worker_node_changed_connection;
  QMetaObject::Connection _run_query_connection;
  QMetaObject::Connection _ok_connection;
  QMetaObject::Connection _cancel_connection;
  QMetaObject::Connection _preview_ready_connection;
};
