#include "tavrixcore/engine/csv_column_kinds.h"

#include <algorithm>

#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::delimited {

// "2,5", "1.234,5"; "1.234.567" beside "1.234" and "999".
bool settle_marks_by_scan(const CsvDialect& d, int c, const QString& name, NumberPlan& plan) {
  using K = ColumnValues;
  const ColumnValues* v = d.scanned_values(c);
  if (!v || (v->comma_decimals == 0 && v->multi_dotted == 0)) return false;
  for (const int k : {K::LONG_INTEGER, K::TRUE_FALSE, K::DUMP_NULL, K::DATE, K::TIMESTAMP, K::TIME, K::MISSING_WORD}) {
    const std::optional<qint64> n = count_on_rows(d, c, k);
    if (!n || *n > 0) return false;
  }
  const std::optional<qint64> others = count_on_rows(d, c, K::OTHER), decimals = count_on_rows(d, c, K::DECIMAL);
  // Every other value of one of those forms, every decimal a whole number of dots between thousands ("1.234").
  if (!others || !decimals || *others != v->comma_decimals + v->multi_dotted ||
      *decimals != v->dotted_wholes - v->multi_dotted)
    return false;
  plan.types[c] = QStringLiteral("VARCHAR");
  plan.float_text[c] = false;
  if (v->comma_decimals > 0) {
    plan.decimal_comma[c] = true;
    plan.decimal_comma_names << name;
  } else {
    plan.thousands[c] = true;
    plan.thousands_names << name;
  }
  const QString named = QStringLiteral("the column \"%1\" ").arg(name);
  plan.thousands_doubt.erase(std::remove_if(plan.thousands_doubt.begin(), plan.thousands_doubt.end(),
                                            [&](const QString& n) { return n.startsWith(named); }),
                             plan.thousands_doubt.end());
  return true;
}

bool commas_beyond_counts(const CsvDialect& d, int c) {
  using K = ColumnValues;
  const ColumnValues* v = d.scanned_values(c);
  if (!v) return true;
  if (v->count[K::OTHER] == 0) return false;
  const qint64 last = SNIFF_ROWS + d.sniff.skip + (d.sniff.header ? 1 : 0);
  for (const int k : {K::TRUE_FALSE, K::DATE, K::TIMESTAMP, K::TIME})
    for (const qint64 line : v->first_lines[k])
      if (line <= last && d.row_line(line)) return false;
  for (qsizetype j = 0; j < v->first_lines[K::OTHER].size(); ++j) {
    const QByteArray& text = v->first_texts[K::OTHER].value(j);
    const qint64 line = v->first_lines[K::OTHER][j];
    if (line <= last && d.row_line(line) && !text.trimmed().isEmpty() && !missing_marker(text) &&
        !NumberText::of(std::string_view(text), ',').is_number())
      return false;
  }
  return true;
}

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
  if (d.sniff.delim != QLatin1String(",") && settle_marks_by_scan(d, c, name, plan)) {
    out.settled = true;
    return out;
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
  // Exact decimals beside words for a missing value: the words are missing, the decimals exact.
  const bool decimals = column == Column::DECIMAL && odds.missing_count > 0;
  if (column == Column::INTEGER || column == Column::FLOAT || decimals) {
    const QString sql_type = column == Column::INTEGER ? QStringLiteral("BIGINT")
                             : decimals                ? t->decimal_sql()
                                                       : QStringLiteral("DOUBLE");
    plan.types[c] = sql_type;
    plan.float_text[c] = false;
    out.settled = true;
    if (odds.missing_count == 0 && !odds.texts) return out;
    // Read as text: each value is a number by the rule (blanks around, "inf", "1e5"), or a word for a missing value.
    const QString value =
        decimals ? exact_decimal_expr(q, sql_type, '.') : QStringLiteral("CAST(trim(%1) AS %2)").arg(q, sql_type);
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
