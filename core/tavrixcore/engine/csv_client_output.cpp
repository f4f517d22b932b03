#include "tavrixcore/engine/csv_client_output.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_field_readings.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

// Lines read past the sniffer's sample: the first lines' sniff looks a little beyond it.
constexpr qsizetype BEYOND_SAMPLE = 256;

// sqlcmd's rule: a field of dashes (or '=') under each name.
bool dashes_rule(const QByteArray& rule, char delim, qsizetype fields) {
  const QList<QByteArray> parts = rule.split(delim);
  return parts.size() == fields && std::all_of(parts.begin(), parts.end(), [](const QByteArray& v) {
           const QByteArray t = v.trimmed();
           return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch == '-' || ch == '='; });
         });
}

// A row of psql's aligned table with the blanks around its texts dropped: a padded text is text to the sniffer as
// the text alone is. Numbers and words of a type keep theirs, for the first lines' sniff to weigh.
QByteArray unpadded_text(const QByteArray& line, bool latin1) {
  QList<QByteArray> fields = line.split('|');
  for (QByteArray& f : fields) {
    qsizetype b = 0, e = f.size();
    while (b < e && f[b] == ' ') ++b;
    while (e > b && f[e - 1] == ' ') --e;
    if (const QByteArray t = f.mid(b, e - b); !t.isEmpty() && sniffer_text(t, latin1)) f = t;
  }
  return fields.join('|');
}

}  // namespace

std::optional<CsvSniff> sniff_of_client_output(const QString& path, char delim, bool latin1) {
  QFile in(path);
  if (delim == '\0' || !in.open(QIODevice::ReadOnly)) return std::nullopt;
  QList<QByteArray> lines, ends;
  while (!in.atEnd() && lines.size() < SNIFF_ROWS + BEYOND_SAMPLE) {
    const QByteArray raw = in.readLine(1 << 20);
    // A line longer than that is left to the sniffer.
    if (!raw.endsWith('\n') && !in.atEnd()) return std::nullopt;
    QByteArray end;
    lines << without_line_end(raw, &end);
    ends << end;
  }
  const bool whole = in.atEnd();
  in.close();
  if (lines.size() < 3 || lines[0].contains('"') || lines[0].contains('\'')) return std::nullopt;
  const qsizetype fields = lines[0].count(delim) + 1;
  if (fields < 2) return std::nullopt;
  const bool psql = delim == '|' && psql_rule(lines[0], lines[1], fields);
  const bool rule = psql || dashes_rule(lines[1], delim, fields);
  // The count is the file's last line but for blank ones, seen only where the sample holds the whole file.
  qsizetype count = -1;
  if (whole) {
    qsizetype last = lines.size() - 1;
    while (last > 0 && lines[last].isEmpty()) --last;
    if (rows_affected_line(lines[last])) count = last;
  }
  if (!rule && count < 0) return std::nullopt;
  // The rule and the count as the sniffer reads them: text of no type where they stand (a psql rule or a count in the
  // first column, the others empty; sqlcmd's dashes in each). A word stands for the dashes, which the first lines'
  // sniff leaves in doubt.
  const QByteArray text_row = QByteArrayLiteral("rule") + QByteArray(fields - 1, delim);
  QByteArray dashes_row = QByteArrayLiteral("rule");
  for (qsizetype c = 1; c < fields; ++c) dashes_row += delim + QByteArrayLiteral("rule");
  QTemporaryFile copy(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!copy.open()) throw Error(SafeWrite::temp_failure(copy.fileTemplate(), copy.errorString()));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (count >= 0 && i > count) break;
    if (lines[i].isEmpty()) {
      // A blank line right above the count, as sqlcmd writes it; any other leaves the rows the sniffer samples open.
      if (i + 1 == count) continue;
      return std::nullopt;
    }
    const bool stand_in = (i == 1 && psql) || i == count;
    const bool dashes = i == 1 && rule && !psql;
    SafeWrite::put_temp(copy, (stand_in ? text_row
                               : dashes ? dashes_row
                               : psql   ? unpadded_text(lines[i], latin1)
                                        : lines[i]) +
                                  ends[i]);
  }
  SafeWrite::finish_temp(copy);
  return sniff_of_first_lines(copy.fileName(), delim, '\0', nullptr, latin1);
}

}  // namespace tavrixcore::engine
