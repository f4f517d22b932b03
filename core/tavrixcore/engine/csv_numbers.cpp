#include "tavrixcore/engine/csv_numbers.h"

#include <QRegularExpression>
#include <QThread>
#include <algorithm>

#include "tavrixcore/engine/csv_column_kinds.h"
#include "tavrixcore/engine/csv_scan_types.h"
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

QString mark_doubt_note(const QString& name, const QString& example, char mark, const QString& lines) {
  const QString at = lines.isEmpty() ? QString() : QStringLiteral(": ") + lines;
  return mark == ',' ? QStringLiteral(
                           "the column \"%1\" holds numbers such as \"%2\" whose comma could separate thousands; it "
                           "was read as a decimal comma%3")
                           .arg(name, example, at)
                     : QStringLiteral(
                           "the column \"%1\" holds numbers such as \"%2\" whose dot could separate thousands; it "
                           "was read as a decimal point%3")
                           .arg(name, example, at);
}

QString column_kind(const NumberPlan& plan, int c) {
  const QString type = plan.types.value(c);
  QString kind = type == QLatin1String("BIGINT")               ? QStringLiteral("integer")
                 : type == QLatin1String("DOUBLE")             ? QStringLiteral("float")
                 : type.startsWith(QLatin1String("DECIMAL"))   ? QStringLiteral("decimal")
                 : type == QLatin1String("DATE")               ? QStringLiteral("date")
                 : type.startsWith(QLatin1String("TIMESTAMP")) ? QStringLiteral("timestamp")
                 : type == QLatin1String("TIME")               ? QStringLiteral("time")
                 : type == QLatin1String("BOOLEAN")            ? QStringLiteral("boolean")
                                                               : QStringLiteral("text");
  if (kind == QLatin1String("text") && plan.decimal_comma.value(c)) kind = QStringLiteral("float");
  const QString grouped = plan.comma_groups.value(c);
  if (kind == QLatin1String("text") && plan.thousands.value(c))
    kind = grouped == QLatin1String("DOUBLE")             ? QStringLiteral("float")
           : grouped.startsWith(QLatin1String("DECIMAL")) ? QStringLiteral("decimal")
                                                          : QStringLiteral("integer");
  return kind;
}

QStringList nan_notes(const CsvDialect& d, const NumberPlan& plan, const QStringList& names,
                      const QHash<int, QStringList>& missing) {
  QStringList out;
  for (int c = 0; c < names.size() && c < plan.types.size(); ++c) {
    const ColumnValues* v = d.scanned_values(c);
    if (!v || column_kind(plan, c) != QLatin1String("float")) continue;
    // A spelling the column reads as missing is no NaN there.
    const QStringList read_missing = missing.value(c) + plan.marks_missing.value(c);
    const auto nan = [&](const QByteArray& w) {
      return NumberText::of(std::string_view(w)).is_number() &&
             !read_missing.contains(QString::fromUtf8(w), Qt::CaseInsensitive);
    };
    QStringList words;
    bool numbers_missing = false;  // a spelling of a number read as missing
    for (const QByteArray& w : v->missing_words) {
      if (nan(w)) words << QString::fromUtf8(w);
      numbers_missing |= !nan(w) && NumberText::of(std::string_view(w)).is_number();
    }
    if (words.isEmpty()) continue;
    const std::optional<KindOnRows> r = kind_on_rows(d, c, ColumnValues::MISSING_WORD);
    if (!r || r->count == 0) continue;
    // Where the scan keeps every such word's text, the NaNs' own spellings and lines; else their spellings, with their
    // lines where the scan counts them apart.
    QList<qint64> lines;
    qint64 count = -1;
    if (r->texts.size() < r->count) {
      if (const std::optional<std::array<KindOnRows, 2>> split = missing_words_on_rows(d, c);
          split && !numbers_missing) {
        if ((*split)[1].count == 0) continue;
        lines = (*split)[1].lines;
        count = (*split)[1].count;
      }
    } else {
      words.clear();
      for (qsizetype j = 0; j < r->texts.size(); ++j) {
        if (!nan(r->texts[j])) continue;
        lines << r->lines.value(j);
        if (const QString w = QString::fromUtf8(r->texts[j]); !words.contains(w)) words << w;
      }
      if (lines.isEmpty()) continue;
    }
    out << QStringLiteral("the number column \"%1\" holds %2 for not a number, read as NaN%3")
               .arg(names[c], missing_words_named(words),
                    lines.isEmpty() ? QString() : QStringLiteral(": ") + lines_text(lines, count));
  }
  return out;
}

QString comma_doubt_note(const QString& name, const QString& example, const QString& lines) {
  return QStringLiteral(
             "the column \"%1\" holds numbers such as \"%2\" whose comma could be a decimal comma; it was read as a "
             "comma between thousands%3")
      .arg(name, example, lines.isEmpty() ? QString() : QStringLiteral(": ") + lines);
}

QString leading_zero_note(const QString& name, const QString& example, const QString& lines) {
  return QStringLiteral(
             "the column \"%1\" holds whole numbers written with a leading zero (\"%2\") and was kept as text, as "
             "written%3")
      .arg(name, example.left(40), lines.isEmpty() ? QString() : QStringLiteral(": ") + lines);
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

namespace {

QList<qint64> row_list(const QString& text) {
  QList<qint64> out;
  for (const QString& r : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << r.toLongLong();
  return out;
}

// The aggregate listing the first rows (`o`) where `where` holds, each with its line ends (`ends`), as "o << 32 | ends"
// joined with commas.
QString rows_with_line_ends(const QString& where, const QString& ends) {
  return QStringLiteral(
             "array_to_string(min(CASE WHEN %1 AND o < 2147483648 THEN o * 4294967296 + %2 END, 100000), ',')")
      .arg(where, ends);
}

// The rows listed by rows_with_line_ends, of `count` in all: the smallest listed are all those up to the last.
void place_line_ends(RowPlaces& places, const QString& listed_text, qint64 count) {
  const QList<qint64> listed = row_list(listed_text);
  for (const qint64 r : listed) places.line_ends[r >> 32] += r & 0xFFFFFFFF;
  if (listed.size() < count) places.placed_to = listed.isEmpty() ? 0 : listed.last() >> 32;
}

// The lines of the first rows named, of `total`, where every one of them is placed; "" else.
QString rows_text(const std::optional<RowPlaces>& places, const QList<qint64>& rows, qint64 total) {
  if (!places || rows.isEmpty()) return QString();
  const QList<qint64> at = lines_of_rows(*places, rows);
  return at.size() == rows.size() ? lines_text(at, total) : QString();
}

}  // namespace

void type_by_rule(DbConnection& con, const QString& from, NumberPlan& plan, int c, const QString& name, char mark,
                  std::optional<RowPlaces> places, const QString& row_column) {
  const NumberTally t = tally_column(con, from, name, mark);
  // The values that keep the column as text, named with their lines: numbers beyond a float's range, or whole numbers
  // beyond 64 bits.
  using Column = NumberTally::Column;
  const NumberText::Kind named =
      t.column() == Column::WIDE_INTEGER ? NumberText::Kind::WIDE_WHOLE : NumberText::Kind::BEYOND;
  if ((t.column() != Column::BEYOND && t.column() != Column::WIDE_INTEGER) || !places || row_column.isEmpty()) {
    type_by_tally(
        plan, c, name, t, [&] { return first_of_kind(con, from, name, mark, NumberText::Kind::BEYOND); }, mark);
    return;
  }
  // The first of them and the rows of the first ten, with the rows before them whose values hold line ends, in one
  // read.
  const QString q = quote_identifier(name);
  const QString ends = places->line_ends_sql.isEmpty() ? QStringLiteral("0") : places->line_ends_sql;
  QueryResult r = con.query(
      QStringLiteral("SELECT first(v ORDER BY o) FILTER (WHERE n = %1), array_to_string(min(o, 10) FILTER (WHERE n = "
                     "%1), ','), %2, count_if(e > 0) FROM (SELECT trim(%3) AS v, %4 AS o, %5 AS n, %6 AS e FROM (%7))")
          .arg(static_cast<int>(named))
          .arg(rows_with_line_ends(QStringLiteral("e > 0"), QStringLiteral("e")), q, quote_identifier(row_column),
               number_kind_expr(q, mark), ends, from));
  auto f = result_to_frame(r);
  const QString first = f->row_count() > 0 ? f->value_text(0, 0) : QString();
  if (f->row_count() > 0) place_line_ends(*places, f->value_text(0, 2), f->iat(0, 3).toLongLong());
  const QString lines =
      f->row_count() > 0 ? rows_text(places, row_list(f->value_text(0, 1)), t.count(named)) : QString();
  type_by_tally(
      plan, c, name, t, [&] { return first; }, mark, lines);
}

void type_by_tally(NumberPlan& plan, int c, const QString& name, const NumberTally& t,
                   const std::function<QString()>& first_beyond, char mark, const QString& kept_lines) {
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
      if (!kept_lines.isEmpty()) plan.too_big_lines.insert(name, kept_lines);
      return;
    case Column::LONG:
      plan.to_text(c, name, plan.long_digits);
      return;
    case Column::BEYOND:
      plan.to_text(c, name, unnamed);
      plan.beyond_float << QStringLiteral(
                               "the column \"%1\" holds numbers beyond the range of a float (\"%2\") and was kept as "
                               "text%3")
                               .arg(name, first_beyond().left(40),
                                    kept_lines.isEmpty() ? QString() : QStringLiteral(": ") + kept_lines);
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

void type_undescribed(DbConnection& con, const QString& text_read, const QStringList& names, NumberPlan& plan,
                      const QList<int>& rule_columns, const QList<int>& mark_columns, std::optional<RowPlaces> places,
                      const QString& row_column) {
  QList<int> asked;
  QStringList items;
  for (const QList<int>* columns : {&rule_columns, &mark_columns})
    for (const int c : *columns) {
      if (asked.contains(c) || c < 0 || c >= names.size() || c >= plan.types.size()) continue;
      items << QStringLiteral("{'k': %1, 'v': %2, 'm': '%3'}")
                   .arg(asked.size())
                   .arg(quote_identifier(names[c]),
                        columns == &rule_columns ? QStringLiteral(".") : QStringLiteral(","));
      asked << c;
    }
  if (asked.isEmpty()) return;
  if (row_column.isEmpty()) places.reset();
  // The rows whose values hold line ends, with how many, as one more item (past the columns): the lines of the rows
  // the notes name count them.
  const int spans = static_cast<int>(asked.size());
  const QString row = places ? quote_identifier(row_column) : QStringLiteral("0");
  if (places && !places->line_ends_sql.isEmpty())
    items << QStringLiteral("{'k': %1, 'v': CAST(nullif(%2, 0) AS VARCHAR), 'm': '.'}")
                 .arg(spans)
                 .arg(places->line_ends_sql);
  const QString dotted = QStringLiteral("regexp_full_match(v, '%1')").arg(THOUSANDS_NUMBER);
  const QString leading_zero = QStringLiteral("regexp_full_match(v, '[+-]?0[0-9]+')");
  const QString counts =
      QStringLiteral(
          "SELECT k, n, count(*), max(w // 10000), max(w % 10000), count_if(contains(v, ',')), count_if(%1), "
          "first(v) FILTER (WHERE %1 AND NOT ends_with(v, '.000')), first(v) FILTER (WHERE %1), "
          "first(v) FILTER (WHERE n = %2), first(v) FILTER (WHERE n = 0), first(v) FILTER (WHERE %5), "
          "array_to_string(min(o, 10), ','), "
          "%7, coalesce(array_to_string(min(o, 10) FILTER (WHERE %5), ','), ''), count_if(%5), "
          "coalesce(array_to_string(min(o, 10) FILTER (WHERE %1), ','), '') "
          "FROM (SELECT s.k AS k, trim(s.v) AS v, o, "
          "tvx_number_kind(s.v, s.m) AS n, "
          "tvx_number_width(s.v, s.m) AS w FROM (SELECT unnest([%3]) AS s, %6 AS o FROM (%4)) WHERE s.v IS NOT NULL) "
          "GROUP BY k, n")
          .arg(dotted)
          .arg(static_cast<int>(NumberText::Kind::BEYOND))
          .arg(items.join(QStringLiteral(", ")), text_read, leading_zero)
          .arg(row, rows_with_line_ends(QStringLiteral("k = %1").arg(spans), QStringLiteral("TRY_CAST(v AS BIGINT)")));
  std::shared_ptr<const DataFrame> f;
  try {
    QueryResult r = con.query(counts);
    f = result_to_frame(r);
  } catch (const Error&) {
    // Rows the read cannot take as they stand: the columns stay text, as written, and the load's own read meets them.
    if (QThread::currentThread()->isInterruptionRequested()) throw;
    return;
  }
  struct Seen {
    NumberTally tally;
    qint64 commas = 0, dotted = 0;
    QString dots, dots_000, beyond, text, leading_zero;
    QList<qint64> beyond_rows, wide_rows, text_rows;  // the first of them
    // Whole numbers written with a leading zero, and the first rows of those and of the dotted ones.
    qint64 zeros = 0;
    QList<qint64> zero_rows, dotted_rows;
  };
  // The first rows of two lists, merged.
  const auto first_rows = [](QList<qint64>& rows, const QList<qint64>& more) {
    rows += more;
    std::sort(rows.begin(), rows.end());
    if (rows.size() > 10) rows.resize(10);
  };
  QList<Seen> seen(asked.size());
  for (qint64 i = 0; i < f->row_count(); ++i) {
    const int k = static_cast<int>(f->iat(i, 0).toLongLong());
    const int n = static_cast<int>(f->iat(i, 1).toLongLong());
    if (k == spans && places) {
      place_line_ends(*places, f->value_text(i, 13), f->iat(i, 2).toLongLong());
      continue;
    }
    if (k < 0 || k >= seen.size() || n < 0 || n > static_cast<int>(NumberText::Kind::SPECIAL)) continue;
    Seen& s = seen[k];
    s.tally.add(static_cast<NumberText::Kind>(n), static_cast<int>(f->iat(i, 3).toLongLong()),
                static_cast<int>(f->iat(i, 4).toLongLong()), f->iat(i, 2).toLongLong());
    s.commas += f->iat(i, 5).toLongLong();
    s.dotted += f->iat(i, 6).toLongLong();
    if (s.dots.isEmpty()) s.dots = f->value_text(i, 7);
    if (s.dots_000.isEmpty()) s.dots_000 = f->value_text(i, 8);
    if (s.beyond.isEmpty()) s.beyond = f->value_text(i, 9);
    if (s.text.isEmpty()) s.text = f->value_text(i, 10);
    if (s.leading_zero.isEmpty()) s.leading_zero = f->value_text(i, 11);
    if (n == static_cast<int>(NumberText::Kind::BEYOND)) s.beyond_rows = row_list(f->value_text(i, 12));
    if (n == static_cast<int>(NumberText::Kind::WIDE_WHOLE)) s.wide_rows = row_list(f->value_text(i, 12));
    if (n == static_cast<int>(NumberText::Kind::TEXT)) s.text_rows = row_list(f->value_text(i, 12));
    first_rows(s.zero_rows, row_list(f->value_text(i, 14)));
    s.zeros += f->iat(i, 15).toLongLong();
    first_rows(s.dotted_rows, row_list(f->value_text(i, 16)));
  }
  const auto lines = [&](const QList<qint64>& rows, qint64 total) { return rows_text(places, rows, total); };
  using Column = NumberTally::Column;
  // The lines of the values that keep a column as text: whole numbers beyond 64 bits, or numbers beyond a float's
  // range.
  const auto kept_lines = [&](const Seen& s) {
    return s.tally.column() == Column::WIDE_INTEGER ? lines(s.wide_rows, s.tally.count(NumberText::Kind::WIDE_WHOLE))
                                                    : lines(s.beyond_rows, s.tally.count(NumberText::Kind::BEYOND));
  };
  for (int i = 0; i < asked.size(); ++i) {
    const int c = asked[i];
    const Seen& s = seen[i];
    const Column kind = s.tally.column();
    if (rule_columns.contains(c)) {
      // Numbers the sniffer left as text ("+0012.5", leading zeros before a point): floats or exact decimals where
      // every value is a number and one has a point or an exponent; whole numbers where none has a leading zero
      // ("+5"), else codes, said; numbers no type holds as written are text, said.
      if (kind == Column::INTEGER && s.leading_zero.isEmpty()) {
        plan.types[c] = QStringLiteral("BIGINT");
      } else if (kind == Column::INTEGER) {
        plan.marks_notes << leading_zero_note(names[c], s.leading_zero, lines(s.zero_rows, s.zeros));
      } else if (kind == Column::FLOAT) {
        plan.types[c] = QStringLiteral("DOUBLE");
        plan.float_text[c] = true;
      } else if (kind == Column::DECIMAL) {
        plan.types[c] = s.tally.decimal_sql();
      } else if (held_by_no_type(kind)) {
        type_by_tally(
            plan, c, names[c], s.tally, [&] { return s.beyond; }, '.', kept_lines(s));
      }
      // A few texts among numbers of any kind keep the column as text, named.
      const qint64 texts = s.tally.count(NumberText::Kind::TEXT);
      if (few_texts_among(s.tally.values() - texts, texts))
        plan.marks_notes << kept_as_text_note(names[c], QStringLiteral("number"), {s.text}, lines(s.text_rows, texts));
    } else if (plan.types[c] == QLatin1String("VARCHAR")) {
      if (s.commas == 0 || kind == Column::TEXT || kind == Column::EMPTY) continue;
      if (kind == Column::FLOAT || kind == Column::DECIMAL) {
        if (kind == Column::DECIMAL) plan.types[c] = s.tally.decimal_sql();
        plan.decimal_comma[c] = true;
        plan.decimal_comma_names << names[c];
      } else {
        type_by_tally(
            plan, c, names[c], s.tally, [&] { return s.beyond; }, ',', kept_lines(s));
      }
    }
  }
  // Decimal commas anywhere in the file make it a decimal-comma file, whose dots between three digits separate
  // thousands.
  const bool comma_file = plan.decimal_comma.contains(true);
  for (int i = 0; i < asked.size(); ++i) {
    const int c = asked[i];
    const Seen& s = seen[i];
    if (!rule_columns.contains(c) && plan.types[c] == QLatin1String("DOUBLE") && !plan.decimal_comma[c] &&
        s.dotted > 0 && s.tally.column() == Column::INTEGER) {
      // Whole numbers, some with a dot between groups of three digits: thousands where the file writes its
      // decimals with a comma; elsewhere the reading stays a guess, and is said.
      if (comma_file) {
        plan.types[c] = QStringLiteral("VARCHAR");
        plan.thousands[c] = true;
        plan.thousands_names << names[c];
      } else {
        plan.thousands_doubt << mark_doubt_note(names[c], s.dots.isEmpty() ? s.dots_000 : s.dots, '.',
                                                lines(s.dotted_rows, s.dotted));
      }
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
