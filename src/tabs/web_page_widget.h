#pragma once

#include <QByteArray>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "tavrixcore/api_k8s/external_service_type.h"

class QVBoxLayout;
class Tab;

namespace tavrixcore {
class CloudNode;
class K8sRegion;
}  // namespace tavrixcore

// The console session cookies of one Kubernetes-hosted region.
struct ConsoleSession {
  std::shared_ptr<tavrixcore::K8sRegion> k8s_region;
  QMap<QString, QString> session_dict;
};

// The session cookies of the process, one entry per region (by its hash key); user-interface thread only.
class ConsoleSessionStore {
 public:
  void add_console_session(const ConsoleSession& console_session) { _sessions.append(console_session); }
  // Drops the region's session (it has ended), so that the next request fetches a new one.
  void remove_console_session(const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region);
  // The first session whose region has the same hash key; null when none matches.
  const ConsoleSession* get_console_session(const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region) const;
  void clear() { _sessions.clear(); }

 private:
  QList<ConsoleSession> _sessions;
};

// Announces a completed download with its full path.
class WebPageWidgetEvents : public QObject {
  Q_OBJECT

 public:
  QMetaObject::Connection connect_on_download_completed(QObject* context, const std::function<void(QString)>& handler);

 signals:
  void _on_download_completed(const QString& download_file_path);
};

// The address that signs a page of a region in: "<scheme>://<host[:port]>/login/tavrix_ai", with "?next=" and
// the page's address percent-encoded unless the page is the service's root.
QString web_login_url(const QString& url);
// The cookies of a session as set for the region's host only: HttpOnly, Secure for an https host, path "/".
QList<QNetworkCookie> web_session_cookies(const QMap<QString, QString>& session_dict, const QUrl& host_url);
// The bearer header value for a request, or nothing: only a request to the opened address's scheme, host and
// port gets one, and only while the token is not empty.
std::optional<QByteArray> web_bearer_header(const QUrl& request_url, const QUrl& opened_url, const QString& token);
// The address with the values of "token" parameters (also inside an encoded "next") replaced by "****".
QString web_masked_url(const QString& url);
// A URL for the log: scheme, host, port and path only.
QString web_url_for_log(const QUrl& url);

// The embedded browser view: a loading label until the first page has loaded, then the page. Each view has
// its own off-the-record profile. Without the browser engine (or with TAVRIX_NO_WEBENGINE=1) the view is
// the label alone and pages go to the system browser.
class WebPageWidget : public QWidget {
  Q_OBJECT

 public:
  WebPageWidget(QWidget* parent, Tab* parent_tab = nullptr, std::shared_ptr<tavrixcore::K8sRegion> k8s_region = {},
                std::shared_ptr<tavrixcore::CloudNode> node = {},
                const QString& loading_msg = QStringLiteral("Loading..."),
                std::optional<tavrixcore::ExternalServiceType> external_service_type = {});
  ~WebPageWidget() override;

  // Empty when the engine can be used in this process, else why not.
  static QString engine_unavailable_reason();
  // Tests set this so that no browser engine starts.
  inline static bool use_system_browser = false;
  // Opens an address in the system browser; tests replace it.
  inline static std::function<bool(const QUrl&)> open_url_externally;
  // Puts text on the clipboard; tests replace it.
  inline static std::function<void(const QString&)> copy_to_clipboard;
  // Fetches a region's console cookies (blocking, user-interface thread); tests replace it.
  inline static std::function<std::optional<QMap<QString, QString>>(const std::shared_ptr<tavrixcore::K8sRegion>&)>
      fetch_console_cookies;
  // Asks where to save a download (suggested name, filter); tests replace it.
  inline static std::function<QString(QWidget*, const QString&, const QString&)> ask_save_path;
  static ConsoleSessionStore& console_session_store();

  static bool open_in_external_browser(const QString& url);

  // Lets local pages open other local files (the bundled documentation's links and downloads); off by default.
  void set_local_file_access(bool allowed);
  void display_web_page(const QString& url, bool inject_jwt_auth_token = false, bool inject_session_cookie = false);
  void on_back();
  void on_forward();
  void on_reload();
  bool is_busy() const;
  void delete_();
  // The address of the page shown now (empty without the engine).
  QUrl current_url() const;
  // The region's session cookies and the origin they are set for; fetched once per region and process.
  // Nothing when the console gives none (logged).
  struct SessionCookies {
    QUrl origin;
    QList<QNetworkCookie> cookies;
  };
  std::optional<SessionCookies> session_cookies_for_region();
  // The cookies set into this view's profile, as given to the cookie store.
  const QList<QNetworkCookie>& set_cookies() const { return _set_cookies; }
  // The address last loaded.
  QUrl loaded_url() const { return _loaded_url; }

  // Download progress of one accepted download, followed by its own path.
  enum class DownloadState { IN_PROGRESS, COMPLETED, CANCELLED };
  void on_download_state(const QString& download_file_path, DownloadState state);
  // The path of the download accepted last (empty when the dialog was cancelled).
  QString download_file_path;

  bool web_browser_enabled = false;
  QPointer<Tab> parent_tab;
  std::shared_ptr<tavrixcore::K8sRegion> k8s_region;
  std::shared_ptr<tavrixcore::CloudNode> node;
  QString loading_msg;
  std::optional<tavrixcore::ExternalServiceType> external_service_type;
  QPointer<QLabel> label_working;
  QVBoxLayout* vbox_layout = nullptr;
  QPointer<QWidget> web_view;
  std::unique_ptr<WebPageWidgetEvents> events;

 private:
  void _create_widgets();
  void _show_status_bar(const QString& message);
  void _on_load_completed();
  // A page of a signed-in view that lands on the service's login form: the session has ended. Once per
  // display, new session cookies are fetched (which needs the application's sign-in) and the page reloaded.
  void _renew_session_if_signed_out(const QUrl& landed);
  void _set_session_cookies();
#ifdef TAVRIX_HAS_WEBENGINE
  void _on_download_requested(QObject* download);
#endif

  QObject* _profile = nullptr;
  QObject* _page = nullptr;
  QObject* _interceptor = nullptr;
  QList<QNetworkCookie> _set_cookies;
  QUrl _loaded_url;
  bool _uses_session_cookies = false;
  bool _session_renewed = false;
};
