#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "dialogs/worker_source.h"
#include "explorer/exp2_region_home_page_widget_events.h"
#include "foundation/explore2_task.h"

class Ui_ExplorerRegionHomeForm;
namespace tavrixcore {
class Logger;
}

// What the explorer's right pane shows for a region entry of the connection tree: the region's icon and name,
// then the Connections, Cloud Workers and Models blocks. New Worker runs the Cloud Worker manager's launch flow
// for the region; View Models and New Connection are announced through events. Everything shown is decided
// once, at construction: the Models block only for a Kubernetes-service region, the buttons only when loading.
class Exp2RegionHomePageWidget : public QWidget {
  Q_OBJECT

 public:
  using RegionPtr = Exp2RegionHomePageWidgetEvents::RegionPtr;
  // The Cloud Worker manager's launch flow for a region, taken from the installed WorkerSource.
  using WorkerLauncher = WorkerSource::WorkerLauncher;

  inline static const QString NO_MANAGER = QStringLiteral("Cloud App manager is None");

  // Throws when the Cloud Worker manager is not there.
  Exp2RegionHomePageWidget(QWidget* parent, RegionPtr region, const Explore2Task& explore2_task);
  ~Exp2RegionHomePageWidget() override;

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_ExplorerRegionHomeForm> ui;
  const RegionPtr region;
  const Explore2Task explore2_task;
  WorkerLauncher cloud_node_mgr;
  std::unique_ptr<Exp2RegionHomePageWidgetEvents> events;

 private:
  static WorkerLauncher _get_cloud_node_mgr();
  void _initialize();
  void _register_events();
  void _on_new_worker();
  void _on_view_models();
  void _on_new_connection_request();
};
