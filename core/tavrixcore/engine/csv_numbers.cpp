#include "tavrixcore/engine/csv_numbers.h"

#include <QRegularExpression>
#include <algorithm>

#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore::engine::delimited {

const QString WHOLE_NUMBER = QStringLiteral("[+-]?[0-9]+");
const QString DECIMAL_COMMA_NUMBER = QStringLiteral("[+-]?([0-9]+|[0-9]{1,3}(\\.[0-9]{3})+)(,[0-9]+)?");

// A decimal-comma column's value as a number; any other text stops the read (the column then stays text).
QString decimal_comma_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL WHEN regexp_full_match(trim(%1), '%2') "
             "THEN CAST(replace(replace(trim(%1), '.', ''), ',', '.') AS DOUBLE) "
             "ELSE error('decimal comma column %3') END")
      .arg(quoted, DECIMAL_COMMA_NUMBER)
      .arg(index);
}

const QString PLAIN_DECIMAL = QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)");

namespace {

// The significant digits of a number's text: no sign, point, exponent or zeros at either end ("-0.0120e5" -> "12").
QString significant_digits(const QString& v) {
  return QStringLiteral(
             "rtrim(ltrim(replace(ltrim(ltrim(split_part(lower(%1), 'e', 1), '+'), '-'), '.', ''), '0'), "
             "'0')")
      .arg(v);
}

// Whether the text `v` (trimmed) is a value a float does not hold as written: a plain decimal with a point and
// more than 15 significant digits that the float's shortest text does not give back (a float written by pandas
// keeps its 16 or 17 digits), or a number beyond a float's range that is not written as an infinity. (Whole
// numbers are checked once the column is read: they make an integer column, or text beyond 64 bits.)
QString float_loses(const QString& v) {
  const QString digits = significant_digits(v);
  return QStringLiteral(
             "CASE WHEN regexp_full_match(%1, '%2') THEN contains(%1, '.') AND length(%3) > 15 AND (length(%3) > 17 "
             "OR %3 IS DISTINCT FROM %4) ELSE isinf(TRY_CAST(%1 AS DOUBLE)) AND NOT regexp_full_match(lower(%1), "
             "'[+-]?inf(inity)?') END")
      .arg(v, PLAIN_DECIMAL, digits,
           significant_digits(QStringLiteral("CAST(TRY_CAST(%1 AS DOUBLE) AS VARCHAR)").arg(v)));
}

// A text short enough, and without an exponent, to be held by a float as written.
QString float_short(const QString& v) {
  return QStringLiteral("(length(%1) <= 15 AND NOT contains(%1, 'e') AND NOT contains(%1, 'E'))").arg(v);
}

}  // namespace

QString float_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL WHEN %2 THEN coalesce(TRY_CAST(%1 AS DOUBLE), error('float column %3: ' "
             "|| %1)) WHEN %4 THEN error('float column %3: ' || %1) ELSE coalesce(TRY_CAST(%1 AS DOUBLE), "
             "error('float column %3: ' || %1)) END")
      .arg(quoted, float_short(quoted))
      .arg(index)
      .arg(float_loses(QStringLiteral("trim(%1)").arg(quoted)));
}

QList<int> floats_to_check(DbConnection& con, const TableHandle& table, const NumberPlan& plan,
                           const QStringList& names) {
  QList<int> doubles;
  QStringList quoted;
  for (int c = 0; c < plan.types.size() && c < names.size(); ++c) {
    if (plan.types[c] != QLatin1String("DOUBLE") || plan.float_text[c] || table.column_index(names[c]) < 0) continue;
    doubles << c;
    quoted << quote_identifier(names[c]);
  }
  if (doubles.isEmpty()) return {};
  auto check = [](const QString& v) {
    return QStringLiteral(
               "count_if(isinf(%1) OR CASE WHEN abs(%1) >= 1e9 OR %1 <> round(%1 * 1e6) / 1e6 THEN "
               "length(ltrim(replace("
               "replace(split_part(CAST(%1 AS VARCHAR), 'e', 1), '-', ''), '.', ''), '0')) > 15 ELSE false END)")
        .arg(v);
  };
  QList<qint64> found;
  if (doubles.size() >= WIDE_CHECK_COLUMNS && table.row_count() * doubles.size() <= WIDE_CHECK_VALUES) {
    // Thousands of aggregates take the engine seconds to plan: the columns as rows of one list.
    QueryResult r = con.query(QStringLiteral("SELECT k, %1 FROM (SELECT unnest(range(%2)) AS k, unnest([%3]) AS v "
                                             "FROM %4) GROUP BY k")
                                  .arg(check(QStringLiteral("v")))
                                  .arg(doubles.size())
                                  .arg(quoted.join(QStringLiteral(", ")), table.quoted_name()));
    auto f = result_to_frame(r);
    found = QList<qint64>(doubles.size(), 0);
    for (qint64 i = 0; i < f->row_count(); ++i)
      found[static_cast<int>(f->iat(i, 0).toLongLong())] = f->iat(i, 1).toLongLong();
  } else {
    QStringList aggs;
    for (const QString& q : quoted) aggs << check(q);
    QueryResult r =
        con.query(QStringLiteral("SELECT %1 FROM %2").arg(aggs.join(QStringLiteral(", ")), table.quoted_name()));
    auto f = result_to_frame(r);
    for (int i = 0; i < f->column_count(); ++i) found << f->iat(0, i).toLongLong();
  }
  QList<int> out;
  for (int i = 0; i < doubles.size(); ++i)
    if (found.value(i) > 0) out << doubles[i];
  return out;
}

bool plain_decimal(const QString& value) {
  static const QRegularExpression re(QStringLiteral("^%1$").arg(PLAIN_DECIMAL));
  return re.match(value.trimmed()).hasMatch();
}

QString exact_type(DbConnection& con, const QString& from, const QString& column, bool& whole) {
  const QString v = QStringLiteral("trim(%1)").arg(quote_identifier(column));
  const QString plain = QStringLiteral("regexp_full_match(%1, '%2')").arg(v, PLAIN_DECIMAL);
  QueryResult r = con.query(
      QStringLiteral("SELECT count(%1), count_if(%2), coalesce(max(length(ltrim(regexp_extract(%1, '^[+-]?([0-9]*)', "
                     "1), '0'))), 0), coalesce(max(length(regexp_extract(%1, '\\.([0-9]*)$', 1))), 0), "
                     "count_if(contains(%1, '.')), count_if(TRY_CAST(%1 AS BIGINT) IS NULL) FROM (%3)")
          .arg(v, plain, from));
  auto f = result_to_frame(r);
  auto at = [&](int k) { return f->iat(0, k).toLongLong(); };
  whole = false;
  if (at(0) == 0 || at(1) != at(0)) return {};
  if (at(4) == 0) {
    whole = true;
    return at(5) == 0 ? QStringLiteral("BIGINT") : QString();
  }
  const qint64 scale = at(3), precision = std::max<qint64>(1, at(2) + scale);
  if (precision > 38) return {};
  return QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(scale);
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
// written: one cast and one comparison. Any other text ("+7", "007", "2.5", "1e3", "abc", a null) goes through
// the character tests; coalesce evaluates the error only where the cast gave nothing.
QString whole_number_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN CAST(TRY_CAST(%1 AS BIGINT) AS VARCHAR) = %1 THEN TRY_CAST(%1 AS BIGINT) "
             "WHEN contains(%1, '.') OR contains(%1, 'e') OR contains(%1, 'E') THEN error('integer column %2: ' "
             "|| %1) ELSE coalesce(TRY_CAST(%1 AS BIGINT), CASE WHEN %1 IS NOT NULL THEN error('integer column %2: ' "
             "|| %1) END) END")
      .arg(quoted)
      .arg(index);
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
          "contains(x, 'E') OR TRY_CAST(x AS BIGINT) IS NULL)), true)")
          .arg(values);
  return QStringLiteral(
             "CASE WHEN coalesce(%1, 0) = 0 THEN true "
             "ELSE error('integer column ' || ([%2])[%1] || ': ' || ([%3])[%1]) END")
      .arg(first_bad, indexes, values);
}

// Reads the first rows as text to decide how number columns are read: in a semicolon-separated file, text
// columns of decimal-comma numbers become numbers (`text_columns`); DOUBLE columns (`doubles`, indexes) that
// hold only whole numbers are integers, or text when one goes beyond 64 bits. Returns whether a type changed.
bool check_numbers(DbConnection& con, const QString& lit, const CsvSniff& s, const QString& enc, NumberPlan& plan,
                   const QList<int>& doubles, bool text_columns) {
  QList<int> candidates;
  QStringList aggs;
  for (int c = 0; c < s.types.size(); ++c) {
    const QString q = quote_identifier(s.names[c]);
    if (doubles.contains(c)) {
      aggs << QStringLiteral("count(%1)").arg(q)
           << QStringLiteral("count_if(regexp_full_match(trim(%1), '%2'))").arg(q, WHOLE_NUMBER)
           << QStringLiteral(
                  "count_if(regexp_full_match(trim(%1), '%2') AND "
                  "TRY_CAST(trim(%1) AS BIGINT) IS NOT NULL)")
                  .arg(q, WHOLE_NUMBER);
    } else if (text_columns && s.types[c] == QLatin1String("VARCHAR")) {
      aggs << QStringLiteral("count(%1)").arg(q)
           << QStringLiteral("count_if(regexp_full_match(trim(%1), '%2'))").arg(q, DECIMAL_COMMA_NUMBER)
           << QStringLiteral("count_if(contains(%1, ','))").arg(q);
    } else {
      continue;
    }
    candidates << c;
  }
  if (candidates.isEmpty()) return false;
  QStringList text_types;
  for (int c = 0; c < s.names.size(); ++c) text_types << QStringLiteral("VARCHAR");
  QueryResult r = con.query(
      QStringLiteral("SELECT %1 FROM (SELECT * FROM read_csv(%2, %3, %4%5, null_padding = true, parallel = false, "
                     "ignore_errors = true) "
                     "LIMIT %6)")
          .arg(aggs.join(QStringLiteral(", ")), lit, dialect_options(s, s.header), columns_option(s.names, text_types),
               enc)
          .arg(SNIFF_ROWS));
  auto f = result_to_frame(r);
  bool changed = false;
  for (int i = 0; i < candidates.size(); ++i) {
    const int c = candidates[i];
    auto at = [&](int k) { return f->iat(0, i * 3 + k).toLongLong(); };
    const qint64 n = at(0);
    if (n == 0) continue;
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
void check_thousands(DbConnection& con, const QString& lit, const CsvSniff& s, const QString& enc, NumberPlan& plan) {
  QList<int> candidates;
  QStringList aggs;
  for (int c = 0; c < s.types.size() && c < plan.types.size(); ++c) {
    if (plan.types[c] != QLatin1String("DOUBLE") || plan.decimal_comma[c]) continue;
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

// The sniffed DOUBLE columns (indexes) that may have been whole numbers in the file: every value whole, or one
// beyond the range a double holds exactly. One scan of the loaded columns, which spares most files a second
// read of their first rows as text.
QList<int> whole_number_doubles(DbConnection& con, const TableHandle& table, const CsvSniff& s, const NumberPlan& plan,
                                const QStringList& names) {
  QList<int> doubles, unsure;
  QStringList quoted;
  for (int c = 0; c < plan.types.size() && c < s.types.size(); ++c) {
    if (plan.types[c] != QLatin1String("DOUBLE") || s.types[c] != QLatin1String("DOUBLE") || plan.decimal_comma[c])
      continue;
    if (table.column_index(names[c]) < 0) {
      unsure << c;
      continue;
    }
    quoted << quote_identifier(names[c]);
    doubles << c;
  }
  if (doubles.isEmpty()) return unsure;
  // A column with a fraction (or NaN) among the rows that decide the types stays floating point whatever
  // else it holds (its first rows as text are not all whole): only the first rows are read for it.
  if (doubles.size() < WIDE_CHECK_COLUMNS) {
    QStringList firsts;
    for (const QString& q : quoted) firsts << QStringLiteral("bool_or(%1 <> trunc(%1) OR isnan(%1))").arg(q);
    QueryResult r = con.query(QStringLiteral("SELECT %1 FROM (SELECT * FROM %2 WHERE %3 < %4 LIMIT %4)")
                                  .arg(firsts.join(QStringLiteral(", ")), table.quoted_name(), LABEL_COL)
                                  .arg(SNIFF_ROWS));
    auto f = result_to_frame(r);
    QList<int> kept;
    QStringList kept_quoted;
    for (int i = 0; i < doubles.size(); ++i) {
      if (!f->is_null(0, i) && f->iat(0, i).toBool()) continue;
      kept << doubles[i];
      kept_quoted << quoted[i];
    }
    doubles = kept;
    quoted = kept_quoted;
    if (doubles.isEmpty()) return unsure;
  }
  // Per column: values, values with a fraction (or NaN), values beyond 2^53.
  auto counts = [](const QString& v) {
    return QStringLiteral("count(%1), count_if(%1 <> trunc(%1) OR isnan(%1)), count_if(abs(%1) >= 9007199254740992)")
        .arg(v);
  };
  QList<qint64> found;  // three counts per column
  if (doubles.size() >= WIDE_CHECK_COLUMNS && table.row_count() * doubles.size() <= WIDE_CHECK_VALUES) {
    // Thousands of aggregates take the engine seconds to plan: the columns as rows of one list take three.
    QueryResult r = con.query(QStringLiteral("SELECT k, %1 FROM (SELECT unnest(range(%2)) AS k, unnest([%3]) AS v "
                                             "FROM %4) GROUP BY k")
                                  .arg(counts(QStringLiteral("v")))
                                  .arg(doubles.size())
                                  .arg(quoted.join(QStringLiteral(", ")), table.quoted_name()));
    auto f = result_to_frame(r);
    found = QList<qint64>(doubles.size() * 3, 0);
    for (qint64 i = 0; i < f->row_count(); ++i) {
      const qint64 k = f->iat(i, 0).toLongLong();
      for (int j = 0; j < 3; ++j) found[static_cast<int>(k) * 3 + j] = f->iat(i, j + 1).toLongLong();
    }
  } else {
    QStringList aggs;
    for (const QString& q : quoted) aggs << counts(q);
    QueryResult r =
        con.query(QStringLiteral("SELECT %1 FROM %2").arg(aggs.join(QStringLiteral(", ")), table.quoted_name()));
    auto f = result_to_frame(r);
    for (int i = 0; i < f->column_count(); ++i) found << f->iat(0, i).toLongLong();
  }
  for (int i = 0; i < doubles.size(); ++i) {
    auto at = [&](int k) { return found.value(i * 3 + k); };
    if ((at(0) > 0 && at(1) == 0) || at(2) > 0) unsure << doubles[i];
  }
  return unsure;
}

}  // namespace tavrixcore::engine::delimited
