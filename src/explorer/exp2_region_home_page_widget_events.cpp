#include "explorer/exp2_region_home_page_widget_events.h"

QMetaObject::Connection Exp2RegionHomePageWidgetEvents::connect_view_models(const QObject* context, Handler handler) {
  return connect(this, &Exp2RegionHomePageWidgetEvents::_on_view_models, context ? context : this, std::move(handler));
}

void Exp2RegionHomePageWidgetEvents::on_view_models(const RegionPtr& region) { emit _on_view_models(region); }

QMetaObject::Connection Exp2RegionHomePageWidgetEvents::connect_new_connection_request(const QObject* context,
                                                                                       Handler handler) {
  return connect(this, &Exp2RegionHomePageWidgetEvents::_on_new_connection_request, context ? context : this,
                 std::move(handler));
}

void Exp2RegionHomePageWidgetEvents::on_new_connection_request(const RegionPtr& region) {
  emit _on_new_connection_request(region);
}
