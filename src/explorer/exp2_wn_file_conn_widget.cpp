/*
 * Gives the common panel its one special part, a file navigation widget that shares the panel's
 * task and web client manager; the base class does the rest.
 */
#include "explorer/exp2_wn_file_conn_widget.h"

#include "explorer/exp2_wn_file_conn_nav_widget.h"

Exp2WnFileConnWidget::Exp2WnFileConnWidget(QWidget* parent, const Explore2Task& explore2_task,
                                           std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr)
    : Exp2ConnBaseWidget(parent, explore2_task, std::move(webs_client_mgr)) {}

void Exp2WnFileConnWidget::create_navigation_widgets(QWidget* parent) {
  navigation_widget = new Exp2WnFileConnNavWidget(parent, explore2_task, webs_client_mgr);
}
