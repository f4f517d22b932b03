#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "tavrixcore/cloud_def/cloud_region.h"

// A region home page's requests, each with the page's region: see its models, or add a connection to it.
class Exp2RegionHomePageWidgetEvents : public QObject {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using Handler = std::function<void(const RegionPtr&)>;

  Exp2RegionHomePageWidgetEvents() = default;

  // The handler runs as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_view_models(const QObject* context, Handler handler);
  void on_view_models(const RegionPtr& region);
  QMetaObject::Connection connect_new_connection_request(const QObject* context, Handler handler);
  void on_new_connection_request(const RegionPtr& region);

 signals:
  void _on_view_models(const Exp2RegionHomePageWidgetEvents::RegionPtr& region);
  void _on_new_connection_request(const Exp2RegionHomePageWidgetEvents::RegionPtr& region);
};
