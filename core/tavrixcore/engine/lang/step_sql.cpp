/*
 * Turns a recorded step into an engine query by picking a small adapter function from a table
 * keyed by step type. compile() looks up the step's type and calls its adapter, which reads the
 * parameters, fills in defaults and hands them to StepQueries together with the input table. The
 * adapters share one signature so that plain function pointers fit the table, which is why several
 * leave probe or right_table unused. They build no SQL text themselves and keep no state between
 * calls.
 */
#include "tavrixcore/engine/lang/step_sql.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/ordered_map.h"

namespace tavrixcore::engine::lang {

namespace {

QString text(const Step& s, StepParam key) { return s.step_params.value(key).toString(); }

QStringList texts(const Step& s, StepParam key) {
  // A missing list counts as empty. toStringList() also accepts a lone string and makes a
  // one-element list of it, so "price" becomes ["price"].
  const QVariant v = s.step_params.value_or(key, QStringList());
  return v.toStringList();
}

OrderedMap map_of(const Step& s, StepParam key) {
  const QVariant v = s.step_params.value(key);
  // Throws instead of falling back to an empty map: the callers loop over the entries, so an empty
  // map would quietly turn a malformed step into one with no renames or aggregations.
  if (!v.canConvert<OrderedMap>())
    throw InvalidInputError(QStringLiteral("%1 of %2 is not a map").arg(to_string(key), to_string(s.step_type)));
  return v.value<OrderedMap>();
}

CompiledSql compile_delete_columns(const Step& s, const StepTable& in, const ProbeFn& probe,
                                   const StepSql::RightTableFn& right_table) {
  return StepQueries::delete_columns(in, texts(s, StepParam::COLUMN_LIST));
}

CompiledSql compile_sort(const Step& s, const StepTable& in, const ProbeFn& probe,
                         const StepSql::RightTableFn& right_table) {
  // An absent ASCENDING_LIST is passed on as an empty list, so its length need not match the
  // column list. The entries stay QVariants and are not checked here.
  return StepQueries::sort(in, texts(s, StepParam::COLUMN_LIST),
                           s.step_params.value_or(StepParam::ASCENDING_LIST, QVariantList()).toList());
}

CompiledSql compile_run_filter(const Step& s, const StepTable& in, const ProbeFn& probe,
                               const StepSql::RightTableFn& right_table) {
  return StepQueries::run_filter(in, text(s, StepParam::FILTER_EXPRESSION), probe);
}

CompiledSql compile_rename_column(const Step& s, const StepTable& in, const ProbeFn& probe,
                                  const StepSql::RightTableFn& right_table) {
  return StepQueries::rename_column(in, text(s, StepParam::FROM_COLUMN_NAME), text(s, StepParam::TO_COLUMN_NAME));
}

CompiledSql compile_rename_columns(const Step& s, const StepTable& in, const ProbeFn& probe,
                                   const StepSql::RightTableFn& right_table) {
  QList<QPair<QString, QString>> pairs;
  // The pairs follow the order of the map's entries. Holding the map in a named local keeps it
  // alive for the whole loop, even if entries() hands out a reference into it.
  const OrderedMap renames = map_of(s, StepParam::COLUMNS_DICT);
  for (const auto& e : renames.entries()) pairs.append({e.first, e.second.toString()});
  return StepQueries::rename_columns(in, pairs);
}

CompiledSql compile_change_column_type(const Step& s, const StepTable& in, const ProbeFn& probe,
                                       const StepSql::RightTableFn& right_table) {
  return StepQueries::change_column_type(in, text(s, StepParam::COLUMN_NAME), text(s, StepParam::COLUMN_TYPE), probe);
}

CompiledSql compile_update_values(const Step& s, const StepTable& in, const ProbeFn& probe,
                                  const StepSql::RightTableFn& right_table) {
  // Unlike the column name, the old and new values stay QVariants, so their type survives: the
  // number 5 and the text "5" reach the query builder as different values.
  return StepQueries::update_values(in, text(s, StepParam::COLUMN_NAME), s.step_params.value(StepParam::OLD_VALUE),
                                    s.step_params.value(StepParam::NEW_VALUE));
}

CompiledSql compile_split_column(const Step& s, const StepTable& in, const ProbeFn& probe,
                                 const StepSql::RightTableFn& right_table) {
  // Both split settings are optional. An absent separator becomes an empty string and an absent
  // count becomes -1, which keeps it distinct from an explicit 0.
  return StepQueries::split_column(in, text(s, StepParam::COLUMN_NAME),
                                   s.step_params.value_or(StepParam::SPLIT_USING, QString()).toString(),
                                   s.step_params.value_or(StepParam::NUMBER_OF_SPLITS, -1).toInt(), probe);
}

CompiledSql compile_group_by(const Step& s, const StepTable& in, const ProbeFn& probe,
                             const StepSql::RightTableFn& right_table) {
  QList<QPair<QString, QStringList>> aggs;
  const OrderedMap agg_map = map_of(s, StepParam::GROUP_BY_AGG_DICT);
  // A column's aggregation may be recorded as one name or as a list, and both end up as a list:
  // "sum" gives ["sum"], while ["min", "max"] keeps both names.
  for (const auto& e : agg_map.entries())
    aggs.append({e.first,
                 e.second.typeId() == QMetaType::QString ? QStringList{e.second.toString()} : e.second.toStringList()});
  return StepQueries::group_by(in, texts(s, StepParam::COLUMN_LIST), aggs, probe);
}

CompiledSql compile_time_sample(const Step& s, const StepTable& in, const ProbeFn& probe,
                                const StepSql::RightTableFn& right_table) {
  return StepQueries::time_sample(
      in, text(s, StepParam::TIME_SAMPLE_DATE_COL), text(s, StepParam::TIME_SAMPLE_SUMMARY_COL),
      text(s, StepParam::TIME_SAMPLE_AGG_METHOD), text(s, StepParam::TIME_SAMPLE_FREQUENCY), probe);
}

CompiledSql compile_one_hot(const Step& s, const StepTable& in, const ProbeFn& probe,
                            const StepSql::RightTableFn& right_table) {
  return StepQueries::one_hot(in, text(s, StepParam::COLUMN_NAME),
                              s.step_params.value_or(StepParam::COLUMN_PREFIX, QString()).toString(), probe);
}

CompiledSql compile_categorical_map(const Step& s, const StepTable& in, const ProbeFn& probe,
                                    const StepSql::RightTableFn& right_table) {
  // The default suffix covers an absent parameter; a suffix recorded as an empty string is passed
  // on as it is.
  return StepQueries::categorical_map(
      in, text(s, StepParam::COLUMN_NAME),
      s.step_params.value_or(StepParam::COLUMN_SUFFIX, QStringLiteral("category")).toString());
}

CompiledSql compile_handle_missing(const Step& s, const StepTable& in, const ProbeFn& probe,
                                   const StepSql::RightTableFn& right_table) {
  // An absent custom value arrives as an invalid QVariant, which can still be told apart from a
  // recorded 0 or empty string.
  return StepQueries::handle_missing(in, text(s, StepParam::HANDLE_MISSING_TECHNIQUE), texts(s, StepParam::COLUMN_LIST),
                                     s.step_params.value_or(StepParam::HANDLE_MISSING_CUSTOM_VALUE, QVariant()), probe);
}

CompiledSql compile_join(const Step& s, const StepTable& in, const ProbeFn& probe,
                         const StepSql::RightTableFn& right_table) {
  // compile() defaults right_table to an empty function, so a join compiled without one ends up
  // here. Calling the empty function would raise std::bad_function_call instead of an error that
  // names the join.
  if (!right_table) throw InvalidInputError(QStringLiteral("Join: the right data is not available"));
  const StepTable right = right_table(s);
  return StepQueries::join(
      in, right, s.step_params.value_or(StepParam::LEFT_KEY_COLUMN_NAME, QString()).toString(),
      s.step_params.value_or(StepParam::RIGHT_KEY_COLUMN_NAME, QString()).toString(),
      text(s, StepParam::JOIN_TECHNIQUE),
      s.step_params.value_or(StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")).toString(),
      s.step_params.value_or(StepParam::JOIN_SUMMARY_COLUMN, false).toBool(), probe);
}

// A UDF call in the formula throws NotSupportedError until the Python bridge lands
CompiledSql compile_run_formula(const Step& s, const StepTable& in, const ProbeFn& probe,
                                const StepSql::RightTableFn& right_table) {
  return StepQueries::run_formula(in, text(s, StepParam::NEW_COLUMN_NAME), text(s, StepParam::FORMULA_EXPRESSION),
                                  probe);
}

// The step types compile() handles, each with its query.
const std::map<StepType, StepSql::Compile>& compiler_table() {
  // Built on the first call and shared afterwards; the language makes this initialisation
  // thread-safe. To support another step type, write an adapter with the same signature and add a
  // row: compiles() and compile() both read this table, so they cannot disagree.
  static const std::map<StepType, StepSql::Compile> table{
      {StepType::DELETE_COLUMNS, compile_delete_columns},
      {StepType::SORT, compile_sort},
      {StepType::RUN_FILTER, compile_run_filter},
      {StepType::RENAME_COLUMN, compile_rename_column},
      {StepType::RENAME_COLUMNS, compile_rename_columns},
      {StepType::CHANGE_COLUMN_TYPE, compile_change_column_type},
      {StepType::UPDATE_VALUES, compile_update_values},
      {StepType::SPLIT_COLUMN, compile_split_column},
      {StepType::GROUP_BY, compile_group_by},
      {StepType::TIME_SAMPLE, compile_time_sample},
      {StepType::ONE_HOT, compile_one_hot},
      {StepType::CATEGORICAL_MAP, compile_categorical_map},
      {StepType::HANDLE_MISSING, compile_handle_missing},
      {StepType::JOIN, compile_join},
      {StepType::RUN_FORMULA, compile_run_formula},
  };
  return table;
}

}  // namespace

const std::map<StepType, StepSql::Compile>& StepSql::compilers() { return compiler_table(); }

bool StepSql::compiles(StepType type) { return compilers().count(type) > 0; }

CompiledSql StepSql::compile(const Step& s, const StepTable& in, const ProbeFn& probe,
                             const RightTableFn& right_table) {
  const auto& table = compilers();
  const auto it = table.find(s.step_type);
  if (it == table.end())
    throw NotSupportedError(QStringLiteral("%1 does not run as an engine query").arg(to_string(s.step_type)));
  // Both callbacks are forwarded whatever the step type, and the adapter decides whether to use
  // them. Of the adapters above, only the join one calls right_table.
  return it->second(s, in, probe, right_table);
}

}  // namespace tavrixcore::engine::lang
