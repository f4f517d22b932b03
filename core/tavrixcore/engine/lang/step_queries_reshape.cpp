#include "tavrixcore/engine/lang/step_queries.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/aggregation.h"
#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/sql_forms.h"
#include "tavrixcore/engine/lang/sql_text.h"
#include "tavrixcore/engine/lang/step_queries_parts.h"
#include "tavrixcore/engine/lang/time_frequency.h"
#include "tavrixcore/frame/timestamp.h"

// Step compilers that reshape the table: split columns, group by, time sample, codes, join.

namespace tavrixcore::engine::lang {

using namespace step_parts;

CompiledSql StepQueries::split_column(const StepTable& in, const QString& column, const QString& split_using,
                                      int number_of_splits, const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  if (number_of_splits < -1) bad(QStringLiteral("Split: the number of splits must be -1 or more"));
  SqlParams params;
  const QString text = column_text_sql(c);
  QString parts;
  if (split_using.isEmpty()) {
    const QString stripped = QStringLiteral("regexp_replace(%1, '^\\s+|\\s+$', '', 'g')").arg(text);
    parts =
        QStringLiteral("CASE WHEN %1 = '' THEN []::VARCHAR[] ELSE regexp_split_to_array(%1, '\\s+') END").arg(stripped);
    if (number_of_splits >= 0)  // the last part keeps the rest of the text from where splitting stopped
      parts = QStringLiteral(
                  "CASE WHEN len(%1) > %2 THEN list_concat(%1[1:%3], [regexp_replace(%4, '^(\\s*\\S+\\s+){%3}', '')]) "
                  "ELSE %1 END")
                  .arg(parts)
                  .arg(number_of_splits + 1)
                  .arg(number_of_splits)
                  .arg(stripped);
  } else {
    const QString sep = params.add(split_using, "VARCHAR");
    parts = QStringLiteral("string_split(%1, %2)").arg(text, sep);
    if (number_of_splits >= 0)
      parts = QStringLiteral(
                  "CASE WHEN len(%1) > %2 THEN list_concat(%1[1:%3], [array_to_string(%1[%2:], %4)]) ELSE %1 END")
                  .arg(parts)
                  .arg(number_of_splits + 1)
                  .arg(number_of_splits)
                  .arg(sep);
  }
  if (number_of_splits == 0) parts = QStringLiteral("CASE WHEN %1 IS NOT NULL THEN [%1] END").arg(text);
  const CompiledSql count_q = params.finish(
      QStringLiteral("SELECT CAST(coalesce(max(len(%1)), 0) AS VARCHAR) FROM %2").arg(parts, qid(in.name)));
  const qint64 count = probe_one(probe, count_q).toLongLong();
  if (count > MAX_NEW_COLUMNS)
    bad(QStringLiteral("Splitting column '%1' gives %2 parts; at most %3 are allowed")
            .arg(column)
            .arg(count)
            .arg(MAX_NEW_COLUMNS));
  NameSet taken = names_of(in);
  QStringList list = quoted_columns(in);
  for (qint64 i = 0; i < count; ++i)
    list << QStringLiteral("(%1)[%2] AS %3")
                .arg(parts)
                .arg(i + 1)
                .arg(qid(unique_name(column + "_" + QString::number(i), taken)));
  return params.finish(keep_rows(in, list));
}

namespace {

// One aggregated output column of a group by: the aggregation, the value it reads, its name and type.
struct GroupOut {
  QString code, val, name;
  LangType type;
  int exact_scale = -1;                  // an exact decimal's sum or mean: its scale
  int exact_width = 0;                   // and its width
  QString column;                        // the column it reads, quoted
  bool huge = false;                     // an integer sum past 64 bits: exact in DECIMAL(38,0)
  bool exact_source = false;             // it reads an exact decimal column
  LangType source_type = LangType::Any;  // the type of the column it reads
};

Aggregation::ReadOne read_one(const ProbeFn& probe) {
  return [probe](const QString& sql) { return probe_one(probe, {sql, {}}); };
}

// The exact sums of `check` that a grouped scan of comparisons alone settles, taken out of it: a group holding
// enough values of some magnitude sums past the bound of Aggregation::exact_sum_at_risk (the sum is then taken in
// doubles, its name added to `widened`), and where every group's count times its largest magnitude stays below the
// bound, no sum reaches it. Each side keeps a margin (a ten-thousandth of the bound, a thousandth) for the doubles
// the bound is read in.
void settle_by_magnitudes(QList<GroupOut>& outs, QSet<int>& check, QStringList& widened, const QString& staged,
                          const QString& partition, const ProbeFn& probe) {
  if (check.isEmpty()) return;
  QList<int> at(check.begin(), check.end());
  std::sort(at.begin(), at.end());
  QStringList aggs, flags;
  for (int i : at) {
    const QString v = outs[i].val;
    const int s = outs[i].exact_scale;
    QStringList past;
    // at least ceil(9.991 * 10^k) values of 10^(37 - s - k) or more
    static const qint64 counts[] = {10, 100, 1000, 9991, 99910, 999100, 9991000};
    for (int k = 0; k < 7 && 37 - s - k >= 0; ++k) {
      aggs << QStringLiteral("count(*) FILTER (WHERE abs(%1) >= CAST('1%2' AS DECIMAL(38,%3))) AS __m%4_%5")
                  .arg(v, QString(37 - s - k, QLatin1Char('0')))
                  .arg(s)
                  .arg(i)
                  .arg(k);
      past << QStringLiteral("__m%1_%2 >= %3").arg(i).arg(k).arg(counts[k]);
    }
    aggs << QStringLiteral("CAST(count(%1) AS DOUBLE) * CAST(max(abs(%1)) AS DOUBLE) AS __b%2").arg(v).arg(i);
    flags << QStringLiteral("CAST(coalesce(bool_or(%1), false) AS VARCHAR)")
                 .arg(past.isEmpty() ? QStringLiteral("false") : past.join(QStringLiteral(" OR ")))
          << QStringLiteral("CAST(coalesce(bool_and(coalesce(__b%1 < 9.98e%2, true)), true) AS VARCHAR)")
                 .arg(i)
                 .arg(37 - s);
  }
  const QStringList got = probe_one_row(probe, {QStringLiteral("SELECT %1 FROM (SELECT %2 FROM (%3) GROUP BY %4)")
                                                    .arg(flags.join(", "), aggs.join(", "), staged, partition),
                                                {}});
  for (int k = 0; k < at.size(); ++k) {
    GroupOut& o = outs[at[k]];
    if (got.value(2 * k) == "true") {
      o.exact_scale = -1;
      if (o.code == "sum") widened << o.name;
      check.remove(at[k]);
    } else if (got.value(2 * k + 1) == "true") {
      check.remove(at[k]);
    }
  }
}

// Integer sums and products stay BIGINT unless a group's result does not fit; then they become DOUBLE. Exact
// decimal sums and means stay exact unless a group's sum might leave 38 digits; then they are taken in doubles.
// Which exact sums might is known from their type or the engine's statistics of the column and the row count where
// it can be (no value read), else from comparisons of the values' magnitudes group by group (settle_by_magnitudes),
// and only where those leave it open, from the magnitudes summed group by group, in the one scan that also checks
// the integer sums (a group's bound is never above the whole table's, so no scan of the whole table first). Without a
// probe the types stay. Returns the names of the exact sums and means taken in doubles.
QStringList widen_overflowing(QList<GroupOut>& outs, const QString& staged, const QString& partition,
                              const StepTable& in, const ProbeFn& probe) {
  QStringList widened;
  if (!probe) return widened;
  QSet<int> group_check;  // exact sums their type and statistics do not clear
  for (int i = 0; i < outs.size(); ++i)
    if (outs[i].exact_scale >= 0 &&
        !Aggregation::exact_sum_fits(read_one(probe), qid(in.name), outs[i].column, outs[i].exact_width,
                                     outs[i].exact_scale, in.row_count))
      group_check.insert(i);
  settle_by_magnitudes(outs, group_check, widened, staged, partition, probe);
  QList<int> checked;
  QStringList check_aggs, check_flags;
  for (int i = 0; i < outs.size(); ++i) {
    if (group_check.contains(i)) {
      checked << i;
      check_aggs
          << QStringLiteral("%1 AS __c%2").arg(Aggregation::exact_sum_at_risk(outs[i].val, outs[i].exact_scale)).arg(i);
      check_flags << QStringLiteral("CAST(coalesce(bool_or(__c%1), false) AS VARCHAR)").arg(i);
      continue;
    }
    if (outs[i].exact_scale >= 0 || outs[i].type != LangType::Integer ||
        (outs[i].code != "sum" && outs[i].code != "prod"))
      continue;
    checked << i;
    const QString wide = outs[i].code == "sum"
                             ? Aggregation::wide_integer_sum_sql(outs[i].val)
                             : Aggregation::product_sql(QStringLiteral("CAST(%1 AS DOUBLE)").arg(outs[i].val));
    check_aggs << QStringLiteral("%1 AS __c%2").arg(wide).arg(i);
    check_flags << QStringLiteral("CAST(%1 AS VARCHAR)")
                       .arg(Aggregation::wide_sum_past_64_bits(QStringLiteral("__c%1").arg(i)));
  }
  if (checked.isEmpty()) return widened;
  const QStringList flags =
      probe_one_row(probe, {QStringLiteral("SELECT %1 FROM (SELECT %2 FROM (%3) GROUP BY %4)")
                                .arg(check_flags.join(", "), check_aggs.join(", "), staged, partition),
                            {}});
  for (int k = 0; k < checked.size(); ++k) {
    if (flags.value(k) != "true") continue;
    GroupOut& o = outs[checked[k]];
    if (o.exact_scale >= 0) {
      o.exact_scale = -1;
      if (o.code == "sum") widened << o.name;
    } else {
      o.type = LangType::Decimal;
      o.huge = o.code == "sum";  // int64 values sum below 10^38 in fewer than 10^19 rows
    }
  }
  return widened;
}

}  // namespace

CompiledSql StepQueries::group_by(const StepTable& in, const QStringList& keys,
                                  const QList<QPair<QString, QStringList>>& aggregations, const ProbeFn& probe) {
  if (keys.isEmpty()) bad(QStringLiteral("Group by: no column to group by"));
  if (aggregations.isEmpty()) bad(QStringLiteral("Group by: no aggregation given"));
  QStringList key_vals, not_null, src_cols;
  for (int i = 0; i < keys.size(); ++i) {
    const ColumnMeta& k = need(in, keys[i]);
    key_vals << QStringLiteral("__k%1").arg(i);
    src_cols << QStringLiteral("%1 AS __k%2").arg(value_sql(k)).arg(i);
    not_null << QStringLiteral("%1 IS NOT NULL").arg(value_sql(k));
  }
  const QString partition = key_vals.join(", ");
  QStringList outer, out_names;
  NameSet taken;
  for (int i = 0; i < keys.size(); ++i) {
    outer << QStringLiteral("__k%1 AS %2").arg(i).arg(qid(keys[i]));
    out_names << qid(keys[i]);
    taken.insert(keys[i]);
  }
  QList<GroupOut> outs;
  QHash<QString, QString> values_of;  // the outputs that hold values of a column
  QStringList stage2;                 // the mad deviations need the group mean first
  for (const auto& agg : aggregations) {
    const ColumnMeta& c = need(in, agg.first);
    if (agg.second.isEmpty()) bad(QStringLiteral("Group by: no aggregation for column '%1'").arg(agg.first));
    for (const QString& code : agg.second) {
      Aggregation::check(code, c.lang_type(), c.name);
      const QString name = c.name + "_" + code;
      if (taken.contains(name)) bad(QStringLiteral("Group by: output column '%1' would appear twice").arg(name));
      taken.insert(name);
      if (Aggregation::gives_a_value(code)) values_of.insert(name, c.name);
      const QString val = QStringLiteral("__v%1").arg(outs.size());
      src_cols << QStringLiteral("%1 AS %2").arg(value_sql(c), val);
      QString over = val;
      if (code == "mad") {
        stage2 << QStringLiteral("%1 AS %2_dev").arg(Aggregation::mad_deviation(val, c.lang_type(), partition), val);
        over = val + "_dev";
      }
      const bool exact = Aggregation::keeps_exact(code) && c.exact_scale() >= 0;
      outs.append({code, over, name, c.lang_type(), exact ? c.exact_scale() : -1, exact ? c.exact_width() : 0,
                   qid(c.name), false, c.exact_scale() >= 0, c.lang_type()});
    }
  }
  const QString src =
      QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(src_cols.join(", "), qid(in.name), not_null.join(" AND "));
  const QString staged = stage2.isEmpty() ? src : QStringLiteral("SELECT *, %1 FROM (%2)").arg(stage2.join(", "), src);
  const QStringList in_doubles = widen_overflowing(outs, staged, partition, in, probe);
  QStringList means;
  QStringList huge_sums, double_products;
  for (const GroupOut& o : outs) {
    const QString agg =
        o.huge ? Aggregation::wide_integer_sum_sql(o.val) : Aggregation::sql(o.code, o.val, o.type, o.exact_scale);
    outer << QStringLiteral("%1 AS %2").arg(agg, qid(o.name));
    out_names << qid(o.name);
    if (o.exact_source && Aggregation::gives_double_of_exact(o.code)) means << o.name;
    if (o.huge) huge_sums << o.name;
    if (o.code == "prod" && (o.exact_source || (o.type == LangType::Decimal && o.source_type == LangType::Integer)))
      double_products << QStringLiteral("'%1'").arg(o.name);
  }
  // The groups in the order of their keys (each key once, so no ties).
  QStringList order;
  for (const QString& k : keys) order << qid(k) + " ASC NULLS LAST";
  const QString inner = QStringLiteral("SELECT %1 FROM (%2) GROUP BY %3").arg(outer.join(", "), staged, partition);
  CompiledSql out = new_rows(inner, out_names, order.join(", "));
  out.renamed_from = values_of;
  out.notes = Aggregation::exact_notes(QStringLiteral("Group By"), means, in_doubles);
  out.notes << Aggregation::wide_sum_notes(QStringLiteral("Group By"), huge_sums);
  if (!double_products.isEmpty())
    out.notes << QStringLiteral(
                     "Group By: products of exact decimals, or of integers past 64 bits, were computed in doubles "
                     "(about 16 significant digits): %1.")
                     .arg(double_products.join(QStringLiteral(", ")));
  return out;
}

CompiledSql StepQueries::time_sample(const StepTable& in, const QString& date_column, const QString& summary_column,
                                     const QString& agg_method, const QString& frequency, const ProbeFn& probe) {
  const ColumnMeta& d = need(in, date_column);
  const ColumnMeta& s = need(in, summary_column);
  if (date_column == summary_column) bad(QStringLiteral("Time sample: the date and summary columns must differ"));
  const TimeFrequency f = TimeFrequency::parse(frequency);
  Aggregation::check(agg_method, s.lang_type(), s.name);
  QString ts;
  if (d.lang_type() == LangType::DateTime)
    ts = value_sql(d);
  else if (d.lang_type() == LangType::Text)
    ts = datetime_from_text(in, date_column, probe);
  else
    bad(QStringLiteral("Time sample: column '%1' is not a date and time").arg(date_column));
  const qint64 k = f.multiple();
  // A date column keeps dates when the periods start at midnight.
  static const QStringList clock_units{"N", "U", "L", "S", "T", "H", "BH"};
  QString label = f.label_sql("__s");
  if (d.sql_type.trimmed().toUpper() == "DATE" && !clock_units.contains(f.unit()))
    label = QStringLiteral("CAST(%1 AS DATE)").arg(label);
  // Single periods of a clock unit group by the engine's own truncation of the time, which costs far less a row than
  // the period's number; the number is worked out for each bucket after the grouping.
  static const QHash<QString, QString> truncations{{"D", "day"},    {"H", "hour"},        {"T", "minute"},
                                                   {"S", "second"}, {"L", "millisecond"}, {"U", "microsecond"}};
  const QString truncation = k == 1 ? truncations.value(f.unit()) : QString();
  const QString src = QStringLiteral("SELECT %1 AS __o, __v FROM __src WHERE __tvx_t IS NOT NULL")
                          .arg(truncation.isEmpty() ? f.ordinal_sql("__tvx_t")
                                                    : QStringLiteral("date_trunc('%1', __tvx_t)").arg(truncation));
  const QString bucketed = truncation.isEmpty()
                               ? QStringLiteral(
                                     "SELECT __origin + ((__o - __origin) // %1) * %1 AS __b, __v FROM "
                                     "__rows, __bounds")
                                     .arg(k)
                               : QStringLiteral("SELECT __o AS __b, __v FROM __rows");
  const QString bucket_number = truncation.isEmpty() ? QStringLiteral("__k") : f.ordinal_sql("__k", true);
  // origin: midnight of the first day for fixed-size buckets, else the first period present; the periods only grow
  // with the time, so the first time gives it without a period worked out twice a row
  const QString origin =
      f.ordinal_sql(f.fixed_size() ? QStringLiteral("date_trunc('day', __tmin)") : QStringLiteral("__tmin"));
  const QString bounds = truncation.isEmpty()
                             ? QStringLiteral(
                                   "__bounds AS (SELECT %1 AS __origin FROM (SELECT min(__tvx_t) AS __tmin FROM __src "
                                   "WHERE __tvx_t IS NOT NULL)), ")
                                   .arg(origin)
                             : QString();
  QString value = "__v";
  QString dev;
  int exact_scale = Aggregation::keeps_exact(agg_method) ? s.exact_scale() : -1;
  // The whole column's bound holds for every bucket.
  bool in_doubles = false;
  if (exact_scale >= 0 && probe &&
      !Aggregation::exact_sum_fits(read_one(probe), qid(in.name), qid(s.name), s.exact_width(), exact_scale,
                                   in.row_count) &&
      probe_one(probe, {QStringLiteral("SELECT CAST(%1 AS VARCHAR) FROM %2")
                            .arg(Aggregation::exact_sum_at_risk(value_sql(s), exact_scale), qid(in.name)),
                        {}}) == "true") {
    exact_scale = -1;
    in_doubles = agg_method == "sum";
  }
  // An integer sum that passes 64 bits in a bucket keeps the wide integer, as Group By does.
  bool huge = false;
  const QString with_rows =
      QStringLiteral("WITH __src AS (SELECT %1 AS __tvx_t, %2 AS __v FROM %3), __rows AS (%4)%5 ")
          .arg(ts, value_sql(s), qid(in.name), src, bounds.isEmpty() ? QString() : ", " + bounds.chopped(2));
  if (agg_method == "sum" && s.lang_type() == LangType::Integer && probe)
    huge = probe_one(probe, {QStringLiteral("%1SELECT CAST(%2 AS VARCHAR) FROM (SELECT %3 AS __c FROM (%4) GROUP BY "
                                            "__b)")
                                 .arg(with_rows, Aggregation::wide_sum_past_64_bits("__c"),
                                      Aggregation::wide_integer_sum_sql("__v"), bucketed),
                             {}}) == "true";
  if (agg_method == "mad") {
    dev = QStringLiteral(", %1 AS __dev").arg(Aggregation::mad_deviation("__v", s.lang_type(), "__b"));
    value = "__dev";
  }
  const QString grouped = dev.isEmpty() ? bucketed : QStringLiteral("SELECT *%1 FROM (%2)").arg(dev, bucketed);
  // Every period from the first bucket to the last, each numbered from 0 by its distance from the first: each bucket
  // present is followed by the empty periods up to the next one present.
  const QString too_many = QStringLiteral(
                               "CASE WHEN (__next - %1 - __first) // %1 > 10000000 THEN error('Time sample: more than "
                               "10,000,000 time buckets') ELSE __next END")
                               .arg(k);
  const QString number = QStringLiteral("CAST((__s - __first) // %1 AS BIGINT)").arg(k);
  const QString sql =
      QStringLiteral(
          "WITH __src AS (SELECT %1 AS __tvx_t, %17 AS __v FROM %2), "
          "__rows AS (%3), "
          "%4"
          "__agg AS (SELECT %5 AS __b, __a FROM (SELECT __b AS __k, %6 AS __a FROM (%7) GROUP BY __b)), "
          "__gaps AS (SELECT __b, __a, first_value(__b) OVER __w AS __first, coalesce(lead(__b) OVER __w, __b + %8) "
          "AS __next FROM __agg WINDOW __w AS (ORDER BY __b)), "
          "__series AS (SELECT unnest(range(__b, %9, %8)) AS __s, __b AS __at, __a, __first FROM __gaps) "
          "SELECT %10 AS %11, %10 AS %12, %13 AS %14, %15 AS %16 FROM __series ORDER BY 2")
          .arg(ts, qid(in.name), src, bounds, bucket_number,
               huge ? Aggregation::wide_integer_sum_sql(value)
                    : Aggregation::sql(agg_method, value, s.lang_type(), exact_scale),
               grouped, QString::number(k), too_many)
          .arg(number, LABEL, POS, label, qid(date_column),
               QStringLiteral("coalesce(CASE WHEN __s = __at THEN __a END, %1)")
                   .arg(Aggregation::empty_value(agg_method)),
               qid(summary_column), value_sql(s));
  CompiledSql out{sql, {}};
  const bool doubles = s.exact_scale() >= 0 && Aggregation::gives_double_of_exact(agg_method);
  out.notes =
      Aggregation::exact_notes(QStringLiteral("Time Sample"), doubles ? QStringList{summary_column} : QStringList(),
                               in_doubles ? QStringList{summary_column} : QStringList());
  if (huge) out.notes << Aggregation::wide_sum_notes(QStringLiteral("Time Sample"), {summary_column});
  return out;
}

CompiledSql StepQueries::one_hot(const StepTable& in, const QString& column, const QString& prefix,
                                 const ProbeFn& probe) {
  const ColumnMeta& c = need(in, column);
  const QString x = value_sql(c);
  const QString tf = column_text_sql(c);
  const auto values =
      probe({QStringLiteral("SELECT __t FROM (SELECT DISTINCT %1 AS __t, %2 AS __x FROM %3 WHERE %2 IS NOT "
                            "NULL) ORDER BY __x LIMIT %4")
                 .arg(tf, x, qid(in.name))
                 .arg(MAX_NEW_COLUMNS + 1),
             {}});
  if (values.size() > MAX_NEW_COLUMNS)
    bad(QStringLiteral("Column '%1' has more than %2 distinct values").arg(column).arg(MAX_NEW_COLUMNS));
  SqlParams params;
  NameSet taken = names_of(in);
  QStringList list = quoted_columns(in);
  for (const auto& row : values) {
    const QString v = row.value(0);
    const QString name = unique_name(prefix.isEmpty() ? v : prefix + "_" + v, taken);
    list << QStringLiteral("CAST(coalesce(%1 = %2, false) AS UTINYINT) AS %3")
                .arg(tf, params.add(v, "VARCHAR"), qid(name));
  }
  return params.finish(keep_rows(in, list));
}

CompiledSql StepQueries::categorical_map(const StepTable& in, const QString& column, const QString& suffix) {
  const ColumnMeta& c = need(in, column);
  const QString x = value_sql(c);
  NameSet taken = names_of(in);
  const QString name = unique_name(column + "_" + suffix, taken);
  QStringList list = quoted_columns(in);
  list << QStringLiteral(
              "CAST(CASE WHEN %1 IS NULL THEN -1 ELSE dense_rank() OVER (PARTITION BY %1 IS NULL ORDER BY %1) "
              "- 1 END AS BIGINT) AS %2")
              .arg(x, qid(name));
  return {keep_rows(in, list), {}};
}

CompiledSql StepQueries::join(const StepTable& left, const StepTable& right, const QString& left_key,
                              const QString& right_key, const QString& technique, const QString& suffix,
                              bool summary_column, const ProbeFn& probe) {
  const QString tech = technique.trimmed().toLower();
  static const QHash<QString, QString> kinds = {{"left", "LEFT JOIN"},
                                                {"right", "RIGHT JOIN"},
                                                {"inner", "INNER JOIN"},
                                                {"outer", "FULL OUTER JOIN"},
                                                {"cross", "CROSS JOIN"}};
  if (!kinds.contains(tech)) bad(QStringLiteral("Unknown join technique '%1'").arg(technique));
  const bool cross = tech == "cross";
  const ColumnMeta* lk = nullptr;
  const ColumnMeta* rk = nullptr;
  if (!cross) {
    lk = &need(left, left_key);
    rk = &need(right, right_key);
    const LangType a = lk->lang_type(), b = rk->lang_type();
    if (!(a == b || (is_numeric(a) && is_numeric(b))))
      bad(QStringLiteral("Cannot join '%1' (%2) with '%3' (%4): the keys have different types")
              .arg(left_key, to_string(a), right_key, to_string(b)));
  }
  const bool same_key = !cross && left_key == right_key;
  NameSet taken = names_of(left);
  QStringList list;
  QHash<QString, QString> from_right, from_both;
  for (const auto& c : left.columns) {
    if (same_key && c.name == left_key && (tech == "right" || tech == "outer")) {
      list << QStringLiteral("coalesce(l.%1, r.%2) AS %1").arg(qid(c.name), qid(right_key));
      // A right join's keys are all the right side's; an outer join's come from both sides.
      (tech == "right" ? from_right : from_both).insert(c.name, right_key);
    } else
      list << QStringLiteral("l.%1 AS %1").arg(qid(c.name));
  }
  for (const auto& c : right.columns) {
    if (same_key && c.name == right_key) continue;
    QString name = c.name;
    if (taken.contains(name)) name += suffix;
    if (taken.contains(name))
      bad(QStringLiteral("Join: column '%1' of the right data still clashes as '%2'").arg(c.name, name));
    taken.insert(name);
    list << QStringLiteral("r.%1 AS %2").arg(qid(c.name), qid(name));
    from_right.insert(name, c.name);
  }
  if (summary_column) {
    if (taken.contains("_merge")) bad(QStringLiteral("Join: column '_merge' already exists"));
    list << QStringLiteral(
        "CASE WHEN l.\"__tvx_pos\" IS NULL THEN 'right_only' WHEN r.\"__tvx_pos\" IS NULL THEN 'left_only' ELSE 'both' "
        "END "
        "AS \"_merge\"");
  }
  const QString on = cross ? QString() : QStringLiteral(" ON %1 = %2").arg(value_sql(*lk, "l"), value_sql(*rk, "r"));
  // Rows in the left rows' order, then the right rows' order; a left row meets at most one right row when the
  // right keys are all different, and then its position alone decides. The probe reads the right rows once,
  // the second sort key costs a little for every left row: it is asked only where the left side is the larger
  // by far, or either size is unknown.
  const bool worth_probing = left.row_count < 0 || right.row_count < 0 || left.row_count >= 32 * right.row_count;
  const bool unique_right =
      probe && worth_probing && !cross && (tech == "left" || tech == "inner") && lk->sql_type == rk->sql_type &&
      // Keys counted by a grouped aggregate: half the time of a distinct count.
      probe_one(probe, {QStringLiteral("SELECT CAST(count(*) = 0 AS VARCHAR) FROM (SELECT __k FROM (SELECT %1 AS __k "
                                       "FROM %2) WHERE __k IS NOT NULL GROUP BY __k HAVING count(*) > 1 LIMIT 1)")
                            .arg(value_sql(*rk), qid(right.name)),
                        {}}) == QLatin1String("true");
  const QString order = unique_right ? QStringLiteral("l.\"__tvx_pos\" ASC NULLS LAST")
                                     : QStringLiteral("l.\"__tvx_pos\" ASC NULLS LAST, r.\"__tvx_pos\" ASC NULLS LAST");
  CompiledSql q;
  q.sql = QStringLiteral(
              "SELECT CAST(NULL AS BIGINT) AS %1, CAST(NULL AS BIGINT) AS %2, %3 FROM %4 AS l %5 %6 AS r%7 ORDER BY %8")
              .arg(LABEL, POS, list.join(", "), qid(left.name), kinds.value(tech), qid(right.name), on, order);
  q.renumber = true;
  q.new_labels = true;
  q.from_right = from_right;
  q.from_both = from_both;
  return q;
}

}  // namespace tavrixcore::engine::lang
