/*
 * Builds the explorer pane from its form and switches the connection tree on the left between
 * shown and collapsed. The button handler inverts the tree's visibility through
 * set_conn_tree_visibility(), which sets the splitter sizes and then updates the button and handle
 * style. Pages on the right are passed straight to the form's stack.
 */
#include "explorer/exp2_widget.h"

#include "explorer/exp2_conn_tree_widget.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "ui_form_explorer.h"

Exp2Widget::Exp2Widget(QWidget* parent, const Explore2Task& explore2_task_in)
    : QWidget(parent),
      session_state(&session_state_glbl()),
      icons(&icons_glbl()),
      explore2_task(explore2_task_in),
      ui(new Ui_ExplorerForm) {
  // setupUi() creates the form's widgets that the following calls use, so it has to come first.
  ui->setupUi(this);
  _create_widgets();
  _prepare_ui();
  _create_event_handlers();
  update_conn_divider_style();
}

// Defined here, where Ui_ExplorerForm is a complete type, because the unique_ptr needs that to
// delete it; the header merely declares the class.
Exp2Widget::~Exp2Widget() = default;

void Exp2Widget::_create_widgets() {
  conn_tree_widget = new Exp2ConnTreeWidget(ui->conn_tree_container);
  ui->conn_tree_container_vl->addWidget(conn_tree_widget);
}

void Exp2Widget::_prepare_ui() {
  ui->conn_tree_container->setMinimumSize(LEFT_PANE_MIN_WIDTH, 0);
  set_conn_tree_visibility(explore2_task.initial_connections_visibility());
}

void Exp2Widget::_create_event_handlers() {
  connect(ui->conn_left_pane_controller_button, &QToolButton::clicked, this,
          [this] { _on_conn_left_pane_controller_button_clicked(); });
}

void Exp2Widget::set_conn_tree_visibility(bool visible) {
  if (visible) {
    ui->conn_tree_container->setVisible(true);
    // QSplitter treats these as proportions of the width it has, so 200 and 2000 need not add up
    // to the real width.
    ui->main_splitter->setSizes({LEFT_PANE_DEFAULT_WIDTH, RIGHT_PANE_DEFAULT_WIDTH});
  } else {
    ui->main_splitter->setSizes({LEFT_PANE_ZERO_WIDTH, RIGHT_PANE_DEFAULT_WIDTH});
    ui->conn_tree_container->setVisible(false);
  }
  update_conn_divider_style();
}

void Exp2Widget::update_conn_divider_style() {
  // isVisible() is also false while a parent widget is hidden, not just after setVisible(false).
  if (ui->conn_tree_container->isVisible()) {
    ui->conn_left_pane_controller_button->setToolTip(HIDE_CONNECTIONS);
    ui->conn_left_pane_controller_button->setIcon(icons->exp_conn_visible_icon);
  } else {
    ui->conn_left_pane_controller_button->setToolTip(SHOW_CONNECTIONS);
    ui->conn_left_pane_controller_button->setIcon(icons->exp_conn_invisible_icon);
  }
  ui->main_splitter->setStyleSheet(session_state->is_dark_mode ? DARK_SPLITTER_STYLE : LIGHT_SPLITTER_STYLE);
}

void Exp2Widget::add_widget(QWidget* conn_widget) { ui->conn_container->addWidget(conn_widget); }

// The page must have been given to add_widget() before, as a stack can show just the widgets it
// holds.
void Exp2Widget::show_widget(QWidget* conn_widget) { ui->conn_container->setCurrentWidget(conn_widget); }

void Exp2Widget::remove_widget(QWidget* conn_widget) { ui->conn_container->removeWidget(conn_widget); }

void Exp2Widget::_on_conn_left_pane_controller_button_clicked() {
  set_conn_tree_visibility(!ui->conn_tree_container->isVisible());
}
