/*
 * Turns one worksheet step into a readable one-line name, a JSON dictionary or a deep copy, and
 * reads the dictionary back. Naming goes from get_friendly_name to friendly_name_uncut, which
 * hands step types it has no case for to source_step_name, and comes back to be flattened and cut.
 * to_dict and from_dict leave the parameter values to StepJsonCodec and handle the step's own
 * fields themselves. Names are built leniently, a missing parameter giving empty text or a
 * default, while from_dict throws InvalidInputError for the malformed shapes it checks.
 */
#include "tavrixcore/steps/step.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/steps/ordered_map.h"

namespace tavrixcore {

namespace {

QString text_param(const StepParams& p, StepParam key) { return p.value_or(key, QString()).toString(); }

QStringList list_param(const StepParams& p, StepParam key) { return p.value_or(key, QStringList()).toStringList(); }

// The bool case must come before the general one: QVariant's own text would be "true", not the
// "True" wanted here. Seventeen significant digits are enough to tell any two doubles apart, so
// 0.1 shows as 0.10000000000000001 while 2.5 stays 2.5.
QString value_text_for_name(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("BLANK");
  if (v.typeId() == qMetaTypeId<Timestamp>()) return v.value<Timestamp>().to_string();
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 17);
  return v.toString();
}

// A configuration that cannot be built must not stop a step from being named, so an Error, like a
// null result, becomes an empty description and the step reads just "Load " or "Save to ".
QString conn_conf_desc(const QVariant& v) {
  try {
    const ConnConfPtr c = ConnConfFactory::create_or_get(v);
    return c ? c->friendly_desc() : QString();
  } catch (const Error&) {
    return QString();
  }
}

// A missing flag means the block is Base64. Broken Base64 gives empty text instead of half-decoded
// code; no function name is found in it, so the step is named plainly "Run Python code".
QString decoded_code(const StepParams& p) {
  const QString block = text_param(p, StepParam::CODE_BLOCK);
  const bool encoded = p.value_or(StepParam::CODE_BLOCK_IS_ENCODED, true).toBool();
  if (!encoded) return block;
  const auto decoded = QByteArray::fromBase64Encoding(block.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? QString::fromUtf8(*decoded) : QString();
}

// Steps that read or write elsewhere, run code or use a model.
QString source_step_name(const Step& s) {
  const StepParams& p = s.step_params;
  switch (s.step_type) {
    case StepType::LOAD:
      return QStringLiteral("Load ") + conn_conf_desc(p.value_or(StepParam::CONN_CONF, {}));
    case StepType::SAVE:
      return QStringLiteral("Save to ") + conn_conf_desc(p.value_or(StepParam::CONN_CONF, {}));
    case StepType::NODE_HANDLE_MISSING_INFER:
      return QStringLiteral("Infer missing values (%1)")
          .arg(list_param(p, StepParam::COLUMN_LIST).join(QStringLiteral(", ")));
    // A cross join has no key columns to name. Otherwise technique left with keys id and cust_id
    // against sheet Orders gives "Join with Orders (left on id = cust_id)". Passing the texts in
    // one arg() call keeps a %1 inside a column name from being filled in.
    case StepType::JOIN: {
      const QString technique = text_param(p, StepParam::JOIN_TECHNIQUE);
      const QString how = technique == QLatin1String("cross")
                              ? technique
                              : QStringLiteral("%1 on %2 = %3")
                                    .arg(technique, text_param(p, StepParam::LEFT_KEY_COLUMN_NAME),
                                         text_param(p, StepParam::RIGHT_KEY_COLUMN_NAME));
      return QStringLiteral("Join with %1 (%2)").arg(text_param(p, StepParam::RIGHT_WS_NAME), how);
    }
    case StepType::RUN_CODE: {
      const QString fn = Step::get_method_name_in_code(decoded_code(p));
      return fn.isEmpty() ? QStringLiteral("Run Python code") : QStringLiteral("Run Python code (%1)").arg(fn);
    }
    case StepType::RUN_SQL:
      return QStringLiteral("Run SQL on ") + text_param(p, StepParam::TABLE_NAME);
    case StepType::RUN_SNIPPET: {
      const QString path = text_param(p, StepParam::SNIPPET_PATH);
      // completeBaseName drops the folders and only the last suffix: a/clean.v2.py shows as
      // clean.v2.
      return QStringLiteral("Run snippet ") + QFileInfo(path).completeBaseName();
    }
    case StepType::NODE_MODEL_BUILD: {
      const ModelConfigPtr m = p.value_or(StepParam::MODEL_CONF, {}).value<ModelConfigPtr>();
      return QStringLiteral("Build model ") + (m ? m->model_name : QString());
    }
    case StepType::NODE_PREDICT: {
      QString model = text_param(p, StepParam::MODEL_CONF_FILE);
      if (model.isEmpty()) model = text_param(p, StepParam::NODE_MODEL_MLFLOW_MODEL_URI);
      return QStringLiteral("Predict %1 with %2").arg(text_param(p, StepParam::NEW_COLUMN_NAME), model);
    }
    case StepType::PREDICT_API:
      return QStringLiteral("Predict %1 with model service model %2")
          .arg(text_param(p, StepParam::NEW_COLUMN_NAME),
               p.value_or(StepParam::PREDICT_API_MODEL_ID, QString()).toString());
    default:
      return to_string(s.step_type);
  }
}

QString friendly_name_uncut(const Step& s) {
  const StepParams& p = s.step_params;
  switch (s.step_type) {
    case StepType::DELETE_COLUMNS:
      return QStringLiteral("Delete columns ") + list_param(p, StepParam::COLUMN_LIST).join(QStringLiteral(", "));
    case StepType::RENAME_COLUMN:
      return QStringLiteral("Rename column %1 to %2")
          .arg(text_param(p, StepParam::FROM_COLUMN_NAME), text_param(p, StepParam::TO_COLUMN_NAME));
    case StepType::RENAME_COLUMNS: {
      QStringList parts;
      // A parameter that holds no OrderedMap converts to an empty one, so the loop adds nothing.
      // The map iterates in insertion order, which keeps the renames in the order they were given.
      for (const auto& e : p.value_or(StepParam::COLUMNS_DICT, {}).value<OrderedMap>())
        parts << QStringLiteral("%1 to %2").arg(e.first, e.second.toString());
      return QStringLiteral("Rename columns ") + parts.join(QStringLiteral(", "));
    }
    case StepType::CHANGE_COLUMN_TYPE:
      return QStringLiteral("Change type of %1 to %2")
          .arg(text_param(p, StepParam::COLUMN_NAME), text_param(p, StepParam::COLUMN_TYPE));
    case StepType::SORT: {
      const QStringList cols = list_param(p, StepParam::COLUMN_LIST);
      const QVariantList asc = p.value_or(StepParam::ASCENDING_LIST, QVariantList()).toList();
      QStringList parts;
      for (qsizetype i = 0; i < cols.size(); ++i) {
        // The direction list may be shorter than the column list; columns past its end count as
        // ascending. Columns a and b with [false] give "a (descending), b (ascending)".
        const bool up = i < asc.size() ? asc.at(i).toBool() : true;
        parts << QStringLiteral("%1 (%2)").arg(cols.at(i),
                                               up ? QStringLiteral("ascending") : QStringLiteral("descending"));
      }
      return QStringLiteral("Sort by ") + parts.join(QStringLiteral(", "));
    }
    case StepType::RUN_FILTER:
      return QStringLiteral("Filter ") + text_param(p, StepParam::FILTER_EXPRESSION);
    case StepType::ONE_HOT:
      return QStringLiteral("One-hot encode ") + text_param(p, StepParam::COLUMN_NAME);
    case StepType::CATEGORICAL_MAP:
      return QStringLiteral("Map categories of ") + text_param(p, StepParam::COLUMN_NAME);
    case StepType::SPLIT_COLUMN: {
      const QString using_text = text_param(p, StepParam::SPLIT_USING);
      const int n = p.value_or(StepParam::NUMBER_OF_SPLITS, -1).toInt();
      return QStringLiteral("Split %1 using %2 (%3)")
          .arg(
              text_param(p, StepParam::COLUMN_NAME),
              using_text.isEmpty() ? QStringLiteral("white space") : QLatin1Char('\'') + using_text + QLatin1Char('\''),
              n < 0 ? QStringLiteral("all") : QString::number(n));
    }
    case StepType::GROUP_BY:
      return QStringLiteral("Group by ") + list_param(p, StepParam::COLUMN_LIST).join(QStringLiteral(", "));
    case StepType::TIME_SAMPLE:
      return QStringLiteral("Time sample %1 by %2 (%3, %4)")
          .arg(text_param(p, StepParam::TIME_SAMPLE_SUMMARY_COL), text_param(p, StepParam::TIME_SAMPLE_DATE_COL),
               text_param(p, StepParam::TIME_SAMPLE_AGG_METHOD), text_param(p, StepParam::TIME_SAMPLE_FREQUENCY));
    case StepType::UPDATE_VALUES:
      return QStringLiteral("Change values of %1 from %2 to %3")
          .arg(text_param(p, StepParam::COLUMN_NAME), value_text_for_name(p.value_or(StepParam::OLD_VALUE, {})),
               value_text_for_name(p.value_or(StepParam::NEW_VALUE, {})));
    case StepType::RUN_FORMULA:
      return QStringLiteral("Formula %1 = %2")
          .arg(text_param(p, StepParam::NEW_COLUMN_NAME), text_param(p, StepParam::FORMULA_EXPRESSION));
    case StepType::HANDLE_MISSING:
      return QStringLiteral("Handle missing values: %1 (%2)")
          .arg(text_param(p, StepParam::HANDLE_MISSING_TECHNIQUE),
               list_param(p, StepParam::COLUMN_LIST).join(QStringLiteral(", ")));
    default:
      return source_step_name(s);
  }
}

}  // namespace

Step::Step(StepType step_type, StepParams step_params) : step_type(step_type), step_params(std::move(step_params)) {}

bool Step::carries_code() const {
  switch (step_type) {
    case StepType::RUN_CODE:
    case StepType::RUN_SQL:
    case StepType::RUN_SNIPPET:
      return true;
    // A formula counts as code only when function definitions come with it; an absent or empty
    // list gives false.
    case StepType::RUN_FORMULA:
      return !step_params.value_or(StepParam::UDF_DEF_CODE_LIST, QStringList()).toStringList().isEmpty();
    default:
      return false;
  }
}

QString Step::get_friendly_name() const {
  QString name = friendly_name_uncut(*this);
  // One line: code and expressions may hold line breaks.
  name.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  // The replacements above are one character for one, so they leave the length unchanged, and \r\n
  // becomes two spaces. A name of exactly 200 is kept; one of 250 becomes 197 characters plus
  // three dots, 200 again.
  if (name.size() > FRIENDLY_NAME_MAX_LENGTH) name = name.left(FRIENDLY_NAME_MAX_LENGTH - 3) + QStringLiteral("...");
  return name;
}

Step Step::clone() const {
  // The copy is built field by field, so a field added to Step must be added here too, or clones
  // will carry its default value.
  Step out(step_type);
  for (const auto& e : step_params) out.step_params.insert(e.first, StepJsonCodec::deep_copy(e.second));
  out.run_on_node = run_on_node;
  out.trusted = trusted;
  out.failure = failure;
  return out;
}

QJsonObject Step::to_dict(SecretForm secret_form) const {
  // Pairs in an array, not an object, because QJsonObject sorts its keys and would lose the
  // parameter order.
  QJsonArray params;
  for (const auto& e : step_params)
    params.append(QJsonArray{to_string(e.first), StepJsonCodec::param_to_json(e.first, e.second, secret_form)});
  QJsonObject d{{QStringLiteral("step_type"), to_string(step_type)},
                {QStringLiteral("step_params"), params},
                {QStringLiteral("run_on_node"), run_on_node}};
  // The flag is stored inverted and only when set; from_dict reads its absence as trusted being
  // true.
  if (!trusted) d.insert(QStringLiteral("untrusted"), true);
  return d;
}

Step Step::from_dict(const QJsonObject& d) {
  const QJsonValue type = d.value(QStringLiteral("step_type"));
  if (!type.isString()) throw InvalidInputError(QStringLiteral("A step needs a step_type text"));
  Step step(StepType_from_string(type.toString()));
  const QJsonValue params = d.value(QStringLiteral("step_params"));
  if (!params.isUndefined() && !params.isNull()) {
    if (!params.isArray()) throw InvalidInputError(QStringLiteral("step_params must be a list of pairs"));
    for (const auto& entry : params.toArray()) {
      const QJsonArray pair = entry.toArray();
      // An entry that is no array turns into an empty one in toArray() and so fails the size test
      // as well.
      if (pair.size() != 2 || !pair.at(0).isString())
        throw InvalidInputError(QStringLiteral("Malformed step parameter in %1").arg(type.toString()));
      const StepParam key = StepParam_from_string(pair.at(0).toString());
      // A key that occurs twice keeps its first position with the later value, because insert
      // replaces in place.
      step.step_params.insert(key, StepJsonCodec::param_from_json(key, pair.at(1)));
    }
  }
  const QJsonValue on_node = d.value(QStringLiteral("run_on_node"));
  // Checked before toBool, which would quietly turn a text such as "true" into false. Absent and
  // null pass and give false.
  if (!on_node.isUndefined() && !on_node.isNull() && !on_node.isBool())
    throw InvalidInputError(QStringLiteral("run_on_node must be true or false"));
  step.run_on_node = on_node.toBool(false);
  step.trusted = !d.value(QStringLiteral("untrusted")).toBool(false);
  return step;
}

// Only unindented def lines match, so methods of a class and nested functions are passed over;
// async def counts too. For helper, main and _check defined in that order the result is main. The
// pattern is static, so it is built once.
QString Step::get_method_name_in_code(const QString& code) {
  static const QRegularExpression def_line(QStringLiteral(R"(^(?:async\s+)?def\s+([A-Za-z_][A-Za-z0-9_]*)\s*\()"),
                                           QRegularExpression::MultilineOption);
  // The last public function is the entry: helpers come first, as in snippets and their test functions.
  QString entry;
  auto it = def_line.globalMatch(code);
  while (it.hasNext()) {
    const QString name = it.next().captured(1);
    if (!name.startsWith(QLatin1Char('_'))) entry = name;
  }
  return entry;
}

// The first character must be an ASCII letter, so 2nd is refused, and so is _run, in line with
// get_method_name_in_code, which skips such names.
bool Step::is_valid_method_name(const QString& name) {
  static const QRegularExpression ident(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9_]*$)"));
  return !name.isNull() && ident.match(name).hasMatch();
}

}  // namespace tavrixcore
