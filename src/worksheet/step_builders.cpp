// Steps of the worksheet's delete, sort, filter and value change commands.
#include <QRegularExpression>
#include <cmath>

#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step_type.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

Step WSTabCore::delete_columns_step(const QStringList& column_list) {
  return Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, column_list}});
}

Step WSTabCore::sort_step(const QStringList& column_list, const QList<bool>& ascending_list) {
  QVariantList asc;
  for (bool a : ascending_list) asc << a;
  return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, column_list}, {StepParam::ASCENDING_LIST, asc}});
}

QList<Step> WSTabCore::sort_replay_list(const QList<Step>& step_list, const Step& sort_step) {
  QList<Step> out;
  for (const Step& s : step_list)
    if (!StepType_is_load_step(s.step_type) && s.step_type != StepType::SORT) out << s;
  out << sort_step;
  return out;
}

Step WSTabCore::filter_step(const QString& filter_expression) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, filter_expression}});
}

QVariant WSTabCore::filter_cell_preset(const QVariant& cell_value) {
  if (!cell_value.isValid() || cell_value.isNull()) return QStringLiteral("BLANK");
  return cell_value;
}

QVariant WSTabCore::change_value_new_value(const QString& typed, const QString& dtype_name) {
  if (typed.isEmpty()) return QVariant();
  const QString t = dtype_name.toLower();
  if (t == u"object" || t == u"string" || t == u"category") return typed;
  static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
  static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  const QString s = typed.trimmed();
  if (integer.match(s).hasMatch()) {
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    if (ok) return n;
  }
  if (!decimal.match(s).hasMatch()) return typed;
  bool ok = false;
  const double d = s.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return typed;
  // whole values inside the integer range become integers
  if (d == std::trunc(d) && std::fabs(d) < 9.2e18) return qint64(d);
  return d;
}

Step WSTabCore::update_values_step(const QString& column_name, const QVariant& old_value, const QVariant& new_value) {
  return Step(StepType::UPDATE_VALUES, StepParams{{StepParam::COLUMN_NAME, column_name},
                                                  {StepParam::OLD_VALUE, old_value},
                                                  {StepParam::NEW_VALUE, new_value}});
}

QList<std::pair<QString, QString>> WSTabCore::rename_pairs(const Step& step) {
  QList<std::pair<QString, QString>> out;
  if (step.step_type == StepType::RENAME_COLUMN) {
    const QString from = step.step_params.value_or(StepParam::FROM_COLUMN_NAME, {}).toString();
    const QString to = step.step_params.value_or(StepParam::TO_COLUMN_NAME, {}).toString();
    out.append(std::make_pair(from, to));
  } else if (step.step_type == StepType::RENAME_COLUMNS) {
    const QVariant dict = step.step_params.value_or(StepParam::COLUMNS_DICT, {});
    if (dict.canConvert<OrderedMap>()) {
      const OrderedMap map = dict.value<OrderedMap>();
      for (const auto& e : map.entries()) out.append(std::make_pair(e.first, e.second.toString()));
    }
  }
  return out;
}

void WSTabCore::rename_col_records(QList<ColViewStat>& col_view_stat_list,
                                   QList<std::shared_ptr<ColStats>>& col_stats_cache_list,
                                   const QList<std::pair<QString, QString>>& pairs) {
  // Each record is matched against the names before the rename, so swaps land right.
  const auto new_name = [&](const QString& name) -> std::optional<QString> {
    for (const auto& [from, to] : pairs)
      if (from == name) return to;
    return std::nullopt;
  };
  QList<std::optional<QString>> view_names, stats_names;
  for (const ColViewStat& c : col_view_stat_list) view_names << new_name(c.col_name);
  for (const auto& c : col_stats_cache_list) stats_names << (c ? new_name(c->col_name) : std::nullopt);
  for (qsizetype i = 0; i < col_view_stat_list.size(); ++i)
    if (view_names[i]) col_view_stat_list[i].col_name = *view_names[i];
  for (qsizetype i = 0; i < col_stats_cache_list.size(); ++i)
    if (stats_names[i]) col_stats_cache_list[i]->col_name = *stats_names[i];
}

Step WSTabCore::rename_column_step(const QString& old_col_name, const QString& new_col_name) {
  return Step(StepType::RENAME_COLUMN,
              StepParams{{StepParam::FROM_COLUMN_NAME, old_col_name}, {StepParam::TO_COLUMN_NAME, new_col_name}});
}

Step WSTabCore::rename_columns_step(const QStringList& old_col_name_list, const QStringList& new_col_name_list) {
  Q_ASSERT(old_col_name_list.size() == new_col_name_list.size());
  OrderedMap map;
  for (qsizetype i = 0; i < old_col_name_list.size(); ++i) map.insert(old_col_name_list[i], new_col_name_list[i]);
  return Step(StepType::RENAME_COLUMNS, StepParams{{StepParam::COLUMNS_DICT, QVariant::fromValue(map)}});
}

QStringList WSTabCore::convert_type_items(const QDateTime& now) {
  return {QStringLiteral("Text (ABC)"), QStringLiteral("Integer (123)"), QStringLiteral("Decimal (123.45)"),
          QStringLiteral("Date Time (%1)").arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
          QStringLiteral("Boolean (True/False)")};
}

int WSTabCore::convert_type_preselect(const QString& dtype_name) {
  if (dtype_name == u"object") return 0;
  if (dtype_name.startsWith(u"int") || dtype_name.startsWith(u"uint")) return 1;
  if (dtype_name.startsWith(u"float")) return 2;
  if (dtype_name.startsWith(u"datetime")) return 3;
  if (dtype_name == u"bool") return 4;
  return 0;
}

QString WSTabCore::convert_type_value(const QString& item) {
  const qsizetype paren = item.indexOf(QLatin1Char('('));
  return paren < 0 ? item : item.left(paren).chopped(paren > 0 && item[paren - 1] == u' ' ? 1 : 0);
}

Step WSTabCore::change_column_type_step(const QString& column_name, const QString& column_type) {
  return Step(StepType::CHANGE_COLUMN_TYPE,
              StepParams{{StepParam::COLUMN_NAME, column_name}, {StepParam::COLUMN_TYPE, column_type}});
}

Step WSTabCore::split_column_step(const QString& column_name, const QString& split_using) {
  return Step(StepType::SPLIT_COLUMN, StepParams{{StepParam::COLUMN_NAME, column_name},
                                                 {StepParam::SPLIT_USING, split_using},
                                                 {StepParam::NUMBER_OF_SPLITS, -1}});
}

Step WSTabCore::group_by_step(const QStringList& column_list, const QList<std::pair<QString, QStringList>>& agg_list) {
  OrderedMap agg;
  for (const auto& [column, methods] : agg_list) agg.insert(column, methods);
  return Step(StepType::GROUP_BY, StepParams{{StepParam::COLUMN_LIST, column_list},
                                             {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(agg)}});
}

bool WSTabCore::is_numeric_dtype(const QString& dtype_name) {
  return dtype_name.startsWith(u"int") || dtype_name.startsWith(u"uint") || dtype_name.startsWith(u"float");
}

bool WSTabCore::group_by_on_node(bool has_node, const SamplingSettings& sampling_settings) {
  return has_node && sampling_settings.sample_size_node && sampling_settings.sample_size_app &&
         *sampling_settings.sample_size_node > *sampling_settings.sample_size_app;
}

Step WSTabCore::one_hot_step(const QString& column_name, const QString& column_prefix) {
  return Step(StepType::ONE_HOT,
              StepParams{{StepParam::COLUMN_NAME, column_name}, {StepParam::COLUMN_PREFIX, column_prefix}});
}

Step WSTabCore::categorical_map_step(const QString& column_name, const QString& column_suffix) {
  return Step(StepType::CATEGORICAL_MAP,
              StepParams{{StepParam::COLUMN_NAME, column_name}, {StepParam::COLUMN_SUFFIX, column_suffix}});
}

bool WSTabCore::shows_placeholder(const QString& combo_text) { return combo_text.toLower().startsWith(u"select"); }

bool WSTabCore::is_date_dtype(const QString& dtype_name) { return dtype_name.contains(u"date"); }

Step WSTabCore::time_sample_step(const QString& date_col, const QString& summary_col, const QString& agg_method,
                                 const QVariant& frequency) {
  return Step(StepType::TIME_SAMPLE, StepParams{{StepParam::TIME_SAMPLE_DATE_COL, date_col},
                                                {StepParam::TIME_SAMPLE_SUMMARY_COL, summary_col},
                                                {StepParam::TIME_SAMPLE_AGG_METHOD, agg_method},
                                                {StepParam::TIME_SAMPLE_FREQUENCY, frequency}});
}

Step WSTabCore::formula_step(const QString& new_column_name, const QString& formula_text,
                             const QStringList& udf_def_code_list) {
  StepParams params{{StepParam::NEW_COLUMN_NAME, new_column_name}, {StepParam::FORMULA_EXPRESSION, formula_text}};
  if (!udf_def_code_list.isEmpty()) params.insert(StepParam::UDF_DEF_CODE_LIST, udf_def_code_list);
  return Step(StepType::RUN_FORMULA, params);
}
