// Cloud Workers run by the simulated service, their worker tokens, and the users' defined connections.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

#include "hosted_service.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_k8s/k8s_node_record.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/sim/worker_token.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

QJsonObject type_json(const CloudInstanceTypeDef& t) {
  return QJsonObject{{"instance_type", t.instance_type},
                     {"default", t.default_},
                     {"cpu_cores", t.cpu_cores},
                     {"memory_gb", t.memory_gb},
                     {"gpu_cores", t.gpu_cores},
                     {"cloud", t.cloud},
                     {"power", t.power},
                     {"local_ssd", t.local_ssd},
                     {"network", t.network},
                     {"development_only", t.development_only}};
}

QJsonObject template_json(const InstanceTemplate& t) {
  return QJsonObject{{"instance_template_id", t.instance_template_id},
                     {"order", t.order ? QJsonValue(*t.order) : QJsonValue(QJsonValue::Null)},
                     {"min_app_version", t.min_app_version},
                     {"rec_app_version", t.rec_app_version},
                     {"is_gpu", t.is_gpu},
                     {"version", t.version},
                     {"startup_script", t.startup_script},
                     {"created_date", t.created_date.toString(Qt::ISODate)},
                     {"friendly_name", t.friendly_name},
                     {"extension", t.extension}};
}

QList<CloudInstanceTypeDef> k8s_types() {
  QList<CloudInstanceTypeDef> out;
  for (const CloudInstanceTypeDef& t : CloudInstances::all())
    if (t.cloud == QLatin1String("k8s")) out << t;
  return out;
}

QString owner_of(const SimNodeStatus& st) { return st.record.value("extras").toObject().value("owner").toString(); }

bool copy_tree(const QString& from, const QString& to) {
  bool ok = true;
  QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    if (QFileInfo(src).isSymLink()) continue;
    const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
    QDir().mkpath(QFileInfo(dst).path());
    QFile::remove(dst);
    ok = QFile::copy(src, dst) && ok;
  }
  return ok;
}

}  // namespace

QJsonObject HostedService::node_json(const QString& node_dir) const {
  const SimNodeStatus st = SimNodeLauncher::status(node_dir);
  K8sNodeRecord r;
  r.instance_id = st.instance_id;
  r.uuid = st.uuid;
  r.name = st.name;
  r.instance_type = st.instance_type;
  r.template_id = st.template_id;
  r.version = st.version;
  r.state = st.state;
  r.ready = st.ready;
  r.owner = owner_of(st);
  r.created = st.created;
  r.disk_size_gb = st.disk_size_gb;
  r.auto_shut_down_minutes = st.auto_shut_down_minutes;
  r.host = QStringLiteral("127.0.0.1");
  r.ws_port = st.ws_port;
  return r.to_json();
}

void HostedService::resume_nodes() {
  for (const SimNodeStatus& st : SimNodeLauncher::list(nodes_root()))
    if (st.state == NodeState::STOPPED && !stopping_) {
      const OPResult r = SimNodeLauncher::start(st.dir, false);
      QMetaObject::invokeMethod(
          this,
          [this, id = st.instance_id, ok = r.success, msg = r.msg] {
            log(QStringLiteral("Resuming %1: %2").arg(id, ok ? QStringLiteral("started") : msg));
          },
          Qt::QueuedConnection);
    }
}

ServiceReply HostedService::workers(const ServiceReq& r, const QString& email, Slow* slow) {
  const QString area = r.seg.value(1);
  const QString user = user_name(email);
  if (area == QLatin1String("instance_types")) {
    QJsonArray a;
    for (const CloudInstanceTypeDef& t : k8s_types()) a.append(type_json(t));
    return json_reply(QJsonObject{{"instance_types", a}});
  }
  if (area == QLatin1String("instance_templates")) {
    QJsonArray a;
    for (const InstanceTemplate& t : InstanceTemplate::catalogue()) a.append(template_json(t));
    return json_reply(QJsonObject{{"instance_templates", a}});
  }
  const QString root = nodes_root();
  if (r.seg.size() == 2) {
    if (r.method == "GET") {
      *slow = [this, root, user] {
        QJsonArray a;
        for (const SimNodeStatus& st : SimNodeLauncher::list(root))
          if (owner_of(st) == user) a.append(node_json(st.dir));
        return json_reply(QJsonObject{{"nodes", a}});
      };
      return {};
    }
    if (r.method != "POST") return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use GET or POST"));
    return launch_worker(r, user, root, slow);
  }
  return node_request(r, user, root, slow);
}

ServiceReply HostedService::launch_worker(const ServiceReq& r, const QString& user, const QString& root, Slow* slow) {
  const QJsonObject j = r.json;
  const QString type = j.value("instance_type").toString();
  CloudInstanceTypeDef def;
  bool known = false;
  for (const CloudInstanceTypeDef& t : k8s_types())
    if (t.instance_type == type) {
      def = t;
      known = true;
    }
  if (!known) return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("Unknown worker size: %1").arg(type));
  const QString template_id = j.value("template_id").toString();
  std::optional<InstanceTemplate> tmpl;
  for (const InstanceTemplate& t : InstanceTemplate::catalogue())
    if (t.instance_template_id == template_id) tmpl = t;
  if (!tmpl)
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("Unknown worker image: %1").arg(template_id));
  const QString name = j.value("name").toString().trimmed().left(80);
  const QJsonObject params = j.value("additional_params").toObject();
  SimLaunchSpec spec;
  spec.nodes_root = root;
  spec.instance_id_prefix = QStringLiteral("k8s-");
  spec.name = name;
  spec.region_key = QStringLiteral("k8s:") + own_url();
  spec.instance_type = def.instance_type;
  spec.cpu_cores = def.cpu_cores;
  spec.memory_gb = def.memory_gb;
  spec.local_ssd_gb = def.local_ssd;
  spec.template_id = tmpl->instance_template_id;
  spec.version = tmpl->version;
  spec.disk_size_gb = qMax<qint64>(0, j.value("disk_size_gb").toInteger());
  spec.auto_shut_down_minutes = qMax(0, params.value("auto_shut_down_minutes").toInt());
  spec.startup_script = params.value("startup_script").toString(tmpl->startup_script);
  const QJsonObject files = j.value("home_settings_files").toObject();
  for (auto it = files.begin(); it != files.end(); ++it)
    spec.home_settings_files.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
  const QString run_token = SimEnv::new_token();
  spec.extras = QJsonObject{{"owner", user}, {"run_token_hash", hash(run_token)}};
  const QByteArray key = signing_key_;
  const QString host = own_url();
  *slow = [this, spec, key, run_token, host]() mutable {
    // The instance id comes from the launcher: the node key is added to the record afterwards (the daemon
    // reads it from node.json when it checks a token).
    auto [st, res] = SimNodeLauncher::launch(spec);
    if (st.instance_id.isEmpty()) return error(500, QStringLiteral("INTERNAL"), res.msg);
    const QString record_path = st.dir + QStringLiteral("/node.json");
    QJsonObject rec = SimEnv::read_json(record_path);
    QJsonObject extras = rec.value("extras").toObject();
    extras.insert("worker_token_key", QString::fromLatin1(WorkerToken::node_key(key, st.instance_id).toHex()));
    rec.insert("extras", extras);
    SimEnv::write_json_private(record_path, rec);
    SimEnv::write_json_private(
        st.dir + QStringLiteral("/home/.tavrix/service_node.json"),
        QJsonObject{{"host_url", host}, {"instance_id", st.instance_id}, {"node_service_token", run_token}});
    if (!res.success && st.state != NodeState::CAPACITY_NOT_AVAILABLE)
      return error(500, QStringLiteral("INTERNAL"), res.msg);
    if (st.state == NodeState::CAPACITY_NOT_AVAILABLE)
      return error(409, QStringLiteral("CAPACITY_NOT_AVAILABLE"), res.msg);
    return json_reply(QJsonObject{{"node", node_json(st.dir)}});
  };
  return {};
}

// /api/nodes/<id>[/op]
ServiceReply HostedService::node_request(const ServiceReq& r, const QString& user, const QString& root, Slow* slow) {
  const QString id = r.seg.value(2);
  if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')) ||
      id.contains(QLatin1String("..")))
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Unknown Cloud Worker"));
  const QString node_dir = root + QLatin1Char('/') + id;
  const QJsonObject rec = SimEnv::read_json(node_dir + QStringLiteral("/node.json"));
  if (rec.isEmpty()) return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Unknown Cloud Worker %1").arg(id));
  if (rec.value("extras").toObject().value("owner").toString() != user)
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("The Cloud Worker %1 is not yours").arg(id));
  const QString op = r.seg.value(3);
  if (op.isEmpty() && r.method == "GET") {
    *slow = [this, node_dir] { return json_reply(QJsonObject{{"node", node_json(node_dir)}}); };
    return {};
  }
  if (op == QLatin1String("token") && r.method == "GET") {
    const QByteArray key =
        QByteArray::fromHex(rec.value("extras").toObject().value("worker_token_key").toString().toLatin1());
    if (key.isEmpty()) return error(409, QStringLiteral("BUSY"), QStringLiteral("The Cloud Worker is still starting"));
    const qint64 life = ttl("worker_token_ttl_s", 900);
    const QDateTime exp = SimClock::now_utc().addSecs(life);
    return json_reply(QJsonObject{{"token", WorkerToken::sign(key, user, id, exp)},
                                  {"expires_at", exp.toString(Qt::ISODate)},
                                  {"expires_in", life}});
  }
  if (op == QLatin1String("logs") && r.method == "GET") {
    const int wid = r.query.queryItemValue(QStringLiteral("worker_id")).toInt();
    QFile f(wid > 0 ? node_dir + QStringLiteral("/logs/worker_%1.log").arg(wid)
                    : node_dir + QStringLiteral("/logs/node.log"));
    if (!f.open(QIODevice::ReadOnly))
      return error(404, QStringLiteral("NOT_FOUND"),
                   QStringLiteral("No log for %1").arg(wid > 0 ? QStringLiteral("worker process %1").arg(wid) : id));
    if (f.size() > 4 * 1024 * 1024) f.seek(f.size() - 4 * 1024 * 1024);
    return json_reply(
        QJsonObject{{"log", QString::fromUtf8(f.readAll()).replace(QLatin1String("\\n"), QLatin1String("\n"))}});
  }
  if (r.method != "POST") return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
  return node_operation(r, op, user, root, node_dir, slow);
}

ServiceReply HostedService::node_operation(const ServiceReq& r, const QString& op, const QString& user,
                                           const QString& root, const QString& node_dir, Slow* slow) {
  if (op == QLatin1String("start") || op == QLatin1String("reboot") || op == QLatin1String("reset")) {
    const bool restart = op != QLatin1String("start");
    *slow = [node_dir, restart, op] {
      const OPResult res = SimNodeLauncher::start(node_dir, restart);
      if (!res.success)
        return error(res.error_code == OPResultErrorCode::NOT_FOUND ? 404 : 400, to_string(res.error_code), res.msg);
      return message(op == QLatin1String("reset") ? QStringLiteral("The worker service was restarted") : res.msg);
    };
    return {};
  }
  if (op == QLatin1String("terminate")) {
    *slow = [node_dir] {
      const OPResult res = SimNodeLauncher::terminate(node_dir);
      if (!res.success) return error(400, to_string(res.error_code), res.msg);
      return message(res.msg.isEmpty() ? QStringLiteral("Terminated") : res.msg);
    };
    return {};
  }
  if (op == QLatin1String("replicate")) {
    const QString target = r.json.value("target_instance_id").toString();
    const QString target_dir = root + QLatin1Char('/') + target;
    const QJsonObject trec = SimEnv::read_json(target_dir + QStringLiteral("/node.json"));
    if (target.isEmpty() || target.contains(QLatin1Char('/')) || target.contains(QLatin1String("..")) || trec.isEmpty())
      return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Unknown Cloud Worker %1").arg(target));
    if (trec.value("extras").toObject().value("owner").toString() != user)
      return error(403, QStringLiteral("ACCESS_DENIED"),
                   QStringLiteral("The Cloud Worker %1 is not yours").arg(target));
    *slow = [node_dir, target_dir] {
      if (SimNodeLauncher::status(node_dir).state != NodeState::RUNNING ||
          SimNodeLauncher::status(target_dir).state != NodeState::RUNNING)
        return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("Both Cloud Workers must be running"));
      if (!copy_tree(node_dir + QStringLiteral("/home"), target_dir + QStringLiteral("/home")))
        return error(500, QStringLiteral("INTERNAL"), QStringLiteral("Some files could not be copied"));
      return message(QStringLiteral("Replicated"));
    };
    return {};
  }
  return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
}

namespace {

// A stored connection as the user sees it: its configuration with the secrets in clear.
QJsonObject clear_connection(const QJsonObject& rec) {
  QJsonObject out = rec;
  const QJsonObject conf = rec.value("conn_conf").toObject();
  if (!conf.isEmpty()) {
    try {
      if (auto c = ConnConfFactory::from_json(conf, rec.value("name").toString()))
        out.insert("conn_conf", c->to_json_clear());
    } catch (const std::exception&) {
      out.insert("conn_conf", QJsonObject());
    }
  }
  return out;
}

// The record stored for a connection the user sends (its configuration in the stored form); *err when it is
// not valid.
QJsonObject stored_connection(const QJsonObject& in, QString* err) {
  QJsonObject rec{
      {"uuid", in.value("uuid")},
      {"name", in.value("name").toString().trimmed()},
      {"tree_path", in.value("tree_path").isString() ? in.value("tree_path") : QJsonValue(QJsonValue::Null)},
      {"can_write", in.value("can_write").toBool(true)},
      {"editable", true},
      {"kind", "data"},
      {"url", QString()}};
  try {
    auto c = ConnConfFactory::from_json(in.value("conn_conf").toObject());
    if (!c) {
      *err = QStringLiteral("The connection has no valid configuration");
      return {};
    }
    rec.insert("conn_conf", c->to_json());
  } catch (const std::exception& e) {
    *err = QStringLiteral("The connection configuration is not valid: %1").arg(QString::fromUtf8(e.what()));
    return {};
  }
  return rec;
}

}  // namespace

QJsonArray HostedService::built_in_connections(const QString& user) const {
  QJsonArray a;
  a.append(QJsonObject{{"uuid", "models"},
                       {"name", "Models"},
                       {"kind", "model"},
                       {"editable", false},
                       {"can_write", true},
                       {"url", QString()},
                       {"tree_path", QJsonValue::Null}});
  a.append(QJsonObject{{"uuid", "workflow-wf-default"},
                       {"name", "Workflow Service"},
                       {"kind", "workflow"},
                       {"editable", false},
                       {"can_write", true},
                       {"tree_path", QJsonValue::Null},
                       {"url", own_url() + QStringLiteral("/airflow/wf-default/home?search=") + user}});
  a.append(QJsonObject{{"uuid", "experiment-exp-default"},
                       {"name", "Experiment Service"},
                       {"kind", "experiment"},
                       {"editable", false},
                       {"can_write", true},
                       {"tree_path", QJsonValue::Null},
                       {"url", own_url() + QStringLiteral("/mlflow/exp-default/")}});
  return a;
}

ServiceReply HostedService::connections(const ServiceReq& r, const QString& email) {
  const QString user = user_name(email);
  const QString path = dir_ + QStringLiteral("/connections/") + user + QStringLiteral(".json");
  QJsonArray stored = SimEnv::read_json(path).value("connections").toArray();
  const QString id = r.seg.value(2);
  auto find = [&](const QString& uuid) -> qsizetype {
    for (qsizetype i = 0; i < stored.size(); ++i)
      if (stored[i].toObject().value("uuid").toString() == uuid) return i;
    return -1;
  };
  auto save = [&] {
    QDir().mkpath(dir_ + QStringLiteral("/connections"));
    return SimEnv::write_json_private(path, QJsonObject{{"connections", stored}});
  };
  if (id.isEmpty()) {
    if (r.method == "GET") {
      QJsonArray a;
      for (const QJsonValue& v : stored) a.append(clear_connection(v.toObject()));
      for (const QJsonValue& v : built_in_connections(user)) a.append(v);
      return json_reply(QJsonObject{{"connections", a}});
    }
    if (r.method != "POST") return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use GET or POST"));
    if (r.json.value("name").toString().trimmed().isEmpty())
      return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("The connection needs a name"));
    QString err;
    QJsonObject rec = stored_connection(r.json, &err);
    if (!err.isEmpty()) return error(400, QStringLiteral("INVALID_INPUT"), err);
    rec.insert("uuid", QUuid::createUuid().toString(QUuid::WithoutBraces));
    stored.append(rec);
    if (!save()) return error(500, QStringLiteral("INTERNAL"), QStringLiteral("Could not store the connection"));
    return json_reply(QJsonObject{{"uuid", rec.value("uuid")}});
  }
  for (const QJsonValue& v : built_in_connections(user))
    if (v.toObject().value("uuid").toString() == id) {
      if (r.method == "GET") return json_reply(QJsonObject{{"connection", v}});
      return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("This connection cannot be changed"));
    }
  const qsizetype at = find(id);
  if (at < 0) return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such connection"));
  if (r.method == "GET") return json_reply(QJsonObject{{"connection", clear_connection(stored[at].toObject())}});
  if (r.method == "DELETE") {
    stored.removeAt(at);
    if (!save()) return error(500, QStringLiteral("INTERNAL"), QStringLiteral("Could not store the connections"));
    return message(QStringLiteral("Deleted"));
  }
  if (r.method == "PUT") {
    QString err;
    QJsonObject rec = stored_connection(r.json, &err);
    if (!err.isEmpty()) return error(400, QStringLiteral("INVALID_INPUT"), err);
    if (rec.value("name").toString().isEmpty()) rec.insert("name", stored[at].toObject().value("name"));
    rec.insert("uuid", id);
    stored[at] = rec;
    if (!save()) return error(500, QStringLiteral("INTERNAL"), QStringLiteral("Could not store the connection"));
    return message(QStringLiteral("Saved"));
  }
  return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use GET, PUT or DELETE"));
}

}  // namespace tavrixsim
