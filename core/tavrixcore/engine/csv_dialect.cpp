#include "tavrixcore/engine/csv_dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_client_output.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/csv_footer_rows.h"
#include "tavrixcore/engine/csv_scan_ahead.h"
#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/csv_title_rows.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/util/number_text.h"

namespace tavrixcore::engine {

namespace {

QString sniff_text(const QVariant& v) {
  const QString t = v.isNull() ? QString() : v.toString();
  return t == QLatin1String("(empty)") ? QString() : t;
}

// The first lines of a file (at most max_bytes), without their line ends.
QList<QByteArray> head_lines(const QString& path, qint64 max_bytes, int max_lines) {
  QList<QByteArray> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QByteArray head = f.read(max_bytes);
  qsizetype start = utf8_mark_bytes(head);
  while (start < head.size() && out.size() < max_lines) {
    const qsizetype nl = head.indexOf('\n', start);
    if (nl < 0) {
      // A last line cut by max_bytes is left out; a whole file's last line is kept.
      if (head.size() < max_bytes) out << head.mid(start);
      break;
    }
    QByteArray line = head.mid(start, nl - start);
    if (line.endsWith('\r')) line.chop(1);
    out << line;
    start = nl + 1;
  }
  return out;
}

QString rows_could_not(qint64 n) {
  return n == 1 ? QStringLiteral(
                      "1 row could not be read exactly under the file's quoting: %1; its fields were kept "
                      "as read")
                : QStringLiteral(
                      "%1 rows could not be read exactly under the file's quoting: %2; their fields were "
                      "kept as read")
                      .arg(n);
}

// The separator the sniff's options give ("" for none).
QByteArray sniff_delim_of(const QString& extra) {
  static const QRegularExpression re(QStringLiteral("delim = '([^']+)'"));
  return re.match(extra).captured(1).toUtf8();
}

}  // namespace

QList<QByteArray> split_fields(const QByteArray& line, const QByteArray& delim, char quote, bool* clean,
                               bool unclosed_as_text) {
  QList<QByteArray> fields{QByteArray()};
  const qsizetype n = line.size();
  auto delim_at = [&](qsizetype i) {
    return !delim.isEmpty() && i + delim.size() <= n &&
           memcmp(line.constData() + i, delim.constData(), static_cast<size_t>(delim.size())) == 0;
  };
  bool ok = true;
  qsizetype i = 0;
  bool field_start = true;
  while (i < n) {
    if (field_start && quote != '\0' && line[i] == quote) {
      // A quoted field.
      const qsizetype open = i;
      bool crossed = false;  // a separator inside it
      bool stray = false;    // a quote inside it that is neither doubled nor closing
      ++i;
      bool closed = false;
      while (i < n) {
        if (line[i] == quote) {
          if (i + 1 < n && line[i + 1] == quote) {
            fields.last() += quote;
            i += 2;
            // After a stray quote, a doubled quote before a separator is that quote's partner and the close.
            if (stray && (i == n || delim_at(i))) {
              closed = true;
              break;
            }
          } else if (i + 1 == n || delim_at(i + 1)) {
            ++i;
            closed = true;
            break;
          } else {
            fields.last() += quote;
            ok = false;
            stray = true;
            ++i;
          }
        } else {
          if (delim_at(i)) crossed = true;
          fields.last() += line[i];
          ++i;
        }
      }
      field_start = false;
      if (!closed) {
        ok = false;
        if (unclosed_as_text && crossed) {
          fields.last().clear();
          i = open;
        }
      }
      continue;
    }
    if (delim_at(i)) {
      fields << QByteArray();
      i += delim.size();
      field_start = true;
      continue;
    }
    // The rest of an unquoted field, up to the next separator, taken at once.
    qsizetype j = i;
    for (; j < n && !delim_at(j); ++j)
      if (quote != '\0' && line[j] == quote) ok = false;
    fields.last().append(line.constData() + i, j - i);
    field_start = false;
    i = j;
  }
  if (clean) *clean = ok;
  return fields;
}

std::optional<double> field_number(const QByteArray& field) {
  const std::string_view t(field.constData(), static_cast<size_t>(field.size()));
  for (const char mark : {'.', ','})
    if (const NumberText n = NumberText::of(t, mark); n.is_number()) return n.value;
  return std::nullopt;
}

bool looks_numeric(const QByteArray& field) { return field_number(field).has_value(); }

RejectTables::RejectTables(DbConnection& con)
    : rejects(Engine::instance().new_table_name(QStringLiteral("rejects"))),
      scans(Engine::instance().new_table_name(QStringLiteral("reject_scans"))),
      con_(con) {}

RejectTables::~RejectTables() {
  for (const QString& t : {rejects, scans}) {
    try {
      con_.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote_identifier(t)));
    } catch (const Error&) {
    }
  }
}

CsvSniff sniff_csv(DbConnection& con, const QString& lit, const QString& options) {
  QueryResult r = con.query(
      QStringLiteral("SELECT Delimiter, Quote, Escape, NewLineDelimiter, Comment, SkipRows::BIGINT, HasHeader, "
                     "DateFormat, TimestampFormat, to_json(Columns)::VARCHAR "
                     "FROM sniff_csv(%1, sample_size = %2, null_padding = true%3)")
          .arg(lit)
          .arg(SNIFF_ROWS)
          .arg(options));
  auto f = result_to_frame(r);
  if (f->row_count() < 1) throw Error(QStringLiteral("the file's layout could not be detected"));
  CsvSniff s;
  s.delim = sniff_text(f->iat(0, 0));
  s.quote = sniff_text(f->iat(0, 1));
  s.escape = sniff_text(f->iat(0, 2));
  s.new_line = sniff_text(f->iat(0, 3));
  s.comment = sniff_text(f->iat(0, 4));
  s.skip = f->iat(0, 5).toLongLong();
  s.header = f->iat(0, 6).toBool();
  s.date_format = sniff_text(f->iat(0, 7));
  s.timestamp_format = sniff_text(f->iat(0, 8));
  const QJsonArray cols = QJsonDocument::fromJson(f->iat(0, 9).toString().toUtf8()).array();
  for (const auto& c : cols) {
    s.names << c.toObject().value(QStringLiteral("name")).toString();
    s.types << c.toObject().value(QStringLiteral("type")).toString();
  }
  if (s.names.isEmpty()) throw Error(QStringLiteral("the file's layout could not be detected"));
  return s;
}

QString dialect_options(const CsvSniff& s, bool header) {
  QString o =
      QStringLiteral(
          "auto_detect = false, delim = %1, quote = %2, escape = %3, comment = %4, skip = %5, "
          "header = %6")
          .arg(quote_literal(s.delim), quote_literal(s.quote), quote_literal(s.escape), quote_literal(s.comment))
          .arg(s.skip + (s.skip == 0 && s.skip_marked_comment ? 1 : 0))
          .arg(header ? QStringLiteral("true") : QStringLiteral("false"));
  if (s.new_line == QLatin1String("\\n") || s.new_line == QLatin1String("\\r") || s.new_line == QLatin1String("\\r\\n"))
    o += QStringLiteral(", new_line = %1").arg(quote_literal(s.new_line));
  if (!s.null_word.isEmpty() && !null_word_holds_escape(s))
    o += QStringLiteral(", nullstr = ['', %1]").arg(quote_literal(s.null_word));
  if (!s.date_format.isEmpty()) o += QStringLiteral(", dateformat = %1").arg(quote_literal(s.date_format));
  if (!s.timestamp_format.isEmpty())
    o += QStringLiteral(", timestampformat = %1").arg(quote_literal(s.timestamp_format));
  return o;
}

bool null_word_holds_escape(const CsvSniff& s) {
  return !s.null_word.isEmpty() && s.escape.size() == 1 && s.escape != s.quote && s.null_word.contains(s.escape);
}

QString columns_option(const QStringList& names, const QStringList& types) {
  QStringList parts;
  for (int c = 0; c < names.size(); ++c)
    parts << quote_literal(names[c]) + QStringLiteral(": ") + quote_literal(types[c]);
  return QStringLiteral("columns = {%1}").arg(parts.join(QStringLiteral(", ")));
}

QList<QByteArray> first_lines_of(const QString& path) { return head_lines(path, 1 << 20, SNIFF_ROWS); }

CsvDialect::CsvDialect(DbConnection& con, const QString& read_path, const QString& options, bool tsv, QuoteMarks marks,
                       qint64 line_limit, const QString& long_options)
    : con_(con), path_(read_path), read_path_(read_path), options_(options), marks_(marks) {
  // The first lines, read once for the sniff and the choices below: a separator they settle spares the
  // sniffer its search over separators.
  QList<QByteArray> lines = first_lines_of(path_);
  settle_quoting(lines, tsv);
  const QString scanned_options = options_;  // the first lines' sniff is the same under a larger line limit
  // A record of several lines longer than the engine's line limit, though no line is: the sniff and every read allow
  // long lines.
  if (line_limit > 0 && scan_.read && scan_.longest_record > line_limit) {
    options_ += long_options;
    long_records_ = true;
  }
  join_escaped_line_ends(lines);
  skip_repeated_headers(lines);
  // A file every quote of which follows the quoting is read with it: no sample decides otherwise. So is one whose
  // quotes all stand inside fields, as the sniff beside the scan was asked (the read then takes no quote, below), and
  // one whose quoted values stand beside quote marks inside unquoted values (a row rewritten beside `say "hi"`).
  const bool quotes_as_text = scan_.read && scan_.quoted_fields == 0 && !scan_.open_at_end && marks_.double_quote &&
                              scan_.records_by_fields.size() <= 1;
  const QString quoting =
      ((scan_.engine_follows_quoting() && scan_.quoted_fields > 0) || quotes_as_text) && scan_.usual_width() > 0
          ? QStringLiteral(", delim = %1, quote = '\"', escape = '%2'")
                    .arg(quote_literal(QString::fromUtf8(scan_delim_)),
                         QString(QLatin1Char(scan_.escape ? scan_.escape : '"'))) +
                (comments_after_quotes_ ? QStringLiteral(", comment = '#'") : QString())
          : QString();
  // A file that quotes no value, though a quote mark opens one: sniffed, and read, with no quote.
  const QString extra =
      lone_quotes_
          ? QStringLiteral(", delim = %1, quote = '', escape = ''").arg(quote_literal(QString::fromUtf8(scan_delim_)))
      : !quoting.isEmpty()                                   ? quoting
      : early_delimiter_ && early_delimiter_->first == lines ? early_delimiter_->second
                                                             : delimiter_options(lines, tsv);
  early_delimiter_.reset();
  // A clean file's sniff is settled by its first lines and the whole file's scan: the engine's sniffer is not asked.
  // So is one whose quoting the scan settled before (a copy with its broken rows rewritten, quote marks as text).
  if (settle_sniff_of_scan(extra, path_ + QLatin1Char('\t') + sniff_options(extra, &scanned_options))) {
    sniff = lines_sniff_->second;
    sniff_of_lines_ = true;
  } else if (lines_sniff_ &&
             lines_sniff_->first == path_ + QLatin1Char('\t') + sniff_options(extra, &scanned_options) &&
             path_ == read_path_ && !repaired_ && left_out_.isEmpty() && !scan_stale_ && scan_.read &&
             scan_delim_ == sniff_delim_of(extra) &&
             scan_keeps_first_lines(scan_, lines_sniff_->second, blank_lines_at_end(path_))) {
    sniff = lines_sniff_->second;
    sniff_of_lines_ = true;
  } else if (std::optional<CsvSniff> alone =
                 scan_delim_ == sniff_delim_of(extra)
                     ? sniff_of_sample_alone(path_ + QLatin1Char('\t') + sniff_options(extra, &scanned_options))
                     : std::nullopt) {
    // Values past the first lines the scan does not keep are settled below, as after the engine's sniff.
    sniff = std::move(*alone);
  } else if (std::optional<CsvSniff> quoted = sniff_under_scanned_quote(extra)) {
    sniff = std::move(*quoted);
  } else {
    sniff = sniff_with(extra);
  }
  // Ragged rows can mislead the sniffer into another delimiter (decimal commas in a semicolon file): when
  // the header holds a likelier delimiter, the split that gives more header fields wins.
  // Not where the rows settle the sniffed one (a comment or title line holding another is the header then), nor in a
  // column of comma numbers; the rows are asked only where the first name holds another separator.
  const QStringList others{QStringLiteral(";"), QStringLiteral("\t"), QStringLiteral("|"), QStringLiteral(",")};
  const auto other_in_name = [&](const QString& d) { return d != sniff.delim && sniff.names.value(0).contains(d); };
  if (!tsv && sniff.header && std::any_of(others.begin(), others.end(), other_in_name) &&
      separator_of_rows(lines) != sniff.delim && separator_of_comma_numbers(lines).isEmpty()) {
    for (const QString& d : others) {
      if (!other_in_name(d)) continue;
      try {
        CsvSniff other = sniff_with(QStringLiteral(", delim = %1").arg(quote_literal(d)));
        if (other.names.size() > sniff.names.size()) sniff = std::move(other);
      } catch (const Error&) {
      }
      break;
    }
  }
  if (!lines.isEmpty()) {
    skip_blank_lines(lines);
    choose_quote(lines);
    scan_repaired_copy();
    // Apostrophes the sniffer took for the quote, in a file without double quotes: said, as the values lose them.
    if (sniff.quote == QLatin1String("'") && quote_note_.isEmpty()) quote_note_ = apostrophes_note();
    scan_under_apostrophes();
    scan_for_needed_apostrophes();
    if (!tsv) choose_separator(lines);
    scan_under_sniffed_separator();
    name_row_names_column(lines);
    scan_apostrophes_after_space();
    skip_title_lines(lines);
    note_comments_after_quotes();
    join_second_header(lines);
    if (!two_header_lines_) skip_rule_line(lines);
    if (!two_header_lines_) decide_dump_header(lines);
    if (!two_header_lines_) decide_digits_header(lines);
    if (!two_header_lines_) decide_text_header(lines);
    if (skipped_ > 0) insert_skipped_note(lines);
  }
  if (!sniff.header && !two_header_lines_ && !header_by_values_) decide_names_header();
  if (!sniff.header && !two_header_lines_ && !header_by_values_)
    notes_ << QStringLiteral("the first line was read as data, not as column names (it looks like the other rows)");
  // The first lines hold no double quote, so the sniffer chose none; a field quoted further on is still one
  // value, as in any CSV (a quote inside a field stays text).
  if (sniff.quote.isEmpty() && marks_.double_quote && !lone_quotes_ &&
      std::none_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains('"'); })) {
    sniff.quote = QStringLiteral("\"");
    sniff.escape = sniff.quote;
  }
  // No quote opens a field anywhere in the file, in records of one width: the read takes none, as the scan did, and
  // every quote mark is text (`12" pipe`), wherever it stands.
  if (sniff.quote == QLatin1String("\"") && scan_quote_ == '"' && scan_.read && !scan_stale_ &&
      scan_.quoted_fields == 0 && !scan_.open_at_end && scan_.records_by_fields.size() <= 1 &&
      sniff.delim.toUtf8() == scan_delim_)
    sniff.quote = sniff.escape = QString();
  if (lone_quotes_ && sniff.quote.isEmpty()) notes_ << lone_quotes_note();
  scan_under_escape();
  scan_without_quote();
  // The whole file follows the sniffed quote: a doubled quote inside a quoted value is one, as the scan reads it (or
  // the scan's escape, a backslash, escapes it).
  if (quoting_holds() && scan_.escape) sniff.escape = QString(QLatin1Char(scan_.escape));
  if ((quoting_holds() || quotes_only_inside_fields()) && sniff.escape.isEmpty()) sniff.escape = sniff.quote;
  if (repair_missing_separators(lines)) scan_repaired_copy();
  repair_quotes_before_read();
  if (note_rewritten_apostrophes_ && repaired_ && !scan_stale_ && sniff.quote == QLatin1String("'"))
    quote_note_ = apostrophes_note();
  if (marks_.hash_line) skip_comment_lines();
  skip_footer_lines();
  // Every line left out is known: the types below them are asked once.
  settle_types_again();
  note_empty_rows_among_rows();
  // A sniff the first lines settled left no text column of dates or words for a missing value among them, and no
  // dump's "\N" (each leaves it in doubt): the whole file's counts answer the rest.
  const CsvSniff* settled = sniff_of_lines_ ? &lines_sniff_->second : nullptr;
  const bool lines_settled =
      settled && same_columns(sniff, *settled) && sniff.types == settled->types && read_path_ == path_;
  if (!lines.isEmpty()) read_dump_nulls(lines, lines_settled);
  if (!lines.isEmpty() && !lines_settled) type_times_with_missing_words(lines);
  clean_names();
  number_repeated_names();
}

bool CsvDialect::scan_describes_records() const {
  // A file without any quote mark reads the same with or without double quotes for its quote; with no quote at a
  // field's start, the scan kept every quote mark as text (`12" pipe`), as a read without a quote does.
  const bool no_quotes = scan_.read && scan_.quoted_fields == 0 && !scan_.open_at_end &&
                         sniff.delim.toUtf8() == scan_delim_ &&
                         (sniff.quote.isEmpty() || (scan_.breaks == 0 && sniff.quote == QLatin1String("\"")));
  const QByteArray comment = scan_comment_ ? QByteArray(1, scan_comment_) : QByteArray();
  // An escape other than the quote: the scan followed it.
  const QString escape = scan_.escape ? QString(QLatin1Char(scan_.escape)) : sniff.quote;
  if (!(quoting_holds() || no_quotes || quotes_only_inside_fields()) || scan_stale_ ||
      sniff.comment.toUtf8() != comment || (!sniff.quote.isEmpty() && sniff.escape != escape))
    return false;
  // Every record ends at a line end of its own, so that the scan's lines are the file's.
  qint64 records = 0;
  for (const qint64 n : scan_.records_by_fields) records += n;
  return records <= scan_.line_ends + 1;
}

bool CsvDialect::scan_describes_read() const {
  if (!scan_describes_records() || !scan_.columns_whole) return false;
  qint64 records = 0;
  for (const qint64 n : scan_.records_by_fields) records += n;
  if (scan_.usual_width() == sniff.names.size()) return true;
  // A small file, or one of one column: every record of another width stands above the header or on a line left out.
  const qint64 of_width = scan_.records_by_fields.value(sniff.names.size());
  return of_width > 0 && records - of_width <= records_above_header() + left_out_.size() - left_out_unscanned_.size();
}

qint64 CsvDialect::records_above_header() const {
  // Those of another width than the columns: the scan counted the others among the columns' values.
  if (skip_records_ && skip_records_->first == sniff.skip) return skip_records_->second;
  qint64 n = 0;
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.skip > 0)
    for (const QByteArray& line :
         head_lines(read_path_, 1 << 20, static_cast<int>(std::min<qint64>(sniff.skip, SNIFF_ROWS))))
      if (!line.isEmpty() && split_fields(line, delim, scan_quote_).size() != sniff.names.size()) ++n;
  skip_records_.emplace(sniff.skip, n);
  return n;
}

void CsvDialect::scan_under_sniffed_separator() {
  // Two columns can split alike under two separators on the first lines: the scan follows the one the rows decided.
  const QByteArray delim = sniff.delim.toUtf8();
  if (!scan_.read || delim == scan_delim_ || scan_stale_ || !left_out_.isEmpty()) return;
  if (delim == ", " || delim == "; ") {
    // A separator and a space: a separator outside quotes with no space after it is a value's text, as the engine
    // reads it.
    QuoteScan under = scan_comma_space(read_path_, scan_quote_, scan_line_, scan_comment_, delim[0]);
    if (!under.read) return;
    scan_ = std::move(under);
    scan_delim_ = delim;
    // A doubled quote inside a quoted value is one, as the scan reads it.
    if (sniff.quote == QString(QLatin1Char(scan_quote_)) && scan_.follows_quoting()) sniff.escape = sniff.quote;
    return;
  }
  if (delim.size() != 1) return;
  scan_ = scan_quoting(read_path_, delim[0], scan_quote_, scan_line_, scan_comment_);
  scan_delim_ = delim;
}

void CsvDialect::scan_under_escape() {
  // The sniffed escape (a backslash before a quote, `"say \"hi\""`): the scan follows it, as the engine reads it.
  const QByteArray delim = sniff.delim.toUtf8(), escape = sniff.escape.toUtf8();
  if (escape.size() != 1 || sniff.escape == sniff.quote || sniff.quote != QString(QLatin1Char(scan_quote_)) ||
      !scan_.read || scan_.escape == escape[0] || delim.size() != 1 || delim != scan_delim_ || scan_stale_ ||
      !left_out_.isEmpty() || repaired_)
    return;
  // A backslash, named as where the scan finds it past the sniffed lines.
  if (escape[0] == '\\' && scan_comment_ == 0 && settle_backslash_escape(scan_, delim[0], scan_quote_)) return;
  QuoteScan under = scan_quoting(read_path_, delim[0], scan_quote_, scan_line_, scan_comment_, escape[0]);
  if (under.follows_quoting()) scan_ = std::move(under);
}

void CsvDialect::scan_without_quote() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (!sniff.quote.isEmpty() || scan_quote_ != '"' || !scan_.read || (scan_.quoted_fields == 0 && !scan_.open_at_end) ||
      delim.size() != 1 || delim != scan_delim_ || scan_stale_ || !left_out_.isEmpty() || repaired_)
    return;
  // No byte of a text is the quote '\0' but a zero byte, which stays text unless it opens a field.
  QuoteScan under = scan_quoting(read_path_, delim[0], '\0', scan_line_, scan_comment_);
  if (!under.read || under.quoted_fields > 0 || under.open_at_end) return;
  scan_ = std::move(under);
  scan_quote_ = '\0';
}

bool CsvDialect::column_only(int c, unsigned kinds) const {
  if (!scan_describes_read() || blanks_before_comment_in(c)) return false;
  const std::optional<QList<qint64>> others = scan_.lines_outside(c, kinds);
  if (!others) return false;
  const qint64 above = lines_above_rows();
  return std::all_of(others->begin(), others->end(), [&](qint64 line) {
    return line <= above || std::binary_search(left_out_.begin(), left_out_.end(), line);
  });
}

bool CsvDialect::scan_counts_columns() const {
  // The scan counts each record's fields by position, as the engine reads them into the columns (a short record's
  // columns beyond its fields padded with missing values): in records of any width, where no repair rewrites them.
  return scan_describes_read() || (scan_describes_records() && scan_.columns_whole && uneven_rows_stay());
}

const ColumnValues* CsvDialect::scanned_values(int c) const {
  if (!scan_counts_columns() || c < 0 || static_cast<size_t>(c) >= scan_.columns.size()) return nullptr;
  return &scan_.columns[static_cast<size_t>(c)];
}

QList<std::pair<QString, QString>> CsvDialect::dump_null_columns() const {
  QList<std::pair<QString, QString>> out;
  if (!scan_.read || scan_delim_ != sniff.delim.toUtf8()) return out;
  for (int c = 0; c < sniff.names.size(); ++c) {
    const std::optional<delimited::KindOnRows> k = delimited::kind_on_rows(*this, c, ColumnValues::DUMP_NULL);
    // Where the scan cannot tell a column's, none is named rather than some.
    if (!k) return {};
    if (k->count > 0) out.append({sniff.names[c], k->lines.isEmpty() ? QString() : lines_text(k->lines, k->count)});
  }
  return out;
}

void CsvDialect::read_dump_nulls(const QList<QByteArray>& lines, bool scan_only) {
  const QByteArray delim = sniff.delim.toUtf8();
  if (delim.isEmpty()) return;
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  // In the first lines, or anywhere in the file by the whole file's scan under this separator.
  // A field \N needs those two characters side by side in its line.
  const bool found = (scan_.read && scan_delim_ == delim &&
                      std::any_of(scan_.columns.begin(), scan_.columns.end(),
                                  [](const ColumnValues& c) { return c.count[ColumnValues::DUMP_NULL] > 0; })) ||
                     (!scan_only && std::any_of(lines.begin() + std::min<qsizetype>(sniff.skip, lines.size()),
                                                lines.end(), [&](const QByteArray& line) {
                                                  if (!line.contains(QByteArrayLiteral("\\N"))) return false;
                                                  const QList<QByteArray> fields = split_fields(line, delim, q);
                                                  return fields.contains(QByteArrayLiteral("\\N"));
                                                }));
  if (!found) return;
  const QStringList names = sniff.names;
  const bool header = sniff.header;
  try {
    // The first lines settle the types with "\\N" missing, as the engine's sniff of them would.
    std::optional<CsvSniff> lines_typed = dump_sniff_of_first_lines();
    CsvSniff other =
        lines_typed
            ? std::move(*lines_typed)
            : sniff_with(
                  QStringLiteral(", delim = %1, quote = %2, escape = %3, skip = %4, header = %5, nullstr = ['', '\\N']")
                      .arg(quote_literal(sniff.delim), quote_literal(sniff.quote), quote_literal(sniff.escape))
                      .arg(sniff.skip)
                      .arg(header ? QStringLiteral("true") : QStringLiteral("false")));
    if (other.names.size() != names.size()) return;
    sniff = std::move(other);
    sniff.names = names;
    sniff.header = header;
    sniff.null_word = QStringLiteral("\\N");
    notes_ << delimited::dump_nulls_note(dump_null_columns());
  } catch (const Error&) {
    return;
  }
  note_kept_dump_escapes();
}

std::optional<CsvSniff> CsvDialect::dump_sniff_of_first_lines() const {
  const bool quoted = sniff.quote == QLatin1String("\"") && sniff.escape == sniff.quote;
  if (sniff.delim.size() != 1 || !sniff.comment.isEmpty() || comments_after_quotes_ ||
      !(quoted || (sniff.quote.isEmpty() && !marks_.double_quote && !marks_.single_quote)))
    return std::nullopt;
  std::optional<CsvSniff> s =
      sniff_of_first_lines(read_path_, sniff.delim.at(0).toLatin1(), quoted ? '"' : '\0', nullptr,
                           options_.contains(QLatin1String("encoding = 'latin-1'")), sniff.skip, true, sniff.header,
                           '\0', false, QByteArrayLiteral("\\N"));
  if (s) s->escape = sniff.escape;
  return s;
}

void CsvDialect::type_times_with_missing_words(const QList<QByteArray>& lines) {
  const QByteArray delim = sniff.delim.toUtf8();
  if (delim.isEmpty()) return;
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  QList<int> marked;    // text columns that hold a missing-value word in the first lines
  QStringList written;  // those words as the lines write them, for the engine's null strings
  // Text columns of ISO dates but for a value or two in a hundred: typed as dates, the read names the others.
  QList<qint64> dates(sniff.types.size(), 0), others(sniff.types.size(), 0);
  QList<bool> text(sniff.types.size(), false);
  // Columns holding a plain number among the sniffed rows ("12", "-3.5"): no date or time type reads it, so no null
  // string makes the column one.
  QList<bool> number(sniff.types.size(), false);
  for (qsizetype c = 0; c < sniff.types.size(); ++c) text[c] = sniff.types[c] == QLatin1String("VARCHAR");
  if (!text.contains(true)) return;
  const auto digits = [](const char* p, int n) {
    return std::all_of(p, p + n, [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  const auto plain_number = [](QByteArrayView v) {
    // A whole number or a decimal as the scan's kinds tell it; the 16 bytes read end within the copy.
    char at_once[16] = {};
    if (v.size() > 16) return false;
    std::memcpy(at_once, v.data(), static_cast<size_t>(v.size()));
    ColumnValues::Kind kind = ColumnValues::OTHER;
    ColumnValues::Detail detail;
    return value_forms::number_kind_at_once(at_once, v.size(), kind, detail) &&
           (kind == ColumnValues::INTEGER || kind == ColumnValues::DECIMAL);
  };
  const auto count = [&](qsizetype c, QByteArrayView field) {
    if (c >= text.size() || !text[c]) return;
    const QByteArrayView v = field.trimmed();
    // A word for a missing value is short: a longer value is none.
    if (missing_marker(v.toByteArray())) {
      if (!marked.contains(c)) marked << static_cast<int>(c);
      for (const QByteArrayView w : {v, field}) {
        const QString word = QString::fromUtf8(w);
        if (!written.contains(word)) written << word;
      }
    }
    if (v.isEmpty()) return;
    if (!number[c] && plain_number(v)) number[c] = true;
    const char* d = v.data();
    const bool day =
        v.size() == 10 && digits(d, 4) && d[4] == '-' && digits(d + 5, 2) && d[7] == '-' && digits(d + 8, 2);
    ++(day ? dates[c] : others[c]);
  };
  for (qsizetype i = sniff.skip + (sniff.header ? 1 : 0); i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    if (q != '\0' && line.contains(q)) {
      const QList<QByteArray> fields = split_fields(line, delim, q);
      for (qsizetype c = 0; c < fields.size(); ++c) count(c, fields[c]);
      continue;
    }
    // No quote: the fields lie between the separators, read in place.
    qsizetype at = 0;
    for (qsizetype c = 0; c < text.size(); ++c) {
      const qsizetype end = line.indexOf(delim, at);
      count(c, QByteArrayView(line).sliced(at, (end < 0 ? line.size() : end) - at));
      if (end < 0) break;
      at = end + delim.size();
    }
  }
  for (int c = 0; c < sniff.types.size(); ++c) {
    if (marked.contains(c) || dates[c] < 20 || others[c] == 0 || others[c] * 100 > dates[c] * 2) continue;
    if (!sniff.date_format.isEmpty() && sniff.date_format != QLatin1String("%Y-%m-%d")) continue;
    sniff.types[c] = QStringLiteral("DATE");
    times_with_missing_words_ << c;
  }
  if (std::all_of(marked.begin(), marked.end(), [&](int c) { return number[c]; })) return;
  QStringList nulls{quote_literal(QString())};
  for (const QString& w : written) nulls << quote_literal(w);
  try {
    const CsvSniff other =
        sniff_with(QStringLiteral(", delim = %1, quote = %2, escape = %3, skip = %4, header = %5, nullstr = [%6]")
                       .arg(quote_literal(sniff.delim), quote_literal(sniff.quote), quote_literal(sniff.escape))
                       .arg(sniff.skip)
                       .arg(sniff.header ? QStringLiteral("true") : QStringLiteral("false"), nulls.join(u", ")));
    if (other.types.size() != sniff.types.size()) return;
    for (const int c : marked) {
      const QString& type = other.types[c];
      const bool date = type == QLatin1String("DATE"), stamp = type.startsWith(QLatin1String("TIMESTAMP"));
      if (!date && !stamp && type != QLatin1String("TIME")) continue;
      // The file's formats, where its other columns left them open.
      if (date && !sniff.date_format.isEmpty() && sniff.date_format != other.date_format) continue;
      if (stamp && !sniff.timestamp_format.isEmpty() && sniff.timestamp_format != other.timestamp_format) continue;
      if (date) sniff.date_format = other.date_format;
      if (stamp) sniff.timestamp_format = other.timestamp_format;
      sniff.types[c] = type;
      times_with_missing_words_ << c;
    }
  } catch (const Error&) {
  }
}

CsvDialect::~CsvDialect() = default;

QStringList CsvDialect::notes() const {
  QStringList out;
  if (!quote_note_.isEmpty()) out << quote_note_;
  QList<qint64> rows = repaired_lines_;
  // The header line rewritten: its names are said apart from the rows.
  const qint64 header_line = sniff.skip + 1;
  if (sniff.header && rows.removeAll(header_line) > 0)
    out << QStringLiteral(
               "the header could not be read exactly under the file's quoting: line %1; its names were "
               "kept as read")
               .arg(header_line);
  if (!rows.isEmpty()) out << rows_could_not(rows.size()).arg(lines_text(rows));
  out += notes_;
  if (const QString blanks = unplaced_blanks_note(); !blanks.isEmpty()) out << blanks;
  return out;
}

void CsvDialect::scan_beside_sniff(const QByteArray& delim, char q, const QByteArray& first, bool tsv, bool beside) {
  // The sniff, on one engine thread, need not wait for the scan's threads: the one the constructor will ask for, when
  // the scan finds what the first lines promise, runs beside them and is taken only if asked for the same file with
  // the same options. A file with a double quote: its quoting holds under this separator. One without: its first
  // records' separator.
  std::exception_ptr failed;  // the scan's own failure, raised here as it would have been without the thread
  // The same scan of the same file started before the text check ended is waited for, not run again.
  std::future<QuoteScan> ahead = ScanAhead::take(read_path_, delim[0], q, first);
  std::thread scanning([this, &delim, q, &first, &failed, &ahead] {
    try {
      scan_ = ahead.valid() ? ahead.get() : scan_quoting(read_path_, delim[0], q, first);
    } catch (...) {
      failed = std::current_exception();
    }
  });
  std::optional<CsvSniff> below_titles;
  std::optional<SniffAboveFooter> above_footer;
  QString key;
  try {
    QString extra;
    if (marks_.double_quote) {
      extra = QStringLiteral(", delim = %1, quote = '\"', escape = '\"'").arg(quote_literal(QString::fromUtf8(delim)));
    } else {
      QFile f(read_path_);
      const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray();
      // No double quote in the text: its records are its lines, as the constructor's first records will be.
      QList<QByteArray> records = records_of_quoted_text(head, '"', SNIFF_ROWS, head.size() < (1 << 20));
      extra = delimiter_options(records, tsv);
      early_delimiter_.emplace(std::move(records), extra);
    }
    const QString options = sniff_options(extra);
    // A sniff the first lines settle spares the engine's, unless the scan finds otherwise.
    const bool plain = !marks_.double_quote && !marks_.single_quote;
    std::optional<CsvSniff> by_lines;
    if ((marks_.double_quote || plain) && sniff_delim_of(extra) == delim) {
      // The sniff beside the scan reads UTF-8; a text the engine reads as Latin-1 is sniffed here, as it reads it.
      const char q = marks_.double_quote ? '"' : '\0';
      by_lines = options_.contains(QLatin1String("encoding = 'latin-1'"))
                     ? sniff_of_first_lines(path_, delim[0], q, &lines_no_numbers_, true, 0, false, true, '\0', true)
                     : ScanAhead::first_lines_sniff(path_, delim[0], q, &lines_no_numbers_);
    }
    // A file quoted with apostrophes alone, whose first lines wrap a value in them: the sniffer's quote, as they show.
    if (!marks_.double_quote && marks_.single_quote && sniff_delim_of(extra) == delim)
      by_lines = sniff_of_apostrophe_lines(path_, delim[0], &lines_no_numbers_,
                                           options_.contains(QLatin1String("encoding = 'latin-1'")));
    // A table below lines of another width (titles, comments): its first lines' sniff, the lines above skipped, is
    // the engine's where the whole file's scan finds every record below them as wide (else the engine is asked).
    if (beside && !by_lines && (marks_.double_quote || plain) && sniff_delim_of(extra) == delim)
      below_titles = sniff_below_title_lines(path_, delim[0], marks_.double_quote ? '"' : '\0',
                                             options_.contains(QLatin1String("encoding = 'latin-1'")));
    // A database client's result (a rule under the names, the count of rows below them): the sniffer's answer, as
    // its first lines give it.
    std::optional<CsvSniff> client;
    if (beside && !by_lines && !below_titles && plain && sniff_delim_of(extra) == delim)
      client = sniff_of_client_output(path_, delim[0], options_.contains(QLatin1String("encoding = 'latin-1'")));
    // A small table above a footer of another width (a total, lines below a blank line): the first lines' sniff of
    // the table alone, where the scan finds every record between the two as wide.
    if (beside && !by_lines && !below_titles && !client && (marks_.double_quote || plain) &&
        sniff_delim_of(extra) == delim)
      above_footer = sniff_above_footer_lines(path_, delim[0], marks_.double_quote ? '"' : '\0',
                                              options_.contains(QLatin1String("encoding = 'latin-1'")));
    key = path_ + QLatin1Char('\t') + options;
    if (by_lines)
      lines_sniff_.emplace(key, std::move(*by_lines));
    else if (client)
      early_sniff_.emplace(key, std::move(*client));
    else if (beside && !below_titles && !above_footer)
      early_sniff_.emplace(key, sniff_csv(con_, quote_literal(path_), options));
  } catch (const Error&) {
    // Asked for, the sniff runs again and reports its own failure; a stop (which interrupts one query) ends it here.
    if (QThread::currentThread()->isInterruptionRequested()) {
      scanning.join();
      throw;
    }
  } catch (...) {
    scanning.join();
    throw;
  }
  scanning.join();
  if (failed) std::rethrow_exception(failed);
  if (below_titles && scan_keeps_title_rows(scan_, path_, *below_titles))
    early_sniff_.emplace(key, std::move(*below_titles));
  if (above_footer && scan_keeps_rows_above_footer(scan_, path_, *above_footer))
    early_sniff_.emplace(key, std::move(above_footer->sniff));
}

QString CsvDialect::sniff_options(const QString& extra, const QString* base) const {
  const QString& options = base ? *base : options_;
  // Without quotes in the text every quote the sniffer could try parses alike: trying none spares it most of
  // its search (seconds for a file of thousands of columns), and it answers none as it would have.
  const bool hint = !marks_.double_quote && !marks_.single_quote && !extra.contains(QLatin1String("quote ="));
  // A file with lines beyond the engine's default limit comes with its own, larger buffer.
  const QString buffer = options.contains(QLatin1String("buffer_size"))
                             ? QString()
                             : QStringLiteral(", buffer_size = %1").arg(SMALL_BUFFER_BYTES);
  // A '#' line is data unless the file plainly comments (skip_comment_lines): the engine's comments would also
  // cut values at a '#'.
  return options + extra + buffer +
         (extra.contains(QLatin1String("comment =")) ? QString() : QStringLiteral(", comment = ''")) +
         (hint ? QStringLiteral(", quote = '', escape = ''") : QString());
}

CsvSniff CsvDialect::sniff_with(const QString& extra) const {
  const QString options = sniff_options(extra);
  if (early_sniff_ && early_sniff_->first == path_ + QLatin1Char('\t') + options) return early_sniff_->second;
  return sniff_csv(con_, quote_literal(path_), options);
}

}  // namespace tavrixcore::engine
