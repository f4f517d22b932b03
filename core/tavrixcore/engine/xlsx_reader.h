#pragma once

#include <QString>

#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore::engine {

// Reads the first (or a named) sheet of an .xlsx workbook: first row = header, typed columns (int64,
// float64, bool, datetime when every non-empty cell fits, else object text), date cells recognised by
// their number format in both date systems.
class XlsxReader {
 public:
  // max_rows < 0 reads every row. Throws Error naming the file on a damaged workbook.
  // sheet_rows, when given, receives the data rows the sheet's dimension declares (0 when it has none).
  // Header names beginning with the reserved prefix are renamed; `renamed`, when given, receives one sentence
  // per renamed column; `notes`, when given, one sentence per kind of number column kept as text (as a delimited
  // file's reader says it).
  static std::shared_ptr<const DataFrame> read_frame(const QString& path, const QString& sheet_name = {},
                                                     qint64 max_rows = -1, qint64* sheet_rows = nullptr,
                                                     QStringList* renamed = nullptr, QStringList* notes = nullptr);
  static ReadOutcome read(DbConnection& con, const QString& path, const QString& table_name, const SampleSpec& spec);
  // True for a number format that shows a date or time (built-in ids 14-22, 45-47, or a custom code with
  // d, m, y, h or s outside quotes and brackets).
  static bool is_date_format(int num_fmt_id, const QString& format_code);
  // A date format that shows no time of day.
  static bool is_day_format(int num_fmt_id, const QString& format_code);
};

}  // namespace tavrixcore::engine
