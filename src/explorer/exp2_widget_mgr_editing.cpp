// Creating, editing and deleting stored connections: a modal dialog or question on the user-interface thread,
// then a background job; after a success the changed connection's page goes and the data-connection lists are
// read again.
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_conn_tree_widget_mgr.h"
#include "explorer/exp2_defined_conn_jobs.h"
#include "explorer/exp2_relational_conn_dialog.h"
#include "explorer/exp2_s3_conn_dialog.h"
#include "explorer/exp2_widget_mgr.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

// The dialog is chosen by kind and runs modally. Nothing is stored until it is accepted and has
// yielded a region and a configuration; the background job then does the creating.
void Exp2WidgetMgr::on_new_connection(TVXConn conn_type) {
  std::unique_ptr<Exp2ConnDialogBase> dialog;
  if (conn_type == TVXConn::S3) {
    // The null argument stands where the edit path passes the stored connection. The tree's
    // current region is handed over as well, which editing does not do.
    dialog = std::make_unique<Exp2S3ConnDialog>(explorer_widget, nullptr, conn_tree_widget_mgr->current_region());
  } else if (is_relational(conn_type)) {
    dialog = std::make_unique<Exp2RelationalConnDialog>(explorer_widget, conn_type, nullptr,
                                                        conn_tree_widget_mgr->current_region());
  } else {
    logger().warning(QStringLiteral("New Connection for conn_type: ") + to_string(conn_type) +
                     QStringLiteral(" not implemented"));
    return;
  }
  if (!dialog->exec()) return;
  const RegionPtr region = dialog->get_selected_region();
  // An accepted dialog can still come back without a region. This is tested before the other
  // values are read, and the user has to start again from an empty dialog.
  if (!region) {
    alert_box->error(SELECT_REGION, {}, {}, {}, false, true);
    return;
  }
  // The dialog is destroyed when this function returns, while the job may still be running, so its
  // values are read into locals first.
  const QString conn_name = dialog->get_conn_name();
  const ConnConfPtr conn_conf = dialog->get_conn_conf();
  if (!conn_conf) return;  // the dialog has shown why
  const std::optional<QString> tree_path = dialog->get_tree_path();
  // The dialog asks the opposite question: a checked read-only box gives can_write = false.
  const bool can_write = !dialog->is_read_only_checked();
  _start_create_new_defined_conn_thread(region, conn_name, conn_conf, tree_path, can_write);
}

void Exp2WidgetMgr::_start_create_new_defined_conn_thread(const RegionPtr& region, const QString& conn_name,
                                                          const ConnConfPtr& conn_conf_to_create,
                                                          const std::optional<QString>& tree_path, bool can_write) {
  auto* job = new CreateNewDefinedConnThread(explorer_widget, region, conn_name, conn_conf_to_create, tree_path,
                                             can_write, {}, CREATE_ERROR);
  // The cast in the callback relies on this callback being registered with this one job, whose
  // type is known here.
  thread_manager->start_thread(job, [this](TVXThread* t) {
    _create_new_defined_conn_thread_finished(static_cast<CreateNewDefinedConnThread*>(t));
  });
}

void Exp2WidgetMgr::_create_new_defined_conn_thread_finished(CreateNewDefinedConnThread* thread) {
  // After a failure no uuid is remembered and no list is read again, so the tree and the pages
  // stay as they were.
  if (!thread->success()) {
    notifier().notify_thread_result(thread);
    return;
  }
  logger().debug(QStringLiteral("conn_name : ") + thread->conn_name +
                 QStringLiteral("  - CreateNewDefinedConnThread finished."));
  // Set before the refresh starts, because the arriving list is what opens the new connection.
  // There is room for one uuid only: if a second creation finishes while the first still waits,
  // the second replaces it.
  _newly_created_conn_uuid = thread->created_conn_uuid;
  _refresh_connections(Exp2Tree::DATA_CONNECTION);
}

// No dialog opens yet. The connection is first read in the background, and
// _get_editable_defined_conn_thread_finished shows the dialog with what was read.
void Exp2WidgetMgr::on_edit_connection(const RegionPtr& region, const QString& conn_uuid) {
  _start_get_editable_defined_conn_thread(region, conn_uuid);
}

void Exp2WidgetMgr::on_edit_current_connection() {
  // The local shared pointer keeps the page alive while its region and uuid are passed on by
  // reference.
  const auto page = get_current_conn_mgr();
  if (!page) return;
  on_edit_connection(page->region, page->uuid);
}

void Exp2WidgetMgr::_start_get_editable_defined_conn_thread(const RegionPtr& region, const QString& conn_uuid) {
  auto* job = new GetEditableDefinedConnThread(explorer_widget, region, conn_uuid);
  thread_manager->start_thread(job, [this](TVXThread* t) {
    _get_editable_defined_conn_thread_finished(static_cast<GetEditableDefinedConnThread*>(t));
  });
}

void Exp2WidgetMgr::_get_editable_defined_conn_thread_finished(GetEditableDefinedConnThread* thread) {
  if (!thread->success()) {
    notifier().notify_thread_result(thread, {.force_status_bar = true});
    return;
  }
  // A job can succeed and still bring no connection or one without a configuration. Both must be
  // caught here, since the lines below dereference the two pointers.
  if (!thread->conn || !thread->conn->conn_conf) {
    notifier().notify_thread_result(thread, {.force_status_bar = true, .intro_msg = CONN_INFO_EMPTY});
    return;
  }
  // The kind comes from the connection just read, so the caller needs to know only the region and
  // the uuid.
  const TVXConn conn_type = thread->conn->conn_conf->conn_type;
  std::unique_ptr<Exp2ConnDialogBase> dialog;
  if (conn_type == TVXConn::S3) {
    dialog = std::make_unique<Exp2S3ConnDialog>(explorer_widget, thread->conn);
  } else if (is_relational(conn_type)) {
    dialog = std::make_unique<Exp2RelationalConnDialog>(explorer_widget, conn_type, thread->conn);
  } else {
    logger().warning(QStringLiteral("Edit Connection for conn_type: ") + to_string(conn_type) +
                     QStringLiteral(" not implemented"));
    return;
  }
  // Cancelling starts no update job, so the stored connection is left unchanged.
  if (!dialog->exec()) return;
  const QString conn_name = dialog->get_conn_name();
  const ConnConfPtr conn_conf = dialog->get_conn_conf();
  if (!conn_conf) return;  // the dialog has shown why
  const std::optional<QString> tree_path = dialog->get_tree_path();
  const bool can_write = !dialog->is_read_only_checked();
  // Region and uuid come from the finished job and not from the dialog, so an edit changes the
  // name, configuration, tree path and write permission but never which connection is addressed.
  _start_update_defined_conn_thread(thread->region, thread->conn->uuid, conn_name, conn_conf, tree_path, can_write);
}

void Exp2WidgetMgr::_start_update_defined_conn_thread(const RegionPtr& region, const QString& conn_uuid,
                                                      const QString& conn_name, const ConnConfPtr& conn_conf_to_create,
                                                      const std::optional<QString>& tree_path, bool can_write) {
  auto* job = new UpdateDefinedConnThread(explorer_widget, region, conn_uuid, conn_name, conn_conf_to_create, tree_path,
                                          can_write, {}, UPDATE_ERROR);
  thread_manager->start_thread(
      job, [this](TVXThread* t) { _update_defined_conn_thread_finished(static_cast<UpdateDefinedConnThread*>(t)); });
}

void Exp2WidgetMgr::_update_defined_conn_thread_finished(UpdateDefinedConnThread* thread) {
  // On failure the open page is kept, since the settings it was opened with were not replaced.
  if (!thread->success()) {
    notifier().notify_thread_result(thread);
    return;
  }
  logger().debug(QStringLiteral("conn_name : ") + thread->conn_name +
                 QStringLiteral("  - UpdateDefinedConnThread finished."));
  // An open page still works with the settings from before the edit, so it is dropped before the
  // lists are read again. Unlike creation, this handler sets no uuid to be opened afterwards, so
  // the user opens the connection again from the tree.
  _remove_conn_mgr_by_uuid(thread->conn_uuid);
  _refresh_connections(Exp2Tree::DATA_CONNECTION);
}

void Exp2WidgetMgr::on_delete_current_connection() {
  const auto page = get_current_conn_mgr();
  if (!page) return;
  on_delete_connection(page->region, page->uuid);
}

// Nothing is deleted before the connection is found in the region's group and the user has agreed.
// The group must therefore have been loaded already.
void Exp2WidgetMgr::on_delete_connection(const RegionPtr& region, const QString& conn_uuid) {
  // Only the given region's group is asked: an identifier of another region is neither shown nor deleted.
  const auto group = region ? _find_conn_group(region) : nullptr;
  const auto conn = group ? group->find_conn(conn_uuid) : nullptr;
  // A null region, a region without a group and a uuid missing from the group all arrive here as a
  // null conn. The message tests region again because it may be the null one, and then prints
  // None.
  if (!conn)
    throw Error(QStringLiteral("No stored connection %1 in region %2")
                    .arg(conn_uuid, region ? region->name : QStringLiteral("None")));
  const auto answer = alert_box->question(QStringLiteral("Would you like to continue deleting connection \n") +
                                              conn->friendly_desc() + QStringLiteral(" ?"),
                                          {}, DELETE_TITLE, {}, alert_box->Yes | alert_box->No, alert_box->No);
  // Only an explicit Yes goes on; any other result of the question leaves the connection alone.
  if (answer != alert_box->Yes) return;
  // The page stays open while the job runs and is removed only once the deletion has succeeded.
  _start_delete_defined_conn_thread(region, conn_uuid);
}

void Exp2WidgetMgr::_start_delete_defined_conn_thread(const RegionPtr& region, const QString& conn_uuid) {
  auto* job = new DeleteDefinedConnThread(explorer_widget, region, conn_uuid);
  thread_manager->start_thread(
      job, [this](TVXThread* t) { _delete_defined_conn_thread_finished(static_cast<DeleteDefinedConnThread*>(t)); });
}

void Exp2WidgetMgr::_delete_defined_conn_thread_finished(DeleteDefinedConnThread* thread) {
  // A failed deletion leaves page and tree entry in place, so the connection can still be used or
  // the request repeated.
  if (!thread->success()) {
    notifier().notify_thread_result(thread);
    return;
  }
  logger().debug(QStringLiteral("Connection with id : ") + thread->conn_uuid +
                 QStringLiteral(" is deleted successfully"));
  // The uuid is taken from the job, because the current page may have changed since the deletion
  // was asked for. The page goes first, then the new list takes the entry out of the tree.
  _remove_conn_mgr_by_uuid(thread->conn_uuid);
  _refresh_connections(Exp2Tree::DATA_CONNECTION);
}
