/*
 * Turns command text into steps and steps back into text, without running any of them. Parsing
 * goes line by line: the type word is looked up, the rest is read as a JSON object, its members
 * become typed parameters, and these are put in the order that the step type's table gives. A line
 * that fails at one of these stages adds a message and is dropped, while the lines after it are
 * still parsed.
 */
#include "tavrixcore/engine/xl_prep/dp_commands.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/step_json_codec.h"

namespace tavrixcore::engine {

// ordered_params walks this list front to back, so moving an entry changes both the parameter
// order of a parsed step and which missing parameter is reported first.
QList<QPair<StepParam, bool>> DpCommands::param_order(StepType type) {
  using P = StepParam;
  auto req = [](P p) { return qMakePair(p, true); };
  auto opt = [](P p) { return qMakePair(p, false); };
  switch (type) {
    case StepType::LOAD:
    case StepType::SAVE:
      return {req(P::CONN_CONF)};
    case StepType::DELETE_COLUMNS:
      return {req(P::COLUMN_LIST)};
    case StepType::RENAME_COLUMN:
      return {req(P::FROM_COLUMN_NAME), req(P::TO_COLUMN_NAME)};
    case StepType::RENAME_COLUMNS:
      return {req(P::COLUMNS_DICT)};
    case StepType::CHANGE_COLUMN_TYPE:
      return {req(P::COLUMN_NAME), req(P::COLUMN_TYPE)};
    case StepType::SORT:
      return {req(P::COLUMN_LIST), opt(P::ASCENDING_LIST)};
    case StepType::RUN_FILTER:
      return {req(P::FILTER_EXPRESSION)};
    case StepType::ONE_HOT:
      return {req(P::COLUMN_NAME), opt(P::COLUMN_PREFIX)};
    case StepType::CATEGORICAL_MAP:
      return {req(P::COLUMN_NAME), opt(P::COLUMN_SUFFIX)};
    case StepType::SPLIT_COLUMN:
      return {req(P::COLUMN_NAME), req(P::SPLIT_USING), opt(P::NUMBER_OF_SPLITS)};
    case StepType::GROUP_BY:
      return {req(P::COLUMN_LIST), req(P::GROUP_BY_AGG_DICT)};
    case StepType::TIME_SAMPLE:
      return {req(P::TIME_SAMPLE_DATE_COL), req(P::TIME_SAMPLE_SUMMARY_COL), req(P::TIME_SAMPLE_AGG_METHOD),
              req(P::TIME_SAMPLE_FREQUENCY)};
    case StepType::UPDATE_VALUES:
      return {req(P::COLUMN_NAME), req(P::OLD_VALUE), req(P::NEW_VALUE)};
    case StepType::RUN_FORMULA:
      return {req(P::NEW_COLUMN_NAME), req(P::FORMULA_EXPRESSION), opt(P::UDF_DEF_CODE_LIST)};
    case StepType::HANDLE_MISSING:
      return {req(P::HANDLE_MISSING_TECHNIQUE), opt(P::COLUMN_LIST), opt(P::HANDLE_MISSING_CUSTOM_VALUE)};
    case StepType::NODE_HANDLE_MISSING_INFER:
      return {opt(P::COLUMN_LIST)};
    case StepType::JOIN:
      return {req(P::CONN_CONF),
              opt(P::RIGHT_WS_UUID),
              opt(P::RIGHT_WS_NAME),
              req(P::LEFT_KEY_COLUMN_NAME),
              req(P::RIGHT_KEY_COLUMN_NAME),
              req(P::JOIN_TECHNIQUE),
              opt(P::JOIN_SUFFIX_FOR_OVERLAP),
              opt(P::JOIN_SUMMARY_COLUMN),
              opt(P::NODE_ENG_CONF)};
    case StepType::RUN_CODE:
      return {req(P::CODE_BLOCK), opt(P::CODE_BLOCK_IS_ENCODED)};
    case StepType::RUN_SQL:
      return {req(P::CODE_BLOCK), req(P::TABLE_NAME)};
    case StepType::RUN_SNIPPET:
      return {opt(P::SNIPPET_PATH), req(P::CODE_BLOCK), opt(P::SNIPPET_PARAMS)};
    case StepType::NODE_MODEL_BUILD:
      return {req(P::MODEL_CONF)};
    case StepType::NODE_PREDICT:
      return {opt(P::MODEL_CONF_FILE),       opt(P::NODE_MODEL_MLFLOW_MODEL_URI), opt(P::NEW_COLUMN_NAME),
              req(P::COLUMN_LIST),           req(P::MODEL_PROBLEM_TYPE),          opt(P::MODEL_COLUMN_LIST),
              opt(P::MODEL_FORECAST_HORIZON)};
    case StepType::PREDICT_API:
      return {req(P::PREDICT_API_URL),  req(P::PREDICT_API_MODEL_ID),   opt(P::PREDICT_API_TOKEN),
              req(P::COLUMN_LIST),      opt(P::PREDICT_API_BATCH_SIZE), opt(P::NEW_COLUMN_NAME),
              opt(P::COMPRESSION_ALGO), opt(P::MODEL_COLUMN_LIST),      opt(P::MODEL_FORECAST_HORIZON)};
  }
  // Reached by a type without a case: nothing is required then, and its parameters stay in the
  // order given.
  return {};
}

namespace {

using GivenParams = QList<QPair<StepParam, QVariant>>;

// The parameters of a command: nothing, or one JSON object. Empty `problem` when they could be read.
QJsonObject command_object(const QString& json, QString* problem) {
  // A bare type name is accepted here; the required check later decides. SORT alone is then
  // refused for its column list, while NODE_HANDLE_MISSING_INFER alone passes.
  if (json.isEmpty()) return {};
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &perr);
  if (perr.error != QJsonParseError::NoError) {
    *problem = QStringLiteral("invalid JSON: %1").arg(perr.errorString());
    return {};
  }
  // An array such as [1,2] is valid JSON and gives no parse error, so it needs a check of its own.
  if (!doc.isObject()) {
    *problem = QStringLiteral("invalid JSON: the parameters must be one JSON object");
    return {};
  }
  return doc.object();
}

// Each member of the object as a step parameter, in the object's order; the first that is not one stops it.
GivenParams given_params(const QJsonObject& obj, const QString& type_name, QString* problem) {
  GivenParams given;
  // QJsonObject keeps its members sorted by key, so the first bad one is the first by name, not by
  // place in the text.
  for (auto it = obj.begin(); it != obj.end() && problem->isEmpty(); ++it) {
    try {
      const StepParam key = StepParam_from_string(it.key());
      // Name lookup and value conversion both sit in the try, so an Error from either becomes a
      // message naming the member.
      given << qMakePair(key, StepJsonCodec::param_from_json(key, it.value()));
    } catch (const Error& e) {
      *problem = QStringLiteral("%1 %2: %3").arg(type_name, it.key(), e.message());
    }
  }
  return given;
}

// The given parameters in the step type's order, then any others; `missing` names the first required one not
// given.
StepParams ordered_params(const QList<QPair<StepParam, bool>>& order, const GivenParams& given, QString* missing) {
  // A SORT object arrives sorted by key, with the ascending list before the column list; walking
  // the table puts the column list first again.
  StepParams params;
  for (const auto& [key, required] : order) {
    bool found = false;
    for (const auto& g : given)
      if (g.first == key) {
        params.insert(key, g.second);
        found = true;
      }
    if (!found && required && missing->isEmpty()) *missing = to_string(key);
  }
  // Parameters the table does not list are kept, after the listed ones.
  for (const auto& g : given)
    if (!params.contains(g.first)) params.insert(g.first, g.second);
  return params;
}

}  // namespace

std::pair<QList<Step>, QString> DpCommands::process_dp_commands(const QString& commands) {
  QList<Step> steps;
  QStringList msgs;
  // Empty lines survive the split, so i + 1 stays the line number of the text as written.
  const QStringList lines = QString(commands).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    const QString at = QStringLiteral("Line %1: ").arg(i + 1);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    // The line is trimmed and not empty, so the type word has at least one character. It ends at
    // the first white space of any kind, a tab included.
    qsizetype sp = 0;
    while (sp < line.size() && !line[sp].isSpace()) ++sp;
    const QString type_name = line.left(sp);
    StepType type;
    try {
      type = StepType_from_string(type_name);
    } catch (const Error&) {
      msgs << at + QStringLiteral("unknown step type %1").arg(type_name);
      continue;
    }
    QString problem;
    // With nothing after the type word this passes an empty string, which counts as no parameters.
    const QJsonObject obj = command_object(line.mid(sp).trimmed(), &problem);
    const GivenParams given = problem.isEmpty() ? given_params(obj, type_name, &problem) : GivenParams();
    if (!problem.isEmpty()) {
      msgs << at + problem;
      continue;
    }
    QString missing;
    const StepParams params = ordered_params(param_order(type), given, &missing);
    if (!missing.isEmpty()) {
      msgs << at + QStringLiteral("%1 needs %2").arg(type_name, missing);
      continue;
    }
    Step step(type, params);
    // Unlike a faulty line, a step that carries code is still returned, marked and with a message.
    // A message text that is not empty therefore doesn't mean that a step was left out.
    if (step.carries_code()) {
      step.trusted = false;
      msgs << at + QStringLiteral("runs code; review it before applying");
    }
    steps << step;
  }
  return {steps, msgs.join(u'\n')};
}

QString DpCommands::to_dp_line(const Step& step) {
  // The object sorts its members by key, so the order of step_params is not kept in the line;
  // parsing restores it from param_order.
  QJsonObject obj;
  for (const auto& e : step.step_params)
    obj.insert(to_string(e.first), StepJsonCodec::param_to_json(e.first, e.second));
  // The compact form has no line breaks, and JSON escapes those inside strings, so a step with
  // several lines of code still fills one line and survives the split on reading.
  return to_string(step.step_type) + u' ' + QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

QString DpCommands::to_dp_text(const QList<Step>& steps) {
  QStringList lines;
  for (const Step& s : steps) lines << to_dp_line(s);
  // The closing line end yields an empty last line on reading, which is skipped. No steps give an
  // empty text, not a lone line end.
  return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

}  // namespace tavrixcore::engine
