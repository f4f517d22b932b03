// Workflow and experiment services, their pages, and the configured GPT answers.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include "hosted_service.h"
#include "tavrixcore/sim/service_rules.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// The key is matched against the URL and is also a folder name below workflows/, so a new value
// would leave earlier deployments out of sight.
const QString WF_KEY = QStringLiteral("wf-default");
// Also the folder that holds runs.json, below experiments/.
const QString EXP_KEY = QStringLiteral("exp-default");

// For user "ann" and the file flows/daily/load_dag.py the fields are "load_dag", the first
// docstring line, and "ann/flows": the destination keeps just the first folder below the user's
// own.
struct Dag {
  QString dag_id, description, destination;
};

// Files are found by name alone; no Python runs. Two files with the same name in different folders
// give two entries with the same dag_id.
QList<Dag> dags_of(const QString& user_dir, const QString& user) {
  QList<Dag> out;
  QDirIterator it(user_dir, {QStringLiteral("*_dag.py")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The file filter also returns links to files. Skipping them keeps content from outside the
    // user's folder out of the list.
    if (QFileInfo(path).isSymLink()) continue;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString rel = QDir(user_dir).relativeFilePath(path);
    // Only the first 256 KiB are read, enough to look for a docstring at the top without loading a
    // huge file whole.
    out.append(Dag{QFileInfo(path).completeBaseName(),
                   ServiceRules::docstring_first_line(QString::fromUtf8(f.read(256 * 1024))),
                   user + QLatin1Char('/') + rel.section(QLatin1Char('/'), 0, 0)});
  }
  // The directory iterator promises no order, so the sort keeps the list the same from call to
  // call.
  std::sort(out.begin(), out.end(), [](const Dag& a, const Dag& b) { return a.dag_id < b.dag_id; });
  return out;
}

}  // namespace

// Routes by path length and parts: two segments list the services, the third is the service key
// and the fourth the operation, either GET "dags" or POST "deploy".
ServiceReply HostedService::workflows(const ServiceReq& r, const QString& email) {
  const QString user = user_name(email);
  if (r.seg.size() == 2)
    return json_reply(
        QJsonObject{{"workflow_services",
                     QJsonArray{QJsonObject{
                         {"key", WF_KEY},
                         {"name", "Workflow Service"},
                         {"url", own_url() + QStringLiteral("/airflow/%1/home?search=%2").arg(WF_KEY, user)}}}}});
  if (r.seg.value(2) != WF_KEY)
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No workflow service %1").arg(r.seg.value(2)));
  // The user name is part of the path, so listing and deploying both stay within the caller's own
  // folder.
  const QString user_dir = dir_ + QStringLiteral("/workflows/%1/dags/%2").arg(WF_KEY, user);
  const QString op = r.seg.value(3);
  if (op == QLatin1String("dags") && r.method == "GET") {
    QJsonArray a;
    for (const Dag& d : dags_of(user_dir, user))
      a.append(QJsonObject{{"dag_id", d.dag_id}, {"description", d.description}, {"destination", d.destination}});
    return json_reply(QJsonObject{{"dags", a}});
  }
  if (op != QLatin1String("deploy") || r.method != "POST")
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
  const QString destination = r.json.value("destination").toString();
  // The rule checks return an empty string for a good value and otherwise the text to show.
  const QString bad = ServiceRules::check_deploy_destination(destination, user);
  if (!bad.isEmpty()) return error(400, QStringLiteral("INVALID_INPUT"), bad);
  const QJsonArray files = r.json.value("files").toArray();
  // All paths are checked in a pass of their own before anything is created, so one bad name
  // refuses the deployment with nothing stored.
  for (const QJsonValue& v : files) {
    const QString why = ServiceRules::check_relative_file(v.toObject().value("path").toString());
    if (!why.isEmpty()) return error(400, QStringLiteral("INVALID_INPUT"), why);
  }
  // user_dir ends with the user name already, so the destination's first part is cut:
  // "ann/flows/etl" becomes "flows/etl".
  const QString target = user_dir + QLatin1Char('/') + destination.section(QLatin1Char('/'), 1);
  if (!QDir().mkpath(target))
    return error(500, QStringLiteral("INTERNAL"), QStringLiteral("Could not create the folder"));
  // Canonical paths have links resolved, which the text checks above cannot do. They are empty for
  // a path that does not exist, so mkpath() has to come first. The added slash keeps a sibling
  // such as ".../ann2" from passing as part of ".../ann", and also refuses the user's folder
  // itself as the target.
  const QString root = QFileInfo(user_dir).canonicalFilePath();
  const QString target_real = QFileInfo(target).canonicalFilePath();
  if (root.isEmpty() || !target_real.startsWith(root + QLatin1Char('/')))
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("The destination leaves your folder"));
  int written = 0;
  for (const QJsonValue& v : files) {
    const QString rel = v.toObject().value("path").toString();
    const QString path = target_real + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).path());
    // A path's folders may include a link that was there before, so the real parent is compared
    // with the real target once it exists. The parent test does not cover the last part of the
    // path, hence the separate link test on the file itself.
    const QString parent = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    if (parent.isEmpty() || !(parent == target_real || parent.startsWith(target_real + QLatin1Char('/'))) ||
        QFileInfo(path).isSymLink())
      return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("The file %1 leaves the destination").arg(rel));
    // QSaveFile writes to a temporary file and swaps it in at commit(), so a failed write leaves
    // the old file intact. Files stored earlier in this loop stay when a later one fails.
    QSaveFile out(path);
    const QByteArray data = QByteArray::fromBase64(v.toObject().value("content_base64").toString().toLatin1());
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
      return error(500, QStringLiteral("INTERNAL"), QStringLiteral("Could not store %1").arg(rel));
    ++written;
  }
  log(QStringLiteral("Deployed %1 files to %2/%3").arg(written).arg(WF_KEY, destination));
  return json_reply(QJsonObject{{"message", QStringLiteral("Deployed %1 files to %2").arg(written).arg(destination)},
                                {"files", written}});
}

// The key is segment 1 here but segment 2 in workflows(), because page addresses begin with
// /airflow. The rest of the path and the "search" value are not read.
ServiceReply HostedService::airflow_page(const ServiceReq& r, const QString& email) {
  const QString user = user_name(email);
  if (r.seg.value(1) != WF_KEY)
    return page(QStringLiteral("Not found"), QStringLiteral("<p>No such service.</p>"), 404);
  QString list = QStringLiteral("<table><tr><th>DAG</th><th>Description</th><th>Folder</th></tr>");
  const QString user_dir = dir_ + QStringLiteral("/workflows/%1/dags/%2").arg(WF_KEY, user);
  // Names and docstrings come from deployed files, so they are escaped. Passing them in one arg()
  // call also keeps a "%2" inside a description from being taken for a placeholder.
  for (const Dag& d : dags_of(user_dir, user))
    list += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                .arg(d.dag_id.toHtmlEscaped(), d.description.toHtmlEscaped(), d.destination.toHtmlEscaped());
  return page(QStringLiteral("Workflow Service - DAGs"), list + QStringLiteral("</table>"));
}

// The service list does not depend on the account, so the e-mail is unused.
ServiceReply HostedService::experiments(const ServiceReq& r, const QString&) {
  if (r.seg.size() == 2)
    return json_reply(
        QJsonObject{{"experiment_services",
                     QJsonArray{QJsonObject{{"key", EXP_KEY},
                                            {"name", "Experiment Service"},
                                            {"url", own_url() + QStringLiteral("/mlflow/%1/").arg(EXP_KEY)}}}}});
  return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
}

// Adds one run to runs.json after checking the sender against its node's record, and answers with
// the new run's id.
ServiceReply HostedService::experiment_runs(const ServiceReq& r) {
  // Open only to this service's own Cloud Workers: the node's service token, named by X-Tavrix-Node.
  if (r.method != "POST") return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use POST"));
  const QString key = r.seg.value(2);
  if (key != EXP_KEY)
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No experiment service %1").arg(key));
  // The node name becomes part of a file path, so the pattern has to accept it before node.json is
  // read. A name with a dot or slash fails and leaves `rec` empty.
  const QString node = QString::fromLatin1(r.header("X-Tavrix-Node"));
  static const QRegularExpression id_re(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
  const QJsonObject rec = id_re.match(node).hasMatch()
                              ? SimEnv::read_json(nodes_root() + QLatin1Char('/') + node + QStringLiteral("/node.json"))
                              : QJsonObject();
  // An unknown node, a refused name and a record without a token hash all end here as an empty
  // string. Testing for that first makes them a 401 instead of a comparison with nothing.
  const QString expected = rec.value("extras").toObject().value("run_token_hash").toString();
  if (expected.isEmpty() || r.bearer.isEmpty() ||
      !SimEnv::same_token(expected.toLatin1(), hash(QString::fromLatin1(r.bearer)).toLatin1()))
    return error(401, QStringLiteral("UNAUTHORIZED"),
                 QStringLiteral("Runs are accepted only from this service's Cloud Workers"));
  const QString path = dir_ + QStringLiteral("/experiments/%1/runs.json").arg(key);
  QJsonArray runs = SimEnv::read_json(path).value("runs").toArray();
  const QString run_id = QUuid::createUuid().toString(QUuid::Id128);
  // "user" is taken from the node's record and not from the body, so a job cannot file its run
  // under another name. mlflow_page() shows runs by this field.
  QJsonObject run{{"run_id", run_id},
                  {"experiment_name", r.json.value("experiment_name").toString().left(200)},
                  {"run_name", r.json.value("run_name").toString().left(200)},
                  {"model_name", r.json.value("model_name").toString().left(200)},
                  {"params", r.json.value("params").toObject()},
                  {"metrics", r.json.value("metrics").toObject()},
                  {"user", rec.value("extras").toObject().value("owner").toString()},
                  {"node", node},
                  {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
  // The newest run is last and the trim drops from the front. The limit of 5000 covers the runs of
  // all users together, since they share one file.
  runs.append(run);
  while (runs.size() > 5000) runs.removeFirst();
  QDir().mkpath(QFileInfo(path).path());
  SimEnv::write_json_private(path, QJsonObject{{"runs", runs}});
  return json_reply(QJsonObject{{"run_id", run_id}});
}

// Models are filtered by prefix and so include the shared ones, while runs are shown only to the
// user they belong to.
ServiceReply HostedService::mlflow_page(const ServiceReq& r, const QString& email) {
  const QString user = user_name(email);
  if (r.seg.value(1) != EXP_KEY)
    return page(QStringLiteral("Not found"), QStringLiteral("<p>No such service.</p>"), 404);
  QString html = QStringLiteral("<h2>Registered models</h2><ul>");
  for (const QJsonValue& v : load_registry().value("models").toArray()) {
    const QJsonObject m = v.toObject();
    if (!can_read_prefix(m.value("prefix").toString(), user)) continue;
    html += QStringLiteral("<li>%1/%2 (%3 versions)</li>")
                .arg(m.value("prefix").toString().toHtmlEscaped(), m.value("name").toString().toHtmlEscaped())
                .arg(m.value("versions").toArray().size());
  }
  html += QStringLiteral(
      "</ul><h2>Runs</h2><table><tr><th>Experiment</th><th>Run</th><th>Model</th><th>Metrics</th><th>Time</th></tr>");
  const QJsonArray runs =
      SimEnv::read_json(dir_ + QStringLiteral("/experiments/%1/runs.json").arg(EXP_KEY)).value("runs").toArray();
  for (const QJsonValue& v : runs) {
    const QJsonObject run = v.toObject();
    if (run.value("user").toString() != user) continue;
    QStringList metrics;
    // Metrics come out in key order as, for example, "loss = 0.2, r2 = 0.9". A nested object or
    // list has no text form here and leaves the part after "=" empty.
    const QJsonObject ms = run.value("metrics").toObject();
    for (auto it = ms.begin(); it != ms.end(); ++it)
      metrics << it.key() + QStringLiteral(" = ") + it.value().toVariant().toString();
    html +=
        QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
            .arg(run.value("experiment_name").toString().toHtmlEscaped(),
                 run.value("run_name").toString().toHtmlEscaped(), run.value("model_name").toString().toHtmlEscaped(),
                 metrics.join(QStringLiteral(", ")).toHtmlEscaped(), run.value("time").toString().toHtmlEscaped());
  }
  return page(QStringLiteral("Experiment Service"), html + QStringLiteral("</table>"));
}

// Answers from gpt_answers.json: the first entry whose language and pattern both fit wins, so
// narrow patterns belong before broad ones.
ServiceReply HostedService::gpt(const ServiceReq& r) {
  if (r.seg.value(2) != QLatin1String("code") || r.method != "POST")
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
  const QString query = r.json.value("user_query").toString();
  const QString language = r.json.value("code_language").toString().trimmed().toLower();
  const QJsonObject conf = SimEnv::read_json(dir_ + QStringLiteral("/gpt_answers.json"));
  const QJsonArray answers = conf.value("answers").toArray();
  for (const QJsonValue& v : answers) {
    const QJsonObject a = v.toObject();
    // Both sides are trimmed and lower-cased. An entry without a language fits only a request that
    // names none.
    if (a.value("language").toString().trimmed().toLower() != language) continue;
    // The pattern may match anywhere in the question: "plot" fits "Plot the sales". An invalid
    // pattern is passed over, so one bad entry does not disable the others.
    const QRegularExpression re(a.value("pattern").toString(), QRegularExpression::CaseInsensitiveOption);
    if (re.isValid() && re.match(query).hasMatch())
      return json_reply(QJsonObject{{"code", a.value("answer").toString()}});
  }
  // With answers configured, a question without a match is a 404. An empty or absent list means
  // the feature is not set up and gives the 501 below.
  if (!answers.isEmpty())
    return error(404, QStringLiteral("NOT_FOUND"),
                 QStringLiteral("No answer was found for the question \"%1\"").arg(query.left(200)));
  return error(501, QStringLiteral("NOT_CONFIGURED"),
               QStringLiteral("GPT code generation is not configured on this service"));
}

}  // namespace tavrixsim
