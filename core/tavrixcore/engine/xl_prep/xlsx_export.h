#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore::engine {

// Spreadsheet export (Office Open XML written through QuaZip; libxlsxwriter cannot share a process with
// QuaZip, whose bundled zip functions take over libxlsxwriter's zip calls): bold header, numbers, booleans, dates with
// a date format, texts cut at 32,767 characters (with a warning). Written to a temporary file in the target folder and
// renamed when complete, so a failed export never leaves a half file. Each sheet is written in one pass over its rows
// (an engine-backed frame in batches), texts inline, while a second thread deflates the XML into the zip: memory stays
// bounded whatever the row count.
class XlsxExport {
 public:
  inline static const int MAX_CELL_CHARS = 32767;

  // One sheet of a workbook being written: a name, hidden or not, and the rows to put in it.
  struct Sheet {
    QString name;
    bool hidden = false;
    const DataFrame* frame = nullptr;         // header + rows
    bool with_labels = false;                 // a first column "__tvx_label" with each row's label
    QList<QVariantList> rows;                 // used when frame is null: plain rows of cells
    QMap<QPair<int, int>, QString> formulas;  // (row, column) -> formula written there (rows mode)
  };

  // Writes the frame as sheet "data". Returns the warnings (cut texts); throws Error naming the file on
  // failure and InvalidInputError for more than MAX_EXCEL_ROWS rows.
  static QStringList write_xlsx(const DataFrame& frame, const QString& path);
  static QStringList write_sheets(const QList<Sheet>& sheets, const QString& path);
};

}  // namespace tavrixcore::engine
