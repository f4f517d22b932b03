#pragma once

#include <QString>

namespace tavrixcore::engine {

// SQL identifier in double quotes, inner double quotes doubled. Throws InvalidInputError for a NUL character.
QString quote_identifier(const QString& name);

// SQL text literal in single quotes, inner single quotes doubled. Throws InvalidInputError for control
// characters (other than tab), which have no business in paths or defaults written into SQL text.
QString quote_literal(const QString& text);

}  // namespace tavrixcore::engine
