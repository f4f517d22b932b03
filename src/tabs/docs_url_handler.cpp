#include "tabs/docs_url_handler.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "foundation/notifier.h"
#include "tabs/web_page_widget.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"

std::optional<QUrl> DocsUrlHandler::resolve(const QUrl& url, const QString& docs_dir) {
  if (url.scheme() != SCHEME) return std::nullopt;
  const QString root = QDir::cleanPath(QDir(docs_dir).absolutePath());
  const QString path = QDir::cleanPath(root + QLatin1Char('/') + url.path());
  if (!path.startsWith(root + QLatin1Char('/'))) return std::nullopt;
  QUrl file = QUrl::fromLocalFile(path);
  if (url.hasFragment()) file.setFragment(url.fragment());
  return file;
}

void DocsUrlHandler::install() {
  static DocsUrlHandler handler;
  QDesktopServices::setUrlHandler(SCHEME, &handler, "open_docs_url");
}

void DocsUrlHandler::open_docs_url(const QUrl& url) {
  const std::optional<QUrl> file = resolve(url, tavrixcore::CorePaths::docs_dir());
  if (!file) {
    tavrixcore::log_manager_glbl().get_logger().warning(QStringLiteral("Refused a documentation link outside the "
                                                                       "documentation folder: ") +
                                                        url.path());
    return;
  }
  if (WebPageWidget::open_in_external_browser(file->toString())) return;
  // Without a system browser the page is named, so that it can be opened by hand.
  const QString where = QDir::toNativeSeparators(file->toLocalFile());
  notifier_glbl().popup_error(
      QStringLiteral("Could not open the documentation page in your browser: the desktop did not start one.\n\n"
                     "The page is saved at:\n") +
          where,
      QStringLiteral("The page is saved at:\n") + where +
          (file->hasFragment() ? QLatin1Char('#') + file->fragment() : QString()),
      {}, {}, true);
}
