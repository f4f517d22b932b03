#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

#include "tavrixcore/cloud_def/node_state.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// What a launch asks for. The node's folder is <nodes_root>/<instance_id>/ with node.json (0600), home/ and logs/.
struct SimLaunchSpec {
  QString nodes_root;
  QString instance_id_prefix = QStringLiteral("i-");
  QString name;
  QString region_key;
  QString instance_type;
  double cpu_cores = 2;
  double memory_gb = 4;
  double local_ssd_gb = 0;
  QString template_id;
  QString version;
  qint64 disk_size_gb = 0;
  int auto_shut_down_minutes = 0;
  QString startup_script;
  QMap<QString, QByteArray> home_settings_files;  // written into home/.tavrix/ (0600)
  QJsonObject extras;                             // kind-specific fields kept in node.json
};

// A simulated node as its files and its daemon show it now.
struct SimNodeStatus {
  QString dir;
  QString instance_id, uuid, name, region_key, instance_type, template_id, version;
  double cpu_cores = 0, memory_gb = 0;
  NodeState state = NodeState::PENDING;
  bool ready = false;
  qint64 pid = 0;
  int ws_port = 0;
  int page_port = 0;
  QDateTime created;
  qint64 disk_size_gb = 0;
  int auto_shut_down_minutes = 0;
  QJsonObject record;  // node.json as stored (holds the token: never log or show it)

  QString home() const { return dir + QStringLiteral("/home"); }
  QString token() const { return record.value(QStringLiteral("token")).toString(); }
  // ws://127.0.0.1:<port><path>
  QUrl ws_url(const QString& path) const;
};

// Starts, stops and watches tavrix-sim node daemons. Each daemon runs in a process group of its own with its
// worker processes; it is ended by its recorded pid (never by name), and a recorded pid that is no longer that
// daemon means the node is stopped. Calls start processes or wait: background jobs only.
class SimNodeLauncher {
 public:
  static constexpr int READY_LIMIT_MS = 120000;

  // Creates the record (PENDING) and starts the daemon; returns at once. A type listed in faults.json
  // "capacity_not_available" ends in CAPACITY_NOT_AVAILABLE without a daemon.
  static std::pair<SimNodeStatus, OPResult> launch(const SimLaunchSpec& spec);
  static SimNodeStatus status(const QString& node_dir);
  // Every node under nodes_root; terminated records older than an hour are removed.
  static QList<SimNodeStatus> list(const QString& nodes_root);
  // Starts a stopped node; reboot = true restarts a running daemon.
  static OPResult start(const QString& node_dir, bool reboot);
  static OPResult stop(const QString& node_dir);
  // Stops the daemon, deletes the home; the record stays (TERMINATED) for an hour.
  static OPResult terminate(const QString& node_dir);
  // Polls until ready (true), a final state or the limit (false).
  static bool wait_until_ready(const QString& node_dir, int limit_ms = READY_LIMIT_MS);

  // True when pid is a live tavrix-sim daemon of this node folder.
  static bool is_daemon(qint64 pid, const QString& node_dir);
  // False when the record names the application process that started the daemon and that process has ended
  // (its pid gone, or taken by a process started later). A record without an owner counts as owned.
  static bool owner_alive(const QJsonObject& record);
  // Daemons under nodes_root still running after their owner ended: stopped (a normal quit would have stopped
  // them), or with keep taken over by this process and left running. Logged; returns their names.
  static QStringList handle_left_running(const QString& nodes_root, bool keep);
  // Stops every daemon recorded under root (the test fixture and the application's exit).
  static void stop_all_under(const QString& root);
  // Daemons started by this process (most recent last).
  static QList<qint64> started_pids();
  // Records this application as a user of the node's daemon (a connection to it): the daemon outlives the quit of
  // the application that started it while this one lives.
  static void note_user(const QString& node_dir);
  // The file listing the applications that use the node of node_dir (AppUsers); its daemon watches it.
  static QString users_path(const QString& node_dir);
  // Stops the daemons this process started, took over or used, unless another living application on this home
  // uses them; connected to application exit unless sim__keep_nodes_running.
  static void stop_started();
  // A quit that keeps the nodes running: this application stops using them, and they stay for the next start.
  static void leave_running();

 private:
  static OPResult spawn(const QString& node_dir);
  static void kill_daemon(const QString& node_dir, qint64 pid);
};

}  // namespace tavrixcore
