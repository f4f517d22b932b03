/*
 * Copies the worksheet's source to the worker node when asked, then requests that the current tab
 * be replaced by one with the new settings. _run calls _upload, which gives _transfer either the
 * local file itself or a CSV written from memory. _transfer points conn_conf at the uploaded copy,
 * and the tab request is built from conn_conf, so the upload has to come first. A failure travels
 * either as an unsuccessful op_result, which makes _run return early, or as an exception.
 */
#include "worksheet/reconfigure_worksheet_thread.h"
#include "worksheet/ws_tab_request.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/app_state.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;

ReconfigureWorksheetThread::ReconfigureWorksheetThread(QObject* parent, ConnConfPtr conn_conf_in,
                                                       std::shared_ptr<const SamplingSettings> sampling_settings_in,
                                                       int current_tab_id_in, const QString& current_tab_name_in,
                                                       bool requires_cloud_upload_in,
                                                       std::shared_ptr<CloudNode> node_in,
                                                       std::optional<QList<Step>> existing_steps_in, bool replicate_in,
                                                       const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      conn_conf(std::move(conn_conf_in)),
      sampling_settings(std::move(sampling_settings_in)),
      current_tab_id(current_tab_id_in),
      current_tab_name(current_tab_name_in),
      requires_cloud_upload(requires_cloud_upload_in),
      node(std::move(node_in)),
      existing_steps(existing_steps_in.value_or(QList<Step>())),
      replicate(replicate_in) {
  // Checked in the constructor, so a missing argument is reported to the caller at once and the
  // job can dereference both pointers without testing them again.
  if (!conn_conf) throw InvalidInputError(QStringLiteral("ReconfigureWorksheetThread needs a connection"));
  if (!sampling_settings) throw InvalidInputError(QStringLiteral("ReconfigureWorksheetThread needs sampling settings"));
  // The upload writes files and may not be cut short at shut-down.
  set_writes_data(requires_cloud_upload);
}

// "Q1/2024 sales" gives "Q1_2024_sales.csv" and an empty name gives "data.csv". Letters and digits
// of other scripts are kept. The loop goes by UTF-16 unit, so a character stored as a surrogate
// pair becomes two underscores.
QString ReconfigureWorksheetThread::temp_csv_name(const QString& tab_name) {
  QString name;
  name.reserve(tab_name.size());
  for (const QChar c : tab_name) {
    const bool kept = c.isLetter() || c.isDigit() || c == u'_' || c == u'-' || c == u'.';
    name += kept ? c : QChar(u'_');
  }
  // Stops at the first character that is not a dot, so inner dots stay: "..v1.2" becomes "__v1.2".
  for (qsizetype i = 0; i < name.size() && name[i] == u'.'; ++i) name[i] = u'_';
  if (name.isEmpty()) name = QStringLiteral("data");
  return name + QStringLiteral(".csv");
}

void ReconfigureWorksheetThread::_run() {
  if (requires_cloud_upload) {
    _upload();
    // A result that is known and unsuccessful ends the job here, and the current tab is left as it
    // is.
    if (!op_result.is_unknown() && !op_result.success) return;
  }
  auto eng_conf = std::make_shared<const EngConf>(sampling_settings->create_eng_conf());
  // After an upload conn_conf already describes the file on the worker. Without a hub no tab is
  // requested.
  if (auto* hub = session_state().signal_hub.get())
    hub->on_open_tab(worksheet_replacement_opening(current_tab_id, node, conn_conf, eng_conf, sampling_settings,
                                                   existing_steps, replicate));
}

void ReconfigureWorksheetThread::_upload() {
  // The static casts below rely on conn_type naming the real class of the configuration, so other
  // kinds are turned away first.
  const TVXConn kind = conn_conf->conn_type;
  if (kind != TVXConn::IN_MEMORY && kind != TVXConn::LOCAL_FILE) {
    const QString text =
        QStringLiteral("conn_type : %1 is not available to upload to cloud. Skipping upload").arg(to_string(kind));
    logger().warning(text);
    // Nothing was uploaded: the tab must not go on as if it had been.
    op_result = OPResult::fail(text);
    return;
  }
  if (kind == TVXConn::LOCAL_FILE) {
    _transfer(std::static_pointer_cast<LocalFileConnConf>(conn_conf)->file_path);
    return;
  }
  // In-memory data: a CSV in a folder of this job's own below the temporary folder, removed afterwards.
  const QString temp_root = CoreDef::TEMP_FOLDER();
  if (!QDir().mkpath(temp_root)) throw Error(QStringLiteral("Could not create the folder %1").arg(temp_root));
  // Qt replaces the X characters with random ones, which keeps jobs that run at the same time in
  // separate folders.
  QTemporaryDir dir(QDir(temp_root).filePath(QStringLiteral("upload-XXXXXX")));
  if (!dir.isValid())
    throw Error(QStringLiteral("Could not create a temporary folder in %1").arg(temp_root), dir.errorString());
  // The folder is removed by hand below, where the outcome can be checked; the destructor would
  // not report a failure.
  dir.setAutoRemove(false);
  const QString file_path = dir.filePath(temp_csv_name(current_tab_name));
  // Any exception from writing or uploading is held back until the folder has been removed, then
  // thrown again unchanged.
  std::exception_ptr failure;
  try {
    auto mem = std::static_pointer_cast<InMemoryConnConf>(conn_conf);
    if (!mem->df()) throw InvalidInputError(QStringLiteral("The worksheet %1 holds no data").arg(current_tab_name));
    mem->df()->write_csv(file_path);
    _transfer(file_path);
  } catch (...) {
    failure = std::current_exception();
  }
  const bool removed = dir.remove();
  // The held exception goes first, so a failed removal does not hide the reason the upload failed.
  if (failure) std::rethrow_exception(failure);
  // A folder that cannot be removed ends the job with an error even after a successful transfer,
  // so _run does not get to the tab request.
  if (!removed) throw Error(QStringLiteral("Could not delete the temporary file %1").arg(file_path));
}

void ReconfigureWorksheetThread::_transfer(const QString& file_path) {
  if (file_path.isEmpty())
    throw InvalidInputError(QStringLiteral("file_path must not be None. file_path: %1").arg(file_path));
  // The folder part of the path is given as the part to cut: for /tmp/a/data.csv that is /tmp/a,
  // which leaves data.csv.
  auto def = std::make_shared<FileTransferDef>(FileTransferDef::Init{
      .source_conn_conf = std::make_shared<LocalFileConnConf>(),
      .source_node = nullptr,
      .source_path_list = {file_path},
      .source_path_to_cut = QFileInfo(file_path).path(),
      .target_conn_conf = std::make_shared<NodeFileConnConf>(),
      .target_node = node,
      .target_dir_path = CoreDef::UPLOAD_FOLDER_IN_NODE,
      .skip_unmodified_files = false,
  });
  file_transfer_mgr = std::make_unique<FileTransferManager>(def);
  // The transfer starts only once the preparation has succeeded. Either failure stays in
  // op_result, where _run looks for it.
  op_result = file_transfer_mgr->get_ready();
  if (!op_result.success) return;
  op_result = file_transfer_mgr->transfer();
  if (!op_result.success) return;
  const auto& written = file_transfer_mgr->handler().target_file_status_list;
  if (written.isEmpty())
    throw Error(QStringLiteral("The upload of %1 wrote no file on the Cloud Worker").arg(file_path));
  // A single source path was given, so the first entry is taken as its copy on the worker.
  upload_node_file_path = written.first().file_path;
  // Replaces the source for the tab request in _run. For in-memory data, _upload still holds its
  // own pointer to the old configuration.
  conn_conf = std::make_shared<NodeFileConnConf>(*upload_node_file_path);
  logger().debug(
      QStringLiteral("Upload local file : %1 to node  (%2) finished.").arg(file_path, *upload_node_file_path));
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_reconfigure_worksheet_thread.cpp"
