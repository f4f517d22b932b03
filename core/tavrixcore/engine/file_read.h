#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/load_record.h"

namespace tavrixcore::engine {

// The date and time formats the engine's sniffer found in a delimited file and read its values with (DuckDB's
// strptime codes); "" where it found none.
struct TimeFormats {
  QString date, timestamp;
  // By column, a format of its own (a JSON key's dates, "%d/%m/%Y"), over the two above.
  QMap<QString, QString> columns;
};

// The data a step read from a file, as the engine read it: a load's source, a join's right file.
struct FileRead {
  lang::ColumnMetaList columns;
  TimeFormats formats;
  std::optional<LoadRecord> record;  // a delimited file's: what the reader decided
};
// One step's; none where it read no file or the worksheet does not know.
using StepRead = std::optional<FileRead>;

}  // namespace tavrixcore::engine
