#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_conn_mgr.h"
#include "tavrixcore/api_k8s/external_service_type.h"

namespace tavrixcore {
class K8sRegion;
}

// The page that shows a service of a Kubernetes-hosted region (workflows, experiments) as a web page. Its address
// is completed once at construction (a trailing "/", and for a workflow service "home?search=" with the signed-in
// user name, percent-encoded). Its panel is the browser view of the installed Exp2WebPageViews, which starts
// loading the address, signed in with the region's browser session, as the page is made; without one installed
// the panel says that showing service pages is not there.
class Exp2WebPageConnMgr : public Exp2ConnMgr {
 public:
  Exp2WebPageConnMgr(DefinedConnectionPtr conn, const QString& url, const Explore2Task& explore2_task,
                     QWidget* conn_holder_widget, NodePtr node = nullptr,
                     std::shared_ptr<tavrixcore::K8sRegion> k8s_region = nullptr,
                     std::optional<tavrixcore::ExternalServiceType> external_service_type = std::nullopt);

  void on_display() override {}
  // Loads the completed address again.
  void refresh() override;
  bool can_open_in_browser() const override { return true; }

  // The connection's address completed for the service kind; a workflow address that already ends in the
  // user's search query gets it once only.
  static QString enrich_url(const QString& url, std::optional<tavrixcore::ExternalServiceType> external_service_type,
                            const QString& user_name);
  static QString airflow_url_suffix(const QString& user_name);

  QString url;
  std::shared_ptr<tavrixcore::K8sRegion> k8s_region;
  std::optional<tavrixcore::ExternalServiceType> external_service_type;

  inline static const QString SOURCE = QStringLiteral("service pages");

 protected:
  void create_widgets() override;
  void create_conn_widget() override;
  void _un_register_events() override {}

 private:
  void _display_page();
};
