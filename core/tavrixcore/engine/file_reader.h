#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/core_def/sampling_technique.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore::engine {

// What part of a source to read.
struct SampleSpec {
  SamplingTechnique technique = SamplingTechnique::ALL;
  std::optional<qint64> sample_size;  // none = every row
  QString sheet_name;                 // xlsx: "" = the first sheet
};

struct ReadOutcome {
  TableHandlePtr table;
  std::optional<qint64> total_rows;  // set when the read counted the source
  QString warning;                   // "" when none: full sentences naming the file
  QStringList times_as_text;         // date or time columns kept as text: values beyond what a frame holds
};

// Reads local files (CSV/TSV/TXT, JSON/NDJSON, Parquet, xlsx) into engine tables whose rows carry their
// source position as label. Every failure throws Error naming the file.
class FileReader {
 public:
  enum class Kind { CSV, TSV, JSON, PARQUET, XLSX, UNKNOWN };
  static Kind kind_of(const QString& path);
  static bool is_readable_kind(const QString& path) { return kind_of(path) != Kind::UNKNOWN; }

  static ReadOutcome read(DbConnection& con, const QString& path, const QString& table_name, const SampleSpec& spec);
  // A table read from `path` with `spec` that is still alive on `con`'s database, when the file has not changed
  // since (same size, modification and status-change times); else null. Reads of a file already loaded (the
  // right side of a join, say) take it instead of reading the file again.
  static TableHandlePtr loaded(DbConnection& con, const QString& path, const SampleSpec& spec);

  // Samples an arbitrary source query (rows in source order) into a table; labels are source positions
  // (or taken from a __tvx_label column of the source when keep_labels).
  // A source's columns named with the reserved prefix are renamed (source_name names the source in the
  // warning that says so, after the source's own sentences source_notes).
  // `source_rows`: the source's rows where the caller knows them, so that a sample does not count them again.
  static ReadOutcome sample_query(DbConnection& con, const QString& from_sql, const QString& table_name,
                                  const SampleSpec& spec, bool keep_labels = false, const QString& source_name = {},
                                  const QStringList& source_notes = {},
                                  std::optional<qint64> source_rows = std::nullopt);

  // A name for a column whose name begins with the reserved prefix: the prefix's underscores dropped, made
  // unique among `used` with ".1", ".2".
  static QString free_reserved_name(const QString& name, const QStringList& used);
  // `name` made unique among `used` with ".1", ".2", letter case aside (the engine's names ignore it).
  static QString unique_name(const QString& name, const QStringList& used);
  // The note on the repeated names of a query's columns (`raw`) that were renamed (`names`): "the query
  // names "id" more than once: column 3 is "id.1""; empty when none was.
  static QString repeated_names_note(const QStringList& raw, const QStringList& names);
  // Which of `columns` (quoted, of `types`) of `from` hold dates or times beyond what a frame holds (infinities
  // included), by one aggregate.
  static QList<bool> far_time_columns(DbConnection& con, const QString& from, const QStringList& columns,
                                      const std::vector<duckdb_type>& types);
  // The read's note on date or time columns kept as text (`names`): "the column "d" holds dates outside ...".
  static QString times_as_text_note(const QStringList& names);
  // The read's note on number columns kept as text because no type keeps all their digits (`names`).
  static QString long_digits_note(const QStringList& names);
  // "the column "a" <one>" or "the columns "a", "b" <many>", for the read's notes.
  static QString columns_note(const QStringList& names, const QString& one, const QString& many);
  // ""a", "b"".
  static QString quoted_list(const QStringList& names);
  // The plain reason of a reader failure, without the engine's query text or internal names.
  static QString plain_reason(Kind kind, const QString& engine_message, qint64 file_size);

  // Positions chosen by the Random technique: n distinct positions of 0..total-1, ascending, the same for
  // the same (total, n) on every run.
  static std::vector<qint64> random_positions(qint64 total, qint64 n);

 private:
  static ReadOutcome read_file(DbConnection& con, const QString& path, const QString& table_name,
                               const SampleSpec& spec);
};

}  // namespace tavrixcore::engine
