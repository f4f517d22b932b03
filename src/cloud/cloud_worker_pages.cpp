/*
 * Opens the pages and windows that belong to one worker: its notebook, MLflow UI, ssh terminal and
 * log. Notebook and MLflow requests go out through the session's signal hub, while ssh writes a
 * connection file and starts a terminal program on it. Logs load in a background job, whose finish
 * handler shows them and offers to save them. A single flag, shared by all workers, lets one log
 * load run at a time.
 */
#include "cloud/cloud_worker_pages.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "cloud/cloud_node_jobs.h"
#include "dialogs/activity_log_dialog.h"
#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/cloud_def/aws_cloud_node.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/instance_files_mgr/instance_files_manager.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/util/safe_write.h"
#include "worksheet/ext_svc_tab_request.h"

using namespace tavrixcore;

CloudWorkerPages::CloudWorkerPages(QWidget* parent, QObject* job_owner)
    : _parent(parent), _job_owner(job_owner), _alert_box(std::make_unique<MsgBox>(parent)) {}

CloudWorkerPages::~CloudWorkerPages() = default;

// Jobs belong to the parent widget while there is one, otherwise to the job owner given at
// construction.
QObject* CloudWorkerPages::_job_parent() const { return _parent ? static_cast<QObject*>(_parent.data()) : _job_owner; }

void CloudWorkerPages::notebook_node(const NodePtr& node) {
  on_open_ext_svc_web_page(*session_state_glbl().signal_hub, QStringLiteral("jupyter_lab"),
                           node->name() + QStringLiteral(" notebook"), nullptr, node, std::nullopt, std::nullopt,
                           QStringLiteral("jupyter notebook on ") + node->name());
}

void CloudWorkerPages::mlflow_node(const NodePtr& node) {
  on_open_ext_svc_web_page(*session_state_glbl().signal_hub, QStringLiteral("mlflow"),
                           node->name() + QStringLiteral(" MLflow"), nullptr, node, std::nullopt, std::nullopt,
                           QStringLiteral("MLflow UI on ") + node->name());
}

// Gives the terminal programs to try for the current system, each with its arguments. An unknown
// system yields an empty list, which ssh_node turns into an error.
QList<CloudWorkerPages::TerminalCommand> CloudWorkerPages::ssh_terminal_commands(const QString& file_path) {
  if (OSHelper::is_windows())
    return {{QStringLiteral("cmd.exe"),
             {QStringLiteral("/c"), QStringLiteral("start"), QString(), QStringLiteral("cmd"), QStringLiteral("/k"),
              file_path}}};
  if (OSHelper::is_mac())
    return {{QStringLiteral("open"), {QStringLiteral("-a"), QStringLiteral("Terminal"), file_path}}};
  // Bash receives the file path as $0, so the command string runs the connection file and the path
  // needs no quoting inside it. The trailing "exec bash" then replaces the finished script with a
  // shell, which keeps the window open after the ssh session ends or fails, so its messages stay
  // readable.
  if (OSHelper::is_linux())
    return TerminalLaunch::linux_terminals(
        {QStringLiteral("bash"), QStringLiteral("-c"), QStringLiteral("\"$0\"; exec bash"), file_path});
  return {};
}

void CloudWorkerPages::ssh_node(const NodePtr& node) {
  const bool local_container = static_cast<bool>(std::dynamic_pointer_cast<LocalTestCloudNode>(node));
  const bool aws = static_cast<bool>(std::dynamic_pointer_cast<AWSCloudNode>(node));
  // Workers that are neither local containers nor AWS get no connection file: their terminal is
  // reached through the Jupyter page, so the worker must be ready first. The other two kinds go on
  // without a ready check.
  if (!local_container && !aws) {
    if (!node->ready()) {
      _alert_box->information(QStringLiteral("Please select a running Cloud Worker to use ssh connection"));
      return;
    }
    notebook_node(node);
    if (app_prefs_glbl().confirmation_settings__remind_how_k8s_terminal_works()) {
      _alert_box->information(QStringLiteral("Please open the terminal using the Jupyter Launcher.\n\nThe terminal "
                                             "button is located at lower left."),
                              {}, {}, QStringLiteral("Do not remind again"));
      // The reply is that of the box just shown; when it is positive the setting is switched off,
      // and later calls open the notebook without the reminder.
      if (_alert_box->additional_question_reply())
        app_prefs_glbl().set_confirmation_settings__remind_how_k8s_terminal_works(false);
    }
    return;
  }
  const QString path =
      InstanceFilesManager().save_ssh_connection_file(node->uuid(), node->dns_address(), local_container);
  const QList<TerminalCommand> commands = ssh_terminal_commands(path);
  if (commands.isEmpty()) throw NotSupportedError(QStringLiteral("Don't know how to open ssh terminal for your OS"));
  // Outside Windows the terminal executes the file itself, so the owner needs execute and read
  // rights; they are added to the permissions already set.
  if (!OSHelper::is_windows())
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
  const TerminalLaunch::Outcome started = TerminalLaunch::start_first(commands);
  if (!started.started) {
    // The message names the programs tried and the connection file, so the user can still run that
    // file by hand.
    notifier_glbl().popup_error(QStringLiteral("Could not open a terminal for Cloud Worker ") + node->name(),
                                QStringLiteral("No terminal program could be started. ") + started.tried_text() +
                                    QStringLiteral("\nConnection file: ") + QDir::toNativeSeparators(path),
                                {}, {}, true);
    return;
  }
  notifier_glbl().show_status_bar(QStringLiteral("Opening terminal for Cloud Worker ") + node->name());
}

void CloudWorkerPages::get_node_logs(const NodePtr& node) {
  // The flag is tested and set without a lock, so this belongs on the thread that also runs the
  // finish handler.
  if (loading_node_logs) {
    _alert_box->information(QStringLiteral("Already loading Cloud Worker logs, please retry again soon."));
    return;
  }
  notifier_glbl().show_status_bar(QStringLiteral("Loading logs of ") + node->name());
  auto* job =
      new NodeLogsThread(_job_parent(), node, {}, QStringLiteral("Could not complete loading Cloud Worker logs"));
  // Set only once the job exists: if creating it throws, the flag stays false and later requests
  // aren't refused.
  loading_node_logs = true;
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_node_log_finished(t); });
}

void CloudWorkerPages::_on_node_log_finished(TVXThread* thread) {
  // The cast holds because get_node_logs, which passes this handler, starts it with a
  // NodeLogsThread.
  auto* job = static_cast<NodeLogsThread*>(thread);
  // Cleared before the result is looked at, so a failed load can be retried, and another log can
  // be requested while the dialog is open.
  loading_node_logs = false;
  notifier_glbl().notify_thread_result(job);
  if (!job->success()) return;
  ActivityLogDialog dialog(_parent.data(), job->node_logs.value_or(QString()), QStringLiteral("Cloud Worker Log"));
  // Saving needs both an accepted dialog and its save button; otherwise the log is dropped with
  // the job.
  if (dialog.exec() != QDialog::Accepted || !dialog.save_clicked) return;
  QFileDialog file_dialog(nullptr);
  file_dialog.setAcceptMode(QFileDialog::AcceptSave);
  file_dialog.setNameFilter(QStringLiteral("Log File (*.log)"));
  if (file_dialog.exec() != QDialog::Accepted) return;
  for (const QString& path : file_dialog.selectedFiles()) {
    const QString problem = tavrixcore::SafeWrite::try_write_file(path, job->node_logs.value_or(QString()).toUtf8());
    if (!problem.isEmpty()) {
      notifier_glbl().popup_error(problem, {}, {}, {}, true);
      // A failed write is reported for that path alone, and the loop goes on to the next selected
      // one.
      continue;
    }
    // The log is already on disk here, so a failure to open it is ignored and the saved path is
    // still shown.
    try {
      OSHelper::open_file(path);
    } catch (...) {
    }
    _alert_box->information(QStringLiteral("Cloud Worker log saved to ") + path + QStringLiteral("\n\nOpening file."));
  }
}
