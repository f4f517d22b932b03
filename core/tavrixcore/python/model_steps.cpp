// NODE_PREDICT: a Cloud Worker's prediction step. The model's pickle is loaded only by the bridge process,
// which reads it once and unpickles those bytes only after their SHA-256 matches model.json.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_bridge.h"

namespace tavrixcore {

namespace {

// Gives the step's input as a frame. When the previous handle reports a negative row count, its
// query is first stored as a new table, ordered by the position column so that the rows reach the
// model in the step's order.
std::shared_ptr<const DataFrame> step_frame(engine::StepInput& in) {
  if (!in.prev_handle) throw Error(QStringLiteral("The step has no data to run on"));
  auto& eng = engine::Engine::instance();
  if (in.prev_handle->row_count() >= 0) return DataFrame::from_table(in.prev_handle);
  return DataFrame::from_table(eng.create_table_as(
      in.con, eng.new_table_name(QStringLiteral("predict_in")),
      QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(in.prev_handle->quoted_name(), engine::POS_COL)));
}

// The prediction runs here, while the step is compiled: the compiled SQL merely selects from the
// table that holds the finished result. The checks on locator, definition, digest and pickle come
// before step_frame() and the bridge call, so a misconfigured step fails before its input is read
// or Python is asked to run.
engine::CompiledStep compile_node_predict(engine::StepInput& in, const Step& step) {
  const auto locate = ModelFiles::locator();
  if (!locate) throw Error(QStringLiteral("Predicting with a model file runs only on a Cloud Worker"));
  const QString conf_file = step.step_params.value_or(StepParam::MODEL_CONF_FILE, QString()).toString();
  const QString uri = step.step_params.value_or(StepParam::NODE_MODEL_MLFLOW_MODEL_URI, QString()).toString();
  QString err;
  const QString json_path = locate(conf_file, uri, &err);
  // The locator's own error text becomes the message the user sees.
  if (json_path.isEmpty()) throw InvalidInputError(err);
  const QJsonObject conf = ModelFiles::read_model_json(json_path);
  // The pickle is taken from the folder of the located model.json, not from a path given in the
  // step or the definition.
  const QString pkl = QFileInfo(json_path).dir().filePath(QStringLiteral("model.pkl"));
  const QString sha = conf.value(QStringLiteral("model_pkl_sha256")).toString();
  // A definition without a digest is refused here, because the bridge would have nothing to
  // compare the pickle with.
  if (sha.isEmpty()) throw Error(ModelFiles::MISMATCH);
  if (!QFileInfo(pkl).isFile()) throw Error(QStringLiteral("Could not read %1: the file does not exist").arg(pkl));
  const QJsonObject args{
      {QStringLiteral("mode"), QStringLiteral("step")},
      {QStringLiteral("model_path"), pkl},
      {QStringLiteral("sha256"), sha},
      {QStringLiteral("new_column"), step.step_params.value_or(StepParam::NEW_COLUMN_NAME, QString()).toString()},
      {QStringLiteral("columns"),
       QJsonArray::fromStringList(step.step_params.value_or(StepParam::COLUMN_LIST, QStringList()).toStringList())},
      {QStringLiteral("model_columns"),
       QJsonArray::fromStringList(
           step.step_params.value_or(StepParam::MODEL_COLUMN_LIST, QStringList()).toStringList())},
      {QStringLiteral("horizon"), step.step_params.value_or(StepParam::MODEL_FORECAST_HORIZON, 12).toInt()}};
  // The "model_" prefix of the operation name matters: PythonBridge::run uses it to choose the
  // forked model process over a spare. Cancellation, time-outs and Python errors leave this
  // function as exceptions.
  BridgeResult br = PythonBridge::run(QStringLiteral("model_predict"), args, {step_frame(in)});
  if (br.frames.empty()) throw Error(QStringLiteral("The prediction gave no data"));
  auto& eng = engine::Engine::instance();
  engine::CompiledStep out;
  // Only the first returned frame is used.
  auto t = eng.table_of(in.con, *br.frames.front());
  out.sql = QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t->quoted_name(), engine::POS_COL);
  out.in_order = true;
  out.tables.push_back(t);
  // value_text is itself JSON text inside the result, hence the second parse. If it is absent or
  // not an object, meta is empty and the step simply gets no notes.
  const QJsonObject meta =
      QJsonDocument::fromJson(br.result.value(QStringLiteral("value_text")).toString().toUtf8()).object();
  for (const QJsonValue& n : meta.value(QStringLiteral("notes")).toArray()) out.notes << n.toString();
  return out;
}

// Initializing this constant is what registers the compiler, as part of the program's static
// initialization; nothing reads its value. Code called from here cannot rely on setup done in
// main().
[[maybe_unused]] const bool registered = [] {
  engine::StepCompiler::register_compiler(StepType::NODE_PREDICT, compile_node_predict,
                                          [](const Step&) { return true; });
  return true;
}();

}  // namespace

}  // namespace tavrixcore
