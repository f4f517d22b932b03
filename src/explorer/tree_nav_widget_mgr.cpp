/*
 * Holds what the navigation trees of different storages have in common: turning listings into tree
 * elements and leading the user through creating a folder or deleting an item. These dialogs only
 * collect and check the input; the actual change is left to the derived class through
 * _create_new_folder and _on_delete_accepted. The widget pointer may be null, and the methods
 * check it before use.
 */
#include "explorer/tree_nav_widget_mgr.h"

#include <QDir>
#include <QInputDialog>
#include <algorithm>

#include "foundation/msg_box.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/core_conf/log_manager.h"

using tavrixcore::ObjectStorageMeta;
using tavrixcore::StorageMetaChildrenLoadStatus;

TreeNavWidgetMgr::TreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf, Exp2TreeNavWidget* tree_nav_widget)
    : conn_conf(std::move(conn_conf)),
      tree_nav_widget(tree_nav_widget),
      logger(&tavrixcore::log_manager_glbl().get_logger()),
      thread_manager(std::make_unique<ThreadManager>()),
      alert_box(std::make_unique<MsgBox>(tree_nav_widget)) {}

TreeNavWidgetMgr::~TreeNavWidgetMgr() {
  // Handlers registered by derived classes capture the manager, so they must be cut before it
  // goes; the widget may live on and still send events.
  for (const QMetaObject::Connection& c : std::as_const(_widget_connections)) QObject::disconnect(c);
}

std::optional<QString> TreeNavWidgetMgr::get_default_prefix() const { return std::nullopt; }

// Works on the caller's list: it is reordered in place, and so are the child lists that are
// visited on the way down.
QList<TreeNavWidgetMgr::ElementPtr> TreeNavWidgetMgr::_convert_to_tree_element_list(
    QList<ObjectStorageMeta>& cloud_node_file_meta_list) {
  // Puts folders before files and, being stable, keeps the listed order within each group: b.txt,
  // dirB, a.txt, dirA becomes dirB, dirA, b.txt, a.txt.
  std::stable_sort(cloud_node_file_meta_list.begin(), cloud_node_file_meta_list.end(),
                   [](const ObjectStorageMeta& a, const ObjectStorageMeta& b) { return a.is_folder && !b.is_folder; });
  QList<ElementPtr> out;
  out.reserve(cloud_node_file_meta_list.size());
  for (ObjectStorageMeta& m : cloud_node_file_meta_list) {
    QList<ElementPtr> sub_elements;
    // Separates a folder known to be empty from one not listed yet. The first gets no children and
    // counts as loaded; the second gets a placeholder, so that it can be expanded and its content
    // asked for then.
    const bool loaded = m.is_folder && m.children_loaded == StorageMetaChildrenLoadStatus::LOADED;
    if (loaded) {
      if (!m.children.isEmpty()) sub_elements = _convert_to_tree_element_list(m.children);
    } else if (m.is_folder) {
      sub_elements << TVXDirectoryTreeElement::dummy_element();
    }
    out << std::make_shared<TVXDirectoryTreeElement>(m.name, m.key, m.prefix, m.size, m.is_folder, m.last_modified,
                                                     sub_elements, loaded);
  }
  return out;
}

// Returns an empty string for a usable name. Both separators are refused on every platform, so the
// name cannot reach into another folder; "..data" passes, since only the exact names "." and ".."
// are refused.
QString TreeNavWidgetMgr::folder_name_error(const QString& name) {
  // Trimming serves this test only; a name with spaces around it is accepted and used as typed.
  if (name.trimmed().isEmpty()) return QStringLiteral("Please provide a folder name");
  if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
      name.contains(QLatin1Char('\\')))
    return QStringLiteral(
               "\"%1\" cannot be used as a folder name: it may not be \".\" or \"..\" nor hold \"/\" or \"\\\"")
        .arg(name);
  return {};
}

void TreeNavWidgetMgr::on_new_folder() {
  if (!tree_nav_widget) return;
  // Before the first listing there is no folder to put it in (a worker's root is not the shown folder).
  if (!tree_nav_widget->model()) {
    alert_box->information(FOLDERS_NOT_LISTED);
    return;
  }
  // The starting point when nothing is selected: the new folder goes under the tree's root, and no
  // element uuid is passed on.
  QString path = tree_nav_widget->root_path();
  std::optional<QString> root_element_uuid;
  if (const ElementPtr selected = tree_nav_widget->selected_element()) {
    if (selected->is_folder) {
      path = selected->key;
      root_element_uuid = selected->uuid;
    } else {
      // For a file the new folder goes beside it, so the key is cut at its last separator of
      // either kind. "/data/in.csv" is cut at 5 and gives "/data"; "/in.csv" is cut at 0 and gives
      // an empty path, which becomes "/" below.
      const int cut =
          std::max(selected->key.lastIndexOf(QLatin1Char('/')), selected->key.lastIndexOf(QDir::separator()));
      path = cut >= 0 ? selected->key.left(cut) : QString();
      if (const ElementPtr parent = tree_nav_widget->parent_element(selected)) root_element_uuid = parent->uuid;
    }
  }
  // Ensures a separator before the name is appended, without doubling one that is there: "/data"
  // and "/data/" both lead to "/data/new" for the name "new".
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  bool ok = false;
  const QString name =
      QInputDialog::getText(tree_nav_widget, NEW_FOLDER_TITLE, QStringLiteral("Create New Folder under : \n ") + path,
                            QLineEdit::Normal, NEW_FOLDER_DEFAULT_NAME, &ok);
  // A cancelled dialog ends here without a message, before the name is checked; otherwise
  // cancelling could bring up the error for an empty name.
  if (!ok) return;
  if (const QString error = folder_name_error(name); !error.isEmpty()) {
    alert_box->error(error, {}, {}, {}, false, true);
    return;
  }
  const QString full_path = path + name;
  logger->debug(QStringLiteral("full_path: ") + full_path);
  _create_new_folder(full_path, path, root_element_uuid);
}

void TreeNavWidgetMgr::on_nav_tree_item_delete_request() {
  logger->debug(QStringLiteral("on_nav_tree_item_delete"));
  // A missing widget is treated like a missing selection, so both end in the same notice.
  const ElementPtr selected = tree_nav_widget ? tree_nav_widget->selected_element() : nullptr;
  if (!selected) {
    alert_box->information(NO_SELECTION_TO_DELETE);
    return;
  }
  QString question = QStringLiteral("Are you sure to delete\n");
  if (selected->is_folder) question += QStringLiteral("all files and folders under:\n");
  question += selected->key;
  // No is the preselected button, so pressing Enter by reflex deletes nothing.
  const auto answer =
      alert_box->question(question, {}, DELETE_TITLE, {}, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  // Anything but an explicit Yes, closing the box included, leaves the item alone.
  if (answer == QMessageBox::Yes) {
    logger->debug(QStringLiteral("Yes Selected"));
    _on_delete_accepted(selected->key, selected->is_folder);
  } else {
    logger->debug(QStringLiteral("None Selected"));
  }
}

void TreeNavWidgetMgr::set_total_rows(const std::optional<QString>& key, std::optional<qint64> total_rows) {
  // An unknown count is dropped here and does not overwrite a count the tree already shows.
  if (!key || !total_rows || !tree_nav_widget) return;
  tree_nav_widget->set_total_rows(*key, total_rows);
}
