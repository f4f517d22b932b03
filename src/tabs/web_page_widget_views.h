#pragma once

#include "explorer/exp2_web_page_views.h"

// The explorer's service page views as embedded browser views (WebPageWidget). Without the browser engine the
// view's label says why and points to the system browser.
class WebPageWidgetViews : public Exp2WebPageViews {
 public:
  inline static const QString NO_ENGINE_MSG =
      QStringLiteral("The embedded browser is not available: %1.\n\nUse \"Browser\" to open the page in your browser.");

  Exp2WebPageView create_view(QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region,
                              const std::shared_ptr<tavrixcore::CloudNode>& node,
                              std::optional<tavrixcore::ExternalServiceType> external_service_type) override;
};
