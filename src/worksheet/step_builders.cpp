/*
 * Turns choices made for a worksheet into Step objects and holds the rules for names, typed values
 * and texts that those choices need. Nothing here runs a step. The functions share no changing
 * state: they return new values, except rename_col_records, which edits the lists passed to it.
 * Some belong together: change_value_refusal asks change_value_new_value how a text reads,
 * rename_pairs supplies the kind of pairs rename_col_records takes, and the three convert_type
 * functions depend on the same item texts and their order.
 */
#include "worksheet/step_builders.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <cmath>
#include <limits>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step_type.h"

using namespace tavrixcore;

namespace {

bool is_ascii_word_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

}  // namespace

namespace ws_steps {

Step delete_columns_step(const QStringList& column_list) {
  return Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, column_list}});
}

Step sort_step(const QStringList& column_list, const QList<bool>& ascending_list) {
  QVariantList asc;
  for (bool a : ascending_list) asc << a;
  return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, column_list}, {StepParam::ASCENDING_LIST, asc}});
}

// Tells whether a step's values may change when the rows before it are reordered. Code and SQL
// count as dependent without a look at their text. sort_replay_list uses the answer to decide
// which earlier sorts can be dropped.
bool depends_on_row_order(const Step& step) {
  switch (step.step_type) {
    case StepType::RUN_FORMULA:
      return LangText::depends_on_row_order(
          step.step_params.value_or(StepParam::FORMULA_EXPRESSION, QString()).toString());
    case StepType::RUN_CODE:
    case StepType::RUN_SNIPPET:
    case StepType::RUN_SQL:
      // Code and queries may read the rows in their order (a running sum, a row number, a window).
      return true;
    case StepType::HANDLE_MISSING:
      // Interpolation fills a gap from the rows around it.
      return step.step_params.value_or(StepParam::HANDLE_MISSING_TECHNIQUE, QString()).toString() ==
             QLatin1String("polynomial");
    // A step type that reads neighbouring rows needs a case of its own above; otherwise
    // sort_replay_list may drop a sort it rests on.
    default:
      return false;
  }
}

// For LOAD, SORT a, RUN_SQL, SORT b and a new SORT c, the last dependent step is RUN_SQL at index
// 2. LOAD is left out, SORT a at index 1 stays, SORT b at index 3 goes, and the result is SORT a,
// RUN_SQL, SORT c.
QList<Step> sort_replay_list(const QList<Step>& step_list, const Step& sort_step) {
  // A sort that a later step's values rest on stays where it is; the others give way to the new one.
  qsizetype last_dependent = -1;
  for (qsizetype i = 0; i < step_list.size(); ++i)
    if (depends_on_row_order(step_list.at(i))) last_dependent = i;
  QList<Step> out;
  for (qsizetype i = 0; i < step_list.size(); ++i) {
    const Step& s = step_list.at(i);
    // Load steps are left out wherever they stand. With no dependent step last_dependent is still
    // -1, so every earlier sort goes.
    if (StepType_is_load_step(s.step_type) || (s.step_type == StepType::SORT && i > last_dependent)) continue;
    out << s;
  }
  out << sort_step;
  return out;
}

// Compares the steps one by one in their serialised form. An empty start matches any list.
bool starts_with_steps(const QList<Step>& steps, const QList<Step>& start) {
  if (start.size() > steps.size()) return false;
  const auto dict = [](const Step& s) {
    try {
      return s.to_dict(SecretForm::CLEAR);  // compared only, never kept
    } catch (...) {
      // The empty object stands for a step that could not be serialised. The loop below treats it
      // as a mismatch, so two such steps do not pass as equal.
      return QJsonObject();
    }
  };
  for (qsizetype i = 0; i < start.size(); ++i) {
    const QJsonObject a = dict(steps.at(i));
    if (a.isEmpty() || a != dict(start.at(i))) return false;
  }
  return true;
}

Step filter_step(const QString& filter_expression) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, filter_expression}});
}

QVariant filter_cell_preset(const QVariant& cell_value) {
  // A missing cell becomes a NaN double, so the caller gets a valid variant in place of a null
  // one.
  if (!cell_value.isValid() || cell_value.isNull()) return std::numeric_limits<double>::quiet_NaN();
  return cell_value;
}

namespace {

// A finite number typed (white space around it allowed), as its double; none for any other text.
std::optional<double> typed_number(const QString& s) {
  // Accepts "12", "12.", ".5" and "-1e3", but not "nan", "inf" or "1,000". The pattern is anchored
  // and has no room for surrounding blanks, so callers trim the text first.
  static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (!decimal.match(s).hasMatch()) return std::nullopt;
  bool ok = false;
  const double d = s.toDouble(&ok);
  // A text such as "1e999" fits the pattern but is too large for a double, and is refused here.
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

// The type of the result tells how the text was read: a null variant for empty text, a qint64 or
// double for a number, and the typed text itself when it is no number. Text, Boolean and date
// columns get the text back unread. change_value_refusal relies on this.
QVariant change_value_new_value(const QString& typed, const ValueType& type) {
  if (typed.isEmpty()) return QVariant();
  if (type.is_text() || type.dtype == DType::BOOL || type.dtype == DType::DATETIME) return typed;
  static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
  const QString s = typed.trimmed();
  // A decimal stays text, because a double could not hold its digits exactly: " 0.10 " gives
  // "0.10".
  if (type.decimal) return typed_number(s) ? QVariant(s) : QVariant(typed);
  // Plain integers are read straight into qint64, since a detour through double would change large
  // ones: 9007199254740993 would lose its last digit. One too long for qint64 falls through to the
  // double reading.
  if (integer.match(s).hasMatch()) {
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    if (ok) return n;
  }
  // "1e3" ends up as the integer 1000 and "2.5" as a double. "1e20" is whole but stays a double,
  // because a qint64 reaches only to about 9.22e18 and converting a larger value is undefined.
  const std::optional<double> d = typed_number(s);
  if (!d) return typed;
  // whole values inside the integer range become integers
  if (*d == std::trunc(*d) && std::fabs(*d) < 9.2e18) return qint64(*d);
  return *d;
}

// Returns the message to show, or nothing when the value may be used. Empty text is accepted for
// each type, as it stands for a null value.
std::optional<QString> change_value_refusal(const QString& column_name, const QString& typed, const ValueType& type) {
  if (typed.isEmpty() || type.is_text()) return std::nullopt;
  QString kind;
  // A result that is not a string means the text was read as a number. Decimals come back as
  // strings even when they are valid, so they are tested separately.
  if (type.is_number()) {
    if (change_value_new_value(typed, type).typeId() != QMetaType::QString ||
        (type.decimal && typed_number(typed.trimmed())))
      return std::nullopt;
    kind = type.decimal || dtype_is_float(type.dtype) ? QStringLiteral("Decimal") : QStringLiteral("Integer");
  } else if (type.dtype == DType::BOOL) {
    if (LangText::truth_value(typed)) return std::nullopt;
    kind = QStringLiteral("Boolean");
  } else if (type.dtype == DType::DATETIME) {
    if (LangText::is_date_time(typed)) return std::nullopt;
    kind = QStringLiteral("Date Time");
  } else {
    return std::nullopt;
  }
  // The three texts are filled in by one arg call, so a typed "%2" is shown as typed and not taken
  // for a place marker.
  return QStringLiteral("Value '%1' does not fit column '%2' (%3): nothing was changed").arg(typed, column_name, kind);
}

Step update_values_step(const QString& column_name, const QVariant& old_value, const QVariant& new_value) {
  return Step(StepType::UPDATE_VALUES, StepParams{{StepParam::COLUMN_NAME, column_name},
                                                  {StepParam::OLD_VALUE, old_value},
                                                  {StepParam::NEW_VALUE, new_value}});
}

// Brings both kinds of rename step into one form. Any other step gives an empty list, with which
// rename_col_records changes nothing.
QList<std::pair<QString, QString>> rename_pairs(const Step& step) {
  QList<std::pair<QString, QString>> out;
  if (step.step_type == StepType::RENAME_COLUMN) {
    const QString from = step.step_params.value_or(StepParam::FROM_COLUMN_NAME, {}).toString();
    const QString to = step.step_params.value_or(StepParam::TO_COLUMN_NAME, {}).toString();
    out.append(std::make_pair(from, to));
  } else if (step.step_type == StepType::RENAME_COLUMNS) {
    const QVariant dict = step.step_params.value_or(StepParam::COLUMNS_DICT, {});
    // A parameter that is absent or of another type yields no pairs.
    if (dict.canConvert<OrderedMap>()) {
      const OrderedMap map = dict.value<OrderedMap>();
      for (const auto& e : map.entries()) out.append(std::make_pair(e.first, e.second.toString()));
    }
  }
  return out;
}

void rename_col_records(QList<ColViewStat>& col_view_stat_list, QList<std::shared_ptr<ColStats>>& col_stats_cache_list,
                        const QList<std::pair<QString, QString>>& pairs) {
  // Each record is matched against the names before the rename, so swaps land right.
  const auto new_name = [&](const QString& name) -> std::optional<QString> {
    for (const auto& [from, to] : pairs)
      if (from == name) return to;
    return std::nullopt;
  };
  // The new names are looked up for both lists before any record is written. With the pairs A to B
  // and B to A, record A gets B and record B gets A; applying one pair after the other would turn
  // A into B and back again.
  QList<std::optional<QString>> view_names, stats_names;
  for (const ColViewStat& c : col_view_stat_list) view_names << new_name(c.col_name);
  // A cache entry may be null. It gets no new name, so the loop that writes the names does not
  // dereference it.
  for (const auto& c : col_stats_cache_list) stats_names << (c ? new_name(c->col_name) : std::nullopt);
  for (qsizetype i = 0; i < col_view_stat_list.size(); ++i)
    if (view_names[i]) col_view_stat_list[i].col_name = *view_names[i];
  // The cached statistics are shared objects, so other holders of the same pointer see the new
  // name too.
  for (qsizetype i = 0; i < col_stats_cache_list.size(); ++i)
    if (stats_names[i]) col_stats_cache_list[i]->col_name = *stats_names[i];
}

Step rename_column_step(const QString& old_col_name, const QString& new_col_name) {
  return Step(StepType::RENAME_COLUMN,
              StepParams{{StepParam::FROM_COLUMN_NAME, old_col_name}, {StepParam::TO_COLUMN_NAME, new_col_name}});
}

Step rename_columns_step(const QStringList& old_col_name_list, const QStringList& new_col_name_list) {
  // The two lists are paired by index. The assertion is absent from release builds, so the caller
  // has to make sure the lengths match.
  Q_ASSERT(old_col_name_list.size() == new_col_name_list.size());
  OrderedMap map;
  for (qsizetype i = 0; i < old_col_name_list.size(); ++i) map.insert(old_col_name_list[i], new_col_name_list[i]);
  return Step(StepType::RENAME_COLUMNS, StepParams{{StepParam::COLUMNS_DICT, QVariant::fromValue(map)}});
}

// The order of these items is fixed by convert_type_preselect, which returns an index into them,
// and the text before the parenthesis is what convert_type_value extracts. Change them together.
QStringList convert_type_items(const QDateTime& now) {
  return {QStringLiteral("Text (ABC)"), QStringLiteral("Integer (123)"), QStringLiteral("Decimal (123.45)"),
          QStringLiteral("Date Time (%1)").arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
          QStringLiteral("Boolean (True/False)")};
}

// Decimals and floats are tested before the general numeric case, which leaves index 1 to the
// other numeric types. Types that match no test fall back to Text at index 0.
int convert_type_preselect(const ValueType& type) {
  if (type.decimal || dtype_is_float(type.dtype)) return 2;
  if (dtype_is_numeric(type.dtype)) return 1;
  if (type.dtype == DType::DATETIME) return 3;
  if (type.dtype == DType::BOOL) return 4;
  return 0;
}

// In "Date Time (2024-01-31 10:00:00)" the parenthesis is at index 10; the ten characters before
// it lose their final blank and give "Date Time". An item without a parenthesis is returned whole.
// The test for paren > 0 keeps the look at the preceding character inside the text.
QString convert_type_value(const QString& item) {
  const qsizetype paren = item.indexOf(QLatin1Char('('));
  return paren < 0 ? item : item.left(paren).chopped(paren > 0 && item[paren - 1] == u' ' ? 1 : 0);
}

Step change_column_type_step(const QString& column_name, const QString& column_type) {
  return Step(StepType::CHANGE_COLUMN_TYPE,
              StepParams{{StepParam::COLUMN_NAME, column_name}, {StepParam::COLUMN_TYPE, column_type}});
}

Step split_column_step(const QString& column_name, const QString& split_using) {
  return Step(StepType::SPLIT_COLUMN, StepParams{{StepParam::COLUMN_NAME, column_name},
                                                 {StepParam::SPLIT_USING, split_using},
                                                 {StepParam::NUMBER_OF_SPLITS, -1}});
}

Step group_by_step(const QStringList& column_list, const QList<std::pair<QString, QStringList>>& agg_list) {
  OrderedMap agg;
  for (const auto& [column, methods] : agg_list) agg.insert(column, methods);
  return Step(StepType::GROUP_BY, StepParams{{StepParam::COLUMN_LIST, column_list},
                                             {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(agg)}});
}

QStringList numeric_columns(const DataFrame& df) {
  QStringList out;
  // The value type is asked instead of the bare dtype, because it also tells decimals apart.
  for (int c = 0; c < df.column_count(); ++c)
    if (tavrixcore::value_type_of(df, c).is_number()) out << df.column_name(c);
  return out;
}

// Needs a node and both sample sizes, with the node's strictly larger: 100000 on the node against
// 10000 in the app gives true, equal sizes give false.
bool group_by_on_node(bool has_node, const SamplingSettings& sampling_settings) {
  return has_node && sampling_settings.sample_size_node && sampling_settings.sample_size_app &&
         *sampling_settings.sample_size_node > *sampling_settings.sample_size_app;
}

Step one_hot_step(const QString& column_name, const QString& column_prefix) {
  return Step(StepType::ONE_HOT,
              StepParams{{StepParam::COLUMN_NAME, column_name}, {StepParam::COLUMN_PREFIX, column_prefix}});
}

Step categorical_map_step(const QString& column_name, const QString& column_suffix) {
  return Step(StepType::CATEGORICAL_MAP,
              StepParams{{StepParam::COLUMN_NAME, column_name}, {StepParam::COLUMN_SUFFIX, column_suffix}});
}

// Goes by the start of the text in any letter case, as in "Select a column".
bool shows_placeholder(const QString& combo_text) { return combo_text.toLower().startsWith(u"select"); }

Step time_sample_step(const QString& date_col, const QString& summary_col, const QString& agg_method,
                      const QVariant& frequency) {
  return Step(StepType::TIME_SAMPLE, StepParams{{StepParam::TIME_SAMPLE_DATE_COL, date_col},
                                                {StepParam::TIME_SAMPLE_SUMMARY_COL, summary_col},
                                                {StepParam::TIME_SAMPLE_AGG_METHOD, agg_method},
                                                {StepParam::TIME_SAMPLE_FREQUENCY, frequency}});
}

Step formula_step(const QString& new_column_name, const QString& formula_text, const QStringList& udf_def_code_list) {
  StepParams params{{StepParam::NEW_COLUMN_NAME, new_column_name}, {StepParam::FORMULA_EXPRESSION, formula_text}};
  // The parameter is added only when there is code to carry, so a plain formula step has no such
  // key.
  if (!udf_def_code_list.isEmpty()) params.insert(StepParam::UDF_DEF_CODE_LIST, udf_def_code_list);
  return Step(StepType::RUN_FORMULA, params);
}

// Allows letters and numbers of any script and underscores, with no digit in front: "Größe_1"
// passes, while "2nd", "a b" and an empty name do not. The name is read by code point, so a letter
// stored as a surrogate pair is judged as one character.
bool is_sql_friendly(const QString& col_name) {
  if (col_name.isEmpty()) return false;
  const QList<uint> code_points = col_name.toUcs4();
  for (const uint c : code_points)
    if (c != U'_' && !QChar::isLetterOrNumber(char32_t(c))) return false;
  // decimal digits and other digits (superscripts and the like) of any script
  return QChar::digitValue(char32_t(code_points.first())) < 0;
}

QStringList not_sql_friendly_cols(const QStringList& col_names) {
  QStringList out;
  for (const QString& name : col_names)
    if (!is_sql_friendly(name)) out << name;
  return out;
}

QString sql_friendly_question(const QStringList& not_friendly) {
  QString list;
  for (const QString& name : not_friendly) list += name + QLatin1Char(' ');
  // The cut is made by length, so the last name shown may be incomplete.
  if (list.size() > 100) list = list.left(100) + QStringLiteral(" ...");
  return QStringLiteral(
             "The below columns names are not SQL friendly. Would you like to auto rename them? (You can undo this "
             "change using the steps menu)\n\n") +
         list;
}

// Returns old and new names in column order. With the columns "a b", "a_b" and "2x", and the first
// and last to be renamed, "a b" would become "a_b", which is taken, so it gets "a_b_2"; "2x"
// becomes "_2x".
QList<std::pair<QString, QString>> sql_friendly_renames(const QStringList& columns, const QStringList& to_rename) {
  QList<std::pair<QString, QString>> out;
  // Starts with all current names, including those about to be replaced, so a new name does not
  // clash with an old one while the renames are being applied.
  QSet<QString> taken(columns.begin(), columns.end());
  for (const QString& col : columns) {
    if (!to_rename.contains(col)) continue;
    QString new_col;
    // Stricter than is_sql_friendly, as only ASCII letters and digits survive: "Größe" becomes
    // "Gr__e". Each code point gives exactly one character.
    for (const uint c : col.toUcs4()) new_col += is_ascii_word_char(char32_t(c)) ? QChar(char16_t(c)) : QChar(u'_');
    if (new_col.isEmpty()) new_col = QStringLiteral("unnamed");
    if (new_col.front().isDigit()) new_col.prepend(QLatin1Char('_'));
    // A name that is already in this form needs no pair.
    if (new_col == col) continue;
    // The taken names are finitely many: a free one always turns up.
    QString candidate = new_col;
    // Numbering starts at 2, and each name handed out is added to the taken ones, so two columns
    // that reduce to the same text still end up different.
    for (int i = 2; taken.contains(candidate); ++i) candidate = new_col + QLatin1Char('_') + QString::number(i);
    taken.insert(candidate);
    out.append(std::make_pair(col, candidate));
  }
  return out;
}

// Loading, saving and changing a column's type do not count as changes. An empty list gives false.
bool steps_change_data(const QList<Step>& step_list) {
  for (const Step& s : step_list)
    if (s.step_type != StepType::LOAD && s.step_type != StepType::SAVE && s.step_type != StepType::CHANGE_COLUMN_TYPE)
      return true;
  return false;
}

// The words are searched anywhere in the text and the first in list order wins, so "Replace with
// Average" gives "average". A text with none of them falls back to "delete".
QString missing_technique(const QString& chosen_text) {
  const QString lower = chosen_text.toLower();
  for (const char* code : {"delete", "average", "minimum", "maximum", "polynomial", "custom"})
    if (lower.contains(QLatin1String(code))) return QLatin1String(code);
  return QStringLiteral("delete");
}

Step handle_missing_step(const QString& technique, const QStringList& column_list,
                         const std::optional<QString>& custom_value) {
  // Without a custom value the parameter is still present but holds an invalid variant, which
  // keeps "none given" apart from an empty text.
  return Step(StepType::HANDLE_MISSING, StepParams{{StepParam::HANDLE_MISSING_TECHNIQUE, technique},
                                                   {StepParam::COLUMN_LIST, column_list},
                                                   {StepParam::HANDLE_MISSING_CUSTOM_VALUE,
                                                    custom_value ? QVariant(*custom_value) : QVariant()}});
}

// The column name goes through column_ref, but the operator and the value are inserted as they
// are. The caller must pass the value already written in the expression's syntax, quotes included
// where it needs them.
Step quick_filter_step(const QString& col_name, const QString& op, const QString& value_text) {
  const QString expression = FilterExpr::column_ref(col_name) + QLatin1Char(' ') + op + QLatin1Char(' ') + value_text;
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expression}});
}

// Turns a histogram value into text for a filter expression, or nothing when it is not a finite
// number. In a Boolean column the words "True" and "False" are returned as they stand; elsewhere a
// true value counts as 1.
std::optional<QString> hist_filter_value_text(const QVariant& value, bool boolean_column) {
  double d = std::nan("");
  if (value.typeId() == QMetaType::Bool) {
    d = value.toBool() ? 1.0 : 0.0;
  } else if (value.typeId() == QMetaType::QString) {
    const QString t = value.toString().trimmed();
    if (boolean_column && (t == QLatin1String("True") || t == QLatin1String("False"))) return t;
    bool ok = false;
    d = t.toDouble(&ok);  // C locale: grouped digits do not read
    if (!ok) return std::nullopt;
  } else {
    bool ok = false;
    d = value.toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  // The number reading above accepts "nan" and "inf", so they have to be sorted out here.
  if (!std::isfinite(d)) return std::nullopt;
  // Numbers between 0 and 1 go to the nearer truth value: 0.3 gives "False" and 0.7 gives "True".
  // Exactly 0.5 gives "False".
  if (boolean_column) return d > 0.5 ? QStringLiteral("True") : QStringLiteral("False");
  return float_text(d);
}

Step custom_code_step(const QString& custom_code, bool is_sql, const QString& sql_table_name, bool run_on_node) {
  // Base64 of the UTF-8 bytes is plain ASCII, so line breaks, quotes and characters of any script
  // survive in the parameter, and reading it as Latin-1 loses nothing. Both kinds of step carry
  // the encoded text; the Python step also says so in a flag.
  const QString code_block = QString::fromLatin1(custom_code.toUtf8().toBase64());
  std::optional<Step> step;
  if (is_sql) {
    if (sql_table_name.isEmpty()) throw InvalidInputError(QStringLiteral("No SQL able name defined"));
    step = Step(StepType::RUN_SQL,
                StepParams{{StepParam::CODE_BLOCK, code_block}, {StepParam::TABLE_NAME, sql_table_name}});
  } else {
    step = Step(StepType::RUN_CODE,
                StepParams{{StepParam::CODE_BLOCK, code_block}, {StepParam::CODE_BLOCK_IS_ENCODED, true}});
  }
  if (run_on_node) step->run_on_node = true;
  // Each branch above either sets the step or throws, so it holds a value here.
  return *step;
}

Step join_step(const ConnConfPtr& right_conf, const QString& right_uuid, const QString& right_name,
               const QString& left_key, const QString& right_key, const QString& technique, const QString& suffix,
               bool add_summary, const EngConfPtr& node_eng_conf) {
  Step step(StepType::JOIN, StepParams{{StepParam::CONN_CONF, QVariant::fromValue(right_conf)},
                                       {StepParam::RIGHT_WS_UUID, right_uuid},
                                       {StepParam::RIGHT_WS_NAME, right_name},
                                       {StepParam::LEFT_KEY_COLUMN_NAME, left_key},
                                       {StepParam::RIGHT_KEY_COLUMN_NAME, right_key},
                                       {StepParam::JOIN_TECHNIQUE, technique},
                                       {StepParam::JOIN_SUFFIX_FOR_OVERLAP, suffix},
                                       {StepParam::JOIN_SUMMARY_COLUMN, add_summary}});
  // The engine settings for the node are added only when given, so a join without them has no such
  // key.
  if (node_eng_conf) step.step_params.insert(StepParam::NODE_ENG_CONF, QVariant::fromValue(node_eng_conf));
  return step;
}

// "Left (keep left rows)" gives "left". A text without a parenthesis is lower-cased but not
// trimmed.
QString join_technique(const QString& style_text) {
  const QString lower = style_text.toLower();
  const qsizetype paren = lower.indexOf(QLatin1Char('('));
  return paren >= 0 ? lower.left(paren).trimmed() : lower;
}

// A relative name is resolved against the current working directory.
QString folder_of(const QString& file_name) { return QFileInfo(file_name).absolutePath(); }

// Reads a whole file as UTF-8 text with plain line feeds. A file that cannot be opened, read or
// decoded throws InvalidInputError, so the caller does not receive partial text.
QString read_dp_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw InvalidInputError(QStringLiteral("Could not read \"%1\": %2").arg(path, f.errorString()));
  const QByteArray bytes = f.readAll();
  // readAll returns whatever it got before a failure, so the error state has to be checked
  // afterwards.
  if (f.error() != QFileDevice::NoError)
    throw InvalidInputError(QStringLiteral("Could not read \"%1\": %2").arg(path, f.errorString()));
  // The decoder object remembers invalid bytes, which a plain conversion would quietly turn into
  // replacement characters.
  QStringDecoder decode(QStringDecoder::Utf8);
  QString text = decode(bytes);
  if (decode.hasError()) throw InvalidInputError(QStringLiteral("\"%1\" is not a UTF-8 text file.").arg(path));
  // A byte order mark left in place would become part of the first line.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // The pairs are replaced before the single carriage returns; in the other order each Windows
  // line end would turn into two line feeds.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace ws_steps
