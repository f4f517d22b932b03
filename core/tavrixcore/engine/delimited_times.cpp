#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/delimited_read.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

// Date, timestamp and time columns that meet other values.
namespace tavrixcore::engine::delimited {

bool DelimitedRead::far_by_scan(int c) const {
  if (ragged_ || !scanned_records() || names_.size() != dialect_->sniff.names.size()) return false;
  const ColumnValues* v = dialect_->scanned_values(c);
  return v && v->far_times > 0;
}

bool DelimitedRead::keep_far_times(int c) {
  const QString& type = plan_.types[c];
  if ((type != QLatin1String("DATE") && !type.startsWith(QLatin1String("TIMESTAMP"))) || !far_by_scan(c)) return false;
  plan_.to_text(c, names_[c], plan_.times_text);
  missing_times_.remove(c);
  missing_words_.remove(c);
  stamps_beside_dates_.removeAll(c);
  return true;
}

bool DelimitedRead::name_far_years(int c) {
  using K = ColumnValues;
  // A column the sniffer typed by rows before the first of them, too.
  const QString& type = plan_.types[c];
  const bool times = type == QLatin1String("DATE") ||
                     (type.startsWith(QLatin1String("TIMESTAMP")) && !type.contains(QLatin1String("ZONE")));
  if ((type != QLatin1String("VARCHAR") && !times) || plan_.decimal_comma[c] || plan_.thousands[c]) return false;
  const ColumnValues* v = dialect_->scanned_values(c);
  if (!v || v->far_years == 0) return false;
  for (const int k : {K::INTEGER, K::LONG_INTEGER, K::DECIMAL, K::TRUE_FALSE, K::DUMP_NULL, K::TIME}) {
    if (k == K::DUMP_NULL && dialect_->sniff.null_word == QLatin1String("\\N")) continue;
    const std::optional<qint64> n = count_on_rows(*dialect_, c, k);
    if (!n || *n > 0) return false;
  }
  // Every other value on the rows is such a date, the first kept of them too (none stands on a line left out).
  const std::optional<KindOnRows> others = kind_on_rows(*dialect_, c, K::OTHER);
  if (!others || others->texts.isEmpty() || !far_years_keep_text(v->far_years, others->count, v->forms)) return false;
  for (const QByteArray& t : others->texts)
    if (!value_forms::far_year_time(t.constData(), t.size())) return false;
  if (times) {
    plan_.to_text(c, names_[c], plan_.times_text);
    plan_.times_text.removeAll(names_[c]);
    missing_times_.remove(c);
    missing_words_.remove(c);
  }
  time_notes_ << far_years_note(names_[c], QString::fromUtf8(others->texts[0]),
                                lines_text(others->lines, others->count));
  return true;
}

// Day and month (or month and day), the year, then hours and minutes alone ("31/12/2024 10:30"), which the engine's
// sniffer takes for text: read with their format where every value of the column is of it (or a word for a missing
// value) and one format serves every timestamp column. Where some of the column's timestamps have seconds and some not,
// no format reads them all: the column is kept as text, and the note names the first of the other form.
void DelimitedRead::settle_minute_stamps() {
  CsvSniff& s = dialect_->sniff;
  for (int c = 0; c < names_.size(); ++c) {
    if (plan_.types[c] != QLatin1String("VARCHAR") || plan_.decimal_comma[c] || plan_.thousands[c]) continue;
    const StampFormat f = stamp_format_by_scan(*dialect_, c);
    std::optional<QString> format = f.format;
    if (!format && f.others > 0) {
      time_notes_ << kept_as_text_note(names_[c], QStringLiteral("date and time"), f.other_values,
                                       lines_text(f.other_lines, f.others));
      continue;
    }
    // Beside words for a missing value, which the type's own rule reads, or with seconds in an order the sniffer does
    // not try (month first).
    const std::optional<qint64> others = count_on_rows(*dialect_, c, ColumnValues::OTHER);
    if (!format && others && *others == 0) format = stamp_format_beside_others(c);
    if (!format) continue;
    bool shared = true;
    for (int k = 0; k < names_.size(); ++k)
      if (k != c && plan_.types[k].startsWith(QLatin1String("TIMESTAMP")) && s.timestamp_format != *format)
        shared = false;
    // The file's timestamp format cannot read this column: read in its own order.
    if (!shared) {
      read_in_own_order(c, QStringLiteral("TIMESTAMP"), *format);
      continue;
    }
    plan_.types[c] = QStringLiteral("TIMESTAMP");
    s.timestamp_format = *format;
  }
}

std::optional<QString> DelimitedRead::stamp_format_beside_others(int c) const {
  using K = ColumnValues;
  const ColumnValues* v = dialect_->scanned_values(c);
  if (!v || v->count[K::TIMESTAMP] == 0) return std::nullopt;
  for (int k = K::INTEGER; k < K::KINDS; ++k) {
    if (k == K::TIMESTAMP || k == K::MISSING_WORD || k == K::OTHER) continue;
    const std::optional<qint64> n = count_on_rows(*dialect_, c, k);
    if (!n || *n > 0) return std::nullopt;
  }
  const unsigned f = v->forms;
  const int seps = !!(f & K::DASH) + !!(f & K::SLASH) + !!(f & K::DOT);
  if (seps != 1 || !(f & K::YEAR_LAST) || (f & K::YEAR_FIRST) || (f & K::SECOND_FRACTION)) return std::nullopt;
  if ((f & K::T_BETWEEN) && (f & K::BLANK_BETWEEN)) return std::nullopt;
  // Either order reads every date (no day past 12): the day first, as the engine's sniffer reads them alone.
  const bool day_first = !(f & K::NOT_DAY_FIRST), month_first = !(f & K::NOT_MONTH_FIRST);
  if (!day_first && !month_first) return std::nullopt;
  // Seconds or not as the first timestamp is written; those of the other form are other text to the read.
  const qint64 with_seconds = v->count[K::TIMESTAMP] - v->minute_stamps;
  const bool seconds =
      v->minute_stamps == 0 || (with_seconds > 0 && v->stamp_lines[0].value(0) < v->stamp_lines[1].value(0));
  const QChar sep = f & K::DASH ? QLatin1Char('-') : f & K::SLASH ? QLatin1Char('/') : QLatin1Char('.');
  return (day_first ? QStringLiteral("%d%1%m%1%Y") : QStringLiteral("%m%1%d%1%Y")).arg(sep) +
         (f & K::T_BETWEEN ? QLatin1Char('T') : QLatin1Char(' ')) +
         (seconds ? QStringLiteral("%H:%M:%S") : QStringLiteral("%H:%M"));
}

void DelimitedRead::settle_stamp_order() {
  QList<int> stamps;
  for (int c = 0; c < names_.size(); ++c)
    if (plan_.types[c] == QLatin1String("TIMESTAMP")) stamps << c;
  CsvSniff& s = dialect_->sniff;
  s.timestamp_format = date_order_by_scan(*dialect_, stamps, s.timestamp_format, true);
}

bool DelimitedRead::read_in_own_order(int c, const QString& type, const QString& format) {
  const std::optional<OddValues> odd = time_values_by_scan(con_, *dialect_, c, type, format);
  if (!odd || odd->own_kind == 0 || odd->others > 0 || odd->stamps > 0) return false;
  plan_.types[c] = type;
  own_formats_[c] = format;
  scan_typed_ << c;
  const QString q = quote_identifier(names_[c]);
  if (odd->missing > 0)
    settle_time_column(c, *odd, true);
  else
    missing_times_[c] = format.isEmpty()
                            ? QStringLiteral("CAST(%1 AS %2)").arg(q, type)
                            : QStringLiteral("CAST(strptime(%1, %2) AS %3)").arg(q, quote_literal(format), type);
  return true;
}

bool DelimitedRead::settle_added_column(int c) {
  using K = ColumnValues;
  const ColumnValues* v = dialect_->scanned_values(c);
  if (!v || v->counted_out() || plan_.types[c] != QLatin1String("VARCHAR")) return false;
  if (v->count[K::TRUE_FALSE] > 0) {
    const std::optional<OddValues> odd = true_false_values_by_scan(*dialect_, c);
    if (!odd || odd->own_kind == 0) return false;
    if (odd->others == 0) {
      plan_.types[c] = QStringLiteral("BOOLEAN");
      return true;
    }
    if (odd->missing == 0 || odd->others != odd->missing) return false;
    read_true_false_with_missing(c, *odd);
    return true;
  }
  const bool dates = v->count[K::DATE] > 0, stamps = v->count[K::TIMESTAMP] > 0;
  if (dates == stamps) return false;
  std::optional<QString> format;
  if (dates) {
    format = date_format_by_scan(*dialect_, c);
  } else {
    format = stamp_format_by_scan(*dialect_, c).format;
    if (!format) format = stamp_format_beside_others(c);
  }
  // ISO dates (and times) alone are read by the type's own rule.
  const unsigned iso = K::DASH | K::YEAR_FIRST;
  if (!format && (v->forms & iso) == iso && !(v->forms & (K::SLASH | K::DOT | K::YEAR_LAST))) format = QString();
  return format && read_in_own_order(c, dates ? QStringLiteral("DATE") : QStringLiteral("TIMESTAMP"), *format);
}

QStringList DelimitedRead::either_order_notes() const {
  using K = ColumnValues;
  const CsvSniff& s = dialect_->sniff;
  QStringList out;
  for (int c = 0; c < plan_.types.size() && c < names_.size(); ++c) {
    const bool date = plan_.types[c] == QLatin1String("DATE");
    if ((!date && plan_.types[c] != QLatin1String("TIMESTAMP")) || stamps_beside_dates_.contains(c)) continue;
    const QString format = own_formats_.value(c, date ? s.date_format : s.timestamp_format);
    if (!format.startsWith(QLatin1String("%d")) && !format.startsWith(QLatin1String("%m"))) continue;
    const ColumnValues* v = dialect_->scanned_values(c);
    if (!v || !either_order_reads(v->forms)) continue;
    const std::optional<KindOnRows> dates = kind_on_rows(*dialect_, c, K::DATE);
    const std::optional<KindOnRows> stamps = kind_on_rows(*dialect_, c, K::TIMESTAMP);
    if (!dates || !stamps) continue;
    QList<qint64> lines = dates->lines + stamps->lines;
    std::sort(lines.begin(), lines.end());
    out << either_order_note(names_[c], format, lines_text(lines, dates->count + stamps->count));
  }
  return out;
}

// Day and month (or month and day) dates beside such dates with a time of day ("05/14/2025", "05/15/2025 10:00"),
// wherever the first of them stands: dates and times, each with its format (a date at midnight), named as ISO dates
// beside ISO dates and times are. Where one format cannot read every time of day (seconds in some, a fraction), the
// column is kept as text and named. False where the column holds other values, or the scan cannot tell.
bool DelimitedRead::settle_stamps_beside_dates(int c) {
  using K = ColumnValues;
  const QString& type = plan_.types[c];
  if (type != QLatin1String("VARCHAR") && type != QLatin1String("DATE")) return false;
  if (plan_.decimal_comma[c] || plan_.thousands[c] || dialect_->lines_left_out()) return false;
  const ColumnValues* v = dialect_->scanned_values(c);
  if (!v || v->counted_out() || v->count[K::DATE] == 0 || v->count[K::TIMESTAMP] == 0) return false;
  for (int k = K::INTEGER; k < K::KINDS; ++k) {
    if (k == K::DATE || k == K::TIMESTAMP) continue;
    const std::optional<qint64> n = count_on_rows(*dialect_, c, k);
    if (!n || *n > 0) return false;
  }
  const std::optional<StampsBesideDates> formats =
      stamps_beside_dates_formats(v->forms, v->count[K::TIMESTAMP], v->minute_stamps);
  if (!formats) return false;
  const std::optional<KindOnRows> dates = kind_on_rows(*dialect_, c, K::DATE);
  const std::optional<KindOnRows> stamps = kind_on_rows(*dialect_, c, K::TIMESTAMP);
  if (!dates || !stamps) return false;
  const bool one_form = formats->one_form;
  const QString &date = formats->date, &stamp = formats->stamp;
  // One timestamp format serves every timestamp column.
  bool shared = true;
  for (int k = 0; k < names_.size(); ++k)
    if (k != c && plan_.types[k].startsWith(QLatin1String("TIMESTAMP")) && dialect_->sniff.timestamp_format != stamp)
      shared = false;
  if (!one_form || !shared) {
    QStringList texts;
    for (const QList<QByteArray>& kept : {stamps->texts, v->stamp_texts[0], v->stamp_texts[1]})
      for (const QByteArray& t : kept)
        if (texts.size() < 3 && !t.isEmpty() && !texts.contains(QString::fromUtf8(t))) texts << QString::fromUtf8(t);
    plan_.types[c] = QStringLiteral("VARCHAR");
    time_notes_ << kept_as_text_note(names_[c], QStringLiteral("date"), texts,
                                     lines_text(stamps->lines, stamps->count));
    scan_typed_ << c;
    return true;
  }
  plan_.types[c] = QStringLiteral("TIMESTAMP");
  dialect_->sniff.timestamp_format = stamp;
  const QString q = quote_identifier(names_[c]);
  missing_times_[c] = QStringLiteral("strptime(%1, [%2, %3])").arg(q, quote_literal(stamp), quote_literal(date));
  const bool dates_fewer = dates->count < stamps->count;
  time_notes_ << times_beside_dates_note(
      names_[c], dates_fewer,
      dates_fewer ? lines_text(dates->lines, dates->count) : lines_text(stamps->lines, stamps->count));
  scan_typed_ << c;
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
  if (keep_far_times(c)) return;
  if (odd.missing == 0 && odd.others == 0 && odd.stamps == 0) return;
  // Dates beside dates with a time of day: dates and times, each as written (a date at midnight).
  if (odd.others == 0 && odd.stamps > 0) {
    plan_.types[c] = QStringLiteral("TIMESTAMP");
    stamps_beside_dates_ << c;
    const bool dates_fewer = odd.own_kind < odd.stamps;
    time_notes_ << times_beside_dates_note(
        names_[c], dates_fewer,
        dates_fewer ? lines_text(odd.own_lines, odd.own_kind) : lines_text(odd.stamp_lines, odd.stamps));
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
    const QString format = own_formats_.value(c, type == QLatin1String("DATE") ? s.date_format : s.timestamp_format);
    const QString value = format.isEmpty() || type == QLatin1String("TIME") || odd.stamps > 0
                              ? QStringLiteral("CAST(%1 AS %2)").arg(q, type)
                              : QStringLiteral("CAST(strptime(%1, %2) AS %3)").arg(q, quote_literal(format), type);
    missing_times_[c] = missing_words_expr(q, odd.missing_words, value);
    missing_words_[c] = odd.missing_words;
    time_notes_ << QStringLiteral("the %1 column \"%2\" holds %3 for a missing value, read as missing: %4%5")
                       .arg(kind, names_[c], missing_words_named(odd.missing_words), where,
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

}  // namespace tavrixcore::engine::delimited
