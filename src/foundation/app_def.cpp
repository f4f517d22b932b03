#include "foundation/app_def.h"

#include <QDir>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"

// Written by the build into a generated source of this library.
extern const char* tavrix_build_date();

namespace {

QString join(const QString& folder, const QString& name) {
  return QDir::toNativeSeparators(QDir::cleanPath(folder + QLatin1Char('/') + name));
}

}  // namespace

const QString& AppDef::BUILD_DATE() {
  static const QString value = QString::fromLatin1(tavrix_build_date());
  return value;
}

const QString& AppDef::SYSTEM_SNIPPET_PATH() {
  static const QString value = [] {
    const QString home = tavrixcore::CorePaths::home();
    if (home.isEmpty()) throw tavrixcore::Error(QStringLiteral("The home folder cannot be determined"));
    return join(join(home, CONFIG_DIR), QStringLiteral("snippets"));
  }();
  return value;
}

const QString& AppDef::USER_SNIPPET_PATH() {
  static const QString value = join(tavrixcore::CoreDef::WORKING_DIR(), QStringLiteral("snippets"));
  return value;
}

const QString& AppDef::NEW_SNIPPET_TEMPLATE_PATH() {
  static const QString value = join(SYSTEM_SNIPPET_PATH(), QStringLiteral("new_snippet_template.py"));
  return value;
}
