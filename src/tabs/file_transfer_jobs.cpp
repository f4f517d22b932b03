#include "tabs/file_transfer_jobs.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"

TransferThread::TransferThread(QObject* parent, std::shared_ptr<tavrixcore::FileTransferManager> file_transfer_mgr,
                               const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), file_transfer_mgr(std::move(file_transfer_mgr)) {
  set_writes_data(true);
}

void TransferThread::_run() { op_result = file_transfer_mgr->transfer(); }

GetReadyThread::GetReadyThread(QObject* parent, std::shared_ptr<tavrixcore::FileTransferManager> file_transfer_mgr,
                               const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), file_transfer_mgr(std::move(file_transfer_mgr)) {}

void GetReadyThread::_run() { op_result = file_transfer_mgr->get_ready(); }

FileTransferTabUI::FileTransferTabUI(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  file_transfer_tree_view->setStyleSheet(QStringLiteral("QTreeView::item { padding: 2px 0; }"));
}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int progress = index.data().toInt();
  if (progress <= 0) return;
  QStyleOptionProgressBar bar;
  bar.rect = option.rect;
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = progress;
  bar.text = QString::number(progress) + QLatin1Char('%');
  bar.textVisible = true;
  QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
}
