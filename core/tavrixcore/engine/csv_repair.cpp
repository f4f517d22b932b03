#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_field_readings.h"
#include "tavrixcore/engine/csv_scan.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader_delimited.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/text_code_pages.h"
#include "tavrixcore/util/safe_write.h"

// The repairs of rows that break the file's quoting: each rewritten into a temporary copy the engine reads.

namespace tavrixcore::engine {

namespace {

using BadLines = QList<std::pair<qint64, QByteArray>>;  // offset (at or just after the line's start) and the line

// The rejected lines `query` selects (offset, text) from a rejects table.
BadLines rejected_lines(DbConnection& con, const QString& query) {
  QueryResult r = con.query(query);
  auto f = result_to_frame(r);
  BadLines bad;
  // With CRLF line ends the engine's line begins with the LF of the line end before it.
  for (qint64 i = 0; i < f->row_count(); ++i) {
    QByteArray line = f->iat(i, 1).toString().toUtf8();
    while (line.startsWith('\n') || line.startsWith('\r')) line.remove(0, 1);
    bad.append({f->iat(i, 0).toLongLong(), line});
  }
  return bad;
}

// The lines the engine rejects for broken quoting under the sniff, and the count of rows it reads.
BadLines quoting_rejects(DbConnection& con, const CsvSniff& sniff, const QString& read_path, const QString& options,
                         qint64& good) {
  const RejectTables tables(con);
  const QString& rejects = tables.rejects;
  const QString& scans = tables.scans;
  QStringList names, types;
  for (int c = 0; c < sniff.names.size(); ++c) {
    names << QStringLiteral("c%1").arg(c);
    types << QStringLiteral("VARCHAR");
  }
  good = con.query_int(QStringLiteral("SELECT count(*) FROM read_csv(%1, %2, %3%4, null_padding = true, "
                                      "parallel = false, ignore_errors = true, store_rejects = true, "
                                      "rejects_table = %5, rejects_scan = %6)")
                           .arg(quote_literal(read_path), dialect_options(sniff, sniff.header),
                                columns_option(names, types), options, quote_literal(rejects), quote_literal(scans)));
  return rejected_lines(con, QStringLiteral("SELECT DISTINCT line_byte_position::BIGINT, csv_line FROM %1 WHERE "
                                            "error_type::VARCHAR IN ('UNQUOTED VALUE', 'INVALID STATE') ORDER BY 1")
                                 .arg(quote_identifier(rejects)));
}

// The lines with more or fewer fields than `fields` that hold the quote, as the engine rejects them.
BadLines ragged_quoted_rejects(DbConnection& con, const CsvSniff& sniff, const QString& read_path,
                               const QString& options, int fields, char q) {
  const RejectTables tables(con);
  QStringList names, types;
  for (int c = 0; c < fields; ++c) {
    names << QStringLiteral("c%1").arg(c);
    types << QStringLiteral("VARCHAR");
  }
  con.query_int(QStringLiteral("SELECT count(*) FROM read_csv(%1, %2, %3%4, null_padding = false, parallel = false, "
                               "ignore_errors = true, store_rejects = true, rejects_table = %5, rejects_scan = %6)")
                    .arg(quote_literal(read_path), dialect_options(sniff, sniff.header), columns_option(names, types),
                         options, quote_literal(tables.rejects), quote_literal(tables.scans)));
  return rejected_lines(
      con, QStringLiteral("SELECT DISTINCT line_byte_position::BIGINT, csv_line FROM %1 WHERE error_type::VARCHAR IN "
                          "('TOO MANY COLUMNS', 'MISSING COLUMNS') AND contains(csv_line, %2) ORDER BY 1")
               .arg(quote_identifier(tables.rejects), quote_literal(QString(QLatin1Char(q)))));
}

// Copies in to out with every bad line rewritten with its fields as the lenient split reads them; returns the
// numbers of the lines rewritten. The engine's offset may point one byte into the line, so the line is also
// matched by its text. `as_text`: the file was read with no quote, and its other lines keep their quotes as text.
QList<qint64> rewrite_bad_lines(QFile& in, QIODevice& out, const BadLines& bad, const QByteArray& delim, char q,
                                int record_fields, bool as_text = false) {
  QList<qint64> lines;
  qint64 pos = 0, line_no = 0;
  int k = 0;
  const auto keep = [&](const QByteArray& l) { SafeWrite::put_temp(out, as_text ? quotes_as_text(l, delim, q) : l); };
  while (!in.atEnd()) {
    QByteArray line = in.readLine();
    const qint64 start = pos;
    pos += line.size();
    ++line_no;
    while (k < bad.size() && bad[k].first < start - 1) ++k;
    if (k >= bad.size() || bad[k].first >= pos) {
      keep(line);
      if (k >= bad.size() && !as_text) break;
      continue;
    }
    QByteArray ending;
    line = without_line_end(line, &ending);
    if (line != bad[k].second) {
      keep(line + ending);
      continue;
    }
    ++k;
    // A line that follows the quoting on its own was refused only after a broken one: it stays as it is.
    bool clean = false;
    split_fields(line, delim, q, &clean);
    if (clean) {
      keep(line + ending);
      continue;
    }
    SafeWrite::put_temp(out, requoted(line, delim, q, record_fields) + ending);
    lines << line_no;
  }
  while (!in.atEnd()) SafeWrite::put_temp(out, in.read(1 << 20));
  return lines;
}

// The longest record a quoted line break may span: the engine reads no longer one.
constexpr qint64 MAX_RECORD_BYTES = delimited::MAX_LINE_BYTES;

// Whether a record's text, fed line by line, ends inside a quoted field as the engine reads it: a quote at a
// field's start opens it, a doubled quote inside is one quote and any other quote inside closes it; other quotes
// are text. A line end inside a quoted field is part of it.
struct QuoteState {
  bool quoted = false, field_start = true;

  void feed(const QByteArray& text, const QByteArray& delim, char q) {
    const qsizetype n = text.size(), d = delim.size();
    const char* p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
      if (quoted) {
        if (p[i] == q) {
          if (i + 1 < n && p[i + 1] == q)
            ++i;
          else
            quoted = false;
        }
        continue;
      }
      if (field_start && p[i] == q) {
        quoted = true;
        field_start = false;
      } else if (d > 0 && i + d <= n && memcmp(p + i, delim.constData(), static_cast<size_t>(d)) == 0) {
        field_start = true;
        i += d - 1;
      } else {
        field_start = false;
      }
    }
  }
};

bool open_at_end(const QByteArray& text, const QByteArray& delim, char q) {
  QuoteState state;
  state.feed(text, delim, q);
  return state.quoted;
}

// Copies the whole lines from in's position on that hold no `q` to out (when given), up to the line that holds one
// (or an unended last line); returns their count, which `clean` also gets. Blocks that grow while they pass whole, not
// line by line: the lines before and after a few broken ones are most of the file. Blocks are peeked and only the
// lines taken are skipped, so the rest stays in the device's buffer: a seek back would drop it and read it again.
qint64 copy_lines_without(QFile& in, QIODevice* out, char q, qint64& clean) {
  constexpr qint64 FIRST_BLOCK = 1 << 10, BLOCK = 1 << 20;
  qint64 lines = 0;
  for (qint64 size = FIRST_BLOCK;; size = std::min(2 * size, BLOCK)) {
    const QByteArray block = in.peek(size);
    const char* p = block.constData();
    const void* quote = memchr(p, q, static_cast<size_t>(block.size()));
    const qsizetype upto = quote ? static_cast<const char*>(quote) - p : block.size();
    const void* lf = memrchr(p, '\n', static_cast<size_t>(upto));
    const qsizetype n = lf ? static_cast<const char*>(lf) - p + 1 : 0;
    if (out && n > 0) SafeWrite::put_temp(*out, QByteArray::fromRawData(p, n));
    lines += count_lfs(p, p + n);
    if (n > 0) in.skip(n);
    if (n < block.size() || block.isEmpty()) break;
  }
  clean += lines;
  return lines;
}

// Copies in to out with every line that opens a quoted field its record never closes rewritten with its fields
// as the lenient split reads them, so that the field costs only its own row; with `every_break`, every other line
// that breaks the quoting (a stray quote beside a separator) too. Any other line is copied as it is. A field that
// a later line closes into a record that follows the quoting is a line break in a value and is kept, and so is a
// record still open at the end of a text that is only the file's first part (`part`). `record_fields`: the fields
// a rewritten line should have (0: as the lenient split gives them). Returns the numbers of the lines rewritten;
// `clean` gets the count of the other lines.
QList<qint64> rewrite_broken_quotes(QFile& in, QIODevice* out, const QByteArray& delim, char q, int record_fields,
                                    bool every_break, qint64& clean, bool part = false) {
  QList<qint64> rewritten;
  qint64 line_no = 0;
  clean = 0;
  std::deque<std::pair<qint64, QByteArray>> ahead;  // lines read and not yet decided
  const auto put = [&](const QByteArray& bytes) {
    if (out) SafeWrite::put_temp(*out, bytes);
  };
  // `record_start`: the line begins a record, so that the lines before the next quote are records of their own.
  auto take = [&](std::pair<qint64, QByteArray>& line, bool record_start) {
    if (!ahead.empty()) {
      line = std::move(ahead.front());
      ahead.pop_front();
      return true;
    }
    if (record_start) line_no += copy_lines_without(in, out, q, clean);
    if (in.atEnd()) return false;
    line = {++line_no, in.readLine()};
    return true;
  };
  std::pair<qint64, QByteArray> line;
  while (take(line, true)) {
    QByteArray ending;
    const QByteArray body = without_line_end(line.second, &ending);
    QuoteState state;
    const bool has_quote = memchr(body.constData(), q, static_cast<size_t>(body.size())) != nullptr;
    if (has_quote) state.feed(body, delim, q);
    if (!state.quoted) {
      bool follows = true;
      if (every_break && has_quote) split_fields(body, delim, q, &follows);
      if (every_break && !follows) {
        put(requoted(body, delim, q, record_fields) + ending);
        rewritten << line.first;
      } else {
        put(line.second);
        ++clean;
      }
      continue;
    }
    // The field may go on over the next lines.
    QList<std::pair<qint64, QByteArray>> record{line};
    QByteArray text = body;
    bool kept = false, closed = false;
    std::pair<qint64, QByteArray> next;
    while (text.size() < MAX_RECORD_BYTES && take(next, false)) {
      QByteArray next_ending;
      const QByteArray next_body = without_line_end(next.second, &next_ending);
      text += '\n';
      text += next_body;
      record << next;
      state.feed(next_body, delim, q);
      if (state.quoted) continue;
      closed = true;
      split_fields(text, delim, q, &kept);
      break;
    }
    if (kept || (!closed && part && in.atEnd() && ahead.empty())) {
      for (const auto& l : record) put(l.second);
      clean += record.size();
      continue;
    }
    // A value's line break whose closing quote was lost: the next line, without a quote and short of the record's
    // fields on its own, ends the record, the open value running to the separator that leaves the record its fields.
    // A blank line is none such: it ends the table (a footer may follow).
    if (record_fields > 0 && record.size() >= 2) {
      QByteArray next_ending;
      const QByteArray next_body = without_line_end(record[1].second, &next_ending);
      if (!next_body.contains(q) && !next_body.trimmed().isEmpty() &&
          split_fields(next_body, delim, q).size() < record_fields) {
        QList<QByteArray> fields = absorbed_split(body + ending + next_body, delim, q, record_fields);
        if (fields.size() == record_fields) {
          const QByteArray qq(2, q);
          for (QByteArray& field : fields) field = q + field.replace(QByteArray(1, q), qq) + q;
          put(fields.join(delim) + next_ending);
          rewritten << line.first;
          for (qsizetype i = record.size() - 1; i >= 2; --i) ahead.push_front(std::move(record[i]));
          continue;
        }
      }
    }
    // The first line breaks the quoting; the lines after it are decided again on their own.
    put(requoted(body, delim, q, record_fields) + ending);
    rewritten << line.first;
    for (qsizetype i = record.size() - 1; i >= 1; --i) ahead.push_front(std::move(record[i]));
  }
  return rewritten;
}

// An empty temporary file for a repaired copy of the input.
std::unique_ptr<QTemporaryFile> repair_copy() {
  auto out =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!out->open()) throw Error(SafeWrite::temp_failure(out->fileTemplate(), out->errorString()));
  return out;
}

// `in` with its `bad` lines rewritten, in a temporary copy; `lines`: the lines rewritten (none: no copy is kept).
std::unique_ptr<QTemporaryFile> rewritten_copy(QFile& in, const BadLines& bad, const QByteArray& delim, char q,
                                               int fields, QList<qint64>& lines, bool as_text = false) {
  in.seek(0);
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  lines = rewrite_bad_lines(in, *out, bad, delim, q, fields, as_text);
  SafeWrite::finish_temp(*out);
  in.close();
  if (lines.isEmpty()) out.reset();
  return out;
}

}  // namespace

// The separator most of the first lines (at most 200) whose quotes pair up agree on: of `candidates`, the one
// that splits the most of them into one number of fields (two or more), more fields on a tie; `fields` gets that
// number. Empty when none splits them. Lines that follow the quoting under a separator decide first: under another
// one a row's quotes stand inside its fields (`1;"x";2,5` split at commas), and a value with text after its closing
// quote (`"x" checked`) breaks the quoting under its own separator alone.
QByteArray separator_of_closed_lines(const QList<QByteArray>& lines, const QList<QByteArray>& candidates, char q,
                                     int& fields) {
  for (const bool clean_only : {true, false}) {
    QByteArray best;
    qint64 best_count = 0;
    fields = 0;
    for (const QByteArray& d : candidates) {
      QHash<qsizetype, qint64> counts;
      int seen = 0;
      for (const QByteArray& line : lines) {
        if (seen >= 200) break;
        if (line.isEmpty() || line.count(q) % 2 == 1 || open_at_end(line, d, q)) continue;
        ++seen;
        bool clean = false;
        const qsizetype n = split_fields(line, d, q, &clean).size();
        if (clean || !clean_only) ++counts[n];
      }
      for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() < 2) continue;
        if (it.value() > best_count || (it.value() == best_count && it.key() > fields)) {
          best = d;
          best_count = it.value();
          fields = static_cast<int>(it.key());
        }
      }
    }
    if (!best.isEmpty()) return best;
  }
  return {};
}

bool CsvDialect::repair_unclosed_quotes_with(const QByteArray& delim, char q, int fields, bool most_clean) {
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  qint64 clean = 0;
  // Decided before any copy is written: most files hold no such line.
  const QList<qint64> planned = rewrite_broken_quotes(in, nullptr, delim, q, fields, false, clean);
  // Most rows breaking the quoting: the file does not use it.
  if (planned.isEmpty() || planned.size() * (most_clean ? 2 : 1) > clean) return false;
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  in.seek(0);
  const QList<qint64> lines = rewrite_broken_quotes(in, out.get(), delim, q, fields, false, clean);
  SafeWrite::finish_temp(*out);
  use_repaired(std::move(out), lines);
  return true;
}

bool CsvDialect::repair_unclosed_quotes() {
  if (quoting_holds()) return false;
  if (sniff.quote.isEmpty() || sniff.delim.isEmpty()) return false;
  return repair_unclosed_quotes_with(sniff.delim.toUtf8(), sniff.quote.at(0).toLatin1(),
                                     record_fields_ > 0 ? record_fields_ : static_cast<int>(sniff.names.size()));
}

bool CsvDialect::repair_missing_separators(const QList<QByteArray>& lines) {
  if (quoting_holds()) return false;
  if (sniff.quote != QLatin1String("\"") || sniff.delim.isEmpty()) return false;
  const QByteArray delim = sniff.delim.toUtf8();
  constexpr char q = '"';
  const int fields = static_cast<int>(sniff.names.size());
  QList<int> at;
  for (int i = static_cast<int>(sniff.skip); i < lines.size(); ++i) {
    if (!lines[i].contains(q)) continue;
    bool clean = false;
    if (split_fields(lines[i], delim, q, &clean).size() != fields || clean) continue;
    if (requoted(lines[i], delim, q, fields) != requoted(lines[i], delim, q, -1)) at << i;
  }
  if (at.isEmpty()) return false;
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  BadLines bad;
  qint64 pos = 0;
  for (int i = 0, k = 0; k < at.size() && !in.atEnd(); ++i) {
    const QByteArray line = in.readLine();
    if (i == at[k]) {
      QByteArray ending;
      bad.append({pos, without_line_end(line, &ending)});
      ++k;
    }
    pos += line.size();
  }
  QList<qint64> rewritten;
  std::unique_ptr<QTemporaryFile> out = rewritten_copy(in, bad, delim, q, fields, rewritten);
  if (!out) return false;
  use_repaired(std::move(out), rewritten);
  return true;
}

void CsvDialect::skip_comment_lines() {
  const QByteArray delim = sniff.delim.toUtf8();
  // The engine leaves comments out itself.
  if (delim.isEmpty() || !sniff.comment.isEmpty()) return;
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const qint64 first_data = sniff.skip + (sniff.header ? 1 : 0);
  const qsizetype fields = sniff.names.size();
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return;
  // Which columns hold numbers in every line of the first ones that is no '#' line: a '#' line is like the rows only
  // where it holds numbers there too.
  // Without such a line, nothing is known of the rows but their width.
  QList<bool> numbers(fields, false);
  bool seen_row = false;
  {
    const QList<QByteArray> first = first_records();
    for (qsizetype i = first_data; i < first.size(); ++i) {
      if (first[i].trimmed().startsWith('#')) continue;
      if (!seen_row) numbers.fill(true);
      seen_row = true;
      const QList<QByteArray> values = split_fields(first[i], delim, q);
      for (qsizetype c = 0; c < fields && c < values.size(); ++c)
        if (!values[c].trimmed().isEmpty() && !looks_numeric(values[c])) numbers[c] = false;
    }
  }
  auto like_rows = [&](const QByteArray& line) {
    const QList<QByteArray> values = split_fields(line, delim, q);
    if (values.size() != fields) return false;
    // A missing value's word that begins with '#' (`#N/A`) is a value of the rows.
    for (qsizetype c = 0; c < fields; ++c)
      if (numbers[c] && !values[c].trimmed().isEmpty() && !missing_marker(values[c]) &&
          !looks_numeric(values[c].trimmed().mid(c == 0 ? 1 : 0)))
        return false;
    return true;
  };
  // The lines that begin with '#' outside quoted values, and whether each is unlike the rows.
  QList<qint64> comments;
  qint64 line_no = 0;
  QuoteState record;  // the record a line break inside quotes carries on
  while (!in.atEnd()) {
    QByteArray ending;
    const QByteArray line = without_line_end(in.readLine(), &ending);
    ++line_no;
    const bool starts_record = !record.quoted;
    if (q != '\0' && memchr(line.constData(), q, static_cast<size_t>(line.size()))) {
      if (starts_record) record = QuoteState{};
      record.feed(line, delim, q);
    }
    if (!starts_record || line_no <= first_data) continue;
    const QByteArray text = line.trimmed();
    if (!text.startsWith('#')) continue;
    // A file that comments above its header comments below it too.
    if (!comments_above_ && like_rows(line)) return;
    comments << line_no;
  }
  if (comments.isEmpty()) return;
  in.close();
  const QString where =
      sniff.header || two_header_lines_ ? QStringLiteral("below the header") : QStringLiteral("among the rows");
  blank_lines(
      comments,
      (comments.size() == 1 ? QStringLiteral("skipped 1 comment line (\"#\") %1: %2").arg(where)
                            : QStringLiteral("skipped %1 comment lines (\"#\") %2: %3").arg(comments.size()).arg(where))
          .arg(lines_text(comments)),
      true);
}

void CsvDialect::blank_lines(const QList<qint64>& lines, const QString& note, bool sniffed) {
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return;
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  qint64 line_no = 0;
  int k = 0;
  while (!in.atEnd()) {
    const QByteArray line = in.readLine();
    ++line_no;
    if (k < lines.size() && lines[k] == line_no) {
      ++k;
      QByteArray ending;
      left_out_text_.insert(line_no, without_line_end(line, &ending));
      SafeWrite::put_temp(*out, ending);
    } else {
      SafeWrite::put_temp(*out, line);
    }
    if (k >= lines.size()) break;
  }
  while (!in.atEnd()) SafeWrite::put_temp(*out, in.read(1 << 20));
  SafeWrite::finish_temp(*out);
  in.close();
  repaired_ = std::move(out);
  read_path_ = repaired_->fileName();
  path_ = read_path_;
  notes_ << note;
  left_out_ += lines;
  std::sort(left_out_.begin(), left_out_.end());
  // The lines left out told the sniffer nothing about the columns' types.
  if (sniffed) sniff_types_again(sniff.names.size());
}

void CsvDialect::sniff_types_again(qsizetype fields) {
  if (hold_types_again_) return;
  if (types_deferred_) {
    types_pending_ = fields;
    return;
  }
  types_again_now(fields);
}

void CsvDialect::settle_types_again() {
  types_deferred_ = false;
  if (const std::optional<qsizetype> fields = std::exchange(types_pending_, std::nullopt)) types_again_now(*fields);
}

void CsvDialect::types_again_now(qsizetype fields) {
  const QStringList names = sniff.names.mid(0, fields);
  const bool header = sniff.header;
  const QString quote = sniff.quote, escape = sniff.escape;
  std::optional<CsvSniff> other = resniff_past_blanks(sniff.skip, header);
  if (!other || other->names.size() != fields) return;
  sniff = std::move(*other);
  sniff.names = names;
  sniff.header = header;
  // The escape the whole file's quoting decided (a doubled quote is one) stays with its quote.
  if (sniff.quote == quote) sniff.escape = escape;
}

bool CsvDialect::repair_rows_uneven_by_quotes(const QByteArray& delim, char q, int fields) {
  if (fields < 2) return false;
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  BadLines bad;
  QList<qint64> as_written;
  qint64 pos = 0, lines = 0;
  while (!in.atEnd()) {
    const QByteArray raw = in.readLine();
    const qint64 start = pos;
    pos += raw.size();
    ++lines;
    if (!memchr(raw.constData(), q, static_cast<size_t>(raw.size()))) continue;
    QByteArray ending;
    const QByteArray line = without_line_end(raw, &ending);
    // A quote left open at the line's end may begin a record of many lines: the rows are not read line by line.
    if (open_at_end(line, delim, q)) return false;
    bool clean = false;
    if (split_fields(line, delim, q, &clean).size() == fields && clean) continue;
    // A quote after blanks that follow a separator (`1, "x", 2.5`): the separator holds the blanks, which the sniff
    // decides.
    if (delim.size() == 1)
      for (const QByteArray& f : line.split(delim[0]))
        if ((f.startsWith(' ') || f.startsWith('\t')) && f.trimmed().startsWith(q)) return false;
    const QList<QByteArray> read = repaired_fields(line, delim, q, fields);
    if (read.size() != fields) continue;
    bad.append({start, line});
    // Quotes that are only text inside their fields (`12" pipe`), none opening one: the row is read as written, with
    // no word.
    if (delim.size() == 1 && read == line.split(delim[0]) &&
        std::none_of(read.begin(), read.end(), [q](const QByteArray& f) { return f.startsWith(q); }))
      as_written << lines;
  }
  // Most rows breaking the quoting: the file does not use it.
  if (bad.isEmpty() || bad.size() * 2 > lines) return false;
  QList<qint64> rewritten;
  std::unique_ptr<QTemporaryFile> out = rewritten_copy(in, bad, delim, q, fields, rewritten);
  if (!out) return false;
  QList<qint64> named = rewritten;
  for (const qint64 line : as_written) named.removeOne(line);
  use_repaired(std::move(out), named);
  return true;
}

void CsvDialect::use_repaired(std::unique_ptr<QTemporaryFile> copy, const QList<qint64>& lines) {
  repaired_ = std::move(copy);
  read_path_ = repaired_->fileName();
  marks_ = QuoteMarks{true, true, marks_.hash_line};
  path_ = read_path_;
  repaired_lines_ += lines;
  scan_stale_ = true;
  std::sort(repaired_lines_.begin(), repaired_lines_.end());
  repaired_lines_.erase(std::unique(repaired_lines_.begin(), repaired_lines_.end()), repaired_lines_.end());
}

void CsvDialect::scan_repaired_copy() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (!scan_stale_ || !scan_.read || delim.size() != 1 || sniff.quote.size() != 1) return;
  const char q = sniff.quote.at(0).toLatin1();
  QuoteScan under = scan_quoting(read_path_, delim[0], q, scan_line_, scan_comment_);
  if (!under.engine_follows_quoting()) return;
  scan_ = std::move(under);
  // The lines left out so far are blank in the copy: the scan counts none of them.
  left_out_unscanned_ = left_out_;
  scan_delim_ = delim;
  scan_quote_ = q;
  scan_stale_ = false;
  // A doubled quote inside a quoted value is one, as the scan reads it.
  sniff.escape = sniff.quote;
}

void CsvDialect::repair_quotes_before_read() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (!scan_.read || scan_.engine_follows_quoting() || scan_stale_ || scan_comment_ != 0 || delim.size() != 1 ||
      delim != scan_delim_ || sniff.quote != QString(QLatin1Char(scan_quote_)) || !sniff.comment.isEmpty())
    return;
  // Quotes a backslash escapes, first met past the sniffed lines (or under a separator settled after them): read so.
  if (sniff.escape == sniff.quote && settle_backslash_escape(scan_, delim[0], scan_quote_)) {
    sniff.escape = QStringLiteral("\\");
    return;
  }
  // A record left open first (it runs on over the rows below), then the rows the engine refuses under the quoting.
  if (repair_unclosed_quotes()) scan_repaired_copy();
  if (!quoting_holds() && repair_quoting()) scan_repaired_copy();
}

bool CsvDialect::repair_quoting() {
  if (quoting_holds()) return false;
  if (sniff.quote.isEmpty()) return false;
  qint64 good = 0;
  // A file whose records are its lines tells its broken lines without the engine.
  std::optional<BadLines> by_lines;
  // Most rows breaking the quoting: the file does not use it.
  const auto unused = [this] {
    quote_note_ = unused_quote_note();
    return false;
  };
  const QByteArray delim = sniff.delim.toUtf8(), quote = sniff.quote.toUtf8();
  if (delim.size() == 1 && quote.size() == 1 && sniff.escape == sniff.quote && sniff.comment.isEmpty()) {
    by_lines = quoting_breaks_of_lines(read_path_, delim[0], quote[0], lines_above_rows(), sniff.names.size(), good);
    // Records over lines that break it, and none that follows it: most lines breaking it alone tell as well.
    const auto lone = by_lines ? std::nullopt : lone_line_quoting(read_path_, delim[0], quote[0], lines_above_rows());
    if (lone && lone->first > lone->second) return unused();
  }
  const BadLines bad = by_lines ? *by_lines : quoting_rejects(con_, sniff, read_path_, options_, good);
  if (bad.isEmpty()) return false;
  if (bad.size() > good) return unused();
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QList<qint64> lines;
  std::unique_ptr<QTemporaryFile> out =
      rewritten_copy(in, bad, sniff.delim.toUtf8(), sniff.quote.at(0).toLatin1(),
                     record_fields_ > 0 ? record_fields_ : static_cast<int>(sniff.names.size()), lines);
  if (!out) return false;
  use_repaired(std::move(out), lines);
  // The repaired rows parse: the strict sniff of the copy gives the columns' types, which its first lines settle
  // where they leave no doubt.
  try {
    const QString ql = quote_literal(sniff.quote);
    const QString options =
        QStringLiteral(", delim = %1, quote = %2, skip = %3").arg(quote_literal(sniff.delim), ql).arg(sniff.skip);
    std::optional<CsvSniff> clean =
        delim.size() == 1 && quote.size() == 1
            ? sniff_of_first_lines(path_, delim[0], quote[0], nullptr,
                                   options_.contains(QLatin1String("encoding = 'latin-1'")), sniff.skip)
            : std::nullopt;
    if (!clean) clean = sniff_with(options);
    if (clean->names.size() >= sniff.names.size() || sniff.header == clean->header) sniff = std::move(*clean);
  } catch (const Error&) {
  }
  return true;
}

bool CsvDialect::repair_uneven_quoted_rows(int fields) {
  if (quoting_holds()) return false;
  // A file read without quoting whose text holds double quotes: a row they make uneven is read with them.
  const bool unquoted = sniff.quote.isEmpty();
  if ((unquoted && !marks_.double_quote) || fields < 1) return false;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = unquoted ? '"' : sniff.quote.at(0).toLatin1();
  // Only the rows that another reading of their quotes gives the header's fields: other uneven rows stay so.
  BadLines bad;
  QList<QByteArray> header_names;  // of a header line rewritten
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // Read with no quote, the records are the file's lines split at every separator, where no line is left out and no
  // carriage return stands alone.
  const bool plain_lines =
      unquoted && sniff.comment.isEmpty() && !lines_left_out() && sniff.new_line != QLatin1String("\\r");
  bool lines_known = plain_lines || (quotes_only_inside_fields() && !records_span_lines());
  if (lines_known) {
    // The records are the file's lines, split as the engine splits them: no read of the engine is needed to find them.
    for (qint64 pos = 0, line_no = 1; lines_known && !in.atEnd(); ++line_no) {
      QByteArray ending;
      const QByteArray raw = in.readLine(), line = without_line_end(raw, &ending);
      if (plain_lines && line.contains('\r')) lines_known = false;
      const bool uneven =
          plain_lines ? plain_width_refused(line, delim, fields) : split_fields(line, delim, q).size() != fields;
      // A header line that breaks the quoting is rewritten too: the engine would run its quote on into the rows.
      const bool header_broken =
          sniff.header && line_no == lines_above_rows() && text_after_closing_quote(line, delim, q);
      const QList<QByteArray> read = repaired_fields(line, delim, q, fields);
      if (((line_no > lines_above_rows() && line.contains(q) && uneven) || header_broken) && read.size() == fields) {
        bad.append({pos, line});
        if (header_broken) header_names = read;
      }
      pos += raw.size();
    }
    if (!lines_known) bad.clear();
  }
  if (!lines_known)
    for (const auto& b : ragged_quoted_rejects(con_, sniff, read_path_, options_, fields, q))
      if (repaired_fields(b.second, delim, q, fields).size() == fields) bad << b;
  if (bad.isEmpty()) return false;
  QList<qint64> lines;
  // The copy is read with the quote: the lines read with none keep their quotes as text in it.
  std::unique_ptr<QTemporaryFile> out = rewritten_copy(in, bad, delim, q, fields, lines, unquoted);
  if (!out) return false;
  use_repaired(std::move(out), lines);
  if (unquoted) {
    // The rewritten rows are quoted; the columns' types are sniffed again without the rows' stray fields.
    sniff.quote = sniff.escape = QStringLiteral("\"");
    sniff_types_again(fields);
  }
  // The names are the rewritten header's, as the rows' fields are read.
  for (qsizetype c = 0; c < header_names.size() && c < sniff.names.size(); ++c)
    if (!header_names[c].isEmpty()) sniff.names[c] = QString::fromUtf8(header_names[c]);
  // The copy's own scan tells its records' widths, where it reads the quotes as the engine does.
  if (sniff.escape == sniff.quote) scan_repaired_copy();
  return true;
}

bool CsvDialect::rewrite_broken_rows(char quote) {
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  qint64 clean = 0;
  const QByteArray delim = sniff.delim.toUtf8();
  // Decided before any copy is written.
  const QList<qint64> planned = rewrite_broken_quotes(in, nullptr, delim, quote, record_fields_, true, clean);
  // Most rows breaking the quoting: the file does not use it.
  if (planned.isEmpty() || planned.size() > clean) return false;
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  in.seek(0);
  const QList<qint64> lines = rewrite_broken_quotes(in, out.get(), delim, quote, record_fields_, true, clean);
  SafeWrite::finish_temp(*out);
  use_repaired(std::move(out), lines);
  return true;
}

}  // namespace tavrixcore::engine
