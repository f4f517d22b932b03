#pragma once

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Writes a sample of the worksheet to a workbook laid out for editing in a spreadsheet and reading back.
class XLExportThread : public TVXThread {
  Q_OBJECT

 public:
  XLExportThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& export_file_path,
                 const QString& sampling_technique = QStringLiteral("all"), qint64 sample_size = 50000,
                 const QString& success_msg = {}, const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  QString export_file_path;
  QString sampling_technique;
  qint64 sample_size = 50000;

 protected:
  void _run() override;
};
