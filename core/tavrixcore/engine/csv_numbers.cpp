#include "tavrixcore/engine/csv_numbers.h"

#include <QRegularExpression>
#include <algorithm>

#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::delimited {

const QString WHOLE_NUMBER = QStringLiteral("[+-]?[0-9]+");
const QString DECIMAL_COMMA_NUMBER = QStringLiteral("[+-]?([0-9]+|[0-9]{1,3}(\\.[0-9]{3})+)(,[0-9]+)?");

namespace {

// The NumberText kinds a float column holds as written: whole numbers a double gives back, floats, infinities and NaN.
const QString FLOAT_KINDS = QStringLiteral("(1, 4, 8)");

}  // namespace

// A decimal-comma column's value as a number; any other text stops the read (the column then stays text).
QString decimal_comma_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL WHEN %2 IN %3 "
             "THEN CAST(replace(replace(trim(%1), '.', ''), ',', '.') AS DOUBLE) "
             "ELSE error('decimal comma column %4: ' || %1) END")
      .arg(quoted, number_kind_expr(quoted, ','), FLOAT_KINDS)
      .arg(index);
}

QString number_kind_expr(const QString& v, char mark) {
  return QStringLiteral("tvx_number_kind(%1, '%2')").arg(v, QChar::fromLatin1(mark));
}

QString float_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL WHEN %2 IN %3 THEN coalesce(TRY_CAST(trim(%1) AS DOUBLE), "
             "error('float column %4: ' || %1)) ELSE error('float column %4: ' || %1) END")
      .arg(quoted, number_kind_expr(quoted, '.'), FLOAT_KINDS)
      .arg(index);
}

QString exact_decimal_expr(const QString& quoted, const QString& type, char mark) {
  return QStringLiteral("CAST(tvx_number_plain(%1, '%2') AS %3)").arg(quoted, QChar::fromLatin1(mark), type);
}

NumberTally tally_column(DbConnection& con, const QString& from, const QString& column, char mark) {
  const QString q = quote_identifier(column);
  QueryResult r = con.query(QStringLiteral("SELECT k, count(*), max(w // 10000), max(w % 10000) FROM (SELECT %1 AS k, "
                                           "tvx_number_width(%2, '%3') AS w FROM (%4) WHERE %2 IS NOT NULL) GROUP BY k")
                                .arg(number_kind_expr(q, mark), q, QChar::fromLatin1(mark), from));
  auto f = result_to_frame(r);
  NumberTally out;
  for (qint64 i = 0; i < f->row_count(); ++i) {
    const int k = static_cast<int>(f->iat(i, 0).toLongLong());
    if (k < 0 || k > static_cast<int>(NumberText::Kind::SPECIAL)) continue;
    out.add(static_cast<NumberText::Kind>(k), static_cast<int>(f->iat(i, 2).toLongLong()),
            static_cast<int>(f->iat(i, 3).toLongLong()), f->iat(i, 1).toLongLong());
  }
  return out;
}

QString first_of_kind(DbConnection& con, const QString& from, const QString& column, char mark, NumberText::Kind kind) {
  const QString q = quote_identifier(column);
  QueryResult r = con.query(QStringLiteral("SELECT %1 FROM (%2) WHERE %3 = %4 LIMIT 1")
                                .arg(q, from, number_kind_expr(q, mark))
                                .arg(static_cast<int>(kind)));
  auto f = result_to_frame(r);
  return f->row_count() > 0 ? f->value_text(0, 0).trimmed() : QString();
}

void type_by_rule(DbConnection& con, const QString& from, NumberPlan& plan, int c, const QString& name, char mark) {
  type_by_tally(
      plan, c, name, tally_column(con, from, name, mark),
      [&] { return first_of_kind(con, from, name, mark, NumberText::Kind::BEYOND); }, mark);
}

void type_by_tally(NumberPlan& plan, int c, const QString& name, const NumberTally& t,
                   const std::function<QString()>& first_beyond, char mark) {
  using Column = NumberTally::Column;
  QStringList unnamed;
  switch (t.column()) {
    case Column::DECIMAL:
      plan.types[c] = t.decimal_sql();
      return;
    case Column::INTEGER:
      plan.types[c] = mark == '.' ? QStringLiteral("BIGINT") : t.decimal_sql();
      return;
    case Column::WIDE_INTEGER:
      plan.to_text(c, name, plan.too_big);
      return;
    case Column::LONG:
      plan.to_text(c, name, plan.long_digits);
      return;
    case Column::BEYOND:
      plan.to_text(c, name, unnamed);
      plan.beyond_float << QStringLiteral(
                               "the column \"%1\" holds numbers beyond the range of a float (\"%2\") and was kept as "
                               "text")
                               .arg(name, first_beyond().left(40));
      return;
    default:
      plan.to_text(c, name, plan.kept_text);
  }
}

const QString THOUSANDS_NUMBER = QStringLiteral("[+-]?[0-9]{1,3}(\\.[0-9]{3})+");

// A column of whole numbers with dots between thousands, as a number; any other text stops the read.
QString thousands_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL WHEN regexp_full_match(trim(%1), '%2|%3') "
             "THEN coalesce(TRY_CAST(replace(trim(%1), '.', '') AS BIGINT), error('thousands column %4: ' || %1)) "
             "ELSE error('thousands column %4: ' || %1) END")
      .arg(quoted, WHOLE_NUMBER, THOUSANDS_NUMBER)
      .arg(index);
}

// An integer column's value: read as text, so that a fraction or other text beyond the sniffed rows stops the
// read (the engine's own integer read would round "2.5" to 3 and take "1e3" as 1000) and the column is read
// again in a looser type. A text that is the cast's own form of its value ("42", "-7") is a whole number as
// written: one cast and one comparison. Any other text ("+7", "007", "2.5", "1e3", "0x1F", "abc") goes through
// the character tests (the cast would take a hexadecimal or binary code for its number).
QString whole_number_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN CAST(TRY_CAST(%1 AS BIGINT) AS VARCHAR) = %1 THEN TRY_CAST(%1 AS BIGINT) WHEN %1 IS NULL THEN "
             "NULL "
             "WHEN contains(%1, '.') OR contains(%1, 'e') OR contains(%1, 'E') THEN error('integer column %2: ' "
             "|| %1) WHEN NOT regexp_full_match(trim(%1), '%3') THEN error('integer column %2: ' || %1) "
             "ELSE coalesce(TRY_CAST(%1 AS BIGINT), error('integer column %2: ' || %1)) END")
      .arg(quoted)
      .arg(index)
      .arg(WHOLE_NUMBER);
}

// A boolean column's value: read as text, so that only "true" and "false" (any case, blanks around) are
// booleans; another spelling the engine would take ("yes", "n", "t", "0") stops the read and the column is read
// again as the file's text, which an export then writes back as it stood. The common spellings are compared as
// they stand first: lower() and trim() on every value cost more than reading it.
QString true_false_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL WHEN %1 = 'true' OR %1 = 'True' OR %1 = 'TRUE' THEN true "
             "WHEN %1 = 'false' OR %1 = 'False' OR %1 = 'FALSE' THEN false WHEN lower(trim(%1)) = 'true' THEN true "
             "WHEN lower(trim(%1)) = 'false' THEN false ELSE error('boolean column %2: ' || %1) END")
      .arg(quoted)
      .arg(index);
}

// The same check for many integer columns read as text (`values`, a list of them; `indexes`, their column
// indexes) as one condition on each row: true, or an error naming the row's first column that is no integer.
QString whole_numbers_check(const QString& values, const QString& indexes) {
  const QString first_bad =
      QStringLiteral(
          "list_position(list_transform([%1], x -> x IS NOT NULL AND (contains(x, '.') OR contains(x, 'e') OR "
          "contains(x, 'E') OR TRY_CAST(x AS BIGINT) IS NULL OR (CAST(TRY_CAST(x AS BIGINT) AS VARCHAR) <> x AND NOT "
          "regexp_full_match(trim(x), '%2')))), true)")
          .arg(values, WHOLE_NUMBER);
  return QStringLiteral(
             "CASE WHEN coalesce(%1, 0) = 0 THEN true "
             "ELSE error('integer column ' || ([%2])[%1] || ': ' || ([%3])[%1]) END")
      .arg(first_bad, indexes, values);
}

// Reads the first rows as text to decide how number columns are read: text columns of decimal-comma numbers become
// numbers (`comma_columns`, in a semicolon-separated file the whole file's counts did not settle), elsewhere text
// columns of numbers with a point or an exponent the sniffer left as text are read as floats checked by the number
// rule; DOUBLE columns (`doubles`, indexes) that hold only whole numbers are integers, or text when one goes beyond 64
// bits. Returns whether a type changed.
bool check_numbers(DbConnection& con, const QString& lit, const CsvSniff& s, const QString& enc, NumberPlan& plan,
                   const QList<int>& doubles, const QList<int>& comma_columns,
                   const std::function<bool(int)>& text_seen) {
  // Each call asks one question of all its columns: three counts over a column's values `v`.
  enum class Ask { WHOLE, DECIMAL_COMMA, RULE };
  auto counts_of = [](Ask ask, const QString& v) -> QStringList {
    switch (ask) {
      case Ask::WHOLE:
        return {
            QStringLiteral("count(%1)").arg(v),
            QStringLiteral("count_if(regexp_full_match(trim(%1), '%2'))").arg(v, WHOLE_NUMBER),
            QStringLiteral("count_if(regexp_full_match(trim(%1), '%2') AND TRY_CAST(trim(%1) AS BIGINT) IS NOT NULL)")
                .arg(v, WHOLE_NUMBER)};
      case Ask::DECIMAL_COMMA:
        return {QStringLiteral("count(%1)").arg(v), QStringLiteral("count_if(%1 > 0)").arg(number_kind_expr(v, ',')),
                QStringLiteral("count_if(contains(%1, ','))").arg(v)};
      case Ask::RULE: {
        const QString kind = number_kind_expr(v, '.');
        return {QStringLiteral("count(%1)").arg(v), QStringLiteral("count_if(%1 BETWEEN 1 AND 5)").arg(kind),
                QStringLiteral("count_if(%1 IN (4, 5))").arg(kind)};
      }
    }
    return {};
  };
  QList<int> candidates;
  QList<Ask> asks;
  QStringList quoted;
  for (int c = 0; c < s.types.size(); ++c) {
    if (doubles.contains(c)) {
      asks << Ask::WHOLE;
    } else if (comma_columns.contains(c) && s.types[c] == QLatin1String("VARCHAR")) {
      asks << Ask::DECIMAL_COMMA;
    } else if (doubles.isEmpty() && s.types[c] == QLatin1String("VARCHAR") && c < plan.types.size() &&
               plan.types[c] == QLatin1String("VARCHAR") && !(text_seen && text_seen(c))) {
      // Numbers the sniffer leaves as text ("+0012.5", leading zeros before a point): floats or exact decimals
      // by the number rule where every value is a number and one has a point or an exponent. Whole numbers with
      // leading zeros stay codes.
      asks << Ask::RULE;
    } else {
      continue;
    }
    candidates << c;
    quoted << quote_identifier(s.names[c]);
  }
  if (candidates.isEmpty()) return false;
  QStringList text_types;
  for (int c = 0; c < s.names.size(); ++c) text_types << QStringLiteral("VARCHAR");
  const QString rows = QStringLiteral(
                           "SELECT * FROM read_csv(%1, %2, %3%4, null_padding = true, parallel = false, "
                           "ignore_errors = true) LIMIT %5")
                           .arg(lit, dialect_options(s, s.header), columns_option(s.names, text_types), enc)
                           .arg(SNIFF_ROWS);
  QList<qint64> found(candidates.size() * 3, 0);  // three counts per column
  if (candidates.size() >= WIDE_CHECK_COLUMNS && asks.count(asks.first()) == asks.size()) {
    // Thousands of aggregates take the engine minutes to plan: the columns as rows of one list.
    QueryResult r = con.query(QStringLiteral("SELECT k, %1 FROM (SELECT unnest(range(%2)) AS k, unnest([%3]) AS v "
                                             "FROM (%4)) GROUP BY k")
                                  .arg(counts_of(asks.first(), QStringLiteral("v")).join(QStringLiteral(", ")))
                                  .arg(candidates.size())
                                  .arg(quoted.join(QStringLiteral(", ")), rows));
    auto f = result_to_frame(r);
    for (qint64 i = 0; i < f->row_count(); ++i) {
      const int k = static_cast<int>(f->iat(i, 0).toLongLong());
      for (int j = 0; j < 3; ++j) found[3 * k + j] = f->iat(i, 1 + j).toLongLong();
    }
  } else {
    QStringList aggs;
    for (int i = 0; i < candidates.size(); ++i) aggs << counts_of(asks[i], quoted[i]);
    QueryResult r = con.query(QStringLiteral("SELECT %1 FROM (%2)").arg(aggs.join(QStringLiteral(", ")), rows));
    auto f = result_to_frame(r);
    for (int i = 0; i < f->column_count(); ++i) found[i] = f->iat(0, i).toLongLong();
  }
  bool changed = false;
  for (int i = 0; i < candidates.size(); ++i) {
    const int c = candidates[i];
    auto at = [&](int k) { return found[i * 3 + k]; };
    const qint64 n = at(0);
    if (n == 0) continue;
    if (!comma_columns.contains(c) && !doubles.contains(c)) {
      if (at(1) != n || at(2) == 0) continue;
      changed = true;
      plan.types[c] = QStringLiteral("DOUBLE");
      plan.float_text[c] = true;
      continue;
    }
    if (doubles.contains(c)) {
      if (at(1) != n) continue;  // floating point: read as DOUBLE
      changed = true;
      if (at(2) == n) {
        plan.types[c] = QStringLiteral("BIGINT");
      } else {
        plan.types[c] = QStringLiteral("VARCHAR");
        plan.too_big << s.names[c];
      }
    } else if (at(1) == n && at(2) > 0) {
      changed = true;
      plan.decimal_comma[c] = true;
      plan.decimal_comma_names << s.names[c];
    }
  }
  return changed;
}

// In a semicolon-separated file, DOUBLE columns whose first rows hold only whole numbers, some with a dot between
// groups of three digits (`2.500`): where the file writes its decimals with a comma (a decimal comma column), the
// dots separate thousands and the column is read so; elsewhere the reading stays a guess, and is said.
void check_thousands(DbConnection& con, const QString& lit, const CsvSniff& s, const QString& enc, NumberPlan& plan,
                     const QList<int>& columns) {
  QList<int> candidates;
  QStringList aggs;
  for (int c = 0; c < s.types.size() && c < plan.types.size(); ++c) {
    if (plan.types[c] != QLatin1String("DOUBLE") || plan.decimal_comma[c] || !columns.contains(c)) continue;
    const QString v = QStringLiteral("trim(%1)").arg(quote_identifier(s.names[c]));
    const QString dotted = QStringLiteral("regexp_full_match(%1, '%2')").arg(v, THOUSANDS_NUMBER);
    aggs << QStringLiteral("count(%1)").arg(v) << QStringLiteral("count_if(%1)").arg(dotted)
         << QStringLiteral("count_if(%1 OR regexp_full_match(%2, '%3'))").arg(dotted, v, WHOLE_NUMBER)
         << QStringLiteral(
                "coalesce(first(%1) FILTER (WHERE %2 AND NOT ends_with(%1, '.000')), first(%1) FILTER "
                "(WHERE %2))")
                .arg(v, dotted);
    candidates << c;
  }
  if (candidates.isEmpty()) return;
  QStringList text_types;
  for (int c = 0; c < s.names.size(); ++c) text_types << QStringLiteral("VARCHAR");
  QueryResult r = con.query(
      QStringLiteral("SELECT %1 FROM (SELECT * FROM read_csv(%2, %3, %4%5, null_padding = true, parallel = false, "
                     "ignore_errors = true) LIMIT %6)")
          .arg(aggs.join(QStringLiteral(", ")), lit, dialect_options(s, s.header), columns_option(s.names, text_types),
               enc)
          .arg(SNIFF_ROWS));
  auto f = result_to_frame(r);
  const bool decimal_comma_file = plan.decimal_comma.contains(true);
  for (int i = 0; i < candidates.size(); ++i) {
    const int c = candidates[i];
    auto at = [&](int k) { return f->iat(0, i * 4 + k).toLongLong(); };
    const qint64 n = at(0);
    if (n == 0 || at(1) == 0 || at(2) != n) continue;
    if (decimal_comma_file) {
      plan.types[c] = QStringLiteral("VARCHAR");
      plan.thousands[c] = true;
      plan.thousands_names << s.names[c];
    } else {
      plan.thousands_doubt << QStringLiteral(
                                  "the column \"%1\" holds numbers such as \"%2\" whose dot could separate "
                                  "thousands; it was read as a decimal point")
                                  .arg(s.names[c], f->iat(0, i * 4 + 3).toString());
    }
  }
}

QString marks_item(const NumberPlan& plan, int c, const QString& q, bool engine_commas, QString& read_type) {
  if (engine_commas && plan.engine_commas.contains(c)) {
    read_type = QStringLiteral("DOUBLE");
    return q;
  }
  read_type = QStringLiteral("VARCHAR");
  QString item;
  if (plan.marks_by_scan.contains(c))
    item = plan.marks_by_scan.value(c);
  else if (plan.decimal_comma.value(c) && plan.types.value(c).startsWith(QLatin1String("DECIMAL")))
    item = exact_decimal_expr(q, plan.types[c], ',');
  else if (plan.decimal_comma.value(c))
    item = decimal_comma_expr(q, c);
  else
    item = thousands_expr(q, c);
  return QStringLiteral("%1 AS %2").arg(item, q);
}

bool engine_reads_commas(const NumberPlan& plan, int columns, const std::function<bool(int)>& engine_float) {
  if (plan.engine_commas.isEmpty()) return false;
  for (int c = 0; c < columns; ++c)
    if (!plan.decimal_comma.value(c) && !plan.thousands.value(c) && engine_float(c)) return false;
  return true;
}

}  // namespace tavrixcore::engine::delimited
