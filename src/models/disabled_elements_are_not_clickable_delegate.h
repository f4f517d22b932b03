#pragma once

#include <QStyledItemDelegate>

// Keeps editor events (such as check-box toggles) away from items that are not enabled.
class DisabledElementsAreNotClickableDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
