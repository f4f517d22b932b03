#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/service_slot.h"
#include "tavrixcore/api_k8s/external_service_type.h"

namespace tavrixcore {
class CloudNode;
class K8sRegion;
}  // namespace tavrixcore

// The browser view of a service page, made by the folder that holds the embedded browser.
struct Exp2WebPageView {
  // A Qt child of the panel it was made for; null when no view was made.
  QPointer<QWidget> widget;
  // Loads the address into the view, signed in with the region's browser session.
  std::function<void(const QString& url)> display;
};

// Makes the browser views of the explorer's service pages, which the explorer cannot build itself; the
// application installs it at start-up. Until then a service page says that showing it is not there.
class Exp2WebPageViews : public ServiceSlot<Exp2WebPageViews> {
 public:
  virtual ~Exp2WebPageViews() = default;
  // The defaults make no view.
  virtual Exp2WebPageView create_view(QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region,
                                      const std::shared_ptr<tavrixcore::CloudNode>& node,
                                      std::optional<tavrixcore::ExternalServiceType> external_service_type);
};
