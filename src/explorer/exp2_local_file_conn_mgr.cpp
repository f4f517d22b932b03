#include "explorer/exp2_local_file_conn_mgr.h"

#include "explorer/exp2_unavailable_conn_widget.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"

Exp2LocalFileConnMgr::Exp2LocalFileConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                           QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2ObjectStorageConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)) {
  if (!std::dynamic_pointer_cast<tavrixcore::LocalFileConnConf>(conn_conf)) {
    throw tavrixcore::InvalidInputError(QStringLiteral("Expected conn_conf type LocalFileConnConf but found : ") +
                                        (conn_conf ? conn_conf->type_name() : QStringLiteral("None")));
  }
  exp2_tree_type = Exp2Tree::LOCAL_FILE;
}

void Exp2LocalFileConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2UnavailableConnWidget>(conn_holder_widget.data(), explore2_task, SOURCE,
                                                                      webs_client_mgr, conn);
}
