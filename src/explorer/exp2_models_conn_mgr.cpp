#include "explorer/exp2_models_conn_mgr.h"

#include "explorer/exp2_unavailable_conn_widget.h"

Exp2ModelsConnMgr::Exp2ModelsConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                     QWidget* conn_holder_widget_in)
    : Exp2ConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in) {
  exp2_tree_type = Exp2Tree::MODEL;
}

void Exp2ModelsConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2UnavailableConnWidget>(conn_holder_widget.data(), explore2_task, SOURCE,
                                                                      webs_client_mgr, conn);
}
