/*
 * Feeds a navigation tree from the local disk and carries out folder creation and deletion on it.
 * The tree asks for a folder's content through its load event, and each listing is converted to
 * tree elements and bound under the element that asked, or as the top level when no element is
 * given. Changes go to the disk first, and the tree follows only when they succeeded.
 */
#include "explorer/local_file_tree_nav_widget_mgr.h"

#include <QDir>
#include <exception>

#include "foundation/msg_box.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/local_file_meta_tree.h"

namespace {

// Qt's QDir works with "/", so the folder is converted before joining and the result is turned
// back to the platform's separators, the form in which the initial path is looked up in the tree.
QString join(const QString& folder, const QString& name) {
  return QDir::toNativeSeparators(QDir(QDir::fromNativeSeparators(folder)).filePath(name));
}

}  // namespace

LocalFileTreeNavWidgetMgr::LocalFileTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf,
                                                     Exp2TreeNavWidget* tree_nav_widget)
    : TreeNavWidgetMgr(std::move(conn_conf), tree_nav_widget),
      local_file(std::make_unique<tavrixcore::LocalFile>()),
      local_file_meta_tree(std::make_unique<tavrixcore::LocalFileMetaTree>(0, false)) {
  // The base part is complete by now, so tree_nav_widget is set and the call runs this class's
  // version of the virtual method.
  _register_widget_events();
}

// Defined here, where LocalFile and LocalFileMetaTree are complete types; the unique_ptr members
// could not delete them from the header's forward declarations.
LocalFileTreeNavWidgetMgr::~LocalFileTreeNavWidgetMgr() = default;

void LocalFileTreeNavWidgetMgr::initialize() {
  _load_tree_view_elements();
  _go_to_initial_path();
}

void LocalFileTreeNavWidgetMgr::_load_tree_view_elements(const QString& prefix,
                                                         const std::optional<QString>& element_uuid) {
  if (!tree_nav_widget) return;
  // Not const, because the conversion sorts the list in place.
  QList<tavrixcore::ObjectStorageMeta> meta = local_file_meta_tree->get_tree(prefix);
  tree_nav_widget->bind_elements(_convert_to_tree_element_list(meta), element_uuid);
}

// Each step is tried only if the one before it opened, since a folder's children can be found only
// once it is listed. With home/tavrix present but no samples folder in it, the walk stops there.
void LocalFileTreeNavWidgetMgr::_go_to_initial_path() {
  std::optional<QString> scroll_target;
  QString path = QDir::toNativeSeparators(QDir(tavrixcore::CorePaths::home()).absolutePath());
  if (_go_to_path(path)) {
    path = join(path, QStringLiteral("tavrix"));
    // Set before the tavrix folder is tried, so the view scrolls to that path rather than to the
    // deeper samples or data folder.
    scroll_target = path;
    if (_go_to_path(path)) {
      path = join(path, QStringLiteral("samples"));
      if (_go_to_path(path)) _go_to_path(join(path, QStringLiteral("data")));
    }
  }
  if (scroll_target && tree_nav_widget) tree_nav_widget->scroll_to_path(*scroll_target);
}

bool LocalFileTreeNavWidgetMgr::_go_to_path(const QString& path) {
  return tree_nav_widget && tree_nav_widget->go_to_path(path);
}

void LocalFileTreeNavWidgetMgr::refresh() { _load_tree_view_elements(); }

void LocalFileTreeNavWidgetMgr::refresh_folder_of(const ElementPtr& element) {
  if (!tree_nav_widget || !element) return;
  // The parent is asked for before anything is listed again, because a new listing replaces the
  // elements it is found through. No parent means a top-level element, so the whole top level is
  // listed.
  const ElementPtr folder = tree_nav_widget->parent_element(element);
  if (folder) {
    _load_tree_view_elements(folder->key, folder->uuid);
  } else {
    refresh();
  }
}

void LocalFileTreeNavWidgetMgr::_register_widget_events() {
  if (!tree_nav_widget) return;
  // The handler captures this; keeping the connection in _widget_connections lets the base
  // destructor cut it before the widget can call a manager that is gone.
  _widget_connections << tree_nav_widget->events->connect_load_elements(
      tree_nav_widget,
      [this](const QString& prefix, const QString& element_uuid) { _on_load_elements(prefix, element_uuid); });
}

void LocalFileTreeNavWidgetMgr::_on_load_elements(const QString& prefix, const QString& element_uuid) {
  _load_tree_view_elements(prefix, element_uuid);
}

// A failure can come back as a result or as an exception; both are shown and leave the tree as it
// is. Only after success is the parent folder listed again, which brings the new folder into view.
void LocalFileTreeNavWidgetMgr::_create_new_folder(const QString& path, const QString& root_path,
                                                   const std::optional<QString>& root_element_uuid) {
  try {
    const tavrixcore::OPResult r = local_file->create_folder(path);
    if (!r.success) {
      alert_box->error(r.msg.isEmpty() ? QStringLiteral("Could not create the folder ") + path : r.msg, r.details);
      return;
    }
  } catch (const std::exception& e) {
    alert_box->error(QString::fromUtf8(e.what()));
    return;
  }
  _load_tree_view_elements(root_path, root_element_uuid);
}

void LocalFileTreeNavWidgetMgr::_on_delete_accepted(const QString& key, bool is_folder) {
  try {
    const tavrixcore::OPResult r = local_file->delete_keys({key}, is_folder);
    if (!r.success) {
      alert_box->error(r.msg.isEmpty() ? QStringLiteral("Could not delete ") + key : r.msg, r.details);
      return;
    }
  } catch (const std::exception& e) {
    alert_box->error(QString::fromUtf8(e.what()));
    return;
  }
  // Reached only after the disk reported success, so an element never leaves the tree while its
  // deletion is known to have failed. Just this element is removed; its folder is not listed
  // again.
  if (tree_nav_widget) tree_nav_widget->delete_element(key);
  logger->info(DELETED_LOG_INTRO + key);
}
