#pragma once

#include <QString>

namespace tavrixcore {

enum class ActivityState : int { SUCCESS = 0, ERROR = 1, INFO = 2 };

QString to_string(ActivityState state);
// Accepts the member name; throws InvalidInputError otherwise.
ActivityState ActivityState_from_string(const QString& text);

}  // namespace tavrixcore
