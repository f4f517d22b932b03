#pragma once

#include <QString>

#include "tavrixcore/core_def/model_type.h"

namespace tavrixcore {

class DataFrame;

// The start checks of a build's objective column, the same on the application and on the worker.
namespace ModelObjective {

// A training part for the model search and a held-out test part.
constexpr qint64 MIN_ROWS = 10;

// A classification objective with 90 % or more of its values distinct names rows, not classes.
bool looks_like_identifier(qint64 distinct, qint64 filled);

// Why the objective column cannot be learned by a model of the type, in the user's words (its first line names
// the cause); empty when it can.
QString refusal(const DataFrame& df, ModelType type, const QString& target);

// For a classification objective most of whose classes have one row only, what to say before the build: such a
// class is either learnt or tested, never both. Empty otherwise.
QString sparse_classes_note(const DataFrame& df, ModelType type, const QString& target);

}  // namespace ModelObjective

}  // namespace tavrixcore
