/*
 * Builds the interface's icons from the catalogue tables and looks up icons for connection kinds
 * and regions. Eager icons are assigned in reset_icons, while named icons go through _named_icon,
 * which fills a cache that reset_icons empties. Both read is_dark_mode at the moment they build,
 * so a theme change shows only after a reset. The two lookups bypass the caches and turn
 * exceptions into an empty result with a warning.
 */
#include "foundation/icon_manager.h"

#include <QPixmap>

#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/cloud_def/local_region.h"

// Sets only the logger: the eager fields are null icons until reset_icons has run.
IconManager::IconManager() : logger(tavrixcore::log_manager_glbl().get_logger()) {}

// Set is_dark_mode before calling this. Copies of icons taken earlier keep their old image, so
// their holders must fetch them again.
void IconManager::reset_icons() {
  const auto build = [this](IconBuild kind, const char* light, const char* dark) {
    if (kind == IconBuild::PATH) return QIcon(QString::fromUtf8(light));
    QIcon icon;
    const char* path = (kind == IconBuild::THEMED && is_dark_mode) ? dark : light;
    icon.addFile(QString::fromUtf8(path));
    return icon;
  };
// A row such as open_icon expands to open_icon = build(IconBuild::FILE, ...), run in table order.
#define TAVRIX_BUILD_EAGER(name, kind, light, dark) name = build(IconBuild::kind, light, dark);
  TAVRIX_EAGER_ICONS(TAVRIX_BUILD_EAGER)
#undef TAVRIX_BUILD_EAGER

#define TAVRIX_CLEAR_CACHE(name, light, dark) _##name.reset();
  TAVRIX_NAMED_ICONS(TAVRIX_CLEAR_CACHE)
#undef TAVRIX_CLEAR_CACHE
}

// Unlike the THEMED case of reset_icons, a null dark path falls back to the light one.
QIcon IconManager::_named_icon(std::optional<QIcon>& cache, const char* light_path, const char* dark_path) {
  if (!cache) {
    // The cache counts as filled from here on, so even an icon that ends up without an image is
    // not built again before the next reset.
    cache = QIcon();
    const char* path = (dark_path && is_dark_mode) ? dark_path : light_path;
    cache->addFile(QString::fromUtf8(path));
  }
  return *cache;
}

// Each getter hands its own cache member to _named_icon, so the paths are used only on the first
// read after a reset.
#define TAVRIX_DEFINE_NAMED(name, light, dark) \
  QIcon IconManager::name() { return _named_icon(_##name, light, dark); }
TAVRIX_NAMED_ICONS(TAVRIX_DEFINE_NAMED)
#undef TAVRIX_DEFINE_NAMED

QIcon IconManager::_get_icon(const QString& path) {
  QIcon icon;
  // The pixmap is loaded right here, not when the icon is first painted.
  icon.addPixmap(QPixmap(path), QIcon::Normal, QIcon::Off);
  return icon;
}

std::optional<QIcon> IconManager::get_icon_by_conn_type(tavrixcore::TVXConn conn_type) {
  try {
    // The try block covers both the path lookup and the building of the icon.
    return _get_icon(tavrixcore::TVXConnIcons::get_icon_path(conn_type));
  } catch (...) {
    const int value = static_cast<int>(conn_type);
    // A value outside the enumeration is logged as its number, so to_string is only called for a
    // valid kind.
    const QString text =
        tavrixcore::is_valid_tvx_conn(value) ? tavrixcore::to_string(conn_type) : QString::number(value);
    logger.warning(QStringLiteral("Icon not found for conn_type : ") + text, true);
    return std::nullopt;
  }
}

// The tests look at the dynamic type, so a subclass placed after its base would never be reached.
// The empty string at the end tells get_icon_by_region that the class has no icon.
QString IconManager::_region_icon_path(const tavrixcore::CloudRegion& region, bool large) {
  using namespace tavrixcore;
  // Tested in this order; a derived class matches its base. The container region is not a LocalRegion.
  if (dynamic_cast<const K8sRegion*>(&region))
    return large ? QStringLiteral(":/rc/img/tavrix_50_50.png") : QStringLiteral(":/rc/img/tavrix_app_win.png");
  if (dynamic_cast<const AWSRegion*>(&region)) return QStringLiteral(":/rc/img/other/aws.png");
  if (dynamic_cast<const LocalContainerRegion*>(&region)) return QStringLiteral(":/rc/img/other/docker.png");
  if (dynamic_cast<const LocalRegion*>(&region)) return QStringLiteral(":/rc/img/explorer_types/laptop.png");
  return {};
}

std::optional<QIcon> IconManager::get_icon_by_region(const std::shared_ptr<const tavrixcore::CloudRegion>& region,
                                                     bool large) {
  if (!region) return std::nullopt;
  try {
    const QString path = _region_icon_path(*region, large);
    // Returns before a pixmap is made, so a caller gets no value rather than a blank icon.
    if (path.isEmpty()) return std::nullopt;
    return _get_icon(path);
  } catch (...) {
    // Reading the name is fine here, since a null region has already returned.
    logger.warning(QStringLiteral("Icon not found for region : ") + region->name, true);
    return std::nullopt;
  }
}

IconManager& icons_glbl() {
  // Created on the first call and shared by all later ones.
  static IconManager instance;
  return instance;
}
