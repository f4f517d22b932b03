// Model requests of a worker process: builds (the trainer runs in a bridge process), their progress and log,
// the registry, model metadata.
#include "worker_models.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <thread>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_def/model_objective.h"
#include "tavrixcore/api_k8s/experiment_run_client.h"
#include "tavrixcore/api_k8s/model_host_client.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/get_model_meta_request.h"
#include "tavrixcore/api_manager/get_model_meta_response.h"
#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/register_model_request.h"
#include "tavrixcore/api_manager/search_models_request.h"
#include "tavrixcore/api_manager/search_models_response.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"
#include "tavrixcore/api_manager/upload_model_files_response.h"
#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/model_type.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_session.h"
#include "worker_xl_model.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// A missing, unreadable or malformed file gives an empty object, not an error. Callers count on
// it: a build without progress yet merges nothing, and a registry that was never written starts
// empty.
QJsonObject read_json(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

void write_json(const QString& path, const QJsonObject& o) {
  SafeWrite::write_file(path, QJsonDocument(o).toJson(QJsonDocument::Indented));
}

// Opens the file anew for each line and appends, so the line lands behind whatever is already in
// the log. The experiment folder must exist, which create_model() sees to. When the file cannot be
// opened the line is dropped, so logging does not fail a build. A line reads like "14:03:07 -
// Build completed".
void append_log(const QString& dir, const QString& msg) {
  QFile f(dir + QStringLiteral("/experiment/build.log"));
  if (!f.open(QIODevice::Append)) return;
  f.write((QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + msg +
           QLatin1Char('\n'))
              .toUtf8());
}

// The trainer's progress file over the configuration.
void merge_progress(ModelConfig& c, const QJsonObject& p) {
  // Nothing has been reported yet, or the file could not be read. Without this return the two
  // score lines below would clear scores that are already known.
  if (p.isEmpty()) return;
  c.state = p.value("state").toString(c.state);
  c.percent_complete = p.value("percent_complete").toDouble(c.percent_complete);
  c.summary = p.value("summary").toString(c.summary);
  c.errors = p.value("errors").toString(c.errors);
  c.excel_errors = p.value("excel_errors").toString(c.excel_errors);
  // Unlike the fields above, a score that is missing or not a number clears the old one, so the
  // configuration shows just the score of the progress being merged.
  c.score = p.value("score").isDouble() ? std::optional<double>(p.value("score").toDouble()) : std::nullopt;
  c.excel_score =
      p.value("excel_score").isDouble() ? std::optional<double>(p.value("excel_score").toDouble()) : std::nullopt;
  c.final_model = p.value("final_model").toString(c.final_model);
  c.score_note = p.value("score_note").toString(c.score_note);
  QStringList cols;
  for (const QJsonValue& v : p.value("input_columns").toArray()) cols << v.toString();
  // An empty or missing list keeps the columns the configuration already has.
  if (!cols.isEmpty()) c.input_columns = cols;
  c.model_signature_json = p.value("model_signature_json").toString(c.model_signature_json);
}

// The message starts with the field's name, as in "target: column 'x' does not exist", so the
// sender can tell which input to correct.
OPResult invalid(const QString& field, const QString& why) {
  return OPResult::fail(QStringLiteral("%1: %2").arg(field, why), {}, OPResultErrorCode::INVALID_INPUT);
}

QStringList model_columns(const std::shared_ptr<const DataFrame>& df) {
  QStringList out;
  for (int i = 0; i < df->column_count(); ++i) out << df->column_name(i);
  return out;
}

// The start checks of a build; success or INVALID_INPUT naming the field.
OPResult validate(const ModelConfig& c, const QStringList& columns) {
  ModelType type;
  try {
    // The conversion throws for a name it does not know, which becomes a refusal naming the field.
    // objective_refusal() converts the same text without a catch and so relies on this check
    // having passed first.
    type = ModelType_get_from_str(c.problem_type);
  } catch (const Error&) {
    return invalid(QStringLiteral("problem_type"), QStringLiteral("unknown problem type '%1'").arg(c.problem_type));
  }
  const bool supervised =
      type == ModelType::CLASSIFICATION || type == ModelType::REGRESSION || type == ModelType::TIME_SERIES;
  // An unset target becomes an empty name, which the column check below refuses like any other
  // name the frame lacks. Clustering and the other types that are not supervised skip that check.
  const QString target = c.target.value_or(QString());
  if (supervised && !columns.contains(target))
    return invalid(QStringLiteral("target"), QStringLiteral("column '%1' does not exist").arg(target));
  if (type == ModelType::TIME_SERIES && !columns.contains(c.time_feature.value_or(QString())))
    return invalid(QStringLiteral("time_feature"),
                   QStringLiteral("column '%1' does not exist").arg(c.time_feature.value_or(QString())));
  for (const QString& s : c.sensitive_features.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!columns.contains(s.trimmed()))
      return invalid(QStringLiteral("sensitive_features"),
                     QStringLiteral("column '%1' does not exist").arg(s.trimmed()));
  for (const QString& code : c.limit_to_models.value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    // An entry may be a bare code or a code with its label: "LR - Logistic Regression" is cut at "
    // -" to "LR" and lowered to "lr", while "rf" has no separator and stays whole. An entry that
    // ends up empty is skipped.
    const QString k = code.trimmed().section(QStringLiteral(" -"), 0, 0).trimmed().toLower();
    if (!k.isEmpty() && !ModelAlgorithm::find(k, type))
      return invalid(QStringLiteral("limit_to_models"),
                     QStringLiteral("'%1' is not a %2 algorithm").arg(k, to_string(type)));
  }
  // An unset optional passes here and in the checks below; only a value that was given is held to
  // its range.
  if (c.re_sample_size && *c.re_sample_size < 1)
    return invalid(QStringLiteral("re_sample_size"), QStringLiteral("must be at least 1"));
  if (type == ModelType::CLUSTERING && c.num_clusters && *c.num_clusters < 2)
    return invalid(QStringLiteral("num_clusters"), QStringLiteral("must be at least 2"));
  if (c.build_for_excel) {
    // The row count matters just for an Excel build, and there it is required: an unset one
    // becomes 0 and is refused. Both ends of the range, 1 and the maximum, are accepted.
    const qint64 rows = c.excel_rows_to_export.value_or(0);
    if (rows < 1 || rows > CoreDef::MAX_EXCEL_ROWS)
      return invalid(QStringLiteral("excel_rows_to_export"),
                     QStringLiteral("must be from 1 to %1").arg(CoreDef::MAX_EXCEL_ROWS));
  }
  if (c.feature_selection_percent && (*c.feature_selection_percent <= 0 || *c.feature_selection_percent > 100))
    return invalid(QStringLiteral("feature_selection_percent"), QStringLiteral("must be above 0 and at most 100"));
  return OPResult::ok();
}

// The objective's refusal, in the words the application gives for the same rows.
QString objective_refusal(const ModelConfig& c, const DataFrame& df) {
  // Does not throw for a configuration that validate() accepted, so it has to run after it. An
  // empty result means no refusal, which is also the answer for the types without a target.
  const ModelType type = ModelType_get_from_str(c.problem_type);
  if (type != ModelType::CLASSIFICATION && type != ModelType::REGRESSION && type != ModelType::TIME_SERIES) return {};
  return ModelObjective::refusal(df, type, c.target.value_or(QString()));
}

// The columns the worksheet's prediction steps added, under the names later rename steps gave them.
QJsonArray prediction_columns(const std::shared_ptr<WorksheetManager>& wsm) {
  // The steps are walked in worksheet order, because a rename applies only to names that exist by
  // then. With a prediction "risk" followed by a rename of "risk" to "r", the list goes from
  // "risk", "risk score" to "r", "risk score".
  QStringList names;
  if (!wsm || !wsm->ws()) return {};
  const auto rename = [&names](const QString& from, const QString& to) {
    // Renames of ordinary columns find no entry and change nothing; an empty new name is ignored
    // too.
    const qsizetype at = names.indexOf(from);
    if (at >= 0 && !to.isEmpty()) names[at] = to;
  };
  for (const Step& s : wsm->ws()->step_list()) {
    const StepParams& p = s.step_params;
    if (s.step_type == StepType::NODE_PREDICT || s.step_type == StepType::PREDICT_API) {
      QString name = p.value(StepParam::NEW_COLUMN_NAME).toString();
      if (name.isEmpty()) name = QStringLiteral("prediction");
      // Two prediction steps that write the same column give one entry.
      if (!names.contains(name)) names << name;
      // An anomaly detector's prediction adds its score beside the flag.
      if (s.step_type == StepType::NODE_PREDICT && !names.contains(name + QStringLiteral(" score")))
        names << name + QStringLiteral(" score");
    } else if (s.step_type == StepType::RENAME_COLUMN) {
      rename(p.value(StepParam::FROM_COLUMN_NAME).toString(), p.value(StepParam::TO_COLUMN_NAME).toString());
    } else if (s.step_type == StepType::RENAME_COLUMNS) {
      for (const auto& e : p.value_or(StepParam::COLUMNS_DICT, {}).value<OrderedMap>())
        rename(e.first, e.second.toString());
    }
  }
  return QJsonArray::fromStringList(names);
}

// Goes through the record's own JSON text, so the field names match those of the wire; as an
// object it can take extra keys, which run_build() adds.
QJsonObject config_json(const ModelConfig& c) { return QJsonDocument::fromJson(c.to_json().toUtf8()).object(); }

// One text for the marker, the log, the configuration's errors and the answer to the abort
// request.
const QString ABORTED_MSG = QStringLiteral("Model build aborted");

// An aborted build's folder: marked, and its half-written model files gone, so that nothing offers it as a model.
void mark_aborted(const QString& dir) {
  // Removing model.json makes register_model() and upload_model_files() refuse the folder, and the
  // marker written next makes locate_model() refuse it with its own message. A file that was never
  // written is no problem, as QFile::remove() then just returns false.
  for (const QString& f : {QStringLiteral("model.pkl"), QStringLiteral("model.pkl.tmp"),
                           QStringLiteral("excel_spec.json"), CoreDef::MODEL_CONF_JSON_FILE_NAME})
    QFile::remove(dir + QLatin1Char('/') + f);
  (void)SafeWrite::try_write_file(
      dir + QLatin1Char('/') + CoreDef::MODEL_ABORTED_MARKER,
      QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + " " + ABORTED_MSG.toUtf8() + "\n");
  append_log(dir, ABORTED_MSG);
}

// The mark of a running build: the pid of the worker process that runs it, so that the node marks the build
// aborted when that process ends before the build does.
const QString BUILDING_MARKER = QStringLiteral("BUILDING");

// Written before the build's thread starts and removed by run_build() at its end, so a marker left
// behind points to a build whose process ended early. The text is the bare pid and a newline,
// which mark_builds_of_ended_process() trims and compares.
void mark_building(const QString& dir) {
  QFile m(dir + QLatin1Char('/') + BUILDING_MARKER);
  if (m.open(QIODevice::WriteOnly | QIODevice::Truncate))
    m.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n");
}

// Where a build is: its configuration with the trainer's progress, and the build log from `from_byte` on.
CreateModelResponse build_status(ModelBuild& b, qint64 from_byte) {
  ModelConfig c;
  // Read before the configuration is copied, and the order matters: run_build() stores its final
  // configuration before it clears the flag, so a false here guarantees that the copy below is the
  // final one. If the build ends in between, this answer still says running and the next poll
  // shows the end.
  const bool running = b.running.load();
  {
    std::lock_guard g(b.mutex);
    c = *b.config;
  }
  // The build's thread does not touch the shared configuration until it ends, so the live figures
  // have to come from the trainer's progress file.
  if (running) merge_progress(c, read_json(b.real_dir + QStringLiteral("/progress.json")));
  // A failure reads as one once the trainer has ended, when a new build can start.
  if (running && c.state != CoreDef::MODEL_STATE_ABORTED) c.state = QStringLiteral("running");
  const auto chunk = ModelFiles::log_chunk(b.real_dir + QStringLiteral("/experiment/build.log"), from_byte, !running);
  CreateModelResponse answer;
  answer.model_config = std::make_shared<ModelConfig>(c);
  answer.current_log = QString::fromUtf8(chunk.text);
  // The caller sends this position back as last_reported_log_byte with its next poll, and so gets
  // each part of the log once.
  answer.last_reported_log_byte = chunk.next;
  return answer;
}

// The setup and tuning parameters a configuration gives, checked by the trainer's own code; ok without any.
OPResult check_model_params(const ModelConfig& config) {
  // Without parameters of either kind there is nothing to check, and the start of a bridge process
  // is spared.
  if ((!config.setup_params || config.setup_params->isEmpty()) &&
      (!config.tune_params || config.tune_params->isEmpty()))
    return OPResult::ok();
  try {
    const BridgeResult br =
        PythonBridge::run(QStringLiteral("model_check"), QJsonObject{{"config", config_json(config)}}, {});
    // The bridge returns the trainer's answer as JSON text inside value_text. Text that does not
    // parse gives an empty object, whose missing "ok" counts as false, so an unreadable answer
    // refuses the build.
    const QJsonObject o = QJsonDocument::fromJson(br.result.value("value_text").toString().toUtf8()).object();
    if (!o.value("ok").toBool())
      return OPResult::fail(o.value("error").toString(), {}, OPResultErrorCode::INVALID_INPUT);
  } catch (...) {
    return OPResult({.exc_info = true});
  }
  return OPResult::ok();
}

// The outputs beside the model: the Excel model when the trainer wrote its spec (a failure noted in
// c.excel_errors), and the preparation worksheet (the steps and 100 rows, signed with this worker's own keys).
void write_side_outputs(const QString& dir, ModelConfig& c, const std::shared_ptr<WorksheetManager>& wsm) {
  const QString xl_spec = dir + QStringLiteral("/excel_spec.json");
  if (QFileInfo::exists(xl_spec)) {
    try {
      // A failed Excel model does not fail the build: the tavrixcore::Error is kept in
      // excel_errors and the build goes on. Exceptions of other types pass on to run_build().
      WorkerXlModel::write(xl_spec, dir + QLatin1Char('/') + CoreDef::XL_MODEL_FILE_NAME);
    } catch (const Error& e) {
      c.excel_errors = e.message();
    }
    // The spec is only the input for the workbook, so it goes whether or not the workbook could be
    // written.
    QFile::remove(xl_spec);
  }
  const OPResult saved =
      wsm->save_ws(std::make_shared<LocalFileConnConf>(dir + QStringLiteral("/prepare") + CoreDef::APP_FILE_TYPE,
                                                       QStringLiteral("TOP"), 100),
                   true);
  // A failed save is only logged. The model stays usable, and model_meta() later answers without a
  // preparation worksheet.
  if (!saved.success) append_log(dir, QStringLiteral("Could not write the preparation worksheet: ") + saved.msg);
}

// Called from a handler of the build's exception: an abort or a failure, in the configuration and the log.
void note_build_error(ModelBuild& b, ModelConfig& c) {
  // The token decides, not the kind of exception: once a cancel was asked for, whatever error the
  // ended trainer surfaces as counts as an abort.
  if (b.cancel->is_cancelled()) {
    mark_aborted(b.real_dir);
    c.state = CoreDef::MODEL_STATE_ABORTED;
    c.errors = ABORTED_MSG;
    // Merged progress may already have set scores, and an aborted build must not show any.
    c.score.reset();
    c.excel_score.reset();
  } else {
    // Reads the exception being handled, so this function gives a useful message only when called
    // from inside a catch block.
    const OPResult e({.exc_info = true});
    c.state = QStringLiteral("failed");
    c.errors = e.msg;
    append_log(b.real_dir, QStringLiteral("Failed: ") + e.msg);
  }
}

}  // namespace

// Walks the two folder levels that create_model() lays out, model and then version, and returns
// how many builds it marked. Builds whose marker holds another pid belong to other worker
// processes and are left alone.
int mark_builds_of_ended_process(const QString& home, qint64 pid) {
  int marked = 0;
  const QDir models(home + QLatin1Char('/') + CoreDef::MODELS_DIR);
  for (const QString& model : models.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QDir versions(models.filePath(model));
    for (const QString& version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString dir = versions.filePath(version);
      QFile m(dir + QLatin1Char('/') + BUILDING_MARKER);
      if (!m.open(QIODevice::ReadOnly) || m.readAll().trimmed().toLongLong() != pid) continue;
      m.close();
      // The folder is marked before its building marker goes. If this process stops between the
      // two steps, the marker is still there and a later call does the work again.
      mark_aborted(dir);
      QFile::remove(m.fileName());
      ++marked;
    }
  }
  return marked;
}

// ---- registry

QString ModelRegistry::short_model_name(const QString& model_name) {
  // Turns a model name into a folder name of a-z, 0-9 and underscores. "Churn Model (v2)" becomes
  // "churn_model_v2_" after the replacements and "churn_model_v2" once the ends are cut; "2
  // Regions" becomes "m_2_regions"; "***" is left empty and becomes "model". Different names can
  // share a result, and then their versions lie under one folder.
  QString s = model_name.trimmed().toLower();
  s.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("_"));
  // The first replacement leaves underscores that were already in the name, so "a_ b" is "a__b" at
  // this point; this makes it "a_b".
  s.replace(QRegularExpression(QStringLiteral("_+")), QStringLiteral("_"));
  while (s.startsWith(QLatin1Char('_'))) s.remove(0, 1);
  while (s.endsWith(QLatin1Char('_'))) s.chop(1);
  // Has to come before the digit check, because front() must not be called on an empty string.
  if (s.isEmpty()) s = QStringLiteral("model");
  if (s.front().isDigit()) s.prepend(QStringLiteral("m_"));
  return s;
}

QString ModelRegistry::path() const { return home_ + QStringLiteral("/.tavrix/mlruns/registry.json"); }

// Does not lock: the callers hold mutex_ from their read to this write, so that no other update is
// lost in between. The folder is created here because the first save may find none.
void ModelRegistry::save(const QJsonObject& reg) const {
  QDir().mkpath(QFileInfo(path()).path());
  write_json(path(), reg);
}

QJsonObject ModelRegistry::registry() const {
  // register_model() and log_run() already hold this mutex, which is why they read the file
  // directly instead of calling registry().
  std::lock_guard g(mutex_);
  return read_json(path());
}

// Reads, changes and writes the registry under one lock, so two registrations at once cannot get
// the same number.
int ModelRegistry::register_model(const QString& real_dir, const QJsonObject& model_json) {
  std::lock_guard g(mutex_);
  QJsonObject reg = read_json(path());
  QJsonObject models = reg.value("models").toObject();
  const QString name = model_json.value("model_name").toString();
  QJsonObject m = models.value(name).toObject();
  QJsonArray versions = m.value("versions").toArray();
  // Numbers follow the count: the first version is 1, and a model with three versions gets 4. This
  // holds as long as entries are only appended; removing one would make a number come up twice.
  const int version = versions.size() + 1;
  // The folder is stored as a real path, not a node path, and the time in milliseconds, by which
  // search_models() sorts. A new version starts at stage "none", so it is found by its number or
  // as "latest".
  versions.append(QJsonObject{{"version", version},
                              {"timestamp", QDateTime::currentMSecsSinceEpoch()},
                              {"model_dir", real_dir},
                              {"run_id", model_json.value("log_exp_full_parent_run_id").toString()},
                              {"stage", "none"}});
  // Qt's JSON values are copies, so each changed piece has to be put back into its parent, from
  // the version list outwards to the registry; a missed insert would lose the change without an
  // error.
  m.insert("name", name);
  m.insert("versions", versions);
  models.insert(name, m);
  reg.insert("models", models);
  save(reg);
  return version;
}

std::pair<QString, QString> ModelRegistry::log_run(const QString& experiment, const QJsonObject& run) {
  std::lock_guard g(mutex_);
  QJsonObject reg = read_json(path());
  QJsonObject exps = reg.value("experiments").toObject();
  QJsonObject e = exps.value(experiment).toObject();
  // A known experiment keeps its id. A new one is not in exps yet, so with two stored it gets "3".
  if (!e.contains("id")) e.insert("id", QString::number(exps.size() + 1));
  // The id is 32 hex digits without braces or dashes, so it fits as one path segment into the
  // runs:/ form that resolve_uri() reads.
  const QString run_id = QUuid::createUuid().toString(QUuid::Id128);
  QJsonObject runs = reg.value("runs").toObject();
  QJsonObject r = run;
  r.insert("experiment_id", e.value("id"));
  runs.insert(run_id, r);
  exps.insert(experiment, e);
  reg.insert("experiments", exps);
  reg.insert("runs", runs);
  save(reg);
  return {e.value("id").toString(), run_id};
}

// Gives the real path of a model's model.json, or an empty string when the form or the entry is
// unknown. It does not check that the file exists or lies inside the home; locate_model() does
// both.
QString ModelRegistry::resolve_uri(const QString& uri) const {
  const QJsonObject reg = registry();
  // The first group is greedy, so a model name may itself hold slashes: "models:/sales/eu/3" gives
  // the name "sales/eu" and the version "3".
  static const QRegularExpression models_re(QStringLiteral("^models:/(.+)/([^/]+)$"));
  static const QRegularExpression runs_re(QStringLiteral("^runs:/([^/]+)/model$"));
  if (const auto m = models_re.match(uri.trimmed()); m.hasMatch()) {
    const QJsonArray versions =
        reg.value("models").toObject().value(m.captured(1)).toObject().value("versions").toArray();
    const QString which = m.captured(2).toLower();
    QJsonObject found;
    for (const QJsonValue& v : versions) {
      const QJsonObject o = v.toObject();
      // The last part may be "latest", a number or a stage. "latest" hits every version, so the
      // loop ends on the last one registered; a stage ends on the newest version in it. Numbers
      // are compared as text, so "02" does not find version 2.
      const bool hit = which == QLatin1String("latest") || QString::number(o.value("version").toInt()) == which ||
                       o.value("stage").toString().toLower() == which;
      if (hit) found = o;  // the last match is the newest
    }
    if (found.isEmpty()) return {};
    return found.value("model_dir").toString() + QStringLiteral("/model.json");
  }
  // Finds only runs kept in this registry; a run that went to an experiment service has no entry
  // here.
  if (const auto m = runs_re.match(uri.trimmed()); m.hasMatch()) {
    const QJsonObject run = reg.value("runs").toObject().value(m.captured(1)).toObject();
    if (run.isEmpty()) return {};
    return run.value("model_dir").toString() + QStringLiteral("/model.json");
  }
  return {};
}

// ---- requests

void WorkerSession::create_model(const Asked<CreateModelRequest>& req) {
  // One request type carries three actions, tested in this order: abort, status poll, start. A
  // start is answered as soon as the build is set up, and the caller then follows it by polling
  // with status_check.
  const CreateModelRequest r = CreateModelRequest::from_json(req.body);
  if (r.abort) return abort_model(req.id);
  if (r.status_check) {
    // The copied pointer keeps the build alive while it is read. A finished build stays in build_
    // until the next one starts, so its final state can still be polled.
    auto b = build_;
    if (!b)
      return reply<CreateModelResponse>(req.id, OPResult::fail(QStringLiteral("No model build on this worker process"),
                                                               {}, OPResultErrorCode::NOT_FOUND));
    return reply(req.id, OPResult::ok(), build_status(*b, r.last_reported_log_byte));
  }
  if (!wsm_ || !wsm_->ws() || !wsm_->ws()->df())
    return reply<CreateModelResponse>(req.id, OPResult::fail(QStringLiteral("This worker process holds no worksheet"),
                                                             {}, OPResultErrorCode::NOT_FOUND));
  if (!r.model_config)
    return reply<CreateModelResponse>(
        req.id, invalid(QStringLiteral("model_config"), QStringLiteral("no configuration given")));
  // Only one build runs at a time in a session. The flag turns false at the very end of
  // run_build(), so a new build cannot start while the old one is still writing.
  if (build_ && build_->running)
    return reply<CreateModelResponse>(
        req.id, OPResult::fail(QStringLiteral("A model build is already running on this worker process"), {},
                               OPResultErrorCode::BUSY));
  auto df = wsm_->ws()->df();
  // A copy, since the fields set below must not change the request's own record.
  auto config = std::make_shared<ModelConfig>(*r.model_config);
  // The checks run from cheap to costly, with the one that may start a bridge process last. All of
  // them come before the folder is created, so a refused configuration leaves nothing on disk.
  if (const OPResult v = validate(*config, model_columns(df)); !v.success) return reply<CreateModelResponse>(req.id, v);
  if (const QString refusal = objective_refusal(*config, *df); !refusal.isEmpty())
    return reply<CreateModelResponse>(req.id, OPResult::fail(refusal, {}, OPResultErrorCode::INVALID_INPUT));
  if (const OPResult checked = check_model_params(*config); !checked.success)
    return reply<CreateModelResponse>(req.id, checked);
  config->short_model_name = ModelRegistry::short_model_name(config->model_name);
  // A second build of the same name within a second gets a folder of its own, never the first one's.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
  config->version_name = stamp;
  QString rel;
  // The first try uses the bare time stamp; if that folder exists, "_2" is added, then "_3", until
  // a free name is found.
  for (int n = 2;; ++n) {
    rel = QStringLiteral("%1/%2/%3").arg(CoreDef::MODELS_DIR, config->short_model_name, config->version_name);
    if (!QFileInfo::exists(home_ + QLatin1Char('/') + rel)) break;
    config->version_name = stamp + QLatin1Char('_') + QString::number(n);
  }
  auto b = std::make_shared<ModelBuild>();
  b->real_dir = home_ + QLatin1Char('/') + rel;
  // The configuration goes to the client and so holds the path under the node's home, while
  // real_dir is the path this process opens.
  config->model_dir = CoreDef::NODE_HOME_PATH + QLatin1Char('/') + rel;
  config->state = QStringLiteral("running");
  config->percent_complete = 0;
  config->summary.clear();
  config->errors.clear();
  // Creates the model, version and experiment folders in one call. On failure build_ is still the
  // earlier build, whose status stays available.
  if (!QDir().mkpath(b->real_dir + QStringLiteral("/experiment")))
    return reply<CreateModelResponse>(req.id,
                                      OPResult::fail(QStringLiteral("Could not create %1").arg(config->model_dir)));
  // No lock is needed, because the build's thread does not exist yet. The flag and the marker are
  // set before build_ is replaced, so the first poll already finds a running build.
  b->config = config;
  b->running = true;
  mark_building(b->real_dir);
  build_ = b;
  CreateModelResponse started;
  // The answer gets its own copy, since run_build() later overwrites the shared configuration.
  started.model_config = std::make_shared<ModelConfig>(*config);
  reply(req.id, OPResult::ok(QStringLiteral("Started building model %1").arg(config->model_name)), started);
  auto wsm = wsm_;
  // The thread holds its own references to the build, the frame and the worksheet manager, so it
  // does not depend on what the session's members point to later. It also uses the session itself,
  // for log_run(), so the session has to outlive it.
  spawn([this, b, df, wsm] { run_build(b, df, wsm); });
}

// The body of the build's thread. It works on a private copy of the configuration and stores it
// back once at the end, so the mutex is held for two short copies and not during the training.
void WorkerSession::run_build(const std::shared_ptr<ModelBuild>& b, const std::shared_ptr<const DataFrame>& df,
                              const std::shared_ptr<WorksheetManager>& wsm) {
  ModelConfig c;
  {
    std::lock_guard g(b->mutex);
    c = *b->config;
  }
  QElapsedTimer t;
  t.start();
  // An abort ends the trainer's process group.
  const PythonCancelScope cancel_scope(b->cancel);
  try {
    // The names of prediction columns are worked out here because the trainer gets the finished
    // frame, not the steps that made it. sent_at is in seconds with a fraction, hence the division
    // by 1000.0.
    QJsonObject args{{"config", config_json(c)},
                     {"out_dir", b->real_dir},
                     {"prediction_columns", prediction_columns(wsm)},
                     {"sent_at", QDateTime::currentMSecsSinceEpoch() / 1000.0}};
    // The date formats the file was read with, which the model reads posted dates with.
    if (const auto reads = wsm->ws()->step_reads(); !reads.isEmpty() && reads.first())
      args.insert("time_formats",
                  QJsonObject{{"date", reads.first()->formats.date}, {"timestamp", reads.first()->formats.timestamp}});
    const BridgeResult br = PythonBridge::run(QStringLiteral("model_build"), args, {df}, 0);
    // The trainer's closing state comes back as the call's result and is merged with the same
    // rules as its progress file.
    const QJsonObject state = QJsonDocument::fromJson(br.result.value("value_text").toString().toUtf8()).object();
    merge_progress(c, state);
    // A failure the trainer reports itself arrives as a normal result, not as an exception. Its
    // errors are already merged, and since this block is skipped no model.json is written, so the
    // folder cannot be registered.
    if (c.state != QLatin1String("failed")) {
      QElapsedTimer out_t;
      out_t.start();
      // Comes before the configuration is written out, so that an Excel failure noted in
      // excel_errors gets into model.json.
      write_side_outputs(b->real_dir, c, wsm);
      const QJsonObject timing = read_json(b->real_dir + QStringLiteral("/progress.json")).value("timing").toObject();
      // The run is logged before model.json is written, because register_model() takes the run id
      // from that file.
      const auto [exp_id, run_id] = log_run(b->real_dir, c, timing);
      c.log_exp_id = exp_id;
      c.log_exp_full_parent_run_id = run_id;
      c.state = CoreDef::MODEL_STATE_COMPLETED;
      c.percent_complete = 100;
      QJsonObject mj = config_json(c);
      // The checksum is not a field of the configuration record, so it is added to the JSON object
      // by hand.
      mj.insert("model_pkl_sha256", state.value("model_pkl_sha256"));
      QJsonObject tm = timing;
      // The seconds spent here are added to the trainer's own figure, with a missing one counting
      // as 0: 1.5 reported and 400 ms here give 1.9. The total is replaced by the time of this
      // whole method.
      tm.insert("outputs", tm.value("outputs").toDouble() + out_t.elapsed() / 1000.0);
      tm.insert("total", t.elapsed() / 1000.0);
      mj.insert("timing", tm);
      // Written after the other outputs, since register_model() and upload_model_files() take the
      // presence of this file as the sign of a built model.
      write_json(b->real_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_JSON_FILE_NAME, mj);
      append_log(b->real_dir, QStringLiteral("Build completed"));
      // Added after the file was written, so this line shows in status answers but not in
      // model.json.
      c.summary += QStringLiteral("\n") + QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) +
                   QStringLiteral(" - Build completed");
    }
  } catch (...) {
    // Catching everything lets the lines below run after any failure; otherwise running would stay
    // true and the session would refuse each later build as busy.
    note_build_error(*b, c);
  }
  {
    std::lock_guard g(b->mutex);
    *b->config = c;
  }
  QFile::remove(b->real_dir + QLatin1Char('/') + BUILDING_MARKER);
  // Has to be the last step: build_status() and abort_model() take a cleared flag to mean that the
  // stored configuration is final.
  b->running = false;
}

void WorkerSession::abort_model(qint64 request_id) {
  auto b = build_;
  if (!b || !b->running)
    return reply<CreateModelResponse>(
        request_id, OPResult::fail(QStringLiteral("No model build is running on this worker process"), {},
                                   OPResultErrorCode::NOT_FOUND));
  // Only asks for the stop. The build's own thread sees the trainer end, marks the folder and sets
  // the state in note_build_error().
  b->cancel->cancel();
  // The trainer's process group is ended within a poll of the bridge; the answer waits for it.
  QElapsedTimer t;
  // The handler blocks here for at most 15 seconds, looking every 20 milliseconds, so that the
  // answer can give the final state.
  t.start();
  while (b->running && t.elapsed() < 15000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ModelConfig c;
  {
    std::lock_guard g(b->mutex);
    c = *b->config;
  }
  // The build is still running, so its thread has not marked the folder; marking it here keeps
  // locate_model() from offering it. Until that thread ends, a new build is refused as busy.
  if (b->running) {
    mark_aborted(b->real_dir);
    return reply<CreateModelResponse>(
        request_id, OPResult::fail(QStringLiteral("The model build did not stop within 15 seconds"), b->real_dir,
                                   OPResultErrorCode::BUSY));
  }
  // The trainer may have finished before the abort reached it.
  const bool completed = c.state == CoreDef::MODEL_STATE_COMPLETED;
  CreateModelResponse answer;
  answer.model_config = std::make_shared<ModelConfig>(c);
  // An abort that came too late is still a success; the message and the state in the configuration
  // tell the two cases apart.
  reply(request_id, OPResult::ok(completed ? QStringLiteral("The model build had completed") : ABORTED_MSG), answer);
}

// Returns the experiment and the run id that run_build() stores in the configuration. Failures of
// the service end in the build log and not in an exception, and the run is then kept in the
// registry.
std::pair<QString, QString> WorkerSession::log_run(const QString& real_dir, const ModelConfig& c,
                                                   const QJsonObject& timing) {
  const QString experiment = c.log_exp_name.isEmpty() ? c.short_model_name : c.log_exp_name;
  // With an experiment service on a Kubernetes worker the run goes to that service; elsewhere, or when the
  // service refuses it, to this worker's own store, with a line in the build log saying so.
  if (const QString key = c.log_experiment_service_key.value_or(QString()).trimmed(); !key.isEmpty()) {
    ExperimentRunClient client(home_);
    if (!client.is_available()) {
      append_log(real_dir, QStringLiteral("Experiment service %1 is reachable only from a Kubernetes Cloud Worker; "
                                          "the run is kept on this worker")
                               .arg(key));
    } else {
      QJsonObject params{{"problem_type", c.problem_type}, {"final_model", c.final_model}};
      // Optional values are sent only when set, so the service does not get empty entries for
      // them.
      if (c.limit_to_models) params.insert("limit_to_models", *c.limit_to_models);
      QJsonObject metrics;
      if (c.score) metrics.insert("score", *c.score);
      auto [run_id, r] = client.log_run(key, QJsonObject{{"experiment_name", experiment},
                                                         {"run_name", c.version_name},
                                                         {"model_name", c.model_name},
                                                         {"params", params},
                                                         {"metrics", metrics}});
      // Success without a run id is handled as a refusal, since the configuration would have
      // nothing to refer to the run by.
      if (r.success && !run_id.isEmpty()) {
        append_log(real_dir, QStringLiteral("Run logged to experiment service %1").arg(key));
        // For a service the first value is the experiment's name, while the registry returns the
        // number it gave the experiment.
        return {experiment, run_id};
      }
      append_log(real_dir, QStringLiteral("Could not log the run to experiment service %1: %2; the run is kept on "
                                          "this worker")
                               .arg(key, r.msg));
    }
  }
  // An unset score is stored as JSON null. model_dir is what resolve_uri() needs to get from a
  // runs:/ URI back to the model.
  return registry_->log_run(experiment, QJsonObject{{"model_dir", real_dir},
                                                    {"model_name", c.model_name},
                                                    {"final_model", c.final_model},
                                                    {"score", c.score ? QJsonValue(*c.score) : QJsonValue()},
                                                    {"timing", timing}});
}

void WorkerSession::register_model(const Asked<RegisterModelRequest>& req) {
  const RegisterModelRequest r = RegisterModelRequest::from_json(req.body);
  QString err;
  const QString real = map_path(r.model_dir, &err);
  // An empty path means that map_path() refused the folder and put the reason into err.
  if (real.isEmpty()) return reply(req.id, OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT));
  const QString json_path = real + QLatin1Char('/') + CoreDef::MODEL_CONF_JSON_FILE_NAME;
  if (!QFileInfo::exists(json_path))
    return reply(req.id, OPResult::fail(QStringLiteral("%1 holds no built model").arg(r.model_dir), {},
                                        OPResultErrorCode::NOT_FOUND));
  // The registered name comes from the model's own file, not from the request, so a version cannot
  // be filed under another model's name.
  const QJsonObject mj = ModelFiles::read_model_json(json_path);
  const int v = registry_->register_model(real, mj);
  reply(req.id, OPResult::ok(QStringLiteral("Registered %1 version %2").arg(mj.value("model_name").toString()).arg(v)));
}

void WorkerSession::search_models(const Asked<SearchModelsRequest>& req) {
  const SearchModelsRequest r = SearchModelsRequest::from_json(req.body);
  QString filter;
  // Without a filter every registered model is a hit.
  if (r.filter_string_b64 && !r.filter_string_b64->isEmpty()) {
    const auto d =
        QByteArray::fromBase64Encoding(r.filter_string_b64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QString text;
    if (d) text = QString::fromUtf8(*d);
    // Bytes that are not UTF-8 decode to the replacement character, so finding one means bad
    // input. A filter that really contains that character is refused as well.
    if (!d || text.contains(QChar::ReplacementCharacter))
      return reply<SearchModelsResponse>(
          req.id, invalid(QStringLiteral("filter_string_b64"), QStringLiteral("not Base64 of UTF-8 text")));
    filter = text.trimmed();
  }
  // Keeps the newest time as a number beside the result, which holds it as text, so that the sort
  // compares numbers.
  struct Hit {
    ModelSearchResult r;
    qint64 ts = 0;
  };
  QList<Hit> hits;
  const QJsonObject models = registry_->registry().value("models").toObject();
  for (auto it = models.begin(); it != models.end(); ++it) {
    // The filter is a plain part of the name in any case, not an expression: "churn" finds "EU
    // Churn".
    if (!filter.isEmpty() && !it.key().contains(filter, Qt::CaseInsensitive)) continue;
    Hit h;
    h.r.model_name = it.key();
    // Versions are stored in the order they were registered and each overwrites the one before, so
    // the newest stays. With version 1 in production, 2 in staging and 3 in neither, the result is
    // latest 3, staging 2, production 1.
    for (const QJsonValue& v : it.value().toObject().value("versions").toArray()) {
      const QJsonObject o = v.toObject();
      const QVariant ver = o.value("version").toInt();
      const QVariant ts = QString::number(o.value("timestamp").toInteger());
      h.r.latest_v = ver;
      h.r.latest_v_timestamp = ts;
      h.ts = o.value("timestamp").toInteger();
      if (o.value("stage").toString() == QLatin1String("staging"))
        h.r.latest_staging_v = ver, h.r.latest_staging_timestamp = ts;
      if (o.value("stage").toString() == QLatin1String("production"))
        h.r.latest_prod_v = ver, h.r.latest_prod_timestamp = ts;
    }
    hits << h;
  }
  // Newest first. The sort is stable, so models with equal times keep the name order in which
  // QJsonObject lists them; a model without versions has time 0 and goes to the end.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.ts > b.ts; });
  ModelSearchResults res;
  for (const Hit& h : hits) {
    // The limit is applied after sorting, so the newest models are the ones kept. A limit of 0 or
    // below gives an empty list.
    if (res.results.size() >= std::max(0, r.max_results)) break;
    res.results << h.r;
  }
  SearchModelsResponse answer;
  answer.model_search_results = res;
  reply(req.id, OPResult::ok(), answer);
}

// Finds a model.json from a path or, when the path is blank, from a URI; given both, the path
// wins. Returns the real path, or an empty string with the reason in error, which may be null.
QString WorkerSession::locate_model(const QString& conf_file, const QString& uri, QString* error) const {
  QString json_path;
  if (!conf_file.trimmed().isEmpty()) {
    json_path = map_path(conf_file, error);
    if (json_path.isEmpty()) return {};
    // A path may name the model's folder as well as its file.
    if (QFileInfo(json_path).isDir()) json_path += QLatin1Char('/') + CoreDef::MODEL_CONF_JSON_FILE_NAME;
  } else if (!uri.trimmed().isEmpty()) {
    json_path = registry_->resolve_uri(uri);
    if (json_path.isEmpty()) {
      if (error) *error = QStringLiteral("No registered model for %1").arg(uri);
      return {};
    }
  } else {
    if (error) *error = QStringLiteral("No model file or model URI given");
    return {};
  }
  // Whatever the registry says, a model is read only from inside this worker's home.
  if (NodePaths::map(home_, NodePaths::to_node_path(home_, json_path)).isEmpty()) {
    // A path from the request has already been through map_path(); this also covers the folders
    // the registry names, which have not.
    if (error) *error = NodePaths::outside_message();
    return {};
  }
  // Tested before the file's existence, because mark_aborted() deletes model.json and the caller
  // would otherwise only hear that the file does not exist.
  if (QFileInfo::exists(QFileInfo(json_path).dir().filePath(CoreDef::MODEL_ABORTED_MARKER))) {
    if (error)
      *error = QStringLiteral("%1 holds an aborted model build")
                   .arg(NodePaths::to_node_path(home_, QFileInfo(json_path).path()));
    return {};
  }
  if (!QFileInfo::exists(json_path)) {
    // The message shows the path under the node's home, in the form clients use, and not this
    // machine's real path.
    if (error) *error = QStringLiteral("%1 does not exist").arg(NodePaths::to_node_path(home_, json_path));
    return {};
  }
  return json_path;
}

void WorkerSession::model_meta(const Asked<GetModelMetaRequest>& req) {
  const GetModelMetaRequest r = GetModelMetaRequest::from_json(req.body);
  QString err;
  const QString json_path = locate_model(r.model_json_path.value_or(QString()), r.model_uri.value_or(QString()), &err);
  if (json_path.isEmpty())
    return reply<GetModelMetaResponse>(req.id, OPResult::fail(err, {}, OPResultErrorCode::NOT_FOUND));
  QFile f(json_path);
  if (!f.open(QIODevice::ReadOnly))
    return reply<GetModelMetaResponse>(
        req.id, OPResult::fail(QStringLiteral("Could not read %1").arg(NodePaths::to_node_path(home_, json_path))));
  QJsonObject conf = QJsonDocument::fromJson(f.readAll()).object();
  // The build's timings are left out of the answer; they stay in the file.
  conf.remove("timing");
  GetModelMetaResponse answer;
  answer.model_config_json = QString::fromUtf8(QJsonDocument(conf).toJson(QJsonDocument::Compact));
  QFile ws(QFileInfo(json_path).dir().filePath(QStringLiteral("prepare") + CoreDef::APP_FILE_TYPE));
  // The worksheet is optional: if it cannot be opened, the field keeps its default and the request
  // still succeeds. Base64 lets its raw bytes travel inside the JSON answer.
  if (ws.open(QIODevice::ReadOnly)) answer.prepare_ws_b64 = QString::fromLatin1(ws.readAll().toBase64());
  reply(req.id, OPResult::ok(), answer);
}

void WorkerSession::upload_model_files(const Asked<UploadModelFilesRequest>& req) {
  const UploadModelFilesRequest r = UploadModelFilesRequest::from_json(req.body);
  QString err;
  const QString real = map_path(r.model_dir, &err);
  if (real.isEmpty())
    return reply<UploadModelFilesResponse>(req.id, OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT));
  // The same test as in register_model(); it also refuses aborted builds, whose model.json
  // mark_aborted() removes.
  if (!QFileInfo::exists(real + QLatin1Char('/') + CoreDef::MODEL_CONF_JSON_FILE_NAME))
    return reply<UploadModelFilesResponse>(
        req.id,
        OPResult::fail(QStringLiteral("%1 holds no built model").arg(r.model_dir), {}, OPResultErrorCode::NOT_FOUND));
  // Only the model's known files go to the hosting, never the rest of the folder.
  auto [url, res] = ModelHostClient().model_upload_files(r.region_url, r.deployment_key, r.token, r.prefix, r.model_id,
                                                         r.model_name, r.version, real);
  UploadModelFilesResponse answer;
  // The address is set only for an upload that succeeded and returned one. The hosting's own
  // result goes out unchanged below, so its message and error code reach the client.
  if (res.success && url) answer.model_url = *url;
  reply(req.id, res, answer);
}

}  // namespace tavrixworker
