#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocketServer>
#include <functional>

#include "tavrixcore/api_manager/wire_codec.h"

class QWebSocket;

namespace tavrixsim {

// The service of one simulated Cloud Worker: HTTP /health, the WebSocket control channel "/node" and one
// relay "/w/<id>" per worker process, all on 127.0.0.1 and all behind the node's token.
class NodeDaemon : public QObject {
 public:
  NodeDaemon(QString home, QString state_path);
  ~NodeDaemon() override;
  bool start();

  using ControlHandler = std::function<void(NodeDaemon&, QWebSocket*, const tavrixcore::WireEnvelope&)>;

 private:
  struct Worker {
    int id = 0;
    QString uuid;
    QProcess* proc = nullptr;
    qint64 pid = 0;
    tavrixcore::wire::StreamDeframer deframer;
    QWebSocket* sock = nullptr;
    int requests = 0;
    // The application that asked for the process (0: nobody's own, or the one started ahead, until handed out).
    qint64 owner_pid = 0, owner_start = 0;
  };

  void begin_service();
  void become_ready();
  void ready_once_imported();
  // The node's record says it stopped once the daemon ends on its own (idle, or every user ended).
  void record_stopped();
  void set_runtime(const QString& state, bool ready);
  void route(QTcpSocket* sock);
  void accepted();
  void on_control(QWebSocket* sock, const QByteArray& message);
  // The handler of each control request type.
  static const QHash<QString, ControlHandler>& control_handlers();
  void on_kill_worker(QWebSocket* sock, const tavrixcore::WireEnvelope& req);
  void on_worker_message(int worker_id, const QByteArray& message);
  void send(QWebSocket* sock, const tavrixcore::WireEnvelope& env);
  tavrixcore::WireEnvelope create_worker(qint64 id, const QJsonObject& body);
  // A worker process started and watched, not yet anybody's; nullptr when it could not start.
  Worker* start_worker_process();
  // Kills the process of a worker (and what it started) and frees it.
  void end_process(Worker* w);
  // Starts the worker process kept ahead when the service is up, none waits and one more fits.
  void keep_spare();
  void end_spare(const QString& why);
  // Ends the worker processes whose application has ended.
  void end_orphans();
  tavrixcore::WireEnvelope kill_worker(qint64 id, const QJsonObject& body);
  tavrixcore::WireEnvelope view_logs(qint64 id, const QJsonObject& body);
  tavrixcore::WireEnvelope node_stat(qint64 id);
  tavrixcore::WireEnvelope restart_service(qint64 id, const QJsonObject& body);
  tavrixcore::WireEnvelope upload_file(const tavrixcore::WireEnvelope& req);
  void replicate_to(QWebSocket* sock, qint64 id, const QJsonObject& body);
  tavrixcore::WireEnvelope start_service(qint64 id, const QJsonObject& body);
  void serve_page(const QString& svc_name, QTcpSocket* sock);
  // A notebook request, its head rewritten, to the notebook server (started first when needed).
  void forward_to_notebook(QTcpSocket* sock, const QUrl& url, bool has_bearer, bool bearer_ok, bool authed,
                           const QString& notebook);
  // The page of a home folder or file (or the experiment page) when no notebook server is installed.
  void serve_files_page(const QString& svc_name, QTcpSocket* sock, const QUrl& url);
  // The notebook server of this worker's home, when installed: started on the first notebook request.
  static QString notebook_exe();
  bool start_notebook(const QString& exe, QString* why);
  void stop_notebook();
  void proxy_to_notebook(QTcpSocket* sock, const QByteArray& head, int attempt);
  void end_worker(int worker_id, const QString& why);
  int max_workers() const;
  void log(const QString& line);
  // A worker token of the hosted service for this node (signature, expiry, node id).
  bool worker_token_ok(const QByteArray& token);
  void check_idle();
  // Ends every worker process (and the builds they run) and the notebook server, then the service.
  void stop_everything(const QString& why);

  QString home_, state_path_, node_dir_;
  QJsonObject record_;
  QByteArray token_;
  QTcpServer server_;
  QWebSocketServer wss_{QStringLiteral("tavrix-node"), QWebSocketServer::NonSecureMode};
  QMap<int, Worker*> workers_;
  Worker* spare_ = nullptr;    // started ahead, its packages importing: the next request's process
  QElapsedTimer spare_ended_;  // since the last one ended by itself
  bool script_done_ = false;   // the start-up script has run (or there is none)
  int next_worker_id_ = 1;
  bool ready_ = false;
  QString runtime_state_;
  QFile log_;
  QMap<QString, QTcpServer*> page_servers_;  // service name -> its page server
  QByteArray page_token_;
  QElapsedTimer idle_;
  QElapsedTimer users_gone_;    // since every application using the node was found ended
  QProcess* script_ = nullptr;  // the start-up script while it runs
  QProcess* notebook_ = nullptr;
  quint16 notebook_port_ = 0;
  QElapsedTimer notebook_started_;
  QByteArray notebook_err_;
};

}  // namespace tavrixsim
