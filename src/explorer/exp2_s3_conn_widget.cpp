/*
 * Swaps the key tree and the loading label of an S3 page. The navigation starts with the label and
 * turns to the tree when the tree widget reports a completed load; hide() brings the label back,
 * for instance while the manager changes workers.
 */
#include "explorer/exp2_s3_conn_widget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "explorer/exp2_tree_nav_widget.h"
#include "ui_form_object_store_nav.h"

Exp2S3ConnNavWidget::Exp2S3ConnNavWidget(QWidget* parent, const Explore2Task& explore2_task_in,
                                         std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in)
    : Exp2ConnNavBaseWidget(parent, explore2_task_in, std::move(webs_client_mgr_in)),
      ui(std::make_unique<Ui_ObjectStoreNavForm>()) {
  ui->setupUi(this);
  // Must exist before hide() and _register_events(), which both use it.
  tree_nav_widget = new Exp2TreeNavWidget(this);
  ui->explorer_object_store_nav_vl->addWidget(tree_nav_widget);
  hide();
  _register_events();
}

// Defined here, where the form type held by the unique_ptr is complete.
Exp2S3ConnNavWidget::~Exp2S3ConnNavWidget() = default;

void Exp2S3ConnNavWidget::_register_events() {
  tree_nav_widget->events->connect_load_completed(this, [this] { _on_load_completed(); });
}

void Exp2S3ConnNavWidget::_on_load_completed() { display(); }

void Exp2S3ConnNavWidget::hide() {
  tree_nav_widget->hide();
  ui->loading_label->setVisible(true);
}

void Exp2S3ConnNavWidget::display() {
  tree_nav_widget->display();
  ui->loading_label->setVisible(false);
}

Exp2S3ConnNavWidget* Exp2S3ConnWidget::s3_nav_widget() const {
  // The unchecked cast holds because create_navigation_widgets() below makes this type.
  return static_cast<Exp2S3ConnNavWidget*>(navigation_widget);
}

void Exp2S3ConnWidget::create_navigation_widgets(QWidget* parent) {
  navigation_widget = new Exp2S3ConnNavWidget(parent, explore2_task, webs_client_mgr);
}
