#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "models/tvx_file_transfer_tree_element.h"
#include "shell/tab.h"

class FileTransferTabUI;
class QVBoxLayout;
class TVXThread;

namespace tavrixcore {
class FileTransferDef;
class FileTransferManager;
struct FileStatus;
}  // namespace tavrixcore

// Carries a package report from the transfer job's thread to the user-interface thread, in order.
class FileTransferProgressRelay : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void package_transferred(const QString& file_path, qint64 transferred_length);
};

// Shows one file-transfer request and carries it out: Get Ready lists the source files (also on opening), Start
// transfer copies them in a job while each file's progress bar fills. One preparation or transfer runs at a
// time on the tab's manager.
class FileTransferTab : public Tab {
  Q_OBJECT

 public:
  FileTransferTab(int tab_id, const QString& tab_name, std::shared_ptr<tavrixcore::FileTransferDef> file_transfer_def,
                  TabState state = TabState::UNKNOWN);
  ~FileTransferTab() override;

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  std::optional<QIcon> icon() const override;

  inline static const QString CLOSE_TAB_TEXT = QStringLiteral("File transfer completed - close tab");

  std::shared_ptr<tavrixcore::FileTransferDef> file_transfer_def;
  std::shared_ptr<tavrixcore::FileTransferManager> file_transfer_mgr;
  QPointer<QVBoxLayout> vbox_layout;
  QPointer<FileTransferTabUI> ui;

  void _get_redy();
  void _on_start_transfer();

 protected:
  void _create_actions() override;
  void _create_widgets() override;

 private:
  friend struct FileTransferTabTestAccess;

  void _create_event_handlers();
  void _initialize_ui_components();
  void _set_transfer_button_state(bool enabled);
  void _set_get_ready_button_state(bool enabled);
  void _on_transfer_ready(TVXThread* get_ready_thread);
  void _on_file_package_transferred(const QString& file_path, qint64 transferred_length);
  static QList<TVXFileTransferTreeElement::Ptr> _convert_file_status_list_to_tree_elements(
      const QList<tavrixcore::FileStatus>& file_status_list);
  void _on_transfer_finished(TVXThread* thread);

  std::shared_ptr<TabAction> _get_ready_action;
  std::shared_ptr<TabAction> _start_transfer_action;
  // Shared with the manager's callback, which may outlive the tab inside a running job.
  std::shared_ptr<FileTransferProgressRelay> _relay;
  // A preparation job is running.
  bool _preparing = false;
  // A transfer job is running (from the click until its hand-back).
  bool _transferring = false;
};
