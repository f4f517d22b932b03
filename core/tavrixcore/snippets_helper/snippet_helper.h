#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "tavrixcore/snippets_helper/snippet_meta.h"

namespace tavrixcore {

class Step;

// The snippet library: snippet files scanned for their metadata (no Python is started to list them).
class SnippetHelper {
 public:
  // One (category, snippets) pair per sub-folder of the root, by name; files directly in the root are left
  // out; a missing folder gives an empty list.
  static QList<QPair<QString, QList<SnippetMeta>>> generate_snippets_for_root_dir(const QString& snippet_root_dir,
                                                                                  bool system_snippet);
  // The folder's own snippet files (*.py except names starting with "_" and the new-snippet template), by
  // name; unreadable files are skipped with a warning.
  static QList<SnippetMeta> generate_snippets_for_dir(const QString& snippet_dir_path, bool system_snippet,
                                                      std::optional<QString> category = std::nullopt);
  // Metadata of a file (read as UTF-8 when code_block is none) or of a code text. A parse problem gives an
  // empty last_func_name with the reason in short_desc and long_desc; throws Error only for an unreadable
  // file.
  static SnippetMeta get_snippet_meta(std::optional<QString> py_file, std::optional<QString> code_block = std::nullopt);

  // Python code assigning the step's SNIPPET_PARAMS values, one line per parameter in the snippet's order
  // (values for names the snippet does not declare follow in the step's order): indent_count blanks,
  // the name, " = " or "=", the value as a Python literal, and "," when asked. Throws InvalidInputError for a
  // name that is not a Python identifier or a value with no literal form.
  static QString get_snippet_params_assigner(const Step& step, const SnippetMeta& snippet_meta, int indent_count = 0,
                                             bool space_around_equals = true, bool add_comma_to_end = false);

  inline static const QString NEW_SNIPPET_TEMPLATE = QStringLiteral("new_snippet_template.py");
};

}  // namespace tavrixcore
