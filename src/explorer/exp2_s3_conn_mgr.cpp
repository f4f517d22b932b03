#include "explorer/exp2_s3_conn_mgr.h"

#include "explorer/exp2_unavailable_conn_widget.h"

Exp2S3ConnMgr::Exp2S3ConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                             QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2ObjectStorageConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)) {
  exp2_tree_type = Exp2Tree::DATA_CONNECTION;
}

void Exp2S3ConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2UnavailableConnWidget>(conn_holder_widget.data(), explore2_task, SOURCE,
                                                                      webs_client_mgr, conn);
}
