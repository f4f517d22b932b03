#pragma once

#include <QString>
#include <QStringList>

#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/text_input.h"

// Reading delimited text (CSV, TSV) for FileReader: dialect, header, ragged rows and number columns.
namespace tavrixcore::engine::delimited {

// The longest line (a row with its fields) a delimited file may hold; files with lines beyond the engine's
// default are read again with this limit.
constexpr qint64 MAX_LINE_MB = 64;
constexpr qint64 MAX_LINE_BYTES = MAX_LINE_MB * 1024 * 1024;
constexpr qint64 ENGINE_LINE_BYTES = 2000000;  // the engine's default line limit
// Files of at most this many columns are read through the small buffer. Each part the engine reads costs
// it some work per column, so a wider file's buffer grows with its columns (the same bytes per column), up to the
// engine's default: memory and time grow with the columns, with no step at any width.
constexpr int SMALL_BUFFER_COLUMNS = 64;
constexpr qint64 ENGINE_BUFFER_BYTES = 16 * ENGINE_LINE_BYTES;  // the engine's default buffer

// The read buffer of a file of `columns` columns and `file_bytes` bytes; none (the engine's default) when that
// is what the width asks for.
qint64 read_buffer_bytes(qsizetype columns, qint64 file_bytes);

// No sample size means every row.
inline SamplingTechnique technique_of(const SampleSpec& spec) {
  return spec.sample_size ? spec.technique : SamplingTechnique::ALL;
}

// Reads `read_path` (the text of `path` as the engine reads it) as table `table_name`, retrying with a looser
// reading of a column or of the rows where the file needs it; every such change is named in the warning.
// `marks`: the quote marks that occur anywhere in the text.
ReadOutcome read_delimited(DbConnection& con, const QString& path, const QString& read_path, bool tsv,
                           const QString& encoding, bool long_lines, QuoteMarks marks, QStringList input_notes,
                           const QString& table_name, const SampleSpec& spec);

}  // namespace tavrixcore::engine::delimited
