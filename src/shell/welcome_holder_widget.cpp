#include "shell/welcome_holder_widget.h"

#include <QPixmap>

#include "tavrixcore/util/os_helper.h"
#include "widgets/font_helper.h"

WelcomeHolderWidget::WelcomeHolderWidget(QWidget* parent, bool is_dark_mode)
    : QWidget(parent), ui(std::make_unique<Ui_WelcomeForm>()), is_dark_mode(is_dark_mode) {
  ui->setupUi(this);
  ui->start_exploring_button->hide();
  adjust_fonts();
  if (is_dark_mode) {
    ui->welcome_layout_widget->setStyleSheet(
        QStringLiteral("QWidget { border-image: url(:/rc/img/welcome/bgDark.png) 0 0 0 0 stretch stretch; }"));
    ui->title_label->setPixmap(QPixmap(QStringLiteral(":/rc/img/welcome/titleDark.png")));
    ui->start_exploring_button->setStyleSheet(QStringLiteral(
        "\nQPushButton {\nbackground-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #3b8af1, stop: 1 "
        "#1a66d7);\nborder-radius: 10px;\n}\nQPushButton:hover {\nbackground-color: qlineargradient(x1: 0, y1: 0, "
        "x2: 0, y2: 1, stop: 0 #52b5ff, stop: 1 #3b8af1);\n}\n"));
  }
}

WelcomeHolderWidget::~WelcomeHolderWidget() = default;

void WelcomeHolderWidget::adjust_fonts() {
  const bool on_linux = tavrixcore::OSHelper::is_linux();
  const auto weight = static_cast<QFont::Weight>(is_dark_mode ? 200 : 300);
  const auto change = [weight](QWidget* w, int increment) {
    FontHelper::change_font_size(w, {.increment_size = increment, .weight = weight});
  };
  for (QWidget* w : {static_cast<QWidget*>(ui->explore_label_2), static_cast<QWidget*>(ui->analyze_label_2),
                     static_cast<QWidget*>(ui->prepare_label_2), static_cast<QWidget*>(ui->model_label_2),
                     static_cast<QWidget*>(ui->deploy_label_2)})
    change(w, on_linux ? 4 : 6);
  for (QWidget* w : {static_cast<QWidget*>(ui->explore_label_3), static_cast<QWidget*>(ui->analyze_label_3),
                     static_cast<QWidget*>(ui->prepare_label_3), static_cast<QWidget*>(ui->model_label_3),
                     static_cast<QWidget*>(ui->deploy_label_3)})
    change(w, on_linux ? 1 : 2);
  change(ui->starting_up_label, on_linux ? 5 : 6);
  change(ui->start_exploring_button, on_linux ? 5 : 6);
}
