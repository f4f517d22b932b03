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

// A line (without its line end) rewritten with its fields as the lenient split reads them, each quoted.
QByteArray requoted(const QByteArray& line, const QByteArray& delim, char q) {
  const QByteArray qq(2, q);
  QList<QByteArray> fields = split_fields(line, delim, q, nullptr, true);
  for (QByteArray& field : fields) field = q + field.replace(QByteArray(1, q), qq) + q;
  return fields.join(delim);
}

// Copies in to out with every bad line rewritten with its fields as the lenient split reads them; returns the
// numbers of the lines rewritten. The engine's offset may point one byte into the line, so the line is also
// matched by its text.
QList<qint64> rewrite_bad_lines(QFile& in, QIODevice& out, const BadLines& bad, const QByteArray& delim, char q) {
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
    SafeWrite::put_temp(out, requoted(line, delim, q) + ending);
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
QList<qint64> rewrite_stray_quotes(QFile& in, QIODevice& out, const QByteArray& delim, char q, qint64& clean) {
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
    SafeWrite::put_temp(out, requoted(first, delim, q) + ending);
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
  const QList<qint64> lines = rewrite_bad_lines(in, *out, bad, sniff.delim.toUtf8(), sniff.quote.at(0).toLatin1());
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

bool CsvDialect::rewrite_broken_rows(char quote) {
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  std::unique_ptr<QTemporaryFile> out = repair_copy();
  qint64 clean = 0;
  const QList<qint64> lines = rewrite_stray_quotes(in, *out, sniff.delim.toUtf8(), quote, clean);
  SafeWrite::finish_temp(*out);
  // Most rows breaking the quoting: the file does not use it.
  if (lines.isEmpty() || lines.size() > clean) return false;
  use_repaired(std::move(out), lines);
  return true;
}

}  // namespace tavrixcore::engine
