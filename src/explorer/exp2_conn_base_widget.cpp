/*
 * Lays out a source page's panel in two phases. The constructor makes only the outer layout and
 * the splitter; _finish_construction() then runs the virtual steps that fill them, so a subclass
 * can supply its own navigation widget. The child widgets are owned through Qt parents, and the
 * fields merely point to them.
 */
#include "explorer/exp2_conn_base_widget.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_conn_nav_base_widget.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_selected_key_widget.h"
#include "explorer/exp2_worker_node_widget.h"
#include "foundation/app_state.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "widgets/sampling_settings_widget.h"

Exp2ConnBaseWidget::Exp2ConnBaseWidget(QWidget* parent, const Explore2Task& explore2_task_in,
                                       std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in,
                                       std::shared_ptr<tavrixcore::DefinedConnection> conn_in)
    : QWidget(parent),
      explore2_task(explore2_task_in),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      session_state(&session_state_glbl()),
      webs_client_mgr(std::move(webs_client_mgr_in)),
      conn(std::move(conn_in)) {
  conn_vl = new QVBoxLayout(this);
  conn_vl->setContentsMargins(0, 0, 0, 0);
  conn_vl->setObjectName(QStringLiteral("conn_vl"));
  conn_splitter = new QSplitter(this);
  conn_splitter->setOrientation(Qt::Vertical);
  conn_splitter->setObjectName(QStringLiteral("conn_splitter"));
}

Exp2ConnBaseWidget::~Exp2ConnBaseWidget() = default;

void Exp2ConnBaseWidget::_finish_construction() {
  // Widgets come first, because register_events() may connect to fields that are null until then.
  create_widgets();
  register_events();
}

void Exp2ConnBaseWidget::_create_worker_row_and_splitter() {
  wn_widget = new Exp2WorkerNodeWidget(this);
  conn_vl->addWidget(wn_widget);

  // A splitter appends each child made in it as its next pane: navigation above, preview below.
  create_navigation_widgets(conn_splitter);
  // Has to follow the navigation widget, as the order of creation decides which pane is on top.
  preview_widget = new Exp2PreviewWidget(conn_splitter);
  conn_vl->addWidget(conn_splitter);
  // QSplitter scales the sizes to the room it has, so 2000 and 2000 in a splitter 600 pixels high
  // become about 300 each.
  conn_splitter->setSizes({large_height, large_height});
}

void Exp2ConnBaseWidget::create_widgets() {
  _create_worker_row_and_splitter();

  selected_key_widget = new Exp2SelectedKeyWidget(this);
  conn_vl->addWidget(selected_key_widget);

  // Made without a parent; conn_vl takes ownership of it in addLayout() below.
  auto* bottom_hl = new QHBoxLayout();
  action_buttons_widget = new Exp2ActionButtonsWidget(this);
  sampling_settings_widget = new SamplingSettingsWidget(this);
  bottom_hl->addWidget(sampling_settings_widget);
  // The expanding spacer takes up the spare width, which pushes the sampling editor to the left
  // and the buttons to the right.
  bottom_hl->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Fixed));
  bottom_hl->addWidget(action_buttons_widget);
  conn_vl->addLayout(bottom_hl);
}

void Exp2ConnBaseWidget::create_navigation_widgets(QWidget* /*parent*/) {
  throw tavrixcore::NotSupportedError(QString());
}
