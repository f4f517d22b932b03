#pragma once

#include <QVariantMap>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tabs/web_page_tab.h"

// The kind of service a service name names ("jupyter...", "mlflow...", "airflow..."); nothing for others.
std::optional<tavrixcore::ExternalServiceType> external_service_type_of(const QString& svc_name);
// service_url joined with url_suffix by exactly one "/"; empty without a service address.
QString join_service_url(const QString& service_url, const QString& url_suffix);

// A service page of a Kubernetes-hosted region (experiments, workflows), signed in with the region's session.
class ExtSvcTab : public WebPageTab {
  Q_OBJECT

 public:
  ExtSvcTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node,
            SignalRegistry::K8sRegionPtr k8s_region, const QString& service_url, const QString& url_suffix,
            int delay_open_sec, const QString& tool_tip, const QString& svc_name, TabState state = TabState::UNKNOWN);

  QString page_name() const override;
  QString loading_msg() const override;
  std::optional<QIcon> icon() const override;

  const QString svc_name;
};

// Finds or starts a worker's page service and its local tunnel.
class CreateTunnelForExtSvcThread : public TVXThread {
  Q_OBJECT

 public:
  CreateTunnelForExtSvcThread(QObject* parent, QString svc_name, SignalRegistry::CloudNodePtr node);
  QString svc_name;
  SignalRegistry::CloudNodePtr node;
  std::optional<int> local_port;
  std::optional<QVariantMap> options;

 protected:
  void _run() override;
};

// A page service inside one Cloud Worker (Jupyter, MLflow), reached through a local tunnel.
class ExtSvcNodeTab : public ExtSvcTab {
  Q_OBJECT

 public:
  ExtSvcNodeTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node,
                SignalRegistry::K8sRegionPtr k8s_region, const QString& url_suffix, int delay_open_sec,
                const QString& tool_tip, const QString& svc_name, TabState state = TabState::UNKNOWN);

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  QString current_url() const override;
  std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_tab_name_right_click_actions() override;
  // The page's address with its tunnel port and token (empty until the tunnel is up).
  QString local_url;
  QString url_auth_token;
  // Runs on the user-interface thread with the finished tunnel job.
  void tunnel_conn_finished(CreateTunnelForExtSvcThread* job);
  void copy_url();

 protected:
  void _create_actions() override;

 private:
  bool _is_k8s() const;
  QString _url_suffix;
};
