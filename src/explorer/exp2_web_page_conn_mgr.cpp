/*
 * Runs a page that shows a service's web address inside the explorer. The constructor picks the
 * tree kind from the service type and completes the address; create_widgets() then has the base
 * build the page and starts loading at once. Both that first load and refresh() go through
 * _display_page(), which reads the same stored url.
 */
#include "explorer/exp2_web_page_conn_mgr.h"

#include <QUrl>

#include "explorer/exp2_unavailable_conn_widget.h"
#include "explorer/exp2_web_page_views.h"
#include "explorer/exp2_web_page_widget.h"
#include "tavrixcore/cloud_def/k8s_region.h"

Exp2WebPageConnMgr::Exp2WebPageConnMgr(DefinedConnectionPtr conn_in, const QString& url_in,
                                       const Explore2Task& explore2_task_in, QWidget* conn_holder_widget_in,
                                       NodePtr node_in, std::shared_ptr<tavrixcore::K8sRegion> k8s_region_in,
                                       std::optional<tavrixcore::ExternalServiceType> external_service_type_in)
    : Exp2ConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)),
      url(url_in),
      k8s_region(std::move(k8s_region_in)),
      external_service_type(external_service_type_in) {
  using tavrixcore::ExternalServiceType;
  if (external_service_type == ExternalServiceType::AIRFLOW) {
    exp2_tree_type = Exp2Tree::WORKFLOW;
  } else if (external_service_type == ExternalServiceType::MLFLOW) {
    exp2_tree_type = Exp2Tree::EXPERIMENT;
  } else {
    exp2_tree_type = Exp2Tree::GENERIC_WEB_PAGE;
  }
  // Without a region the user name is empty, so a workflow address then ends in a bare
  // "home?search=".
  url = enrich_url(url, external_service_type, k8s_region ? k8s_region->username() : QString());
}

QString Exp2WebPageConnMgr::airflow_url_suffix(const QString& user_name) {
  return QStringLiteral("home?search=") + QString::fromLatin1(QUrl::toPercentEncoding(user_name));
}

QString Exp2WebPageConnMgr::enrich_url(const QString& url_in,
                                       std::optional<tavrixcore::ExternalServiceType> external_service_type,
                                       const QString& user_name) {
  QString out = url_in;
  const bool airflow = external_service_type == tavrixcore::ExternalServiceType::AIRFLOW;
  // The service may hand out its workflow address with the search already on it.
  if (airflow) {
    // An old search is cut off only when no slash follows it, so that a second one is not
    // appended. For user "ann", "x/home?search=old" has its match at 2, shrinks to "x/" and
    // becomes "x/home?search=ann".
    const qsizetype at = out.lastIndexOf(QStringLiteral("home?search="));
    if (at >= 0 && out.indexOf(QLatin1Char('/'), at) < 0) out.truncate(at);
  }
  if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
  if (airflow) out += airflow_url_suffix(user_name);
  return out;
}

void Exp2WebPageConnMgr::create_widgets() {
  Exp2ConnMgr::create_widgets();
  // Loading starts while the panel is still hidden; showing it later loads nothing.
  _display_page();
}

void Exp2WebPageConnMgr::create_conn_widget() {
  // Asked each time a panel is made, so the view provider has to be installed before the page is
  // created.
  if (!Exp2WebPageViews::installed()) {
    conn_widget = Exp2ConnBaseWidget::create<Exp2UnavailableConnWidget>(conn_holder_widget.data(), explore2_task,
                                                                        SOURCE, webs_client_mgr, conn);
    return;
  }
  conn_widget = Exp2ConnBaseWidget::create<Exp2WebPageWidget>(conn_holder_widget.data(), explore2_task, nullptr,
                                                              k8s_region, nullptr, nullptr, external_service_type);
}

void Exp2WebPageConnMgr::refresh() { _display_page(); }

void Exp2WebPageConnMgr::_display_page() {
  // The cast gives null for the "unavailable" panel and for a missing one; nothing is loaded then.
  if (auto* panel = qobject_cast<Exp2WebPageWidget*>(conn_widget.data())) panel->display(url);
}
