#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_field_readings.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/text_code_pages.h"

// The quoting of a delimited file settled by the whole file's scan before the sniff, and the first records it tells.

namespace tavrixcore::engine {

namespace {

// Whether a record of the first lines breaks the quoting under `delim` and `q` (a record: lines joined while a quote is
// open). A record the lines leave open breaks it where they are the whole file (`whole`), else is left to the scan.
bool lines_break_quoting(const QList<QByteArray>& lines, const QByteArray& delim, char q, bool whole) {
  QByteArray record;
  bool open = false;
  for (const QByteArray& line : lines) {
    record = open ? record + '\n' + line : line;
    open ^= std::count(line.begin(), line.end(), q) % 2 != 0;
    if (open) continue;
    bool clean = true;
    split_fields(record, delim, q, &clean);
    if (!clean) return true;
  }
  return open && whole;
}

}  // namespace

void CsvDialect::settle_quoting(QList<QByteArray>& lines, bool tsv) {
  constexpr char q = FirstScan::QUOTE;
  const FirstScan asked = first_scan_of(lines, tsv);
  const QByteArray& delim = asked.delim;
  const int fields = asked.fields;
  if (delim.size() != 1) return;
  scan_line_ = asked.line;
  // First lines that break the quoting: the scan settles it (a copy with the broken rows rewritten, quote marks as
  // text), and a sniff of the file as it stands beside it would most often go unused. Asked for, it runs after.
  const bool whole = lines.size() < SNIFF_ROWS && QFileInfo(read_path_).size() < (1 << 20);
  scan_beside_sniff(delim, q, scan_line_, tsv, !lines_break_quoting(lines, delim, q, whole));
  scan_delim_ = delim;
  // A file that comments after its quoted values follows the quoting under its comment mark, one that escapes its
  // quotes with a backslash under that escape; a dump's escaped line ends beside quotes inside values are joined.
  if (!scan_.follows_quoting() &&
      (settle_comments_after_quotes(delim[0], q) || settle_backslash_escape(scan_, delim[0], q) ||
       join_escaped_line_ends(lines) || double_backslash_quotes(delim[0], q))) {
    lines = first_records();
    return;
  }
  // Under another separator a quoted field needs two quote marks, one to open it and one to close it.
  if (!scan_.follows_quoting() && !tsv && (!scan_.read || scan_.quotes >= 2)) {
    // The first lines can mislead (a value of many lines that end in another separator): a separator under which
    // the whole file follows the quoting, in records of one width, is the file's.
    QByteArray others;
    for (const char d : {',', ';', '\t', '|'})
      if (d != delim[0]) others += d;
    // The quoting alone decides: only the separator taken is scanned again for its columns' values.
    const QList<QuoteScan> scans = scan_quoting(read_path_, others, q, scan_line_, false);
    for (qsizetype k = 0; k < others.size(); ++k) {
      if (!scans[k].follows_quoting() || scans[k].quoted_fields == 0 || scans[k].usual_width() == 0) continue;
      scan_ = scan_quoting(read_path_, others[k], q, scan_line_);
      scan_delim_ = QByteArray(1, others[k]);
      lines = first_records();
      return;
    }
  }
  const bool lone = !scan_.follows_quoting() && take_lone_quotes(delim, q);
  // A dump's escaped tabs and line ends beside a value its quote mark opens alone: the joined copy quotes that value,
  // its quote mark as text, and is read with the quote.
  if (lone && join_escaped_line_ends(lines)) {
    notes_ << lone_quotes_note();
    lone_quotes_.reset();
    scan_quote_ = q;
    return;
  }
  if (!scan_.follows_quoting() && !lone) {
    if (scan_.read && scan_.quoted_fields == 0 && !scan_.open_at_end) {
      // No quote at a field's start anywhere under this separator: no record a quote opens. Records of one width
      // hold their quotes as text (`12" pipe`); only rows a quote makes uneven are rewritten.
      if (scan_.records_by_fields.size() <= 1 || !repair_rows_uneven_by_quotes(delim, q, fields)) return;
    } else if (!repair_unclosed_quotes_with(delim, q, fields, true) &&
               !repair_rows_uneven_by_quotes(delim, q, fields)) {
      // Records a quote opens and never closes into a record that follows the quoting, anywhere in the file: each
      // is rewritten so that it costs only its own row, before any of them decides the separator or the quoting.
      return;
    }
    if (record_fields_ == 0) record_fields_ = fields;
    scan_ = scan_quoting(read_path_, delim[0], q, scan_line_);
    scan_stale_ = false;
  }
  lines = first_records();
}

QList<QByteArray> CsvDialect::first_records() const {
  // The lines every decision on the first lines reads are the records: a line end inside a quoted value is its text.
  QFile f(read_path_);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray head = f.read(1 << 20);
  const bool all = head.size() < (1 << 20);
  head.remove(0, utf8_mark_bytes(head));
  // Where the whole file's scan under the plain rule found every quote by it, the quotes alone tell the records.
  if (scan_.follows_quoting() && !scan_stale_ && left_out_.isEmpty() && scan_comment_ == 0 && scan_delim_.size() == 1)
    return records_of_quoted_text(head, scan_quote_, SNIFF_ROWS, all);
  return scan_.follows_quoting() ? records_of(head, scan_delim_[0], scan_quote_, SNIFF_ROWS, all)
                                 : records_of(head, '\0', '\0', SNIFF_ROWS, all);
}

bool CsvDialect::quoting_holds() const {
  return scan_.follows_quoting() && sniff.delim.toUtf8() == scan_delim_ &&
         sniff.quote == QString(QLatin1Char(scan_quote_));
}

bool CsvDialect::settle_sniff_of_scan(const QString& extra, const QString& key) {
  if (lines_sniff_ && lines_sniff_->first == key) return false;
  static const QRegularExpression re(QStringLiteral("^, delim = '([^'])', quote = '(\"?)', escape = '(\"?|\\\\)'$"));
  const QRegularExpressionMatch m = re.match(extra);
  // The scan read the file the sniff would, under the same separator, quote and escape: a doubled quote, or a
  // backslash the scan followed inside quoted values.
  const bool backslash = m.hasMatch() && m.captured(3) == QLatin1String("\\");
  const bool same_escape = backslash ? scan_.escape == '\\' && !m.captured(2).isEmpty()
                                     : m.captured(2) == m.captured(3) && scan_.escape == 0;
  if (!m.hasMatch() || !same_escape || path_ != read_path_ || scan_stale_ || !scan_.read || !left_out_.isEmpty() ||
      scan_comment_ != 0 || scan_delim_ != m.captured(1).toUtf8() ||
      scan_quote_ != (m.captured(2).isEmpty() ? '\0' : '"'))
    return false;
  QList<bool> no_numbers;
  std::optional<CsvSniff> s = sniff_of_first_lines(path_, scan_delim_[0], scan_quote_, &no_numbers,
                                                   options_.contains(QLatin1String("encoding = 'latin-1'")), 0, false,
                                                   true, '\0', true, {}, backslash ? '\\' : '\0');
  if (!s || !scan_keeps_first_lines(scan_, *s)) return false;
  lines_sniff_.emplace(key, std::move(*s));
  lines_no_numbers_ = std::move(no_numbers);
  return true;
}

std::optional<CsvSniff> CsvDialect::sniff_of_sample_alone(const QString& key) const {
  // The first lines' sniff is asked only of double quotes or of none (apostrophes alone are sniffed apart).
  if (!lines_sniff_ || lines_sniff_->first != key || (marks_.single_quote && !marks_.double_quote) ||
      path_ != read_path_ || repaired_ || !left_out_.isEmpty() || scan_stale_ || !scan_.read || scan_delim_.size() != 1)
    return std::nullopt;
  // Asked with no column given as text for the scan: a column the sample leaves in doubt is none.
  std::optional<CsvSniff> s =
      sniff_of_first_lines(path_, scan_delim_[0], marks_.double_quote ? '"' : '\0', nullptr,
                           options_.contains(QLatin1String("encoding = 'latin-1'")), 0, false, true, '\0', false);
  if (!s || *s != lines_sniff_->second) return std::nullopt;
  return s;
}

}  // namespace tavrixcore::engine
