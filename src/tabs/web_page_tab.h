#pragma once

#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

#include "foundation/signal_registry.h"
#include "shell/tab.h"
#include "tabs/web_page_widget.h"

class QTimer;

// A tab that shows one web page in an embedded browser view, at first under a loading label. Without the
// engine the page opens in the system browser; when the desktop cannot open it, an error names the page and
// the tab stays, its label giving the page's address to copy.
class WebPageTab : public Tab {
  Q_OBJECT

 public:
  WebPageTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node = nullptr,
             const QString& web_url = {}, const QString& tool_tip = {}, TabState state = TabState::UNKNOWN,
             SignalRegistry::K8sRegionPtr k8s_region = nullptr, int delay_open_sec = 0,
             std::optional<tavrixcore::ExternalServiceType> external_service_type = {});

  // Opens a page in the system browser; tests replace it.
  inline static std::function<bool(const QUrl&)> open_url = [](const QUrl& url) {
    return WebPageWidget::open_in_external_browser(url.toString());
  };

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  // Opens url in the system browser; when none starts, the page's file or address is shown in a box.
  bool _open_in_system_browser(const QUrl& url);
  void delete_() override;
  void gained_focus() override;
  QStringList get_mainwnd_actions_to_hide() override;
  std::pair<std::optional<QStringList>, std::optional<QList<QAction*>>> get_tab_name_right_click_actions() override;
  std::optional<QIcon> icon() const override;
  // called_from_open: the tab is opening, so it is not asked to be removed when the page goes elsewhere.
  virtual void display_web_page(const QUrl& url, bool called_from_open = false, bool inject_jwt_auth_token = false,
                                bool inject_session_cookie = false);

  virtual QString page_name() const { return QStringLiteral("Web page"); }
  virtual QString loading_msg() const { return QStringLiteral("Loading..."); }
  // The address shown now: web_url while the first page loads.
  virtual QString current_url() const;
  bool web_browser_enabled() const { return browser_view && browser_view->web_browser_enabled; }
  // True while a delayed display waits for its timer.
  bool is_display_pending() const;

  SignalRegistry::CloudNodePtr node;
  SignalRegistry::K8sRegionPtr k8s_region;
  QString web_url;
  int delay_open_sec = 0;
  std::optional<tavrixcore::ExternalServiceType> external_service_type;
  bool inject_session_cookie = false;
  QPointer<WebPageWidget> browser_view;

 protected:
  void _create_actions() override;
  void _create_widgets() override;
  void _on_open_in_browser();
  void _download_completed(const QString& download_file_path);

 private:
  QPointer<QTimer> _delay_timer;
  QMetaObject::Connection _download_connection;
};
