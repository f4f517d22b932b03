#include "tabs/web_page_widget.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QStatusBar>
#include <QVBoxLayout>
#include <iostream>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/tab.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/core_context.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

#ifdef TAVRIX_HAS_WEBENGINE
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#endif

namespace {

tavrixcore::Logger& logger() { return tavrixcore::log_manager_glbl().get_logger(); }

bool is_complex_service(std::optional<tavrixcore::ExternalServiceType> type) {
  return type && tavrixcore::KNOWN_COMPLEX_WEB_SERVICES.contains(*type);
}

#ifdef TAVRIX_HAS_WEBENGINE
// Adds the worker's bearer token to the requests of the opened address's origin.
class WebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  WebEngineUrlRequestInterceptor(QObject* parent, std::shared_ptr<tavrixcore::CloudNode> node, QUrl opened)
      : QWebEngineUrlRequestInterceptor(parent), _node(std::move(node)), _opened(std::move(opened)) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!_node) return;
    // Checked before the token is asked for: other origins never cost a token.
    if (!web_bearer_header(info.requestUrl(), _opened, QStringLiteral("x"))) return;
    // Called on the user-interface thread: the token in hand, never a wait for the service.
    if (auto header = web_bearer_header(info.requestUrl(), _opened, _node->get_cached_jwt_access_token()))
      info.setHttpHeader(QByteArrayLiteral("Authorization"), *header);
  }

 private:
  std::shared_ptr<tavrixcore::CloudNode> _node;
  QUrl _opened;
};
#endif

}  // namespace

const ConsoleSession* ConsoleSessionStore::get_console_session(
    const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region) const {
  if (!k8s_region) return nullptr;
  const QString key = k8s_region->hash_key();
  for (const ConsoleSession& session : _sessions)
    if (session.k8s_region && session.k8s_region->hash_key() == key) return &session;
  return nullptr;
}

void ConsoleSessionStore::remove_console_session(const std::shared_ptr<tavrixcore::K8sRegion>& k8s_region) {
  if (!k8s_region) return;
  const QString key = k8s_region->hash_key();
  _sessions.removeIf([&](const ConsoleSession& s) { return s.k8s_region && s.k8s_region->hash_key() == key; });
}

QMetaObject::Connection WebPageWidgetEvents::connect_on_download_completed(
    QObject* context, const std::function<void(QString)>& handler) {
  return connect(this, &WebPageWidgetEvents::_on_download_completed, context, handler);
}

QString web_login_url(const QString& url) {
  const QUrl parsed(url);
  QString base = parsed.scheme() + QStringLiteral("://") + parsed.host();
  if (parsed.port() != -1) base += QLatin1Char(':') + QString::number(parsed.port());
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  QString login = base + QStringLiteral("login/tavrix_ai");
  const bool is_root = parsed.path() == QStringLiteral("/") && !parsed.hasQuery() && !parsed.hasFragment();
  if (!is_root) login += QStringLiteral("?next=") + QString::fromLatin1(QUrl::toPercentEncoding(url));
  return login;
}

QList<QNetworkCookie> web_session_cookies(const QMap<QString, QString>& session_dict, const QUrl& host_url) {
  QList<QNetworkCookie> cookies;
  for (auto it = session_dict.cbegin(); it != session_dict.cend(); ++it) {
    QNetworkCookie cookie(it.key().toUtf8(), it.value().toUtf8());
    cookie.setHttpOnly(true);
    cookie.setSecure(host_url.scheme() == QStringLiteral("https"));
    cookie.setPath(QStringLiteral("/"));
    cookies.append(cookie);
  }
  return cookies;
}

std::optional<QByteArray> web_bearer_header(const QUrl& request_url, const QUrl& opened_url, const QString& token) {
  const auto default_port = [](const QUrl& url) {
    return url.port(url.scheme() == QStringLiteral("https") ? 443 : url.scheme() == QStringLiteral("http") ? 80 : -1);
  };
  if (request_url.scheme() != opened_url.scheme() || request_url.host().isEmpty() ||
      request_url.host().compare(opened_url.host(), Qt::CaseInsensitive) != 0 ||
      default_port(request_url) != default_port(opened_url))
    return std::nullopt;
  if (token.isEmpty()) return std::nullopt;
  return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

QString web_masked_url(const QString& url) {
  static const QRegularExpression token(QStringLiteral("(token(=|%3D))[^&#%]+"),
                                        QRegularExpression::CaseInsensitiveOption);
  QString masked = url;
  return masked.replace(token, QStringLiteral("\\1****"));
}

QString web_url_for_log(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

ConsoleSessionStore& WebPageWidget::console_session_store() {
  static ConsoleSessionStore store;
  return store;
}

QString WebPageWidget::engine_unavailable_reason() {
  if (qgetenv("TAVRIX_NO_WEBENGINE") == "1") return QStringLiteral("TAVRIX_NO_WEBENGINE is set to 1");
  if (use_system_browser) return QStringLiteral("pages are set to open in the system browser");
#ifdef TAVRIX_HAS_WEBENGINE
#ifdef Q_OS_UNIX
  // The engine refuses to start as root with its sandbox on and ends the process.
  if (::geteuid() == 0 && qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1" &&
      !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
    return QStringLiteral("it cannot run as root with its sandbox on");
#endif
  return {};
#else
  return QStringLiteral("this build has no Qt WebEngine widgets");
#endif
}

WebPageWidget::WebPageWidget(QWidget* parent, Tab* parent_tab, std::shared_ptr<tavrixcore::K8sRegion> k8s_region,
                             std::shared_ptr<tavrixcore::CloudNode> node, const QString& loading_msg,
                             std::optional<tavrixcore::ExternalServiceType> external_service_type)
    : QWidget(parent),
      parent_tab(parent_tab),
      k8s_region(std::move(k8s_region)),
      node(std::move(node)),
      loading_msg(loading_msg),
      external_service_type(external_service_type) {
  const QString reason = engine_unavailable_reason();
  web_browser_enabled = reason.isEmpty();
  if (!web_browser_enabled) std::cerr << "Embedded browser not found. " << reason.toStdString() << std::endl;
  _create_widgets();
  events = std::make_unique<WebPageWidgetEvents>();
}

WebPageWidget::~WebPageWidget() {
  // The page goes before its profile.
  delete web_view.data();
  delete _page;
  delete _profile;
}

void WebPageWidget::_create_widgets() {
  setContentsMargins(0, 0, 0, 0);
  QPalette palette;
  palette.setColor(QPalette::Window, Qt::white);
  setAutoFillBackground(true);
  setPalette(palette);
  label_working = new QLabel(this);
  label_working->setAlignment(Qt::AlignCenter | Qt::AlignTop);
  label_working->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  label_working->setStyleSheet(session_state_glbl().is_dark_mode ? QStringLiteral("padding: 5px; color: gray")
                                                                 : QStringLiteral("padding: 5px;"));
  label_working->setText(loading_msg);
  vbox_layout = new QVBoxLayout(this);
  vbox_layout->setContentsMargins(0, 0, 0, 0);
  vbox_layout->addWidget(label_working);
  if (!web_browser_enabled) return;
#ifdef TAVRIX_HAS_WEBENGINE
  auto* view = new QWebEngineView(this);
  auto* profile = new QWebEngineProfile();  // off the record, this view's alone
  auto* page = new QWebEnginePage(profile);
  _profile = profile;
  _page = page;
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  if (tavrixcore::core_conf_glbl().network__bypass_ssl_verification())
    connect(page, &QWebEnginePage::certificateError, page,
            [](QWebEngineCertificateError error) { error.acceptCertificate(); });
  view->setPage(page);
  connect(view, &QWebEngineView::loadFinished, this, [this, view](bool) {
    _on_load_completed();
    _renew_session_if_signed_out(view->url());
  });
  connect(profile, &QWebEngineProfile::downloadRequested, this,
          [this](QWebEngineDownloadRequest* download) { _on_download_requested(download); });
  vbox_layout->addWidget(view, 1);
  web_view = view;
#endif
}

void WebPageWidget::set_local_file_access(bool allowed) {
#ifdef TAVRIX_HAS_WEBENGINE
  if (_page)
    static_cast<QWebEnginePage*>(_page)->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                                                                  allowed);
#else
  Q_UNUSED(allowed);
#endif
}

void WebPageWidget::_on_load_completed() {
  if (!label_working) return;
  label_working->setVisible(false);
  vbox_layout->removeWidget(label_working);
}

void WebPageWidget::_renew_session_if_signed_out(const QUrl& landed) {
  if (!_uses_session_cookies || _session_renewed || !k8s_region) return;
  const auto same_port = [](const QUrl& a, const QUrl& b) {
    return a.port(a.scheme() == QStringLiteral("https") ? 443 : 80) ==
           b.port(b.scheme() == QStringLiteral("https") ? 443 : 80);
  };
  if (landed.host().compare(_loaded_url.host(), Qt::CaseInsensitive) != 0 || !same_port(landed, _loaded_url) ||
      !landed.path().startsWith(QStringLiteral("/login/")))
    return;
  const auto conf = k8s_region->k8s_config();
  if (!conf || conf->refresh_token().value_or(QString()).isEmpty()) return;  // no sign-in to renew it with
  _session_renewed = true;
  logger().info(QStringLiteral("The console session of region %1 has ended; renewing it").arg(k8s_region->name));
  console_session_store().remove_console_session(k8s_region);
  try {
    const qsizetype before = _set_cookies.size();
    _set_session_cookies();
    if (_set_cookies.size() == before) return;  // no new session: the login form stays
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not renew the console session: ") + QString::fromUtf8(e.what()));
    return;
  }
#ifdef TAVRIX_HAS_WEBENGINE
  if (web_view) static_cast<QWebEngineView*>(web_view.data())->setUrl(_loaded_url);
#endif
}

bool WebPageWidget::is_busy() const { return label_working && !label_working->isHidden(); }

void WebPageWidget::on_back() {
#ifdef TAVRIX_HAS_WEBENGINE
  if (!is_busy() && web_view) static_cast<QWebEngineView*>(web_view.data())->back();
#endif
}

void WebPageWidget::on_forward() {
#ifdef TAVRIX_HAS_WEBENGINE
  if (!is_busy() && web_view) static_cast<QWebEngineView*>(web_view.data())->forward();
#endif
}

void WebPageWidget::on_reload() {
#ifdef TAVRIX_HAS_WEBENGINE
  if (!is_busy() && web_view) static_cast<QWebEngineView*>(web_view.data())->reload();
#endif
}

QUrl WebPageWidget::current_url() const {
#ifdef TAVRIX_HAS_WEBENGINE
  if (web_view) return static_cast<QWebEngineView*>(web_view.data())->url();
#endif
  return {};
}

void WebPageWidget::_show_status_bar(const QString& message) {
  if (QStatusBar* bar = session_state_glbl().statusbar)
    bar->showMessage(message, AppDef::STATUS_DISPLAY_LETTER_PER_MSEC * static_cast<int>(message.size()));
}

bool WebPageWidget::open_in_external_browser(const QString& url) {
  const QUrl target(url);
  if (open_url_externally) return open_url_externally(target);
  return QDesktopServices::openUrl(target);
}

void WebPageWidget::delete_() {
  if (web_view) web_view->deleteLater();
  if (_page) _page->deleteLater();
  if (_profile) {
    _profile->disconnect(this);
    _profile->deleteLater();
  }
  web_view = nullptr;
  _page = nullptr;
  _profile = nullptr;
  _interceptor = nullptr;
}

std::optional<WebPageWidget::SessionCookies> WebPageWidget::session_cookies_for_region() {
  if (!k8s_region)
    throw tavrixcore::InvalidInputError(QStringLiteral("To handle sessions a region must be assigned to web page"));
  ConsoleSessionStore& store = console_session_store();
  const ConsoleSession* session = store.get_console_session(k8s_region);
  if (!session) {
    logger().debug(QStringLiteral("No session cookies found for region ") + k8s_region->name +
                   QStringLiteral(", will create."));
    std::optional<QMap<QString, QString>> cookies;
    if (fetch_console_cookies) {
      cookies = fetch_console_cookies(k8s_region);
    } else {
      tavrixcore::K8sConsoleClient client(k8s_region);
      cookies = client.get_console_browser_session_cookies();
    }
    if (cookies) {
      store.add_console_session({k8s_region, *cookies});
      session = store.get_console_session(k8s_region);
    }
  }
  if (!session) {
    logger().error(QStringLiteral("Could not get a session cookie for console. Will not auto login."));
    return std::nullopt;
  }
  SessionCookies out;
  out.origin = QUrl(session->k8s_region->k8s_config() ? session->k8s_region->k8s_config()->host_url() : QString());
  out.cookies = web_session_cookies(session->session_dict, out.origin);
  for (const QNetworkCookie& cookie : out.cookies)
    logger().debug(QStringLiteral("Using session cookie for region: ") + session->k8s_region->name +
                   QStringLiteral(" name: ") + QString::fromUtf8(cookie.name()));
  return out;
}

void WebPageWidget::_set_session_cookies() {
  const std::optional<SessionCookies> session = session_cookies_for_region();
  if (!session) return;
  for (const QNetworkCookie& cookie : session->cookies) {
#ifdef TAVRIX_HAS_WEBENGINE
    if (!_profile) throw tavrixcore::InvalidInputError(QStringLiteral("The web page has no browser profile"));
    static_cast<QWebEngineProfile*>(_profile)->cookieStore()->setCookie(cookie, session->origin);
#endif
    _set_cookies.append(cookie);
  }
}

void WebPageWidget::display_web_page(const QString& url_in, bool inject_jwt_auth_token, bool inject_session_cookie) {
  QString url = url_in;
  if (inject_session_cookie) {
    url = web_login_url(url);
    _set_session_cookies();
  }
  _uses_session_cookies = inject_session_cookie;
  _session_renewed = false;
  if (inject_jwt_auth_token) {
    if (!node)
      throw tavrixcore::InvalidInputError(
          QStringLiteral("To handle auth token a Cloud Worker must be assigned to web page"));
#ifdef TAVRIX_HAS_WEBENGINE
    if (!_profile || !web_view)
      throw tavrixcore::InvalidInputError(QStringLiteral("The web page has no browser profile"));
    auto* interceptor = new WebEngineUrlRequestInterceptor(web_view, node, QUrl(url));
    static_cast<QWebEngineProfile*>(_profile)->setUrlRequestInterceptor(interceptor);
    _interceptor = interceptor;
#endif
  }
  logger().debug(QStringLiteral("Opening: ") + web_url_for_log(QUrl(url)));
  _loaded_url = QUrl(url);
#ifdef TAVRIX_HAS_WEBENGINE
  if (!web_view) throw tavrixcore::InvalidInputError(QStringLiteral("The web page has no browser view"));
  static_cast<QWebEngineView*>(web_view.data())->setUrl(QUrl(url));
#endif
  if (tavrixcore::core_context_glbl().is_k8s() && is_complex_service(external_service_type)) {
    MsgBox box(this);
    const auto answer = box.question(
        QStringLiteral("Will open Jupyter Notebook in your browser.\n\nWould you like to copy the notebook login URL "
                       "to your clipboard as well?"),
        {}, QStringLiteral("Jupyter Notebook"), {}, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer && *answer == QMessageBox::Yes) {
      if (copy_to_clipboard)
        copy_to_clipboard(url);
      else
        QGuiApplication::clipboard()->setText(url);
      box.information(QStringLiteral("The below URL is copied to your clipboard.\n\n") + web_masked_url(url));
    }
    open_in_external_browser(url);
    if (parent_tab)
      if (SignalRegistry* hub = session_state_glbl().signal_hub.get()) hub->on_close_tab(parent_tab);
    return;
  }
  if (web_view) web_view->show();
}

void WebPageWidget::on_download_state(const QString& path, DownloadState state) {
  try {
    if (state == DownloadState::IN_PROGRESS) {
      _show_status_bar(QStringLiteral("Downloading ") + QFileInfo(path).fileName());
    } else if (state == DownloadState::COMPLETED) {
      _show_status_bar(QStringLiteral("Finished downloading ") + path);
      emit events->_on_download_completed(path);
    } else {
      _show_status_bar(QStringLiteral("Cancelled downloading ") + path);
    }
  } catch (const std::exception& error) {
    logger().warning(QStringLiteral("Could not handle download: ") + QString::fromUtf8(error.what()));
  }
}

#ifdef TAVRIX_HAS_WEBENGINE
void WebPageWidget::_on_download_requested(QObject* object) {
  auto* download = qobject_cast<QWebEngineDownloadRequest*>(object);
  if (!download) return;
  const QString suggested = download->downloadFileName();
  const QString filter = QStringLiteral("*.") + QFileInfo(suggested).suffix();
  download_file_path = ask_save_path
                           ? ask_save_path(this, suggested, filter)
                           : QFileDialog::getSaveFileName(this, QStringLiteral("Save File"), suggested, filter);
  if (download_file_path.isEmpty()) return;
  const QString path = download_file_path;
  // Each download reports with its own path, so overlapping downloads name their own files.
  connect(download, &QWebEngineDownloadRequest::stateChanged, this,
          [this, path](QWebEngineDownloadRequest::DownloadState state) {
            if (state == QWebEngineDownloadRequest::DownloadInProgress)
              on_download_state(path, DownloadState::IN_PROGRESS);
            else if (state == QWebEngineDownloadRequest::DownloadCompleted)
              on_download_state(path, DownloadState::COMPLETED);
            else if (state == QWebEngineDownloadRequest::DownloadCancelled ||
                     state == QWebEngineDownloadRequest::DownloadInterrupted)
              on_download_state(path, DownloadState::CANCELLED);
          });
  const QFileInfo info(path);
  download->setDownloadDirectory(info.absolutePath());
  download->setDownloadFileName(info.fileName());
  download->accept();
}
#endif
