#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/step_shapes.h"
#include "tavrixcore/steps/step.h"

// The Python text of each step kind of an exported worksheet, in pandas and in dask.dataframe.
namespace tavrixworker::code_export {

using tavrixcore::Step;
using tavrixcore::engine::StepShape;
using tavrixcore::engine::lang::ColumnMeta;
using tavrixcore::engine::lang::ColumnMetaList;

enum class Dialect { Pandas, Dask };

QString engine_name(Dialect d);

// A step's code could not be written: the export fails with this.
struct NoForm {
  QString why;
};

struct Block {
  QString title;  // the step's text
  QString def;    // "def step_N(df): ..."
  QString name;   // step_N
};

struct Program {
  Dialect dialect = Dialect::Pandas;
  QString source_path, target_path;
  ColumnMetaList source_columns, result_columns;
  QString source_formats = QStringLiteral("{}");  // {column: strptime format} of the source's times
  QString source_dialect = QStringLiteral("{}");  // csv_dialect_literal of the source
  QStringList rights;                             // RIGHT_N = path assignments
  QStringList read_paths;                         // every file the code reads: the source, a join's right files
  QList<Block> blocks;
  QStringList helpers;
  bool expressions = false;     // a filter or formula needs the expression helpers
  QStringList partition_steps;  // Dask: steps run through pandas partitions
  QStringList whole_steps;      // Dask: steps run over one partition of every row
  bool bridge = false;          // a prediction step imports the worker's bridge module beside the files
  QStringList needs_duckdb;     // steps whose SQL runs only with Python's duckdb module
  QStringList float_columns;    // exact decimal columns the code computes in floats (the others stay exact)
};

// The bridge module the exported prediction steps import from their own folder, and the folder beside it of
// the driver modules it loads.
extern const QString BRIDGE_MODULE;
extern const QString BRIDGE_FOLDER;

// A Python literal of a step value (text, numbers, booleans, none, lists).
QString py(const QVariant& v);
QString pystr(const QString& s);
// The export runtime's name of a column's type: int, float, decimal (exact), bool, datetime, date or text.
QString kind_of(const ColumnMeta& c);
// [(name, kind), ...]
QString kinds_literal(const ColumnMetaList& cols);
// The kinds a file's read gives: kinds_literal's, with "time" for a time of day the frame holds as its text (the
// read writes each in the engine's HH:MM:SS form; the steps take it as text) and "uuid" for a UUID shown as text
// (read in its lower case).
QString read_kinds_literal(const ColumnMetaList& cols);
// {column: strptime format} of a delimited file's DATE and TIMESTAMP columns, in the formats the load record gives
// each column (`record`), else the formats the file was read with (`read`); where neither is known, as the engine's
// sniffer finds them in the file at `path` now.
QString time_formats_literal(const std::optional<tavrixcore::engine::TimeFormats>& read, const QString& path,
                             const ColumnMetaList& cols,
                             const std::optional<tavrixcore::engine::LoadRecord>& record = std::nullopt);
// The record of how the engine's reader read (`read`; where not known, reads now) the delimited file at `path` (its
// text, dialect, number forms and the lines it rewrote), as the export runtime's dialect {"encoding": ..., "sep": ...,
// "repaired": {line: text}, ...};
// "{}" when the file is not delimited or cannot be read now.
QString csv_dialect_literal(const std::optional<tavrixcore::engine::LoadRecord>& read, const QString& path);
// The reader's words of a missing value and of a report's total, as the Python assignments of _MISSING_WORDS and
// _TOTAL_WORDS the export runtime's text rules read: the runtime holds no list of its own.
QString reader_words_source();
// The modules the code needs beyond pandas (and dask) and the columns it computes in floats where the worksheet
// keeps exact decimals, in sentences that lead the files; "" when none.
QString needs_note(const Program& prog);

// The body of one step (indented four spaces) in the program's dialect; throws NoForm.
QString step_body(const Step& s, const StepShape& shape, Program& prog, int number);

}  // namespace tavrixworker::code_export
