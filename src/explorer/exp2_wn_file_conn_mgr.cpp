/*
 * Runs the page for one worker's files, from tree selection to hand-over. Selecting an element
 * records it, writes its key into the configuration, fills the key line and may start a preview.
 * OK and double-click then either open the path in Jupyter Lab or hand it over, asking first when
 * a save would replace a known file. The constructor only checks its input; create_widgets must
 * run before the handlers, because they use the sub-managers without checking them.
 */
#include "explorer/exp2_wn_file_conn_mgr.h"

#include <QDir>
#include <QInputDialog>
#include <QUrl>

#include "explorer/api_based_tree_nav_widget_mgr.h"
#include "explorer/copy_source.h"
#include "explorer/exp2_action_buttons_widget_mgr.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_wn_file_conn_nav_widget.h"
#include "explorer/exp2_wn_file_conn_widget.h"
#include "explorer/exp2_worker_node_mgr.h"
#include "explorer/worker_file_exists_thread.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/thread_manager.h"
#include "models/tvx_directory_tree_element.h"
#include "models/tvx_directory_tree_model.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/file_path_util.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/ext_svc_tab_request.h"

using tavrixcore::CoreDef;
using tavrixcore::NodeFileConnConf;
using tavrixcore::SamplingSettings;

Exp2WnFileConnMgr::Exp2WnFileConnMgr(DefinedConnectionPtr conn_in, const Explore2Task& explore2_task_in,
                                     QWidget* conn_holder_widget_in, NodePtr node_in)
    : Exp2FileLikeConnMgr(std::move(conn_in), explore2_task_in, conn_holder_widget_in, std::move(node_in)),
      session_state(&session_state_glbl()) {
  exp2_tree_type = Exp2Tree::WN_FILE;
  // Checked before the panel is built, so a refused page leaves no panel behind.
  if (!node) throw tavrixcore::InvalidInputError(QStringLiteral("WorkerNodeFile Connection requires node."));
  // This check is what allows _node_conn_conf to use a static cast later; conn_conf must keep this
  // type for the life of the page.
  if (!std::dynamic_pointer_cast<NodeFileConnConf>(conn_conf)) {
    throw tavrixcore::InvalidInputError(QStringLiteral("Expected conn_conf type NodeFileConnConf but found : ") +
                                        (conn_conf ? conn_conf->type_name() : QStringLiteral("None")));
  }
  // Previews get their own clone, so the configuration handed to the preview manager is a
  // different object from the page's. _update_conn_conf keeps both paths equal.
  preview_conn_conf = std::static_pointer_cast<NodeFileConnConf>(conn_conf->clone());
}

// Defined here, where the sub-manager types are complete; the header only forward-declares them,
// and unique_ptr needs the full type to delete them.
Exp2WnFileConnMgr::~Exp2WnFileConnMgr() = default;

void Exp2WnFileConnMgr::create_widgets() {
  // The base step comes first because everything below takes its widgets from conn_widget. Events
  // are registered last, once the managers they involve exist. Using node unchecked is allowed
  // since the constructor refuses a null one.
  Exp2FileLikeConnMgr::create_widgets();
  wn_mgr = std::make_unique<Exp2WorkerNodeMgr>(conn_widget->wn_widget, region, conn, explore2_task, node->uuid());
  wn_mgr->initialize();
  auto* nav = static_cast<Exp2WnFileConnNavWidget*>(conn_widget->navigation_widget);
  tree_nav_widget_mgr = std::make_unique<WorkerNodeTreeNavWidgetMgr>(conn_conf, nav->tree_nav_widget, webs_client_mgr);
  preview_widget_mgr = std::make_unique<Exp2CloudPreviewWidgetMgr>(conn_widget->preview_widget, webs_client_mgr);
  _create_panel_managers();
  _register_events();
}

void Exp2WnFileConnMgr::create_conn_widget() {
  conn_widget =
      Exp2ConnBaseWidget::create<Exp2WnFileConnWidget>(conn_holder_widget.data(), explore2_task, webs_client_mgr);
}

std::shared_ptr<NodeFileConnConf> Exp2WnFileConnMgr::_node_conn_conf() const {
  return std::static_pointer_cast<NodeFileConnConf>(conn_conf);
}

void Exp2WnFileConnMgr::_un_register_events() {
  _un_register_page_events();
  // wn_mgr is null until create_widgets has run, so a page torn down before that skips this step.
  if (wn_mgr) wn_mgr->un_register_events();
}

TreeNavWidgetMgr* Exp2WnFileConnMgr::_tree_mgr() const { return tree_nav_widget_mgr.get(); }

Exp2PreviewWidgetMgr* Exp2WnFileConnMgr::_preview_mgr() const { return preview_widget_mgr.get(); }

QString Exp2WnFileConnMgr::_default_key() const { return CoreDef::NODE_HOME_PATH; }

void Exp2WnFileConnMgr::_update_conn_conf(const QString& key) {
  _node_conn_conf()->file_path = key;
  preview_conn_conf->file_path = key;
}

// Path equality with the key shows that no file name was added. When writing, folder "/a/data"
// without a default name gives "/a/data/"; with "out.csv" it gives "/a/data/out.csv" and needs no
// separator.
QString Exp2WnFileConnMgr::_create_default_selected_path(const TVXDirectoryTreeElement& element) const {
  const QString path = _default_selected_path(element.key, element.is_folder, explore2_task.default_file_name);
  // A folder to write in ends in a separator, so that a name typed after it goes inside it.
  if (explore2_task.can_write() && element.is_folder && !path.endsWith(u'/') && path == element.key) return path + u'/';
  return path;
}

QString Exp2WnFileConnMgr::_default_selected_path(const QString& key, bool is_folder,
                                                  const std::optional<QString>& file_name) {
  if (!file_name || file_name->isEmpty()) return key;
  // Worker paths are POSIX paths, whatever this machine is.
  if (is_folder) return key.endsWith(u'/') ? key + *file_name : key + u'/' + *file_name;
  // For a file key, only the extension of the default name is used. "x/model.csv" yields
  // "model.csv" with its dot at 5, so ".csv" is appended. ".csv" (dot at 0) and "model." (dot
  // last) leave the key unchanged.
  const QString name = file_name->mid(file_name->lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0 || dot == name.size() - 1) return key;
  return key + name.mid(dot);
}

void Exp2WnFileConnMgr::_on_nav_element_selected(const ElementPtr& element) {
  if (!element) return;
  // Kept for _on_ok and get_selected_folder, which compare the key line with it to tell a tree
  // selection from typed text.
  _selected_element = element;
  _update_conn_conf(element->key);
  selected_key_widget_mgr->show(_create_default_selected_path(*element));
  action_buttons_widget_mgr->show();
  sampling_settings_widget_mgr->hide();
  if (!_preview_allowed_for(*element)) {
    preview_widget_mgr->hide();
    return;
  }
  // When no preview starts, the pane is hidden, so that an earlier element's preview does not stay
  // beside the new selection.
  if (preview_widget_mgr->start_preview(preview_conn_conf, element->key))
    preview_widget_mgr->disable();
  else
    preview_widget_mgr->hide();
}

void Exp2WnFileConnMgr::_on_nav_element_double_clicked(const ElementPtr& element) {
  if (!element || element->is_folder) return;
  // The notebook check precedes the hand-over, so such a file never reaches the host in load mode.
  if (explore2_task.load() && _can_be_opened_with_notebook(element->key)) {
    _on_open_node_file_with_notebook(element->key);
    return;
  }
  if (explore2_task.can_write() && !_confirm_replace(element->key)) return;
  _update_conn_conf(element->key);
  // Double-click passes default sampling settings, whereas OK in load mode passes those chosen in
  // the sampling row.
  _hand_over(std::make_shared<SamplingSettings>());
}

// The key line counts as showing the selection when it holds the raw key or the path derived from
// it. With folder "/a/data" and default name "out.csv", the line "/a/data/out.csv" still returns
// "/a/data", while an edited "/a/data/new.csv" comes back whole.
std::optional<QString> Exp2WnFileConnMgr::get_selected_folder() {
  const std::optional<QString> key = get_selected_key();
  const ElementPtr& e = _selected_element;
  // A key the user typed is taken as it stands.
  if (!key || !e || (*key != e->key && *key != _create_default_selected_path(*e))) return key;
  // Worker paths are POSIX paths, whatever this machine is.
  return e->is_folder ? e->key : copy_paths::parent_path(e->key, false);
}

bool Exp2WnFileConnMgr::_preview_allowed_for(const TVXDirectoryTreeElement& element) {
  return !element.is_folder || element.has_sub_element();
}

void Exp2WnFileConnMgr::_on_ok() {
  const QString path = selected_key_widget_mgr->selected_key();
  if (explore2_task.load() && _can_be_opened_with_notebook(path)) {
    _on_open_node_file_with_notebook(path);
    return;
  }
  if (explore2_task.can_write()) {
    // A path equal to the selected file's key is known to exist, so the replace question needs no
    // lookup.
    const bool tree_file = _selected_element && !_selected_element->is_folder && _selected_element->key == path;
    // A typed name without a folder is the worker's home's, where the tree lists it.
    const QString listed = path.startsWith(u'/') ? path : CoreDef::NODE_HOME_PATH + u'/' + path;
    if (tree_file || _is_existing_file(listed)) {
      if (_confirm_replace(path)) _save_to(path);
      return;
    }
    // A folder the tree has not listed (or not expanded) may hold the file: the worker says.
    TreeNavWidgetMgr* tree_mgr = _tree_mgr();
    // Null when there is no tree; the folder then counts as not listed and the worker is asked.
    TVXDirectoryTreeModel* model = tree_mgr && tree_mgr->tree_nav_widget ? tree_mgr->tree_nav_widget->model() : nullptr;
    const QString folder = copy_paths::parent_path(listed, false);
    // The worker is asked only if it can be reached, the path names a file, and the tree has not
    // listed its folder. If the folder is listed, the check above has already settled the matter
    // and the save goes ahead.
    if (webs_client_mgr && thread_manager && !listed.endsWith(u'/') &&
        !(model && model->is_listed_folder(folder, CoreDef::NODE_HOME_PATH))) {
      auto* job = new WorkerFileExistsThread(conn_widget.data(), listed, webs_client_mgr);
      // The save is left to the callback, hence the return below. The job checks the absolute
      // path, but the question and the save use the path as typed, captured by value.
      thread_manager->start_thread(job, [this, path](TVXThread* t) {
        if (static_cast<WorkerFileExistsThread*>(t)->exists && !_confirm_replace(path)) return;
        _save_to(path);
      });
      return;
    }
    _save_to(path);
    return;
  }
  _update_conn_conf(path);
  _hand_over_with_selected_sampling();
}

void Exp2WnFileConnMgr::_save_to(const QString& path) {
  _update_conn_conf(path);
  // The sampling row is hidden when saving; what it holds is stale.
  _hand_over(std::make_shared<SamplingSettings>());
}

// Both forwards need create_widgets to have run, as the tree manager is not checked here.
void Exp2WnFileConnMgr::on_new_folder() { tree_nav_widget_mgr->on_new_folder(); }

void Exp2WnFileConnMgr::on_nav_tree_item_delete_request() { tree_nav_widget_mgr->on_nav_tree_item_delete_request(); }

QString Exp2WnFileConnMgr::_script_extension(const QString& path) {
  // Leading dots are stripped first, so a hidden file's name is not taken for an extension: ".sh"
  // becomes "sh" and gives none, while "a/.x.py" becomes "x.py" and gives ".py".
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  while (name.startsWith(u'.')) name.remove(0, 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

void Exp2WnFileConnMgr::on_run_script() {
  const QString path = get_selected_key().value_or(QString());
  if (path.isEmpty()) {
    alert_box->error(QStringLiteral("Please select a script to run"), {}, {}, {}, false, true);
    return;
  }
  static const QStringList script_extensions = {QStringLiteral(".sh"), QStringLiteral(".py"),
                                                QStringLiteral(".command")};
  if (!script_extensions.contains(_script_extension(path))) {
    alert_box->error(QStringLiteral("You must select a script file ( .sh | .py | .command ) to run"), {}, {}, {}, false,
                     true);
    return;
  }
  bool ok = false;
  const QString answer =
      QInputDialog::getItem(conn_widget.data(), QStringLiteral("Run Script Dialog"), QStringLiteral("Run As Sudo?"),
                            {QStringLiteral("No"), QStringLiteral("Yes")}, 0, false, &ok);
  // Cancelling the dialog clears ok, and nothing is run. "No" is preselected, so sudo takes a
  // deliberate choice.
  if (!ok || answer.isEmpty()) return;
  _start_run_script_thread(path, answer == QStringLiteral("Yes"));
}

bool Exp2WnFileConnMgr::_can_be_opened_with_notebook(const std::optional<QString>& path) {
  // A false result keeps the path in the normal load flow. Table files, folders and the
  // application's own files are ruled out before the general extension test, which could otherwise
  // accept them.
  if (!path || path->isEmpty()) return false;
  if (path->endsWith(QStringLiteral(".csv")) || path->endsWith(QStringLiteral("parquet")) ||
      path->endsWith(QStringLiteral(".xlsx")))
    return false;
  if (path->endsWith(u'/')) return false;
  if (path->endsWith(CoreDef::APP_FILE_TYPE)) return false;
  return tavrixcore::FilePathUtil::has_extension(*path);
}

QString Exp2WnFileConnMgr::_notebook_url_suffix(const QString& path, bool local_container, const QString& local_home,
                                                bool windows) {
  QString rel = path;
  const QString worker_home = CoreDef::NODE_HOME_PATH + u'/';
  if (rel.startsWith(worker_home)) rel = rel.mid(worker_home.size());
  if (local_container) {
    if (windows) rel.replace(u'\\', u'/');
    QString home = local_home;
    if (windows) home.replace(u'\\', u'/');
    // The closing separator makes the prefix match whole folder names: home "/home/me" must not
    // cut into "/home/me2/x.py".
    if (!home.isEmpty() && !home.endsWith(u'/')) home += u'/';
    if (!home.isEmpty() && rel.startsWith(home)) rel = rel.mid(home.size());
  }
  // Encoding each segment separately keeps the slashes, which would otherwise become %2F. "my
  // dir/a.ipynb" ends up as "doc/tree/my%20dir/a.ipynb".
  QStringList segments = rel.split(u'/');
  for (QString& segment : segments) segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
  return QStringLiteral("doc/tree/") + segments.join(u'/');
}

void Exp2WnFileConnMgr::_on_open_node_file_with_notebook(const QString& path) {
  if (!node) return;
  // This machine's home folder and path style matter only for a local container; for other workers
  // the suffix ignores both.
  const QString suffix =
      _notebook_url_suffix(path, node->is_local_container(), QDir::homePath(), tavrixcore::OSHelper::is_windows());
  on_open_ext_svc_web_page(*session_state->signal_hub, QStringLiteral("jupyter_lab"),
                           node->name() + QStringLiteral(" notebook"), nullptr, node, std::nullopt, suffix,
                           QStringLiteral("jupyter notebook on ") + node->name());
}
