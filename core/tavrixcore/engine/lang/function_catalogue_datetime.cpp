// The DATETIME functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue_python.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

// Every entry in this file is registered under this category name.
const QString D = "DATETIME";

// Turns the name of a one-argument SQL function into a builder: `part("year")` on an argument
// whose SQL is x gives `CAST(year(x) AS BIGINT)`. The cast makes the column's real type agree with
// the declared Integer. fn is captured by value because the lambda outlives this call.
Build part(const QString& fn) {
  return [fn](ExprCompiler&, const Args& a, int) {
    // Both texts go in through one arg() call, which fills the markers in a single pass. Chained
    // calls would search the inserted SQL again and could replace a %2 that belongs to the
    // argument.
    return ex(QStringLiteral("CAST(%1(%2) AS BIGINT)").arg(fn, a[0].sql), LangType::Integer, a);
  };
}

// The Python counterpart of part(). The part's name travels as a string to one shared helper, so a
// new part needs a name that helper knows, not a new form here.
PyForm py_part(const QString& name) {
  return [name](PyGen& g, const PyArgs& a) {
    return py_val(g.use(py_dates, QStringLiteral("_tvx_part(%1, \"%2\")").arg(a[0].code, name)), LangType::Integer);
  };
}

// One clock reading for the whole frame, every partition included.
PyForm py_now(const QString& now) {
  return [now](PyGen& g, const PyArgs&) {
    // Dask evaluates the column code once per partition, so a clock read inside it could differ
    // from one partition to the next. The reading is therefore registered as a window input and
    // the code refers to that; the other dialects hold the expression in place.
    const QString t = g.dialect() == PyDialect::Dask ? g.window_input(now) : now;
    return py_val(QStringLiteral("_tvx_k(df, %1, \"datetime\")").arg(t), LangType::DateTime);
  };
}

PyVal py_to_date(PyGen& g, const PyArgs& a) {
  // The argument count picks the helper, the same split the SQL builder of TO_DATE makes. All
  // arguments are passed on, so _tvx_strptime receives the text and the format, and
  // _tvx_to_date_any the text alone.
  const QString fn = a.size() > 1 ? QStringLiteral("_tvx_strptime") : QStringLiteral("_tvx_to_date_any");
  return rows_of(g.use(py_dates, fn), LangType::DateTime, py_codes(a));
}

PyVal py_date_add(PyGen& g, const PyArgs& a) {
  // The unit is written into the code as a quoted literal, not as a column expression. unit() has
  // trimmed it, lower-cased it and dropped a plural s, so 'Days' arrives as "day".
  return py_val(g.use(py_dates, QStringLiteral("_tvx_date_add(%1, %2, \"%3\")").arg(a[0].code, a[1].code, unit(a, 2))),
                LangType::DateTime);
}

PyVal py_date_diff(PyGen& g, const PyArgs& a) {
  // Here the unit is argument 0 and the dates are 1 and 2, unlike DATE_ADD and START_OF, where the
  // date comes first.
  return py_val(g.use(py_dates, QStringLiteral("_tvx_date_diff(\"%1\", %2, %3)").arg(unit(a, 0), a[1].code, a[2].code)),
                LangType::Integer);
}

PyVal py_start_of(PyGen& g, const PyArgs& a) {
  return py_val(g.use(py_dates, QStringLiteral("_tvx_start_of(%1, \"%2\")").arg(a[0].code, unit(a, 1))),
                LangType::DateTime);
}

// The clock and the parts of a date.
void add_clock_and_parts(Entries& e) {
  e.add(
      "NOW", D, "DateTime", "The current local date and time. Example: NOW()", {},
      [](ExprCompiler& c, const Args&, int) {
        // The clock is read while the formula is compiled and bound as one value, so all rows
        // share it. The milliseconds match the floor("ms") of the Python form.
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return ex(c.bind(now, "TIMESTAMP"), LangType::DateTime);
      },
      py_now(QStringLiteral("pd.Timestamp.now().floor(\"ms\")")));
  e.add(
      "TODAY", D, "DateTime", "Today's local date at 00:00. Example: TODAY()", {},
      [](ExprCompiler& c, const Args&, int) {
        // Midnight is spelled out because the value is bound as a TIMESTAMP, as normalize() gives
        // it in the Python form.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00";
        return ex(c.bind(today, "TIMESTAMP"), LangType::DateTime);
      },
      py_now(QStringLiteral("pd.Timestamp.now().normalize()")));
  e.add("YEAR", D, "Integer", "Year of a date. Example: YEAR(col[order_date])", {P("!date", "DateTime", "date")},
        part("year"), py_part("year"));
  e.add("MONTH", D, "Integer", "Month (1-12). Example: MONTH(col[order_date])", {P("!date", "DateTime", "date")},
        part("month"), py_part("month"));
  e.add("DAY", D, "Integer", "Day of the month. Example: DAY(col[order_date])", {P("!date", "DateTime", "date")},
        part("day"), py_part("day"));
  e.add("HOUR", D, "Integer", "Hour (0-23). Example: HOUR(col[time])", {P("!date", "DateTime", "date")}, part("hour"),
        py_part("hour"));
  e.add("MINUTE", D, "Integer", "Minute (0-59). Example: MINUTE(col[time])", {P("!date", "DateTime", "date")},
        part("minute"), py_part("minute"));
  e.add("SECOND", D, "Integer", "Second (0-59). Example: SECOND(col[time])", {P("!date", "DateTime", "date")},
        part("second"), py_part("second"));
  e.add(
      "WEEKDAY", D, "Integer", "Day of the week, 0 = Monday. Example: WEEKDAY(col[order_date])",
      {P("!date", "DateTime", "date")},
      [](ExprCompiler&, const Args& a, int) {
        // isodow counts Monday as 1 and Sunday as 7; taking 1 off gives 0 to 6, so a Sunday is 6.
        // The subtraction is why part() does not serve here.
        return ex(QStringLiteral("CAST(isodow(%1) - 1 AS BIGINT)").arg(a[0].sql), LangType::Integer, a);
      },
      py_part("weekday"));
  // ISO weeks can belong to the neighbouring year: 1 January 2021 lies in week 53 of 2020. Pairing
  // WEEK with YEAR therefore does not always name the right week.
  e.add("WEEK", D, "Integer", "ISO week number. Example: WEEK(col[order_date])", {P("!date", "DateTime", "date")},
        part("weekofyear"), py_part("week"));
  e.add("QUARTER", D, "Integer", "Quarter (1-4). Example: QUARTER(col[order_date])", {P("!date", "DateTime", "date")},
        part("quarter"), py_part("quarter"));
}

// Dates made, read, written and moved by units.
void add_dates(Entries& e) {
  e.add(
      "DATE", D, "DateTime",
      "The date of year, month and day; empty when there is no such date. Example: DATE(2024, 1, 31)",
      {P("!year", "Integer", "year"), P("!month", "Integer", "month"), P("!day", "Integer", "day")},
      [](ExprCompiler&, const Args& a, int) {
        // make_timestamp raises an error for an impossible date, which would stop the whole query.
        // try() turns that into NULL for the one row, so DATE(2024, 2, 30) is empty.
        return ex(QStringLiteral("try(make_timestamp(%1, %2, %3, 0, 0, 0))").arg(a[0].sql, a[1].sql, a[2].sql),
                  LangType::DateTime, a);
      },
      py_rows("_tvx_date", LangType::DateTime, py_dates));
  e.add(
      "TO_DATE", D, "DateTime", "Reads a date from text, by format when given. Example: TO_DATE(col[day], '%d/%m/%Y')",
      {P("!text", "Text", "text"), P("format", "Text", "strftime format")},
      [](ExprCompiler& c, const Args& a, int pos) {
        if (a.size() > 1) {
          literal_format(c, a[1], "TO_DATE", pos);
          // The try_ variant gives NULL for text that does not fit the format, where strptime
          // would end the query with an error.
          return ex(QStringLiteral("try_strptime(%1, %2)").arg(a[0].sql, a[1].sql), LangType::DateTime, a);
        }
        return ex(DateTimeText::sql_any(a[0].sql), LangType::DateTime, a);
      },
      py_to_date);
  // The Python form goes through py_rows, so the lambda sees one date and the format per row, and
  // missing dates stay missing without a test of their own.
  e.add(
      "DATE_FORMAT", D, "Text", "Writes a date as text by format. Example: DATE_FORMAT(col[day], '%Y-%m')",
      {P("!date", "DateTime", "date"), P("!format", "Text", "strftime format")},
      [](ExprCompiler& c, const Args& a, int pos) {
        literal_format(c, a[1], "DATE_FORMAT", pos);
        return ex(QStringLiteral("strftime(%1, %2)").arg(a[0].sql, a[1].sql), LangType::Text, a);
      },
      py_rows("lambda d, fmt: pd.Timestamp(d).strftime(fmt)", LangType::Text));
  e.add(
      "DATE_ADD", D, "DateTime", "Adds amount units (second ... year) to a date. Example: DATE_ADD(col[day], 7, 'day')",
      {P("!date", "DateTime", "date"), P("!amount", "Integer", "amount"),
       P("!unit", "Text", "second, minute, hour, day, week, month or year")},
      [](ExprCompiler& c, const Args& a, int pos) {
        // u becomes part of a function name below, so it must be a singular unit word: 'week'
        // leads to to_weeks(...).
        const QString u = time_unit(c, a, 2, "DATE_ADD", pos);
        // Seconds are passed as DOUBLE and the larger units as INTEGER, to suit the interval
        // functions they go to.
        const QString amount = u == "second" ? QStringLiteral("CAST(%1 AS DOUBLE)").arg(a[1].sql)
                                             : QStringLiteral("CAST(%1 AS INTEGER)").arg(a[1].sql);
        // A quarter is written as three months: an amount of 2 becomes `to_months(3 * CAST(2 AS
        // INTEGER))`, which is six months. The other units take the plural s from the template.
        const QString span = u == "quarter" ? QStringLiteral("to_months(3 * %1)").arg(amount)
                                            : QStringLiteral("to_%1s(%2)").arg(u, amount);
        return ex(QStringLiteral("(%1 + %2)").arg(a[0].sql, span), LangType::DateTime, a);
      },
      py_date_add);
  e.add(
      "DATE_DIFF", D, "Integer",
      "Number of unit boundaries between start and end. Example: DATE_DIFF('day', col[start], col[end])",
      {P("!unit", "Text", "second ... year"), P("!start", "DateTime", "start"), P("!end", "DateTime", "end")},
      [](ExprCompiler& c, const Args& a, int pos) {
        const QString u = time_unit(c, a, 0, "DATE_DIFF", pos);
        // Boundaries are counted, not elapsed time. From 31 December 23:59 to 1 January 00:01 the
        // result is 1 for 'day', 'month' and 'year' alike, and two times within one day are 0 days
        // apart.
        return ex(QStringLiteral("CAST(date_diff('%1', %2, %3) AS BIGINT)").arg(u, a[1].sql, a[2].sql),
                  LangType::Integer, a);
      },
      py_date_diff);
  e.add(
      "START_OF", D, "DateTime", "Start of the date's unit (day, month, ...). Example: START_OF(col[day], 'month')",
      {P("!date", "DateTime", "date"), P("!unit", "Text", "second ... year")},
      [](ExprCompiler& c, const Args& a, int pos) {
        const QString u = time_unit(c, a, 1, "START_OF", pos);
        // The cast keeps the result a TIMESTAMP whatever type date_trunc gives for the unit. With
        // 'month', 2024-05-17 13:45 becomes 2024-05-01 00:00.
        return ex(QStringLiteral("CAST(date_trunc('%1', %2) AS TIMESTAMP)").arg(u, a[0].sql), LangType::DateTime, a);
      },
      py_start_of);
}

}  // namespace

void add_datetime(Entries& e) {
  add_clock_and_parts(e);
  add_dates(e);
}

}  // namespace tavrixcore::engine::lang::catalogue
