#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

#include "foundation/icon_catalogue.h"
#include "tavrixcore/core_conf/log_manager.h"

// The one catalogue of the user interface's icons (icons_glbl()). Eager icons are public fields rebuilt by
// reset_icons(); named icons are built on first read and cached until the next reset. Themed icons take the
// dark image while is_dark_mode is set. Used on the user-interface thread only.
class IconManager {
 public:
  // Kinds of region that have an icon, in the order they are tested.
  enum class RegionKind : int { K8S = 0, AWS = 1, LOCAL_CONTAINER = 2, LOCAL = 3, OTHER = 4 };

  IconManager();
  IconManager(const IconManager&) = delete;
  IconManager& operator=(const IconManager&) = delete;

  // Rebuilds the eager icons for the current is_dark_mode and empties every named icon's cache.
  void reset_icons();

  // The icon of the image that path_lookup returns; none, with one warning "Icon not found for conn_type : "
  // followed by kind_text, when the lookup or the build throws.
  std::optional<QIcon> get_icon_by_conn_path(const std::function<QString()>& path_lookup, const QString& kind_text);

  // The icon of a region of the given kind (large only changes the K8s image); none for RegionKind::OTHER.
  // kind_of is asked for the kind; when it throws, one warning "Icon not found for region : " + region_name
  // is logged and the result is none.
  std::optional<QIcon> get_icon_by_region_kind(const std::function<RegionKind()>& kind_of, const QString& region_name,
                                               bool large = false);

  // The image path of a region kind; empty for RegionKind::OTHER.
  static QString region_icon_path(RegionKind kind, bool large);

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
  QIcon _named_icon(std::optional<QIcon>& cache, const char* light_path, const char* dark_path);

#define TAVRIX_DECLARE_CACHE(name, light, dark) std::optional<QIcon> _##name;
  TAVRIX_NAMED_ICONS(TAVRIX_DECLARE_CACHE)
#undef TAVRIX_DECLARE_CACHE
};

IconManager& icons_glbl();
