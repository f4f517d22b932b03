#include <QMap>
#include <algorithm>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"

// Comment lines and marks of a delimited file; comments after its quoted values (`3;"x#3" # checked`): the file read
// under its comment mark, and the blanks between a closing quote and the mark, which the engine leaves out of the
// value, put back.

namespace tavrixcore::engine {

qsizetype comment_mark(const QByteArray& line, char q) {
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (q != '\0' && line[i] == q) quoted = !quoted;
    if (!quoted && line[i] == '#') return i;
  }
  return -1;
}

bool comment_alone(const QByteArray& line, char q) {
  const qsizetype mark = comment_mark(line, q);
  return mark >= 0 && line.left(mark).trimmed().isEmpty();
}

// Whether the first `comments` lines, '#' lines, each split into more fields than the `width` of every line below them.
bool CsvDialect::comments_wider_than_rows(const QList<QByteArray>& lines, int comments, qsizetype width) const {
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  if (width < 2 || lines.size() - comments < 1) return false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const qsizetype fields = split_fields(lines[i], delim, q).size();
    if (i < comments ? fields <= width : fields != width && !comment_alone(lines[i], q)) return false;
  }
  return true;
}

bool CsvDialect::settle_comments_after_quotes(char delim, char q) {
  if (!scan_.read || scan_.blanks_after_close == 0 || q == '\0') return false;
  constexpr char mark = '#';
  QuoteScan under = scan_quoting(read_path_, delim, q, scan_line_, mark);
  if (!under.follows_quoting() || under.marks_after_close > 0 || under.commented.count == 0 ||
      under.records_by_fields.size() != 1 || under.usual_width() == 0)
    return false;
  scan_ = std::move(under);
  scan_comment_ = mark;
  comments_after_quotes_ = true;
  return true;
}

void CsvDialect::note_comments_after_quotes() {
  // A comment line above the header said the file's comments (skip_title_lines).
  if (!comments_after_quotes_ || comments_above_ || sniff.comment != QLatin1String("#")) return;
  const qint64 above = lines_above_rows();
  QList<qint64> whole;
  qint64 count = scan_.comment_lines.count;
  for (const qint64 line : scan_.comment_lines.first)
    if (line > above)
      whole << line;
    else
      --count;
  if (count > 0)
    notes_ << (count == 1 ? QStringLiteral("skipped 1 comment line (\"#\") below the header: %1")
                          : QStringLiteral("skipped %1 comment lines (\"#\") below the header: %2").arg(count))
                  .arg(lines_text(whole, count));
  notes_ << QStringLiteral("the text after \"#\" was read as a comment: %1")
                .arg(lines_text(scan_.commented.first, scan_.commented.count));
}

std::optional<QList<CsvDialect::Blanks>> CsvDialect::placed_blanks() const {
  QList<Blanks> out;
  if (scan_.blank_closes.isEmpty()) return out;
  // The rows read are the records below the header, but those on lines left out since the scan.
  if (scan_comment_ == 0 || !scan_.blank_closes_placed || sniff.skip > 0 || two_header_lines_ || !scan_describes_read())
    return std::nullopt;
  const qint64 above = sniff.header ? 1 : 0;
  QList<qint64> records_left_out;  // lines left out that were records to the scan
  for (const qint64 line : left_out_) {
    const QByteArray text = left_out_text_.value(line);
    if (!text.isEmpty() && !text.startsWith(scan_comment_) && scanned_left_out(line)) records_left_out << line;
  }
  for (const QuoteScan::BlankClose& b : scan_.blank_closes) {
    const qint64 before =
        std::lower_bound(records_left_out.begin(), records_left_out.end(), b.line) - records_left_out.begin();
    if (std::binary_search(records_left_out.begin(), records_left_out.end(), b.line)) continue;
    if (b.record < above) return std::nullopt;  // a header's name
    out << Blanks{b.record - above - before, static_cast<int>(b.field), b.blanks};
  }
  return out;
}

bool CsvDialect::blanks_before_comment_in(int c) const {
  return std::any_of(scan_.blank_closes.begin(), scan_.blank_closes.end(),
                     [c](const QuoteScan::BlankClose& b) { return b.field == c; });
}

QString CsvDialect::unplaced_blanks_note() const {
  if (!comments_after_quotes_ || scan_.blank_closes.isEmpty() || placed_blanks()) return {};
  QList<qint64> lines;
  for (const QuoteScan::BlankClose& b : scan_.blank_closes)
    if (lines.size() < ColumnValues::FIRST_LINES) lines << b.line;
  return QStringLiteral("the blanks between a closing quote and the comment after it were left out of the value: %1")
      .arg(lines_text(lines, scan_.blank_closes.size()));
}

void CsvDialect::add_blanks_before_comments(const TableHandle& read) const {
  const std::optional<QList<Blanks>> placed = placed_blanks();
  if (!placed || placed->isEmpty()) return;
  const TableHandle& stored = read.stored();
  // The values of one column given as many blanks: one statement, over the rows the read holds.
  QMap<std::pair<int, qint64>, QStringList> rows;
  for (const Blanks& b : *placed) rows[{b.column, b.blanks}] << QString::number(b.row);
  for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
    const int c = it.key().first;
    if (c >= static_cast<int>(read.columns().size())) continue;
    const QString& name = read.columns()[static_cast<size_t>(c)].name;
    // Only text keeps its blanks: a number or a date before them reads the same without.
    const auto& columns = stored.engine_columns();
    const auto column =
        std::find_if(columns.begin(), columns.end(), [&](const EngineColumn& e) { return e.name == name; });
    if (column == columns.end() || column->type != DUCKDB_TYPE_VARCHAR) continue;
    const QString target = name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ? Engine::ROWID_ALIAS : name;
    const QString q = quote_identifier(target);
    con_.execute(QStringLiteral("UPDATE %1 SET %2 = coalesce(%2, '') || %3 WHERE rowid IN (SELECT %4 FROM %5 WHERE "
                                "%6 IN (SELECT unnest([%7])))")
                     .arg(stored.quoted_name(), q, quote_literal(QString(static_cast<int>(it.key().second), ' ')),
                          quote_identifier(POS_COL), read.quoted_name(), quote_identifier(LABEL_COL),
                          it.value().join(QLatin1Char(','))));
  }
}

}  // namespace tavrixcore::engine
