/*
 * Embeds a browser view, made by the installed view provider, as the whole content of a connection
 * panel. create_widgets() has to run before display(), since it obtains both the widget and the
 * function that loads an address into it.
 */
#include "explorer/exp2_web_page_widget.h"

#include <QSplitter>
#include <QVBoxLayout>

Exp2WebPageWidget::Exp2WebPageWidget(QWidget* parent, const Explore2Task& explore2_task,
                                     std::shared_ptr<tavrixcore::CloudNode> node_in,
                                     std::shared_ptr<tavrixcore::K8sRegion> k8s_region_in,
                                     std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                                     std::shared_ptr<tavrixcore::DefinedConnection> conn,
                                     std::optional<tavrixcore::ExternalServiceType> external_service_type_in)
    : Exp2ConnBaseWidget(parent, explore2_task, std::move(webs_client_mgr), std::move(conn)),
      node(std::move(node_in)),
      k8s_region(std::move(k8s_region_in)),
      external_service_type(external_service_type_in) {}

void Exp2WebPageWidget::create_widgets() {
  // The view is the whole panel; the base's splitter stays out of the layout.
  conn_splitter->hide();
  _view = Exp2WebPageViews::get().create_view(this, k8s_region, node, external_service_type);
  browser_view = _view.widget;
  // With the default provider the widget is null; the panel then stays empty and display() does
  // nothing.
  if (!browser_view) return;
  browser_view->setContentsMargins(0, 0, 0, 0);
  conn_vl->addWidget(browser_view);
}

void Exp2WebPageWidget::display(const QString& url) {
  // The QPointer turns null once the view is destroyed, so a late call does not reach a dead
  // widget.
  if (browser_view && _view.display) _view.display(url);
}
