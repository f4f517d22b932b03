#include <QFile>
#include <QHash>
#include <algorithm>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/csv_number_marks.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/sql_quote.h"

// How a delimited file's separator is told: by its rows, not by a comment, title or footer line that holds another.

namespace tavrixcore::engine {

namespace {

// The separator every one of the first lines holds the same number of times outside double quotes, when it is
// the only separator character they hold at all: the sniffer then only looks for the quoting. Empty when the
// lines leave any doubt (a line without it, another candidate anywhere, a quote open at a line's end).
QString sole_delimiter(const QList<QByteArray>& lines) {
  if (lines.size() < 2) return {};
  char found = '\0';
  qsizetype count = -1;
  for (const QByteArray& line : lines) {
    bool quoted = false;
    qsizetype n = 0;
    for (const char c : line) {
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (c != ',' && c != ';' && c != '\t' && c != '|') continue;  // compared inline: this runs on every byte
      if (found == '\0') found = c;
      if (c != found) return {};
      if (!quoted) ++n;
    }
    if (quoted || n == 0 || (count >= 0 && n != count)) return {};
    count = n;
  }
  return QString(QLatin1Char(found));
}

}  // namespace

QString separator_of_rows(const QList<QByteArray>& lines) {
  char best = '\0';
  qint64 best_count = 0, second = 0;
  // A line holding no separator right below the first line, the lines below it all as wide as the first, and a line
  // holding no other separator right above lines all of one width: the same lines, a title and its header.
  char short_second = '\0', title_above = '\0';
  qint64 title_count = 0;
  for (const char d : {',', ';', '\t', '|'}) {
    const QByteArray delim(1, d);
    QHash<qsizetype, qint64> widths;
    qsizetype first = -1;  // the width of the first line that is no comment
    qsizetype second_width = -1;
    bool rest_as_first = true, rest_as_second = true;  // the lines below the second as wide as the first, the second
    int seen = 0, split = 0, comments = 0, below = 0;
    bool titled = false;
    for (const QByteArray& line : lines) {
      if (seen >= 2000) break;
      if (line.trimmed().isEmpty()) {
        // A blank line below the rows: the lines under it are a footer's.
        if (seen > 3) break;
        // The first blank line below at most three lines ends a title: the lines below it decide.
        if (seen > 0 && !titled) {
          titled = true;
          widths.clear();
          seen = split = comments = below = 0;
          first = second_width = -1;
          rest_as_first = rest_as_second = true;
        }
        continue;
      }
      ++seen;
      const qsizetype width = split_fields(line, delim, '"').size();
      // A comment's width tells nothing of the rows'.
      if (line.trimmed().startsWith('#')) {
        ++comments;
        continue;
      }
      ++widths[width];
      if (width >= 2) ++split;
      // A title holding no separator at all (`Rain daily`) is no header: the line below it is.
      if (first < 0 && line.indexOf(',') < 0 && line.indexOf(';') < 0 && line.indexOf('\t') < 0 &&
          line.indexOf('|') < 0)
        continue;
      if (first >= 0 && ++below == 1) second_width = width;
      if (below >= 2) {
        rest_as_first = rest_as_first && width == first;
        rest_as_second = rest_as_second && width == second_width;
      }
      if (first < 0) first = width;
    }
    // A character most lines do not hold is part of a value in a column of its own (`Smith, John` among names).
    if (2 * split <= seen - comments) continue;
    // Twice the lines of the usual width, and one more where the header has it: a tie of the rows goes to the
    // separator the header agrees with.
    qint64 count = 0;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
      if (it.key() >= 2) count = std::max(count, 2 * it.value() + (it.key() == first ? 1 : 0));
    if (below >= 2 && rest_as_first && first >= 2 && second_width == 1) short_second = d;
    if (below >= 2 && rest_as_second && second_width >= 2 && first == 1) {
      title_above = d;
      title_count = count;
    }
    if (count > best_count) {
      second = best_count;
      best_count = count;
      best = d;
    } else {
      second = std::max(second, count);
    }
  }
  // Where the lines tie but for the header's agreeing, the file's rows are the ones below the title.
  if (best != '\0' && best == short_second && title_above != '\0' && title_count + 1 == best_count &&
      second == title_count)
    return QString(QLatin1Char(title_above));
  return best != '\0' && best_count > second ? QString(QLatin1Char(best)) : QString();
}

namespace {

// Of the separators none of the lines holds, the one a value holds least often further on: commas and semicolons
// are common in text and numbers, a pipe or a tab rare.
char unheld_separator(const QHash<char, int>& holding) {
  for (const char d : {'|', '\t', ';', ','})
    if (!holding.contains(d)) return d;
  return '\0';
}

}  // namespace

// Where no separator splits most lines, the file is one column: a separator none of its lines holds (the
// engine's sniffer would take one that splits a single line).
QString separator_of_one_column(const QList<QByteArray>& lines) {
  int seen = 0;
  QHash<char, int> holding;
  for (const QByteArray& line : lines) {
    if (seen >= 2000) break;
    if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) continue;
    ++seen;
    for (const char d : {',', ';', '\t', '|'})
      if (split_fields(line, QByteArray(1, d), '"').size() >= 2) ++holding[d];
  }
  if (seen < 2) return {};
  for (auto it = holding.cbegin(); it != holding.cend(); ++it)
    if (2 * it.value() > seen) return {};
  const char d = unheld_separator(holding);
  return d == '\0' ? QString() : QString(QLatin1Char(d));
}

namespace {

// The position after the digits from `i` on (a sign before them where `sign`), or -1 where no digit stands there.
qsizetype digits_from(const QByteArray& line, qsizetype i, bool sign) {
  if (sign && i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  const qsizetype from = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i > from ? i : -1;
}

// Two whole numbers, signed or not, and one comma between them ("1,2", "-10,20", "3,-4").
bool digit_pair(const QByteArray& line) {
  const qsizetype comma = digits_from(line, 0, true);
  return comma > 0 && comma < line.size() && line[comma] == ',' && digits_from(line, comma + 1, true) == line.size();
}

// One whole number with commas between its thousands, two commas or more ("1,234,567", "-2,000,000").
bool grouped_whole(const QByteArray& line) {
  qsizetype i = digits_from(line, 0, true);
  const qsizetype sign = !line.isEmpty() && (line[0] == '-' || line[0] == '+');
  if (i < 0 || i - sign > 3) return false;
  int groups = 0;
  for (; i < line.size(); i += 4, ++groups)
    if (line[i] != ',' || digits_from(line, i + 1, false) != i + 4) return false;
  return groups >= 2;
}

}  // namespace

QByteArray separator_of_comma_numbers(const QList<QByteArray>& lines) {
  bool first = true, commas = false;
  // Without a line of names, every line two whole numbers and not every comma before three unsigned digits
  // (thousands): the comma separates two columns, as it does in any comma file. A few lines of one grouped number
  // among them are rows of three fields or more.
  bool pairs = true, grouped = true;
  qint64 pair_lines = 0, grouped_lines = 0;
  for (const QByteArray& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    if (line.contains(';') || line.contains('\t') || line.contains('|') || line.contains('"')) return {};
    const bool name = first;
    first = false;
    if (digit_pair(line)) {
      ++pair_lines;
      const qsizetype comma = line.indexOf(',');
      grouped = grouped && line.size() - comma == 4 && line[comma + 1] != '-' && line[comma + 1] != '+';
    } else if (grouped_whole(line)) {
      ++grouped_lines;
    } else {
      pairs = false;
    }
    if (!line.contains(',')) continue;
    // Every line holding a comma is one number, the first too where the file has no line of names.
    const MarkForm m = mark_form(line.constData(), line.size());
    if (m.form != 7 && m.form != 1) return {};
    commas = commas || !name;
  }
  if (pairs && !grouped && pair_lines > grouped_lines) return {};
  // Under one field a line the column's counts read the commas by, as thousands or decimal marks.
  return commas ? QByteArray(";") : QByteArray();
}

namespace {

// The separator of a file of one column, as the sniff is asked for it (delimiter_options): where its first line holds
// no separator, no value runs over lines, and neither one separator alone nor the rows settle one.
QString one_column_separator(const QList<QByteArray>& lines) {
  const auto first = std::find_if(lines.begin(), lines.end(), [](const QByteArray& l) {
    return !l.trimmed().isEmpty() && !l.trimmed().startsWith('#');
  });
  if (first == lines.end() || first->contains(',') || first->contains(';') || first->contains('\t') ||
      first->contains('|'))
    return {};
  if (std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.count('"') % 2 == 1; })) return {};
  if (!sole_delimiter(lines).isEmpty() || !separator_of_rows(lines).isEmpty()) return {};
  return separator_of_one_column(lines);
}

// The separator the rows settle (separator_of_rows) in first lines that hold no quote mark: the one the sniff is told
// (delimiter_options), which a title or comment line holding another cannot outweigh. Empty in a tab file or where
// the rows leave a doubt.
QByteArray rows_separator_unquoted(const QList<QByteArray>& lines, bool tsv) {
  if (tsv || std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains('"'); })) return {};
  return separator_of_rows(lines).toLatin1();
}

}  // namespace

FirstScan first_scan_of(const QList<QByteArray>& lines, bool tsv) {
  FirstScan out;
  // A column of numbers with commas between thousands, or decimal commas, is scanned whole, under a separator none of
  // its lines holds.
  if (!tsv) out.delim = separator_of_comma_numbers(lines);
  // A file whose lines are nearly all one field, a few holding a separator inside their value, is one column too:
  // under a separator none of them holds, as the sniff reads it.
  if (out.delim.isEmpty() && !tsv) out.delim = one_column_separator(lines).toLatin1();
  if (!out.delim.isEmpty())
    out.fields = 1;
  else if (const QByteArray rows = rows_separator_unquoted(lines, tsv); !rows.isEmpty())
    out.delim = separator_of_closed_lines(lines, {rows}, FirstScan::QUOTE, out.fields);
  else
    out.delim = separator_of_closed_lines(lines, tsv ? QList<QByteArray>{"\t"} : QList<QByteArray>{",", ";", "\t", "|"},
                                          FirstScan::QUOTE, out.fields);
  // A file of one column: no first line holds a separator (a tab, in a tab file such as a paste, whose commas are
  // text), and the scan counts its values all the same.
  if (out.delim.isEmpty() && !lines.isEmpty() && std::none_of(lines.begin(), lines.end(), [tsv](const QByteArray& l) {
        return l.contains('\t') || (!tsv && (l.contains(',') || l.contains(';') || l.contains('|')));
      }))
    out.delim = tsv ? QByteArray("\t") : QByteArray(",");
  // The first line that is no comment: its copies further on are repeated headers once it is the header.
  for (const QByteArray& line : lines)
    if (!line.trimmed().isEmpty() && !line.trimmed().startsWith('#')) {
      out.line = line;
      break;
    }
  return out;
}

QString delimiter_options(const QList<QByteArray>& lines, bool tsv) {
  if (tsv) return QStringLiteral(", delim = '\t'");
  if (const QByteArray one = separator_of_comma_numbers(lines); !one.isEmpty())
    return QStringLiteral(", delim = %1").arg(quote_literal(QString::fromLatin1(one)));
  QString sole = sole_delimiter(lines);
  if (sole.isEmpty()) sole = separator_of_rows(lines);
  if (sole.isEmpty()) sole = separator_of_one_column(lines);
  return sole.isEmpty() ? QString() : QStringLiteral(", delim = %1").arg(quote_literal(sole));  // one of , ; tab |
}

namespace {

// The sniff of the separator `d` (a comma or semicolon and a space) its first lines settle, the engine's as it would
// answer; none where they leave a doubt.
std::optional<CsvSniff> spaced_sniff_of_first_lines(const QString& path, const QString& d, QuoteMarks marks,
                                                    bool latin1) {
  if (d.size() != 2 || d.at(1) != QLatin1Char(' ') || marks.single_quote) return std::nullopt;
  return sniff_of_first_lines(path, d.at(0).toLatin1(), marks.double_quote ? '"' : '\0', nullptr, latin1, 0, false,
                              true, '\0', false, {}, '\0', true);
}

}  // namespace

// A comma followed by a space everywhere is the separator ", "; a file of one column whose lines split at
// spaces into the same number of fields is space-separated.
void CsvDialect::choose_separator(const QList<QByteArray>& lines) {
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int from = static_cast<int>(std::min<qint64>(sniff.skip, lines.size()));
  const int to = std::min<int>(static_cast<int>(lines.size()), from + 200);
  if (to - from < 2) return;
  // A lenient sniff reads past a stray quote among the rows, which the read names by its line.
  auto try_delim = [&](const QString& d, const QString& note, const QString& extra = QString(), bool lenient = false) {
    const QString options = QStringLiteral(", delim = %1").arg(quote_literal(d)) + extra;
    std::optional<CsvSniff> other =
        spaced_sniff_of_first_lines(path_, d, marks_, options_.contains(QLatin1String("encoding = 'latin-1'")));
    if (!other) {
      try {
        other = sniff_with(options);
      } catch (const Error&) {
        if (!lenient) return;
        try {
          other = sniff_with(options + QStringLiteral(", strict_mode = false"));
        } catch (const Error&) {
          return;
        }
      }
    }
    if (other->names.size() < 2) return;
    sniff = std::move(*other);
    notes_ << note;
  };
  if ((sniff.delim == QLatin1String(",") || sniff.delim == QLatin1String(";")) && sniff.names.size() >= 2) {
    const QByteArray sep = sniff.delim.toUtf8();
    bool every = true;
    for (int i = from; i < to && every; ++i) {
      if (lines[i].isEmpty()) continue;
      const QList<QByteArray> plain = split_fields(lines[i], sep, q);
      if (plain.size() < 2) every = false;
      for (int k = 1; k < plain.size() && every; ++k)
        if (!plain[k].startsWith(' ')) every = false;
    }
    if (every) {
      const QString spaced = sniff.delim + QLatin1Char(' ');
      try_delim(spaced,
                QStringLiteral("every separator is followed by a space: \"%1\" was read as the separator").arg(spaced));
      return;
    }
  }
  // A header of one field (the sniffed separator may still split rows at separators inside their values).
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.names.size() != 1 && (delim.isEmpty() || split_fields(lines[from], delim, q).size() != 1)) return;
  // Quotes around values that hold spaces (and the sniffed separator) keep them whole.
  const char sq = q != '\0' ? q : '"';
  // R's write.table writes a quote inside a quoted value with a backslash before it (`"say \"hi\""`): the fields are
  // counted with the escaped marks as text, and the sniff asked with the backslash escape.
  const bool escaped = sq == '"' && std::any_of(lines.begin() + from, lines.begin() + to,
                                                [](const QByteArray& l) { return l.contains("\\\""); });
  const auto fields_of = [&](const QByteArray& line, bool* clean = nullptr) {
    if (!escaped) return split_fields(line, " ", sq, clean);
    return split_fields(QByteArray(line).replace("\\\\", "__").replace("\\\"", "__"), " ", sq, clean);
  };
  qsizetype names = -1;
  bool first_commented = false;
  QMap<qsizetype, int> widths;                   // the rows below the first line by their number of fields
  QList<std::pair<qsizetype, bool>> row_widths;  // each row's fields, and whether the row may differ from the others
  bool ragged = false;                           // lines the sniffed separator splits, as a one-column file has none
  for (int i = from; i < to; ++i) {
    if (lines[i].isEmpty()) continue;
    const qsizetype n = fields_of(lines[i]).size();
    if (!delim.isEmpty() && split_fields(lines[i], delim, q).size() != 1) ragged = true;
    const bool commented = lines[i].trimmed().startsWith('#');
    if (names < 0) {
      names = n;
      first_commented = commented;
      continue;
    }
    ++widths[n];
    row_widths.append({n, commented || lines[i].count(sq) % 2 == 1});
  }
  // The rows of one width, but for two at most below a first line that is no comment: a comment line, or a quote left
  // open in a text (the read names its row).
  qsizetype fields = -1;
  int rows = 0, others = 0;
  for (auto it = widths.cbegin(); it != widths.cend(); ++it)
    if (it.value() > rows) {
      fields = it.key();
      rows = it.value();
    }
  for (const auto& [n, may_differ] : row_widths)
    if (n != fields && (first_commented || !may_differ || ++others > 2)) return;
  // The rows one field wider than the first line, in two rows or more: a header over the rows' names.
  if (fields < 2 || (names != fields && (names + 1 != fields || rows < 2))) return;
  const QString quoted = escaped   ? QStringLiteral(", quote = '\"', escape = '\\'")
                         : sq == q ? QString()
                                   : QStringLiteral(", quote = '\"', escape = '\"'");
  const auto spaced = [&] {
    try_delim(QStringLiteral(" "), QStringLiteral("the values are separated by spaces"), quoted, true);
    if (sniff.delim != QLatin1String(" ") || sq != '"') return;
    // No separator was found before, so no scan was read: a quote opened and never closed in its record (R writes a
    // stray one as it is) is rewritten to cost its own row, as under any other separator, and the file scanned.
    if (!scan_.read && scan_delim_.isEmpty() && left_out_.isEmpty() && !repaired_ &&
        repair_unclosed_quotes_with(" ", sq, static_cast<int>(fields), true)) {
      scan_ = scan_quoting(read_path_, ' ', sq, scan_line_, '\0', escaped ? '\\' : '\0');
      scan_delim_ = " ";
      scan_stale_ = false;
      // The rewritten rows are named by their lines; the others follow the quoting.
      quote_note_.clear();
      return;
    }
    // Quotes that broke the quoting under the sniffed separator follow it between spaces: the values lose them.
    bool clean = true;
    for (int i = from; i < to && clean; ++i) fields_of(lines[i], &clean);
    if (clean) quote_note_.clear();
  };
  if (ragged) {
    spaced();
    return;
  }
  // Words of a text column split at spaces as well: a column of numbers below the first line (a word for a missing
  // value among them) tells a table.
  for (qsizetype c = 0; c < fields; ++c) {
    bool numbers = true, number = false;
    for (int i = from + 1; i < to && numbers; ++i) {
      if (lines[i].isEmpty() || lines[i].trimmed().startsWith('#')) continue;
      const QList<QByteArray> row = fields_of(lines[i]);
      if (row.size() != fields) continue;
      const QByteArray& v = row[c];
      const bool n = looks_numeric(v);
      numbers = n || value_forms::missing_word(v.constData(), v.size());
      number = number || n;
    }
    if (numbers && number) {
      spaced();
      return;
    }
  }
}

}  // namespace tavrixcore::engine
