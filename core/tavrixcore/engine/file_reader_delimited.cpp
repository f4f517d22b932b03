#include "tavrixcore/engine/file_reader_delimited.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "tavrixcore/engine/delimited_read.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::delimited {

// A line the engine reads under its default limit fits the small buffer.
static_assert(SMALL_BUFFER_BYTES >= ENGINE_LINE_BYTES);

namespace {

// The bytes of a file's head looked at for lines inside quoted values that the engine's parts could take for records.
constexpr qint64 RECORD_LIKE_HEAD = 2 * SMALL_BUFFER_BYTES;

// Whether the engine's parts, each of which looks for the first record's start from a line, could lose the records'
// starts in the file at `path` (its records over lines, quoted by `q`): a line wholly inside a quoted value that splits
// into `width` fields as a record would, or a quoted value longer than a part of `buffer` bytes, in the file's head.
bool parts_may_lose_records(const QString& path, const QByteArray& delim, char q, qsizetype width, qint64 buffer) {
  QFile in(path);
  if (!q || delim.isEmpty() || !in.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = in.read(RECORD_LIKE_HEAD);
  const char* p = head.constData();
  const qsizetype n = head.size();
  bool quoted = false;
  qsizetype opened = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] == q) {
      // A doubled quote inside a value closes and opens it again.
      quoted = !quoted;
      if (quoted) opened = i;
    } else if (p[i] == '\n' && quoted) {
      if (i - opened > buffer) return true;
      const qsizetype end = head.indexOf('\n', i + 1);
      if (end < 0) break;
      QByteArray line = head.mid(i + 1, end - i - 1);
      if (line.endsWith('\r')) line.chop(1);
      if (!line.contains(q) && split_fields(line, delim, q).size() == width) return true;
    }
  }
  return quoted && n - opened > buffer;
}

}  // namespace

qint64 read_buffer_bytes(qsizetype columns, qint64 file_bytes) {
  // The small buffer at every size: a larger one for a large file cost the engine more CPU on short rows (some
  // 30% on 10M rows of 60 bytes) and more time on quoted ones, and gave no core less to do.
  Q_UNUSED(file_bytes);
  const qint64 buffer = SMALL_BUFFER_BYTES * std::max<qint64>(columns, SMALL_BUFFER_COLUMNS) / SMALL_BUFFER_COLUMNS;
  return buffer < ENGINE_BUFFER_BYTES ? buffer : 0;
}

DelimitedRead::DelimitedRead(DbConnection& con, const QString& path, const QString& read_path, bool tsv,
                             const QString& encoding, bool long_lines, QuoteMarks marks, QStringList input_notes,
                             const QString& table_name, const SampleSpec& spec)
    : con_(con),
      file_name_(QFileInfo(path).fileName()),
      table_name_(table_name),
      spec_(spec),
      text_path_(read_path),
      latin1_(encoding == QLatin1String("latin-1")),
      input_notes_(std::move(input_notes)) {
  enc_ = QStringLiteral(", encoding = %1").arg(quote_literal(encoding));
  const QString long_options =
      QStringLiteral(", max_line_size = %1, buffer_size = %2").arg(MAX_LINE_BYTES).arg(2 * MAX_LINE_BYTES);
  if (long_lines) enc_ += long_options;
  dialect_.emplace(con, read_path, enc_, tsv, marks, long_lines ? 0 : ENGINE_LINE_BYTES, long_options);
  if (dialect_->long_records()) enc_ += long_options;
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
    name_empty_header_fields(raw, s.names, header_fields_);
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
  // Columns the whole file's scan counted are typed by its counts: decimal marks first (in a file of uneven rows, every
  // column by the fields' positions, where no repair of quotes rewrites a row). The columns of a file the scan does
  // not describe (an escape other than the quote, rows rewritten since the scan), and numbers beside a value it does
  // not hold whole, are typed by the number rule over every row.
  // The sniffed fields beyond the header take their names before the scan types them, so that their reads and notes
  // name them as the table does.
  QStringList names = s.names;
  if (s.header)
    for (int c = header_fields_; c < names.size(); ++c) names[c] = added_column_name(names, c);
  const QList<int> open_marks = settle_marks_by_scan(*dialect_, names, static_cast<int>(names.size()), plan_);
  QList<int> by_marks, by_rule;
  for (int c = 0; c < s.types.size() && c < plan_.types.size(); ++c) {
    if (s.delim == QLatin1String(";") && open_marks.contains(c)) {
      if (s.types[c] == QLatin1String("VARCHAR") || plan_.types[c] == QLatin1String("DOUBLE")) by_marks << c;
    } else if (s.types[c] == QLatin1String("VARCHAR") && plan_.types[c] == QLatin1String("VARCHAR") &&
               (!dialect_->scanned_values(c) || numbers_past_the_scan(*dialect_, c)) &&
               !dialect_->first_lines_hold_no_number(c)) {
      by_rule << c;
    }
  }
  if (!by_marks.isEmpty() || !by_rule.isEmpty()) {
    QString row_column;
    RowPlaces places;
    const QString read =
        numbered_rows(enc_ + QStringLiteral(", null_padding = true, parallel = false"), names, row_column, places);
    type_undescribed(con_, read, names, plan_, by_rule, by_marks, std::move(places), row_column);
  }
  names_ = names;
  decimal_comma_file_ = s.delim == QLatin1String(";");
  // The sniffer (which allows short rows) found more fields than the header holds, or the whole file's scan found
  // records of another width.
  const bool ragged = header_fields_ < s.names.size() || dialect_->uneven_records();
  // Records that span lines, typed by the scan: the engine's parts find the records' starts or refuse; where the scan
  // does not count the rows, or a sample is read, one part reads them all from their starts.
  if (dialect_->records_span_lines() && dialect_->scan_describes_read())
    serial_ = !(rows_checked_ = dialect_->scanned_rows() && technique_of(spec_) == SamplingTechnique::ALL);
  // Records the parts would lose are read in one part at once.
  if (rows_checked_ && !serial_ &&
      parts_may_lose_records(dialect_->read_path(), s.delim.toUtf8(),
                             s.quote.isEmpty() ? '\0' : s.quote.at(0).toLatin1(), s.names.size(),
                             small_buffer_.isEmpty() ? ENGINE_BUFFER_BYTES : read_buffer_bytes(s.names.size(), 0)))
    serial_ = true;
  settle_by_scan();
  for (const int c : dialect_->times_with_missing_words())
    if (!scan_typed_.contains(c) && !far_by_scan(c)) read_time_column(c);
  if (ragged) read_ragged();
  // Dates and times beyond what a frame holds, met by the scan: read as text at once.
  for (int c = 0; c < plan_.types.size(); ++c) keep_far_times(c);
  // Every retry reads one column more loosely (or the rows as ragged), so the loop ends.
  const int max_attempts = 3 * static_cast<int>(names_.size()) + 8;
  for (int attempt = 0;; ++attempt) {
    // Float columns the whole file's counts do not settle are read through the number rule: a value no float holds
    // as written stops the read, which names it.
    for (int c = 0; c < plan_.types.size(); ++c)
      if (plan_.types[c] == QLatin1String("DOUBLE") && !settled(c, SHORT_NUMBERS) && !scan_typed_.contains(c) &&
          !missing_times_.contains(c))
        plan_.float_text[c] = true;
    bare_ = bare_words_missing(*dialect_, names_, [this](int c) {
      return plan_.types[c] == QLatin1String("VARCHAR") && !missing_times_.contains(c) && !plan_.decimal_comma[c] &&
             !plan_.thousands[c];
    });
    try {
      ReadOutcome out = FileReader::sample_query(con_, query(), table_name_, spec_, false, file_name_,
                                                 input_notes_ + dialect_->notes() + ragged_notes_ + plan_.notes() +
                                                     time_notes_ + bare_.notes + either_order_notes() +
                                                     nan_notes(*dialect_, plan_, names_, missing_words_),
                                                 rows_by_scan());
      // Parts that gave other rows than the scan's records are read again in one part.
      if (in_checked_parts() && out.table->row_count() != dialect_->scanned_rows()) {
        serial_ = true;
        continue;
      }
      // Dates a frame cannot hold that the scan did not tell (a column it does not count, as in ragged rows; a day
      // and month of an edge year the value leaves open): the columns are read again as the file writes them (a
      // renamed column keeps the engine's text of its dates).
      bool reread = false;
      for (const QString& name : out.times_as_text) {
        const int c = static_cast<int>(names_.indexOf(name));
        if (c < 0 || plan_.types[c] == QLatin1String("VARCHAR")) continue;
        plan_.to_text(c, name, plan_.times_text);
        reread = true;
      }
      if (reread) continue;
      dialect_->add_blanks_before_comments(*out.table);
      out.table->set_time_formats({s.date_format, s.timestamp_format});
      LoadRecord record = delimited_load_record(s, plan_, names_, text_path_, dialect_->read_path(),
                                                dialect_->escaped_line_ends(), dialect_->padded_table());
      record.bare_nulls = bare_.words;
      for (auto it = missing_times_.cbegin(); it != missing_times_.cend(); ++it)
        record.time_nulls.insert(names_[it.key()], missing_markers());
      record.columns = column_records(s, plan_, names_, missing_words_, stamps_beside_dates_);
      for (auto it = own_formats_.cbegin(); it != own_formats_.cend(); ++it)
        record.columns[it.key()].format = it.value();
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
  // A date column whose every date reads in one order, the other of the order the file's other date columns settle
  // on (a day past 12 in each order, in two columns): read in its own.
  const QString settled = date_order_by_scan(*dialect_, dates, s.date_format);
  for (const int c : QList<int>(dates)) {
    const ColumnValues* v = dialect_->scanned_values(c);
    const std::optional<QString> own = date_format_by_scan(*dialect_, c);
    if (!v || !own || *own == settled || !(v->forms & (ColumnValues::NOT_DAY_FIRST | ColumnValues::NOT_MONTH_FIRST)))
      continue;
    if (read_in_own_order(c, QStringLiteral("DATE"), *own)) dates.removeAll(c);
  }
  for (int c = 0; c < names_.size(); ++c) {
    if (plan_.types[c] != QLatin1String("VARCHAR") || plan_.decimal_comma[c] || plan_.thousands[c]) continue;
    const std::optional<QString> format = date_format_by_scan(*dialect_, c);
    if (!format) continue;
    // One date format serves every date column: the order the others need, which dates either order reads take too
    // (date_format_by_scan gives them day first), or this column's where every other column reads in it.
    const bool open =
        !(dialect_->scanned_values(c)->forms & (ColumnValues::NOT_DAY_FIRST | ColumnValues::NOT_MONTH_FIRST));
    QString order = *format;
    if (!dates.isEmpty()) {
      const QString others = date_order_by_scan(*dialect_, dates, s.date_format);
      const QString with_this = date_order_by_scan(*dialect_, dates + QList<int>{c}, s.date_format);
      if (others == *format ||
          (open && others == QString(*format).replace(0, 2, QStringLiteral("%m")).replace(3, 2, QStringLiteral("%d"))))
        order = others;
      else if (with_this != *format || with_this == s.date_format) {
        // The file's date format cannot read this column: read in its own order.
        read_in_own_order(c, QStringLiteral("DATE"), *format);
        continue;
      }
    }
    plan_.types[c] = QStringLiteral("DATE");
    s.date_format = order;
    dates << c;
  }
  s.date_format = date_order_by_scan(*dialect_, dates, s.date_format);
  // ISO dates alone the sniffer took for dates and times at midnight, as it does beside dates of another format.
  for (int c = 0; c < names_.size(); ++c) {
    const ColumnValues* v = dialect_->scanned_values(c);
    const unsigned iso = ColumnValues::DASH | ColumnValues::YEAR_FIRST;
    if (plan_.types[c] == QLatin1String("TIMESTAMP") && v && v->count[ColumnValues::DATE] > 0 &&
        v->count[ColumnValues::TIMESTAMP] == 0 && (v->forms & iso) == iso &&
        !(v->forms & (ColumnValues::SLASH | ColumnValues::DOT | ColumnValues::YEAR_LAST)))
      read_in_own_order(c, QStringLiteral("DATE"), QString());
  }
  settle_stamp_order();
  settle_minute_stamps();
  for (int c = 0; c < names_.size(); ++c) {
    const QString type = plan_.types[c];
    if (plan_.decimal_comma[c] || plan_.thousands[c] || own_formats_.contains(c)) continue;
    // Dates and times beside dates (a column the sniffer typed as either, or left as text): counted as a date column
    // beside dates and times, wherever the first stands.
    if (settle_stamps_beside_dates(c)) continue;
    if (name_far_years(c)) {
      scan_typed_ << c;
      continue;
    }
    const ColumnValues* v = dialect_->scanned_values(c);
    const bool beside_dates = (type == QLatin1String("TIMESTAMP") || type == QLatin1String("VARCHAR")) && v &&
                              v->count[ColumnValues::DATE] > 0 && v->count[ColumnValues::TIMESTAMP] > 0 &&
                              (s.date_format.isEmpty() || s.date_format == QLatin1String("%Y-%m-%d"));
    // Dates, dates and times (ISO, or day and month in one order) or times beside fewer other texts (an impossible
    // day, "2024-02-30"), which the sniffer left as text: kept as text and named, as where the others stand past
    // the sniffed rows.
    // Words for a missing value alone beside them (blanks alone among them), however many: the dates decide.
    const qint64 dates = v ? v->count[ColumnValues::DATE] : 0, stamps = v ? v->count[ColumnValues::TIMESTAMP] : 0,
                 times = v ? v->count[ColumnValues::TIME] : 0;
    const qint64 texts_on_rows = count_on_rows(*dialect_, c, ColumnValues::OTHER).value_or(0);
    const bool times_beside_text =
        type == QLatin1String("VARCHAR") && v && !v->counted_out() &&
        texts_on_rows + count_on_rows(*dialect_, c, ColumnValues::MISSING_WORD).value_or(0) > 0 &&
        (dates > 0) + (stamps > 0) + (times > 0) == 1 &&
        (dates + stamps + times > v->count[ColumnValues::OTHER] || texts_on_rows == 0);
    if (times_beside_text) {
      const QString as = dates > 0    ? QStringLiteral("DATE")
                         : stamps > 0 ? QStringLiteral("TIMESTAMP")
                                      : QStringLiteral("TIME");
      plan_.types[c] = as;
      auto odd = time_values_by_scan(con_, *dialect_, c, as, QString());
      if (!odd && times == 0)
        if (const std::optional<QString> format =
                as == QLatin1String("DATE") ? date_format_by_scan(*dialect_, c, true) : stamp_format_beside_others(c))
          odd = time_values_by_scan(con_, *dialect_, c, as, *format);
      // Blanks alone beside them are missing, as words for a missing value are.
      if (odd && odd->own_kind > 0 && (odd->others > 0 || odd->missing > 0) && odd->stamps == 0) {
        settle_time_column(c, *odd, true);
        scan_typed_ << c;
        continue;
      }
      // Values of other kinds beside them: the text column's own rules below.
      plan_.types[c] = type;
    }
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
    } else if (type == QLatin1String("BOOLEAN") ||
               (type == QLatin1String("VARCHAR") && v && v->count[ColumnValues::TRUE_FALSE] > 0)) {
      // True and false beside other words, whatever the first rows held: text, the words named where they are a few.
      const auto odd = true_false_values_by_scan(*dialect_, c);
      if (!odd) {
        if (type == QLatin1String("BOOLEAN")) continue;
        if (!settle_number_column(c)) continue;
      } else if (odd->own_kind > 0 && odd->missing > 0 && odd->others == odd->missing) {
        // True and false beside words for a missing value alone: missing, as in a column of any other kind.
        read_true_false_with_missing(c, *odd);
      } else {
        // A column of other words alone (yes and no) is their text, as written.
        if (odd->others > 0) plan_.types[c] = QStringLiteral("VARCHAR");
        if (few_texts_among(odd->own_kind, odd->others))
          time_notes_ << kept_as_text_note(names_[c], QStringLiteral("true/false"), odd->other_values,
                                           lines_text(odd->other_lines, odd->others));
      }
    } else if (type == QLatin1String("BIGINT") || type == QLatin1String("DOUBLE") || type == QLatin1String("VARCHAR")) {
      if (!settle_number_column(c)) continue;
    } else {
      continue;
    }
    scan_typed_ << c;
  }
}

void DelimitedRead::read_true_false_with_missing(int c, const OddValues& odd) {
  const QString q = quote_identifier(names_[c]);
  plan_.types[c] = QStringLiteral("BOOLEAN");
  missing_times_[c] = missing_words_expr(q, odd.missing_words, QStringLiteral("CAST(trim(%1) AS BOOLEAN)").arg(q));
  missing_words_[c] = odd.missing_words;
  time_notes_ << QStringLiteral("the true/false column \"%1\" holds %2 for a missing value, read as missing: %3")
                     .arg(names_[c], missing_words_named(odd.missing_words),
                          lines_text(odd.missing_lines, odd.missing));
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
    } else if (!bare_.words.isEmpty() && read_types[c] == QLatin1String("VARCHAR")) {
      // The engine keeps a quoted empty text beside quoted words: missing, as any empty field.
      items << QStringLiteral("NULLIF(%1, '') AS %1").arg(q);
      converted = true;
    } else {
      items << q;
    }
  }
  QStringList bare;
  for (const QString& w : bare_.words) bare << quote_literal(w);
  const QString rest =
      enc_ + (engine_commas ? QStringLiteral(", decimal_separator = ','") : QString()) +
      (bare.isEmpty()
           ? QString()
           : QStringLiteral(", nullstr = ['', %1], allow_quoted_nulls = false").arg(bare.join(QStringLiteral(", ")))) +
      QStringLiteral(", null_padding = ") +
      (ragged_   ? QStringLiteral("true, parallel = false")
       : serial_ ? QStringLiteral("false, parallel = false")
                 : QStringLiteral("false"));
  QString from = QStringLiteral("SELECT %1 FROM %2")
                     .arg(converted ? items.join(QStringLiteral(", ")) : QStringLiteral("*"),
                          csv_read_source(lit_, s, names_, read_types, rest));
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

// A float or decimal-comma column meets a value a float does not hold as written: the column is typed by the
// number rule over all its values.
void DelimitedRead::read_float_column(int c, char mark) {
  QString row_column;
  RowPlaces places;
  const QString read = numbered_rows(text_rest(), names_, row_column, places);
  type_by_rule(con_, read, plan_, c, names_[c], mark, std::move(places), row_column);
}

// The file read with every column as text.
QString DelimitedRead::text_query() const { return QStringLiteral("SELECT * FROM ") + text_read(); }

QString DelimitedRead::text_read() const {
  const CsvSniff& s = dialect_->sniff;
  QStringList text_types;
  for (int k = 0; k < names_.size(); ++k) text_types << QStringLiteral("VARCHAR");
  return csv_read_source(lit_, s, names_, text_types, text_rest());
}

QString DelimitedRead::text_rest() const {
  return enc_ + QStringLiteral(", null_padding = ") +
         (ragged_ ? QStringLiteral("true, parallel = false") : QStringLiteral("false"));
}

QString DelimitedRead::numbered_rows(const QString& rest, const QStringList& names, QString& row_column,
                                     RowPlaces& places) const {
  const CsvSniff& s = dialect_->sniff;
  row_column = QStringLiteral("tvx_row");
  while (names.contains(row_column)) row_column += QLatin1Char('_');
  QStringList columns;
  for (const QString& name : names) columns << quote_identifier(name);
  places.path = dialect_->read_path();
  places.above = dialect_->lines_above_rows();
  places.blank_rows = names.size() == 1;
  places.comment = s.comment.isEmpty() ? '\0' : s.comment.at(0).toLatin1();
  places.kept = [this](qint64 line) { return dialect_->row_line(line); };
  // A quoted value may hold line ends: each row's count of them.
  if (!s.quote.isEmpty()) {
    const QString joined = QStringLiteral("concat(%1)").arg(columns.join(QStringLiteral(", ")));
    places.line_ends_sql = QStringLiteral("(length(%1) - length(replace(%1, chr(10), '')))").arg(joined);
  }
  return QStringLiteral("SELECT * FROM ") +
         csv_read_source(lit_, s, names, QStringList(names.size(), QStringLiteral("VARCHAR")), rest, row_column);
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

ReadOutcome read_delimited(DbConnection& con, const QString& path, const QString& read_path, bool tsv,
                           const QString& encoding, bool long_lines, QuoteMarks marks, QStringList input_notes,
                           const QString& table_name, const SampleSpec& spec) {
  return DelimitedRead(con, path, read_path, tsv, encoding, long_lines, marks, std::move(input_notes), table_name, spec)
      .run();
}

}  // namespace tavrixcore::engine::delimited

namespace tavrixcore::engine {

QString csv_read_source(const QString& lit, const CsvSniff& s, const QStringList& names, const QStringList& types,
                        const QString& rest, const QString& ordinal) {
  const bool apart = null_word_holds_escape(s);
  // Numbers read as text keep their decimal commas, which the cast takes as points.
  const bool commas = apart && rest.contains(QLatin1String("decimal_separator = ','"));
  QStringList columns, items;
  for (int c = 0; c < names.size(); ++c) {
    columns << quote_identifier(names[c]);
    const QString type = types.value(c);
    const bool number =
        type == QLatin1String("DOUBLE") || type == QLatin1String("FLOAT") || type.startsWith(QLatin1String("DECIMAL"));
    const QString value = QStringLiteral("NULLIF(%1, %2)").arg(columns.last(), quote_literal(s.null_word));
    items << QStringLiteral("CAST(%1 AS %2) AS %3")
                 .arg(commas && number ? QStringLiteral("replace(%1, ',', '.')").arg(value) : value, type,
                      columns.last());
  }
  QString read =
      QStringLiteral("read_csv(%1, %2, %3%4)")
          .arg(lit, dialect_options(s, s.header),
               columns_option(names, apart ? QStringList(names.size(), QStringLiteral("VARCHAR")) : types), rest);
  if (!ordinal.isEmpty()) {
    read += QStringLiteral(" WITH ORDINALITY AS tvx_read(%1, %2)").arg(columns.join(u", "), quote_identifier(ordinal));
    items << quote_identifier(ordinal);
  }
  return apart ? QStringLiteral("(SELECT %1 FROM %2)").arg(items.join(u", "), read) : read;
}

}  // namespace tavrixcore::engine
