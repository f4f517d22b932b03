#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "foundation/terminal_launch.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"

class MsgBox;
class TVXThread;

// What a user opens on one Cloud Worker: its Jupyter Lab and MLflow pages, a terminal on it, and its log.
class CloudWorkerPages {
 public:
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;

  // parent: the Qt parent of the boxes and jobs; job_owner owns the jobs while there is no parent.
  CloudWorkerPages(QWidget* parent, QObject* job_owner);
  ~CloudWorkerPages();
  CloudWorkerPages(const CloudWorkerPages&) = delete;
  CloudWorkerPages& operator=(const CloudWorkerPages&) = delete;

  bool loading_node_logs = false;

  void notebook_node(const NodePtr& node);
  void mlflow_node(const NodePtr& node);
  // Service workers open Jupyter Lab (its launcher has the terminal); others run their connection file in a
  // new terminal window. A terminal that cannot start is reported.
  void ssh_node(const NodePtr& node);
  using TerminalCommand = TerminalLaunch::Command;
  // The terminal commands for this system in the order they are tried, the file as one argument; none where no
  // terminal is known.
  static QList<TerminalCommand> ssh_terminal_commands(const QString& file_path);
  // One load at a time; the log is shown, and saved when the user asks.
  void get_node_logs(const NodePtr& node);

 private:
  void _on_node_log_finished(TVXThread* thread);
  QObject* _job_parent() const;

  QPointer<QWidget> _parent;
  QObject* _job_owner;
  std::unique_ptr<MsgBox> _alert_box;
  ThreadManager _thread_manager;
};
