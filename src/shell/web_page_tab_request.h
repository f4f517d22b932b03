#pragma once

#include <QString>

#include "foundation/tab_opening.h"

class SignalRegistry;

// Web pages, the documentation and the tutorial: the main window asks for the last two.
namespace TabKind {
inline const QString WEB_PAGE = QStringLiteral("web_page");
inline const QString HELP = QStringLiteral("help");
inline const QString TUTORIAL = QStringLiteral("tutorial");
}  // namespace TabKind

// A web page, the documentation or the tutorial.
struct WebPageTabPayload : TabPayload {
  QString web_url;
  QString tool_tip;
  bool use_development_server = false;
};

TabOpening web_page_opening(const QString& tab_name, const QString& web_url);
// The documentation or the tutorial: an open tab of the kind comes forward, else a new one opens.
TabOpening docs_page_opening(const QString& kind, bool use_development_server);

void on_open_web_page(SignalRegistry& hub, const QString& tab_name, const QString& web_url);
void on_open_help(SignalRegistry& hub, bool use_development_server = false);
void on_open_tutorial(SignalRegistry& hub, bool use_development_server = false);
