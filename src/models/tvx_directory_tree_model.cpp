#include "models/tvx_directory_tree_model.h"

#include <QIcon>

#include "foundation/icon_manager.h"
#include "foundation/text_util.h"
#include "tavrixcore/core_def/core_def.h"

namespace {

QIcon icon_for(const TVXDirectoryTreeElement& e) {
  auto& icons = icons_glbl();
  const QString& n = e.name;
  if (e.is_folder) return icons.folder_mini_icon();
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

int TVXDirectoryTreeModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

QVariant TVXDirectoryTreeModel::data(const QModelIndex& index, int role) const {
  const auto* element = _element_at(index);
  if (!element) return {};
  const auto& e = *element;
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case COLUMN_INDEX_NAME:
          return e.name;
        case COLUMN_INDEX_LAST_MODIFIED:
          return e.last_modified_text;
        case COLUMN_INDEX_SIZE:
          return e.size_text;
        case COLUMN_INDEX_TOTAL_ROWS:
          return e.total_rows.value_or(0) == 0 ? QString() : TextUtil::rows_to_text(e.total_rows, true, false);
        default:
          return {};
      }
    case Qt::WhatsThisRole:
      return e.uuid + QStringLiteral("##") + e.key + QStringLiteral("##");
    case Qt::DecorationRole:
      if (index.column() != COLUMN_INDEX_NAME) return {};
      return icon_for(e);
    default:
      return {};
  }
}

QVariant TVXDirectoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case COLUMN_INDEX_NAME:
      return HEADER_COLUMN_NAME_TEXT;
    case COLUMN_INDEX_LAST_MODIFIED:
      return HEADER_COLUMN_LAST_MODIFIED_TEXT;
    case COLUMN_INDEX_SIZE:
      return HEADER_COLUMN_SIZE_TEXT;
    case COLUMN_INDEX_TOTAL_ROWS:
      return HEADER_COLUMN_TOTAL_ROWS;
    default:
      return {};
  }
}

std::optional<QModelIndex> TVXDirectoryTreeModel::find_by_key(const QString& key) const {
  return _match_first(QStringLiteral("##") + key + QStringLiteral("##"),
                      Qt::MatchRecursive | Qt::MatchContains | Qt::MatchCaseSensitive);
}
