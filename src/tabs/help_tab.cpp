/*
 * Points two web page tabs at the program's documentation and tutorial, either as bundled pages or
 * on a development address. Each constructor gets its address from a static method and passes it
 * to WebPageTab; the overrides supply names and icons and let the pages reach local files.
 */
#include "tabs/help_tab.h"

#include <QDir>

#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/tvx_docs_page_url.h"

HelpTab::HelpTab(int tab_id, const QString& tab_name, const QString& tool_tip, TabState state,
                 bool use_development_server)
    : WebPageTab(tab_id, tab_name, nullptr, docs_root_url(use_development_server), tool_tip, state) {}

void HelpTab::_create_widgets() {
  // The base call comes first because browser_view is used straight after it.
  WebPageTab::_create_widgets();
  // The bundled pages link to each other and to their sample files.
  browser_view->set_local_file_access(true);
}

QString HelpTab::docs_root_url(bool use_development_server) {
  if (use_development_server) return DEV_SERVER_URL;
  return QUrl::fromLocalFile(QDir(tavrixcore::CorePaths::docs_dir()).filePath(QStringLiteral("index.html"))).toString();
}

QString HelpTab::page_name() const { return AppDef::HELP_TAB_NAME; }

std::optional<QIcon> HelpTab::icon() const { return icons().help_icon; }

TutorialTab::TutorialTab(int tab_id, const QString& tab_name, const QString& tool_tip, TabState state,
                         bool use_development_server)
    : WebPageTab(tab_id, tab_name, nullptr, tutorial_url(use_development_server), tool_tip, state) {}

void TutorialTab::_create_widgets() {
  WebPageTab::_create_widgets();
  browser_view->set_local_file_access(true);
}

QString TutorialTab::tutorial_url(bool use_development_server) {
  return use_development_server ? tavrixcore::TVXDocsPageUrl::TUTORIAL_DEV : tavrixcore::TVXDocsPageUrl::TUTORIAL();
}

QString TutorialTab::page_name() const { return AppDef::TUTORIAL_TAB_NAME; }

std::optional<QIcon> TutorialTab::icon() const { return icons().tutorial_icon(); }
