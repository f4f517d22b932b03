#include "foundation/icon_manager.h"

#include <QPixmap>

IconManager::IconManager() : logger(tavrixcore::log_manager_glbl().get_logger()) {}

void IconManager::reset_icons() {
  const auto build = [this](IconBuild kind, const char* light, const char* dark) {
    if (kind == IconBuild::PATH) return QIcon(QString::fromUtf8(light));
    QIcon icon;
    const char* path = (kind == IconBuild::THEMED && is_dark_mode) ? dark : light;
    icon.addFile(QString::fromUtf8(path));
    return icon;
  };
#define TAVRIX_BUILD_EAGER(name, kind, light, dark) name = build(IconBuild::kind, light, dark);
  TAVRIX_EAGER_ICONS(TAVRIX_BUILD_EAGER)
#undef TAVRIX_BUILD_EAGER

#define TAVRIX_CLEAR_CACHE(name, light, dark) _##name.reset();
  TAVRIX_NAMED_ICONS(TAVRIX_CLEAR_CACHE)
#undef TAVRIX_CLEAR_CACHE
}

QIcon IconManager::_named_icon(std::optional<QIcon>& cache, const char* light_path, const char* dark_path) {
  if (!cache) {
    cache = QIcon();
    const char* path = (dark_path && is_dark_mode) ? dark_path : light_path;
    cache->addFile(QString::fromUtf8(path));
  }
  return *cache;
}

#define TAVRIX_DEFINE_NAMED(name, light, dark) \
  QIcon IconManager::name() { return _named_icon(_##name, light, dark); }
TAVRIX_NAMED_ICONS(TAVRIX_DEFINE_NAMED)
#undef TAVRIX_DEFINE_NAMED

QIcon IconManager::_get_icon(const QString& path) {
  QIcon icon;
  icon.addPixmap(QPixmap(path), QIcon::Normal, QIcon::Off);
  return icon;
}

std::optional<QIcon> IconManager::get_icon_by_conn_path(const std::function<QString()>& path_lookup,
                                                        const QString& kind_text) {
  try {
    return _get_icon(path_lookup());
  } catch (...) {
    logger.warning(QStringLiteral("Icon not found for conn_type : ") + kind_text, true);
    return std::nullopt;
  }
}

QString IconManager::region_icon_path(RegionKind kind, bool large) {
  switch (kind) {
    case RegionKind::K8S:
      return large ? QStringLiteral(":/rc/img/tavrix_50_50.png") : QStringLiteral(":/rc/img/tavrix_app_win.png");
    case RegionKind::AWS:
      return QStringLiteral(":/rc/img/other/aws.png");
    case RegionKind::LOCAL_CONTAINER:
      return QStringLiteral(":/rc/img/other/docker.png");
    case RegionKind::LOCAL:
      return QStringLiteral(":/rc/img/explorer_types/laptop.png");
    case RegionKind::OTHER:
      break;
  }
  return {};
}

std::optional<QIcon> IconManager::get_icon_by_region_kind(const std::function<RegionKind()>& kind_of,
                                                          const QString& region_name, bool large) {
  try {
    const QString path = region_icon_path(kind_of(), large);
    if (path.isEmpty()) return std::nullopt;
    return _get_icon(path);
  } catch (...) {
    logger.warning(QStringLiteral("Icon not found for region : ") + region_name, true);
    return std::nullopt;
  }
}

IconManager& icons_glbl() {
  static IconManager instance;
  return instance;
}
