#pragma once

#include <QList>

#include "models/tree_element.h"

enum class WorkflowTreeElementType : int { DAG = 0, FOLDER };
QString to_string(WorkflowTreeElementType t);

// A workflow (DAG) of a workflow service, or a folder grouping workflows.
class WorkflowTreeElement : public TreeElement {
 public:
  using Ptr = std::shared_ptr<WorkflowTreeElement>;

  WorkflowTreeElement(QString key, QString name, WorkflowTreeElementType element_type, QList<Ptr> sub_elements = {});

  QString key;
  QString name;
  WorkflowTreeElementType element_type;
  QList<Ptr> sub_elements;
};
