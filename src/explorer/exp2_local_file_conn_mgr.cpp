/*
 * Runs the explorer page for files on this computer. Selecting a row puts its path into both
 * configurations and the key line, then previews it; a double-click or OK checks the path again
 * and hands the configuration over. When loading, a path that has vanished is refused and a file
 * the app cannot read is offered to the operating system instead. When writing, OK turns the typed
 * text into a full path through _write_target(), and an existing file is replaced only after the
 * user agrees.
 */
#include "explorer/exp2_local_file_conn_mgr.h"

#include <QDir>
#include <QFileInfo>

#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_local_file_conn_nav_widget.h"
#include "explorer/exp2_local_file_conn_widget.h"
#include "explorer/exp2_local_file_preview_widget_mgr.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/local_file_tree_nav_widget_mgr.h"
#include "foundation/msg_box.h"
#include "models/tvx_directory_tree_element.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/sampling_settings.h"

using tavrixcore::LocalFileConnConf;
using tavrixcore::SamplingSettings;

Exp2LocalFileConnMgr::Exp2LocalFileConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                           QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2FileLikeConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)),
      os_open_file(&tavrixcore::OSHelper::open_file) {
  exp2_tree_type = Exp2Tree::LOCAL_FILE;
  // Checked before the panel is built, so a wrong connection leaves no panel behind.
  if (!std::dynamic_pointer_cast<LocalFileConnConf>(conn_conf)) {
    throw tavrixcore::InvalidInputError(QStringLiteral("Expected conn_conf type LocalFileConnConf but found : ") +
                                        (conn_conf ? conn_conf->type_name() : QStringLiteral("None")));
  }
  // Previews work on their own copy, so the sampling that a hand-over writes into conn_conf does
  // not reach them; _update_conn_conf() keeps the two paths equal.
  preview_conn_conf = std::static_pointer_cast<LocalFileConnConf>(conn_conf->clone());
}

Exp2LocalFileConnMgr::~Exp2LocalFileConnMgr() = default;

// The order matters: the base class provides conn_widget, the managers are built on its parts, and
// _register_events() dereferences the tree and preview managers.
void Exp2LocalFileConnMgr::create_widgets() {
  Exp2FileLikeConnMgr::create_widgets();
  auto* nav = static_cast<Exp2LocalFileConnNavWidget*>(conn_widget->navigation_widget);
  tree_nav_widget_mgr = std::make_unique<LocalFileTreeNavWidgetMgr>(conn_conf, nav->tree_nav_widget);
  preview_widget_mgr = std::make_unique<Exp2LocalFilePreviewWidgetMgr>(conn_widget->preview_widget);
  _create_panel_managers();
  _register_events();
  // Selects nothing, so no handler runs yet.
  tree_nav_widget_mgr->initialize();
}

void Exp2LocalFileConnMgr::create_conn_widget() {
  conn_widget = Exp2ConnBaseWidget::create<Exp2LocalFileConnWidget>(conn_holder_widget.data(), explore2_task);
}

// The unchecked cast relies on the constructor having refused every other configuration type.
std::shared_ptr<LocalFileConnConf> Exp2LocalFileConnMgr::_local_conn_conf() const {
  return std::static_pointer_cast<LocalFileConnConf>(conn_conf);
}

TreeNavWidgetMgr* Exp2LocalFileConnMgr::_tree_mgr() const { return tree_nav_widget_mgr.get(); }

Exp2PreviewWidgetMgr* Exp2LocalFileConnMgr::_preview_mgr() const { return preview_widget_mgr.get(); }

QString Exp2LocalFileConnMgr::_default_key() const { return tavrixcore::CorePaths::home(); }

QString Exp2LocalFileConnMgr::_preview_log_prefix() const { return QStringLiteral("Local _on_review_ready has_df : "); }

void Exp2LocalFileConnMgr::_update_conn_conf(const QString& key) {
  _local_conn_conf()->file_path = key;
  preview_conn_conf->file_path = key;
}

// When writing, "/data" without a default file name becomes "/data/". With "out.csv" it is already
// "/data/out.csv", which differs from the key and so gets no separator.
QString Exp2LocalFileConnMgr::_create_default_selected_path(const TVXDirectoryTreeElement& element) const {
  const QString path = _default_selected_path(element.key, element.is_folder, explore2_task.default_file_name);
  // A folder to write in ends in a separator, so that a name typed after it goes inside it.
  if (explore2_task.can_write() && element.is_folder && !path.endsWith(u'/') && !path.endsWith(u'\\') &&
      path == element.key)
    return path + u'/';
  return path;
}

// Without a file name the key is returned as it is. A folder gets the whole name; a file gets only
// the name's extension, appended: "/data/a" with "out.csv" gives "/data/a.csv".
QString Exp2LocalFileConnMgr::_default_selected_path(const QString& key, bool is_folder,
                                                     const std::optional<QString>& file_name) {
  if (!file_name || file_name->isEmpty()) return key;
  if (is_folder) {
    const bool ends_with_separator = key.endsWith(u'/') || key.endsWith(u'\\');
    return ends_with_separator ? key + *file_name : key + u'/' + *file_name;
  }
  const QString name = file_name->mid(qMax(file_name->lastIndexOf(u'/'), file_name->lastIndexOf(u'\\')) + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  // Neither ".csv" (dot at 0) nor "out." (dot at the end) nor a name without a dot has an
  // extension to add.
  if (dot <= 0 || dot == name.size() - 1) return key;
  return key + name.mid(dot);
}

void Exp2LocalFileConnMgr::_on_nav_element_selected(const ElementPtr& element) {
  if (!element) return;
  // Remembered as the base for relative names typed later, which _write_target() resolves; for a
  // file it is the folder that holds it.
  _selected_folder = element->is_folder ? element->key : QFileInfo(element->key).absolutePath();
  _update_conn_conf(element->key);
  selected_key_widget_mgr->show(_create_default_selected_path(*element));
  action_buttons_widget_mgr->show();
  if (_refuse_gone_file(element->key, false, element)) return;
  // Shown before the preview starts, because the ready handler then fills or hides the row; doing
  // it afterwards would overwrite that outcome.
  sampling_settings_widget_mgr->show_default();
  if (_preview_allowed_for(element->key, element->is_folder)) {
    // A local preview is read here and now; its ready handler has run when this returns.
    if (!preview_widget_mgr->start_preview(preview_conn_conf, element->key)) {
      sampling_settings_widget_mgr->hide();
      preview_widget_mgr->hide();
    }
  } else {
    preview_widget_mgr->hide();
    sampling_settings_widget_mgr->hide();
  }
}

// A folder is ignored here. The checks run in the same order as in _on_ok(), but on the row's key
// and not on the text in the key line.
void Exp2LocalFileConnMgr::_on_nav_element_double_clicked(const ElementPtr& element) {
  if (!element || element->is_folder) return;
  if (_refuse_gone_file(element->key, true, element)) return;
  if (explore2_task.load() && !tavrixcore::LocalFile::can_app_open(element->key)) {
    _try_opening_other_file_type(element->key);
    return;
  }
  // A file of the tree exists: writing to it replaces it.
  if (explore2_task.can_write() && !_may_replace(element->key)) return;
  _update_conn_conf(element->key);
  // A double-click passes a fresh record and so ignores whatever the sampling row shows.
  _hand_over(std::make_shared<SamplingSettings>());
}

bool Exp2LocalFileConnMgr::_is_launchable(const QString& path) {
  const QFileInfo info(path);
  // Tested first because folders usually carry the execute permission too and would pass the check
  // below.
  if (!info.isFile()) return false;
  return info.isExecutable() || info.fileName().endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive);
}

// Passing a program to the operating system could start it instead of showing it, so launchable
// files get an error box and go no further. A text file with its execute permission set is treated
// the same way.
void Exp2LocalFileConnMgr::_try_opening_other_file_type(const QString& path) {
  if (_is_launchable(path)) {
    alert_box->error(QFileInfo(path).fileName() + QStringLiteral(" cannot be opened as a worksheet"), {}, {}, {}, false,
                     true);
    return;
  }
  try {
    os_open_file(path);
  } catch (const std::exception& e) {
    logger->warning(
        QStringLiteral("Issue opening ") + path + QStringLiteral(" with OS: ") + QString::fromUtf8(e.what()), true);
  }
}

QString Exp2LocalFileConnMgr::gone_text(const QString& path) { return path + QStringLiteral(" no longer exists"); }

// True means the path was refused and the caller must stop. It applies only when loading, as a
// path that does not exist yet is normal for writing; an empty path is not reported either.
bool Exp2LocalFileConnMgr::_refuse_gone_file(const QString& path, bool in_box, ElementPtr element) {
  if (!explore2_task.load() || path.isEmpty() || QFileInfo::exists(path)) return false;
  const QString text = gone_text(path);
  logger->warning(text);
  sampling_settings_widget_mgr->hide();
  if (in_box) {
    alert_box->error(text, {}, {}, {}, false, true);
  } else {
    preview_widget_mgr->show_message(path, text);
  }
  // The row of the file goes with its folder's new listing.
  if (!element) {
    Exp2TreeNavWidget* tree = tree_nav_widget_mgr->tree_nav_widget;
    element = tree ? tree->selected_element() : nullptr;
  }
  // With a typed path the selected row stands in for the element, and its folder is listed again
  // only if that row is the missing file.
  if (element && element->key == path) tree_nav_widget_mgr->refresh_folder_of(element);
  return true;
}

bool Exp2LocalFileConnMgr::_preview_allowed_for(const QString& key, bool is_folder) {
  return !is_folder && !key.endsWith(QStringLiteral(".parquet"));
}

void Exp2LocalFileConnMgr::_on_ok() {
  const QString path = selected_key_widget_mgr->selected_key();
  if (_refuse_gone_file(path, true)) return;
  if (explore2_task.load() && !tavrixcore::LocalFile::can_app_open(path)) {
    _try_opening_other_file_type(path);
    return;
  }
  if (explore2_task.can_write()) {
    const QString target = _write_target(path);
    // An empty target has already been explained to the user by _write_target(), so nothing more
    // is shown; the dialog stays open for another try.
    if (target.isEmpty() || !_may_replace(target)) return;
    _update_conn_conf(target);
    // The sampling row is hidden when saving; what it holds is stale.
    _hand_over(std::make_shared<SamplingSettings>());
    return;
  }
  _update_conn_conf(path);
  _hand_over_with_selected_sampling();
}

// Returns a cleaned full path, or an empty string after telling the user why. With /data/in
// selected, "../b.csv" becomes "/data/in/../b.csv" and then "/data/b.csv".
QString Exp2LocalFileConnMgr::_write_target(const QString& typed) {
  QString path = typed.trimmed();
  // mid(1) drops only the "~" and keeps the slash: "~/b.csv" becomes the home path plus "/b.csv".
  // A form such as "~name" is not expanded and counts as a relative name.
  if (path == u'~' || path.startsWith(QStringLiteral("~/"))) path = QDir::homePath() + path.mid(1);
  if (!path.isEmpty() && QFileInfo(path).isRelative())
    path = QDir(_selected_folder.isEmpty() ? _default_key() : _selected_folder).filePath(path);
  // Cleaning leaves an empty path empty, so the check below still catches it.
  path = QDir::cleanPath(path);
  const QString why =
      path.isEmpty() ? QStringLiteral("Please type a file name to write.")
      : QFileInfo(path).isDir()
          ? QStringLiteral("%1 is a folder: please type a file name after it.").arg(QDir::toNativeSeparators(path))
          : QString();
  if (why.isEmpty()) return path;
  alert_box->error(why, {}, {}, {}, false, true);
  return {};
}

// The question appears only if a file is there; a new path passes without asking.
bool Exp2LocalFileConnMgr::_may_replace(const QString& path) {
  return !QFileInfo(path).isFile() || _confirm_replace(path);
}

// This and the delete request below go straight to the tree manager, so create_widgets() must have
// run first.
void Exp2LocalFileConnMgr::on_new_folder() { tree_nav_widget_mgr->on_new_folder(); }

void Exp2LocalFileConnMgr::on_nav_tree_item_delete_request() { tree_nav_widget_mgr->on_nav_tree_item_delete_request(); }
