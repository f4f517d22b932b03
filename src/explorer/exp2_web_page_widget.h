#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_web_page_views.h"
#include "tavrixcore/api_k8s/external_service_type.h"

namespace tavrixcore {
class CloudNode;
class K8sRegion;
}  // namespace tavrixcore

// The panel of a service page: one browser view made by the installed Exp2WebPageViews, and none of the
// base's widgets.
class Exp2WebPageWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 public:
  // Loads the address into the browser view; nothing without a view.
  void display(const QString& url);

  std::shared_ptr<tavrixcore::CloudNode> node;
  std::shared_ptr<tavrixcore::K8sRegion> k8s_region;
  std::optional<tavrixcore::ExternalServiceType> external_service_type;
  // Owned by this panel as its Qt child.
  QPointer<QWidget> browser_view;

 protected:
  Exp2WebPageWidget(QWidget* parent, const Explore2Task& explore2_task,
                    std::shared_ptr<tavrixcore::CloudNode> node = nullptr,
                    std::shared_ptr<tavrixcore::K8sRegion> k8s_region = nullptr,
                    std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr,
                    std::shared_ptr<tavrixcore::DefinedConnection> conn = nullptr,
                    std::optional<tavrixcore::ExternalServiceType> external_service_type = std::nullopt);

  void create_widgets() override;
  void create_navigation_widgets(QWidget* /*parent*/) override {}

 private:
  Exp2WebPageView _view;
};
