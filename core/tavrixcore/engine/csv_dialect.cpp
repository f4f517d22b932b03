#include "tavrixcore/engine/csv_dialect.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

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
  qsizetype start = 0;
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

bool looks_numeric(const QByteArray& field) {
  const QByteArray t = field.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  t.toDouble(&ok);
  if (!ok) QByteArray(t).replace(',', '.').toDouble(&ok);
  return ok;
}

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

QString skipped_lines_note(const QList<QByteArray>& lines, int skipped, bool header);

// The number of fields most of the lines that follow the quoting hold (0 when none does).
int usual_fields(const QList<QByteArray>& lines, const QByteArray& delim, char q) {
  QHash<qsizetype, int> counts;
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    bool clean = false;
    const qsizetype n = split_fields(line, delim, q, &clean).size();
    if (clean) ++counts[n];
  }
  qsizetype best = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts.value(best) || (it.value() == counts.value(best) && it.key() > best)) best = it.key();
  return static_cast<int>(best);
}

// Whether line `h` breaks the quoting with `q` and no line below closes it into a record that follows it.
bool header_breaks_quoting(const QList<QByteArray>& lines, int h, const QByteArray& delim, char q) {
  QByteArray record;
  for (int i = h; i < lines.size() && i < h + 64; ++i) {
    record += (i > h ? "\n" : "") + lines[i];
    bool clean = false;
    split_fields(record, delim, q, &clean);
    if (clean) return false;
    if (std::count(record.begin(), record.end(), q) % 2 == 0) return true;
  }
  return h < lines.size();
}

int filled_fields(const QList<QByteArray>& fields) {
  return static_cast<int>(
      std::count_if(fields.begin(), fields.end(), [](const QByteArray& f) { return !f.trimmed().isEmpty(); }));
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

}  // namespace

QList<QByteArray> split_fields(const QByteArray& line, const QByteArray& delim, char quote, bool* clean,
                               bool unclosed_as_text) {
  QList<QByteArray> fields{QByteArray()};
  const qsizetype n = line.size();
  auto delim_at = [&](qsizetype i) { return !delim.isEmpty() && line.mid(i, delim.size()) == delim; };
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
    if (quote != '\0' && line[i] == quote) ok = false;
    fields.last() += line[i];
    field_start = false;
    ++i;
  }
  if (clean) *clean = ok;
  return fields;
}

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
          .arg(s.skip)
          .arg(header ? QStringLiteral("true") : QStringLiteral("false"));
  if (s.new_line == QLatin1String("\\n") || s.new_line == QLatin1String("\\r") || s.new_line == QLatin1String("\\r\\n"))
    o += QStringLiteral(", new_line = %1").arg(quote_literal(s.new_line));
  if (!s.date_format.isEmpty()) o += QStringLiteral(", dateformat = %1").arg(quote_literal(s.date_format));
  if (!s.timestamp_format.isEmpty())
    o += QStringLiteral(", timestampformat = %1").arg(quote_literal(s.timestamp_format));
  return o;
}

QString columns_option(const QStringList& names, const QStringList& types) {
  QStringList parts;
  for (int c = 0; c < names.size(); ++c)
    parts << quote_literal(names[c]) + QStringLiteral(": ") + quote_literal(types[c]);
  return QStringLiteral("columns = {%1}").arg(parts.join(QStringLiteral(", ")));
}

QString lines_text(const QList<qint64>& lines, qint64 total) {
  constexpr int SHOWN = 10;
  if (total < 0) total = lines.size();
  QStringList shown;
  for (int i = 0; i < lines.size() && i < SHOWN; ++i) shown << QString::number(lines[i]);
  QString text = (total == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + shown.join(QStringLiteral(", "));
  if (total > shown.size()) text += QStringLiteral(" and %1 more").arg(total - shown.size());
  return text;
}

QList<qint64> lines_at(const QString& path, QList<qint64> offsets) {
  std::sort(offsets.begin(), offsets.end());
  QList<qint64> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  qint64 line = 1, pos = 0;
  int k = 0;
  // An offset on the line end of a line without text (a blank line of a CRLF file) names the next line that
  // holds text; one on the end of a line with text names that line.
  bool pending = false, has_text = false;
  auto add = [&out](qint64 l) {
    if (out.isEmpty() || out.last() != l) out << l;
  };
  while (k < offsets.size() || pending) {
    const QByteArray chunk = f.read(1 << 20);
    if (chunk.isEmpty()) break;
    for (qsizetype i = 0; i < chunk.size() && (k < offsets.size() || pending); ++i, ++pos) {
      const bool line_end = chunk[i] == '\n' || chunk[i] == '\r';
      if (pending && !line_end) {
        add(line);
        pending = false;
      }
      while (k < offsets.size() && offsets[k] == pos) {
        if (line_end && !has_text)
          pending = true;
        else
          add(line);
        ++k;
      }
      if (!line_end) has_text = true;
      if (chunk[i] == '\n') {
        ++line;
        has_text = false;
      }
    }
  }
  if (pending) add(line);
  return out;
}

QString csv_reason_in_user_words(const QString& engine_reason) {
  const QString lower = engine_reason.toLower();
  if (lower.contains(QLatin1String("null_padding")) && lower.contains(QLatin1String("quoted new line")))
    return QStringLiteral("rows of uneven length and quoted line breaks could not be read together");
  if (lower.contains(QLatin1String("unterminated quote"))) return QStringLiteral("a quoted value is not closed");
  static const QRegularExpression columns(QStringLiteral("expected number of columns: (\\d+) found: (\\d+)"));
  const auto m = columns.match(lower);
  if (m.hasMatch())
    return QStringLiteral("the row has %1 fields where the header has %2").arg(m.captured(2), m.captured(1));
  static const QRegularExpression advice(
      QStringLiteral("\\b(parallel|null_padding|strict_mode|ignore_errors|store_rejects|auto_detect|sample_size|"
                     "max_line_size|buffer_size|all_varchar|quote|escape|delim|skip|header)\\s*=|null_padding|"
                     "strict_mode|ignore_errors|please disable|possible (fix|solution)"));
  if (advice.match(lower).hasMatch()) return QStringLiteral("the line cannot be read");
  return engine_reason;
}

CsvDialect::CsvDialect(DbConnection& con, const QString& read_path, const QString& options, bool tsv, QuoteMarks marks)
    : con_(con), path_(read_path), read_path_(read_path), options_(options), marks_(marks) {
  // The first lines, read once for the sniff and the choices below: a separator they settle spares the
  // sniffer its search over separators.
  const QList<QByteArray> lines = head_lines(path_, 1 << 20, SNIFF_ROWS);
  const QString sole = tsv ? QString() : sole_delimiter(lines);
  sniff = sniff_with(tsv              ? QStringLiteral(", delim = '\t'")
                     : sole.isEmpty() ? QString()
                                      : QStringLiteral(", delim = '%1'").arg(sole));  // one of , ; tab |
  // Ragged rows can mislead the sniffer into another delimiter (decimal commas in a semicolon file): when
  // the header holds a likelier delimiter, the split that gives more header fields wins.
  if (!tsv && sniff.header) {
    for (const QString& d : {QStringLiteral(";"), QStringLiteral("\t"), QStringLiteral("|"), QStringLiteral(",")}) {
      if (d == sniff.delim || !sniff.names.value(0).contains(d)) continue;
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
    if (!tsv) choose_separator(lines);
    skip_title_lines(lines);
    join_second_header(lines);
    if (!two_header_lines_) decide_digits_header(lines);
    if (!two_header_lines_) decide_text_header(lines);
    if (skipped_ > 0)
      notes_.insert(skipped_note_at_, skipped_lines_note(lines, skipped_, sniff.header || two_header_lines_));
  }
  if (!sniff.header && !two_header_lines_ && !header_by_values_)
    notes_ << QStringLiteral("the first line was read as data, not as column names (it looks like the other rows)");
  // The first lines hold no double quote, so the sniffer chose none; a field quoted further on is still one
  // value, as in any CSV (a quote inside a field stays text).
  if (sniff.quote.isEmpty() && marks_.double_quote &&
      std::none_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains('"'); })) {
    sniff.quote = QStringLiteral("\"");
    sniff.escape = sniff.quote;
  }
  clean_names();
  number_repeated_names();
}

CsvDialect::~CsvDialect() = default;

QStringList CsvDialect::notes() const {
  QStringList out;
  if (!quote_note_.isEmpty()) out << quote_note_;
  QList<qint64> rows = repaired_lines_;
  // The header line rewritten: its names are said apart from the rows.
  const qint64 header_line = sniff.skip + 1;
  if (sniff.header && rows.removeAll(header_line) > 0)
    out << QStringLiteral("the header could not be read exactly under the file's quoting: line %1; its names were "
                          "kept as read")
               .arg(header_line);
  if (!rows.isEmpty()) out << rows_could_not(rows.size()).arg(lines_text(rows));
  return out + notes_;
}

CsvSniff CsvDialect::sniff_with(const QString& extra) const {
  // Without quotes in the text every quote the sniffer could try parses alike: trying none spares it most of
  // its search (seconds for a file of thousands of columns), and it answers none as it would have.
  const bool hint = !marks_.double_quote && !marks_.single_quote && !extra.contains(QLatin1String("quote ="));
  // A file with lines beyond the engine's default limit comes with its own, larger buffer.
  const QString buffer = options_.contains(QLatin1String("buffer_size"))
                             ? QString()
                             : QStringLiteral(", buffer_size = %1").arg(SMALL_BUFFER_BYTES);
  return sniff_csv(con_, quote_literal(path_),
                   options_ + extra + buffer + (hint ? QStringLiteral(", quote = '', escape = ''") : QString()));
}

// The quote is the character most fields are wrapped in: opened at a field's start and closed before a
// separator or the line's end. The strict sniffer drops a quote that one field breaks.
void CsvDialect::choose_quote(const QList<QByteArray>& lines) {
  const QByteArray delim = sniff.delim.toUtf8();
  if (delim.isEmpty()) return;
  const qsizetype d = delim.size();
  // The quote marks found by memchr and the separators beside them compared in place: the sniffed lines
  // can be 20,000.
  auto wrapped = [&](char q) {
    qint64 opens = 0, closes = 0;
    for (const QByteArray& line : lines) {
      const char* text = line.constData();
      const qsizetype n = line.size();
      for (const char* p = text; p < text + n; ++p) {
        p = static_cast<const char*>(memchr(p, q, static_cast<size_t>(text + n - p)));
        if (!p) break;
        const qsizetype i = p - text;
        if (i == 0 || (i >= d && memcmp(p - d, delim.constData(), static_cast<size_t>(d)) == 0)) ++opens;
        if (i + 1 == n || (i + 1 + d <= n && memcmp(p + 1, delim.constData(), static_cast<size_t>(d)) == 0)) ++closes;
      }
    }
    return std::min(opens, closes);
  };
  const qint64 dq = wrapped('"');
  const qint64 sq = wrapped('\'');
  char chosen = '\0';
  if (sq >= 2 && sq > dq)
    chosen = '\'';
  else if (dq >= 1)
    chosen = '"';
  const char current = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  if (chosen == '\0' || chosen == current) return;
  record_fields_ = usual_fields(lines, delim, chosen);
  const CsvSniff strict = sniff;
  const QString q = quote_literal(QString(QLatin1Char(chosen)));
  const QString forced =
      QStringLiteral(", delim = %1, quote = %2, skip = %3").arg(quote_literal(sniff.delim), q).arg(sniff.skip);
  // A header line that breaks the quoting opens a value over the rows below it even in the lenient sniff.
  const bool header_rewritten =
      header_breaks_quoting(lines, static_cast<int>(std::min<qint64>(sniff.skip, lines.size())), delim, chosen) &&
      rewrite_broken_rows(chosen);
  bool lenient = false;
  if (!header_rewritten) {
    try {
      sniff = sniff_with(forced + QStringLiteral(", strict_mode = false"));
      lenient = true;
    } catch (const Error&) {
    }
  }
  if (!lenient) {
    // A stray quote beside a separator defeats even the lenient sniff: the rows that break the quoting are
    // rewritten first, so that they cost only themselves.
    if (!header_rewritten && !rewrite_broken_rows(chosen)) return;
    try {
      sniff = sniff_with(forced);
    } catch (const Error&) {
      sniff = strict;
      return;
    }
    sniff.quote = QString(QLatin1Char(chosen));
    sniff.escape = sniff.quote;
    return;
  }
  sniff.quote = QString(QLatin1Char(chosen));
  sniff.escape = sniff.quote;
  if (!repair_quoting()) {
    if (repaired_lines_.isEmpty() && quote_note_.isEmpty()) {
      // Every row parses under the quote: the strict sniff with it gives the columns' types.
      try {
        CsvSniff clean = sniff_with(forced);
        if (!clean.quote.isEmpty()) sniff = std::move(clean);
      } catch (const Error&) {
        sniff = strict;
      }
    } else {
      sniff = strict;
    }
  }
  if (chosen == '\'' && sniff.quote == QLatin1String("'"))
    quote_note_ = QStringLiteral("the values are quoted with apostrophes (')");
}

// A comma followed by a space everywhere is the separator ", "; a file of one column whose lines split at
// spaces into the same number of fields is space-separated.
void CsvDialect::choose_separator(const QList<QByteArray>& lines) {
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int from = static_cast<int>(std::min<qint64>(sniff.skip, lines.size()));
  const int to = std::min<int>(static_cast<int>(lines.size()), from + 200);
  if (to - from < 2) return;
  auto try_delim = [&](const QString& d, const QString& note, const QString& extra = QString()) {
    try {
      CsvSniff other = sniff_with(QStringLiteral(", delim = %1").arg(quote_literal(d)) + extra);
      if (other.names.size() < 2) return;
      sniff = std::move(other);
      notes_ << note;
    } catch (const Error&) {
    }
  };
  if (sniff.delim == QLatin1String(",") && sniff.names.size() >= 2) {
    bool every = true;
    for (int i = from; i < to && every; ++i) {
      if (lines[i].isEmpty()) continue;
      const QList<QByteArray> plain = split_fields(lines[i], ",", q);
      if (plain.size() < 2) every = false;
      for (int k = 1; k < plain.size() && every; ++k)
        if (!plain[k].startsWith(' ')) every = false;
    }
    if (every) {
      try_delim(QStringLiteral(", "),
                QStringLiteral("every separator is followed by a space: \", \" was read as the separator"));
      return;
    }
  }
  // A header of one field (the sniffed separator may still split rows at separators inside their values).
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.names.size() != 1 && (delim.isEmpty() || split_fields(lines[from], delim, q).size() != 1)) return;
  // Quotes around values that hold spaces (and the sniffed separator) keep them whole.
  const char sq = q != '\0' ? q : '"';
  qsizetype fields = -1;
  bool ragged = false;  // lines the sniffed separator splits, as a one-column file has none
  for (int i = from; i < to; ++i) {
    if (lines[i].isEmpty()) continue;
    const qsizetype n = split_fields(lines[i], " ", sq).size();
    if (fields >= 0 && n != fields) return;
    fields = n;
    if (!delim.isEmpty() && split_fields(lines[i], delim, q).size() != 1) ragged = true;
  }
  if (fields < 2) return;
  const QString quoted = sq == q ? QString() : QStringLiteral(", quote = '\"', escape = '\"'");
  if (ragged) {
    try_delim(QStringLiteral(" "), QStringLiteral("the values are separated by spaces"), quoted);
    return;
  }
  // Words of a text column split at spaces as well: a column of numbers below the first line tells a table.
  for (qsizetype c = 0; c < fields; ++c) {
    bool numbers = true;
    int seen = 0;
    for (int i = from + 1; i < to && numbers; ++i) {
      if (lines[i].isEmpty()) continue;
      numbers = looks_numeric(split_fields(lines[i], " ", sq).value(c));
      ++seen;
    }
    if (numbers && seen > 0) {
      try_delim(QStringLiteral(" "), QStringLiteral("the values are separated by spaces"), quoted);
      return;
    }
  }
}

namespace {

// A comment line ("# exported by ...") above the header: it begins with '#' and fills at most one field
// more than half the typical rows do.
bool comment_line(const QByteArray& line, int filled) { return line.startsWith('#') && filled <= 1; }

// header: whether the line below the skipped ones was read as the header.
QString skipped_lines_note(const QList<QByteArray>& lines, int skipped, bool header) {
  bool comments = skipped > 0;
  for (int i = 0; i < skipped && i < lines.size(); ++i) comments = comments && lines[i].startsWith('#');
  const QString below = header ? QStringLiteral("the header") : QStringLiteral("the first line");
  if (comments)
    return skipped == 1 ? QStringLiteral("skipped 1 comment line (\"#\") above %1").arg(below)
                        : QStringLiteral("skipped %1 comment lines (\"#\") above %2").arg(skipped).arg(below);
  return skipped == 1 ? QStringLiteral("skipped 1 line above %1").arg(below)
                      : QStringLiteral("skipped %1 lines above %2").arg(skipped).arg(below);
}

}  // namespace

void CsvDialect::skipped_note(int skipped) {
  skipped_ = skipped;
  skipped_note_at_ = static_cast<int>(notes_.size());
}

// Leading lines with far fewer filled fields than the rows below them are titles: they are skipped and the
// next full line is the header.
void CsvDialect::skip_title_lines(const QList<QByteArray>& lines) {
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int n = std::min<int>(static_cast<int>(lines.size()), 60);
  if (n < 3) return;
  QList<int> filled;
  for (int i = 0; i < n; ++i) filled << filled_fields(split_fields(lines[i], delim, q));
  QList<int> sorted = filled;
  std::sort(sorted.begin(), sorted.end());
  const int typical = sorted[sorted.size() / 2];
  if (typical < 2) return;
  int titles = 0;
  while (titles < std::min(10, n - 2) && (filled[titles] * 2 < typical || comment_line(lines[titles], filled[titles])))
    ++titles;
  if (titles <= sniff.skip || filled[titles] < typical) {
    if (sniff.skip > 0) skipped_note(static_cast<int>(sniff.skip));
    return;
  }
  try {
    QString forced = QStringLiteral(", delim = %1, skip = %2").arg(quote_literal(sniff.delim)).arg(titles);
    if (!sniff.quote.isEmpty()) forced += QStringLiteral(", quote = %1").arg(quote_literal(sniff.quote));
    CsvSniff other = sniff_with(forced);
    if (!other.header || other.names.size() < typical) return;
    sniff = std::move(other);
  } catch (const Error&) {
    return;
  }
  skipped_note(titles);
}

namespace {

// A value's shape: runs of letters, of digits and of spaces each one mark, other characters as they are. With
// `cased`, a run of letters that begins with a capital has its own mark.
QByteArray text_shape(const QByteArray& value, bool cased = false) {
  QByteArray out;
  bool in_letters = false;
  for (const char ch : value.trimmed()) {
    const auto u = static_cast<unsigned char>(ch);
    const bool letter = std::isalpha(u) || u >= 0x80;
    char mark = std::isdigit(u) ? '9' : letter ? 'a' : std::isspace(u) ? ' ' : ch;
    if (letter && cased && !in_letters && std::isupper(u)) mark = 'A';
    if (!(letter && in_letters) && (out.isEmpty() || out.back() != mark || (mark != '9' && mark != 'a' && mark != ' ')))
      out += mark;
    in_letters = letter;
  }
  return out;
}

bool holds_letter(const QByteArray& value) {
  return std::any_of(value.begin(), value.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return std::isalpha(u) || u >= 0x80;
  });
}

}  // namespace

// A first line the sniffer took for names though none of its values holds a letter (`10;7#2;4`, quoted numbers
// with thousands separators) is data, as the rows below it are, and said.
void CsvDialect::decide_digits_header(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (h + 1 >= lines.size()) return;
  const QList<QByteArray> first = split_fields(lines[h], delim, q);
  if (std::any_of(first.begin(), first.end(), holds_letter) ||
      std::none_of(first.begin(), first.end(), [](const QByteArray& v) {
        return std::any_of(v.begin(), v.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
      }))
    return;
  try {
    QString forced = QStringLiteral(", delim = %1, skip = %2, header = false").arg(quote_literal(sniff.delim)).arg(h);
    if (!sniff.quote.isEmpty()) forced += QStringLiteral(", quote = %1").arg(quote_literal(sniff.quote));
    CsvSniff other = sniff_with(forced);
    if (other.names.size() < sniff.names.size()) return;
    sniff = std::move(other);
    sniff.header = false;
  } catch (const Error&) {
    return;
  }
  header_by_values_ = true;
  notes_ << QStringLiteral(
      "the first line was read as data, not as column names (its values hold digits and no letters, like the rows "
      "below)");
}

// Where every column is text, nothing tells a header from a data line: a first line each of whose values also
// occurs in its own column below is data; any other stays the header, and either choice is said.
void CsvDialect::decide_text_header(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  for (const QString& t : sniff.types)
    if (t != QLatin1String("VARCHAR")) return;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (h + 1 >= lines.size()) return;
  const QList<QByteArray> first = split_fields(lines[h], delim, q);
  if (first.size() != sniff.names.size()) return;
  // The rows below, split once: a wide file has thousands of columns.
  QList<QList<QByteArray>> below;
  for (int i = h + 1; i < std::min<int>(static_cast<int>(lines.size()), h + 201); ++i)
    below << split_fields(lines[i], delim, q);
  int occurring = 0;  // values of the first line that also occur in their column below
  for (int c = 0; c < first.size(); ++c) {
    const QByteArray v = first[c].trimmed();
    bool found = false;
    for (int i = 0; i < below.size() && !found && !v.isEmpty(); ++i) found = below[i].value(c).trimmed() == v;
    if (found) ++occurring;
  }
  if (occurring == first.size()) {
    try {
      QString forced = QStringLiteral(", delim = %1, skip = %2, header = false").arg(quote_literal(sniff.delim)).arg(h);
      if (!sniff.quote.isEmpty()) forced += QStringLiteral(", quote = %1").arg(quote_literal(sniff.quote));
      CsvSniff other = sniff_with(forced);
      if (other.names.size() != sniff.names.size()) return;
      sniff = std::move(other);
      sniff.header = false;
    } catch (const Error&) {
      return;
    }
    header_by_values_ = true;
    notes_ << QStringLiteral(
        "the first line was read as data, not as column names (each of its values also occurs in its column "
        "below)");
    return;
  }
  // The choice is a guess where some of the names also occur below and each has the shape of most values below
  // it (`ann,red` over `bob,blue` / `cy,red`); one column of text under a name is the common list, and names
  // that occur nowhere below (`name,city` over `bob,Oslo`) are a header.
  // A first line none of whose values occurs below is a guess as well when each value has the shape of most
  // values below it, capitals included (`Alice,London` over `Bob,Paris`; `name,city` over `bob,Oslo` is a
  // header).
  if (sniff.names.size() < 2) return;
  const bool cased = occurring == 0;
  for (int c = 0; c < first.size(); ++c) {
    const QByteArray shape = text_shape(first[c], cased);
    int same = 0, seen = 0;
    for (const QList<QByteArray>& row : below) {
      const QByteArray v = row.value(c);
      if (v.trimmed().isEmpty()) continue;
      ++seen;
      if (text_shape(v, cased) == shape) ++same;
    }
    if (seen == 0 || same * 2 <= seen) return;
  }
  notes_ << QStringLiteral(
      "every column holds text, so the first line could be data or column names: it was read as column names");
}

// Empty lines above the header: the sniffer passes over them but reports no skip, and a read would take the
// first of them as the header (and the header as data).
void CsvDialect::skip_blank_lines(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  qint64 blank = 0;
  while (blank < lines.size() && lines[blank].trimmed().isEmpty()) ++blank;
  if (blank == 0 || blank >= lines.size() || sniff.skip >= blank) return;
  const QList<QByteArray> first =
      split_fields(lines[blank], sniff.delim.toUtf8(), sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1());
  if (first.isEmpty() || QString::fromUtf8(first[0]).trimmed() != sniff.names.value(0).trimmed()) return;
  sniff.skip = blank;
}

// The header is line `skip` + 1: the lines above it are skipped and said.
void CsvDialect::skip_title_above_header(int skip) {
  try {
    QString forced = QStringLiteral(", delim = %1, skip = %2, header = true").arg(quote_literal(sniff.delim)).arg(skip);
    if (!sniff.quote.isEmpty()) forced += QStringLiteral(", quote = %1").arg(quote_literal(sniff.quote));
    CsvSniff other = sniff_with(forced);
    if (other.names.size() != sniff.names.size()) return;
    sniff = std::move(other);
  } catch (const Error&) {
    return;
  }
  notes_ << (skip == 1 ? QStringLiteral("skipped 1 line above the header")
                       : QStringLiteral("skipped %1 lines above the header").arg(skip));
}

// A header line followed by a line of text alone (or empty fields) above columns of numbers is a header of
// two lines: their names are joined and the data starts below them.
void CsvDialect::join_second_header(const QList<QByteArray>& lines) {
  if (!sniff.header) return;
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  const int h = static_cast<int>(sniff.skip);
  if (h + 2 >= lines.size()) return;
  const QList<QByteArray> first = split_fields(lines[h], delim, q);
  const QList<QByteArray> second = split_fields(lines[h + 1], delim, q);
  // One column, or a second line with text over fewer than half the columns, is no header of two lines.
  if (second.size() != first.size() || first.size() != sniff.names.size() || first.size() < 2 ||
      filled_fields(second) * 2 < second.size())
    return;
  for (const QByteArray& f : second)
    if (looks_numeric(f)) return;
  // Every text of the second line sits above a column of numbers (a unit line), and none is a missing-value
  // marker of the first data row.
  const int below_to = std::min<int>(static_cast<int>(lines.size()), h + 22);
  static const QList<QByteArray> missing{"na", "n/a", "nan", "null", "none", "-", "?", "."};
  for (int c = 0; c < second.size(); ++c) {
    const QByteArray cell = second[c].trimmed();
    if (cell.isEmpty()) continue;
    if (missing.contains(cell.toLower())) return;
    int numbers = 0;
    for (int i = h + 2; i < below_to; ++i) {
      const QByteArray v = split_fields(lines[i], delim, q).value(c).trimmed();
      if (v.isEmpty()) continue;
      if (!looks_numeric(v)) return;
      ++numbers;
    }
    if (numbers == 0) return;
  }
  // A line at most half filled above a full line of names over numbers is a title over the header
  // (`Sun-bp,,Sun-lg,` / `X,Y,X,Y`).
  if (filled_fields(second) == second.size() && filled_fields(first) * 2 <= first.size()) {
    skip_title_above_header(h + 1);
    return;
  }
  CsvSniff other;
  try {
    QString forced =
        QStringLiteral(", delim = %1, skip = %2, header = false").arg(quote_literal(sniff.delim)).arg(h + 2);
    if (!sniff.quote.isEmpty()) forced += QStringLiteral(", quote = %1").arg(quote_literal(sniff.quote));
    other = sniff_with(forced);
  } catch (const Error&) {
    return;
  }
  if (other.names.size() != sniff.names.size()) return;
  QStringList names;
  for (int c = 0; c < sniff.names.size(); ++c) {
    const QString top = QString::fromUtf8(first[c]).trimmed();
    const QString low = QString::fromUtf8(second[c]).trimmed();
    QString name = top.isEmpty() ? low : low.isEmpty() ? top : top + QLatin1Char(' ') + low;
    if (name.isEmpty()) name = sniff.names[c];
    names << name;
  }
  other.names = names;
  other.header = false;
  sniff = std::move(other);
  two_header_lines_ = true;
  notes_ << (h == 0 ? QStringLiteral("the first two lines were read as the header (line 2 holds only text above "
                                     "number columns)")
                    : QStringLiteral("lines %1 and %2 were read as the header (line %2 holds only text above number "
                                     "columns)")
                          .arg(h + 1)
                          .arg(h + 2));
}

// A header the sniffer read below skipped lines keeps repeated names: the second "Y" becomes "Y_1", as the
// sniffer names them in a first-line header (the reader's notes name them).
void CsvDialect::number_repeated_names() {
  QSet<QString> used;
  for (int c = 0; c < sniff.names.size(); ++c) {
    QString& name = sniff.names[c];
    if (used.contains(name)) {
      const QString base = name;
      for (int k = 1; used.contains(name); ++k) name = QStringLiteral("%1_%2").arg(base).arg(k);
    }
    used.insert(name);
  }
}

// Header names with line breaks, tabs or other control characters get a space in their place.
void CsvDialect::clean_names() {
  QStringList changed;
  for (QString& name : sniff.names) {
    bool dirty = false;
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
        if (!dirty || !out.endsWith(QLatin1Char(' '))) out += QLatin1Char(' ');
        dirty = true;
      } else {
        out += c;
      }
    }
    if (!dirty) continue;
    name = out;
    changed << QLatin1Char('"') + out + QLatin1Char('"');
  }
  if (changed.isEmpty()) return;
  notes_ << QStringLiteral("line breaks and other control characters in the header %1 %2 were replaced by spaces")
                .arg(changed.size() == 1 ? QStringLiteral("name") : QStringLiteral("names"),
                     changed.join(QStringLiteral(", ")));
}

}  // namespace tavrixcore::engine
