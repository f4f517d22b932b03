#pragma once

#include <QString>
#include <memory>
#include <optional>

// One data item of a tree: an identifier for look-ups and a flag that makes the item inert in views.
class TreeElement {
 public:
  // A missing uuid becomes a new random version-4 identifier; an empty text is kept as given.
  explicit TreeElement(std::optional<QString> uuid = std::nullopt, bool disabled = false);
  virtual ~TreeElement();

  TreeElement(const TreeElement&) = delete;
  TreeElement& operator=(const TreeElement&) = delete;

  // Identity hash unless a concrete element hashes its content.
  virtual size_t hash_value() const;

  QString uuid;
  bool disabled = false;
};

using TreeElementPtr = std::shared_ptr<TreeElement>;
