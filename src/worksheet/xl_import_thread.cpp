/*
 * Runs the worksheet manager's workbook import as the work of a thread and spreads the three
 * returned values over the object's fields.
 */
#include "worksheet/xl_import_thread.h"

XLImportThread::XLImportThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                               const QString& import_file_path_in, const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)), import_file_path(import_file_path_in) {}

void XLImportThread::_run() {
  auto [content, err_warning, result] = wsm->import_from_xl(import_file_path);
  // Stored without a look at result, so op_result alone tells whether the import succeeded.
  dp_content = content;
  dp_err_warning = err_warning;
  op_result = result;
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_xl_import_thread.cpp"
