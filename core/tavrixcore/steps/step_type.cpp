/*
 * Converts step types to their text names and back through one shared table, so the written and
 * the read form cannot drift apart. A type with no row still prints, as a numbered placeholder,
 * but that placeholder does not parse back and the type is missing from the list of types.
 */
#include "tavrixcore/steps/step_type.h"

#include <QList>

#include "tavrixcore/core_def/enum_text.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
// A new enum member needs a row here as well; the enum alone does not make it parseable or listed.
constexpr EnumText<StepType> kNames[] = {
    {StepType::LOAD, "LOAD"},
    {StepType::SAVE, "SAVE"},
    {StepType::DELETE_COLUMNS, "DELETE_COLUMNS"},
    {StepType::RENAME_COLUMN, "RENAME_COLUMN"},
    {StepType::RENAME_COLUMNS, "RENAME_COLUMNS"},
    {StepType::CHANGE_COLUMN_TYPE, "CHANGE_COLUMN_TYPE"},
    {StepType::SORT, "SORT"},
    {StepType::RUN_FILTER, "RUN_FILTER"},
    {StepType::ONE_HOT, "ONE_HOT"},
    {StepType::CATEGORICAL_MAP, "CATEGORICAL_MAP"},
    {StepType::SPLIT_COLUMN, "SPLIT_COLUMN"},
    {StepType::GROUP_BY, "GROUP_BY"},
    {StepType::TIME_SAMPLE, "TIME_SAMPLE"},
    {StepType::UPDATE_VALUES, "UPDATE_VALUES"},
    {StepType::RUN_FORMULA, "RUN_FORMULA"},
    {StepType::HANDLE_MISSING, "HANDLE_MISSING"},
    {StepType::NODE_HANDLE_MISSING_INFER, "NODE_HANDLE_MISSING_INFER"},
    {StepType::JOIN, "JOIN"},
    {StepType::RUN_CODE, "RUN_CODE"},
    {StepType::RUN_SQL, "RUN_SQL"},
    {StepType::RUN_SNIPPET, "RUN_SNIPPET"},
    {StepType::NODE_MODEL_BUILD, "NODE_MODEL_BUILD"},
    {StepType::NODE_PREDICT, "NODE_PREDICT"},
    {StepType::PREDICT_API, "PREDICT_API"},
};
}  // namespace

QString to_string(StepType type) {
  // An uncovered value such as 25 gives "UNKNOWN(25)" instead of an exception, which keeps
  // messages printable.
  return enum_text(kNames, type).value_or(QStringLiteral("UNKNOWN(%1)").arg(static_cast<int>(type)));
}

StepType StepType_from_string(const QString& text) {
  if (const auto type = enum_from_text(kNames, text)) return *type;
  throw InvalidInputError(QStringLiteral("Unknown step type: %1").arg(text));
}

bool StepType_is_load_step(StepType type) { return type == StepType::LOAD; }

QList<StepType> StepType_all() { return enum_values(kNames); }

}  // namespace tavrixcore
