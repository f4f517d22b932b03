#pragma once

#include <QString>

namespace tavrixcore {

// Kinds of recorded steps; the text form (JSON, messages) is the member name.
enum class StepType : int {
  LOAD = 1,
  SAVE = 2,
  DELETE_COLUMNS = 3,
  RENAME_COLUMN = 4,
  RENAME_COLUMNS = 5,
  CHANGE_COLUMN_TYPE = 6,
  SORT = 7,
  RUN_FILTER = 8,
  ONE_HOT = 9,
  CATEGORICAL_MAP = 10,
  SPLIT_COLUMN = 11,
  GROUP_BY = 12,
  TIME_SAMPLE = 13,
  UPDATE_VALUES = 14,
  RUN_FORMULA = 15,
  HANDLE_MISSING = 16,
  NODE_HANDLE_MISSING_INFER = 17,
  JOIN = 18,
  RUN_CODE = 19,
  RUN_SQL = 20,
  RUN_SNIPPET = 21,
  NODE_MODEL_BUILD = 22,
  NODE_PREDICT = 23,
  PREDICT_API = 24,
};

QString to_string(StepType type);
// Accepts the member name; throws InvalidInputError otherwise.
StepType StepType_from_string(const QString& text);
bool StepType_is_load_step(StepType type);
QList<StepType> StepType_all();

}  // namespace tavrixcore
