// psql's aligned table: blanks pad each column around its values, and a rule of dashes stands under the names.
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_client_output.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_field_readings.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

// Tells whether `rule` underlines `header` column by column: dashes at both ends, one '+' fewer
// than `fields`, and each '+' at the byte position of a '|' in the header. Under " id | name " the
// rule "----+------" passes, as both marks stand at index 4. A single column never passes.
bool psql_rule(const QByteArray& header, QByteArray rule, qsizetype fields) {
  if (rule.endsWith('\r')) rule.chop(1);
  if (fields < 2 || rule.size() < 3 || rule.front() != '-' || rule.back() != '-' || rule.count('+') != fields - 1)
    return false;
  // The rule may be longer than the header, so the size is checked before `header[i]` is read.
  for (qsizetype i = 0; i < rule.size(); ++i)
    if (rule[i] == '+' ? i >= header.size() || header[i] != '|' : rule[i] != '-') return false;
  return true;
}

// Splits at every '|', quoted or not, and strips only spaces at the ends of each field, so the
// field count stays: " 1 | a b | " becomes "1|a b|".
QByteArray unpadded_line(const QByteArray& line) {
  QList<QByteArray> fields = line.split('|');
  for (QByteArray& f : fields) {
    qsizetype b = 0, e = f.size();
    while (b < e && f[b] == ' ') ++b;
    while (e > b && f[e - 1] == ' ') --e;
    f = f.mid(b, e - b);
  }
  return fields.join('|');
}

// Needs `lines[h + 1]` to exist. Returning false leaves the dialect's state untouched.
bool CsvDialect::read_unpadded_table(const QList<QByteArray>& lines, int h) {
  if (!psql_rule(lines[h], lines[h + 1], sniff.names.size())) return false;
  QFile in(read_path_);
  if (!in.open(QIODevice::ReadOnly)) return false;
  auto out =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.txt")));
  if (!out->open()) throw Error(SafeWrite::temp_failure(out->fileTemplate(), out->errorString()));
  const qint64 rule = h + 2;
  qint64 line_no = 0;
  while (!in.atEnd()) {
    QByteArray ending;
    const QByteArray line = without_line_end(in.readLine(), &ending);
    if (++line_no == rule) {
      left_out_text_.insert(line_no, line);
      // Only the line end is written, so later lines keep their numbers in the copy.
      SafeWrite::put_temp(*out, ending);
    } else {
      SafeWrite::put_temp(*out, unpadded_line(line) + ending);
    }
  }
  SafeWrite::finish_temp(*out);
  in.close();
  repaired_ = std::move(out);
  read_path_ = repaired_->fileName();
  path_ = read_path_;
  padded_table_ = true;
  notes_ << QStringLiteral("skipped line %1, a line of dashes under the header").arg(rule);
  left_out_ << rule;
  std::sort(left_out_.begin(), left_out_.end());
  // The copy's values are counted, and typed, without their blanks.
  scan_line_ = unpadded_line(scan_line_);
  scan_ = scan_quoting(read_path_, '|', scan_quote_, scan_line_, scan_comment_);
  scan_delim_ = QByteArrayLiteral("|");
  // The rule is blank in the copy: the scan counts no record of it.
  left_out_unscanned_ = left_out_;
  sniff_types_again(sniff.names.size());
  return true;
}

}  // namespace tavrixcore::engine
