#pragma once

#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Reads an edited spreadsheet-preparation workbook back as data-preparation commands, with their errors and
// warnings, for the user to review.
class XLImportThread : public TVXThread {
  Q_OBJECT

 public:
  XLImportThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& import_file_path,
                 const QString& success_msg = {}, const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  QString import_file_path;
  std::optional<QString> dp_content;
  std::optional<QString> dp_err_warning;

 protected:
  void _run() override;
};
