#include "tabs/web_page_tab.h"

#include <QDir>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "shell/tab_action.h"
#include "tavrixcore/core_conf/log_manager.h"

WebPageTab::WebPageTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node, const QString& web_url,
                       const QString& tool_tip, TabState state, SignalRegistry::K8sRegionPtr k8s_region,
                       int delay_open_sec, std::optional<tavrixcore::ExternalServiceType> external_service_type)
    : Tab(tab_id, tab_name, tool_tip, state),
      node(std::move(node)),
      k8s_region(std::move(k8s_region)),
      web_url(web_url),
      delay_open_sec(delay_open_sec),
      external_service_type(external_service_type) {}

void WebPageTab::_create_widgets() {
  auto* layout = new QVBoxLayout(tab_widget);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_view = new WebPageWidget(tab_widget, this, k8s_region, node, loading_msg(), external_service_type);
  browser_view->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_view);
  _download_connection = browser_view->events->connect_on_download_completed(
      this, [this](const QString& path) { _download_completed(path); });
}

void WebPageTab::_create_actions() {
  if (!web_browser_enabled()) return;
  create_action(QStringLiteral("web_menu"),
                {.text = page_name(), .icon = icons().cloud_icon, .location = QStringLiteral("main_menu")});
  const QString menu = QStringLiteral("web_menu");
  create_action(QStringLiteral("back"), {.text = QStringLiteral("Back"),
                                         .icon = icons().undo_icon(),
                                         .on_action = [this] { browser_view->on_back(); },
                                         .tooltip = QStringLiteral("Back"),
                                         .shortcut = QStringLiteral("Ctrl+B"),
                                         .menu_parent_name = menu});
  create_action(QStringLiteral("forward"), {.text = QStringLiteral("Forward"),
                                            .icon = icons().redo_icon(),
                                            .on_action = [this] { browser_view->on_forward(); },
                                            .tooltip = QStringLiteral("Forward"),
                                            .menu_parent_name = menu});
  create_action(QStringLiteral("reload"), {.text = QStringLiteral("Reload"),
                                           .icon = icons().reload_icon(),
                                           .on_action = [this] { browser_view->on_reload(); },
                                           .tooltip = QStringLiteral("Reload"),
                                           .shortcut = QStringLiteral("Ctrl+R"),
                                           .menu_parent_name = menu});
  create_action(QStringLiteral("open_in_browser"), {.text = QStringLiteral("Open in browser"),
                                                    .icon = icons().browser_icon(),
                                                    .on_action = [this] { _on_open_in_browser(); },
                                                    .tooltip = QStringLiteral("Open in browser"),
                                                    .menu_parent_name = menu});
}

bool WebPageTab::open(const std::optional<QVariantMap>&) {
  if (web_url.isEmpty()) return true;
  if (web_browser_enabled()) {
    display_web_page(QUrl(web_url), true, false, inject_session_cookie);
    return true;
  }
  // Without the embedded browser the page goes to the system browser; when none starts, a box names it.
  _open_in_system_browser(QUrl(web_url));
  return false;
}

void WebPageTab::display_web_page(const QUrl& url, bool called_from_open, bool inject_jwt_auth_token,
                                  bool inject_session_cookie) {
  if (web_browser_enabled()) {
    if (delay_open_sec <= 0) {
      browser_view->display_web_page(url.toString(), inject_jwt_auth_token, inject_session_cookie);
      return;
    }
    logger().debug(QStringLiteral("Delaying to open web page %1 seconds").arg(delay_open_sec));
    // The timer belongs to the tab and is stopped by delete_(): it never reaches a released view.
    if (_delay_timer) _delay_timer->deleteLater();
    _delay_timer = new QTimer(this);
    _delay_timer->setSingleShot(true);
    connect(_delay_timer, &QTimer::timeout, this, [this, url, inject_jwt_auth_token, inject_session_cookie] {
      if (_delay_timer) _delay_timer->deleteLater();
      if (browser_view) browser_view->display_web_page(url.toString(), inject_jwt_auth_token, inject_session_cookie);
    });
    _delay_timer->start(delay_open_sec * 1000);
    return;
  }
  if (!_open_in_system_browser(url)) return;
  notifier().popup_success(QStringLiteral("Opening in your browser"));
  if (!called_from_open)
    if (SignalRegistry* hub = signal_hub()) hub->on_remove_tab(tab_id);
}

bool WebPageTab::_open_in_system_browser(const QUrl& url) {
  if (open_url(url)) return true;
  const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
  const QString what = url.isLocalFile() ? QStringLiteral("The page is saved at:\n") : QStringLiteral("Address:\n");
  if (browser_view && browser_view->label_working) {
    browser_view->label_working->setText(
        QStringLiteral("Could not open %1 in your browser.\n\n%2%3").arg(page_name().toLower(), what, where));
    browser_view->label_working->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  notifier().popup_error(QStringLiteral("Could not open %1 in your browser: the desktop did not start one.\n\n%2%3")
                             .arg(page_name().toLower(), what, where),
                         what + where, {}, {}, true);
  return false;
}

bool WebPageTab::is_display_pending() const { return _delay_timer && _delay_timer->isActive(); }

QString WebPageTab::current_url() const {
  if (!browser_view || browser_view->is_busy()) return web_url;
  return browser_view->current_url().toString(QUrl::EncodeSpaces);
}

void WebPageTab::_on_open_in_browser() {
  const QString url = current_url();
  if (url.isEmpty()) {
    alert_box->information(QStringLiteral("Service is not ready. Please try again later"));
    return;
  }
  open_url(QUrl(url));
}

void WebPageTab::_download_completed(const QString& download_file_path) { open_local_file(download_file_path, true); }

void WebPageTab::gained_focus() {
  if (QToolBar* toolbar = session_state().toolbar) toolbar->setVisible(false);
}

QStringList WebPageTab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),        QStringLiteral("paste"),        QStringLiteral("save"),
          QStringLiteral("save_as"),     QStringLiteral("save_toolbar"), QStringLiteral("rename"),
          QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> WebPageTab::get_tab_name_right_click_actions() {
  QList<QAction*> actions;
  for (const auto& action : tab_action_list) {
    const QString& name = action->name;
    if ((name == QLatin1String("back") || name == QLatin1String("forward") || name == QLatin1String("reload") ||
         name == QLatin1String("open_in_browser")) &&
        action->popup_action)
      actions.append(action->popup_action);
  }
  return {std::nullopt, actions};
}

std::optional<QIcon> WebPageTab::icon() const { return std::nullopt; }

void WebPageTab::delete_() {
  if (_delay_timer) {
    _delay_timer->stop();
    delete _delay_timer.data();
  }
  QObject::disconnect(_download_connection);
  if (browser_view) browser_view->delete_();
  delete browser_view.data();
  Tab::delete_();
}
