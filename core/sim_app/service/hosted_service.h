#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class QHttpServerResponder;

namespace tavrixsim {

// One request as the handlers see it.
struct ServiceReq {
  QByteArray method;
  QString path;
  QStringList seg;  // path segments, decoded
  QUrlQuery query;
  QByteArray body;
  QJsonObject json;
  bool json_ok = false;
  QByteArray bearer;
  QByteArray session;  // tvx_session cookie
  QByteArray host;     // Host header
  QByteArray header(const QByteArray& name) const;
  QList<QPair<QByteArray, QByteArray>> headers;
};

struct ServiceReply {
  int status = 200;
  QByteArray body;
  QByteArray content_type = "application/json";
  QList<QPair<QByteArray, QByteArray>> headers;
};

// tavrix-sim service --port P: the simulated Kubernetes-hosted service (HTTP/JSON on 127.0.0.1). State in
// SimEnv::root()/service (or service-<port>); every answer is decided on the server's thread except slow
// Cloud Worker operations, which run on their own thread and answer when done.
class HostedService : public QAbstractHttpServer {
  Q_OBJECT
 public:
  explicit HostedService(int port);
  ~HostedService() override;
  // Binds 127.0.0.1:port and writes service.json; false (with a line on standard error) when it cannot.
  bool start();

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  using Slow = std::function<ServiceReply()>;

  // plumbing (hosted_service.cpp)
  ServiceReply route(const ServiceReq& r, Slow* slow);
  static ServiceReply json_reply(const QJsonObject& o, int status = 200);
  static ServiceReply error(int status, const QString& code, const QString& message);
  static ServiceReply message(const QString& text);
  ServiceReply page(const QString& title, const QString& html_body, int status = 200) const;
  void write(QHttpServerResponder& responder, const ServiceReply& reply) const;
  void log(const QString& text) const;
  QString dir() const { return dir_; }
  QString own_url() const;
  bool host_refused() const;  // faults.json "unauthorized_hosts" names this service
  qint64 ttl(const QString& key, qint64 fallback) const;
  static QString hash(const QString& secret);
  static qint64 now_s();

  // users and sessions (service_auth.cpp)
  ServiceReply auth_login(const ServiceReq& r);
  ServiceReply auth_refresh(const ServiceReq& r);
  ServiceReply auth_change_password(const ServiceReq& r);
  ServiceReply auth_reset_password(const ServiceReq& r);
  QJsonObject tokens_for(const QString& email);
  // The signed-in e-mail of the request (bearer access token; allow_cookie: or the session cookie).
  std::optional<QString> user_email(const ServiceReq& r, bool allow_cookie = false) const;
  QString user_name(const QString& email) const;
  std::optional<QJsonObject> find_user(const QString& email) const;
  void save_users();
  QString new_user_name(const QString& email) const;
  static QJsonObject password_record(const QString& password);
  static bool password_matches(const QJsonObject& user, const QString& password);
  ServiceReply console_cluster(const QString& email);
  ServiceReply console_session(const QString& email);
  ServiceReply login_page(const ServiceReq& r);
  ServiceReply home_page(const ServiceReq& r);

  // workers and connections (service_workers.cpp)
  ServiceReply workers(const ServiceReq& r, const QString& email, Slow* slow);
  // POST /api/nodes: a new Cloud Worker of the user's.
  ServiceReply launch_worker(const ServiceReq& r, const QString& user, const QString& root, Slow* slow);
  // /api/nodes/<id>[/op] of one of the user's Cloud Workers, and its POST operations.
  ServiceReply node_request(const ServiceReq& r, const QString& user, const QString& root, Slow* slow);
  ServiceReply node_operation(const ServiceReq& r, const QString& op, const QString& user, const QString& root,
                              const QString& node_dir, Slow* slow);
  ServiceReply connections(const ServiceReq& r, const QString& email);
  // The connections every user has: the models, the workflow service and the experiment service.
  QJsonArray built_in_connections(const QString& user) const;
  QString nodes_root() const { return dir_ + QStringLiteral("/nodes"); }
  QJsonObject node_json(const QString& node_dir) const;
  void resume_nodes();

  // model registry and hosting (service_models.cpp)
  ServiceReply registry(const ServiceReq& r, const QString& email);
  ServiceReply add_version(const ServiceReq& r, const QString& user, const QString& prefix, QJsonObject& reg,
                           qsizetype at);
  ServiceReply model_token(const ServiceReq& r, const QString& user, const QString& prefix, qint64 id);
  ServiceReply publish_version(const ServiceReq& r, const QString& user, QJsonObject& reg);
  // DELETE of an unpublished version, or of a model none of whose versions is published: a failed deploy's.
  ServiceReply remove_unpublished(const ServiceReq& r, const QString& user, QJsonObject& reg);
  ServiceReply models_request(const ServiceReq& r, const QString& user, QJsonObject& reg);
  ServiceReply hosting(const ServiceReq& r, Slow* slow);
  QJsonObject model_grant(const QByteArray& bearer) const;
  ServiceReply store_model_file(const ServiceReq& r, const QJsonObject& grant, const QStringList& rest,
                                const QString& vdir, const QString& version_path);
  ServiceReply predict(const ServiceReq& r, const QString& vdir, Slow* slow);
  QJsonObject load_registry() const;
  void save_registry(const QJsonObject& reg) const;
  QJsonObject model_meta_json(const QJsonObject& model, const QString& user) const;
  bool can_write_prefix(const QString& prefix, const QString& user) const;
  bool can_read_prefix(const QString& prefix, const QString& user) const;

  // workflows, experiments, GPT (service_flows.cpp)
  ServiceReply workflows(const ServiceReq& r, const QString& email);
  ServiceReply experiments(const ServiceReq& r, const QString& email);
  ServiceReply experiment_runs(const ServiceReq& r);
  ServiceReply gpt(const ServiceReq& r);
  ServiceReply airflow_page(const ServiceReq& r, const QString& email);
  ServiceReply mlflow_page(const ServiceReq& r, const QString& email);

  int port_;
  QString dir_;
  QJsonObject settings_;  // service.json
  QByteArray signing_key_;
  QString instance_id_;  // random at every start; in service.json and the health answer
  QJsonObject users_;    // users.json
  struct Grant {
    QString email;
    qint64 expires = 0;
  };
  QHash<QString, Grant> access_;    // hashed access token -> grant
  QHash<QString, Grant> sessions_;  // hashed session cookie -> grant
  std::atomic<bool> stopping_{false};
  std::thread resume_thread_;  // resumes the workers stopped at the last exit
};

}  // namespace tavrixsim
