/*
 * Keeps one file's transfer state: progress reports add to a byte count, from which the percentage
 * is worked out on demand.
 */
#include "models/tvx_file_transfer_tree_element.h"

#include <QTimeZone>
#include <cmath>

#include "foundation/text_util.h"

TVXFileTransferTreeElement::TVXFileTransferTreeElement(QString file_path, qint64 file_size, double file_epoch,
                                                       QList<Ptr> sub_elements)
    : TreeElement(),
      file_path(std::move(file_path)),
      file_size(file_size),
      file_epoch(file_epoch),
      sub_elements(std::move(sub_elements)),
      date_modified(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(file_epoch * 1000.0)),
                                                   QTimeZone::systemTimeZone())) {
  if (file_size != 0) file_size_text = TextUtil::bytes_to_text(file_size);
}

int TVXFileTransferTreeElement::completed_percentage() const {
  // Also guards the division below.
  if (file_size <= 0) return 100;
  // Truncated, not rounded: 999 of 1000 bytes gives 99, so all_completed() still answers false.
  return static_cast<int>(std::trunc(static_cast<double>(completed_size) / static_cast<double>(file_size) * 100.0));
}

void TVXFileTransferTreeElement::increment_completed_size(qint64 transferred_size) {
  completed_size += transferred_size;
}
