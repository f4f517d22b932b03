/*
 * Shows a directory tree in four columns and finds entries by key. Each item's WhatsThisRole text
 * joins its uuid and its key between markers, so the base model's text search serves both
 * look-ups. The folder check builds on that search to tell whether a path has already been listed.
 */
#include "models/tvx_directory_tree_model.h"

#include <QIcon>

#include "foundation/icon_manager.h"
#include "foundation/text_util.h"
#include "tavrixcore/core_def/core_def.h"

namespace {

QIcon icon_for(const TVXDirectoryTreeElement& e) {
  auto& icons = icons_glbl();
  const QString& n = e.name;
  // Tested before the suffixes, so a folder named "a.csv" still gets the folder icon.
  if (e.is_folder) return icons.folder_mini_icon();
  // The suffix tests respect letter case: "A.CSV" falls through to the general icon.
  if (n.endsWith(QLatin1String(".csv")) || n.endsWith(QLatin1String(".parquet")) || n.endsWith(QLatin1String(".part")))
    return icons.table_mini_icon();
  if (n.endsWith(QLatin1String(".xlsx"))) return icons.xl_mini_icon();
  if (n.endsWith(tavrixcore::CoreDef::APP_FILE_TYPE)) return icons.tavrix_mini_icon;
  if (n.endsWith(QLatin1String(".ipynb"))) return icons.notebook_mini_icon();
  if (n.endsWith(QLatin1String(".sh"))) return icons.script_mini_icon();
  if (n.endsWith(QLatin1String(".py"))) return icons.python_mini_icon();
  return icons.other_mini_icon();
}

}  // namespace

const QList<TVXDirectoryTreeModel::Column>& TVXDirectoryTreeModel::_columns() const {
  static const QList<Column> columns{
      {HEADER_COLUMN_NAME_TEXT, [](const Element& e) -> QVariant { return e.name; }},
      {HEADER_COLUMN_LAST_MODIFIED_TEXT, [](const Element& e) -> QVariant { return e.last_modified_text; }},
      {HEADER_COLUMN_SIZE_TEXT, [](const Element& e) -> QVariant { return e.size_text; }},
      {HEADER_COLUMN_TOTAL_ROWS,
       [](const Element& e) -> QVariant {
         // Unknown and 0 row counts both give an empty cell.
         return e.total_rows.value_or(0) == 0 ? QString() : TextUtil::rows_to_text(e.total_rows, true, false);
       }},
  };
  return columns;
}

QVariant TVXDirectoryTreeModel::_role_data(const Element& e, int column, int role) const {
  // The uuid must come first for find_by_uuid, and the markers on both sides of the key let
  // find_by_key match it whole.
  if (role == Qt::WhatsThisRole) return e.uuid + QStringLiteral("##") + e.key + QStringLiteral("##");
  if (role == Qt::DecorationRole && column == COLUMN_INDEX_NAME) return icon_for(e);
  return {};
}

std::optional<QModelIndex> TVXDirectoryTreeModel::find_by_key(const QString& key) const {
  // With its markers, "a/b" does not match the text of "a/b/c", which contains "##a/b/" but not
  // "##a/b##". Letter case counts, unlike in find_by_uuid.
  return _match_first(QStringLiteral("##") + key + QStringLiteral("##"),
                      Qt::MatchRecursive | Qt::MatchContains | Qt::MatchCaseSensitive);
}

bool TVXDirectoryTreeModel::is_listed_folder(const QString& key, const QString& root_key) const {
  // Drops trailing slashes but keeps a lone one: "data//" becomes "data" and "/" stays "/".
  const auto trimmed = [](QString k) {
    while (k.size() > 1 && k.endsWith(u'/')) k.chop(1);
    return k;
  };
  // The root folder has no element of its own, so it counts as listed once the model has root
  // elements.
  if (trimmed(key) == trimmed(root_key)) return !root_elements.isEmpty();
  const std::optional<QModelIndex> index = find_by_key(trimmed(key));
  const Element* e = index ? _element_at(*index) : nullptr;
  // An unknown key, a file and a folder still waiting for its listing all give false.
  return e && e->is_folder && e->children_loaded;
}
