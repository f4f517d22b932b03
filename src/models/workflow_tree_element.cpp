/*
 * Stores a workflow or folder with its children and gives the element type as text, where anything
 * but DAG reads as FOLDER.
 */
#include "models/workflow_tree_element.h"

QString to_string(WorkflowTreeElementType t) {
  return t == WorkflowTreeElementType::DAG ? QStringLiteral("DAG") : QStringLiteral("FOLDER");
}

WorkflowTreeElement::WorkflowTreeElement(QString key, QString name, WorkflowTreeElementType element_type,
                                         QList<Ptr> sub_elements)
    : TreeElement(),
      key(std::move(key)),
      name(std::move(name)),
      element_type(element_type),
      sub_elements(std::move(sub_elements)) {}
