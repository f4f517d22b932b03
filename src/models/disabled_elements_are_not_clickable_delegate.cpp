/*
 * Filters item events by the enabled flag before the standard delegate sees them.
 */
#include "models/disabled_elements_are_not_clickable_delegate.h"

bool DisabledElementsAreNotClickableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                                          const QStyleOptionViewItem& option,
                                                          const QModelIndex& index) {
  // Returning false reports the event as not handled.
  if (!index.flags().testFlag(Qt::ItemIsEnabled)) return false;
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}
