/*
 * Holds one file or folder with its display texts and tells whether its content still has to be
 * listed. A folder counts as unlisted until children_loaded is set, and until then its placeholder
 * is not reported as content.
 */
#include "models/tvx_directory_tree_element.h"

#include "foundation/text_util.h"
#include "models/tree_date_text.h"

TVXDirectoryTreeElement::TVXDirectoryTreeElement(QString name, QString key, QString prefix, std::optional<qint64> size,
                                                 bool is_folder, std::optional<QDateTime> last_modified,
                                                 QList<Ptr> sub_elements, bool children_loaded,
                                                 std::optional<qint64> total_rows, bool disabled)
    : TreeElement(std::nullopt, disabled),
      name(std::move(name)),
      key(std::move(key)),
      prefix(std::move(prefix)),
      size(size),
      is_folder(is_folder),
      last_modified(std::move(last_modified)),
      sub_elements(std::move(sub_elements)),
      children_loaded(children_loaded),
      total_rows(total_rows) {
  // Folders and sizes that are missing or 0 keep an empty text. The this-> prefix reads the
  // members, as the parameters share their names and some have been moved from.
  if (this->size.value_or(0) != 0 && !this->is_folder) size_text = TextUtil::bytes_to_text(this->size);
  if (this->last_modified) last_modified_text = tree_date_text(*this->last_modified);
}

TVXDirectoryTreeElement::Ptr TVXDirectoryTreeElement::dummy_element() {
  // Not being a folder, the placeholder itself never asks to be loaded.
  return std::make_shared<TVXDirectoryTreeElement>(QStringLiteral("Loading..."), QString(), QString(), std::nullopt,
                                                   false, std::nullopt, QList<Ptr>(), false, std::nullopt, true);
}

bool TVXDirectoryTreeElement::needs_load() const { return is_folder && !children_loaded; }

// False for an unlisted folder even though its list holds the placeholder.
bool TVXDirectoryTreeElement::has_sub_element() const { return !needs_load() && !sub_elements.isEmpty(); }
