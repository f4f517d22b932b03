#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "tavrixcore/snippets_helper/snippet_param_types.h"

namespace tavrixcore {

// One keyword parameter of a snippet's function, as its signature and docstring describe it.
struct SnippetParam {
  QString name;  // the keyword name
  QString name_for_users;
  QString label_text;
  std::optional<QString> docs;
  SnippetParamTypes param_type = SnippetParamTypes::STR;
  bool is_column = false;
  bool is_list = false;
  std::optional<QList<QVariantMap>> enum_values;  // entries {"value": v}
  QVariant default_value;                         // invalid = None or no default (see optional)
  bool optional = false;                          // the parameter has a default
};

}  // namespace tavrixcore
