/*
 * Forwards the folder getters to CorePaths and builds the contact page's URL from its docs folder.
 */
#include "tavrixcore/core_def/core_def.h"

#include <QDir>
#include <QUrl>

#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore {

// Read during static initialisation, so later changes to the variable have no effect; exactly "1"
// turns it on.
const bool CoreDef::DEBUG = qEnvironmentVariable("TAVRIX_DEBUG") == QLatin1String("1");

QString CoreDef::WORKING_DIR() { return CorePaths::working_dir(); }
QString CoreDef::CONFIG_HOME() { return CorePaths::config_home(); }
QString CoreDef::TEMP_FOLDER() { return CorePaths::temp_folder(); }
QString CoreDef::AUTOSAVE_PATH() { return CorePaths::autosave_path(); }

QString CoreDef::CONTACT_US_PAGE_URL() {
  return QUrl::fromLocalFile(QDir(CorePaths::docs_dir()).filePath(QStringLiteral("contact.html"))).toString();
}

}  // namespace tavrixcore
