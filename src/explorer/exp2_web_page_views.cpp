/*
 * Supplies the fallback that makes no view: its result has a null widget and an empty display
 * function.
 */
#include "explorer/exp2_web_page_views.h"

Exp2WebPageView Exp2WebPageViews::create_view(QWidget*, const std::shared_ptr<tavrixcore::K8sRegion>&,
                                              const std::shared_ptr<tavrixcore::CloudNode>&,
                                              std::optional<tavrixcore::ExternalServiceType>) {
  return {};
}
