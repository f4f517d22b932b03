// Relational sources on the worker: previews, loads and exports through the relational reader, and the
// driver simulation of the extension kinds.
#include <QFileInfo>

#include "driver_registry.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/relational_reader.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

QString kind_name(TVXConn kind) { return TVXConnNames::get_name(kind); }

}  // namespace

// Extension kinds fail here whether or not a driver is present: the registry lookup under home_
// just picks the message, and no connection is tried. Callers must test is_extension first, since
// the text is no verdict on other kinds.
QString WorkerSession::extension_failure(TVXConn kind) const {
  if (!driver_registry::driver_installed(home_, kind))
    return QStringLiteral("NoSuchModuleError: No driver for %1 is installed on this Cloud Worker").arg(kind_name(kind));
  return QStringLiteral("No %1 server is reachable from this Cloud Worker").arg(kind_name(kind));
}

// An empty return has two meanings: a kind that keeps no database file, with *error untouched, or
// a failure. Callers therefore judge by *error, as read_relational_frame and export_relational do,
// and not by the returned path.
QString WorkerSession::relational_file(const RelationalConnConf& conf, QString* error) const {
  QString node_path;
  if (conf.conn_type == TVXConn::SQLITE) node_path = conf.database_file;
  if (conf.conn_type == TVXConn::CUSTOM_DB) node_path = conf.connection_string;
  if (node_path.isEmpty()) {
    if (conf.conn_type == TVXConn::SQLITE || conf.conn_type == TVXConn::CUSTOM_DB)
      *error = QStringLiteral("%1: no database file given").arg(kind_name(conf.conn_type));
    return {};
  }
  return map_path(node_path, error);
}

// Failures leave as exceptions, and the type matters: a path problem is an InvalidInputError,
// which preview_relational answers with its own error code. Both out parameters may be null and
// are written after the read has succeeded.
std::shared_ptr<const DataFrame> WorkerSession::read_relational_frame(const RelationalConnConf& conf,
                                                                      SamplingTechnique technique,
                                                                      std::optional<qint64> sample_size,
                                                                      std::optional<qint64>* total_rows,
                                                                      QString* warning) const {
  // Thrown before the file lookup, so that no reader is built for a kind this worker just
  // simulates.
  if (is_extension(conf.conn_type)) throw Error(extension_failure(conf.conn_type));
  QString err;
  const QString file = relational_file(conf, &err);
  if (!err.isEmpty()) throw InvalidInputError(err);
  auto r = engine::RelationalReader(conf, file).read(technique, sample_size);
  if (total_rows) *total_rows = r.total_rows;
  if (warning) *warning = r.warning;
  return r.frame;
}

// Turns the exceptions of read_relational_frame into a null result with *error set, which is what
// callers of map_conf test for. The error pointer is written unchecked, so it must not be null.
ConnConfPtr WorkerSession::read_relational(const ConnConfPtr& conf, QString* error, QString* warning) const {
  auto rc = std::dynamic_pointer_cast<RelationalConnConf>(conf);
  if (!rc) {
    *error = QStringLiteral("Invalid database configuration");
    return nullptr;
  }
  try {
    // A sample size counts only together with a sampling method: a conf with size 500 and no
    // method is read with no size at all.
    const SamplingTechnique technique = SamplingTechnique_or_all(rc->sampling_method);
    auto frame =
        read_relational_frame(*rc, technique, rc->sampling_method ? rc->sample_size : std::nullopt, nullptr, warning);
    // The rows read become the worksheet's source; its load step keeps naming the database.
    auto out = std::make_shared<InMemoryConnConf>(conf->ws_uuid, frame);
    // The frame is already the sample. Marked ALL, it is taken whole by the load that follows
    // instead of being sampled a second time.
    if (rc->sampling_method) out->sampling_method = QStringLiteral("ALL");
    return out;
  } catch (const Error& e) {
    *error = e.message();
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
  }
  return nullptr;
}

// Reads the first PREVIEW_ROWS rows whatever sampling the conf names. The worksheet and busy_ are
// not touched, so a preview is answered while steps run.
void WorkerSession::preview_relational(const Asked<PreviewRequest>& req) {
  const PreviewRequest r = PreviewRequest::from_json(req.body);
  auto rc = std::dynamic_pointer_cast<RelationalConnConf>(r.conn_conf);
  if (!rc) return send_(wire::unknown_type_response(req.id, req.type));
  try {
    std::optional<qint64> total;
    auto df = read_relational_frame(*rc, SamplingTechnique::TOP, CoreDef::PREVIEW_ROWS, &total);
    // The total is -1 when the reader could not tell it, which keeps an unknown count apart from
    // an empty table's 0.
    const SelectionStats stats{df->row_count(), total.value_or(-1), 0};
    PreviewResponse answer;
    answer.csv_str = df->to_csv();
    answer.selection_stats = stats;
    reply(req.id, OPResult::ok(), answer);
  } catch (const InvalidInputError& e) {
    // Tells a wrong or missing file name apart from a read that failed: the branch below sends no
    // such code.
    reply<PreviewResponse>(req.id, OPResult::fail(e.message(), {}, OPResultErrorCode::INVALID_INPUT));
  } catch (const Error& e) {
    reply<PreviewResponse>(req.id, OPResult::fail(e.message()));
  }
}

// The target may be the session's worksheet or the temporary one export_data builds. An Error
// becomes a failed result here; other standard exceptions pass on to the handler in export_data.
OPResult WorkerSession::export_relational(const std::shared_ptr<WorksheetManager>& target,
                                          const RelationalConnConf& dest) const {
  try {
    if (is_extension(dest.conn_type)) return OPResult::fail(extension_failure(dest.conn_type));
    QString err;
    const QString file = relational_file(dest, &err);
    if (!err.isEmpty()) return OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT);
    auto df = target->ws() ? target->ws()->df() : nullptr;
    if (!df) return OPResult::fail(QStringLiteral("There are no rows to export"));
    engine::RelationalReader(dest, file).write(*df, dest.target_table_name);
    return OPResult::ok();
  } catch (const Error& e) {
    return OPResult::fail(e.message());
  }
}

}  // namespace tavrixworker
