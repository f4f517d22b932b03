#include "tavrixcore/engine/file_reader_delimited.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_column_kinds.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_numbers.h"
#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::delimited {

// A line the engine reads under its default limit fits the small buffer.
static_assert(SMALL_BUFFER_BYTES >= ENGINE_LINE_BYTES);

qint64 read_buffer_bytes(qsizetype columns, qint64 file_bytes) {
  // The small buffer at every size: a larger one for a large file cost the engine more CPU on short rows (some
  // 30% on 10M rows of 60 bytes) and more time on quoted ones, and gave no core less to do.
  Q_UNUSED(file_bytes);
  const qint64 buffer = SMALL_BUFFER_BYTES * std::max<qint64>(columns, SMALL_BUFFER_COLUMNS) / SMALL_BUFFER_COLUMNS;
  return buffer < ENGINE_BUFFER_BYTES ? buffer : 0;
}

namespace {

// A column name the sniffer made up for a field without a header.
bool generated_name(const QString& name, int index) {
  static const QRegularExpression re(QStringLiteral("^column0*(\\d+)$"));
  const auto m = re.match(name);
  return m.hasMatch() && m.captured(1).toInt() == index;
}

bool time_type(const QString& type) {
  return type == QLatin1String("DATE") || type == QLatin1String("TIME") || type.startsWith(QLatin1String("TIMESTAMP"));
}

// The kinds of values the whole file's scan may find in a column that its type reads as written.
constexpr unsigned WHOLE_NUMBERS =
    1U << ColumnValues::EMPTY | 1U << ColumnValues::INTEGER | 1U << ColumnValues::LONG_INTEGER;
constexpr unsigned TRUE_FALSE_WORDS = 1U << ColumnValues::EMPTY | 1U << ColumnValues::TRUE_FALSE;
constexpr unsigned SHORT_NUMBERS =
    1U << ColumnValues::EMPTY | 1U << ColumnValues::INTEGER | 1U << ColumnValues::DECIMAL;

QString rows_text(qint64 n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

// Rows with more or fewer fields than the header, counted by a scan that only splits fields.
struct RaggedRows {
  qint64 short_rows = 0;
  qint64 long_rows = 0;
  int max_fields = 0;
  QList<qint64> short_lines, long_lines;  // the first of them
};

RaggedRows count_ragged_rows(DbConnection& con, const QString& path, const CsvSniff& s, int header_fields,
                             const QString& enc, std::optional<qint64> line_limit, bool serial) {
  QStringList names, types;
  for (int c = 0; c < header_fields; ++c) {
    names << QStringLiteral("c%1").arg(c);
    types << QStringLiteral("VARCHAR");
  }
  const QString lit = quote_literal(path);
  const RejectTables tables(con);
  const QString& rejects = tables.rejects;
  const QString& scans = tables.scans;
  RaggedRows out;
  {
    con.query_int(QStringLiteral("SELECT count(*) FROM read_csv(%1, %2, %3%4, null_padding = false, "
                                 "ignore_errors = true, store_rejects = true, rejects_table = %5, rejects_scan = %6%7)")
                      .arg(lit, dialect_options(s, s.header), columns_option(names, types), enc, quote_literal(rejects),
                           quote_literal(scans), serial ? QStringLiteral(", parallel = false") : QString()));
    const QString limit = line_limit ? QStringLiteral(" AND line <= %1").arg(*line_limit) : QString();
    QueryResult r = con.query(
        QStringLiteral("SELECT count(DISTINCT line) FILTER (WHERE error_type::VARCHAR = 'MISSING COLUMNS'), "
                       "count(DISTINCT line) FILTER (WHERE error_type::VARCHAR = 'TOO MANY COLUMNS'), "
                       "coalesce(max(column_idx) FILTER (WHERE error_type::VARCHAR = 'TOO MANY COLUMNS'), 0)::BIGINT "
                       "FROM %1 WHERE error_type::VARCHAR IN ('MISSING COLUMNS', 'TOO MANY COLUMNS')%2")
            .arg(quote_identifier(rejects), limit));
    auto f = result_to_frame(r);
    out.short_rows = f->iat(0, 0).toLongLong();
    out.long_rows = f->iat(0, 1).toLongLong();
    out.max_fields = static_cast<int>(f->iat(0, 2).toLongLong());
    if (out.short_rows > 0 || out.long_rows > 0) {
      QueryResult at = con.query(
          QStringLiteral("SELECT error_type::VARCHAR = 'TOO MANY COLUMNS', p FROM (SELECT DISTINCT error_type, "
                         "line_byte_position::BIGINT AS p, row_number() OVER (PARTITION BY error_type ORDER BY "
                         "line_byte_position) AS k FROM (SELECT DISTINCT error_type, line_byte_position FROM %1 "
                         "WHERE error_type::VARCHAR IN ('MISSING COLUMNS', 'TOO MANY COLUMNS')%2)) WHERE k <= 10")
              .arg(quote_identifier(rejects), limit));
      auto g = result_to_frame(at);
      QList<qint64> short_at, long_at;
      for (qint64 i = 0; i < g->row_count(); ++i)
        (g->iat(i, 0).toBool() ? long_at : short_at) << g->iat(i, 1).toLongLong();
      out.short_lines = lines_at(path, short_at);
      out.long_lines = lines_at(path, long_at);
    }
  }
  return out;
}

// A CSV or TSV file read whole: the sniffed dialect in one typed pass. Only files that need it pay more:
// ragged rows (short rows padded with nulls, extra fields in added columns) and typed columns that meet
// other values beyond the sniffed rows are read again.
// One delimited read: the plan of how each column is read, tightened on each failure the engine reports.
class DelimitedRead {
 public:
  DelimitedRead(DbConnection& con, const QString& path, const QString& read_path, bool tsv, const QString& encoding,
                bool long_lines, QuoteMarks marks, QStringList input_notes, const QString& table_name,
                const SampleSpec& spec);
  ReadOutcome run();

 private:
  void read_ragged();
  QString query() const;
  // Whether the read meets the records the whole file's scan counted: parts of a file whose records span lines can
  // lose the records' starts, so such a file is read in one part or in parts checked against the scan (rows_checked_).
  bool scanned_records() const { return serial_ || rows_checked_ || !dialect_->records_span_lines(); }
  // Whether every value of column c the read meets is of `kinds`, by the whole file's scan.
  bool settled(int c, unsigned kinds) const {
    // A dump's \N is read as missing.
    if (dialect_->sniff.null_word == QLatin1String("\\N")) kinds |= 1U << ColumnValues::DUMP_NULL;
    return !ragged_ && scanned_records() && names_.size() == dialect_->sniff.names.size() &&
           dialect_->column_only(c, kinds);
  }
  bool in_checked_parts() const { return rows_checked_ && !serial_ && !ragged_; }
  void settle_by_scan();
  // A column whose values the whole file's scan counted as numbers (beside words for a missing value), typed by
  // those counts; false where they do not settle it.
  bool settle_number_column(int c);
  // Whether the whole file's scan settled how every column is read, so that the engine meets no value of another
  // kind.
  bool read_settled() const;
  // Whether the read can go again after `e`: one column read more loosely, the rows as ragged, or the quoting
  // repaired.
  bool loosened_after(const Error& e);
  void widen_number_column(int c, const QString& value);
  void read_float_column(int c, char mark);
  QString text_query() const;
  void read_time_column(int c);
  // `scanned`: the lines are the scan's, where each record begins.
  void settle_time_column(int c, const OddValues& odd, bool scanned);

  DbConnection& con_;
  const QString file_name_;
  const QString table_name_;
  const SampleSpec& spec_;
  const QString text_path_;
  const bool latin1_;
  QString enc_;
  std::optional<CsvDialect> dialect_;
  QString lit_;
  int header_fields_ = 0;
  QStringList input_notes_;
  NumberPlan plan_;
  QStringList names_;
  QStringList ragged_notes_;
  bool ragged_ = false;
  bool quoting_repaired_ = false;
  bool unclosed_repaired_ = false;
  QString small_buffer_;  // the small buffer's option while enc_ holds it
  bool serial_ = false;   // read in one part: records span lines, or the engine's parts met one they could not join
  bool rows_checked_ = false;  // records span lines: read in parts, their rows checked against the scan's records
  bool decimal_comma_file_ = false;
  const bool far_exponent_;  // a text below a float's range ("1e-400") may stand in the file
  QList<int> scan_typed_;    // columns whose type the whole file's scan decided
  // Columns read as text and converted by their expression: dates, times and numbers beside words for a missing
  // value, dates beside dates and times, numbers of forms a typed read does not take.
  QHash<int, QString> missing_times_;
  QHash<int, QStringList> missing_words_;  // the words each column reads as missing, as written
  QList<int> stamps_beside_dates_;         // date columns read as dates and times in the engine's own form
  QStringList time_notes_;
};

DelimitedRead::DelimitedRead(DbConnection& con, const QString& path, const QString& read_path, bool tsv,
                             const QString& encoding, bool long_lines, QuoteMarks marks, QStringList input_notes,
                             const QString& table_name, const SampleSpec& spec)
    : con_(con),
      file_name_(QFileInfo(path).fileName()),
      table_name_(table_name),
      spec_(spec),
      text_path_(read_path),
      latin1_(encoding == QLatin1String("latin-1")),
      input_notes_(std::move(input_notes)),
      far_exponent_(marks.far_exponent) {
  enc_ = QStringLiteral(", encoding = %1").arg(quote_literal(encoding));
  if (long_lines)
    enc_ += QStringLiteral(", max_line_size = %1, buffer_size = %2").arg(MAX_LINE_BYTES).arg(2 * MAX_LINE_BYTES);
  dialect_.emplace(con, read_path, enc_, tsv, marks);
}

ReadOutcome DelimitedRead::run() {
  CsvSniff& s = dialect_->sniff;
  lit_ = quote_literal(dialect_->read_path());
  // Fields of the header: the sniffer names fields beyond it (and empty header fields) itself.
  header_fields_ = static_cast<int>(s.names.size());
  if (s.header)
    while (header_fields_ > 0 && generated_name(s.names[header_fields_ - 1], header_fields_ - 1)) --header_fields_;
  if (header_fields_ == 0) header_fields_ = static_cast<int>(s.names.size());
  if (s.header) {
    const QStringList raw = raw_header(dialect_->read_path(), s, latin1_);
    // A last header field left empty is a field of the header all the same.
    header_fields_ = std::max(header_fields_, static_cast<int>(std::min(raw.size(), s.names.size())));
    input_notes_ << renamed_header_notes(raw, s.names, header_fields_);
  }

  if (const qint64 buffer = read_buffer_bytes(s.names.size(), QFileInfo(dialect_->read_path()).size());
      buffer > 0 && !enc_.contains(QLatin1String("buffer_size"))) {
    small_buffer_ = QStringLiteral(", buffer_size = %1").arg(buffer);
    enc_ += small_buffer_;
  }
  plan_.types = s.types;
  plan_.decimal_comma = QList<bool>(s.types.size(), false);
  plan_.thousands = QList<bool>(s.types.size(), false);
  plan_.float_text = QList<bool>(s.types.size(), false);
  // Columns the whole file's scan counted are typed by its counts: decimal marks first; the first rows decide the
  // columns of a semicolon file the counts leave open.
  const QList<int> open_marks =
      settle_marks_by_scan(*dialect_, s.names, header_fields_ == s.names.size() && !dialect_->uneven_records(), plan_);
  const QList<int> by_rows = s.delim == QLatin1String(";") ? open_marks : QList<int>{};
  check_numbers(con_, lit_, s, enc_, plan_, {}, by_rows, [&](int c) {
    return dialect_->scanned_values(c) || dialect_->first_lines_hold_no_number(c) ||
           text_in_first_rows(*dialect_, c, SNIFF_ROWS);
  });
  if (!by_rows.isEmpty()) check_thousands(con_, lit_, s, enc_, plan_, by_rows);
  bool doubles_checked = false, floats_checked = false;
  names_ = s.names;
  decimal_comma_file_ = s.delim == QLatin1String(";");
  // The sniffer (which allows short rows) found more fields than the header holds, or the whole file's scan found
  // records of another width.
  const bool ragged = header_fields_ < s.names.size() || dialect_->uneven_records();
  // Records that span lines, typed by the scan: the engine's parts find the records' starts or refuse; where the scan
  // does not count the rows, or a sample is read, one part reads them all from their starts.
  if (dialect_->records_span_lines() && dialect_->scan_describes_read())
    serial_ = !(rows_checked_ = dialect_->scanned_rows() && technique_of(spec_) == SamplingTechnique::ALL);
  if (!ragged) settle_by_scan();
  for (const int c : dialect_->times_with_missing_words())
    if (!scan_typed_.contains(c)) read_time_column(c);
  if (ragged) read_ragged();
  // Every retry reads one column more loosely (or the rows as ragged), so the loop ends.
  const int max_attempts = 3 * static_cast<int>(names_.size()) + 8;
  for (int attempt = 0;; ++attempt) {
    try {
      ReadOutcome out =
          FileReader::sample_query(con_, query(), table_name_, spec_, false, file_name_,
                                   input_notes_ + dialect_->notes() + ragged_notes_ + plan_.notes() + time_notes_);
      // Parts that gave other rows than the scan's records are read again in one part.
      if (in_checked_parts() && out.table->row_count() != dialect_->scanned_rows()) {
        serial_ = true;
        continue;
      }
      // Dates a frame cannot hold: the columns are read again as the file writes them (a renamed column keeps
      // the engine's text of its dates).
      bool reread = false;
      for (const QString& name : out.times_as_text) {
        const int c = static_cast<int>(names_.indexOf(name));
        if (c < 0 || plan_.types[c] == QLatin1String("VARCHAR")) continue;
        plan_.to_text(c, name, plan_.times_text);
        reread = true;
      }
      if (reread) continue;
      if (!floats_checked) {
        floats_checked = true;
        // Floats that may not hold their text as written are read again through the text.
        bool reread_floats = false;
        QList<int> short_floats;
        for (int c = 0; c < plan_.types.size(); ++c)
          if (plan_.types[c] == QLatin1String("DOUBLE") && (settled(c, SHORT_NUMBERS) || scan_typed_.contains(c)))
            short_floats << c;
        for (const int c :
             floats_to_check(con_, *out.table, plan_, names_, far_exponent_ ? text_query() : QString(), short_floats)) {
          plan_.float_text[c] = true;
          reread_floats = true;
        }
        if (reread_floats) continue;
      }
      if (!doubles_checked) {
        doubles_checked = true;
        QList<int> fractions;
        for (int c = 0; c < plan_.types.size(); ++c)
          if (plan_.types[c] == QLatin1String("DOUBLE") &&
              ((settled(c, SHORT_NUMBERS) && dialect_->column_has_fraction(c)) || scan_typed_.contains(c)))
            fractions << c;
        const QList<int> unsure = whole_number_doubles(con_, *out.table, s, plan_, names_, fractions);
        if (!unsure.isEmpty() && check_numbers(con_, lit_, s, enc_, plan_, unsure, {})) continue;
      }
      out.table->set_time_formats({s.date_format, s.timestamp_format});
      LoadRecord record = delimited_load_record(s, plan_, names_, text_path_, dialect_->read_path());
      for (auto it = missing_times_.cbegin(); it != missing_times_.cend(); ++it)
        record.time_nulls.insert(names_[it.key()], missing_markers());
      record.columns = column_records(s, plan_, names_, missing_words_, stamps_beside_dates_);
      out.table->set_load_record(std::move(record));
      return out;
    } catch (const Error& e) {
      // Any fault of a read in parts is looked at in a read in one part (a stop ends the load).
      if (in_checked_parts() && !QThread::currentThread()->isInterruptionRequested() && (serial_ = true)) continue;
      if (read_settled() && fault_of_the_reader(e.message())) throw reader_fault(e);
      if (attempt >= max_attempts || !loosened_after(e)) throw;
    }
  }
}

// Columns whose values the whole file's scan counted take their type from those counts before the engine reads:
// dates and times beside words for a missing value or other text, numbers of other kinds than the sniffed rows
// hold, true and false beside other words. Where the scan cannot tell, the read finds out.
void DelimitedRead::settle_by_scan() {
  CsvSniff& s = dialect_->sniff;
  if (!scanned_records() || names_.size() != s.names.size()) return;
  // Day and month in the order every date of the file allows, where the first rows left it open or, in a column
  // left as text, took a date of the other order for text.
  QList<int> dates;
  for (int c = 0; c < names_.size(); ++c)
    if (plan_.types[c] == QLatin1String("DATE")) dates << c;
  for (int c = 0; c < names_.size(); ++c) {
    if (plan_.types[c] != QLatin1String("VARCHAR") || plan_.decimal_comma[c] || plan_.thousands[c]) continue;
    const std::optional<QString> format = date_format_by_scan(*dialect_, c);
    // One date format serves every date column.
    if (!format || (!dates.isEmpty() && *format != date_order_by_scan(*dialect_, dates, s.date_format))) continue;
    plan_.types[c] = QStringLiteral("DATE");
    s.date_format = *format;
    dates << c;
  }
  s.date_format = date_order_by_scan(*dialect_, dates, s.date_format);
  for (int c = 0; c < names_.size(); ++c) {
    const QString type = plan_.types[c];
    if (plan_.decimal_comma[c] || plan_.thousands[c]) continue;
    // Dates and times beside dates (a column the sniffer typed as either, or left as text): counted as a date column
    // beside dates and times, wherever the first stands.
    const ColumnValues* v = dialect_->scanned_values(c);
    const bool beside_dates = (type == QLatin1String("TIMESTAMP") || type == QLatin1String("VARCHAR")) && v &&
                              v->count[ColumnValues::DATE] > 0 && v->count[ColumnValues::TIMESTAMP] > 0 &&
                              (s.date_format.isEmpty() || s.date_format == QLatin1String("%Y-%m-%d"));
    if (time_type(type) || beside_dates) {
      if (beside_dates) plan_.types[c] = QStringLiteral("DATE");
      const auto odd = beside_dates
                           ? time_values_by_scan(con_, *dialect_, c, plan_.types[c], QString())
                           : time_values_by_scan(con_, *dialect_, c, type,
                                                 type == QLatin1String("DATE") ? s.date_format : s.timestamp_format);
      if (!odd || (beside_dates && (odd->stamps == 0 || (type == QLatin1String("VARCHAR") && odd->others > 0)))) {
        plan_.types[c] = type;
        continue;
      }
      if (odd->own_kind == 0 && odd->stamps == 0) {
        // No date or time at all ("Infinity", "-Infinity"): the number rule, else the text as written.
        plan_.types[c] = QStringLiteral("VARCHAR");
        settle_number_column(c);
      } else {
        settle_time_column(c, *odd, true);
      }
    } else if (type == QLatin1String("BOOLEAN")) {
      const auto odd = true_false_values_by_scan(*dialect_, c);
      if (!odd) continue;
      // A column of other words alone (yes and no) is their text, as written.
      if (odd->others > 0) plan_.types[c] = QStringLiteral("VARCHAR");
      if (odd->others > 0 && odd->own_kind > 0)
        time_notes_ << kept_as_text_note(names_[c], QStringLiteral("true/false"), odd->other_values,
                                         lines_text(odd->other_lines, odd->others));
    } else if (type == QLatin1String("BIGINT") || type == QLatin1String("DOUBLE") || type == QLatin1String("VARCHAR")) {
      if (!settle_number_column(c)) continue;
    } else {
      continue;
    }
    scan_typed_ << c;
  }
}

bool DelimitedRead::settle_number_column(int c) {
  const QString& type = plan_.types[c];
  const bool kept = (type == QLatin1String("BIGINT") && settled(c, WHOLE_NUMBERS)) ||
                    (type == QLatin1String("DOUBLE") && !plan_.float_text[c] && settled(c, SHORT_NUMBERS));
  const NumberSettling n = settle_number_by_scan(*dialect_, c, names_[c], kept, decimal_comma_file_, plan_);
  if (!n.settled) return false;
  if (!n.expr.isEmpty()) missing_times_[c] = n.expr;
  if (!n.missing.isEmpty()) missing_words_[c] = n.missing;
  if (!n.note.isEmpty()) time_notes_ << n.note;
  return true;
}

bool DelimitedRead::read_settled() const {
  if (ragged_ || !scanned_records() || !dialect_->scan_describes_read() ||
      names_.size() != dialect_->sniff.names.size())
    return false;
  for (int c = 0; c < names_.size(); ++c) {
    const QString& type = plan_.types[c];
    if (plan_.decimal_comma[c] || plan_.thousands[c]) {
      if (plan_.marks_by_scan.contains(c)) continue;
      return false;
    }
    if (scan_typed_.contains(c) || (type == QLatin1String("VARCHAR") && !missing_times_.contains(c))) continue;
    if ((type == QLatin1String("BIGINT") && settled(c, WHOLE_NUMBERS)) ||
        (type == QLatin1String("BOOLEAN") && settled(c, TRUE_FALSE_WORDS)) ||
        (type == QLatin1String("DOUBLE") && !plan_.float_text[c] && settled(c, SHORT_NUMBERS)))
      continue;
    return false;
  }
  return true;
}

// Counts the ragged rows and adds a column for every field beyond the header.
void DelimitedRead::read_ragged() {
  const CsvSniff& s = dialect_->sniff;
  ragged_ = true;
  std::optional<qint64> line_limit;
  if (technique_of(spec_) == SamplingTechnique::TOP)
    line_limit = std::max<qint64>(0, *spec_.sample_size) + s.skip + (s.header ? 1 : 0);
  RaggedRows rows = count_ragged_rows(con_, dialect_->read_path(), s, header_fields_, enc_, line_limit, serial_);
  // Rows that a quote made uneven keep the header's fields, and are named as rows read from broken quoting.
  if ((rows.short_rows > 0 || rows.long_rows > 0) && dialect_->repair_uneven_quoted_rows(header_fields_)) {
    lit_ = quote_literal(dialect_->read_path());
    rows = count_ragged_rows(con_, dialect_->read_path(), s, header_fields_, enc_, line_limit, serial_);
    // The fields the sniffer found beyond the header were those rows'.
    const int kept = std::max(header_fields_, rows.max_fields);
    if (names_.size() > kept) {
      names_.resize(kept);
      plan_.types.resize(kept);
      plan_.decimal_comma.resize(kept);
      plan_.thousands.resize(kept);
      plan_.float_text.resize(kept);
    }
    // Columns the uneven rows made text take the types sniffed from the repaired rows.
    for (int c = 0; c < kept && c < s.types.size(); ++c)
      if (plan_.types[c] == QLatin1String("VARCHAR") && !plan_.decimal_comma[c] && !plan_.thousands[c])
        plan_.types[c] = s.types[c];
  }
  const int width = std::max<int>(static_cast<int>(names_.size()), rows.max_fields);
  QStringList added;
  for (int c = 0; c < width; ++c) {
    if (c >= names_.size()) {
      names_ << QString();
      plan_.types << QStringLiteral("VARCHAR");
      plan_.decimal_comma << false;
      plan_.thousands << false;
      plan_.float_text << false;
    }
    if (s.header && c >= header_fields_) {
      QString name = QStringLiteral("Unnamed: %1").arg(c);
      for (int k = 1; names_.contains(name); ++k) name = QStringLiteral("Unnamed: %1.%2").arg(c).arg(k);
      names_[c] = name;
      added << name;
    } else if (names_[c].isEmpty()) {
      names_[c] = QStringLiteral("column%1").arg(c);
      added << names_[c];
    }
  }
  if (rows.short_rows == 0 && rows.long_rows == 0) return;
  QStringList parts;
  const QString than = s.header ? QStringLiteral("the header") : QStringLiteral("the other rows");
  if (rows.short_rows > 0)
    parts << QStringLiteral("%1 had fewer fields than %2 and %3 padded with empty values: %4")
                 .arg(rows_text(rows.short_rows), than,
                      rows.short_rows == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                      lines_text(rows.short_lines, rows.short_rows));
  if (rows.long_rows > 0)
    parts << QStringLiteral("%1 had more fields, kept in the added %2 %3: %4")
                 .arg(rows_text(rows.long_rows),
                      added.size() == 1 ? QStringLiteral("column") : QStringLiteral("columns"),
                      FileReader::quoted_list(added), lines_text(rows.long_lines, rows.long_rows));
  ragged_notes_ << parts.join(QStringLiteral("; "));
}

QString DelimitedRead::query() const {
  const CsvSniff& s = dialect_->sniff;
  QStringList items;
  QStringList read_types = plan_.types;
  bool converted = false;
  // Many integer columns are checked by one expression over a list of them: one per column takes the
  // engine seconds to plan. A top sample keeps the checks per column, so that its count reads no value.
  QList<int> integers;
  for (int c = 0; c < names_.size(); ++c)
    if (!plan_.decimal_comma[c] && plan_.types[c] == QLatin1String("BIGINT") && !settled(c, WHOLE_NUMBERS) &&
        !missing_times_.contains(c))
      integers << c;
  const bool one_check = integers.size() >= WIDE_CHECK_COLUMNS && technique_of(spec_) != SamplingTechnique::TOP;
  const bool engine_commas = engine_reads_commas(plan_, static_cast<int>(names_.size()), [&](int c) {
    return plan_.types[c] == QLatin1String("DOUBLE") && !plan_.float_text[c] && !missing_times_.contains(c);
  });
  for (int c = 0; c < names_.size(); ++c) {
    const QString q = quote_identifier(names_[c]);
    if (missing_times_.contains(c)) {
      read_types[c] = QStringLiteral("VARCHAR");
      items << QStringLiteral("%1 AS %2").arg(missing_times_[c], q);
      converted = true;
    } else if (plan_.decimal_comma[c] || plan_.thousands[c]) {
      items << marks_item(plan_, c, q, engine_commas, read_types[c]);
      converted = true;
    } else if (plan_.types[c] == QLatin1String("BOOLEAN") && !settled(c, TRUE_FALSE_WORDS)) {
      read_types[c] = QStringLiteral("VARCHAR");
      items << QStringLiteral("%1 AS %2").arg(true_false_expr(q, c), q);
      converted = true;
    } else if (plan_.types[c] == QLatin1String("BIGINT") && !settled(c, WHOLE_NUMBERS)) {
      read_types[c] = QStringLiteral("VARCHAR");
      items << (one_check ? QStringLiteral("TRY_CAST(%1 AS BIGINT) AS %1").arg(q)
                          : QStringLiteral("%1 AS %2").arg(whole_number_expr(q, c), q));
      converted = true;
    } else if (plan_.types[c] == QLatin1String("DOUBLE") && plan_.float_text[c]) {
      // Read as text, so that digits a float would lose, or a number beyond its range, stop the read.
      read_types[c] = QStringLiteral("VARCHAR");
      items << QStringLiteral("%1 AS %2").arg(float_expr(q, c), q);
      converted = true;
    } else if (plan_.types[c].startsWith(QLatin1String("DECIMAL"))) {
      read_types[c] = QStringLiteral("VARCHAR");
      items << QStringLiteral("%1 AS %2").arg(exact_decimal_expr(q, plan_.types[c], '.'), q);
      converted = true;
    } else {
      items << q;
    }
  }
  QString from = QStringLiteral("SELECT %1 FROM read_csv(%2, %3, %4%5, null_padding = %6)")
                     .arg(converted ? items.join(QStringLiteral(", ")) : QStringLiteral("*"), lit_,
                          dialect_options(s, s.header), columns_option(names_, read_types),
                          enc_ + (engine_commas ? QStringLiteral(", decimal_separator = ','") : QString()),
                          ragged_   ? QStringLiteral("true, parallel = false")
                          : serial_ ? QStringLiteral("false, parallel = false")
                                    : QStringLiteral("false"));
  if (one_check) {
    QStringList values, indexes;
    for (int c : integers) {
      values << quote_identifier(names_[c]);
      indexes << QString::number(c);
    }
    from += QStringLiteral(" WHERE %1")
                .arg(whole_numbers_check(values.join(QStringLiteral(", ")), indexes.join(QStringLiteral(", "))));
  }
  return from;
}

bool DelimitedRead::loosened_after(const Error& e) {
  static const QRegularExpression structural(QStringLiteral("Expected Number of Columns: \\d+ Found: \\d+"));
  static const QRegularExpression conversion(
      QStringLiteral("converting column \"(.*)\"\\. Could not convert string \"(.*)\" to '(\\w+)'"));
  static const QRegularExpression decimal_comma_failed(QStringLiteral("^[A-Za-z ]*Error: decimal comma column (\\d+)"));
  static const QRegularExpression whole_number_failed(QStringLiteral("^[A-Za-z ]*Error: integer column (\\d+): (.*)$"),
                                                      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression true_false_failed(QStringLiteral("^[A-Za-z ]*Error: boolean column (\\d+): "));
  const QString m = e.message();
  // A part of the small buffer can begin inside a quoted value whose lines look like records, where the engine
  // loses the records' starts: the file is read again through the engine's own buffer before its rows are
  // taken for ragged or its quoting for broken.
  const bool parts_lost = m.contains(QLatin1String("Parallel CSV Reader"), Qt::CaseInsensitive);
  if (!small_buffer_.isEmpty() && (parts_lost || structural.match(m).hasMatch() ||
                                   m.contains(QLatin1String("unterminated quote"), Qt::CaseInsensitive))) {
    enc_.remove(small_buffer_);
    small_buffer_.clear();
    return true;
  }
  // The engine's own parts can lose the records' starts as well (quoted values of many lines): a quoted file
  // is read in one part before its rows are taken for ragged.
  if (!serial_ && !ragged_ && (parts_lost || (!dialect_->sniff.quote.isEmpty() && structural.match(m).hasMatch()))) {
    serial_ = true;
    return true;
  }
  if (const auto bm = true_false_failed.match(m); bm.hasMatch()) {
    const int c = bm.captured(1).toInt();
    if (c < 0 || c >= names_.size() || plan_.types[c] != QLatin1String("BOOLEAN")) return false;
    plan_.types[c] = QStringLiteral("VARCHAR");
    return true;
  }
  // A row beyond the sniffed ones breaks the quoting: such rows are rewritten and the file read again. A quote
  // left open runs the record on to the file's end, which the engine may also refuse as an over-long line once
  // the read allows long lines.
  const bool unterminated = m.contains(QLatin1String("unterminated quote"), Qt::CaseInsensitive);
  const bool long_record = m.contains(QLatin1String("Maximum line size"), Qt::CaseInsensitive) &&
                           enc_.contains(QLatin1String("max_line_size"));
  if (!unclosed_repaired_ && (unterminated || long_record)) {
    unclosed_repaired_ = true;
    if (dialect_->repair_unclosed_quotes()) {
      lit_ = quote_literal(dialect_->read_path());
      return true;
    }
  }
  if (!quoting_repaired_ && unterminated) {
    quoting_repaired_ = true;
    if (dialect_->repair_quoting()) {
      lit_ = quote_literal(dialect_->read_path());
      return true;
    }
  }
  if (!ragged_ && structural.match(m).hasMatch()) {
    read_ragged();
    return true;
  }
  static const QRegularExpression thousands_failed(QStringLiteral("^[A-Za-z ]*Error: thousands column (\\d+): (.*)$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
  if (const auto tm = thousands_failed.match(m); tm.hasMatch()) {
    const int c = tm.captured(1).toInt();
    if (c < 0 || c >= names_.size() || !plan_.thousands[c]) return false;
    static const QRegularExpression decimal_comma_value(QStringLiteral("^%1$").arg(DECIMAL_COMMA_NUMBER));
    plan_.to_text(c, names_[c], plan_.kept_text);
    // A decimal comma further on: the column holds decimals, its dots still between thousands.
    if (decimal_comma_value.match(tm.captured(2).trimmed()).hasMatch()) {
      plan_.kept_text.removeAll(names_[c]);
      plan_.decimal_comma[c] = true;
      plan_.decimal_comma_names << names_[c];
    }
    return true;
  }
  static const QRegularExpression float_failed(QStringLiteral("^[A-Za-z ]*Error: float column (\\d+): (.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
  if (const auto fm = float_failed.match(m); fm.hasMatch()) {
    const int c = fm.captured(1).toInt();
    if (c < 0 || c >= names_.size() || plan_.types[c] != QLatin1String("DOUBLE")) return false;
    read_float_column(c, '.');
    return true;
  }
  const auto dm = decimal_comma_failed.match(m);
  if (dm.hasMatch()) {
    const int c = dm.captured(1).toInt();
    if (c < 0 || c >= names_.size() || !plan_.decimal_comma[c] || plan_.types[c].startsWith(QLatin1String("DECIMAL")))
      return false;
    read_float_column(c, ',');
    return true;
  }
  const auto cm = conversion.match(m);
  const auto wm = whole_number_failed.match(m);
  int c = cm.hasMatch() ? static_cast<int>(names_.indexOf(cm.captured(1))) : -1;
  QString value = cm.captured(2).trimmed();
  if (wm.hasMatch()) {
    c = wm.captured(1).toInt();
    value = wm.captured(2).trimmed();
    if (c >= names_.size() || plan_.types[c] != QLatin1String("BIGINT")) return false;
  }
  if (c < 0) return false;
  if (plan_.types[c] == QLatin1String("BIGINT")) {
    widen_number_column(c, value);
  } else if (plan_.types[c] == QLatin1String("DOUBLE")) {
    plan_.to_text(c, names_[c], plan_.kept_text);
  } else if (time_type(plan_.types[c]) && !missing_times_.contains(c)) {
    read_time_column(c);
  } else {
    return false;
  }
  return true;
}

// A date, timestamp or time column meets a value of another kind beyond the sniffed rows. Every such value of the
// column is found in one read: when each is a word for a missing value, the column keeps its type with those cells
// missing, else it is kept as text; either way the note names the values and their lines.
void DelimitedRead::read_time_column(int c) {
  const CsvSniff& s = dialect_->sniff;
  const QString type = plan_.types[c];
  QStringList types;
  for (int k = 0; k < names_.size(); ++k) types << (k == c ? type : QStringLiteral("VARCHAR"));
  const RejectTables tables(con_);
  // The column is counted so that its values are read.
  con_.query_int(QStringLiteral("SELECT count(%8) FROM read_csv(%1, %2, %3%4, null_padding = %5, parallel = false, "
                                "ignore_errors = true, store_rejects = true, rejects_table = %6, rejects_scan = %7)")
                     .arg(lit_, dialect_options(s, s.header), columns_option(names_, types), enc_,
                          ragged_ ? QStringLiteral("true") : QStringLiteral("false"), quote_literal(tables.rejects),
                          quote_literal(tables.scans), quote_identifier(names_[c])));
  QueryResult r = con_.query(
      QStringLiteral("SELECT line::BIGINT, error_message FROM %1 WHERE column_idx = %2 AND error_type::VARCHAR = "
                     "'CAST' ORDER BY line")
          .arg(quote_identifier(tables.rejects))
          .arg(c + 1));
  auto f = result_to_frame(r);
  static const QRegularExpression value_re(QStringLiteral("Could not convert string \"(.*)\" to '"));
  OddValues odd;
  for (qint64 i = 0; i < f->row_count(); ++i) {
    const QString value = value_re.match(f->iat(i, 1).toString()).captured(1);
    const qint64 line = f->iat(i, 0).toLongLong();
    if (missing_marker(value.toUtf8())) {
      odd.missing_lines << line;
      if (!odd.missing_words.contains(value)) odd.missing_words << value;
    } else {
      odd.other_lines << line;
      if (odd.other_values.size() < 3 && !odd.other_values.contains(value)) odd.other_values << value;
    }
  }
  odd.missing = odd.missing_lines.size();
  odd.others = odd.other_lines.size();
  settle_time_column(c, odd, false);
}

// A date, timestamp or time column's odd values, found: when each is a word for a missing value, the column keeps
// its type with those cells missing, else it is kept as text; either way the note names the values and their lines.
void DelimitedRead::settle_time_column(int c, const OddValues& odd, bool scanned) {
  const CsvSniff& s = dialect_->sniff;
  if (odd.missing == 0 && odd.others == 0 && odd.stamps == 0) return;
  // Dates beside dates with a time of day: dates and times, each as written (a date at midnight).
  if (odd.others == 0 && odd.stamps > 0) {
    plan_.types[c] = QStringLiteral("TIMESTAMP");
    stamps_beside_dates_ << c;
    time_notes_ << QStringLiteral(
                       "the date column \"%1\" holds dates with a time of day too and was read as dates and "
                       "times: %2")
                       .arg(names_[c], lines_text(odd.stamp_lines, odd.stamps));
    if (odd.missing == 0) missing_times_[c] = QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(quote_identifier(names_[c]));
  }
  const QString type = plan_.types[c];
  if (odd.missing == 0 && odd.others == 0) return;
  // The engine counts a record's lines from its first; a value's own line is that line only where no record spans
  // lines. The scan names the line each record begins at.
  const QString where = !scanned && dialect_->records_span_lines() ? QStringLiteral("the record at ") : QString();
  const QString kind = type == QLatin1String("DATE")   ? QStringLiteral("date")
                       : type == QLatin1String("TIME") ? QStringLiteral("time")
                                                       : QStringLiteral("date and time");
  if (odd.others == 0) {
    const QString q = quote_identifier(names_[c]);
    QStringList markers, quoted;
    for (const QString& w : odd.missing_words) {
      if (!markers.contains(quote_literal(w.trimmed().toLower()))) markers << quote_literal(w.trimmed().toLower());
      quoted << QStringLiteral("\"%1\"").arg(w.left(40));
    }
    const QString format = type == QLatin1String("DATE") ? s.date_format : s.timestamp_format;
    const QString value = format.isEmpty() || type == QLatin1String("TIME") || odd.stamps > 0
                              ? QStringLiteral("CAST(%1 AS %2)").arg(q, type)
                              : QStringLiteral("CAST(strptime(%1, %2) AS %3)").arg(q, quote_literal(format), type);
    missing_times_[c] = QStringLiteral("CASE WHEN lower(trim(%1)) IN (%2) THEN NULL ELSE %3 END")
                            .arg(q, markers.join(QStringLiteral(", ")), value);
    missing_words_[c] = odd.missing_words;
    time_notes_ << QStringLiteral("the %1 column \"%2\" holds %3 for a missing value, read as missing: %4%5")
                       .arg(kind, names_[c], quoted.join(QStringLiteral(", ")), where,
                            lines_text(odd.missing_lines, odd.missing));
    return;
  }
  plan_.to_text(c, names_[c], plan_.times_text);
  plan_.times_text.removeAll(names_[c]);
  QList<qint64> lines = odd.other_lines + odd.missing_lines;
  std::sort(lines.begin(), lines.end());
  time_notes_ << kept_as_text_note(names_[c], kind, odd.other_values.isEmpty() ? odd.missing_words : odd.other_values,
                                   where + lines_text(lines, odd.missing + odd.others));
}

// A float or decimal-comma column meets a value a float does not hold as written: the column is typed by the
// number rule over all its values.
void DelimitedRead::read_float_column(int c, char mark) { type_by_rule(con_, text_query(), plan_, c, names_[c], mark); }

// The file read with every column as text.
QString DelimitedRead::text_query() const {
  const CsvSniff& s = dialect_->sniff;
  QStringList text_types;
  for (int k = 0; k < names_.size(); ++k) text_types << QStringLiteral("VARCHAR");
  return QStringLiteral("SELECT * FROM read_csv(%1, %2, %3%4, null_padding = %5)")
      .arg(lit_, dialect_options(s, s.header), columns_option(names_, text_types), enc_,
           ragged_ ? QStringLiteral("true, parallel = false") : QStringLiteral("false"));
}

// A typed number column meets another value beyond the sniffed rows: a whole number beyond 64 bits keeps the
// column as text, a decimal comma (semicolon files) or another number makes it floating point, any other text
// keeps it as text.
void DelimitedRead::widen_number_column(int c, const QString& value) {
  static const QRegularExpression whole(QStringLiteral("^%1$").arg(WHOLE_NUMBER));
  static const QRegularExpression decimal_comma_value(QStringLiteral("^%1$").arg(DECIMAL_COMMA_NUMBER));
  static const QRegularExpression code(QStringLiteral("^[+-]?0[xXbBoO]"));
  bool is_number = false;
  value.toDouble(&is_number);
  QStringList unnamed;
  if (code.match(value).hasMatch()) {
    // Hexadecimal, binary and octal codes the engine takes for numbers are text, as written.
    plan_.to_text(c, names_[c], unnamed);
  } else if (whole.match(value).hasMatch()) {
    plan_.to_text(c, names_[c], plan_.too_big);
  } else if (decimal_comma_file_ && decimal_comma_value.match(value).hasMatch()) {
    plan_.types[c] = QStringLiteral("VARCHAR");
    plan_.decimal_comma[c] = true;
    plan_.decimal_comma_names << names_[c];
  } else if (is_number) {
    plan_.types[c] = QStringLiteral("DOUBLE");
  } else {
    plan_.to_text(c, names_[c], plan_.kept_text);
  }
}

}  // namespace

ReadOutcome read_delimited(DbConnection& con, const QString& path, const QString& read_path, bool tsv,
                           const QString& encoding, bool long_lines, QuoteMarks marks, QStringList input_notes,
                           const QString& table_name, const SampleSpec& spec) {
  return DelimitedRead(con, path, read_path, tsv, encoding, long_lines, marks, std::move(input_notes), table_name, spec)
      .run();
}

}  // namespace tavrixcore::engine::delimited
