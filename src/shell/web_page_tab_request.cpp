#include "shell/web_page_tab_request.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "foundation/app_def.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/core_def/tvx_docs_page_url.h"

TabOpening web_page_opening(const QString& tab_name, const QString& web_url) {
  auto payload = std::make_shared<WebPageTabPayload>();
  payload->web_url = web_url;
  return {.kind = TabKind::WEB_PAGE,
          .tab_name = tab_name,
          .payload = payload,
          .error_context = QStringLiteral("Could not open the web page")};
}

TabOpening docs_page_opening(const QString& kind, bool use_development_server) {
  auto payload = std::make_shared<WebPageTabPayload>();
  payload->use_development_server = use_development_server;
  const bool help = kind == TabKind::HELP;
  return {.kind = kind,
          .tab_name = help ? AppDef::HELP_TAB_NAME : AppDef::TUTORIAL_TAB_NAME,
          .payload = payload,
          .error_context =
              help ? QStringLiteral("Could not open the documentation") : QStringLiteral("Could not open the tutorial"),
          .counts_to_limit = false,
          .reuse_open_of_kind = true};
}

void on_open_web_page(SignalRegistry& hub, const QString& tab_name, const QString& web_url) {
  hub.on_open_tab(web_page_opening(tab_name, web_url));
}

void on_open_help(SignalRegistry& hub, bool use_development_server) {
  hub.on_open_tab(docs_page_opening(TabKind::HELP, use_development_server));
}

void on_open_tutorial(SignalRegistry& hub, bool use_development_server) {
  using tavrixcore::TVXDocsPageUrl;
  if (TVXDocsPageUrl::DISPLAY_TUTORIAL_IN_BROWSER) {
    // No tab is looked up or made: the system browser shows the page.
    const QUrl page(use_development_server ? TVXDocsPageUrl::TUTORIAL_DEV : TVXDocsPageUrl::TUTORIAL());
    if (!QDesktopServices::openUrl(page)) {
      const QString where = page.isLocalFile() ? QDir::toNativeSeparators(page.toLocalFile()) : page.toString();
      const QString what =
          page.isLocalFile() ? QStringLiteral("The page is saved at:\n") : QStringLiteral("Address:\n");
      notifier_glbl().popup_error(
          QStringLiteral("Could not open the tutorial in your browser: the desktop did not start one.\n\n") + what +
              where,
          what + where, {}, {}, true);
    }
    return;
  }
  hub.on_open_tab(docs_page_opening(TabKind::TUTORIAL, use_development_server));
}
