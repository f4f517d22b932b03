#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/icon_catalogue.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/tvx_conn.h"

// The one catalogue of the user interface's icons (icons_glbl()). Eager icons are public fields rebuilt by
// reset_icons(); named icons are built on first read and cached until the next reset. Themed icons take the
// dark image while is_dark_mode is set. Used on the user-interface thread only.
class IconManager {
 public:
  IconManager();
  IconManager(const IconManager&) = delete;
  IconManager& operator=(const IconManager&) = delete;

  // Rebuilds the eager icons for the current is_dark_mode and empties every named icon's cache.
  void reset_icons();

  // The icon of a connection kind, from the image path the core gives for it; none, with one warning, when the
  // core has no image for the kind. Each call builds a new icon.
  std::optional<QIcon> get_icon_by_conn_type(tavrixcore::TVXConn conn_type);

  // The icon of a region by its class (large only changes the K8s image); none, without a warning, for no
  // region or a class without an icon. Each call builds a new icon.
  std::optional<QIcon> get_icon_by_region(const std::shared_ptr<const tavrixcore::CloudRegion>& region,
                                          bool large = false);

  // True while dark-theme images are wanted; written only by the main window, each time followed by reset_icons().
  bool is_dark_mode = true;
  // The core's logger, for the two lookup warnings.
  tavrixcore::Logger& logger;

#define TAVRIX_DECLARE_EAGER(name, build, light, dark) QIcon name;
  TAVRIX_EAGER_ICONS(TAVRIX_DECLARE_EAGER)
#undef TAVRIX_DECLARE_EAGER

#define TAVRIX_DECLARE_NAMED(name, light, dark) QIcon name();
  TAVRIX_NAMED_ICONS(TAVRIX_DECLARE_NAMED)
#undef TAVRIX_DECLARE_NAMED

 private:
  // A new icon holding the image at path as a pixmap (normal mode, off state); nothing is cached.
  static QIcon _get_icon(const QString& path);
  // The image of a region's class; empty for a class without an icon.
  static QString _region_icon_path(const tavrixcore::CloudRegion& region, bool large);
  QIcon _named_icon(std::optional<QIcon>& cache, const char* light_path, const char* dark_path);

#define TAVRIX_DECLARE_CACHE(name, light, dark) std::optional<QIcon> _##name;
  TAVRIX_NAMED_ICONS(TAVRIX_DECLARE_CACHE)
#undef TAVRIX_DECLARE_CACHE
};

IconManager& icons_glbl();
