#pragma once

#include <QList>
#include <QString>

#include "tavrixcore/snippets_helper/snippet_param.h"

namespace tavrixcore {

// What the snippet library shows of one snippet file. A snippet that cannot be read as one has an empty
// last_func_name and the reason in short_desc and long_desc.
struct SnippetMeta {
  QString name_for_users;
  QString short_desc;
  QString long_desc;
  QString snippet_path;
  QString last_func_name;
  QList<SnippetParam> params;
  bool system_snippet = false;
  QString category;
};

}  // namespace tavrixcore
