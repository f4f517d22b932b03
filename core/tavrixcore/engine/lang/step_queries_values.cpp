/*
 * Builds the SQL behind three column edits: a change of type, the replacement of one value by
 * another, and the treatment of missing values. Each public method works out one expression per
 * affected column, puts it in a select list where the other columns pass through by name, and
 * wraps that list with keep_rows. Type changes and some fills first run probe queries, so the SQL
 * they produce depends on the data in the table at compile time. Replacement and custom fills bind
 * the caller's numbers, texts and dates through one SqlParams, and the same object must finish the
 * statement that uses its placeholders. Input that cannot be handled ends the step through bad,
 * and lost precision is reported in the notes of the result.
 */
#include "tavrixcore/engine/lang/step_queries.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/aggregation.h"
#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/exact_number.h"
#include "tavrixcore/engine/lang/sql_forms.h"
#include "tavrixcore/engine/lang/sql_text.h"
#include "tavrixcore/engine/lang/step_queries_parts.h"
#include "tavrixcore/engine/lang/time_frequency.h"
#include "tavrixcore/frame/timestamp.h"

// Step compilers that change a column's values or type: conversions, replaced values, missing values.

namespace tavrixcore::engine::lang {

using namespace step_parts;

// Picks one format for the whole column, never one per value. Candidates are tried in order, the
// ISO form first, and the first that reads every non-empty value wins. Blank texts become null
// through the CASE without an ELSE. The last statement has no return after it, so the code relies
// on bad not returning.
QString StepQueries::datetime_from_text(const StepTable& in, const QString& column, const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  const QString x = value_sql(c);
  QStringList candidates = {DateTimeText::sql_iso(x)};
  for (int g = 0; g < DateTimeText::group_count(); ++g) candidates << DateTimeText::sql_group(x, g);
  // one pass: for each format, whether some non-empty value fails it
  QStringList checks;
  // bool_or is true as soon as one value fails the format. The cast to VARCHAR lets the result be
  // compared as the text "true" or "false" below.
  for (const auto& cand : candidates) checks << QStringLiteral("CAST(bool_or(%1 IS NULL) AS VARCHAR)").arg(cand);
  const QString where = QStringLiteral("%1 IS NOT NULL AND trim(%1) <> ''").arg(x);
  const auto rows =
      probe({QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(checks.join(", "), qid(in.name), where), {}});
  const QStringList fails = rows.value(0);
  // A null check means that there was no non-empty value to test, as bool_or over zero rows is
  // null. The first candidate is then taken, so a column of blanks converts to all nulls instead
  // of failing.
  for (int i = 0; i < candidates.size(); ++i)
    if (fails.value(i).isNull() || fails.value(i) == "false")
      return QStringLiteral("CASE WHEN trim(%1) <> '' THEN %2 END").arg(x, candidates[i]);
  // No single format fitted, so look for the first value, in row order, that sql_any cannot read.
  // If there is none, the message shows "?" instead of a value.
  const QString first_bad =
      probe_one(probe, {QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 IS NULL ORDER BY %5 LIMIT 1")
                            .arg(x, qid(in.name), where, DateTimeText::sql_any(x), POS),
                        {}});
  bad(QStringLiteral("Value '%1' in column '%2' is not a Date Time")
          .arg(first_bad.isNull() ? QStringLiteral("?") : first_bad, column));
}

namespace {

// A column as "Decimal": an exact decimal stays one; a text whose numbers need more digits than a double keeps
// (more than 15) becomes the exact DECIMAL that holds them all; anything else becomes doubles, with a note where
// values lose digits (integers past 2^53, texts past 38 digits).
QString to_decimal_sql(const StepTable& in, const ColumnMeta& c, const ProbeFn& probe, QStringList& notes) {
  const LangType from = c.lang_type();
  const QString x = value_sql(c);
  // An exact_scale of zero or more marks an exact decimal column here, and a negative one marks
  // every other type.
  if (c.exact_scale() >= 0) return qid(c.name);
  if (from == LangType::Integer) {
    // The cast to HUGEINT comes before abs because the smallest BIGINT has no positive counterpart
    // in BIGINT and would overflow. 2^53 itself is not counted, as a double holds it exactly.
    const QString past = probe_one(
        probe,
        {QStringLiteral("SELECT CAST(count(*) AS VARCHAR) FROM %1 WHERE abs(CAST(%2 AS HUGEINT)) > 9007199254740992")
             .arg(qid(in.name), x),
         {}});
    if (past.toLongLong() > 0)
      notes << QStringLiteral(
                   "Column '%1' became doubles: %2 of its integers are past 2^53 and keep only about 16 significant "
                   "digits.")
                   .arg(c.name, past);
  }
  if (is_numeric(from) || from == LangType::Boolean) return QStringLiteral("CAST(%1 AS DOUBLE)").arg(x);
  // An empty result means that there is no conversion from this type. change_column_type turns it
  // into an error.
  if (from != LangType::Text) return {};
  const QString doubles = QStringLiteral("TRY_CAST(trim(%1) AS DOUBLE)").arg(x);
  // the widest whole part and fraction among the plain decimals ("-12.30"), and whether every number is one
  const QString t = QStringLiteral("trim(%1)").arg(x);
  // Accepts forms such as "-12.30", "5." and ".5", but not "1e5", whose digits cannot be counted
  // this simply.
  const QString plain = QStringLiteral("regexp_full_match(%1, '[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)')").arg(t);
  // Leading zeros are stripped before counting, so "007.50" has a whole part of 1 digit and "0.5"
  // one of 0. Zeros at the end of a fraction do count: "007.50" has a fraction of 2.
  const QString whole = QStringLiteral("length(ltrim(regexp_extract(%1, '^[+-]?([0-9]*)', 1), '0'))").arg(t);
  const QString frac = QStringLiteral("length(regexp_extract(%1, '[.]([0-9]*)$', 1))").arg(t);
  const QStringList r = probe_one_row(
      probe,
      {QStringLiteral("SELECT CAST(bool_and(%2) AS VARCHAR), CAST(max(CASE WHEN %2 THEN %3 END) AS VARCHAR), "
                      "CAST(max(CASE WHEN %2 THEN %4 END) AS VARCHAR) FROM %1 WHERE %5 IS NOT NULL AND trim(%5) <> ''")
           .arg(qid(in.name), plain, whole, frac, x),
       {}});
  // The two maxima may come from different rows, and the type must hold both. "12345678901234.5"
  // with "0.125" gives w = 14 and s = 3, hence DECIMAL(17,3). With no plain number in the column
  // both are null and read as 0.
  const int w = r.value(1).toInt(), s = r.value(2).toInt();
  // One value that is not a plain decimal, such as "1e5", makes bool_and false and sends the whole
  // column to doubles. A value that is no number at all becomes null in TRY_CAST and is reported
  // by the caller's check.
  if (r.value(0) == "true" && w + s > 15 && w + s <= kMaxDecimalWidth)
    return QStringLiteral("CASE WHEN trim(%1) <> '' THEN CAST(trim(%1) AS DECIMAL(%2,%3)) END")
        .arg(x)
        .arg(w + s)
        .arg(s);
  if (w + s > kMaxDecimalWidth)
    notes << QStringLiteral(
                 "Column '%1' became doubles: some of its numbers have more than the 38 digits an exact decimal "
                 "holds, and keep only about 16 significant digits.")
                 .arg(c.name);
  return doubles;
}

}  // namespace

// First chooses a conversion from the pair of types, then probes for a value that it turns into
// null, and only then builds the select list. The conversions may therefore return null for what
// they cannot read, as long as the probe runs before the result is used.
CompiledSql StepQueries::change_column_type(const StepTable& in, const QString& column, const QString& column_type,
                                            const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  const LangType from = c.lang_type();
  const QString x = value_sql(c);
  // A float's values with its NaN (value_sql reads NaN as missing, as the languages do).
  const QString with_nan = c.may_hold_nan() ? QStringLiteral("CAST(%1 AS DOUBLE)").arg(qid(c.name)) : x;
  // Stays empty when no branch below knows the pair of types, which is how the unsupported pairs
  // are found after the chain.
  QString conv;
  QStringList notes;
  // Set where the target type can represent NaN, so that the count of lost NaNs near the end is
  // skipped.
  bool holds_nan = false;
  if (column_type == "Text") {
    // NaN is the text nan, as infinities are inf
    conv = c.may_hold_nan() ? text_form_sql(with_nan, from) : column_text_sql(c);
    holds_nan = true;
  } else if (column_type == "Integer") {
    // Decimals are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2. The bound of 9.2e18 stays
    // just inside the BIGINT range of about 9.22e18. Larger values and infinities become null
    // instead of overflowing, and the probe below then reports them.
    if (from == LangType::Integer)
      conv = QStringLiteral("CAST(%1 AS BIGINT)").arg(x);
    else if (from == LangType::Decimal)
      conv = QStringLiteral("CASE WHEN isfinite(%1) AND abs(%1) < 9.2e18 THEN CAST(trunc(%1) AS BIGINT) END").arg(x);
    else if (from == LangType::Boolean)
      conv = QStringLiteral("CAST(%1 AS BIGINT)").arg(x);
    else if (from == LangType::Text)
      conv = strict_int_from_text_sql(x);
  } else if (column_type == "Decimal") {
    // A column that may hold NaN is already a float, so a cast to DOUBLE is enough and its NaNs
    // are kept. The other types go through to_decimal_sql, which may choose an exact type and add
    // notes.
    conv = c.may_hold_nan() ? with_nan : to_decimal_sql(in, c, probe, notes);
    holds_nan = true;
  } else if (column_type == "Date Time") {
    if (from == LangType::DateTime)
      conv = QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(x);
    else if (from == LangType::Text)
      conv = datetime_from_text(in, column, probe);
  } else if (column_type == "Boolean") {
    // Any number other than zero becomes true. Texts have to be recognised by bool_from_text_sql.
    if (from == LangType::Boolean)
      conv = x;
    else if (is_numeric(from))
      conv = QStringLiteral("(%1 <> 0)").arg(x);
    else if (from == LangType::Text)
      conv = bool_from_text_sql(x);
  } else {
    bad(QStringLiteral("Unknown column type '%1'").arg(column_type));
  }
  if (conv.isEmpty())
    bad(QStringLiteral("Column '%1' of type %2 cannot become %3").arg(column, to_string(from), column_type));
  // The first value that does not convert fails the step.
  // (an empty text is missing and becomes null)
  const QString failing = QStringLiteral("SELECT %1 FROM %2 WHERE NOT %3 AND (%4) IS NULL ORDER BY %5 LIMIT 1")
                              .arg(text_form_sql(x, from), qid(in.name), missing_sql(x, from), conv, POS);
  // Cells that were already missing are excluded, so a null from the conversion can only mean that
  // a present value did not fit. The ordering by position makes the reported value the first one
  // in the table.
  const auto rows = probe({failing, {}});
  if (!rows.isEmpty())
    bad(QStringLiteral("Value '%1' in column '%2' is not a%3 %4")
            .arg(rows.first().value(0), column, column_type == "Integer" ? "n" : "", column_type));
  if (!holds_nan && c.may_hold_nan()) {
    // The failing-value probe passed over the NaNs, because value_sql reads them as missing. They
    // are counted here from the raw column, so the loss is at least noted.
    const QString nans = probe_one(
        probe,
        {QStringLiteral("SELECT CAST(count(*) AS VARCHAR) FROM %1 WHERE isnan(%2)").arg(qid(in.name), with_nan), {}});
    if (nans.toLongLong() > 0)
      notes << QStringLiteral("Column '%1' held %2 NaN: they became missing values, as %3 holds no NaN.")
                   .arg(column, nans,
                        column_type == "Integer" ? QStringLiteral("an Integer") : QStringLiteral("a ") + column_type);
  }
  // Walking in.columns keeps the column order, and the converted expression takes the old name.
  QStringList list;
  for (const auto& k : in.columns)
    list << (k.name == column ? QStringLiteral("%1 AS %2").arg(conv, qid(k.name)) : qid(k.name));
  CompiledSql out{keep_rows(in, list), {}};
  out.notes = notes;
  return out;
}

namespace {

// A value as an exact decimal: a number's text, an integer, or a finite double's shortest text.
std::optional<ExactNumber> exact_of(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return exact_number(v.toString());
    case QMetaType::Bool:
      return exact_number(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    case QMetaType::Double: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      // The shortest text gives the digits a user would type: 0.1 yields "0.1", not the long
      // binary expansion that the double really holds.
      return exact_number(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    default:
      return std::nullopt;
  }
}

// The condition of update_values: the old value read in the column's type.
QString old_value_match(const ColumnMeta& c, const QString& column, const QVariant& old_value, SqlParams& params) {
  // Returns a condition that can be null for a null cell, so callers wrap it in coalesce(...,
  // false). The order of the branches matters: null and NaN are settled first, then text columns,
  // then exact decimals before the general numeric case.
  const LangType t = c.lang_type();
  const QString x = value_sql(c);
  QString match;
  const int old_type = old_value.typeId();
  const bool old_null = !old_value.isValid() || old_value.isNull();
  if (old_null) {
    // As value_sql reads NaN as missing, a null old value also matches the NaN cells of a float
    // column. An old value of NaN matches only those cells.
    match = QStringLiteral("%1 IS NULL").arg(x);
  } else if (old_type == QMetaType::Double && std::isnan(old_value.toDouble()) && t != LangType::Text) {
    // NaN is a value of its own: the cells holding it, not the missing ones
    match = c.is_float() ? QStringLiteral("isnan(CAST(%1 AS DOUBLE))").arg(qid(c.name)) : QStringLiteral("false");
  } else if (t == LangType::Text) {
    // A boolean is compared with a text column as "True" or "False", case included, so a cell
    // "true" does not match.
    QString text = old_value.toString();
    if (old_type == QMetaType::Bool) text = old_value.toBool() ? "True" : "False";
    if (old_type == QMetaType::Double)  // the number's text form, as the column shows it
      match = QStringLiteral("%1 = CAST(%2 AS VARCHAR)").arg(x, params.add(old_value, "DOUBLE"));
    else if (old_value.canConvert<Timestamp>() && old_type != QMetaType::QString)
      match = QStringLiteral("%1 = %2").arg(x, params.add(old_value.value<Timestamp>().to_string(), "VARCHAR"));
    else
      match = QStringLiteral("%1 = %2").arg(x, params.add(text, "VARCHAR"));
  } else if (c.exact_scale() >= 0 && old_type != QMetaType::Double) {
    // by its digits (the cell's text): near-equal values that one double holds apart
    const std::optional<ExactNumber> o = exact_of(old_value);
    if (!o) bad(QStringLiteral("Value '%1' is not a number for column '%2'").arg(old_value.toString(), column));
    // The placeholder gets the old value's own width and scale, so no digit is rounded away before
    // the comparison.
    match = QStringLiteral("%1 = %2").arg(
        qid(c.name), params.add(o->text, QStringLiteral("DECIMAL(%1,%2)").arg(o->width).arg(o->scale)));
  } else if (is_numeric(t) || t == LangType::Boolean) {
    // An exact decimal column also comes here when the old value is a double. The cell is then
    // cast to a double, so a cell 0.10 matches the double 0.1.
    QVariant v = old_value;
    if (old_type == QMetaType::QString) {
      bool ok = false;
      const double d = old_value.toString().trimmed().toDouble(&ok);
      if (!ok) bad(QStringLiteral("Value '%1' is not a number for column '%2'").arg(old_value.toString(), column));
      v = d;
    }
    // True and false become the integers 1 and 0, which also lets them take the BIGINT comparison
    // below.
    if (v.typeId() == QMetaType::Bool) v = QVariant::fromValue<qint64>(v.toBool() ? 1 : 0);
    const QString lhs = QStringLiteral("CAST(%1 AS DOUBLE)").arg(x);
    match = QStringLiteral("%1 = %2").arg(lhs, params.add(v.toDouble(), "DOUBLE"));
    // As doubles, 9007199254740992 and 9007199254740993 are the same number, and a search for one
    // would also replace the other.
    if (t == LangType::Integer && v.typeId() == QMetaType::LongLong)  // exact for large integers
      match = QStringLiteral("%1 = %2").arg(x, params.add(v, "BIGINT"));
  } else if (t == LangType::DateTime) {
    // Strings are kept out of the Timestamp conversion and go to DateTimeText::parse as written.
    QString text = old_value.canConvert<Timestamp>() && old_type != QMetaType::QString
                       ? old_value.value<Timestamp>().to_string()
                       : old_value.toString();
    const auto parsed = DateTimeText::parse(text);
    if (!parsed) bad(QStringLiteral("Value '%1' is not a Date Time for column '%2'").arg(text, column));
    match = QStringLiteral("%1 = %2").arg(x, params.add(*parsed, "TIMESTAMP"));
  } else {
    match = QStringLiteral("CAST(%1 AS VARCHAR) = %2").arg(x, params.add(old_value.toString(), "VARCHAR"));
  }
  return match;
}

// The new value of update_values in the column's type, or the column widened (`out`).
QString new_value_sql(const ColumnMeta& c, const QString& column, const QVariant& new_value, SqlParams& params,
                      LangType& out) {
  const LangType t = c.lang_type();
  const int new_type = new_value.typeId();
  const bool new_null = !new_value.isValid() || new_value.isNull();
  // The column keeps its type unless a branch below widens it. The caller must then convert the
  // unchanged cells to `out`, or the two arms of its CASE would differ in type.
  out = t;
  QString nv;
  if (new_null) {
    nv = "NULL";
  } else if (new_type == QMetaType::QString) {
    const QString s = new_value.toString();
    if (t == LangType::DateTime && DateTimeText::parse(s)) {
      nv = datetime_value(params, c, *DateTimeText::parse(s));
    } else if (t == LangType::Boolean && bool_text(s)) {
      nv = *bool_text(s) ? "true" : "false";
    } else {
      // Other texts make the column Text, even those that look like numbers: "5" put into an
      // Integer column turns the whole column into Text.
      out = LangType::Text;
      nv = params.add(s, "VARCHAR");
    }
  } else if (new_type == QMetaType::LongLong || new_type == QMetaType::Int || new_type == QMetaType::Double) {
    const double d = new_value.toDouble();
    // The limit of 9e15 lies just below 2^53 (about 9.007e15), so a double accepted here converts
    // to an integer without loss. 5.0 counts as integral; 5.5, NaN and the infinities do not.
    const bool integral =
        new_type != QMetaType::Double || (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9e15);
    if (t == LangType::Text) {
      nv = new_type == QMetaType::Double
               ? QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(d, "DOUBLE"))
               : QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(new_value.toLongLong(), "BIGINT"));
    } else if (t == LangType::Integer && integral) {
      // Each branch converts on its own: a conditional over a double and an integer would be a double.
      const qint64 whole = new_type == QMetaType::Double ? static_cast<qint64>(d) : new_value.toLongLong();
      nv = params.add(QVariant::fromValue<qint64>(whole), "BIGINT");
    } else if (t == LangType::Integer || t == LangType::Decimal || t == LangType::Boolean) {
      // An Integer column arrives here only with a number that is not integral, so 2.5 makes it
      // Decimal. A Boolean column becomes Integer for 3 and Decimal for 2.5.
      out = (t == LangType::Boolean && integral) ? LangType::Integer : LangType::Decimal;
      nv = out == LangType::Integer ? params.add(QVariant::fromValue<qint64>(qint64(d)), "BIGINT")
                                    : params.add(d, "DOUBLE");
    } else {
      // A number has no place in the remaining types, such as Date Time, so the column falls back
      // to Text.
      out = LangType::Text;
      nv = new_type == QMetaType::Double
               ? QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(d, "DOUBLE"))
               : QStringLiteral("CAST(%1 AS VARCHAR)").arg(params.add(new_value.toLongLong(), "BIGINT"));
    }
  } else if (new_type == QMetaType::Bool && t == LangType::Boolean) {
    nv = new_value.toBool() ? "true" : "false";
  } else {
    // A boolean is taken here only for a Boolean column, and a date-time only when it comes as
    // text.
    bad(QStringLiteral("Unsupported new value for column '%1'").arg(column));
  }
  return nv;
}

// update_values on an exact decimal column: a number, or a number's text, for the new value keeps the column exact,
// widened to hold its digits. None where the new value needs the generic path (a text, a null, NaN).
std::optional<CompiledSql> exact_update(const StepTable& in, const ColumnMeta& c, const QVariant& old_value,
                                        const QVariant& new_value) {
  const QString x = qid(c.name);
  // These parameters belong to this attempt alone. When it gives up with none, update_values
  // starts again with a fresh set and nothing stays bound from here.
  SqlParams params;
  const QString match = old_value_match(c, c.name, old_value, params);
  if (!new_value.isValid() || new_value.isNull()) return std::nullopt;
  const std::optional<ExactNumber> n = exact_of(new_value);
  if (!n) return std::nullopt;
  // Whole digits and fraction digits are widened separately. DECIMAL(10,2) with the new value
  // 1.2345 (width 5, scale 4) gives scale 4 and 8 whole digits, hence DECIMAL(12,4). Taking the
  // larger width alone would leave too little room for the whole part.
  const int scale = std::max(c.exact_scale(), n->scale);
  const int width = std::max(c.exact_width() - c.exact_scale(), n->width - n->scale) + scale;
  if (width > kMaxDecimalWidth) return std::nullopt;
  const QString type = QStringLiteral("DECIMAL(%1,%2)").arg(width).arg(scale);
  // Both arms are cast to the widened type, which holds the old cells and the new value without
  // rounding.
  const QString expr =
      QStringLiteral("CASE WHEN coalesce(%1, false) THEN CAST(%2 AS %3) ELSE CAST(%4 AS %3) END")
          .arg(match, params.add(n->text, QStringLiteral("DECIMAL(%1,%2)").arg(n->width).arg(n->scale)), type, x);
  QStringList list;
  for (const auto& k : in.columns)
    list << (k.name == c.name ? QStringLiteral("%1 AS %2").arg(expr, qid(k.name)) : qid(k.name));
  return params.finish(keep_rows(in, list));
}

}  // namespace

// Tries the exact path first for an exact decimal column and uses the generic one when that
// returns none. In the generic path new_value_sql decides the resulting type, so it must run
// before the expression for the kept cells is chosen.
CompiledSql StepQueries::update_values(const StepTable& in, const QString& column, const QVariant& old_value,
                                       const QVariant& new_value) {
  const ColumnMeta& c = need(in, column);
  if (c.exact_scale() >= 0)
    if (auto exact = exact_update(in, c, old_value, new_value)) return *exact;
  const LangType t = c.lang_type();
  const QString x = value_sql(c);
  SqlParams params;
  const QString match = old_value_match(c, column, old_value, params);
  LangType out = t;
  const QString nv = new_value_sql(c, column, new_value, params, out);
  QString keep;
  if (out == t)
    keep = qid(c.name);  // unchanged cells stay as they are (NaN included)
  else if (out == LangType::Text)
    keep = column_text_sql(c);
  else
    keep = QStringLiteral("CAST(%1 AS %2)").arg(x, lang_type_sql(out));
  // A null comparison counts as no match, so missing cells are left alone unless the old value
  // itself is null.
  const QString expr = QStringLiteral("CASE WHEN coalesce(%1, false) THEN %2 ELSE %3 END").arg(match, nv, keep);
  QStringList list;
  for (const auto& k : in.columns)
    list << (k.name == column ? QStringLiteral("%1 AS %2").arg(expr, qid(k.name)) : qid(k.name));
  return params.finish(keep_rows(in, list));
}

namespace {

// Missing values filled with the column's mean, minimum or maximum (`tech`).
CompiledSql fill_with_aggregate(const StepTable& in, const QString& tech, bool all,
                                const std::function<bool(const ColumnMeta&)>& listed, const ProbeFn& probe) {
  QStringList list, notes;
  const QString fn = tech == "average" ? "avg" : tech == "minimum" ? "min" : "max";
  for (const auto& c : in.columns) {
    const LangType t = c.lang_type();
    // When no columns were named, those that are not numeric pass through untouched. One that was
    // named explicitly is an error instead.
    if (!listed(c) || (all && !is_numeric(t))) {
      list << qid(c.name);
      continue;
    }
    if (!is_numeric(t)) bad(QStringLiteral("Column '%1' is not numeric; %2 needs numbers").arg(c.name, tech));
    const QString x = value_sql(c);
    // The aggregate skips nulls, and NaN too as value_sql reads it as missing. If the whole column
    // is missing the aggregate is null, and the cells stay missing.
    QString fill = QStringLiteral("(SELECT %1(%2) FROM %3)").arg(fn, x, qid(in.name));
    const int scale = c.exact_scale();
    if (scale >= 0 && tech == "average") {
      // An exact decimal column stays one: its exact mean, rounded to the column's scale. Where the sum might leave
      // 38 digits, the mean is a double's, read from its shortest text into the column's type (a mean the double
      // rounded beyond the column's values is their bound), and the note says so.
      const Aggregation::ReadOne read = [&](const QString& sql) { return probe_one(probe, {sql, {}}); };
      // The second probe, which looks at the sum itself, runs only when exact_sum_fits cannot
      // already rule out an overflow.
      const bool at_risk =
          !Aggregation::exact_sum_fits(read, qid(in.name), qid(c.name), c.exact_width(), scale, in.row_count) &&
          probe_one(probe, {QStringLiteral("SELECT CAST(%1 AS VARCHAR) FROM %2")
                                .arg(Aggregation::exact_sum_at_risk(x, scale), qid(in.name)),
                            {}}) == "true";
      if (!at_risk) {
        fill = Aggregation::exact_mean_sql(x, scale, c.sql_type, qid(in.name));
      } else {
        // The bounds guard the cast back to the column's type. If every cell is a number of 38
        // nines, the double mean prints as 1e+38, which has 39 digits and would not fit
        // DECIMAL(38,0), so the maximum is used.
        fill = QStringLiteral(
                   "(SELECT CASE WHEN __m >= CAST(__hi AS DOUBLE) THEN __hi WHEN __m <= CAST(__lo AS DOUBLE) THEN "
                   "__lo ELSE CAST(CAST(__m AS VARCHAR) AS %1) END FROM (SELECT avg(CAST(%2 AS DOUBLE)) AS __m, "
                   "min(%2) AS __lo, max(%2) AS __hi FROM %3))")
                   .arg(c.sql_type, x, qid(in.name));
        notes << QStringLiteral(
                     "The mean of '%1' could not be taken exactly (its sum could need more than 38 digits): the "
                     "missing values hold a double's mean (about 16 significant digits).")
                     .arg(c.name);
      }
    }
    QString filled = QStringLiteral("coalesce(%1, %2)").arg(x, fill);
    if (t == LangType::Integer && tech == "average") {
      // an integer column stays integer unless its mean has a fraction
      const QString mean =
          probe_one(probe, {QStringLiteral("SELECT CAST(avg(%1) AS VARCHAR) FROM %2").arg(x, qid(in.name)), {}});
      // The cells 1, null, 3 have the mean 2 and the column stays integer. The cells 1, null, 2
      // have the mean 1.5, so all of its cells become doubles. A null mean, from a column with no
      // values, also keeps the integer type.
      const double m = mean.toDouble();
      if (mean.isNull() || m == std::trunc(m))
        filled = QStringLiteral("coalesce(%1, CAST(%2 AS BIGINT))").arg(x, fill);
      else
        filled = QStringLiteral("coalesce(CAST(%1 AS DOUBLE), %2)").arg(x, fill);
    }
    list << QStringLiteral("%1 AS %2").arg(filled, qid(c.name));
  }
  CompiledSql out{keep_rows(in, list), {}};
  out.notes = notes;
  return out;
}

// Missing values filled with one value given as text, read in each column's type.
CompiledSql fill_with_custom(const StepTable& in, const QVariant& custom_value,
                             const std::function<bool(const ColumnMeta&)>& listed) {
  SqlParams params;
  QStringList list, notes;
  if (!custom_value.isValid() || custom_value.isNull())
    bad(QStringLiteral("Handle missing values: no custom value given"));
  // One text serves every listed column and is parsed anew for each. If it does not fit one of
  // them the whole step fails, even when no columns were named.
  const QString text = custom_value.toString();
  for (const auto& c : in.columns) {
    if (!listed(c)) {
      list << qid(c.name);
      continue;
    }
    const LangType t = c.lang_type();
    QString v;
    bool ok = true;
    const QString x = value_sql(c);
    if (c.exact_scale() >= 0) {
      // an exact decimal column stays one, widened to hold the value's digits
      const std::optional<ExactNumber> n = exact_number(text);
      // Widens whole and fraction digits separately, as exact_update does. The zeros for an
      // unreadable number are never used, because the next test requires n.
      const int scale = n ? std::max(c.exact_scale(), n->scale) : 0;
      const int width = n ? std::max(c.exact_width() - c.exact_scale(), n->width - n->scale) + scale : 0;
      if (n && width <= kMaxDecimalWidth) {
        const QString type = QStringLiteral("DECIMAL(%1,%2)").arg(width).arg(scale);
        v = QStringLiteral("CAST(%1 AS %2)").arg(params.add(n->text, type), type);
        list << QStringLiteral("CASE WHEN %1 THEN %2 ELSE CAST(%3 AS %4) END AS %3")
                    .arg(missing_sql(x, t), v, qid(c.name), type);
        // The column is finished. Without this the generic code below would add it to the list a
        // second time.
        continue;
      }
      if (n)
        notes << QStringLiteral(
                     "Column '%1' became doubles: its values and '%2' need more than the 38 digits an exact decimal "
                     "holds, and keep only about 16 significant digits.")
                     .arg(c.name, text.trimmed());
    }
    if (t == LangType::Integer) {
      // Only whole numbers pass: "2.5" is refused for an Integer column, which is not widened to
      // hold it.
      const qint64 i = text.trimmed().toLongLong(&ok);
      if (ok) v = params.add(QVariant::fromValue<qint64>(i), "BIGINT");
    } else if (t == LangType::Decimal) {
      const double d = text.trimmed().toDouble(&ok);
      if (ok) v = params.add(d, "DOUBLE");
    } else if (t == LangType::Boolean) {
      const auto b = bool_text(text);
      ok = b.has_value();
      if (ok) v = *b ? "true" : "false";
    } else if (t == LangType::DateTime) {
      const auto ts = DateTimeText::parse(text);
      ok = ts.has_value();
      if (ok) v = datetime_value(params, c, *ts);
    } else if (t == LangType::Text) {
      // The text is used as given, with its outer spaces, unlike the numbers above, which are
      // trimmed.
      v = params.add(text, "VARCHAR");
    } else {
      ok = false;
    }
    if (!ok) {
      bad(QStringLiteral("Value '%1' does not fit column '%2' (%3)").arg(text, c.name, to_string(t)));
    }
    // Present cells come from the raw column rather than value_sql. The test for missing decides
    // which cells are replaced, so empty texts are filled as well as nulls.
    list
        << QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END AS %4").arg(missing_sql(x, t), v, qid(c.name), qid(c.name));
  }
  CompiledSql out = params.finish(keep_rows(in, list));
  out.notes = notes;
  return out;
}

}  // namespace

// Normalises the technique, then hands over to the branch for it. An empty column list means every
// column, and the fills treat that case differently: the aggregates skip columns that are not
// numeric, while a custom value must fit them all.
CompiledSql StepQueries::handle_missing(const StepTable& in, const QString& technique, const QStringList& columns,
                                        const QVariant& custom_value, const ProbeFn& probe) {
  const QString tech = technique.trimmed().toLower();
  // The results are dropped; the call checks the names early. A wrong name would otherwise match
  // no column in `listed` and be ignored silently.
  for (const auto& name : columns) need(in, name);
  const bool all = columns.isEmpty();
  auto listed = [&](const ColumnMeta& c) { return all || columns.contains(c.name); };
  if (tech == "delete") {
    // A row goes as soon as one listed column is missing in it: with A and B listed, A = 1 and B =
    // null is enough. This is the only technique that removes rows, so its result alone passes
    // through renumbered.
    QStringList any;
    for (const auto& c : in.columns)
      if (listed(c)) any << missing_sql(value_sql(c), c.lang_type());
    return renumbered({keep_rows(in, quoted_columns(in), QStringLiteral("NOT (%1)").arg(any.join(" OR "))), {}});
  }
  if (tech == "polynomial")
    throw NotSupportedError(QStringLiteral("Polynomial interpolation of missing values runs on a Cloud Worker"));
  if (tech == "average" || tech == "minimum" || tech == "maximum")
    return fill_with_aggregate(in, tech, all, listed, probe);
  if (tech == "custom") return fill_with_custom(in, custom_value, listed);
  bad(QStringLiteral("Unknown technique '%1' for missing values").arg(technique));
}

}  // namespace tavrixcore::engine::lang
