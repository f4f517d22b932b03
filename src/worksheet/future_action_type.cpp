/*
 * Converts FutureActionType members to their names and back, with to_string() as the single source
 * of the texts.
 */
#include "worksheet/future_action_type.h"

#include "tavrixcore/core_def/errors.h"

QString to_string(FutureActionType type) {
  switch (type) {
    case FutureActionType::MODEL_TIME_SERIES:
      return QStringLiteral("MODEL_TIME_SERIES");
    case FutureActionType::VISUALIZE_PLOT:
      return QStringLiteral("VISUALIZE_PLOT");
  }
  return {};
}

FutureActionType FutureActionType_from_value(const QString& value) {
  // The comparison is the operator== below, so "visualize_plot" finds VISUALIZE_PLOT. A new member
  // must be added to this list as well as to to_string().
  for (const auto t : {FutureActionType::MODEL_TIME_SERIES, FutureActionType::VISUALIZE_PLOT})
    if (t == value) return t;
  throw tavrixcore::InvalidInputError(QStringLiteral("%1 is not a valid FutureActionType").arg(value));
}

bool operator==(FutureActionType type, const QString& text) {
  return to_string(type).compare(text, Qt::CaseInsensitive) == 0;
}
