// The model registry (prefixes, models, versions, deployments, model tokens) and the model hosting.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

#include "hosted_service.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/sim/service_rules.h"
#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// The prefix that any user may read and write. new_user_name() keeps this word from becoming a
// user name.
const QString SHARED = QStringLiteral("shared");

// A key other than "sim-prod" is shown as "Test"; add_version() lets only the two known keys into
// the registry.
QJsonObject deployment_json(const QString& key) {
  return QJsonObject{
      {"key", key}, {"name", key == QLatin1String("sim-prod") ? QStringLiteral("Production") : QStringLiteral("Test")}};
}

// The client's view of a stored version. The deployment key is expanded to an object, and
// "published_at" stays internal.
QJsonObject version_json(const QJsonObject& v) {
  return QJsonObject{{"id", v.value("id")},
                     {"version", v.value("version")},
                     {"model_deployment", deployment_json(v.value("deployment").toString())},
                     {"published", v.value("published").toBool()}};
}

// The most recently published version of a deployment; null when none.
QJsonObject current_of(const QJsonArray& versions, const QString& deployment) {
  QJsonObject best;
  for (const QJsonValue& x : versions) {
    const QJsonObject v = x.toObject();
    if (!v.value("published").toBool() || v.value("deployment").toString() != deployment) continue;
    // The time of publishing decides, not the version number: v1 published at 1000, v2 at 2000 and
    // v1 again at 3000 makes v1 current. The higher version number settles two publications in the
    // same millisecond.
    if (best.isEmpty() || v.value("published_at").toInteger() > best.value("published_at").toInteger() ||
        (v.value("published_at").toInteger() == best.value("published_at").toInteger() &&
         v.value("version").toInt() > best.value("version").toInt()))
      best = v;
  }
  return best;
}

// Goes by version number alone and across both deployments, so republishing an older version does
// not change the result, unlike in current_of().
QJsonObject latest_of(const QJsonArray& versions) {
  QJsonObject best;
  for (const QJsonValue& x : versions) {
    const QJsonObject v = x.toObject();
    if (v.value("published").toBool() && (best.isEmpty() || v.value("version").toInt() > best.value("version").toInt()))
      best = v;
  }
  return best;
}

// The posted records as a frame: a column per key (in the first record's order, then new keys); a column of
// only numbers is float64, of only booleans bool, else text. Throws InvalidInputError for a non-object record.
std::shared_ptr<const DataFrame> records_frame(const QJsonArray& records) {
  // The first pass collects the keys of all records, because a later record may bring new ones.
  // [{"a":1},{"a":2,"b":"x"}] gives columns a and b, with a null for b in the first row.
  QStringList names;
  for (const QJsonValue& rec : records) {
    if (!rec.isObject()) throw InvalidInputError(QStringLiteral("Every record must be a JSON object"));
    for (const QString& k : rec.toObject().keys())
      if (!names.contains(k)) names << k;
  }
  std::vector<Column> cols;
  for (const QString& n : names) {
    // Nulls and missing keys do not count for the type. 1, null, 2 stays a number column, while 1
    // and "x" together clear both flags and make it text. In a column of nothing but nulls both
    // flags stay true, and the number type wins.
    bool numbers = true, bools = true;
    for (const QJsonValue& rec : records) {
      const QJsonValue v = rec.toObject().value(n);
      if (v.isNull() || v.isUndefined()) continue;
      numbers = numbers && v.isDouble();
      bools = bools && v.isBool();
    }
    Column c(n, numbers ? DType::FLOAT64 : bools ? DType::BOOL : DType::OBJECT);
    c.reserve(records.size());
    // Exactly one value is appended per record, a null where the key is missing, so that rows line
    // up across columns. In a text column, 17 digits let a number be read back exactly, so 0.1
    // becomes "0.10000000000000001", and booleans use Python's spelling.
    for (const QJsonValue& rec : records) {
      const QJsonValue v = rec.toObject().value(n);
      if (v.isNull() || v.isUndefined())
        c.append_null();
      else if (numbers)
        c.append_double(v.toDouble());
      else if (bools)
        c.append_bool(v.toBool());
      else if (v.isString())
        c.append_text(v.toString());
      else if (v.isBool())
        c.append_text(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
      else if (v.isDouble())
        c.append_text(QString::number(v.toDouble(), 'g', 17));
      else
        c.append_text(QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                                    : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
    }
    cols.push_back(std::move(c));
  }
  return DataFrame::from_columns(std::move(cols));
}

// Dates are handled before the numeric test so that they go out as text however dtype_is_numeric()
// classes them. Types that are neither numeric nor boolean go out as text too.
QJsonValue cell_value(const DataFrame& df, qint64 r, int c) {
  if (df.is_null(r, c)) return QJsonValue(QJsonValue::Null);
  if (df.dtype(c) == DType::DATETIME) return df.value_text(r, c);
  if (dtype_is_numeric(df.dtype(c)) || df.dtype(c) == DType::BOOL) return QJsonValue::fromVariant(df.iat(r, c));
  return df.value_text(r, c);
}

// "." and ".." satisfy the pattern, so they are ruled out separately. A model name is one part of
// its hosting URL, which is why slashes and spaces are not accepted.
bool plain_name(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.-]{1,100}$"));
  return s != QLatin1String(".") && s != QLatin1String("..") && re.match(s).hasMatch();
}

}  // namespace

// Puts an empty list in place when "models" is missing or is no array, so callers can loop and
// append without a test.
QJsonObject HostedService::load_registry() const {
  QJsonObject reg = SimEnv::read_json(dir_ + QStringLiteral("/models/registry.json"));
  if (!reg.value("models").isArray()) reg.insert("models", QJsonArray());
  return reg;
}

// Replaces the whole file, so `reg` has to be the complete object from load_registry(), id
// counters included.
void HostedService::save_registry(const QJsonObject& reg) const {
  QDir().mkpath(dir_ + QStringLiteral("/models"));
  SimEnv::write_json_private(dir_ + QStringLiteral("/models/registry.json"), reg);
}

// Two prefixes are open to a user: the shared one and the one equal to their own name. The
// comparison is case-sensitive.
bool HostedService::can_write_prefix(const QString& prefix, const QString& user) const {
  return prefix == SHARED || prefix == user;
}

// Reading follows the same rule as writing at present. Paths that only show data ask this method
// and paths that change data ask can_write_prefix(), so a new caller should pick by purpose.
bool HostedService::can_read_prefix(const QString& prefix, const QString& user) const {
  return can_write_prefix(prefix, user);
}

// "model_versions" lists unpublished versions too, while the production and staging entries come
// from current_of() and are null until something is published there.
QJsonObject HostedService::model_meta_json(const QJsonObject& model, const QString& user) const {
  const QString prefix = model.value("prefix").toString();
  QJsonArray versions;
  for (const QJsonValue& v : model.value("versions").toArray()) versions.append(version_json(v.toObject()));
  const QJsonObject prod = current_of(model.value("versions").toArray(), QStringLiteral("sim-prod"));
  const QJsonObject staging = current_of(model.value("versions").toArray(), QStringLiteral("sim-test"));
  return QJsonObject{
      {"model_id", model.value("model_id")},
      {"name", model.value("name")},
      {"model_prefix", QJsonObject{{"prefix", prefix}, {"key", prefix}, {"can_write", can_write_prefix(prefix, user)}}},
      {"model_versions", versions},
      {"production_version", prod.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(version_json(prod))},
      {"staging_version", staging.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(version_json(staging))}};
}

// POST /api/model_versions/<id>/publish.
ServiceReply HostedService::publish_version(const ServiceReq& r, const QString& user, QJsonObject& reg) {
  QJsonArray models = reg.value("models").toArray();
  bool ok = false;
  // A segment that is no number clears `ok` and ends in the same 404 as a wrong operation.
  const qint64 vid = r.seg.value(2).toLongLong(&ok);
  if (!ok || r.seg.value(3) != QLatin1String("publish") || r.method != "POST")
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
  // The URL carries only the version id, so all models are searched. One id fits at most one
  // version because add_version() numbers them with a registry-wide counter.
  for (qsizetype i = 0; i < models.size(); ++i) {
    QJsonObject m = models[i].toObject();
    QJsonArray vs = m.value("versions").toArray();
    for (qsizetype j = 0; j < vs.size(); ++j) {
      QJsonObject v = vs[j].toObject();
      if (v.value("id").toInteger() != vid) continue;
      if (!can_write_prefix(m.value("prefix").toString(), user))
        return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You cannot publish models of this prefix"));
      v.insert("published", true);
      // Publishing a version again renews its time and so makes it current again, which is how a
      // deployment can go back to an older version.
      v.insert("published_at", QDateTime::currentMSecsSinceEpoch());
      // JSON arrays and objects are handed out as copies, so the change is put back level by
      // level: version, list, model, models, registry. Leaving out one step would save the
      // registry without the change.
      vs[j] = v;
      m.insert("versions", vs);
      models[i] = m;
      reg.insert("models", models);
      save_registry(reg);
      return message(
          QStringLiteral("Published version %1 of %2").arg(v.value("version").toInt()).arg(m.value("name").toString()));
    }
  }
  return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such model version"));
}

// /api/models: the models of a prefix, or a new one.
ServiceReply HostedService::models_request(const ServiceReq& r, const QString& user, QJsonObject& reg) {
  // Serves both methods from the registry the caller has loaded. GET filters by prefix and changes
  // nothing; POST checks name, permission and duplicates before it adds the model.
  QJsonArray models = reg.value("models").toArray();
  if (r.method == "GET") {
    const QString key = r.query.queryItemValue(QStringLiteral("prefix_key"));
    if (!can_read_prefix(key, user))
      return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You cannot see models of prefix %1").arg(key));
    QJsonArray a;
    for (const QJsonValue& v : models)
      if (v.toObject().value("prefix").toString() == key) a.append(model_meta_json(v.toObject(), user));
    return json_reply(QJsonObject{{"models", a}});
  }
  if (r.method != "POST") return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use GET or POST"));
  const QString name = r.json.value("name").toString().trimmed();
  const QString key = r.json.value("prefix_key").toString();
  if (!plain_name(name))
    return error(400, QStringLiteral("INVALID_INPUT"),
                 QStringLiteral("A model name may hold only letters, digits, \"_\", \".\" and \"-\""));
  if (!can_write_prefix(key, user))
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You cannot add models to prefix %1").arg(key));
  // hosting() finds a model by prefix and name, so the pair has to be unique. The same name under
  // another prefix is allowed.
  for (const QJsonValue& v : models)
    if (v.toObject().value("prefix").toString() == key && v.toObject().value("name").toString() == name)
      return error(409, QStringLiteral("INVALID_INPUT"),
                   QStringLiteral("A model %1 exists already in %2").arg(name, key));
  // The counter only grows and is not lowered when a model is removed: after models 1 to 3,
  // removing 3 still gives the next one 4. Folders and tokens refer to this id, so an old token
  // cannot come to fit a new model.
  const qint64 id = qMax<qint64>(1, reg.value("next_model_id").toInteger(1));
  models.append(QJsonObject{{"model_id", id},
                            {"name", name},
                            {"prefix", key},
                            {"owner", user},
                            {"created", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                            {"versions", QJsonArray()}});
  reg.insert("models", models);
  reg.insert("next_model_id", id + 1);
  save_registry(reg);
  return json_reply(QJsonObject{{"model_id", id}});
}

// Dispatches by the second path segment. The prefix and deployment lists are fixed and need no
// registry; the other requests load it once and pass it by reference to the helper that changes
// and saves it.
ServiceReply HostedService::registry(const ServiceReq& r, const QString& email) {
  const QString user = user_name(email);
  const QString area = r.seg.value(1);
  if (area == QLatin1String("model_prefixes")) {
    QJsonArray a;
    for (const QString& p : {SHARED, user}) a.append(QJsonObject{{"prefix", p}, {"key", p}, {"can_write", true}});
    return json_reply(QJsonObject{{"prefixes", a}});
  }
  if (area == QLatin1String("model_deployments"))
    return json_reply(QJsonObject{{"deployments", QJsonArray{deployment_json(QStringLiteral("sim-test")),
                                                             deployment_json(QStringLiteral("sim-prod"))}}});
  QJsonObject reg = load_registry();
  const QJsonArray models = reg.value("models").toArray();
  // Returns a position in the registry's list, not an id. It stays right for add_version() because
  // nothing changes `reg` in between.
  auto model_at = [&](qint64 id) -> qsizetype {
    for (qsizetype i = 0; i < models.size(); ++i)
      if (models[i].toObject().value("model_id").toInteger() == id) return i;
    return -1;
  };
  // This must come before the next line, since publish_version() answers 404 to anything but a
  // POST.
  if (r.method == "DELETE" && r.seg.size() == 3 &&
      (area == QLatin1String("models") || area == QLatin1String("model_versions")))
    return remove_unpublished(r, user, reg);
  if (area == QLatin1String("model_versions")) return publish_version(r, user, reg);
  // /api/models...
  if (r.seg.size() == 2) return models_request(r, user, reg);
  bool ok = false;
  const qint64 id = r.seg.value(2).toLongLong(&ok);
  const qsizetype at = ok ? model_at(id) : -1;
  if (at < 0) return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such model"));
  const QJsonObject m = models[at].toObject();
  const QString prefix = m.value("prefix").toString();
  // The read check stands before the operations, so it applies to viewing, adding a version and
  // asking for a token alike. The last two also make their own write check where they need one.
  if (!can_read_prefix(prefix, user))
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You cannot see this model"));
  const QString op = r.seg.value(3);
  if (op.isEmpty() && r.method == "GET") return json_reply(QJsonObject{{"model", model_meta_json(m, user)}});
  if (op == QLatin1String("versions") && r.method == "POST") return add_version(r, user, prefix, reg, at);
  if (op == QLatin1String("token") && r.method == "POST") return model_token(r, user, prefix, id);
  return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
}

// DELETE /api/model_versions/<id> (unpublished) or /api/models/<id> (without a published version), with the
// files stored for them.
ServiceReply HostedService::remove_unpublished(const ServiceReq& r, const QString& user, QJsonObject& reg) {
  // Both removals share one loop: `version` tells whether the id in the URL is a version's or a
  // model's.
  const bool version = r.seg.value(1) == QLatin1String("model_versions");
  bool ok = false;
  const qint64 id = r.seg.value(2).toLongLong(&ok);
  QJsonArray models = reg.value("models").toArray();
  // With `ok` false the loop does not run, and a malformed id falls through to the 404 at the end.
  for (qsizetype i = 0; ok && i < models.size(); ++i) {
    QJsonObject m = models[i].toObject();
    QJsonArray vs = m.value("versions").toArray();
    const qint64 model_id = m.value("model_id").toInteger();
    qsizetype at = -1;
    bool published = false;
    // One pass collects two facts: whether any version of this model is published, which blocks
    // removing the model, and where the requested version sits, if it is here.
    for (qsizetype j = 0; j < vs.size(); ++j) {
      published = published || vs[j].toObject().value("published").toBool();
      if (version && vs[j].toObject().value("id").toInteger() == id) at = j;
    }
    // A version request skips models that do not contain the version; a model request skips those
    // with another id.
    if (version ? at < 0 : model_id != id) continue;
    if (!can_write_prefix(m.value("prefix").toString(), user))
      return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You cannot remove models of this prefix"));
    const QString files = dir_ + QStringLiteral("/models/files/%1").arg(model_id);
    if (version) {
      if (vs[at].toObject().value("published").toBool())
        return error(409, QStringLiteral("INVALID_INPUT"), QStringLiteral("A published version stays"));
      // The files must go with the entry because version numbers can come back: with versions 1
      // and 2, removing 2 makes add_version() hand out 2 again, and leftover files would show up
      // under the new version. The folder name is read from vs[at], so this comes before
      // removeAt().
      QDir(files + QStringLiteral("/v%1").arg(vs[at].toObject().value("version").toInt())).removeRecursively();
      vs.removeAt(at);
      m.insert("versions", vs);
      models[i] = m;
    } else {
      if (published)
        return error(409, QStringLiteral("INVALID_INPUT"), QStringLiteral("A model with a published version stays"));
      // Removes the folder with all version subfolders at once. Reaching this point means that
      // none of them is published.
      QDir(files).removeRecursively();
      models.removeAt(i);
    }
    reg.insert("models", models);
    save_registry(reg);
    return message(version ? QStringLiteral("Removed the version") : QStringLiteral("Removed the model"));
  }
  return error(404, QStringLiteral("NOT_FOUND"),
               version ? QStringLiteral("No such model version") : QStringLiteral("No such model"));
}

// A new unpublished version of the model at `at` in the registry, for the deployment the request names.
ServiceReply HostedService::add_version(const ServiceReq& r, const QString& user, const QString& prefix,
                                        QJsonObject& reg, qsizetype at) {
  if (!can_write_prefix(prefix, user))
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You cannot add versions to this model"));
  const QString dep = r.json.value("deployment_key").toString();
  // current_of() and deployment_json() know just these two keys; a version with another one could
  // be published but never become current in a deployment.
  if (dep != QLatin1String("sim-prod") && dep != QLatin1String("sim-test"))
    return error(400, QStringLiteral("INVALID_INPUT"), QStringLiteral("Unknown deployment: %1").arg(dep));
  QJsonArray models = reg.value("models").toArray();
  QJsonObject m = models[at].toObject();
  QJsonArray vs = m.value("versions").toArray();
  // One more than the highest number in use: versions 1 and 3 give 4, and a model without versions
  // starts at 1. This number counts within the model, whereas `vid` below is unique in the whole
  // registry.
  int next = 1;
  for (const QJsonValue& v : vs) next = qMax(next, v.toObject().value("version").toInt() + 1);
  const qint64 vid = qMax<qint64>(1, reg.value("next_version_id").toInteger(1));
  // A version starts unpublished, which leaves time to upload its files. Until then it can be
  // reached by its "v<n>" tag but not through the deployment tags.
  const QJsonObject v{{"id", vid}, {"version", next}, {"deployment", dep}, {"published", false}};
  vs.append(v);
  m.insert("versions", vs);
  models[at] = m;
  reg.insert("models", models);
  reg.insert("next_version_id", vid + 1);
  save_registry(reg);
  return json_reply(QJsonObject{{"version", version_json(v)}});
}

// A read (or, for a writer, upload) token for one model, stored by its hash until it expires.
ServiceReply HostedService::model_token(const ServiceReq& r, const QString& user, const QString& prefix, qint64 id) {
  // Without "upload" the request asks for a read token, which any user who passed the read check
  // in registry() may have. An upload token also works for reading and predicting, since hosting()
  // looks at this flag only when a file is stored.
  const bool upload = r.json.value("upload").toBool();
  if (upload && !can_write_prefix(prefix, user))
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("You cannot upload to this model"));
  // Upload tokens default to one hour, read tokens to 30 days.
  const qint64 life = upload ? ttl("model_upload_token_ttl_s", 3600) : ttl("model_read_token_ttl_s", 30LL * 24 * 3600);
  const QString token = SimEnv::new_token();
  const QString path = dir_ + QStringLiteral("/models/tokens.json");
  // The list is rebuilt without expired entries each time a token is issued, which keeps
  // tokens.json from growing with dead ones.
  QJsonArray tokens;
  for (const QJsonValue& t : SimEnv::read_json(path).value("tokens").toArray())
    if (t.toObject().value("expires").toInteger() > now_s()) tokens.append(t);
  tokens.append(QJsonObject{
      {"hash", hash(token)}, {"model_id", id}, {"upload", upload}, {"user", user}, {"expires", now_s() + life}});
  QDir().mkpath(dir_ + QStringLiteral("/models"));
  SimEnv::write_json_private(path, QJsonObject{{"tokens", tokens}});
  return json_reply(QJsonObject{
      {"token", token}, {"expires_at", SimClock::now_utc().addSecs(life).toString(Qt::ISODate)}, {"expires_in", life}});
}

// Runs the version's model on the posted records in a bridge process (only it unpickles model.pkl, after its
// SHA-256 matches model.json): {"predictions": [...]}, and "forecast" rows for a time series.
ServiceReply HostedService::predict(const ServiceReq& r, const QString& vdir, Slow* slow) {
  // Does the cheap checks at once and leaves the model run to a function in *slow. A refusal
  // returns directly and does not set *slow.
  if (r.method != "POST") return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use POST"));
  if (!r.json_ok || !r.json.value("records").isArray())
    return error(400, QStringLiteral("INVALID_INPUT"),
                 QStringLiteral("The request body must be a JSON object with \"records\", a list of objects"));
  const QString json_path = vdir + QStringLiteral("/model.json");
  const QString pkl = vdir + QStringLiteral("/model.pkl");
  if (!QFile::exists(json_path) || !QFile::exists(pkl))
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("The model version has no uploaded model yet"));
  QString sha;
  // Reading model.json can throw on a damaged file. That is a fault of the stored model and not of
  // the request, hence 500.
  try {
    sha = ModelFiles::read_model_json(json_path).value(QStringLiteral("model_pkl_sha256")).toString();
  } catch (const std::exception& e) {
    return error(500, QStringLiteral("INTERNAL"), QString::fromUtf8(e.what()));
  }
  // A model.json without a checksum is refused just like one that does not fit. The two files are
  // uploaded separately, so a mismatch can also mean that only one of them has been replaced so
  // far.
  if (sha.isEmpty() || ModelFiles::sha256_of_file(pkl) != sha)
    return error(409, QStringLiteral("INVALID_INPUT"), ModelFiles::MISMATCH);
  std::shared_ptr<const DataFrame> frame;
  try {
    // Building the frame here and not in the slow part lets a malformed record be answered right
    // away with a 400.
    frame = records_frame(r.json.value("records").toArray());
  } catch (const std::exception& e) {
    return error(400, QStringLiteral("INVALID_INPUT"), QString::fromUtf8(e.what()));
  }
  const qint64 n = frame->row_count();
  // An empty list has a known answer, so no process is started for it.
  if (n == 0) return json_reply(QJsonObject{{"predictions", QJsonArray()}});
  *slow = [this, frame, pkl, sha, n]() -> ServiceReply {
    // This body runs after predict() has returned, so it uses only the values captured by copy and
    // `this`, and not the request. The catch blocks below turn failures into replies, with the
    // specific error types ahead of std::exception.
    try {
      // The model's number inputs are checked record by record: text that is no number is refused.
      const QJsonObject args{
          {"model_path", pkl}, {"sha256", sha}, {"columns", QJsonArray()}, {"horizon", 12}, {"checked_numbers", true}};
      const BridgeResult br = PythonBridge::run(QStringLiteral("model_predict"), args, {frame});
      // Predictions are matched to records by position alone, so a different row count would
      // assign them to the wrong records. Such a result is refused as a whole.
      if (br.frames.empty() || br.frames.front()->row_count() != n || br.frames.front()->column_count() < 1)
        return error(500, QStringLiteral("INTERNAL"), QStringLiteral("The model gave no prediction per record"));
      const DataFrame& out = *br.frames.front();
      // A negative index, for no column named "prediction", becomes 0, so the first column is
      // used. The test above has made sure that there is one.
      const int pc = std::max(0, out.column_index(QStringLiteral("prediction")));
      QJsonArray preds;
      // Records are counted from 1 in the error text, so index 0 is reported as record 1. One bad
      // value refuses the whole request.
      for (qint64 i = 0; i < n; ++i) {
        const QJsonValue v = cell_value(out, i, pc);
        // JSON holds no infinity or NaN: a null in their place would pass for an answer.
        if (dtype_is_numeric(out.dtype(pc)) && !out.is_null(i, pc) && !std::isfinite(out.column(pc).double_at(i)))
          return error(400, QStringLiteral("INVALID_INPUT"),
                       QStringLiteral("The prediction of record %1 is not a finite number: its inputs are beyond the "
                                      "range the model computes in")
                           .arg(i + 1));
        preds.append(v);
      }
      // The predictions' type (the objective's), so a client keeps "1" and "yes" labels as text.
      QJsonObject answer{{"predictions", preds}, {"prediction_dtype", out.dtype_name(pc)}};
      // A second frame is present only when the model also gives a forecast; without it the answer
      // has no "forecast" key.
      if (br.frames.size() > 1) {
        const DataFrame& fc = *br.frames[1];
        const int tc = fc.column_index(QStringLiteral("time"));
        const int vc = fc.column_index(QStringLiteral("prediction"));
        QJsonArray rows;
        for (qint64 i = 0; i < fc.row_count(); ++i)
          rows.append(QJsonObject{{"time", cell_value(fc, i, tc)}, {"prediction", cell_value(fc, i, vc)}});
        answer.insert("forecast", rows);
      }
      return json_reply(answer);
    } catch (const OperationError& e) {
      // A service without a usable Python setup answers 501, which a client can tell from a run
      // that failed with 500.
      const auto code = e.op_result().error_code;
      return error(code == OPResultErrorCode::NOT_CONFIGURED ? 501 : 500, to_string(code), e.message());
    } catch (const PythonError& e) {
      // ValueError and KeyError are treated as caused by the posted values or columns and become
      // 400; other Python errors count as the service's own.
      const bool bad_input = e.type_name() == QLatin1String("ValueError") || e.type_name() == QLatin1String("KeyError");
      log(QStringLiteral("Prediction failed: %1: %2").arg(e.type_name(), e.message()));
      return error(bad_input ? 400 : 500, QString::fromLatin1(bad_input ? "INVALID_INPUT" : "INTERNAL"), e.message());
    } catch (const std::exception& e) {
      return error(500, QStringLiteral("INTERNAL"),
                   QStringLiteral("The prediction failed: %1").arg(QString::fromUtf8(e.what())));
    }
  };
  // An empty reply at this point means that *slow has been set: the real answer is what that
  // function returns.
  return {};
}

namespace {

// The version a tag names: none for the published (else the latest) one, "@latest", "@production", "@staging"
// or "v<n>"; empty when there is none, and *known false for any other tag.
QJsonObject tagged_version(const QJsonArray& versions, const QString& tag, bool* known) {
  if (tag.isEmpty()) {
    // Without a tag, production comes first even if a newer version exists: with v1 published in
    // sim-prod and v2 in sim-test, no tag gives v1 and "@latest" gives v2. A model published only
    // in sim-test still resolves, to its highest published version.
    const QJsonObject published = current_of(versions, QStringLiteral("sim-prod"));
    return published.isEmpty() ? latest_of(versions) : published;
  }
  if (tag == QLatin1String("@latest")) return latest_of(versions);
  if (tag == QLatin1String("@production")) return current_of(versions, QStringLiteral("sim-prod"));
  if (tag == QLatin1String("@staging")) return current_of(versions, QStringLiteral("sim-test"));
  // A number tag also finds unpublished versions, which uploads need because they come before
  // publishing. "vx" fails to parse and gives an empty result with *known untouched, so it is
  // reported as a missing version and not as an unknown tag.
  if (tag.startsWith(QLatin1Char('v'))) {
    bool ok = false;
    const int n = tag.mid(1).toInt(&ok);
    QJsonObject version;
    for (const QJsonValue& v : versions)
      if (ok && v.toObject().value("version").toInt() == n) version = v.toObject();
    return version;
  }
  *known = false;
  return {};
}

}  // namespace

// The stored grant of a model token (expired ones too), or an empty object for none.
QJsonObject HostedService::model_grant(const QByteArray& bearer) const {
  QJsonObject grant;
  // The file holds only hashes, so the token is hashed before the search. An empty bearer matches
  // nothing. Expired grants are returned as well, and hosting() tests the time itself.
  const QString h = hash(QString::fromLatin1(bearer));
  for (const QJsonValue& t : SimEnv::read_json(dir_ + QStringLiteral("/models/tokens.json")).value("tokens").toArray())
    if (!bearer.isEmpty() && SimEnv::same_token(t.toObject().value("hash").toString().toLatin1(), h.toLatin1()))
      grant = t.toObject();
  return grant;
}

// PUT of one model file (rest: files/<file>) into the version's folder `vdir`; `version_path` is its URL path.
ServiceReply HostedService::store_model_file(const ServiceReq& r, const QJsonObject& grant, const QStringList& rest,
                                             const QString& vdir, const QString& version_path) {
  if (r.method != "PUT") return error(405, QStringLiteral("INVALID_INPUT"), QStringLiteral("Use PUT"));
  // Knowing the model is not enough here: a read token passes the checks in hosting() but lacks
  // the upload flag.
  if (!grant.value("upload").toBool())
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("Uploads need an upload token"));
  const QString file = rest.value(1);
  // `rest` must be exactly "files" and one name. The name is compared with a fixed list before it
  // goes into a path, so no other file can be created in the version's folder.
  if (rest.size() != 2 || !ServiceRules::known_model_files().contains(file))
    return error(400, QStringLiteral("INVALID_INPUT"),
                 QStringLiteral("Not a model file the hosting accepts: %1").arg(file));
  // Qt's HTTP server hands the body over only whole (in memory), so a model file has a cap.
  const qint64 cap_mb = ttl("max_model_file_mb", 512);
  if (r.body.size() > cap_mb * 1024 * 1024)
    return error(
        413, QStringLiteral("INVALID_INPUT"),
        QStringLiteral("%1 is larger than the %2 MB the simulated model service accepts").arg(file).arg(cap_mb));
  QDir().mkpath(vdir);
  // The file is replaced only at commit(), so a reader sees the old or the new content but not
  // half of an upload.
  QSaveFile out(vdir + QLatin1Char('/') + file);
  if (!out.open(QIODevice::WriteOnly) || out.write(r.body) != r.body.size() || !out.commit())
    return error(500, QStringLiteral("INTERNAL"), QStringLiteral("Could not store %1").arg(file));
  return json_reply(QJsonObject{{"message", QStringLiteral("Stored %1").arg(file)}, {"url", own_url() + version_path}});
}

ServiceReply HostedService::hosting(const ServiceReq& r, Slow* slow) {
  // /models/<prefix>/<name>[/<tag>][/files/<file> | /predict]
  const QString prefix = r.seg.value(1);
  const QString name = r.seg.value(2);
  // "/models/ann/churn/v2/files/model.pkl" leaves v2, files, model.pkl here, and the first becomes
  // the tag. In "/models/ann/churn/predict" the first part is an operation, so the tag stays empty
  // and the default version is used.
  QStringList rest = r.seg.mid(3);
  QString tag;
  if (!rest.isEmpty() && rest.first() != QLatin1String("files") && rest.first() != QLatin1String("predict"))
    tag = rest.takeFirst();
  // The model token: unknown or expired 401, another model's 403.
  const QJsonObject grant = model_grant(r.bearer);
  // The token is checked before the registry is searched, so a caller without a valid one gets the
  // 401 whether or not the model exists. Unknown and expired tokens share one text.
  if (grant.isEmpty() || grant.value("expires").toInteger() <= now_s())
    return error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("The model token is not valid or has expired"));
  const QJsonObject reg = load_registry();
  QJsonObject model;
  for (const QJsonValue& v : reg.value("models").toArray())
    if (v.toObject().value("prefix").toString() == prefix && v.toObject().value("name").toString() == name)
      model = v.toObject();
  if (model.isEmpty())
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such model: %1/%2").arg(prefix, name));
  const qint64 model_id = model.value("model_id").toInteger();
  // The token is bound to the id and not to the name. If a model is removed and another is created
  // under the same name, tokens for the old one get a 403.
  if (grant.value("model_id").toInteger() != model_id)
    return error(403, QStringLiteral("ACCESS_DENIED"), QStringLiteral("The model token belongs to another model"));
  const QJsonArray versions = model.value("versions").toArray();
  // Has to start as true, because tagged_version() only ever clears it.
  bool known_tag = true;
  const QJsonObject version = tagged_version(versions, tag, &known_tag);
  if (!known_tag) return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Unknown version tag: %1").arg(tag));
  if (version.isEmpty())
    return error(404, QStringLiteral("NOT_FOUND"),
                 QStringLiteral("The model %1/%2 has no version %3")
                     .arg(prefix, name, tag.isEmpty() ? QStringLiteral("published") : tag));
  // The folder is built from the model id and version number, as in remove_unpublished(): version
  // 2 of model 7 is in models/files/7/v2. Both places have to keep the same layout.
  const QString vdir =
      dir_ + QStringLiteral("/models/files/%1/v%2").arg(model_id).arg(version.value("version").toInt());
  // A read token is enough for predictions. The method is checked in predict(), and extra path
  // parts after "predict" are refused here.
  if (rest.value(0) == QLatin1String("predict")) {
    if (rest.size() != 1) return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
    return predict(r, vdir, slow);
  }
  if (rest.value(0) == QLatin1String("files"))
    return store_model_file(
        r, grant, rest, vdir,
        QStringLiteral("/models/%1/%2/v%3").arg(prefix, name).arg(version.value("version").toInt()));
  // What remains is a plain GET of the model or one of its versions, answered with the stored
  // model.json byte for byte.
  if (r.method != "GET" || !rest.isEmpty())
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such operation"));
  QFile meta(vdir + QStringLiteral("/model.json"));
  if (!meta.open(QIODevice::ReadOnly))
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("The model version has no model.json yet"));
  ServiceReply out;
  out.body = meta.readAll();
  return out;
}

}  // namespace tavrixsim
