#include "tavrixcore/engine/csv_dialect.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/util/safe_write.h"

// The repairs of rows that break the file's quoting: each rewritten into a temporary copy the engine reads.

namespace tavrixcore::engine {

namespace {

using BadLines = QList<std::pair<qint64, QByteArray>>;  // offset (at or just after the line's start) and the line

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
  BadLines bad;
  {
    good = con.query_int(QStringLiteral("SELECT count(*) FROM read_csv(%1, %2, %3%4, null_padding = true, "
                                        "parallel = false, ignore_errors = true, store_rejects = true, "
                                        "rejects_table = %5, rejects_scan = %6)")
                             .arg(quote_literal(read_path), dialect_options(sniff, sniff.header),
                                  columns_option(names, types), options, quote_literal(rejects), quote_literal(scans)));
    QueryResult r = con.query(
        QStringLiteral("SELECT DISTINCT line_byte_position::BIGINT, csv_line FROM %1 WHERE error_type::VARCHAR IN "
                       "('UNQUOTED VALUE', 'INVALID STATE') ORDER BY 1")
            .arg(quote_identifier(rejects)));
    auto f = result_to_frame(r);
    // With CRLF line ends the engine's line begins with the LF of the line end before it.
    for (qint64 i = 0; i < f->row_count(); ++i) {
      QByteArray line = f->iat(i, 1).toString().toUtf8();
      while (line.startsWith('\n') || line.startsWith('\r')) line.remove(0, 1);
      bad.append({f->iat(i, 0).toLongLong(), line});
    }
  }
  return bad;
}

// The lines with more or fewer fields than `fields` that hold the quote, as the engine rejects them.
BadLines ragged_quoted_rejects(DbConnection& con, const CsvSniff& sniff, const QString& read_path,
                               const QString& options, int fields) {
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
  QueryResult r = con.query(
      QStringLiteral("SELECT DISTINCT line_byte_position::BIGINT, csv_line FROM %1 WHERE error_type::VARCHAR IN "
                     "('TOO MANY COLUMNS', 'MISSING COLUMNS') AND contains(csv_line, %2) ORDER BY 1")
          .arg(quote_identifier(tables.rejects), quote_literal(sniff.quote)));
  auto f = result_to_frame(r);
  BadLines bad;
  for (qint64 i = 0; i < f->row_count(); ++i) {
    QByteArray line = f->iat(i, 1).toString().toUtf8();
    while (line.startsWith('\n') || line.startsWith('\r')) line.remove(0, 1);
    bad.append({f->iat(i, 0).toLongLong(), line});
  }
  return bad;
}

// One field of a line as written: its bytes [begin, end) and whether it is a quoted field closed before a
// separator or the line's end.
struct RawField {
  qsizetype begin = 0, end = 0;
  bool quoted = false;
};

// The line's fields from `from` on: a quote at a field's start opens it and a quote before a separator or the
// line's end closes it (doubled quotes inside); anything else runs to the next separator.
QList<RawField> raw_fields(const QByteArray& line, const QByteArray& delim, char q, qsizetype from = 0) {
  QList<RawField> out;
  const qsizetype n = line.size();
  if (delim.isEmpty()) return {RawField{from, n, false}};
  auto delim_at = [&](qsizetype i) { return line.mid(i, delim.size()) == delim; };
  auto next_delim = [&](qsizetype i) {
    const qsizetype at = line.indexOf(delim, i);
    return at < 0 ? n : at;
  };
  qsizetype i = from;
  for (;;) {
    RawField f{i, i, false};
    if (i < n && line[i] == q) {
      for (qsizetype j = i + 1; j < n; ++j) {
        if (line[j] != q) continue;
        if (j + 1 < n && line[j + 1] == q) {
          ++j;
        } else if (j + 1 == n || delim_at(j + 1)) {
          f = {i, j + 1, true};
          break;
        }
      }
    }
    if (!f.quoted) f.end = next_delim(i);
    out << f;
    if (f.end >= n) break;
    i = f.end + delim.size();
  }
  return out;
}

// A field's value: a closed quoted field without its quotes (a doubled quote is one), any other as written.
QByteArray raw_value(const QByteArray& line, const RawField& f, char q) {
  if (!f.quoted) return line.mid(f.begin, f.end - f.begin);
  return line.mid(f.begin + 1, f.end - f.begin - 2).replace(QByteArray(2, q), QByteArray(1, q));
}

QList<QByteArray> raw_values(const QByteArray& line, const QList<RawField>& fields, char q) {
  QList<QByteArray> out;
  for (const RawField& f : fields) out << raw_value(line, f, q);
  return out;
}

// More fields than the record holds: a quote opening a field that no quote closes takes in the separators
// after it, as many as the surplus, its text kept without that quote (and without a quote ending it).
QList<QByteArray> absorbed_split(const QByteArray& line, const QByteArray& delim, char q, int record_fields) {
  const QList<RawField> fields = raw_fields(line, delim, q);
  const qsizetype surplus = fields.size() - record_fields;
  if (surplus <= 0) return {};
  for (qsizetype k = 0; k + surplus < fields.size(); ++k) {
    if (fields[k].quoted || fields[k].begin >= fields[k].end || line[fields[k].begin] != q) continue;
    QList<QByteArray> out = raw_values(line, fields.mid(0, k), q);
    QByteArray merged = line.mid(fields[k].begin + 1, fields[k + surplus].end - fields[k].begin - 1);
    if (merged.endsWith(q)) merged.chop(1);
    out << merged << raw_values(line, fields.mid(k + surplus + 1), q);
    return out;
  }
  return {};
}

// A separator missing before a quoted value (`Blue mug"Holds 300 ml, safe",next`): the quote inside the field
// opens a value that a quote before a separator (or the line's end) closes.
QList<QByteArray> missing_separator_split(const QByteArray& line, const QByteArray& delim, char q) {
  const QList<RawField> fields = raw_fields(line, delim, q);
  for (qsizetype k = 0; k < fields.size(); ++k) {
    if (fields[k].quoted) continue;
    const qsizetype open = line.indexOf(q, fields[k].begin + 1);
    if (open < 0 || open >= fields[k].end) continue;
    const QList<RawField> rest = raw_fields(line, delim, q, open);
    if (rest.isEmpty() || !rest.first().quoted) continue;
    QList<QByteArray> out = raw_values(line, fields.mid(0, k), q);
    out << line.mid(fields[k].begin, open - fields[k].begin) << raw_values(line, rest, q);
    return out;
  }
  return {};
}

// A line's fields as the lenient split reads them; when that split does not give the record's fields, the
// first other reading of the broken quote that does (-1: any count).
QList<QByteArray> repaired_fields(const QByteArray& line, const QByteArray& delim, char q, int record_fields) {
  const QList<QByteArray> lenient = split_fields(line, delim, q, nullptr, true);
  if (record_fields < 1 || lenient.size() == record_fields) return lenient;
  for (const QList<QByteArray>& other :
       {absorbed_split(line, delim, q, record_fields), missing_separator_split(line, delim, q),
        split_fields(line, delim, q, nullptr, false)})
    if (other.size() == record_fields) return other;
  return lenient;
}

// A line (without its line end) rewritten with its fields as the lenient split reads them, each quoted.
QByteArray requoted(const QByteArray& line, const QByteArray& delim, char q, int record_fields) {
  const QByteArray qq(2, q);
  QList<QByteArray> fields = repaired_fields(line, delim, q, record_fields);
  for (QByteArray& field : fields) field = q + field.replace(QByteArray(1, q), qq) + q;
  return fields.join(delim);
}

// Copies in to out with every bad line rewritten with its fields as the lenient split reads them; returns the
// numbers of the lines rewritten. The engine's offset may point one byte into the line, so the line is also
// matched by its text.
QList<qint64> rewrite_bad_lines(QFile& in, QIODevice& out, const BadLines& bad, const QByteArray& delim, char q,
                                int record_fields) {
  QList<qint64> lines;
  qint64 pos = 0, line_no = 0;
  int k = 0;
  while (!in.atEnd()) {
    QByteArray line = in.readLine();
    const qint64 start = pos;
    pos += line.size();
    ++line_no;
    while (k < bad.size() && bad[k].first < start - 1) ++k;
    if (k >= bad.size() || bad[k].first >= pos) {
      SafeWrite::put_temp(out, line);
      if (k >= bad.size()) break;
      continue;
    }
    QByteArray ending;
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) {
      ending.prepend(line.back());
      line.chop(1);
    }
    if (line != bad[k].second) {
      SafeWrite::put_temp(out, line + ending);
      continue;
    }
    ++k;
    SafeWrite::put_temp(out, requoted(line, delim, q, record_fields) + ending);
    lines << line_no;
  }
  while (!in.atEnd()) SafeWrite::put_temp(out, in.read(1 << 20));
  return lines;
}

// The longest record a quoted line break may span when the lines are checked one by one.
constexpr int MAX_RECORD_LINES = 64;

// Copies in to out with every line that breaks the quoting (a stray quote beside a separator, a quote left
// open at the line's end) rewritten with its fields as the lenient split reads them. A quoted field that a
// later line closes into a record that follows the quoting is a line break in a value and is kept. Returns the
// numbers of the lines rewritten; `clean` gets the count of lines that follow the quoting.
QList<qint64> rewrite_stray_quotes(QFile& in, QIODevice& out, const QByteArray& delim, char q, int record_fields,
                                   qint64& clean) {
  QList<qint64> lines;
  qint64 line_no = 0;
  clean = 0;
  QList<QByteArray> pending;  // a record's lines while a quoted field is open
  auto strip = [](QByteArray line, QByteArray* ending) {
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) {
      ending->prepend(line.back());
      line.chop(1);
    }
    return line;
  };
  auto rewrite_first_pending = [&]() {
    QByteArray ending;
    const QByteArray first = strip(pending.takeFirst(), &ending);
    SafeWrite::put_temp(out, requoted(first, delim, q, record_fields) + ending);
    lines << line_no - pending.size();
  };
  // Whether the record's lines follow the quoting; `open` gets whether its last field is still open.
  auto follows = [&](const QList<QByteArray>& record, bool* open) {
    QByteArray text;
    for (const QByteArray& l : record) text += l;
    QByteArray ending;
    text = strip(text, &ending);
    bool ok = false;
    split_fields(text, delim, q, &ok);
    // Open at the end: the last quote opens a field that the text does not close.
    bool in_quotes = false;
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text[i] == q) in_quotes = !in_quotes;
    *open = in_quotes;
    return ok;
  };
  for (;;) {
    const bool at_end = in.atEnd();
    if (!at_end) {
      pending << in.readLine();
      ++line_no;
    }
    while (!pending.isEmpty()) {
      bool open = false;
      if (follows(pending, &open)) {
        for (const QByteArray& l : pending) SafeWrite::put_temp(out, l);
        clean += pending.size();
        pending.clear();
        break;
      }
      // A value may go on over the next lines.
      if (open && !at_end && pending.size() < MAX_RECORD_LINES) break;
      rewrite_first_pending();
    }
    if (at_end) break;
  }
  return lines;
}

// An empty temporary file for a repaired copy of the input.
std::unique_ptr<QTemporaryFile> repair_copy() {
  auto out =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!out->open()) throw Error(SafeWrite::temp_failure(out->fileTemplate(), out->errorString()));
  return out;
}

}  // namespace

void CsvDialect::use_repaired(std::unique_ptr<QTemporaryFile> copy, const QList<qint64>& lines) {
  repaired_ = std::move(copy);
  read_path_ = repaired_->fileName();
  marks_ = QuoteMarks{};
  path_ = read_path_;
  repaired_lines_ += lines;
  std::sort(repaired_lines_.begin(), repaired_lines_.end());
  repaired_lines_.erase(std::unique(repaired_lines_.begin(), repaired_lines_.end()), repaired_lines_.end());
}

bool CsvDialect::repair_quoting() {
  if (sniff.quote.isEmpty()) return false;
  qint64 good = 0;
  const BadLines bad = quoting_rejects(con_, sniff, read_path_, options_, good);
  if (bad.isEmpty()) return false;
  // Most rows breaking the quoting: the file does not use it.
  if (bad.size() > good) {
    quote_note_ = QStringLiteral("quote marks were kept as part of the values: most rows do not follow the quoting");
    return false;
  }
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  const QList<qint64> lines =
      rewrite_bad_lines(in, *out, bad, sniff.delim.toUtf8(), sniff.quote.at(0).toLatin1(),
                        record_fields_ > 0 ? record_fields_ : static_cast<int>(sniff.names.size()));
  SafeWrite::finish_temp(*out);
  in.close();
  if (lines.isEmpty()) return false;
  use_repaired(std::move(out), lines);
  // The repaired rows parse: the strict sniff of the copy gives the columns' types.
  try {
    const QString ql = quote_literal(sniff.quote);
    CsvSniff clean = sniff_with(
        QStringLiteral(", delim = %1, quote = %2, skip = %3").arg(quote_literal(sniff.delim), ql).arg(sniff.skip));
    if (clean.names.size() >= sniff.names.size() || sniff.header == clean.header) sniff = std::move(clean);
  } catch (const Error&) {
  }
  return true;
}

bool CsvDialect::repair_uneven_quoted_rows(int fields) {
  if (sniff.quote.isEmpty() || fields < 1) return false;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.at(0).toLatin1();
  // Only the rows that another reading of their quotes gives the header's fields: other uneven rows stay so.
  BadLines bad;
  for (const auto& b : ragged_quoted_rejects(con_, sniff, read_path_, options_, fields))
    if (repaired_fields(b.second, delim, q, fields).size() == fields) bad << b;
  if (bad.isEmpty()) return false;
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  const QList<qint64> lines = rewrite_bad_lines(in, *out, bad, delim, q, fields);
  SafeWrite::finish_temp(*out);
  in.close();
  if (lines.isEmpty()) return false;
  use_repaired(std::move(out), lines);
  return true;
}

bool CsvDialect::rewrite_broken_rows(char quote) {
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  qint64 clean = 0;
  const QList<qint64> lines = rewrite_stray_quotes(in, *out, sniff.delim.toUtf8(), quote, record_fields_, clean);
  SafeWrite::finish_temp(*out);
  // Most rows breaking the quoting: the file does not use it.
  if (lines.isEmpty() || lines.size() > clean) return false;
  use_repaired(std::move(out), lines);
  return true;
}

}  // namespace tavrixcore::engine
