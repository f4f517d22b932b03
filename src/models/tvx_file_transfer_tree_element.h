#pragma once

#include <QDateTime>
#include <QList>

#include "models/tree_element.h"

// One file of a transfer with the bytes transferred so far.
class TVXFileTransferTreeElement : public TreeElement {
 public:
  using Ptr = std::shared_ptr<TVXFileTransferTreeElement>;

  TVXFileTransferTreeElement(QString file_path, qint64 file_size, double file_epoch, QList<Ptr> sub_elements = {});

  // Whole percent of the file transferred; 100 for an empty file.
  int completed_percentage() const;
  void increment_completed_size(qint64 transferred_size);

  QString file_path;
  qint64 file_size = 0;
  double file_epoch = 0;
  qint64 completed_size = 0;
  QList<Ptr> sub_elements;
  QDateTime date_modified;  // local time of file_epoch
  QString file_size_text;
};
