#include "tabs/file_transfer_tab.h"

#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/icon_manager.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "foundation/text_util.h"
#include "foundation/thread_manager.h"
#include "models/tvx_file_transfer_tree_model.h"
#include "tabs/file_transfer_jobs.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/file_transfer/file_status.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"
#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"

using tavrixcore::FileTransferStatus;
using tavrixcore::FileTransferType;

FileTransferTab::FileTransferTab(int tab_id, const QString& tab_name,
                                 std::shared_ptr<tavrixcore::FileTransferDef> file_transfer_def, TabState state)
    : Tab(tab_id, tab_name, QString(), state), file_transfer_def(std::move(file_transfer_def)) {
  _relay = std::make_shared<FileTransferProgressRelay>();
  // Queued even from the user-interface thread, so reports keep their order with the job's hand-back; Qt drops
  // the reports still queued for a tab that is gone.
  connect(_relay.get(), &FileTransferProgressRelay::package_transferred, this,
          &FileTransferTab::_on_file_package_transferred, Qt::QueuedConnection);
  file_transfer_mgr = std::make_shared<tavrixcore::FileTransferManager>(
      this->file_transfer_def, [relay = _relay](const QString& file_path, qint64 length, const QVariantList&) {
        emit relay->package_transferred(file_path, length);
      });
}

FileTransferTab::~FileTransferTab() = default;

void FileTransferTab::_create_widgets() {
  vbox_layout = new QVBoxLayout(tab_widget);
  vbox_layout->setContentsMargins(0, 0, 0, 0);
  ui = new FileTransferTabUI(tab_widget);
  vbox_layout->addWidget(ui);
}

void FileTransferTab::_create_actions() {
  create_action(QStringLiteral("file_transfer_menu"),
                {.text = QStringLiteral("File Transfer"), .location = QStringLiteral("main_menu")});
  _get_ready_action =
      create_action(QStringLiteral("get_ready"), {.text = QStringLiteral("Get Ready"),
                                                  .icon = icons().reload_icon(),
                                                  .on_action = [this] { _get_redy(); },
                                                  .tooltip = QStringLiteral("Get Ready!"),
                                                  .menu_parent_name = QStringLiteral("file_transfer_menu")});
  _start_transfer_action =
      create_action(QStringLiteral("start_transfer"), {.text = QStringLiteral("Start transfer"),
                                                       .icon = icons().start_icon(),
                                                       .on_action = [this] { _on_start_transfer(); },
                                                       .tooltip = QStringLiteral("Start Transfer!"),
                                                       .menu_parent_name = QStringLiteral("file_transfer_menu")});
  // The page and the commands exist from here on.
  _create_event_handlers();
  _initialize_ui_components();
}

void FileTransferTab::_create_event_handlers() {
  connect(ui->start_transfer_button, &QPushButton::clicked, this, [this] { _on_start_transfer(); });
}

void FileTransferTab::_initialize_ui_components() {
  ui->source_label->setText(file_transfer_def ? file_transfer_def->source_text() : QString());
  ui->target_label->setText(file_transfer_def ? file_transfer_def->target_text() : QString());
  _set_transfer_button_state(false);
  ui->file_transfer_tree_view->setItemDelegateForColumn(TVXFileTransferTreeModel::COLUMN_INDEX_COMPLETED_PERCENTAGE,
                                                        new ProgressDelegate(ui->file_transfer_tree_view));
}

bool FileTransferTab::open(const std::optional<QVariantMap>&) {
  _get_redy();
  return true;
}

std::optional<QIcon> FileTransferTab::icon() const {
  if (file_transfer_def) {
    try {
      const FileTransferType type = file_transfer_def->file_transfer_type();
      if (type == FileTransferType::LOCAL_TO_NODE || type == FileTransferType::LOCAL_TO_CLOUD)
        return icons().upload_icon();
    } catch (const std::exception&) {
      // A definition of no known kind shows the download icon.
    }
  }
  return icons().download_icon();
}

void FileTransferTab::_set_transfer_button_state(bool enabled) {
  set_action_enabled(QStringLiteral("start_transfer"), enabled);
  if (ui) ui->start_transfer_button->setEnabled(enabled);
}

void FileTransferTab::_set_get_ready_button_state(bool enabled) {
  set_action_enabled(QStringLiteral("get_ready"), enabled);
}

void FileTransferTab::_get_redy() {
  if (file_transfer_mgr->status() == FileTransferStatus::IN_PROGRESS || _transferring || _preparing) return;
  logger().info(QStringLiteral("Getting ready..."));
  _preparing = true;
  // One job at a time on the manager: both commands wait until the new list is in.
  _set_transfer_button_state(false);
  _set_get_ready_button_state(false);
  thread_manager->start_thread(
      new GetReadyThread(tab_widget, file_transfer_mgr, QStringLiteral("File transfer is ready"),
                         QStringLiteral("File transfer is not ready")),
      [this](TVXThread* job) { _on_transfer_ready(job); });
}

void FileTransferTab::_on_transfer_ready(TVXThread* get_ready_thread) {
  _preparing = false;
  _set_get_ready_button_state(true);
  notifier().notify_thread_result(get_ready_thread);
  if (!get_ready_thread->success()) {
    notifier().notify_thread_result(get_ready_thread, {.force_status_bar = true});
    // A failed preparation leaves the last good list in place.
    if (ui && ui->file_transfer_tree_view->model()) _set_transfer_button_state(true);
    return;
  }
  const QList<tavrixcore::FileStatus> files = file_transfer_mgr->handler().source_file_status_list;
  QTreeView* view = ui->file_transfer_tree_view;
  QAbstractItemModel* old = view->model();
  view->setModel(new TVXFileTransferTreeModel(view, _convert_file_status_list_to_tree_elements(files)));
  delete old;
  for (int column = 0; column < 3; ++column) view->resizeColumnToContents(column);
  qint64 total = 0;
  for (const auto& f : files) total += f.file_size;
  ui->total_files_label->setText(QString::number(files.size()));
  ui->total_size_label->setText(TextUtil::bytes_to_text(total));
  _set_transfer_button_state(true);
}

QList<TVXFileTransferTreeElement::Ptr> FileTransferTab::_convert_file_status_list_to_tree_elements(
    const QList<tavrixcore::FileStatus>& file_status_list) {
  QList<TVXFileTransferTreeElement::Ptr> out;
  out.reserve(file_status_list.size());
  for (const auto& f : file_status_list)
    out << std::make_shared<TVXFileTransferTreeElement>(f.file_path, f.file_size, f.file_epoch);
  return out;
}

void FileTransferTab::_on_start_transfer() {
  if (!ui) return;
  if (ui->start_transfer_button->text().toLower().contains(QLatin1String("close"))) {
    if (SignalRegistry* hub = signal_hub()) hub->on_close_current_tab();
    return;
  }
  if (_transferring || _preparing) return;
  _set_transfer_button_state(false);
  _set_get_ready_button_state(false);
  if (auto* model = qobject_cast<TVXFileTransferTreeModel*>(ui->file_transfer_tree_view->model()))
    model->reset_file_transfer_rates();
  _transferring = true;
  thread_manager->start_thread(
      new TransferThread(tab_widget, file_transfer_mgr, QStringLiteral("File transfer completed"),
                         QStringLiteral("Could not transfer file")),
      [this](TVXThread* job) { _on_transfer_finished(job); });
}

void FileTransferTab::_on_file_package_transferred(const QString& file_path, qint64 transferred_length) {
  if (state() == TabState::DELETED || !ui) return;
  auto* model = qobject_cast<TVXFileTransferTreeModel*>(ui->file_transfer_tree_view->model());
  if (!model) return;
  model->increment_completed_size(file_path, transferred_length);
  if (model->all_completed()) {
    _set_transfer_button_state(true);
    ui->start_transfer_button->setText(CLOSE_TAB_TEXT);
  }
}

void FileTransferTab::_on_transfer_finished(TVXThread* thread) {
  // Reports still queued behind the job's hand-back are applied first.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  _transferring = false;
  notifier().notify_thread_result(thread);
  _set_get_ready_button_state(true);
  _set_transfer_button_state(true);
}
