/*
 * Maps activity states to fixed names and back. The match is exact and case-sensitive, so "error"
 * is refused while whatever to_string() returns can be read again.
 */
#include "tavrixcore/ws/activity_state.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

QString to_string(ActivityState state) {
  switch (state) {
    case ActivityState::SUCCESS:
      return QStringLiteral("SUCCESS");
    case ActivityState::ERROR:
      return QStringLiteral("ERROR");
    case ActivityState::INFO:
      return QStringLiteral("INFO");
  }
  // Reached only by a value outside the enumerators, such as one cast from an int.
  return QStringLiteral("INFO");
}

ActivityState ActivityState_from_string(const QString& text) {
  if (text == QLatin1String("SUCCESS")) return ActivityState::SUCCESS;
  if (text == QLatin1String("ERROR")) return ActivityState::ERROR;
  if (text == QLatin1String("INFO")) return ActivityState::INFO;
  throw InvalidInputError(QStringLiteral("Unknown activity state: %1").arg(text));
}

}  // namespace tavrixcore
