/*
 * Fills a navigation tree from a source behind a Cloud Worker and runs its listing, folder
 * creation and deletion as background jobs. Each request follows one path: check for a worker,
 * start a job with the widget as parent, and handle the outcome in a matching finished method. A
 * successful create lists the affected folder again, while a successful delete reloads from the
 * top level. Exceptions thrown while starting a job are logged and shown in an alert, and most
 * failures of the job itself end up in the status bar or the log.
 */
#include "explorer/api_based_tree_nav_widget_mgr.h"

#include <exception>

#include "cloud/cloud_app_manager_factory.h"
#include "explorer/cloud_create_folder_thread.h"
#include "explorer/delete_key_thread.h"
#include "explorer/get_navigate_tree_view_elements_thread.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/core_conf/log_manager.h"

// The events are registered here because a virtual call made while the base constructor runs would
// not reach this class's override. The parameter webs_client_mgr hides the member of the same
// name, hence the this-> in the assignment.
ApiBasedTreeNavWidgetMgr::ApiBasedTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf,
                                                   Exp2TreeNavWidget* tree_nav_widget,
                                                   std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr)
    : TreeNavWidgetMgr(std::move(conn_conf), tree_nav_widget) {
  _register_widget_events();
  this->webs_client_mgr = std::move(webs_client_mgr);
  notifier = &notifier_glbl();
  cloud_node_mgr = CloudAppManagerFactory::get_singleton();
}

ApiBasedTreeNavWidgetMgr::~ApiBasedTreeNavWidgetMgr() = default;

void ApiBasedTreeNavWidgetMgr::_initialize() { _start_get_tree_view_elements_thread(); }

void ApiBasedTreeNavWidgetMgr::_register_widget_events() {
  if (!tree_nav_widget) return;
  // The lambda holds a bare this, so the connection must not fire once the manager is gone; its
  // handle is kept in _widget_connections.
  _widget_connections << tree_nav_widget->events->connect_load_elements(
      tree_nav_widget,
      [this](const QString& prefix, const QString& element_uuid) { _on_load_elements(prefix, element_uuid); });
}

// Passes neither prefix nor element, so the listing starts again from the default prefix at the
// top level.
void ApiBasedTreeNavWidgetMgr::refresh() { _start_get_tree_view_elements_thread(); }

// True only when there is a client manager and it has a node at this moment. The answer can change
// between calls, so it is asked before each request and not stored.
bool ApiBasedTreeNavWidgetMgr::_has_worker() const { return webs_client_mgr && webs_client_mgr->node(); }

void ApiBasedTreeNavWidgetMgr::_on_load_elements(const QString& prefix, const QString& element_uuid) {
  // A folder left with its "Loading..." row needs a word.
  if (!_has_worker()) {
    notifier->show_status_bar(NO_WORKER_MSG);
    return;
  }
  _start_get_tree_view_elements_thread(prefix, element_uuid);
}

// Starts one listing job. An empty element_uuid stands for the top level. With no worker or widget
// it returns without a word, which lets constructors and refresh() call it freely; a caller that
// owes the user a message checks for the worker first.
void ApiBasedTreeNavWidgetMgr::_start_get_tree_view_elements_thread(const QString& prefix,
                                                                    const std::optional<QString>& element_uuid) {
  if (!_has_worker() || !tree_nav_widget) return;
  QString p = prefix;
  // Only an empty prefix is replaced. With a default of "in/2024/", a top-level call lists
  // "in/2024/", while a call for "in/2024/may/" keeps its own prefix. Without a default, p stays
  // empty.
  if (p.isEmpty()) {
    if (const std::optional<QString> d = get_default_prefix()) p = *d;
  }
  try {
    auto* job = new GetNavigateTreeViewElementsThread(tree_nav_widget, webs_client_mgr, conn_conf, p, element_uuid);
    thread_manager->start_thread(job, [this](TVXThread* t) { _on_api_get_tree_view_elements(t); });
    // Comes after the start, so a job that could not be created never claims to be reading.
    notifier->show_status_bar(READING_MSG);
  } catch (const std::exception& e) {
    const QString msg = QStringLiteral("Exception occurred while getting object storage meta. prefix: ") + p +
                        QStringLiteral(" element_uuid: ") + element_uuid.value_or(QStringLiteral("None"));
    logger->error(msg + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    alert_box->error(msg, QString::fromUtf8(e.what()), {}, {}, true);
  }
}

// Sorts out the ways a listing can end before touching the tree: no response at all, a response
// that reports failure, a response of another kind, or a widget that is no longer there. The cast
// holds because this callback is handed only to jobs of that type.
void ApiBasedTreeNavWidgetMgr::_on_api_get_tree_view_elements(TVXThread* get_nav_tree_elements_thread) {
  auto* job = static_cast<GetNavigateTreeViewElementsThread*>(get_nav_tree_elements_thread);
  if (!job->response) {
    // No client (or the job broke before an answer): say why rather than leave the tree as if loading.
    if (!job->success())
      notifier->show_status_bar(NO_CLIENT_INTRO +
                                (job->op_result.msg.isEmpty() ? QStringLiteral("no answer") : job->op_result.msg));
    return;
  }
  if (!job->response->op_result.success) {
    logger->warning(QStringLiteral("get_tree_view_elements error ") + job->response->op_result.msgs_text());
    notifier->show_status_bar(READ_FAILED_MSG);
    return;
  }
  const std::shared_ptr<tavrixcore::GetObjectStorageMetaResponse> listing = job->listing();
  if (!listing) {
    logger->debug(QStringLiteral("response is None or not isinstance(response, GetObjectStorageMetaResponse)"));
    return;
  }
  // Checked again because the widget was last tested before the job was started.
  if (!tree_nav_widget) return;
  QList<tavrixcore::ObjectStorageMeta> meta = listing->meta_list;
  QList<ElementPtr> elements = _convert_to_tree_element_list(meta);
  // A non-empty token means the listing was cut short. The token is not used to fetch more; an
  // extra row at the end tells the user that entries are left out.
  if (listing->next_token && !listing->next_token->isEmpty()) {
    elements << std::make_shared<TVXDirectoryTreeElement>(MORE_ENTRIES_MSG, QString(), QString(), std::nullopt, false,
                                                          std::nullopt, QList<ElementPtr>(), false, std::nullopt, true);
  }
  // When the elements could not be bound, the worker's statistics are not refreshed either.
  if (!tree_nav_widget->bind_elements(elements, job->element_uuid)) return;
  // The node is read from the job's client manager, the one the listing was requested through.
  // cloud_node_mgr is a QPointer and turns null if that object is destroyed, so both are tested.
  const auto node = job->webs_client_mgr ? job->webs_client_mgr->node() : nullptr;
  if (node && cloud_node_mgr) cloud_node_mgr->refresh_node_system_stat(node);
}

void ApiBasedTreeNavWidgetMgr::_create_new_folder(const QString& path, const QString& root_path,
                                                  const std::optional<QString>& root_element_uuid) {
  _start_create_new_folder_thread(path, root_path, root_element_uuid);
}

void ApiBasedTreeNavWidgetMgr::_start_create_new_folder_thread(const QString& path, const QString& root_path,
                                                               const std::optional<QString>& root_element_uuid) {
  // The user asked for this folder, so a missing worker is reported here and not passed over as in
  // the listing.
  if (!_has_worker()) {
    notifier->show_status_bar(NO_WORKER_MSG);
    return;
  }
  try {
    auto* job =
        new CloudCreateFolderThread(tree_nav_widget, conn_conf, path, root_path, webs_client_mgr, root_element_uuid);
    thread_manager->start_thread(job, [this](TVXThread* t) { _create_new_folder_thread_finished(t); });
  } catch (const std::exception& e) {
    const QString msg = QStringLiteral("Exception occurred while creating new folder : ") + path;
    logger->error(msg + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    alert_box->error(msg, QString::fromUtf8(e.what()), {}, {}, true);
  }
}

void ApiBasedTreeNavWidgetMgr::_create_new_folder_thread_finished(TVXThread* create_folder_thread) {
  auto* job = static_cast<CloudCreateFolderThread*>(create_folder_thread);
  if (job->success()) {
    // Lists the parent folder again under its own element so the new entry shows up. If root_path
    // is empty, the default prefix is listed instead.
    _start_get_tree_view_elements_thread(job->root_path, job->root_element_uuid);
    return;
  }
  notifier->show_status_bar(CREATE_FAILED_MSG);
  logger->error(QStringLiteral("Error creating folder: ") + job->op_result.msg + QStringLiteral("\n") +
                job->op_result.details);
}

// The key is dropped without a message when the concrete manager does not allow deleting, so no
// delete job starts from here even if the widget sends the request.
void ApiBasedTreeNavWidgetMgr::_on_delete_accepted(const QString& key, bool is_folder) {
  if (!_delete_key_allowed()) return;
  _start_delete_key_thread(key, is_folder);
}

void ApiBasedTreeNavWidgetMgr::_start_delete_key_thread(const QString& key, bool is_folder) {
  if (!_has_worker()) {
    notifier->show_status_bar(NO_WORKER_MSG);
    return;
  }
  try {
    auto* job = new DeleteKeyThread(tree_nav_widget, conn_conf, key, is_folder, webs_client_mgr);
    thread_manager->start_thread(job, [this](TVXThread* t) { _delete_key_thread_finished(t); });
  } catch (const std::exception& e) {
    const QString msg = QStringLiteral("Exception occurred deleting key : ") + key;
    logger->error(msg + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    alert_box->error(msg, QString::fromUtf8(e.what()), {}, {}, true);
  }
}

void ApiBasedTreeNavWidgetMgr::_delete_key_thread_finished(TVXThread* delete_key_thread) {
  if (delete_key_thread->success()) {
    // No parent element travels with the delete job, so the top level is listed again and not just
    // the folder that held the key.
    refresh();
    return;
  }
  NotifyOptions o;
  o.intro_msg = DELETE_FAILED_MSG;
  notifier->notify_thread_result(delete_key_thread, o);
}

WorkerNodeTreeNavWidgetMgr::WorkerNodeTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf,
                                                       Exp2TreeNavWidget* tree_nav_widget,
                                                       std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr)
    : ApiBasedTreeNavWidgetMgr(std::move(conn_conf), tree_nav_widget, std::move(webs_client_mgr)) {
  _initialize();
}

CloudTreeNavWidgetMgr::CloudTreeNavWidgetMgr(tavrixcore::ConnConfPtr conn_conf, Exp2TreeNavWidget* tree_nav_widget,
                                             std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr)
    : ApiBasedTreeNavWidgetMgr(std::move(conn_conf), tree_nav_widget, std::move(webs_client_mgr)) {
  // Virtual calls reach this class's get_default_prefix() only from here on; the same call in the
  // base constructor would miss the S3 prefix.
  _initialize();
}

std::optional<QString> CloudTreeNavWidgetMgr::get_default_prefix() const {
  // The cast gives null for another configuration type and for a null conn_conf, and both end in
  // "no default".
  if (const auto* s3 = dynamic_cast<const tavrixcore::S3ConnConf*>(conn_conf.get())) return s3->default_prefix;
  return std::nullopt;
}
