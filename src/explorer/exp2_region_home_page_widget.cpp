#include "explorer/exp2_region_home_page_widget.h"

#include <QPushButton>

#include "foundation/icon_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "ui_form_explorer_region_home.h"
#include "widgets/font_helper.h"

Exp2RegionHomePageWidget::Exp2RegionHomePageWidget(QWidget* parent, RegionPtr region, const Explore2Task& explore2_task)
    : QWidget(parent),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      ui(new Ui_ExplorerRegionHomeForm),
      region(std::move(region)),
      explore2_task(explore2_task) {
  ui->setupUi(this);
  cloud_node_mgr = _get_cloud_node_mgr();
  events = std::make_unique<Exp2RegionHomePageWidgetEvents>();
  _initialize();
  _register_events();
}

Exp2RegionHomePageWidget::~Exp2RegionHomePageWidget() = default;

Exp2RegionHomePageWidget::WorkerLauncher Exp2RegionHomePageWidget::_get_cloud_node_mgr() {
  WorkerLauncher launcher = WorkerSource::get().worker_launcher();
  if (!launcher) throw tavrixcore::Error(NO_MANAGER);
  return launcher;
}

void Exp2RegionHomePageWidget::_initialize() {
  ui->region_name_label->setText(region->long_name);
  // A region kind without an icon shows none rather than the form's placeholder picture.
  const std::optional<QIcon> icon = icons_glbl().get_icon_by_region(region, true);
  ui->region_icon_label->setPixmap(icon ? icon->pixmap(50, 50) : QPixmap());
  FontHelper::change_font_size(ui->region_name_label, {.increment_size = 1, .is_bold = true});
  if (!region->is_k8s()) ui->models_widget->setVisible(false);
  if (!explore2_task.load()) {
    ui->new_connection_push_button_frame->setVisible(false);
    ui->new_worker_push_button_frame->setVisible(false);
    ui->view_models_push_button_frame->setVisible(false);
  }
}

void Exp2RegionHomePageWidget::_register_events() {
  connect(ui->new_worker_push_button, &QPushButton::clicked, this, &Exp2RegionHomePageWidget::_on_new_worker);
  connect(ui->view_models_push_button, &QPushButton::clicked, this, &Exp2RegionHomePageWidget::_on_view_models);
  connect(ui->new_connection_push_button, &QPushButton::clicked, this,
          &Exp2RegionHomePageWidget::_on_new_connection_request);
}

void Exp2RegionHomePageWidget::_on_new_worker() { cloud_node_mgr(region); }

void Exp2RegionHomePageWidget::_on_view_models() { events->on_view_models(region); }

void Exp2RegionHomePageWidget::_on_new_connection_request() { events->on_new_connection_request(region); }
