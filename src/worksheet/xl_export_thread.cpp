/*
 * Runs the worksheet manager's spreadsheet export as the work of a thread: the constructor only
 * stores the arguments, and _run passes them on later and leaves the outcome in op_result.
 */
#include "worksheet/xl_export_thread.h"

XLExportThread::XLExportThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                               const QString& export_file_path_in, const QString& sampling_technique_in,
                               qint64 sample_size_in, const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      export_file_path(export_file_path_in),
      sampling_technique(sampling_technique_in),
      sample_size(sample_size_in) {
  // Set during construction, so the mark is in place before _run can be reached.
  set_writes_data(true);
}

void XLExportThread::_run() { op_result = wsm->export_to_xl(export_file_path, sampling_technique, sample_size, true); }

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_xl_export_thread.cpp"
