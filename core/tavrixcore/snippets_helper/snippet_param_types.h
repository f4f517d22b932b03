#pragma once

#include <QString>
#include <optional>

namespace tavrixcore {

enum class SnippetParamTypes : int { STR = 0, INT = 1, FLOAT = 2, BOOL = 3, DATE = 4, DATE_TIME = 5 };

QString to_string(SnippetParamTypes type);
// The type word of a snippet's ":type" directive ("str", "int", "float", "bool", "date", "datetime").
std::optional<SnippetParamTypes> SnippetParamTypes_from_type_word(const QString& word);

}  // namespace tavrixcore
