#pragma once

#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

#include "foundation/tvx_thread.h"
#include "ui_form_transfer.h"

namespace tavrixcore {
class FileTransferManager;
}

// Runs the transfer of a file-transfer tab's manager; the manager reports progress on this job's thread.
class TransferThread : public TVXThread {
  Q_OBJECT

 public:
  TransferThread(QObject* parent, std::shared_ptr<tavrixcore::FileTransferManager> file_transfer_mgr,
                 const QString& success_msg = {}, const QString& error_msg = {});
  std::shared_ptr<tavrixcore::FileTransferManager> file_transfer_mgr;

 protected:
  void _run() override;
};

// Lists the source files of a file-transfer tab's manager and prepares the transfer.
class GetReadyThread : public TVXThread {
  Q_OBJECT

 public:
  GetReadyThread(QObject* parent, std::shared_ptr<tavrixcore::FileTransferManager> file_transfer_mgr,
                 const QString& success_msg = {}, const QString& error_msg = {});
  std::shared_ptr<tavrixcore::FileTransferManager> file_transfer_mgr;

 protected:
  void _run() override;
};

// The page of a file-transfer tab: the transfer form with a little padding above and below each tree row.
class FileTransferTabUI : public QWidget, public Ui_FileTransferWidgetBase {
  Q_OBJECT

 public:
  explicit FileTransferTabUI(QWidget* parent);
};

// Draws a whole-percent cell as a progress bar; 0 and below leave the cell empty.
class ProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
