/*
 * Builds file URLs for two documentation pages, asking CorePaths for the folder on each call
 * instead of fixing it at program start.
 */
#include "tavrixcore/core_def/tvx_docs_page_url.h"

#include <QDir>
#include <QUrl>

#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore {

QString TVXDocsPageUrl::TUTORIAL() {
  return QUrl::fromLocalFile(QDir(CorePaths::docs_dir()).filePath(QStringLiteral("tutorial/index.html"))).toString();
}

QString TVXDocsPageUrl::CLOUD_ACTIVATION() {
  return QUrl::fromLocalFile(QDir(CorePaths::docs_dir()).filePath(QStringLiteral("cloud_activation.html"))).toString();
}

}  // namespace tavrixcore
