/*
 * Places a file tree inside the generated navigation form; setupUi runs first because it creates
 * the layout the tree is added to.
 */
#include "explorer/exp2_local_file_conn_nav_widget.h"

#include "explorer/exp2_tree_nav_widget.h"
#include "ui_form_local_file_nav.h"

Exp2LocalFileConnNavWidget::Exp2LocalFileConnNavWidget(QWidget* parent, const Explore2Task& explore2_task)
    : Exp2ConnNavBaseWidget(parent, explore2_task), ui(std::make_unique<Ui_LocalFileNavForm>()) {
  ui->setupUi(this);
  tree_nav_widget = new Exp2TreeNavWidget(this);
  ui->explorer_local_files_nav_vl->addWidget(tree_nav_widget);
}

// Defined here because unique_ptr needs the form's complete type to delete it.
Exp2LocalFileConnNavWidget::~Exp2LocalFileConnNavWidget() = default;
