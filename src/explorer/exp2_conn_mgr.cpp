/*
 * Runs the life of one source page: construction, hiding, worker changes, script runs and
 * teardown. The constructor only copies context out of the connection; the panel and the events
 * object come afterwards in _finish_construction, because building the panel needs the subclass.
 * Teardown has two halves, first the page's handlers, then the worker client, and the delete
 * methods differ in how they end the client. The panel belongs to Qt and may vanish first, so it
 * is held through a guarded pointer.
 */
#include "explorer/exp2_conn_mgr.h"

#include <exception>

#include "explorer/run_script_thread.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"

// conn_in must not be null: uuid, conn_conf and region are read through the conn member, which is
// initialized before them because the class declares it first.
Exp2ConnMgr::Exp2ConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                         QWidget* conn_holder_widget_in, NodePtr node_in)
    : logger(&tavrixcore::log_manager_glbl().get_logger()),
      conn(std::move(conn_in)),
      uuid(conn->uuid),
      conn_conf(conn->conn_conf),
      region(conn->region),
      api_manager(&tavrixcore::api_manager_glbl()),
      notifier(&notifier_glbl()),
      thread_manager(std::make_unique<ThreadManager>()),
      conn_holder_widget(conn_holder_widget_in),
      alert_box(std::make_unique<MsgBox>(conn_holder_widget_in)),
      explore2_task(explore2_task_in),
      node(std::move(node_in)) {
  // Without a node the client stays null, which the release paths below check for.
  if (node) webs_client_mgr = std::make_shared<tavrixcore::WebsClientManager>(node);
}

// Defined here because the header only forward-declares ThreadManager and MsgBox, and unique_ptr
// needs their full types to destroy them.
Exp2ConnMgr::~Exp2ConnMgr() = default;

// Runs after the constructor since a virtual call made there would not reach the subclass. events
// is still null while create_widgets runs, so panel code must not use it.
void Exp2ConnMgr::_finish_construction() {
  create_widgets();
  events = std::make_unique<Exp2ConnMgrEvents>();
}

void Exp2ConnMgr::create_widgets() {
  create_conn_widget();
  // Remembers that a panel once existed, as conn_widget turns null by itself when Qt destroys the
  // panel.
  _conn_widget_created = !conn_widget.isNull();
  if (conn_widget) conn_widget->setVisible(false);
}

void Exp2ConnMgr::hide() {
  try {
    if (!conn_widget) {
      // A panel destroyed with its pane needs nothing; a panel that never was is a page's fault.
      if (_conn_widget_created) return;
      throw std::logic_error("the page has no panel");
    }
    conn_widget->setVisible(false);
  } catch (const std::exception& e) {
    logger->warning(QStringLiteral("Couldn't make conn widget invisible: ") + QString::fromUtf8(e.what()), true);
  }
}

void Exp2ConnMgr::delete_ui() {
  logger->debug(QStringLiteral("Deleting conn mgr uuid: ") + uuid);
  _un_register_events();
  logger->debug(QStringLiteral("Unregistered from events. conn mgr uuid: ") + uuid);
}

void Exp2ConnMgr::release_worker_client() {
  if (webs_client_mgr) webs_client_mgr->delete_();
}

void Exp2ConnMgr::delete_() {
  delete_ui();
  release_worker_client();
}

bool Exp2ConnMgr::_bind_worker(NodePtr new_node, const std::function<void()>& unbind) {
  if (!new_node) return false;
  // Workers are compared by uuid, so another object for the same worker keeps the present client
  // and handlers.
  if (node && node->uuid() == new_node->uuid()) return false;
  // The previous worker goes; the selector manager keeps following the worker list and its own entries.
  logger->debug(QStringLiteral("Releasing the Cloud Worker of conn mgr uuid: ") + uuid);
  // The handlers go while the old client is still in place, before its release starts.
  unbind();
  if (webs_client_mgr) webs_client_mgr->delete_async();
  // new_node is empty after this move, so the new client is built from the member.
  node = std::move(new_node);
  webs_client_mgr = std::make_shared<tavrixcore::WebsClientManager>(node);
  return true;
}

void Exp2ConnMgr::delete_async() {
  logger->debug(QStringLiteral("Deleting conn mgr uuid: ") + uuid);
  _un_register_events();
  logger->debug(QStringLiteral("Unregistered from events. conn mgr uuid: ") + uuid);
  if (webs_client_mgr) webs_client_mgr->delete_async();
}

bool Exp2ConnMgr::is_editable() const { return conn && conn->editable; }

void Exp2ConnMgr::_start_run_script_thread(const QString& file_path, bool run_as_sudo) {
  logger->debug(QStringLiteral("Will run : ") + file_path);
  auto* thread = new RunScriptThread(conn_widget.data(), webs_client_mgr, file_path, run_as_sudo,
                                     RunScriptThread::SUCCESS_MSG, RunScriptThread::ERROR_MSG);
  thread_manager->start_thread(thread, [this](TVXThread* t) { _run_script_finished(t); });
  alert_box->information(QStringLiteral("Starting running script"));
}

void Exp2ConnMgr::_run_script_finished(TVXThread* thread) {
  auto* job = static_cast<RunScriptThread*>(thread);
  const QString details = job->outcome_details();
  // Success alone is not enough: a script that succeeded but wrote one line to its error output
  // takes the warning path below. A missing error output counts as empty.
  if (job->success() && job->script_std_err.value_or(QString()).isEmpty()) {
    alert_box->information(QStringLiteral("Your script completed running successfully"), details,
                           QStringLiteral("Script completed"));
    return;
  }
  notifier->notify_thread_result(job, NotifyOptions{.force_status_bar = true});
  alert_box->warning(QStringLiteral("Your script completed running with some potential errors or warnings.\n\n"
                                    "Please check details for more information."),
                     details, QStringLiteral("Script completed with errors"));
}
