/*
 * Runs the create, update, read and delete of one stored connection as thread jobs. The
 * constructor keeps the inputs as fields; _run() then looks up the region's provider, makes a
 * single provider call and leaves the outcome in op_result, plus created_conn_uuid or conn when
 * there is something to return. The lookup sits inside the try block as well, so a lookup that
 * throws ends in the same logged message and op_result as a call that throws.
 */
#include "explorer/exp2_defined_conn_jobs.h"

#include "explorer/exp2_widget_mgr_jobs.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"
#include "tavrixcore/core_conf/log_manager.h"

using namespace tavrixcore;

namespace {

// A null region yields "None", so the catch blocks can build their message without dereferencing
// the pointer that may have caused the failure.
QString region_name(const std::shared_ptr<CloudRegion>& region) {
  return region ? region->name : QStringLiteral("None");
}

}  // namespace

CreateNewDefinedConnThread::CreateNewDefinedConnThread(QObject* parent, RegionPtr region_in,
                                                       const QString& conn_name_in, ConnConfPtr conn_conf_in,
                                                       const std::optional<QString>& tree_path_in, bool can_write_in,
                                                       const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      conn_name(conn_name_in),
      conn_conf_to_create(std::move(conn_conf_in)),
      tree_path(tree_path_in),
      can_write(can_write_in) {
  // Create, update and delete mark themselves as writing; the read job leaves the mark alone.
  set_writes_data(true);
}

void CreateNewDefinedConnThread::_run() {
  try {
    // The pair is unpacked into locals first, so an exception from create() leaves
    // created_conn_uuid unset.
    auto [uuid, result] = Exp2DefinedConnProviderSource::get_defined_conn_provider(region)->create(
        conn_name, conn_conf_to_create, tree_path, can_write);
    created_conn_uuid = uuid;
    op_result = result;
  } catch (...) {
    const QString msg = QStringLiteral("Couldn't create connection for region : ") + region_name(region);
    logger().error(msg, true);
    // from_exception() is handed only the text, so it has to run inside the handler, where the
    // exception is still the current one.
    op_result = OPResult::from_exception(msg);
  }
}

UpdateDefinedConnThread::UpdateDefinedConnThread(QObject* parent, RegionPtr region_in, const QString& conn_uuid_in,
                                                 const QString& conn_name_in, ConnConfPtr conn_conf_in,
                                                 const std::optional<QString>& tree_path_in, bool can_write_in,
                                                 const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      conn_uuid(conn_uuid_in),
      conn_name(conn_name_in),
      conn_conf_to_create(std::move(conn_conf_in)),
      tree_path(tree_path_in),
      can_write(can_write_in) {
  set_writes_data(true);
}

// Name, configuration, tree path and write flag go out together under conn_uuid. A caller that
// wants to change one of them still passes the present values of the others, because the defaults
// are no tree path and can_write true.
void UpdateDefinedConnThread::_run() {
  try {
    op_result = Exp2DefinedConnProviderSource::get_defined_conn_provider(region)->update(
        conn_uuid, conn_name, conn_conf_to_create, tree_path, can_write);
  } catch (...) {
    const QString msg = QStringLiteral("Couldn't update connection for region : ") + region_name(region);
    logger().error(msg, true);
    op_result = OPResult::from_exception(msg);
  }
}

GetEditableDefinedConnThread::GetEditableDefinedConnThread(QObject* parent, RegionPtr region_in,
                                                           const QString& conn_uuid_in, const QString& success_msg,
                                                           const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), region(std::move(region_in)), conn_uuid(conn_uuid_in) {}

void GetEditableDefinedConnThread::_run() {
  try {
    // conn is assigned only after the call has returned, so it stays null when get_conn() throws;
    // op_result then tells that case from a connection that was not found.
    auto [found, result] = Exp2DefinedConnProviderSource::get_defined_conn_provider(region)->get_conn(conn_uuid);
    conn = found;
    op_result = result;
  } catch (...) {
    const QString msg = QStringLiteral("Couldn't get defined connection for conn_uuid : ") + conn_uuid;
    logger().error(msg, true);
    op_result = OPResult::from_exception(msg);
  }
}

DeleteDefinedConnThread::DeleteDefinedConnThread(QObject* parent, RegionPtr region_in, const QString& conn_uuid_in,
                                                 const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), region(std::move(region_in)), conn_uuid(conn_uuid_in) {
  set_writes_data(true);
}

void DeleteDefinedConnThread::_run() {
  try {
    op_result = Exp2DefinedConnProviderSource::get_defined_conn_provider(region)->delete_conn(conn_uuid);
  } catch (...) {
    // Built from the uuid alone, so it needs no check for a null region.
    const QString msg = QStringLiteral("Couldn't delete connection for conn_uuid : ") + conn_uuid;
    logger().error(msg, true);
    op_result = OPResult::from_exception(msg);
  }
}
