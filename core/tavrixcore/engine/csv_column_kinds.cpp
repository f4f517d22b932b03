#include "tavrixcore/engine/csv_column_kinds.h"

#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::delimited {

NumberSettling settle_number_by_scan(const CsvDialect& d, int c, const QString& name, bool typed_read_keeps,
                                     bool decimal_comma_file, NumberPlan& plan) {
  NumberSettling out;
  const QString type = plan.types[c];
  const bool number = type == QLatin1String("BIGINT") || type == QLatin1String("DOUBLE");
  // A number column every value of which is of a form the engine's typed read keeps: nothing to settle.
  if (typed_read_keeps) {
    const ColumnValues* v = d.scanned_values(c);
    if (!v || v->leading_zeros == 0) return out;
  }
  NumberOdds odds;
  const auto t = number_tally_by_scan(d, c, d.sniff.null_word == QLatin1String("\\N"), odds);
  if (!t) return out;
  using Column = NumberTally::Column;
  const Column column = t->column();
  const QString q = quote_identifier(name);
  QStringList unnamed;
  if (column != Column::TEXT && column != Column::EMPTY && !odds.leading_zero.isEmpty()) {
    // Whole numbers written with a leading zero are codes (zip codes, "007"), kept as written.
    plan.to_text(c, name, unnamed);
    out.note = QStringLiteral(
                   "the column \"%1\" holds whole numbers written with a leading zero (\"%2\") and was "
                   "kept as text, as written")
                   .arg(name, odds.leading_zero.left(40));
    out.settled = true;
    return out;
  }
  // Decimal commas and dots between thousands are decided beside the scan.
  if (decimal_comma_file) return out;
  if (column == Column::INTEGER || column == Column::FLOAT) {
    const QString sql_type = column == Column::INTEGER ? QStringLiteral("BIGINT") : QStringLiteral("DOUBLE");
    plan.types[c] = sql_type;
    plan.float_text[c] = false;
    out.settled = true;
    if (odds.missing_count == 0 && !odds.texts) return out;
    // Read as text: each value is a number by the rule (blanks around, "inf", "1e5"), or a word for a missing value.
    const QString value = QStringLiteral("CAST(trim(%1) AS %2)").arg(q, sql_type);
    if (odds.missing_count == 0) {
      out.expr = value;
      out.settled = true;
      return out;
    }
    QStringList markers, quoted;
    for (const QString& w : odds.missing_words) {
      const QString m = quote_literal(w.trimmed().toLower());
      if (!markers.contains(m)) markers << m;
      quoted << QStringLiteral("\"%1\"").arg(w.left(40));
    }
    out.expr = QStringLiteral("CASE WHEN lower(trim(%1)) IN (%2) THEN NULL ELSE %3 END")
                   .arg(q, markers.join(QStringLiteral(", ")), value);
    out.missing = odds.missing_words;
    out.note = QStringLiteral("the number column \"%1\" holds %2 for a missing value, read as missing: %3")
                   .arg(name, quoted.join(QStringLiteral(", ")), lines_text(odds.missing_lines, odds.missing_count));
    out.settled = true;
    return out;
  }
  // Exact decimals the sniffer left as text ("+000123456789012345.5"); whole numbers beyond 64 bits stay text.
  if (!number && column != Column::DECIMAL) return out;
  if (column == Column::TEXT && !odds.codes_only && odds.texts_counted && !odds.text_values.isEmpty()) {
    // Text among numbers: the column is its text, with the values and lines that made it so.
    plan.to_text(c, name, unnamed);
    out.note = kept_as_text_note(name, QStringLiteral("number"), odds.text_values,
                                 lines_text(odds.text_lines, odds.text_count));
  } else if (column == Column::TEXT && odds.codes_only && type == QLatin1String("BIGINT")) {
    // Hexadecimal, binary and octal codes the engine takes for numbers are text, as written.
    plan.to_text(c, name, unnamed);
  } else if (odds.missing_count > 0) {
    return out;
  } else {
    type_by_tally(plan, c, name, *t, [&] { return odds.first_beyond; });
  }
  out.settled = true;
  return out;
}

QList<LoadRecord::Column> column_records(const CsvSniff& s, const NumberPlan& plan, const QStringList& names,
                                         const QHash<int, QStringList>& missing, const QList<int>& own_form) {
  QList<LoadRecord::Column> out;
  for (int c = 0; c < names.size(); ++c) {
    const QString& type = plan.types[c];
    LoadRecord::Column col;
    col.name = names[c];
    col.kind = type == QLatin1String("BIGINT")               ? QStringLiteral("integer")
               : type == QLatin1String("DOUBLE")             ? QStringLiteral("float")
               : type.startsWith(QLatin1String("DECIMAL"))   ? QStringLiteral("decimal")
               : type == QLatin1String("DATE")               ? QStringLiteral("date")
               : type.startsWith(QLatin1String("TIMESTAMP")) ? QStringLiteral("timestamp")
               : type == QLatin1String("TIME")               ? QStringLiteral("time")
               : type == QLatin1String("BOOLEAN")            ? QStringLiteral("boolean")
                                                             : QStringLiteral("text");
    // A column of dates and times read beside dates is read in the engine's own form.
    if (col.kind == QLatin1String("date")) col.format = s.date_format;
    if (col.kind == QLatin1String("timestamp") && !own_form.contains(c)) col.format = s.timestamp_format;
    if (plan.decimal_comma.value(c)) col.decimal_mark = QStringLiteral(",");
    col.thousands = plan.thousands.value(c);
    if (col.kind != QLatin1String("text")) {
      col.missing = missing.value(c);
      if (!s.null_word.isEmpty()) col.missing << s.null_word;
    }
    out << col;
  }
  return out;
}

}  // namespace tavrixcore::engine::delimited
