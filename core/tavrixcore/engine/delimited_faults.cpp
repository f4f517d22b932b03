#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <numeric>

#include "tavrixcore/engine/delimited_read.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

// Faults a delimited read meets: rows of another width and the engine's refusals, each read again more loosely.
namespace tavrixcore::engine::delimited {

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

namespace {

// The lines of the longer records the engine takes for the header's width, every field beyond it empty (`1,2,3,,` or
// `1,2,3,""`), where the scan tells each longer record's fields apart: every record of each longer width and every
// value beyond the header that is not empty are kept by their lines. A longer record with any field beyond the header
// filled is a long row of all its fields, its empty ones too (`1,2,3,4,,`). None where the scan does not tell them
// apart.
std::optional<QSet<qint64>> header_width_records(const QuoteScan& scan, int header_fields) {
  if (!scan.columns_whole) return std::nullopt;
  std::vector<QSet<qint64>> filled;
  for (size_t c = static_cast<size_t>(header_fields); c < scan.columns.size(); ++c) {
    const ColumnValues& v = scan.columns[c];
    QSet<qint64> lines;
    for (int k = 0; k < ColumnValues::KINDS; ++k) {
      if (k == ColumnValues::EMPTY) continue;
      if (v.count[k] > ColumnValues::FIRST_LINES) return std::nullopt;
      for (const qint64 line : v.first_lines[k]) lines.insert(line);
    }
    filled.push_back(lines);
  }
  QSet<qint64> out;
  for (auto it = scan.records_by_fields.upperBound(header_fields); it != scan.records_by_fields.cend(); ++it) {
    const QList<qint64> lines = scan.first_lines_by_fields.value(it.key());
    if (it.value() != lines.size() || it.key() - header_fields > static_cast<qint64>(filled.size()))
      return std::nullopt;
    for (const qint64 line : lines) {
      bool value = false;
      for (qint64 c = 0; c < it.key() - header_fields && !value; ++c)
        value = filled[static_cast<size_t>(c)].contains(line);
      if (!value) out.insert(line);
    }
  }
  return out;
}

// The ragged rows `scan` counts (on the lines up to `line_limit`, where one is given); `left_out`: the lines left out,
// by their widths.
std::optional<RaggedRows> ragged_rows_of(const CsvDialect& d, const QuoteScan* scan, int header_fields,
                                         std::optional<qint64> line_limit,
                                         const QList<std::pair<qint64, qint64>>& left_out) {
  // The engine takes a record whose fields beyond the header are all empty and unquoted (`1,2,3,` or `1,2,3,,`) for
  // one of the header's: where every field beyond the header is so, the longer records are rows of the header's width.
  // Where the sniffer took such a record's width for the columns', they are long rows, their empty fields in the
  // added columns.
  const bool wider_sniffed = d.sniff.names.size() > header_fields;
  bool beyond_empty = scan->columns_whole;
  for (size_t c = static_cast<size_t>(header_fields); beyond_empty && c < scan->columns.size(); ++c) {
    const ColumnValues& v = scan->columns[c];
    beyond_empty = v.quoted_lines.isEmpty() &&
                   v.count[ColumnValues::EMPTY] == std::accumulate(v.count.cbegin(), v.count.cend(), qint64(0));
  }
  // `header_width`: the longer records taken for the header's, by their lines (none: told by the columns' counts).
  const auto tally = [&](const QSet<qint64>* header_width) -> std::optional<RaggedRows> {
    RaggedRows out;
    for (auto it = scan->records_by_fields.cbegin(); it != scan->records_by_fields.cend(); ++it) {
      const qint64 fields = it.key();
      if (fields == header_fields || (!header_width && beyond_empty && !wider_sniffed && fields > header_fields))
        continue;
      const QList<qint64> lines = scan->first_lines_by_fields.value(fields);
      if (lines.isEmpty()) return std::nullopt;
      QList<qint64> rows;
      for (const qint64 line : lines)
        if (d.row_line(line) && (!line_limit || line <= *line_limit) &&
            !(header_width && fields > header_fields && header_width->contains(line)))
          rows << line;
      qint64 count = rows.size();
      if (it.value() > lines.size()) {
        // Records beyond the lines kept: below the header where one kept is, and rows but for the lines left out
        // since.
        if (lines.last() <= d.lines_above_rows()) return std::nullopt;
        if (line_limit && lines.last() < *line_limit) return std::nullopt;
        if (!line_limit) {
          count += it.value() - lines.size();
          for (const auto& [line, width] : left_out) count -= width == fields && line > lines.last();
        }
      }
      if (count == 0) continue;
      const bool is_short = fields < header_fields;
      (is_short ? out.short_rows : out.long_rows) += count;
      QList<qint64>& first = is_short ? out.short_lines : out.long_lines;
      first += rows;
      std::sort(first.begin(), first.end());
      if (first.size() > ColumnValues::FIRST_LINES) first.resize(ColumnValues::FIRST_LINES);
      if (!is_short) out.max_fields = std::max<int>(out.max_fields, static_cast<int>(fields));
    }
    if (header_width) return out;
    // Otherwise long rows are the scan's only where no field beyond the header is empty or quoted (`1,2,3,""` too is
    // one of the header's), by columns counted to the end.
    for (qint64 c = header_fields; c < out.max_fields; ++c) {
      const ColumnValues* v =
          static_cast<size_t>(c) < scan->columns.size() ? &scan->columns[static_cast<size_t>(c)] : nullptr;
      if (!scan->columns_whole || !v || (v->count[ColumnValues::EMPTY] > 0 && !beyond_empty) ||
          !v->quoted_lines.isEmpty())
        return std::nullopt;
    }
    return out;
  };
  if (std::optional<RaggedRows> out = tally(nullptr)) return out;
  // Else by each longer record's own fields, where the scan keeps them all, as the engine counts them.
  const std::optional<QSet<qint64>> header_width = header_width_records(*scan, header_fields);
  return header_width ? tally(&*header_width) : std::nullopt;
}

// The scan of the first `lines` lines of the file the engine reads, each a record, as the whole file's scan reads them;
// none where its quoting is not the scan's alone (a comment mark, an escape other than the quote, a lone carriage
// return for a line end) or the lines are more than a scan in memory takes.
std::optional<QuoteScan> scan_of_first_lines(const CsvDialect& d, qint64 lines) {
  const CsvSniff& s = d.sniff;
  const QByteArray delim = s.delim.toUtf8(), quote = s.quote.toUtf8();
  const QuoteScan* whole = d.scan_of_records();
  if (!whole || whole->escape != 0 || delim.size() != 1 || quote.size() > 1 || !s.comment.isEmpty() ||
      (!s.escape.isEmpty() && s.escape != s.quote) || s.new_line == QLatin1String("\\r"))
    return std::nullopt;
  constexpr qint64 MAX_BYTES = 64 << 20;
  QFile in(d.read_path());
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray text;
  for (qint64 n = 0; n < lines && !in.atEnd(); ++n) {
    text += in.readLine(MAX_BYTES);
    if (text.size() >= MAX_BYTES) return std::nullopt;
  }
  return scan_text(text, delim[0], quote.isEmpty() ? '\0' : quote[0], {}, false, 1 << 20);
}

}  // namespace

std::optional<RaggedRows> ragged_rows_by_scan(const CsvDialect& d, int header_fields,
                                              std::optional<qint64> line_limit) {
  const QuoteScan* scan = d.scan_of_records();
  // The scan's counts are the columns' by the fields' positions, or most records are the header's width (the sniffer
  // took a long row among its rows for the columns'). Without a quote mark in the file no repair of quotes rewrites a
  // row.
  if (!scan || !(d.scan_counts_columns() || scan->usual_width() == header_fields) ||
      !(d.uneven_rows_stay() || scan->quotes == 0))
    return std::nullopt;
  // A sample's limit counts the engine's lines, which take a record over lines for one.
  if (line_limit && d.records_span_lines()) return std::nullopt;
  const std::optional<QList<std::pair<qint64, qint64>>> left_out = d.left_out_widths();
  if (!left_out) return std::nullopt;
  if (std::optional<RaggedRows> out = ragged_rows_of(d, scan, header_fields, line_limit, *left_out)) return out;
  if (!line_limit) return std::nullopt;
  // A sample holding more records of a width than the lines the scan keeps of it: the scan of the sample's own lines
  // counts them.
  const std::optional<QuoteScan> head = scan_of_first_lines(d, *line_limit);
  if (!head) return std::nullopt;
  QList<std::pair<qint64, qint64>> left_out_above;
  for (const auto& at : *left_out)
    if (at.first <= *line_limit) left_out_above << at;
  return ragged_rows_of(d, &*head, header_fields, std::nullopt, left_out_above);
}

QString added_column_name(const QStringList& names, int c) {
  const auto taken = [&](const QString& name) {
    for (int k = 0; k < names.size(); ++k)
      if (k != c && names[k] == name) return true;
    return false;
  };
  QString name = QStringLiteral("Unnamed: %1").arg(c);
  for (int k = 1; taken(name); ++k) name = QStringLiteral("Unnamed: %1.%2").arg(c).arg(k);
  return name;
}

// Counts the ragged rows and adds a column for every field beyond the header.
void DelimitedRead::read_ragged() {
  const CsvSniff& s = dialect_->sniff;
  ragged_ = true;
  std::optional<qint64> line_limit;
  if (technique_of(spec_) == SamplingTechnique::TOP)
    line_limit = std::max<qint64>(0, *spec_.sample_size) + s.skip + (s.header ? 1 : 0);
  // Without a header the rows are of the whole file's usual width, where the sniffer took a longer record among its
  // rows for the columns': the longer records are the ragged rows.
  int fields = header_fields_;
  if (const QuoteScan* scan = dialect_->scan_of_records(); !s.header && scan && scan->usual_width() >= 2)
    fields = static_cast<int>(std::min<qint64>(fields, scan->usual_width()));
  const std::optional<RaggedRows> by_scan = ragged_rows_by_scan(*dialect_, fields, line_limit);
  RaggedRows rows =
      by_scan ? *by_scan : count_ragged_rows(con_, dialect_->read_path(), s, fields, enc_, line_limit, serial_);
  // Rows that a quote made uneven keep the header's fields, and are named as rows read from broken quoting.
  const QStringList sniffed_names = s.names;
  if ((rows.short_rows > 0 || rows.long_rows > 0) && dialect_->repair_uneven_quoted_rows(fields)) {
    lit_ = quote_literal(dialect_->read_path());
    // A header line rewritten with the rows names its columns so.
    for (int c = 0; c < header_fields_ && c < names_.size() && c < s.names.size(); ++c)
      if (s.names[c] != sniffed_names.value(c) && names_[c] == sniffed_names.value(c)) names_[c] = s.names[c];
    const std::optional<RaggedRows> repaired = ragged_rows_by_scan(*dialect_, fields, line_limit);
    rows = repaired ? *repaired : count_ragged_rows(con_, dialect_->read_path(), s, fields, enc_, line_limit, serial_);
    // The fields the sniffer found beyond the header were those rows'.
    const int kept = std::max(fields, rows.max_fields);
    if (names_.size() > kept) {
      names_.resize(kept);
      plan_.types.resize(kept);
      plan_.decimal_comma.resize(kept);
      plan_.thousands.resize(kept);
      plan_.float_text.resize(kept);
    }
    // Columns the uneven rows made text take the types sniffed from the repaired rows.
    for (int c = 0; c < kept && c < s.types.size(); ++c)
      if (plan_.types[c] == QLatin1String("VARCHAR") && !plan_.decimal_comma[c] && !plan_.thousands[c] &&
          s.types[c] != QLatin1String("VARCHAR")) {
        plan_.types[c] = s.types[c];
        // The text the scan of the unrepaired rows found in it is gone.
        time_notes_.removeIf([&](const QString& note) { return is_kept_as_text_note(note, names_[c]); });
      }
  }
  // No record longer than the header by the whole file's scan: the sniffer's wider columns were a record's whose
  // fields beyond the header are empty (`1,2,3,""`), which the engine reads as one of the header's.
  if (by_scan && s.header && rows.long_rows == 0 && names_.size() > header_fields_) {
    names_.resize(header_fields_);
    plan_.types.resize(header_fields_);
    plan_.decimal_comma.resize(header_fields_);
    plan_.thousands.resize(header_fields_);
    plan_.float_text.resize(header_fields_);
  }
  const int width = std::max<int>(static_cast<int>(names_.size()), rows.max_fields);
  QStringList added;
  QList<int> unsniffed;  // the added columns the sniffer did not meet
  for (int c = 0; c < width; ++c) {
    if (c >= names_.size()) {
      unsniffed << c;
      names_ << QString();
      plan_.types << QStringLiteral("VARCHAR");
      plan_.decimal_comma << false;
      plan_.thousands << false;
      plan_.float_text << false;
    }
    if (s.header && c >= header_fields_) {
      const QString name = added_column_name(names_, c);
      names_[c] = name;
      added << name;
    } else if (names_[c].isEmpty() || c >= fields) {
      names_[c] = QStringLiteral("column%1").arg(c);
      added << names_[c];
    }
  }
  // Typed by the whole file's counts of their values, as where the sniffer met them.
  for (const int c : unsniffed)
    if (settle_number_column(c) || settle_added_column(c)) scan_typed_ << c;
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

void DelimitedRead::name_kept_text(int c, const QString& value) {
  if (!plan_.kept_text.contains(names_[c])) return;
  // The lines of the value among the other values the whole file's scan kept.
  QList<qint64> lines;
  if (const std::optional<KindOnRows> others = kind_on_rows(*dialect_, c, ColumnValues::OTHER))
    for (qsizetype j = 0; j < others->texts.size() && j < others->lines.size(); ++j)
      if (QString::fromUtf8(others->texts[j]).trimmed() == value) lines << others->lines[j];
  plan_.kept_text.removeAll(names_[c]);
  time_notes_ << QStringLiteral(
                     "the column \"%1\" holds numbers in the first rows and text further on (\"%2\") and was kept as "
                     "text%3")
                     .arg(names_[c], value.left(40),
                          lines.isEmpty() ? QString() : QStringLiteral(": ") + lines_text(lines, lines.size()));
}

bool DelimitedRead::loosened_after(const Error& e) {
  static const QRegularExpression structural(QStringLiteral("Expected Number of Columns: \\d+ Found: \\d+"));
  static const QRegularExpression conversion(
      QStringLiteral("converting column \"(.*)\"\\. Could not convert string \"(.*)\" to '(\\w+)'"));
  static const QRegularExpression decimal_comma_failed(
      QStringLiteral("^[A-Za-z ]*Error: decimal comma column (\\d+): (.*)$"),
      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression whole_number_failed(QStringLiteral("^[A-Za-z ]*Error: integer column (\\d+): (.*)$"),
                                                      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression true_false_failed(QStringLiteral("^[A-Za-z ]*Error: boolean column (\\d+): "));
  const QString m = e.message();
  // A part of the small buffer can begin inside a quoted value whose lines look like records, where the engine
  // loses the records' starts: the file is read again through the engine's own buffer before its rows are
  // taken for ragged or its quoting for broken.
  const bool parts_lost = m.contains(QLatin1String("Parallel CSV Reader"), Qt::CaseInsensitive);
  // A file of one part loses no record's start, and a quote mark the whole file's scan found broken is no part's
  // fault: such faults go on to what mends them.
  const bool in_parts = QFileInfo(dialect_->read_path()).size() > SMALL_BUFFER_BYTES;
  const bool unterminated = m.contains(QLatin1String("unterminated quote"), Qt::CaseInsensitive);
  if (!small_buffer_.isEmpty() &&
      (parts_lost || (in_parts && (structural.match(m).hasMatch() || (unterminated && !dialect_->quoting_breaks()))))) {
    enc_.remove(small_buffer_);
    small_buffer_.clear();
    return true;
  }
  // The engine's own parts can lose the records' starts as well (quoted values of many lines): a quoted file
  // is read in one part before its rows are taken for ragged.
  if (!serial_ && !ragged_ &&
      (parts_lost || (in_parts && !dialect_->sniff.quote.isEmpty() && structural.match(m).hasMatch()))) {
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
    name_kept_text(c, tm.captured(2).trimmed());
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
    name_kept_text(c, dm.captured(2).trimmed());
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
  // A float column the engine reads typed holds only values the counts found it casts: its errors are the reader's.
  if (plan_.types[c] == QLatin1String("BIGINT")) {
    widen_number_column(c, value);
    name_kept_text(c, value);
  } else if (time_type(plan_.types[c]) && !missing_times_.contains(c)) {
    read_time_column(c);
  } else {
    return false;
  }
  return true;
}

}  // namespace tavrixcore::engine::delimited
