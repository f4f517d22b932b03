#pragma once

#include <QDateTime>
#include <QList>
#include <optional>

#include "models/tree_element.h"

// A file or folder of a file-like source (local folder, worker file system, bucket keys). An unlisted folder
// carries one placeholder from dummy_element() as its only sub-element.
class TVXDirectoryTreeElement : public TreeElement {
 public:
  using Ptr = std::shared_ptr<TVXDirectoryTreeElement>;

  TVXDirectoryTreeElement(QString name, QString key, QString prefix, std::optional<qint64> size, bool is_folder,
                          std::optional<QDateTime> last_modified, QList<Ptr> sub_elements, bool children_loaded,
                          std::optional<qint64> total_rows = std::nullopt, bool disabled = false);

  // The disabled "Loading..." placeholder of an unlisted folder.
  static Ptr dummy_element();
  bool needs_load() const;
  bool has_sub_element() const;

  QString name;
  QString key;
  QString prefix;
  std::optional<qint64> size;
  bool is_folder = false;
  std::optional<QDateTime> last_modified;
  QList<Ptr> sub_elements;
  bool children_loaded = false;
  std::optional<qint64> total_rows;
  // Worked out once at construction.
  QString size_text;
  QString last_modified_text;
};
