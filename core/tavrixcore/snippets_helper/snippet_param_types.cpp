/*
 * Converts between parameter types and their text forms. The two directions are not mirror images:
 * DATE_TIME is written "DATE_TIME" but read from "datetime".
 */
#include "tavrixcore/snippets_helper/snippet_param_types.h"

namespace tavrixcore {

QString to_string(SnippetParamTypes type) {
  switch (type) {
    case SnippetParamTypes::STR:
      return QStringLiteral("STR");
    case SnippetParamTypes::INT:
      return QStringLiteral("INT");
    case SnippetParamTypes::FLOAT:
      return QStringLiteral("FLOAT");
    case SnippetParamTypes::BOOL:
      return QStringLiteral("BOOL");
    case SnippetParamTypes::DATE:
      return QStringLiteral("DATE");
    case SnippetParamTypes::DATE_TIME:
      return QStringLiteral("DATE_TIME");
  }
  // Reached only by a number cast to the enum that matches no enumerator.
  return QStringLiteral("STR");
}

std::optional<SnippetParamTypes> SnippetParamTypes_from_type_word(const QString& word) {
  const QString w = word.trimmed().toLower();
  if (w == u"str") return SnippetParamTypes::STR;
  if (w == u"int") return SnippetParamTypes::INT;
  if (w == u"float") return SnippetParamTypes::FLOAT;
  if (w == u"bool") return SnippetParamTypes::BOOL;
  if (w == u"date") return SnippetParamTypes::DATE;
  if (w == u"datetime") return SnippetParamTypes::DATE_TIME;
  // "column" and "list[...]" also end here; apply_type_directive handles those forms before
  // asking.
  return std::nullopt;
}

}  // namespace tavrixcore
