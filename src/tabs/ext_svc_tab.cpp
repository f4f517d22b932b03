#include "tabs/ext_svc_tab.h"

#include <QClipboard>
#include <QGuiApplication>

#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_manager.h"
#include "shell/tab_action.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

namespace {

const QString CONNECT_FAILED = QStringLiteral("Could not connect to Cloud Worker and display the page.");

}  // namespace

std::optional<tavrixcore::ExternalServiceType> external_service_type_of(const QString& svc_name) {
  const QString name = svc_name.toLower();
  if (name.startsWith(QLatin1String("jupyter"))) return tavrixcore::ExternalServiceType::JUPYTER_LAB;
  if (name.startsWith(QLatin1String("mlflow"))) return tavrixcore::ExternalServiceType::MLFLOW;
  if (name.startsWith(QLatin1String("airflow"))) return tavrixcore::ExternalServiceType::AIRFLOW;
  return std::nullopt;
}

QString join_service_url(const QString& service_url, const QString& url_suffix) {
  if (service_url.isEmpty()) return {};
  QString base = service_url;
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  QString suffix = url_suffix;
  if (suffix.startsWith(QLatin1Char('/'))) suffix.remove(0, 1);
  return base + suffix;
}

ExtSvcTab::ExtSvcTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node,
                     SignalRegistry::K8sRegionPtr k8s_region, const QString& service_url, const QString& url_suffix,
                     int delay_open_sec, const QString& tool_tip, const QString& svc_name, TabState state)
    : WebPageTab(tab_id, tab_name, std::move(node), join_service_url(service_url, url_suffix), tool_tip, state,
                 std::move(k8s_region), delay_open_sec, external_service_type_of(svc_name)),
      svc_name(svc_name) {
  inject_session_cookie = true;
}

QString ExtSvcTab::page_name() const {
  switch (external_service_type_of(svc_name).value_or(static_cast<tavrixcore::ExternalServiceType>(-1))) {
    case tavrixcore::ExternalServiceType::JUPYTER_LAB:
      return QStringLiteral("Jupyter Notebook");
    case tavrixcore::ExternalServiceType::MLFLOW:
      return QStringLiteral("MLflow");
    case tavrixcore::ExternalServiceType::AIRFLOW:
      return QStringLiteral("Airflow");
  }
  return WebPageTab::page_name();
}

QString ExtSvcTab::loading_msg() const {
  switch (external_service_type_of(svc_name).value_or(static_cast<tavrixcore::ExternalServiceType>(-1))) {
    case tavrixcore::ExternalServiceType::JUPYTER_LAB:
      return QStringLiteral(".. Loading Jupyter Lab Service ..");
    case tavrixcore::ExternalServiceType::MLFLOW:
      return QStringLiteral(".. Loading MLflow Service ..");
    case tavrixcore::ExternalServiceType::AIRFLOW:
      return QStringLiteral(".. Loading Airflow Service ..");
  }
  return WebPageTab::loading_msg();
}

std::optional<QIcon> ExtSvcTab::icon() const {
  switch (external_service_type_of(svc_name).value_or(static_cast<tavrixcore::ExternalServiceType>(-1))) {
    case tavrixcore::ExternalServiceType::JUPYTER_LAB:
      return icons().jupyter_icon();
    case tavrixcore::ExternalServiceType::MLFLOW:
      return icons().mlflow_icon();
    case tavrixcore::ExternalServiceType::AIRFLOW:
      return icons().airflow_icon();
  }
  return icons().browser_icon();
}

CreateTunnelForExtSvcThread::CreateTunnelForExtSvcThread(QObject* parent, QString svc_name,
                                                         SignalRegistry::CloudNodePtr node)
    : TVXThread(parent), svc_name(std::move(svc_name)), node(std::move(node)) {}

void CreateTunnelForExtSvcThread::_run() {
  const auto manager = session_state().tcp_tunnel_manager;
  if (!manager) throw tavrixcore::InvalidInputError(QStringLiteral("The tunnel manager is not running"));
  const auto [port, opts] = manager->get_or_start_known_service(svc_name, node, false, true);
  local_port = port;
  options = opts;
}

ExtSvcNodeTab::ExtSvcNodeTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node,
                             SignalRegistry::K8sRegionPtr k8s_region, const QString& url_suffix, int delay_open_sec,
                             const QString& tool_tip, const QString& svc_name, TabState state)
    : ExtSvcTab(tab_id, tab_name, std::move(node), std::move(k8s_region), QString(), QString(), delay_open_sec,
                tool_tip, svc_name, state),
      _url_suffix(url_suffix) {
  inject_session_cookie = false;
}

bool ExtSvcNodeTab::_is_k8s() const { return node && node->is_k8s(); }

bool ExtSvcNodeTab::open(const std::optional<QVariantMap>&) {
  if (!web_browser_enabled()) {
    // Without the engine the page goes to the system browser once its tunnel is up; no tab stays.
    auto* job = new CreateTunnelForExtSvcThread(mainwnd(), svc_name, node);
    const QString svc = svc_name;
    const auto worker = node;
    const QString suffix = _url_suffix;
    // The tab is deleted once open() answers false: the job reports to a manager that outlives it.
    static ThreadManager fallback_jobs;
    fallback_jobs.start_thread(job, [svc, worker, suffix](TVXThread* finished) {
      auto* tunnel = static_cast<CreateTunnelForExtSvcThread*>(finished);
      if (!tunnel->success() || !tunnel->local_port) {
        Tab::notifier().popup_error(CONNECT_FAILED, tunnel->op_result.msg);
      } else {
        const bool has_token = tunnel->options && tunnel->options->contains(QStringLiteral("token"));
        QString url = tavrixcore::TCPTunnel::generate_ext_svc_url(svc, worker, suffix, has_token);
        url.replace(QStringLiteral("{port}"), QString::number(*tunnel->local_port));
        if (has_token)
          url.replace(QStringLiteral("{token}"), tunnel->options->value(QStringLiteral("token")).toString());
        WebPageWidget::open_in_external_browser(url);
      }
    });
    return false;
  }
  auto* job = new CreateTunnelForExtSvcThread(mainwnd(), svc_name, node);
  thread_manager->start_thread(
      job, [this](TVXThread* t) { tunnel_conn_finished(static_cast<CreateTunnelForExtSvcThread*>(t)); });
  return true;
}

void ExtSvcNodeTab::tunnel_conn_finished(CreateTunnelForExtSvcThread* job) {
  if (!job->success()) {
    notifier().notify_thread_result(job, {.force_popup = true, .intro_msg = CONNECT_FAILED});
    return;
  }
  if (!job->local_port) {
    notifier().popup_error(CONNECT_FAILED);
    return;
  }
  const bool has_token = job->options && job->options->contains(QStringLiteral("token"));
  // Kubernetes workers take the bearer token; other workers' page servers want their page token in the address.
  local_url = tavrixcore::TCPTunnel::generate_ext_svc_url(svc_name, node, _url_suffix, _is_k8s() || has_token);
  local_url.replace(QStringLiteral("{port}"), QString::number(*job->local_port));
  bool inject_jwt = false;
  if (_is_k8s() && svc_name.startsWith(QLatin1String("mlflow"))) inject_jwt = true;
  if (has_token && local_url.contains(QStringLiteral("{token}"))) {
    url_auth_token = job->options->value(QStringLiteral("token")).toString();
    local_url.replace(QStringLiteral("{token}"), url_auth_token);
  }
  local_url.remove(QStringLiteral("?token={token}")).remove(QStringLiteral("&token={token}"));
  display_web_page(QUrl(local_url), false, inject_jwt, false);
}

QString ExtSvcNodeTab::current_url() const {
  const QString url = WebPageTab::current_url();
  if (url.isEmpty() || !_is_k8s()) return url;
  if (svc_name.startsWith(QLatin1String("jupyter")) && !url_auth_token.isEmpty()) {
    if (url.contains(QStringLiteral("token="))) return url;
    return url + (url.indexOf(QLatin1Char('?'), 1) > 0 ? QStringLiteral("&token=") : QStringLiteral("?token=")) +
           url_auth_token;
  }
  alert_box->warning(QStringLiteral(
      "This service type on a k8s Cloud Worker cannot be displayed on an external browser.\n\nPlease use "
      "a central service (not hosted inside a Cloud Worker), or another Cloud Worker type, such as local "
      "docker or AWS AMI, if you must use an external browser."));
  return {};
}

void ExtSvcNodeTab::copy_url() {
  const QString url = current_url();
  if (url.isEmpty()) {
    alert_box->information(QStringLiteral("Service is not ready. Please try again later."));
    return;
  }
  if (WebPageWidget::copy_to_clipboard)
    WebPageWidget::copy_to_clipboard(url);
  else
    QGuiApplication::clipboard()->setText(url);
  alert_box->information(QStringLiteral("URL copied to clipboard.\n\n") + web_masked_url(url));
}

void ExtSvcNodeTab::_create_actions() {
  WebPageTab::_create_actions();
  if (!web_browser_enabled()) return;
  if (svc_name.toLower().contains(QLatin1String("jupyter")) && _is_k8s())
    create_action(QStringLiteral("copy_url"), {.text = QStringLiteral("Copy URL"),
                                               .icon = icons().copy_icon(),
                                               .on_action = [this] { copy_url(); },
                                               .tooltip = QStringLiteral("Copy current URL including loging tokes"),
                                               .menu_parent_name = QStringLiteral("web_menu")});
}

std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>>
ExtSvcNodeTab::get_tab_name_right_click_actions() {
  if (!svc_name.toLower().contains(QLatin1String("jupyter"))) return WebPageTab::get_tab_name_right_click_actions();
  QStringList wanted{QStringLiteral("reload"), QStringLiteral("open_in_browser")};
  if (_is_k8s()) wanted << QStringLiteral("copy_url");
  QList<QAction*> actions;
  for (const auto& action : tab_action_list)
    if (wanted.contains(action->name) && action->popup_action) actions.append(action->popup_action);
  return {std::nullopt, actions};
}
