/*
 * Builds the navigation form and places the file tree in its layout.
 */
#include "explorer/exp2_wn_file_conn_nav_widget.h"

#include "explorer/exp2_tree_nav_widget.h"
#include "ui_form_node_file_nav.h"

Exp2WnFileConnNavWidget::Exp2WnFileConnNavWidget(QWidget* parent, const Explore2Task& explore2_task,
                                                 std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr)
    : Exp2ConnNavBaseWidget(parent, explore2_task, std::move(webs_client_mgr)),
      ui(std::make_unique<Ui_NodeFileNavForm>()) {
  // Must come first: it creates the layout that receives the tree below.
  ui->setupUi(this);
  tree_nav_widget = new Exp2TreeNavWidget(this);
  ui->exp2_node_file_nav_vl->addWidget(tree_nav_widget);
}

// Defined here because deleting the form needs its full type, which the header only
// forward-declares.
Exp2WnFileConnNavWidget::~Exp2WnFileConnNavWidget() = default;
