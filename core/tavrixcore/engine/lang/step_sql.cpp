#include "tavrixcore/engine/lang/step_sql.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/ordered_map.h"

namespace tavrixcore::engine::lang {

namespace {

QString text(const Step& s, StepParam key) { return s.step_params.value(key).toString(); }

QStringList texts(const Step& s, StepParam key) {
  const QVariant v = s.step_params.value_or(key, QStringList());
  return v.toStringList();
}

OrderedMap map_of(const Step& s, StepParam key) {
  const QVariant v = s.step_params.value(key);
  if (!v.canConvert<OrderedMap>())
    throw InvalidInputError(QStringLiteral("%1 of %2 is not a map").arg(to_string(key), to_string(s.step_type)));
  return v.value<OrderedMap>();
}

}  // namespace

bool StepSql::compiles(StepType type) {
  switch (type) {
    case StepType::DELETE_COLUMNS:
    case StepType::SORT:
    case StepType::RUN_FILTER:
    case StepType::RENAME_COLUMN:
    case StepType::RENAME_COLUMNS:
    case StepType::CHANGE_COLUMN_TYPE:
    case StepType::UPDATE_VALUES:
    case StepType::SPLIT_COLUMN:
    case StepType::GROUP_BY:
    case StepType::TIME_SAMPLE:
    case StepType::ONE_HOT:
    case StepType::CATEGORICAL_MAP:
    case StepType::HANDLE_MISSING:
    case StepType::JOIN:
    case StepType::RUN_FORMULA:
      return true;
    default:
      return false;
  }
}

CompiledSql StepSql::compile(const Step& s, const StepTable& in, const ProbeFn& probe,
                             const RightTableFn& right_table) {
  switch (s.step_type) {
    case StepType::DELETE_COLUMNS:
      return StepQueries::delete_columns(in, texts(s, StepParam::COLUMN_LIST));
    case StepType::SORT:
      return StepQueries::sort(in, texts(s, StepParam::COLUMN_LIST),
                               s.step_params.value_or(StepParam::ASCENDING_LIST, QVariantList()).toList());
    case StepType::RUN_FILTER:
      return StepQueries::run_filter(in, text(s, StepParam::FILTER_EXPRESSION));
    case StepType::RENAME_COLUMN:
      return StepQueries::rename_column(in, text(s, StepParam::FROM_COLUMN_NAME), text(s, StepParam::TO_COLUMN_NAME));
    case StepType::RENAME_COLUMNS: {
      QList<QPair<QString, QString>> pairs;
      const OrderedMap renames = map_of(s, StepParam::COLUMNS_DICT);
      for (const auto& e : renames.entries()) pairs.append({e.first, e.second.toString()});
      return StepQueries::rename_columns(in, pairs);
    }
    case StepType::CHANGE_COLUMN_TYPE:
      return StepQueries::change_column_type(in, text(s, StepParam::COLUMN_NAME), text(s, StepParam::COLUMN_TYPE),
                                             probe);
    case StepType::UPDATE_VALUES:
      return StepQueries::update_values(in, text(s, StepParam::COLUMN_NAME), s.step_params.value(StepParam::OLD_VALUE),
                                        s.step_params.value(StepParam::NEW_VALUE));
    case StepType::SPLIT_COLUMN:
      return StepQueries::split_column(in, text(s, StepParam::COLUMN_NAME),
                                       s.step_params.value_or(StepParam::SPLIT_USING, QString()).toString(),
                                       s.step_params.value_or(StepParam::NUMBER_OF_SPLITS, -1).toInt(), probe);
    case StepType::GROUP_BY: {
      QList<QPair<QString, QStringList>> aggs;
      const OrderedMap agg_map = map_of(s, StepParam::GROUP_BY_AGG_DICT);
      for (const auto& e : agg_map.entries())
        aggs.append({e.first, e.second.typeId() == QMetaType::QString ? QStringList{e.second.toString()}
                                                                      : e.second.toStringList()});
      return StepQueries::group_by(in, texts(s, StepParam::COLUMN_LIST), aggs, probe);
    }
    case StepType::TIME_SAMPLE:
      return StepQueries::time_sample(
          in, text(s, StepParam::TIME_SAMPLE_DATE_COL), text(s, StepParam::TIME_SAMPLE_SUMMARY_COL),
          text(s, StepParam::TIME_SAMPLE_AGG_METHOD), text(s, StepParam::TIME_SAMPLE_FREQUENCY), probe);
    case StepType::ONE_HOT:
      return StepQueries::one_hot(in, text(s, StepParam::COLUMN_NAME),
                                  s.step_params.value_or(StepParam::COLUMN_PREFIX, QString()).toString(), probe);
    case StepType::CATEGORICAL_MAP:
      return StepQueries::categorical_map(
          in, text(s, StepParam::COLUMN_NAME),
          s.step_params.value_or(StepParam::COLUMN_SUFFIX, QStringLiteral("category")).toString());
    case StepType::HANDLE_MISSING:
      return StepQueries::handle_missing(
          in, text(s, StepParam::HANDLE_MISSING_TECHNIQUE), texts(s, StepParam::COLUMN_LIST),
          s.step_params.value_or(StepParam::HANDLE_MISSING_CUSTOM_VALUE, QVariant()), probe);
    case StepType::JOIN: {
      if (!right_table) throw InvalidInputError(QStringLiteral("Join: the right data is not available"));
      const StepTable right = right_table(s);
      return StepQueries::join(
          in, right, s.step_params.value_or(StepParam::LEFT_KEY_COLUMN_NAME, QString()).toString(),
          s.step_params.value_or(StepParam::RIGHT_KEY_COLUMN_NAME, QString()).toString(),
          text(s, StepParam::JOIN_TECHNIQUE),
          s.step_params.value_or(StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")).toString(),
          s.step_params.value_or(StepParam::JOIN_SUMMARY_COLUMN, false).toBool(), probe);
    }
    case StepType::RUN_FORMULA:  // a UDF call in the formula throws NotSupportedError until the Python bridge lands
      return StepQueries::run_formula(in, text(s, StepParam::NEW_COLUMN_NAME), text(s, StepParam::FORMULA_EXPRESSION));
    default:
      throw NotSupportedError(QStringLiteral("%1 does not run as an engine query").arg(to_string(s.step_type)));
  }
}

}  // namespace tavrixcore::engine::lang
