/*
 * Runs the page of a relational connection, from choosing a worker through previewing a query to
 * handing over the result. Choosing a worker rebuilds the sub-managers and reconnects the page's
 * handlers; until then there is nothing to run a query or confirm with. A run query is written to
 * two configurations, one for previews and one for the result, and its preview decides whether
 * sampling settings are shown. OK stores a result from a clone of the configuration and then
 * notifies the listeners.
 */
#include "explorer/exp2_relational_conn_mgr.h"

#include <QLineEdit>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_relational_conn_widget.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_worker_node_mgr.h"
#include "explorer/exp2_worker_node_widget.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "ui_form_sql_source_nav.h"

using tavrixcore::RelationalConnConf;

Exp2RelationalConnMgr::Exp2RelationalConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                             QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2ConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)) {
  exp2_tree_type = Exp2Tree::DATA_CONNECTION;
  // This shares one object with conn_conf: a query or table name written through either pointer
  // shows in both. The cast is unchecked, so the connection must carry a RelationalConnConf.
  relational_conn_conf = std::static_pointer_cast<RelationalConnConf>(conn_conf);
  // Previews get an object of their own, apart from the one that _on_ok() clones into the result.
  preview_conn_conf = std::static_pointer_cast<RelationalConnConf>(conn_conf->clone());
}

// The handlers capture this manager, while their context is the panel, which can outlive it; they
// must be cut before the manager goes. The body runs while the members are still alive.
Exp2RelationalConnMgr::~Exp2RelationalConnMgr() { _un_register_page_events(); }

void Exp2RelationalConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2RelationalConnWidget>(conn_holder_widget.data(), explore2_task,
                                                                     webs_client_mgr, conn);
}

// The panel exists only once the base has made it, so the worker selector is bound here.
void Exp2RelationalConnMgr::create_widgets() {
  Exp2ConnMgr::create_widgets();
  wn_mgr = std::make_unique<Exp2WorkerNodeMgr>(conn_widget->wn_widget, region, conn, explore2_task);
  // Subscribed before initialize(), so that a worker change signalled from there already reaches
  // the handler.
  _worker_node_changed_connection =
      conn_widget->wn_widget->events.connect_worker_node_changed(conn_widget, [this] { _on_worker_node_changed(); });
  wn_mgr->initialize();
}

Exp2RelationalConnWidget* Exp2RelationalConnMgr::relational_conn_widget() const {
  // The cast relies on create_conn_widget() having made a widget of this type. A panel that is
  // gone gives null.
  return static_cast<Exp2RelationalConnWidget*>(conn_widget.data());
}

void Exp2RelationalConnMgr::_create_managers() {
  // Assigning to the unique_ptr members destroys the managers of the previous worker. The preview
  // manager takes the client manager current at this moment, so the worker must be bound first.
  preview_widget_mgr = std::make_unique<Exp2CloudPreviewWidgetMgr>(conn_widget->preview_widget, webs_client_mgr);
  sampling_settings_widget_mgr = std::make_unique<Exp2SamplingSettingsWidgetMgr>(conn_widget->sampling_settings_widget);
  action_buttons_widget_mgr =
      std::make_unique<Exp2ActionButtonsWidgetMgr>(conn_widget->action_buttons_widget, explore2_task);
}

void Exp2RelationalConnMgr::refresh() {
  logger->debug(QStringLiteral("Refresh Started for Exp2RelationalConnMgr"));
  // Before the first worker is bound neither manager exists, and a refresh then does nothing but
  // log.
  if (preview_widget_mgr) preview_widget_mgr->refresh();
  logger->debug(QStringLiteral("Refresh Finished for Exp2RelationalConnMgr"));
  if (!action_buttons_widget_mgr) return;
  if (explore2_task.can_write()) {
    action_buttons_widget_mgr->show();
  } else {
    action_buttons_widget_mgr->hide();
  }
}

void Exp2RelationalConnMgr::_register_events() {
  // The panel is the context of the connections, so Qt drops them by itself if the panel is
  // destroyed first.
  auto* panel = conn_widget.data();
  // Subscribed again here because _un_register_page_events(), run when switching workers, cuts
  // this connection along with the others.
  _worker_node_changed_connection =
      panel->wn_widget->events.connect_worker_node_changed(panel, [this] { _on_worker_node_changed(); });
  _run_query_connection = relational_conn_widget()->relational_nav_widget()->events->connect_run_query(
      panel, [this](const QString& query_text) { _on_run_query(query_text); });
  _ok_connection = panel->action_buttons_widget->events->connect_ok(panel, [this] { _on_ok(); });
  _cancel_connection = panel->action_buttons_widget->events->connect_cancel(panel, [this] { _on_cancel(); });
  if (preview_widget_mgr) {
    _preview_ready_connection = preview_widget_mgr->events.connect_preview_ready(
        panel, [this](bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                      std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes) {
          _on_preview_ready(has_df, key, sample_rows, total_rows, total_size_in_bytes);
        });
  }
}

void Exp2RelationalConnMgr::_un_register_page_events() {
  // Disconnecting a connection that was never made or is already cut has no effect, so this method
  // may run repeatedly, as it does on a worker change and again in the destructor.
  QObject::disconnect(_worker_node_changed_connection);
  // While the panel lives, the disconnect goes through its events object, which counts its
  // subscribers; the navigation widget reads that count to tell whether anyone will run the query.
  // Once the panel is gone, there is no counter left to keep.
  if (conn_widget) {
    relational_conn_widget()->relational_nav_widget()->events->disconnect_run_query(_run_query_connection);
  } else {
    QObject::disconnect(_run_query_connection);
  }
  QObject::disconnect(_ok_connection);
  QObject::disconnect(_cancel_connection);
  QObject::disconnect(_preview_ready_connection);
}

void Exp2RelationalConnMgr::_un_register_events() {
  _un_register_page_events();
  if (wn_mgr) wn_mgr->un_register_events();
}

void Exp2RelationalConnMgr::_on_worker_node_changed() {
  // The old handlers are cut through the callback handed to _bind_worker(). When it returns false,
  // the managers and connections are not rebuilt.
  if (!_bind_worker(wn_mgr->get_current_node(), [this] { _un_register_page_events(); })) return;
  // Managers come before events, because _register_events() connects to the new preview manager.
  _create_managers();
  _register_events();
  preview_widget_mgr->disable();
  action_buttons_widget_mgr->show();
  sampling_settings_widget_mgr->show_default();
  // Brings both configurations in line with the editor even though no query has run on this worker
  // yet.
  _update_conn_conf(relational_conn_widget()->relational_nav_widget()->current_sql());
}

void Exp2RelationalConnMgr::_update_conn_conf(const QString& query_text) {
  relational_conn_conf->sql_query = query_text;
  preview_conn_conf->sql_query = query_text;
}

void Exp2RelationalConnMgr::_on_run_query(const QString& query_text) {
  _update_conn_conf(query_text);
  action_buttons_widget_mgr->show();
  // A preview that cannot start will bring no totals, so the sampling row is hidden at once;
  // otherwise _on_preview_ready() decides about it.
  const bool preview_ok = preview_widget_mgr->start_preview(preview_conn_conf, std::nullopt, true, RUN_SQL_ERROR_MSG);
  if (!preview_ok) sampling_settings_widget_mgr->hide();
}

void Exp2RelationalConnMgr::_on_preview_ready(bool has_df, const std::optional<QString>& /*key*/,
                                              std::optional<qint64> sample_rows, std::optional<qint64> total_rows,
                                              std::optional<qint64> total_size_in_bytes) {
  auto text = [](std::optional<qint64> v) { return v ? QString::number(*v) : QStringLiteral("None"); };
  logger->debug(QStringLiteral("Node _on_review_ready - has_df : ") +
                (has_df ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(" - sample_rows: ") +
                text(sample_rows) + QStringLiteral(" - total_rows : ") + text(total_rows) +
                QStringLiteral(" - total_size_in_bytes: ") + text(total_size_in_bytes));
  // Sampling applies to loading alone, so a page that writes hides the row even when the preview
  // has data.
  if (has_df && !explore2_task.can_write()) {
    // The row shows before any query ran: what the user chose there is kept, with the preview's totals.
    std::shared_ptr<tavrixcore::SamplingSettings> chosen;
    if (auto current = sampling_settings_widget_mgr->get_selected_sampling_settings()) {
      // The totals are written into a copy, leaving the selected settings untouched. Without a
      // selection, chosen stays null.
      chosen = std::make_shared<tavrixcore::SamplingSettings>(*current);
      chosen->total_rows = total_rows;
      chosen->total_size_in_bytes = total_size_in_bytes;
    }
    sampling_settings_widget_mgr->show(chosen, sample_rows, total_rows, total_size_in_bytes);
  } else {
    sampling_settings_widget_mgr->hide();
  }
}

void Exp2RelationalConnMgr::_on_ok() {
  auto* nav = conn_widget ? relational_conn_widget()->relational_nav_widget() : nullptr;
  if (explore2_task.can_write()) {
    // A missing panel and an empty edit end the same way: an error, no result and no OK event.
    const QString table_name = nav ? nav->ui->destination_table_edit->text() : QString();
    if (table_name.isEmpty()) {
      alert_box->error(NO_TABLE_NAME_MSG, {}, {}, std::nullopt, false, true);
      return;
    }
    // Reaches the clone below because relational_conn_conf and conn_conf point to the same object.
    relational_conn_conf->target_table_name = table_name;
    explore2_result = std::make_shared<Explore2Result>(conn_conf->clone(), region, node);
  } else {
    // Takes the text now in the editor, so edits made after the last run, or a query never run,
    // are what gets loaded.
    if (nav) _update_conn_conf(nav->current_sql());
    auto sampling_settings = sampling_settings_widget_mgr->get_selected_sampling_settings();
    // All three every time: a size left from an earlier OK would limit this load.
    conn_conf->sampling_method = sampling_settings->sampling_technique;
    conn_conf->sample_size_app = sampling_settings->sample_size_app;
    conn_conf->sample_size = sampling_settings->sample_size_node;
    // Must be derived before the settings are moved into the result on the next statement.
    auto eng_conf = std::make_shared<tavrixcore::EngConf>(sampling_settings->create_eng_conf());
    explore2_result = std::make_shared<Explore2Result>(conn_conf->clone(), region, node, std::move(eng_conf),
                                                       std::move(sampling_settings));
    // The result keeps the choice; the next query starts from the default.
    sampling_settings_widget_mgr->show_default();
  }
  // Comes last, so that listeners find explore2_result already set.
  events->on_connection_ok(this);
}

void Exp2RelationalConnMgr::_on_cancel() { events->on_connection_cancel(this); }

// Needs create_widgets() to have run, as the worker selector manager is made there.
void Exp2RelationalConnMgr::on_display() { wn_mgr->on_display(); }

bool Exp2RelationalConnMgr::can_install_driver() const {
  return conn && conn->conn_conf && tavrixcore::is_extension(conn->conn_conf->conn_type);
}

QString Exp2RelationalConnMgr::driver_script_path(tavrixcore::TVXConn kind) {
  // The kind's text goes into the pattern in lower case: a kind written ABC gives
  // install_abc_driver.sh.
  return DRIVER_SCRIPT_PATTERN.arg(tavrixcore::to_string(kind).toLower());
}

void Exp2RelationalConnMgr::on_install_driver() {
  // This check also guarantees that conn and its configuration are not null for the lines below.
  if (!can_install_driver()) return;
  const tavrixcore::TVXConn kind = conn->conn_conf->conn_type;
  notifier->show_status_bar(QStringLiteral("Starting to install ") + tavrixcore::to_string(kind).toLower() +
                            QStringLiteral(" driver."));
  _start_run_script_thread(driver_script_path(kind), false);
}
