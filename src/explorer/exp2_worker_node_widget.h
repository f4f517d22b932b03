#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "explorer/exp2_worker_node_widget_events.h"

class IconManager;
class MsgBox;
class QComboBox;
class Ui_ExplorerNodeForm;
namespace tavrixcore {
class CloudNode;
class Logger;
}  // namespace tavrixcore

// The Cloud Worker row at the top of a source page: connection icon and description (its manager fills them),
// the worker chooser and the help button. The chooser lists "Please select", the ready workers of a region,
// "Start New Worker" and "Reload Workers"; a worker entry carries its CloudNode as item data.
class Exp2WorkerNodeWidget : public QWidget {
  Q_OBJECT

 public:
  using NodePtr = std::shared_ptr<tavrixcore::CloudNode>;

  // Item data of the entries that are no worker.
  inline static const QString PLEASE_SELECT = QStringLiteral("PLEASE_SELECT");
  inline static const QString LAUNCH_NEW = QStringLiteral("LAUNCH_NEW");
  inline static const QString RELOAD = QStringLiteral("RELOAD");
  inline static const QString HELP_TITLE = QStringLiteral("What is a Cloud Worker?");

  explicit Exp2WorkerNodeWidget(QWidget* parent);
  ~Exp2WorkerNodeWidget() override;

  // Fixes the chooser to that worker: it is disabled for good and selects the worker at each refill when no
  // other worker is current.
  void set_constant_node(const QString& node_uuid);
  // Refills the chooser with the ready workers of node_list; keeps the current worker, else the fixed one, else
  // the first ready worker whose name holds extension_name (any letter case; empty: the first ready worker).
  // Ends with one worker-changed event, also after a failure.
  void bind_nodes(const QList<NodePtr>& node_list, const QString& extension_name = {});
  // The worker of the current entry; null for the other entries and an empty chooser.
  NodePtr get_current_node() const;

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_ExplorerNodeForm> ui;
  std::unique_ptr<MsgBox> alert_box;
  IconManager* icons = nullptr;
  Exp2WorkerNodeWidgetEvents events;

 private:
  void _create_event_handlers();
  void _on_selected_cloud_node_changed();
  void _on_cloud_worker_help_button();
  // Makes the entry of that worker current (the last one when several match); no match changes nothing.
  void _set_current_node(const QString& node_uuid);

  std::optional<QString> _constant_node_uuid;
  QPointer<QComboBox> _combo;
};
