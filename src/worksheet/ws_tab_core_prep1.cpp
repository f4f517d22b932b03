// Steps of the worksheet's delete, sort, filter and value change commands.
#include <QRegularExpression>
#include <cmath>

#include "tavrixcore/steps/step_type.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

// Wraps the commands' column lists, sort orders, filter text and cell values in Step objects for
// the caller to run. A sort can also be replayed: sort_replay_list takes the recorded steps and
// the new sort step and gives the list to run instead. Text typed for a cell becomes a typed
// QVariant in change_value_new_value, the form update_values_step carries.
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
  // Load steps and earlier sorts drop out and the rest keep their order: load, filter, sort A,
  // delete with a new sort B gives filter, delete, sort B.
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
  // Empty text gives an invalid QVariant, even in a text column; a single space is not empty and
  // comes back as typed.
  if (typed.isEmpty()) return QVariant();
  const QString t = dtype_name.toLower();
  // Text columns keep the input exactly, so "007" stays "007", where a numeric column would get 7.
  if (t == u"object" || t == u"string" || t == u"category") return typed;
  static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
  static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  const QString s = typed.trimmed();
  if (integer.match(s).hasMatch()) {
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    // Digits beyond the qint64 range fail here and go on as a decimal: "10000000000000000000" ends
    // as the double 1e19.
    if (ok) return n;
  }
  if (!decimal.match(s).hasMatch()) return typed;
  bool ok = false;
  const double d = s.toDouble(&ok);
  // "1e999" fits the pattern but overflows a double, so it is handed back as text.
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
