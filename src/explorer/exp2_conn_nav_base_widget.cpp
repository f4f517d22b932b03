/*
 * Stores the context that navigation widgets share and switches their visibility through
 * setVisible.
 */
#include "explorer/exp2_conn_nav_base_widget.h"

#include "foundation/app_state.h"
#include "tavrixcore/core_conf/log_manager.h"

Exp2ConnNavBaseWidget::Exp2ConnNavBaseWidget(QWidget* parent, const Explore2Task& explore2_task_in,
                                             std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in,
                                             std::shared_ptr<tavrixcore::DefinedConnection> conn_in)
    : QWidget(parent),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      explore2_task(explore2_task_in),
      session_state(&session_state_glbl()),
      webs_client_mgr(std::move(webs_client_mgr_in)),
      conn(std::move(conn_in)) {}

// Called through a plain QWidget pointer, Qt's own non-virtual hide() runs instead and a
// subclass's override is skipped.
void Exp2ConnNavBaseWidget::hide() { setVisible(false); }

void Exp2ConnNavBaseWidget::display() { setVisible(true); }
