/*
 * Builds an embedded browser view for the explorer and returns it with a function that loads an
 * address into it, or explains in the label why it cannot.
 */
#include "tabs/web_page_widget_views.h"

#include <QLabel>

#include "tabs/web_page_widget.h"

Exp2WebPageView WebPageWidgetViews::create_view(QWidget* parent,
                                                const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region,
                                                const std::shared_ptr<tavrixcore::CloudNode>& node,
                                                std::optional<tavrixcore::ExternalServiceType> external_service_type) {
  auto* view =
      new WebPageWidget(parent, nullptr, k8s_region, node, QStringLiteral("Loading..."), external_service_type);
  // The returned function can outlive the widget; QPointer turns null on its deletion, so a late
  // call does nothing.
  const QPointer<WebPageWidget> guarded(view);
  return {view, [guarded](const QString& url) {
            if (!guarded) return;
            if (!guarded->web_browser_enabled) {
              if (guarded->label_working)
                guarded->label_working->setText(NO_ENGINE_MSG.arg(WebPageWidget::engine_unavailable_reason()));
              return;
            }
            // Pages sign in with the region's session cookies, not a bearer token.
            guarded->display_web_page(url, false, true);
          }};
}
