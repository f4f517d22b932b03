#pragma once

#include <QString>

// Kinds of follow-up a command queues on its worksheet tab to run after its steps have run.
enum class FutureActionType : int { MODEL_TIME_SERIES = 0, VISUALIZE_PLOT = 1 };

QString to_string(FutureActionType type);
// Case-insensitive; throws InvalidInputError when nothing matches.
FutureActionType FutureActionType_from_value(const QString& value);
// Case-insensitive comparison with a text.
bool operator==(FutureActionType type, const QString& text);
