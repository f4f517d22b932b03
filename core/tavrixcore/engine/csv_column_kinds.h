#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_numbers.h"
#include "tavrixcore/engine/load_record.h"

// A delimited file's number columns settled by the whole file's counts, and the record of each column's decision.
namespace tavrixcore::engine::delimited {

// How the counts of a column settle it.
struct NumberSettling {
  bool settled = false;  // the counts decided the column (its type is in the plan)
  QString expr;          // the column read as text and converted by this expression (empty: read as its type)
  QString note;          // what the reader says of it (empty: nothing)
  QStringList missing;   // the words read as missing, as written
};

// Decimal commas and dots between thousands in every column by the whole file's counts, in a file of any separator but
// the comma: a column they settle is read from its text with no check of its values (`plan.marks_by_scan`), or by the
// engine's own float read with a decimal comma where every value is a plain decimal comma or a whole number; dots
// between three digits alone separate thousands where another column writes decimal commas, else they are decimal
// points, said; commas before three digits alone ("12,500") are decimal commas, said where no other column writes
// one; a column of text among such numbers is its text, the values named. Other values the number rule reads with the
// column's mark (",5", "1,5e400") are read by it where the scan keeps them all, else through the checked rule.
// `counted`: the first columns whose values the scan counted as the read reads them (in a file of uneven rows, the
// header's). Returns the columns the scan does not describe: the number rule over every row decides them
// (type_undescribed).
QList<int> settle_marks_by_scan(const CsvDialect& d, const QStringList& names, int counted, NumberPlan& plan);

// Whether `others` texts beside `own` values of one kind (numbers, true/false) are a few texts in a column of that
// kind, named where the column is kept as text: at least one value of its own, and the others at most one in ten of
// both. A column of words that holds some numbers ("A1", "12", names), or as many numbers as words, is text with
// nothing said. Every delimited column asks it, wherever its first rows stand.
constexpr bool few_texts_among(qint64 own, qint64 others) {
  return own > 0 && others > 0 && others * 10 <= own + others;
}

// Column `c` (named `name`) of a sniffed number or text column by the whole file's counts: whole numbers written with
// a leading zero are codes (text, said), whole numbers and floats beside words for a missing value are numbers with
// those cells missing (said), numbers of forms a typed read does not take ("+1", " 3", "inf") are read as text and
// converted; a few texts among numbers (`few_texts_among`) and numbers beyond what a type holds as the number rule
// says. `typed_read_keeps`: every value is of a form the engine's typed read of the column keeps (nothing to settle but
// leading zeros); `decimal_comma_file`: in a column whose decimal marks the counts left open, only leading zeros are
// settled here. Updates `plan`.
NumberSettling settle_number_by_scan(const CsvDialect& d, int c, const QString& name, bool typed_read_keeps,
                                     bool decimal_comma_file, NumberPlan& plan);

// Each column's decision for the load record: its kind from the read type, its format, decimal mark, thousands and
// the words read as missing (`missing`, by column); `own_form`: timestamp columns read in the engine's own form.
QList<LoadRecord::Column> column_records(const CsvSniff& s, const NumberPlan& plan, const QStringList& names,
                                         const QHash<int, QStringList>& missing, const QList<int>& own_form);

// Words for a missing value written without quote marks in text columns whose every other value is quoted (R's
// write.csv: NA for a missing text, "NA" for the text): the engine's read takes those `words` as missing where they
// stand bare (in any column: another kind reads them as missing too) and keeps quoted ones as text, each such column
// named in `notes`. None where a text column writes bare texts beside them, another column holds a quoted empty
// value, or the file is a dump. `text`: whether column `c` is read as text.
struct BareWords {
  QStringList words;
  QList<int> columns;
  QStringList notes;
};
BareWords bare_words_missing(const CsvDialect& d, const QStringList& names, const std::function<bool(int)>& text);

}  // namespace tavrixcore::engine::delimited
