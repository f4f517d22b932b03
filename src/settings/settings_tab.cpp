/*
 * Builds the frame shared by the settings pages: an outer layout holding a scroll area, whose
 * contents widget carries the layout that pages add their panels to.
 */
#include "settings/settings_tab.h"

namespace {

void set_expanding(QWidget* widget) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setHorizontalStretch(0);
  policy.setVerticalStretch(0);
  // Setting a new policy would otherwise drop the widget's height-for-width flag.
  policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
  widget->setSizePolicy(policy);
}

}  // namespace

SettingsTab::SettingsTab(QWidget* parent) : SettingsWidget(parent) { _create_frame(); }

void SettingsTab::_create_frame() {
  set_expanding(this);
  main_vertical_layout = new QVBoxLayout(this);
  scroll_area = new QScrollArea(this);
  scroll_area->setMaximumSize(QWIDGETSIZE_MAX, 700);
  scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_area->setWidgetResizable(true);
  scroll_area->setObjectName(QStringLiteral("scroll_area"));
  // Created without a parent; setWidget() below hands it to the scroll area.
  scroll_area_widget_contents = new QWidget();
  scroll_area_widget_contents->setGeometry(0, 0, 674, 634);
  set_expanding(scroll_area_widget_contents);
  scroll_area_widget_contents->setObjectName(QStringLiteral("scroll_area_widget_contents"));
  scrollable_vl = new QVBoxLayout(scroll_area_widget_contents);
  scrollable_vl->setObjectName(QStringLiteral("scrollable_vl"));
  // The contents widget must have its layout by now, since QScrollArea does not show a widget
  // whose layout is added later.
  scroll_area->setWidget(scroll_area_widget_contents);
  main_vertical_layout->addWidget(scroll_area);
}
