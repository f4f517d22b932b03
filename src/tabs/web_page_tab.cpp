#include "tabs/web_page_tab.h"

#include <QDesktopServices>
#include <QDir>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "foundation/app_state.h"
#include "foundation/notifier.h"

#ifdef TAVRIX_HAS_WEBENGINE
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

WebPageWidget::WebPageWidget(QWidget* parent, const QString& loading_msg, bool is_dark_mode) : QWidget(parent) {
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  label_working = new QLabel(loading_msg, this);
  label_working->setStyleSheet(is_dark_mode ? QStringLiteral("padding: 5px; color: gray")
                                            : QStringLiteral("padding: 5px;"));
  label_working->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  _layout->addWidget(label_working);
}

bool WebPageWidget::has_engine() {
  if (use_system_browser) return false;
#ifdef TAVRIX_HAS_WEBENGINE
#ifdef Q_OS_UNIX
  // The browser engine refuses to start as root with its sandbox on and ends the process; pages then open in
  // the system browser unless the sandbox was switched off on purpose.
  if (::geteuid() == 0 && qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1") return false;
#endif
  return true;
#else
  return false;
#endif
}

void WebPageWidget::load(const QUrl& url) {
  _url = url;
#ifdef TAVRIX_HAS_WEBENGINE
  if (!_view) {
    auto* view = new QWebEngineView(this);
    QWebEngineSettings* settings = view->settings();
    // Pages made elsewhere are shown from local files: they must not read other files or call out.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(view, &QWebEngineView::loadFinished, this, [this](bool) {
      if (!label_working) return;
      label_working->hide();
      _layout->removeWidget(label_working);
    });
    _layout->addWidget(view, 1);
    _view = view;
  }
  static_cast<QWebEngineView*>(_view.data())->load(url);
#endif
}

WebPageTab::WebPageTab(int tab_id, const QString& tab_name, SignalRegistry::CloudNodePtr node, const QString& web_url,
                       const QString& tool_tip, TabState state)
    : Tab(tab_id, tab_name, tool_tip, state), node(std::move(node)), web_url(web_url) {}

void WebPageTab::_create_widgets() {
  auto* layout = new QVBoxLayout(tab_widget);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_view = new WebPageWidget(tab_widget, loading_msg(), session_state().is_dark_mode);
  layout->addWidget(browser_view);
}

void WebPageTab::display_web_page(const QUrl& url, bool called_from_open) {
  if (WebPageWidget::has_engine() && browser_view) {
    browser_view->load(url);
    return;
  }
  if (!open_url(url)) {
    const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    const QString what = url.isLocalFile() ? QStringLiteral("The page is saved at:\n") : QStringLiteral("Address:\n");
    if (browser_view && browser_view->label_working) {
      browser_view->label_working->setText(
          QStringLiteral("Could not open %1 in your browser.\n\n%2%3").arg(page_name().toLower(), what, where));
      browser_view->label_working->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    notifier().popup_error(
        QStringLiteral("Could not open %1 in your browser: the desktop did not start one").arg(page_name().toLower()),
        what + where, {}, {}, true);
    return;
  }
  notifier().popup_success(QStringLiteral("Opening in your browser"));
  if (!called_from_open)
    if (SignalRegistry* hub = signal_hub()) hub->on_remove_tab(tab_id);
}

void WebPageTab::delete_() {
  delete browser_view.data();
  Tab::delete_();
}
