#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "models/explore_conn_tree_element.h"

namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
class Logger;
}  // namespace tavrixcore

// Builds the connection tree elements of one region: a region branch with folders made from the "/"-separated
// connection keys, or a flat list of connections named by their whole key.
class Exp2DefinedConnectionConnTreeElementConverter {
 public:
  using ElementPtr = ExploreConnTreeElement::Ptr;
  using DefinedConnectionPtr = std::shared_ptr<tavrixcore::DefinedConnection>;

  Exp2DefinedConnectionConnTreeElementConverter();

  QList<ElementPtr> convert(const QList<DefinedConnectionPtr>& conn_list,
                            const std::shared_ptr<tavrixcore::CloudRegion>& region, bool show_in_a_branch = true,
                            bool show_launch_element = false) const;

  // Places the connection's leaf under root, reusing the first child of the same name for each folder part
  // and creating the missing folders. Empty parts (leading, trailing or doubled "/") are folders or leaves
  // with an empty name.
  static void _insert_tree(const ElementPtr& root, const tavrixcore::DefinedConnection& conn, const QString& key);

  tavrixcore::Logger* logger = nullptr;
};
