/*
 * Turns the connections of one region into tree elements. In the branch form convert() makes the
 * region element, puts the launch entry first if asked, and hands the element as root to
 * _insert_tree() for each connection, which extends it in place. Connections that share a key
 * prefix therefore meet in the same folders, and siblings keep the order of conn_list.
 */
#include "explorer/exp2_defined_connection_conn_tree_element_converter.h"

#include <QStringList>

#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"

Exp2DefinedConnectionConnTreeElementConverter::Exp2DefinedConnectionConnTreeElementConverter()
    : logger(&tavrixcore::log_manager_glbl().get_logger()) {}

QList<ExploreConnTreeElement::Ptr> Exp2DefinedConnectionConnTreeElementConverter::convert(
    const QList<DefinedConnectionPtr>& conn_list, const std::shared_ptr<tavrixcore::CloudRegion>& region,
    bool show_in_a_branch, bool show_launch_element) const {
  QList<ElementPtr> out;
  // The flat form uses neither region nor show_launch_element, and an empty list gives an empty
  // result; the branch form returns its region element even without connections.
  if (!show_in_a_branch) {
    for (const DefinedConnectionPtr& conn : conn_list)
      out.append(ExploreConnTreeElement::create_from_defined_connection(conn->key, *conn));
    return out;
  }
  const ElementPtr region_element = ExploreConnTreeElement::create_region_element(region);
  if (show_launch_element)
    region_element->sub_elements.append(ExploreConnTreeElement::create_launch_new_element(region));
  for (const DefinedConnectionPtr& conn : conn_list) _insert_tree(region_element, *conn, conn->key);
  out.append(region_element);
  return out;
}

void Exp2DefinedConnectionConnTreeElementConverter::_insert_tree(const ElementPtr& root,
                                                                 const tavrixcore::DefinedConnection& conn,
                                                                 const QString& key) {
  // Splitting yields at least one part even for an empty key, so parts.last() is valid. "a/b/c"
  // gives the folders a and b and the leaf c.
  const QStringList parts = key.split(QLatin1Char('/'), Qt::KeepEmptyParts);
  ElementPtr node = root;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    ElementPtr next;
    for (const ElementPtr& sub : node->sub_elements) {
      if (sub->name == parts[i]) {
        next = sub;
        break;
      }
    }
    if (!next) {
      next = std::make_shared<ExploreConnTreeElement>(parts[i], conn.region, ExploreConnTreeElementType::DIRECTORY);
      node->sub_elements.append(next);
    }
    node = next;
  }
  node->sub_elements.append(ExploreConnTreeElement::create_from_defined_connection(parts.last(), conn));
}
