// Steps of the worksheet's delete, sort and filter commands.
#include "tavrixcore/steps/step_type.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

Step WSTabCore::delete_columns_step(const QStringList& column_list) {
  return Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, column_list}});
}

Step WSTabCore::sort_step(const QStringList& column_list, const QList<bool>& ascending_list) {
  QVariantList asc;
  for (bool a : ascending_list) asc << a;
  return Step(StepType::SORT,
              StepParams{{StepParam::COLUMN_LIST, column_list}, {StepParam::ASCENDING_LIST, asc}});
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
