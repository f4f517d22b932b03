// The literals of the exported reader: how the worksheet read a file's dates and times and its delimited text.
#include <QHash>
#include <QRegularExpression>

#include "code_export_forms.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/step_shapes.h"

using namespace tavrixcore;

namespace tavrixworker::code_export {

QString time_formats_literal(const std::optional<engine::TimeFormats>& read, const QString& path,
                             const ColumnMetaList& cols, const std::optional<engine::LoadRecord>& record) {
  QHash<QString, const engine::LoadRecord::Column*> recorded;
  if (record)
    for (const engine::LoadRecord::Column& c : record->columns) recorded.insert(c.name, &c);
  // Without a record of the columns, the file's formats (read again where the read's are not known).
  const engine::TimeFormats sniff =
      read ? *read : (recorded.isEmpty() ? engine::sniffed_time_formats(path) : engine::TimeFormats{});
  // A format with a code strptime lacks is left out: pandas then reads the ISO forms.
  static const QRegularExpression python_codes(QStringLiteral("^([^%]|%[YmdHMSfybBpIjaA%])*$"));
  QStringList parts;
  for (const auto& c : cols) {
    const QString t = c.sql_type.trimmed().toUpper();
    const engine::LoadRecord::Column* own = recorded.value(c.name);
    const bool timed = t == QLatin1String("DATE") || t.startsWith(QLatin1String("TIMESTAMP"));
    const QString f = !timed                                     ? QString()
                      : own                                      ? own->format
                      : read && read->columns.contains(c.name)   ? read->columns.value(c.name)
                      : t == QLatin1String("DATE")               ? sniff.date
                      : t.startsWith(QLatin1String("TIMESTAMP")) ? sniff.timestamp
                                                                 : QString();
    if (!f.isEmpty() && python_codes.match(f).hasMatch())
      parts << QStringLiteral("%1: %2").arg(pystr(c.name), pystr(f));
  }
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString reader_words_source() {
  const auto words = [](const auto& list) {
    QStringList parts;
    for (const std::string_view w : list) parts << pystr(QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size())));
    return QStringLiteral("frozenset((%1))").arg(parts.join(QStringLiteral(", ")));
  };
  return QStringLiteral(
             "# The words of a missing value and of a total in a report's last row, in lower case, as the worksheet's "
             "reader\n# takes them (any case, blanks around).\n_MISSING_WORDS = %1\n_TOTAL_WORDS = %2\n")
      .arg(words(engine::value_forms::missing_words), words(engine::value_forms::total_words));
}

QString csv_dialect_literal(const std::optional<engine::LoadRecord>& read, const QString& path) {
  auto r = read ? read : engine::delimited_read_record(path);
  if (!r) return QStringLiteral("{}");
  // An older record names its rewritten lines alone: their rules are found in the file it was read from.
  if (r->header && r->header_line.isEmpty()) r = engine::with_line_rules(*r, path);
  const auto names = [](const QStringList& list) {
    QStringList parts;
    for (const QString& n : list) parts << pystr(n);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
  };
  QStringList parts{QStringLiteral("\"encoding\": %1").arg(pystr(r->encoding)),
                    QStringLiteral("\"sep\": %1").arg(pystr(r->delim)),
                    QStringLiteral("\"quote\": %1").arg(pystr(r->quote)),
                    QStringLiteral("\"escape\": %1").arg(pystr(r->escape)),
                    QStringLiteral("\"skip\": %1").arg(r->skip),
                    QStringLiteral("\"header\": %1").arg(r->header ? QStringLiteral("True") : QStringLiteral("False"))};
  if (!r->stray_encoding.isEmpty()) parts << QStringLiteral("\"stray\": %1").arg(pystr(r->stray_encoding));
  if (r->line_ends_to_lf) parts << QStringLiteral("\"lf\": True");
  if (!r->comment.isEmpty()) parts << QStringLiteral("\"comment\": %1").arg(pystr(r->comment));
  // Each column's decimal mark and thousands marks as the record of its column gives them (an older record: its lists).
  QStringList decimal_comma = r->decimal_comma, thousands = r->thousands, comma_thousands;
  if (!r->columns.isEmpty()) {
    decimal_comma.clear();
    thousands.clear();
    for (const engine::LoadRecord::Column& c : r->columns) {
      if (c.decimal_mark == QLatin1String(",")) decimal_comma << c.name;
      if (c.thousands) (c.thousands_mark == QLatin1String(",") ? comma_thousands : thousands) << c.name;
    }
  }
  if (!decimal_comma.isEmpty()) parts << QStringLiteral("\"decimal_comma\": %1").arg(names(decimal_comma));
  if (!thousands.isEmpty()) parts << QStringLiteral("\"thousands\": %1").arg(names(thousands));
  if (!comma_thousands.isEmpty()) parts << QStringLiteral("\"comma_thousands\": %1").arg(names(comma_thousands));
  if (r->nulls != QStringList{QString()}) parts << QStringLiteral("\"nulls\": %1").arg(names(r->nulls));
  if (!r->time_nulls.isEmpty()) {
    QStringList cols;
    for (auto it = r->time_nulls.cbegin(); it != r->time_nulls.cend(); ++it)
      cols << QStringLiteral("%1: %2").arg(pystr(it.key()), names(*it));
    parts << QStringLiteral("\"time_nulls\": {%1}").arg(cols.join(QStringLiteral(", ")));
  }
  // The words the whole file's counts read as missing in one column (a number column's NA, #N/A, "." or "-").
  QStringList column_nulls;
  for (const engine::LoadRecord::Column& c : r->columns)
    if (!c.missing.isEmpty()) column_nulls << QStringLiteral("%1: %2").arg(pystr(c.name), names(c.missing));
  if (!column_nulls.isEmpty())
    parts << QStringLiteral("\"column_nulls\": {%1}").arg(column_nulls.join(QStringLiteral(", ")));
  // The header line a file is checked against, below the lines above it.
  if (r->header && !r->header_line.isEmpty()) parts << QStringLiteral("\"header_line\": %1").arg(pystr(r->header_line));
  if (r->title_comments) parts << QStringLiteral("\"title_comments\": True");
  if (!r->comment_lines.isEmpty()) parts << QStringLiteral("\"comment_lines\": %1").arg(pystr(r->comment_lines));
  if (r->repeated_header && !r->header_line.isEmpty()) parts << QStringLiteral("\"repeated_header\": True");
  if (r->footer > 0) parts << QStringLiteral("\"footer\": %1").arg(r->footer);
  if (r->quote_fields > 0) parts << QStringLiteral("\"quote_fields\": %1").arg(r->quote_fields);
  if (r->empty_rows_at_end) parts << QStringLiteral("\"empty_rows_at_end\": True");
  if (r->escaped_line_ends) parts << QStringLiteral("\"escaped_line_ends\": True");
  if (r->padded) parts << QStringLiteral("\"padded\": True");
  if (!r->bare_nulls.isEmpty()) parts << QStringLiteral("\"bare_nulls\": %1").arg(names(r->bare_nulls));
  // A line rewritten by no rule is rewritten only where a file holds that line as the one the record was made from.
  QStringList lines;
  for (auto it = r->repaired.cbegin(); it != r->repaired.cend(); ++it)
    if (r->repaired_from.contains(it.key()))
      lines << QStringLiteral("%1: (%2, %3)")
                   .arg(it.key())
                   .arg(pystr(r->repaired_from.value(it.key())), pystr(it.value()));
  if (!lines.isEmpty()) parts << QStringLiteral("\"repaired\": {%1}").arg(lines.join(QStringLiteral(", ")));
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace tavrixworker::code_export
