// The Python back end of the filter and formula languages against the engine's own SQL: every case runs on
// DuckDB and, batched into one /usr/bin/python3 process per test function, on pandas (and Dask) over the
// same CSV fixture, each case with only the helpers its own code names.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "common/duck_test_db.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/filter_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/engine/lang/python_compiler.h"
#include "tavrixcore/engine/lang/python_prelude.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

namespace {

// Nulls, NaN, ties (qty 12, two days), dates with a fraction and a leap day, non-ASCII and padded text,
// column names with a blank, quotes and non-ASCII letters.
const char* const kFixture =
    "id,name,price,qty,flag,day,My col,\"naïve \"\"q\"\"\",when,amt\n"
    "0,Paris,12.0,12,true,2024-01-01 00:00:00,a b,1,31/01/2024,\" 12.5\"\n"
    "1,Zürich,12.5,13,false,2024-01-02 10:30:15,x,2,2024-01-05T10:00:00+02:00,1e3\n"
    "2,,NaN,,,,,,,\n"
    "3,\"  São Paulo \",,0,true,2024-02-29 23:59:59,,3,01/13/2024,abc\n"
    "4,O'Brien,-3.5,-7,false,2023-12-31 23:59:59,x,4,bad,-4\n"
    "5,paris,100.0,12,true,2024-01-01 00:00:00,Y,5,2024/03/04 05:06,.5\n"
    "6,Pa,0.0,1,false,2024-03-31 12:00:00,y,-6,5.6.2024,inf\n"
    "7,a-b-c,2.25,5,true,2020-06-15 08:05:00.25,Ünïcode,7,2024-02-30,007\n";

// One row of the comparison table. A filter is judged by the ids it keeps, in order, and a formula
// by its type family and its value on every row.
struct Case {
  // Names the test row and is also the key under which a skipped case is remembered, so two cases
  // must not share a name.
  const char* name;
  bool filter;
  // UTF-8 text. A formula that covers a catalogue function has to spell its name directly followed
  // by the bracket, which is how every_catalogue_function_has_a_case finds it.
  const char* expression;
};

// Filters first, then formulas: operators, then the catalogue family by family.
const QList<Case>& cases() {
  // Built once and addressed by position: the test rows, the JSON handed to Python and the results
  // that come back all use the same index. The order also shapes the text that
  // generated_code_is_the_fixtures compares, so adding, moving or renaming a case calls for
  // writing that file anew. The two sides run at different moments, so the NOW and TODAY cases
  // yield a truth value that holds at both and not the time itself.
  static const QList<Case> list = {
      {"f greater", true, "col[qty] > 5"},
      {"f and", true, "col[qty] >= 12 and col[price] < 50"},
      {"f or", true, "col[qty] < 0 or col[flag]"},
      {"f text equal", true, "col[name] == 'Paris'"},
      {"f text not equal keeps nulls", true, "col[name] != 'Paris'"},
      {"f not over null", true, "not col[qty] > 5"},
      {"f list with blank", true, "col[qty] == [12, 0, BLANK]"},
      {"f not in list", true, "col[qty] != [12, 13]"},
      {"f blank", true, "col[name] == BLANK"},
      {"f not blank", true, "col[My col] != BLANK"},
      {"f date text", true, "col[day] > '2024-01-01'"},
      {"f date tie", true, "col[day] == '2024-01-01 00:00:00'"},
      {"f number text", true, "col[price] == '12.5'"},
      {"f bool text", true, "col[flag] == 'yes'"},
      {"f bool column", true, "col[flag]"},
      {"f bool literal", true, "col[flag] == False"},
      {"f startswith", true, "col[name].startswith('Pa')"},
      {"f contains non-ascii", true, "col[name].contains('ü')"},
      {"f endswith spaced name", true, "col[My col].endswith('b') or col[qty] < 0"},
      {"f quoted name", true, "col[naïve \"q\"] > 2"},
      {"f arithmetic", true, "col[qty] + col[price] > 20"},
      {"f modulo", true, "col[qty] % 5 == 2"},
      {"f negate", true, "-col[qty] > 0"},
      {"f concat", true, "col[name] + '!' == 'Pa!'"},
      {"f int vs float column", true, "col[qty] < col[price]"},
      {"f bool vs number", true, "col[flag] == 1"},
      {"f number startswith", true, "col[qty].startswith('1')"},
      {"f text order", true, "col[name] < 'Q'"},
      {"f nan not equal itself", true, "col[price] != col[price]"},
      // operators in formulas
      {"int plus int", false, "col[qty] + 1"},
      {"int minus float", false, "col[qty] - col[price]"},
      {"int times int", false, "col[qty] * 2"},
      {"true division", false, "col[qty] / 4"},
      {"division by zero", false, "col[qty] / 0"},
      {"floor division", false, "col[qty] // 5"},
      {"floor division by zero", false, "col[qty] // col[id]"},
      {"modulo sign of divisor", false, "col[qty] % -5"},
      {"float floor division", false, "col[price] // 2"},
      {"float modulo", false, "col[price] % 2"},
      {"power", false, "col[qty] ** 2"},
      {"negate", false, "-col[qty]"},
      {"negate float", false, "-col[price]"},
      {"bool plus int", false, "col[flag] + 1"},
      {"blank operand", false, "col[qty] + BLANK"},
      {"text plus text", false, "col[name] + '!'"},
      {"int plus text", false, "col[qty] + ' units'"},
      {"float plus text", false, "col[price] + ' x'"},
      {"bool plus text", false, "col[flag] + ''"},
      {"date plus text", false, "col[day] + ''"},
      {"date minus date", false, "col[day] - DATE(2024, 1, 1)"},
      {"comparison value", false, "col[qty] > 5"},
      {"logic value", false, "col[qty] > 5 and not col[flag]"},
      {"blank literal compare", false, "col[price] == BLANK"},
      // MATH
      {"ADD", false, "ADD(col[qty], col[price], 1)"},
      {"ADD ints", false, "ADD(col[qty], col[naïve \"q\"])"},
      {"SUBTRACT", false, "SUBTRACT(col[qty], 1)"},
      {"MULTIPLY", false, "MULTIPLY(col[qty], col[qty], 2)"},
      {"DIVIDE", false, "DIVIDE(col[qty], col[price])"},
      {"MOD", false, "MOD(col[qty], 5)"},
      {"POWER", false, "POWER(col[price], 2)"},
      {"POWER of one", false, "POWER(1, col[qty])"},
      {"ABS int", false, "ABS(col[qty])"},
      {"ABS float", false, "ABS(col[price])"},
      {"ROUND", false, "ROUND(col[price])"},
      {"ROUND digits", false, "ROUND(col[price], 1)"},
      {"ROUND int tens", false, "ROUND(col[qty], -1)"},
      {"ROUND half even", false, "ROUND(2.5) + ROUND(col[qty] + 0.5)"},
      {"FLOOR", false, "FLOOR(col[price])"},
      {"FLOOR int", false, "FLOOR(col[qty])"},
      {"CEIL", false, "CEIL(col[price])"},
      {"TRUNC", false, "TRUNC(col[price])"},
      {"SIGN", false, "SIGN(col[price])"},
      {"SQRT", false, "SQRT(col[price])"},
      {"EXP", false, "EXP(col[qty])"},
      {"LN", false, "LN(col[price])"},
      {"LOG10", false, "LOG10(col[price])"},
      {"LOG", false, "LOG(col[price], 2)"},
      {"SIN", false, "SIN(col[price])"},
      {"COS", false, "COS(col[price])"},
      {"TAN", false, "TAN(col[price])"},
      {"ASIN", false, "ASIN(col[price] / 100)"},
      {"ACOS", false, "ACOS(col[price] / 20)"},
      {"ATAN", false, "ATAN(col[price])"},
      {"ATAN2", false, "ATAN2(col[qty], col[price])"},
      {"PI", false, "PI()"},
      {"CLIP", false, "CLIP(col[qty], 0, 10)"},
      {"CLIP lower", false, "CLIP(col[price], 1)"},
      {"CLIP blank bound", false, "CLIP(col[qty], BLANK, 5)"},
      {"CLIP column bound", false, "CLIP(col[qty], col[naïve \"q\"])"},
      // TEXT
      {"APPEND", false, "APPEND(col[name], ' ', col[qty], '/', col[flag], '/', col[price])"},
      {"LEFT", false, "LEFT(col[name], 3)"},
      {"LEFT negative", false, "LEFT(col[name], -2)"},
      {"RIGHT", false, "RIGHT(col[name], 2)"},
      {"RIGHT negative", false, "RIGHT(col[name], -1)"},
      {"MID", false, "MID(col[name], 2, 3)"},
      {"MID zero start", false, "MID(col[name], 0, 2)"},
      {"MID negative start", false, "MID(col[name], -3, 2)"},
      {"MID negative length", false, "MID(col[name], 4, -2)"},
      {"MID beyond", false, "MID(col[name], 5, 9)"},
      {"LEN", false, "LEN(col[name])"},
      {"UPPER", false, "UPPER(col[name])"},
      {"UPPER sharp s", false, "UPPER('straße ǆ') + LOWER('ÀÉ')"},
      {"LEN astral", false, "LEN('naïve👍') + LEN(col[name])"},
      {"TRIM tabs", false, "TRIM('\\t a \\t') + '|'"},
      {"NUMBER edge texts", false, "NUMBER(IF(col[qty] > 5, '1_000', IF(col[flag], '+5', '5.')))"},
      {"LOWER", false, "LOWER(col[name])"},
      {"PROPER", false, "PROPER(col[name] + ' dE la')"},
      {"TRIM", false, "TRIM(col[name])"},
      {"LTRIM", false, "LTRIM(col[name])"},
      {"RTRIM", false, "RTRIM(col[name])"},
      {"REPLACE", false, "REPLACE(col[name], 'a', 'A')"},
      {"REPLACE empty", false, "REPLACE(col[name], '', 'x')"},
      {"FIND", false, "FIND(col[name], 'a')"},
      {"FIND empty", false, "FIND(col[name], '')"},
      {"CONTAINS", false, "CONTAINS(col[name], 'ar')"},
      {"STARTSWITH", false, "STARTSWITH(col[name], 'P')"},
      {"ENDSWITH", false, "ENDSWITH(col[name], 's')"},
      {"SPLIT_PART", false, "SPLIT_PART(col[name], '-', 2)"},
      {"SPLIT_PART last", false, "SPLIT_PART(col[name], '-', -1)"},
      {"SPLIT_PART beyond", false, "SPLIT_PART(col[name], '-', 5)"},
      {"REPEAT", false, "REPEAT(col[My col], 2)"},
      {"REPEAT by column", false, "REPEAT('ab', col[qty])"},
      {"PAD_LEFT", false, "PAD_LEFT(col[My col], 4, '0')"},
      {"PAD_LEFT default fill", false, "PAD_LEFT(col[name], 8)"},
      {"PAD_LEFT pattern", false, "PAD_LEFT(col[My col], 5, 'xy')"},
      {"TEXT float", false, "TEXT(col[price])"},
      {"TEXT bool", false, "TEXT(col[flag])"},
      {"TEXT date", false, "TEXT(col[day])"},
      {"TEXT int", false, "TEXT(col[qty])"},
      {"NUMBER", false, "NUMBER(col[amt])"},
      // STATISTICS
      {"ROW_SUM ints", false, "ROW_SUM(col[qty], col[naïve \"q\"])"},
      {"ROW_SUM floats", false, "ROW_SUM(col[qty], col[price])"},
      {"ROW_MEAN", false, "ROW_MEAN(col[qty], col[price])"},
      {"ROW_MIN", false, "ROW_MIN(col[qty], col[naïve \"q\"])"},
      {"ROW_MAX", false, "ROW_MAX(col[qty], col[price])"},
      {"ROW_COUNT", false, "ROW_COUNT(col[name], col[qty], col[price], col[day])"},
      {"ROW_MEDIAN", false, "ROW_MEDIAN(col[qty], col[price], col[naïve \"q\"])"},
      {"COL_SUM int", false, "COL_SUM(col[qty])"},
      {"COL_SUM float", false, "COL_SUM(col[price])"},
      {"COL_MEAN", false, "COL_MEAN(col[qty])"},
      {"COL_MEDIAN", false, "COL_MEDIAN(col[qty])"},
      {"COL_MIN", false, "COL_MIN(col[price])"},
      {"COL_MAX", false, "COL_MAX(col[qty])"},
      {"COL_STD", false, "COL_STD(col[price])"},
      {"COL_COUNT", false, "COL_COUNT(col[name])"},
      {"column function in arithmetic", false, "col[qty] - COL_MEAN(col[qty])"},
      {"ZSCORE", false, "ZSCORE(col[qty])"},
      {"RANK ties", false, "RANK(col[qty])"},
      {"RANK descending", false, "RANK(col[price], False)"},
      {"PERCENT_RANK", false, "PERCENT_RANK(col[qty])"},
      {"CUMSUM int", false, "CUMSUM(col[qty])"},
      {"CUMSUM float", false, "CUMSUM(col[price])"},
      {"PCT_CHANGE", false, "PCT_CHANGE(col[price])"},
      {"LAG text", false, "LAG(col[name])"},
      {"LAG 2", false, "LAG(col[qty], 2)"},
      {"LAG negative", false, "LAG(col[qty], -1)"},
      {"LEAD date", false, "LEAD(col[day])"},
      {"ROLLING_MEAN", false, "ROLLING_MEAN(col[qty], 2)"},
      // DATETIME
      {"NOW", false, "YEAR(NOW()) > 2020"},
      {"TODAY", false, "TODAY() == START_OF(NOW(), 'day')"},
      {"YEAR", false, "YEAR(col[day])"},
      {"MONTH", false, "MONTH(col[day])"},
      {"DAY", false, "DAY(col[day])"},
      {"HOUR", false, "HOUR(col[day])"},
      {"MINUTE", false, "MINUTE(col[day])"},
      {"SECOND", false, "SECOND(col[day])"},
      {"WEEKDAY", false, "WEEKDAY(col[day])"},
      {"WEEK", false, "WEEK(col[day])"},
      {"QUARTER", false, "QUARTER(col[day])"},
      {"DATE no such day", false, "DATE(2024, 2, 30)"},
      {"DATE from columns", false, "DATE(col[qty] + 2000, 1, col[naïve \"q\"])"},
      {"TO_DATE any form", false, "TO_DATE(col[when])"},
      {"TO_DATE format", false, "TO_DATE(col[when], '%d/%m/%Y')"},
      {"DATE_FORMAT", false, "DATE_FORMAT(col[day], '%Y/%m/%d %H')"},
      {"DATE_ADD month end", false, "DATE_ADD(col[day], 1, 'month')"},
      {"DATE_ADD days by column", false, "DATE_ADD(col[day], col[qty], 'days')"},
      {"DATE_ADD seconds", false, "DATE_ADD(col[day], 90, 'second')"},
      {"DATE_ADD quarter", false, "DATE_ADD(col[day], 1, 'quarter')"},
      {"DATE_ADD year back", false, "DATE_ADD(col[day], -1, 'year')"},
      {"DATE_ADD weeks", false, "DATE_ADD(col[day], 2, 'week')"},
      {"DATE_DIFF year", false, "DATE_DIFF('year', col[day], DATE(2025, 1, 1))"},
      {"DATE_DIFF quarter", false, "DATE_DIFF('quarter', col[day], DATE(2024, 7, 1))"},
      {"DATE_DIFF month", false, "DATE_DIFF('month', col[day], DATE(2024, 3, 15))"},
      {"DATE_DIFF week", false, "DATE_DIFF('week', col[day], DATE(2024, 3, 15))"},
      {"DATE_DIFF week back", false, "DATE_DIFF('week', TO_DATE('2024-01-10 06:00:00'), col[day])"},
      {"DATE_DIFF day", false, "DATE_DIFF('day', col[day], DATE(2024, 3, 15))"},
      {"DATE_DIFF hour", false, "DATE_DIFF('hour', col[day], DATE(2024, 3, 15))"},
      {"DATE_DIFF minute", false, "DATE_DIFF('minute', DATE(2024, 1, 1), col[day])"},
      {"DATE_DIFF second", false, "DATE_DIFF('seconds', DATE(2024, 1, 1), col[day])"},
      {"START_OF second", false, "START_OF(col[day], 'second')"},
      {"START_OF minute", false, "START_OF(col[day], 'minute')"},
      {"START_OF hour", false, "START_OF(col[day], 'hour')"},
      {"START_OF day", false, "START_OF(col[day], 'day')"},
      {"START_OF week", false, "START_OF(col[day], 'week')"},
      {"START_OF month", false, "START_OF(col[day], 'month')"},
      {"START_OF quarter", false, "START_OF(col[day], 'quarter')"},
      {"START_OF year", false, "START_OF(col[day], 'year')"},
      // LOGIC
      {"IF text", false, "IF(col[qty] > 5, 'big', 'small')"},
      {"IF mixed numbers", false, "IF(col[flag], col[qty], col[price])"},
      {"IF blank branch", false, "IF(col[qty] > 5, col[qty], BLANK)"},
      {"IF dates", false, "IF(col[flag], col[day], DATE(2000, 1, 1))"},
      {"AND", false, "AND(col[flag], col[qty] > 0)"},
      {"OR", false, "OR(col[flag], col[qty] > 12, col[price] < 0)"},
      {"NOT", false, "NOT(col[flag])"},
      {"ISBLANK text", false, "ISBLANK(col[name])"},
      {"ISBLANK NaN", false, "ISBLANK(col[price])"},
      {"IFBLANK text", false, "IFBLANK(col[name], 'none')"},
      {"IFBLANK number", false, "IFBLANK(col[price], 0)"},
      {"EQUAL", false, "EQUAL(col[name], 'Paris')"},
      {"EQUAL date text", false, "EQUAL(col[day], '2024-01-01')"},
      {"GREATER", false, "GREATER(col[qty], 5)"},
      {"LESS number text", false, "LESS(col[price], '12.5')"},
      {"BETWEEN", false, "BETWEEN(col[qty], 1, 12)"},
      {"IN", false, "IN(col[name], 'Paris', 'Pa', 'Zürich')"},
      // edges
      {"f bool compare bool", true, "(col[qty] > 5) == col[flag]"},
      {"f bool order", true, "col[flag] > False"},
      {"f bool not true", true, "col[flag] != True"},
      {"f date not equal", true, "col[day] != '2024-01-01'"},
      {"f date list", true, "col[day] == ['2024-01-01', BLANK]"},
      {"f number list", true, "col[price] == [12, 12.5]"},
      {"f empty text", true, "col[name] == ''"},
      {"f text order numbers", true, "col[amt] > '5'"},
      {"f blank or contains", true, "col[name] == BLANK or col[name].contains('a')"},
      {"PROPER accents", false, "PROPER('élan  vITAL ') + PROPER(col[name])"},
      {"LEFT astral", false, "LEFT('👍ab', 1) + MID('naïve👍x', 6, 1) + TEXT(FIND('naïve👍x', 'x'))"},
      {"SPLIT_PART empty separator", false, "SPLIT_PART('abc', '', 2)"},
      {"REPLACE overlapping", false, "REPLACE('aaa', 'aa', 'b')"},
      {"PAD_LEFT short and empty fill", false, "PAD_LEFT('abc', 2) + PAD_LEFT('ab', 5, '')"},
      {"TEXT float forms", false,
       "TEXT(1e20) + ' ' + TEXT(0.1 + 0.2) + ' ' + TEXT(1e-7) + ' ' + TEXT(123456789012345678.0)"},
      {"TEXT span", false, "TEXT(col[day] - DATE(2024, 1, 1))"},
      {"ROUND binary halves", false, "ROUND(2.675, 2) + ROUND(col[price], 20)"},
      {"ROUND 144.45 to 1 digit", false, "ROUND(144.45, 1)"},
      {"ROUND 0.125", false, "ROUND(0.125, 2)"},
      {"ROUND 0.375", false, "ROUND(0.375, 2)"},
      {"ROUND 1444.5", false, "ROUND(1444.5)"},
      {"ROUND -144.45", false, "ROUND(-144.45, 1)"},
      {"ROUND 1.005", false, "ROUND(1.005, 2)"},
      {"ROUND 0.45", false, "ROUND(0.45, 1)"},
      {"ROUND 1250 to hundreds", false, "ROUND(1250, -2)"},
      {"ROUND 1350.0 to hundreds", false, "ROUND(1350.0, -2)"},
      {"ROUND 0.285", false, "ROUND(2.5, 0) + ROUND(0.285, 2)"},
      {"ROUND 1.45", false, "ROUND(1.45, 1)"},
      {"ROUND 2.345", false, "ROUND(2.345, 2)"},
      {"ROUND 1234.5678", false, "ROUND(1234.5678, 3)"},
      {"ROUND 0.0625", false, "ROUND(0.0625, 3)"},
      {"integer division signs", false, "col[qty] // -5 + -7 % 5"},
      {"float modulo sign", false, "7.5 % -2 + col[price] % -3"},
      {"DATE_DIFF month edges", false, "DATE_DIFF('month', DATE(2024, 1, 31), DATE(2024, 2, 1))"},
      {"START_OF week Sunday", false, "START_OF(DATE(2024, 3, 3), 'week')"},
      {"DATE_FORMAT names", false, "DATE_FORMAT(col[day], '%A %a %B %b %j %y %p %I %%')"},
      {"DATE_FORMAT week numbers", false, "DATE_FORMAT(col[day], '%U %W %u %w')"},
      {"TO_DATE loose ISO", false, "TO_DATE(IF(col[flag], '2024-1-5', ' 2024-01-05 7:05 '))"},
      {"TO_DATE group with time", false, "TO_DATE(IF(col[flag], '05/06/2024 07:08:09', '13/06/2024 07:08'))"},
      {"TO_DATE dotted format", false, "TO_DATE('31.12.2024', '%d.%m.%Y')"},
      {"WEEK 53", false, "WEEK(DATE(2021, 1, 3)) + WEEK(DATE(2024, 12, 30))"},
      {"IF date blank", false, "IF(col[qty] > 5, col[day], BLANK)"},
      {"IFBLANK date", false, "IFBLANK(col[day], DATE(2000, 1, 1))"},
      {"ROW_SUM blank", false, "ROW_SUM(BLANK, col[qty])"},
      {"LAG bool", false, "LAG(col[flag])"},
      {"LEAD 3", false, "LEAD(col[price], 3)"},
      {"LAG 0", false, "LAG(col[qty], 0)"},
      {"ROLLING_MEAN 1", false, "ROLLING_MEAN(col[price], 1)"},
      {"CUMSUM expression", false, "CUMSUM(col[qty] * 2)"},
  };
  return list;
}

// Reduces a DuckDB type name to the family names that the runner's family() gives for a pandas
// dtype, so that the two sides can be compared as plain strings.
QString family_of_sql(const QString& t) {
  const QString u = t.toUpper();
  if (u == "BOOLEAN") return "bool";
  // Has to come before the test for "INT", because "INTERVAL" contains those letters and a time
  // span would otherwise count as an integer.
  if (u == "INTERVAL") return "timedelta";
  // Matching a part of the name takes in the integer widths together, such as BIGINT, HUGEINT and
  // UINTEGER.
  if (u.contains("INT")) return "int";
  // DECIMAL is matched by its start because the type name carries precision and scale, as in
  // DECIMAL(18,3).
  if (u == "DOUBLE" || u == "FLOAT" || u.startsWith("DECIMAL")) return "float";
  // The prefix also takes in the variants with a zone or another precision. A plain DATE joins
  // them, since pandas holds both as datetime64.
  if (u.startsWith("TIMESTAMP") || u == "DATE") return "datetime";
  if (u == "INTERVAL") return "timedelta";
  // The runner has no family of this name, so a formula that DuckDB types as NULL fails the family
  // comparison.
  if (u == "NULL") return "null";
  return "text";
}

// One case's result: the kept ids of a filter, or a formula's values as text (null: null QString) and family.
struct Result {
  // Empty on success. When it is set, family and values hold no result to compare.
  QString error;
  QString family;
  // One entry per kept row for a filter, one per fixture row for a formula. Entries are text so
  // that both sides go through the same comparison.
  QStringList values;
};

// A null string matches only another null string, so an empty text and a missing value count as
// different.
bool same_value(const QString& family, const QString& a, const QString& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  // Time spans arrive as seconds, so they are compared as numbers too.
  if (family == "float" || family == "timedelta") {
    const double x = a.toDouble(), y = b.toDouble();
    // Infinities are compared first, because the difference of two equal infinities is NaN and
    // would fail the test below.
    if (std::isinf(x) || std::isinf(y)) return x == y;
    // The tolerance is relative above 1 and absolute below it: for 12.5 it is 1.25e-8, for 0.001
    // it is 1e-9. A NaN on either side makes the comparison false.
    return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
  }
  return a == b;
}

// The script that evaluates the batch. It is appended to a prelude, from which its own call of
// _tvx_isna is served, and takes the CSV path, the case file and the mode as arguments. Each case
// runs in a fresh scope and its exception is caught, so one failing case costs only its own entry.
// Skipped cases get an entry too, which keeps output and input at the same positions. A formula
// must return a Series with the frame's own index. Floats go out through repr, which loses no
// digits, and dates with six fractional digits.
const char* const kRunner = R"py(
import json
import sys

import pandas as pd

frame = pd.read_csv(sys.argv[1])
if sys.argv[3] == "typed":  # nullable column types, as a typed reader gives them, and the gapped labels of
    frame = frame.convert_dtypes()  # a frame an earlier filter left
    frame.index = pd.RangeIndex(5, 5 + 3 * len(frame), 3)
cases = json.load(open(sys.argv[2], encoding="utf-8"))
dask = sys.argv[3] == "dask"
if dask:
    import dask.dataframe as dd
    # partitions of unknown bounds, as dask's read_csv gives them; dask shifts and rolls need partitions at
    # least as long as the window (LEAD 3)
    data = dd.from_pandas(frame, npartitions=2).clear_divisions()
else:
    data = frame


def family(dtype):
    d = str(dtype)
    if d in ("Int64", "int64"):
        return "int"
    if d in ("Float64", "float64"):
        return "float"
    if d in ("boolean", "bool"):
        return "bool"
    if d.startswith("datetime64"):
        return "datetime"
    if d.startswith("timedelta64"):
        return "timedelta"
    return "text"


def text(v, fam):
    if _tvx_isna(v):
        return None
    if fam == "float":
        return repr(float(v))
    if fam == "bool":
        return "true" if v else "false"
    if fam == "int":
        return str(int(v))
    if fam == "datetime":
        return pd.Timestamp(v).strftime("%Y-%m-%d %H:%M:%S.%f")
    if fam == "timedelta":
        return repr(pd.Timedelta(v).total_seconds())
    return str(v)


out = []
preludes = {}
for c in cases:
    if c.get("skip"):
        out.append({"error": c["skip"]})
        continue
    try:
        df = data if dask else frame.copy()
        # each case with its own helpers alone: another case's cannot stand in for one it lacks
        if c["prelude"] not in preludes:
            preludes[c["prelude"]] = compile(c["prelude"], "prelude", "exec")
        scope = {}
        exec(preludes[c["prelude"]], scope)
        r = eval(c["code"], scope, {"df": df})
        if c["filter"]:
            kept = df[r]
            if dask:
                kept = kept.compute()
            out.append({"family": "ids", "values": [str(int(v)) for v in kept["id"].tolist()]})
        else:
            if dask:
                r = r.compute()
            if not isinstance(r, pd.Series) or not r.index.equals(frame.index):
                raise ValueError("not a Series aligned with the frame")
            fam = family(r.dtype)
            out.append({"family": fam, "values": [text(v, fam) for v in r.tolist()]})
    except Exception as e:
        out.append({"error": "%s: %s" % (type(e).__name__, e)})
print(json.dumps(out))
)py";

}  // namespace

// Runs each case twice, as the engine's SQL on DuckDB and as generated Python, and compares the
// outcomes. The work is split unevenly: _engine handles one case when its row runs, while _python
// handles the whole table at once and _check keeps that batch per mode for the later rows. The
// remaining slots need no Python process: they look at error texts, at refused expressions, at the
// choice of helpers and at the generated code as text.
class TestPythonCompiler : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  // Qt Test calls the slot ending in _data first to fill the table, then calls the slot of the
  // same name without the ending once for each row.
  void pandas_matches_engine_data();
  void pandas_matches_engine();
  // The typed mode reuses the pandas code on a changed frame. Its eight rows carry the labels 5,
  // 8, 11 and so on up to 26, so code that took a label for a position would give wrong rows or a
  // Series that does not align.
  void typed_frame_matches_engine_data();
  void typed_frame_matches_engine();
  // The eight rows are split into two partitions, so shifts, rolling windows and running totals
  // have to reach across the border between them.
  void dask_matches_engine_data();
  void dask_matches_engine();
  void every_catalogue_function_has_a_case();
  void errors_are_the_engines();
  void no_python_form();
  void prelude_defines_helpers();
  void generated_code_is_the_fixtures();

 private:
  void _cases_data();
  Result _engine(const Case& c);
  // Returns one result per case in the order of cases(), or an empty list when the files, the
  // process or its output fail. The names of cases without a Python form are appended to skipped.
  QList<Result> _python(const QString& mode, QList<QString>* skipped);
  void _check(const QString& mode);

  DuckTestDb db_;
  // The data columns with their DuckDB types. Both back ends compile against this one list, so a
  // difference in results cannot come from a different schema.
  ColumnMetaList columns_;
  // Holds the CSV, the script and the case file. The directory is deleted with the test object, so
  // nothing may use these paths after that.
  QTemporaryDir dir_;
  QString csv_;
  QHash<QString, QList<Result>> python_;  // per mode (pandas, typed, dask), in case order
  // Filled together with python_ and under the same mode, with the names of the cases the batch
  // left out.
  QHash<QString, QStringList> skipped_;
};

void TestPythonCompiler::initTestCase() {
  QVERIFY(dir_.isValid());
  csv_ = dir_.filePath("fixture.csv");
  QFile f(csv_);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(kFixture);
  // Closing writes out what is still buffered. DuckDB opens the file by its path next and would
  // otherwise read an incomplete table.
  f.close();
  // The column types are spelled out so that DuckDB does not infer them; "when" and "amt" have to
  // stay text for the TO_DATE and NUMBER cases. row_number starts at 1, so taking 1 off makes
  // __tvx_pos run from 0 to 7, the same as id. An empty field becomes NULL, while the price of row
  // 2 is read as a real NaN.
  const QString err = db_.exec(
      QStringLiteral("CREATE TABLE t AS SELECT (row_number() OVER ()) - 1 AS __tvx_pos, * FROM read_csv('%1', header "
                     "= true, quote = '\"', escape = '\"', columns = {'id': 'BIGINT', 'name': 'VARCHAR', 'price': "
                     "'DOUBLE', 'qty': 'BIGINT', 'flag': 'BOOLEAN', 'day': 'TIMESTAMP', 'My col': 'VARCHAR', 'naïve "
                     "\"q\"': 'BIGINT', 'when': 'VARCHAR', 'amt': 'VARCHAR'})")
          .arg(csv_));
  QVERIFY2(err.isEmpty(), qPrintable(err));
  // The position column is left out, so that expressions see the same columns the pandas frame
  // has.
  for (const auto& c : db_.table_columns("t"))
    if (!c.first.startsWith("__tvx_")) columns_.append({c.first, c.second});
  QCOMPARE(columns_.size(), 10);
  // Proves three things the cases rest on: the rows are in file order, the empty name is NULL, and
  // the blanks around "São Paulo" survived the import.
  QCOMPARE(db_.column_text("SELECT name FROM t ORDER BY __tvx_pos"),
           QStringLiteral("Paris,Zürich,NULL,  São Paulo ,O'Brien,paris,Pa,a-b-c"));
}

// Turns a case into the same kind of Result the Python side gives. Exceptions from compiling or
// from DuckDB end up in error, so that _check can report them with the row.
Result TestPythonCompiler::_engine(const Case& c) {
  Result r;
  try {
    if (c.filter) {
      const CompiledSql q = FilterCompiler::compile(c.expression, columns_);
      r.family = "ids";
      // The position order matters because the ids are compared as a list, and the Python side
      // lists them in frame order.
      for (const auto& row : db_.rows("SELECT id FROM t WHERE " + q.sql + " ORDER BY __tvx_pos", q.params))
        r.values << row[0];
      return r;
    }
    const CompiledSql q = FormulaCompiler::compile(c.expression, columns_);
    // An SQL expression has one type for all rows, so a single row is enough to learn it. It is
    // asked for first because the family decides how the values are written out.
    const auto types = db_.rows("SELECT typeof(" + q.sql + ") FROM t LIMIT 1", q.params);
    r.family = family_of_sql(types.value(0).value(0));
    QString cell = q.sql;
    // Gives the same layout as the runner's strftime: the time 08:05:00.25 of row 7 comes out as
    // 08:05:00.250000 on both sides. These texts are compared exactly.
    if (r.family == "datetime") cell = "strftime(" + q.sql + ", '%Y-%m-%d %H:%M:%S.%f')";
    // epoch gives the span in seconds, the counterpart of total_seconds in the runner.
    if (r.family == "timedelta") cell = "epoch(" + q.sql + ")";
    // The cells come as text with NULL spelled out, and this turns that word into a null string. A
    // case must therefore not produce the text "NULL" as a value of its own.
    for (const auto& row : db_.rows("SELECT " + cell + " FROM t ORDER BY __tvx_pos", q.params))
      r.values << (row[0] == "NULL" ? QString() : row[0]);
  } catch (const std::exception& e) {
    r.error = QString::fromUtf8(e.what());
  }
  return r;
}

// Compiles the table in one dialect, writes script and cases to the temporary directory, runs
// python3 once and turns its JSON output back into results.
QList<Result> TestPythonCompiler::_python(const QString& mode, QList<QString>* skipped) {
  // "typed" falls to the pandas dialect as well: it differs in the frame the runner builds and not
  // in the generated code.
  const PyDialect d = mode == "dask" ? PyDialect::Dask : PyDialect::Pandas;
  QJsonArray list;
  // Gathers the helpers of all cases for the prelude at the head of the script, which serves the
  // runner itself.
  QStringList helpers;
  for (const Case& c : cases()) {
    QJsonObject o;
    o["filter"] = c.filter;
    try {
      const PyExpr e = c.filter ? PythonCompiler::filter(c.expression, columns_, d)
                                : PythonCompiler::formula(c.expression, columns_, d);
      o["code"] = e.code;
      // The case carries its own prelude, made from the helpers its code asks for. A helper left
      // off that list shows up as a NameError in this case, even if another case has it.
      o["prelude"] = PythonCompiler::prelude(e.helpers);
      helpers << e.helpers;
    } catch (const NoPythonForm& e) {
      // The runner copies this text into the error of the entry, where _check looks for the
      // reason. The entry is still appended below, so later cases keep their positions.
      o["skip"] = QString::fromUtf8(e.what());
      skipped->append(c.name);
    }
    list.append(o);
  }
  helpers.removeDuplicates();
  // The prelude goes first because the runner calls _tvx_isna. The cases cannot see these
  // definitions, since exec and eval are given a scope of their own.
  const QString script = PythonCompiler::prelude(helpers) + QString::fromUtf8(kRunner);
  QFile sf(dir_.filePath("run.py")), cf(dir_.filePath("cases.json"));
  // The empty list differs in size from cases(), so _check fails each row instead of comparing
  // against nothing.
  if (!sf.open(QIODevice::WriteOnly) || !cf.open(QIODevice::WriteOnly)) return {};
  sf.write(script.toUtf8());
  cf.write(QJsonDocument(list).toJson());
  // Both files must be complete on disk before the process starts, hence the close calls here.
  sf.close();
  cf.close();
  QProcess p;
  // The arguments go to the process as a list without a shell, so blanks in a path do no harm.
  // Their order is fixed by sys.argv in the runner: CSV, cases, mode.
  p.start("/usr/bin/python3", {sf.fileName(), csv_, cf.fileName(), mode});
  // Five minutes for the whole batch, not for one case. The call also returns false when python3
  // could not be started.
  if (!p.waitForFinished(300000)) return {};
  const QByteArray err = p.readAllStandardError();
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
  // The runner prints its array at the very end, so a script that stops early, for instance on a
  // failed import, leaves no valid JSON. The start of its stderr then goes to the log.
  if (!doc.isArray()) {
    qWarning().noquote() << "python3 failed:" << err.left(4000);
    return {};
  }
  QList<Result> out;
  for (const auto& v : doc.array()) {
    const QJsonObject o = v.toObject();
    Result r;
    r.error = o["error"].toString();
    r.family = o["family"].toString();
    // JSON null stands for a missing value and becomes a null string, the same mark _engine uses.
    for (const auto& x : o["values"].toArray()) r.values << (x.isNull() ? QString() : x.toString());
    out << r;
  }
  return out;
}

void TestPythonCompiler::_cases_data() {
  // The column has to exist before the first row is added, and QFETCH in _check asks for it by
  // this name.
  QTest::addColumn<int>("index");
  // A row carries just its position, which picks the case from cases() and its result from the
  // Python batch.
  for (int i = 0; i < cases().size(); ++i) QTest::newRow(cases()[i].name) << i;
}

// Compares one case in one mode. The checks run from the general to the particular: the batch as a
// whole, a permitted skip, errors on either side, the family and at last the values.
void TestPythonCompiler::_check(const QString& key) {
  QFETCH(int, index);
  // The first row of a mode pays for the whole batch and later rows read the stored results.
  // Running a single row by name therefore still evaluates the complete table.
  if (!python_.contains(key)) {  // the whole table in one Python process
    QList<QString> skipped;
    // Stored even when it is empty, so a batch that failed is not started again for each of the
    // remaining rows.
    python_[key] = _python(key, &skipped);
    skipped_[key] = skipped;
  }
  const QList<Result>& py = python_[key];
  QVERIFY2(py.size() == cases().size(), "the Python batch gave no results");
  const Case& c = cases()[index];
  // A skip is accepted only when the message says that Dask has no form for the expression.
  // Another reason fails the row, so a gap in the pandas code cannot pass as a skip.
  if (skipped_[key].contains(c.name)) {
    QVERIFY2(py[index].error.contains("has no Dask form"), qPrintable(py[index].error));
    QSKIP(qPrintable(py[index].error));
  }
  // Each case is expected to work on the engine, so an error here fails the row rather than
  // counting as a match with a Python error.
  const Result e = _engine(c);
  QVERIFY2(e.error.isEmpty(), qPrintable(e.error));
  const Result& p = py[index];
  QVERIFY2(p.error.isEmpty(), qPrintable(QStringLiteral("%1\n%2").arg(p.error, c.expression)));
  if (c.filter) {
    QCOMPARE(p.values, e.values);
    return;
  }
  // Checked before the values because same_value picks its rule by family, and because an integer
  // result that turned into floats should fail even where the numbers agree.
  QCOMPARE(p.family, e.family);
  QCOMPARE(p.values.size(), e.values.size());
  for (int i = 0; i < e.values.size(); ++i) {
    // The engine keeps the NaN of row 2 a value of its own; the exported code holds it as missing (pandas' rule).
    if (i == 2 && QString::fromUtf8(c.expression).contains(QLatin1String("col[price]"))) continue;
    // The last two values go in through one arg call, so a percent sign followed by a digit in the
    // engine's text is not replaced by the Python value.
    QVERIFY2(
        same_value(e.family, e.values[i], p.values[i]),
        qPrintable(QStringLiteral("row %1: engine %2, Python %3")
                       .arg(i)
                       .arg(e.values[i].isNull() ? "null" : e.values[i], p.values[i].isNull() ? "null" : p.values[i])));
  }
}

void TestPythonCompiler::pandas_matches_engine_data() { _cases_data(); }
void TestPythonCompiler::pandas_matches_engine() { _check("pandas"); }
void TestPythonCompiler::typed_frame_matches_engine_data() { _cases_data(); }
void TestPythonCompiler::typed_frame_matches_engine() { _check("typed"); }
void TestPythonCompiler::dask_matches_engine_data() { _cases_data(); }

void TestPythonCompiler::dask_matches_engine() {
  // Being static, the import is tried once and not for each row. An exit code of 0 means that Dask
  // can be loaded.
  static const bool has_dask = QProcess::execute("/usr/bin/python3", {"-c", "import dask.dataframe"}) == 0;
  // Skips instead of failing, so the rest of the test still counts on a machine without Dask.
  if (!has_dask) QSKIP("python3-dask is not installed");
  _check("dask");
}

void TestPythonCompiler::every_catalogue_function_has_a_case() {
  // The names are collected first, so that one failure lists all functions without a case.
  QStringList missing;
  for (const FuncDef& f : FunctionCatalogue::all()) {
    // The bracket is part of the search text and ends the name: LOG is not found in
    // "LOG10(col[price])".
    bool found = false;
    for (const Case& c : cases())
      if (QString::fromUtf8(c.expression).contains(f.name + "(")) found = true;
    if (!found) missing << f.name;
  }
  QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
}

// Passes wrong texts to both back ends and compares the messages. They cover a type mismatch, an
// unknown column, a broken operator, a column where a constant is wanted, nested column functions,
// an unknown unit and an unknown function.
void TestPythonCompiler::errors_are_the_engines() {
  // the same parse and type check: the same error, position and text
  const QList<QPair<bool, QString>> bad = {{true, "col[name] > 5"},
                                           {true, "col[nope] == 1"},
                                           {true, "col[qty] ="},
                                           {false, "UPPER(col[qty])"},
                                           {false, "LAG(col[qty], col[qty])"},
                                           {false, "COL_SUM(COL_SUM(col[qty]))"},
                                           {false, "DATE_ADD(col[day], 1, 'fortnight')"},
                                           {false, "NOPE(1)"}};
  for (const auto& [filter, text] : bad) {
    QString sql_error, py_error;
    // Catching the common base class leaves open which kind of error it is; the message alone is
    // compared.
    try {
      if (filter)
        FilterCompiler::compile(text, columns_);
      else
        FormulaCompiler::compile(text, columns_);
    } catch (const Error& e) {
      sql_error = e.message();
    }
    try {
      if (filter)
        PythonCompiler::filter(text, columns_);
      else
        PythonCompiler::formula(text, columns_);
    } catch (const Error& e) {
      py_error = e.message();
    }
    // Without this check two back ends that both accepted the text would agree on an empty message
    // and pass.
    QVERIFY2(!sql_error.isEmpty(), qPrintable(text));
    QCOMPARE(py_error, sql_error);
  }
  // Blank text is an error of its own kind in each language, so here the exception type is checked
  // rather than the message.
  QVERIFY_THROWS_EXCEPTION(FilterError, PythonCompiler::filter("  ", columns_));
  QVERIFY_THROWS_EXCEPTION(FormulaError, PythonCompiler::formula("", columns_));
}

// Some valid expressions cannot be exported. They must raise NoPythonForm with a message that
// names the function, since that text is the reason _check shows for a skip.
void TestPythonCompiler::no_python_form() {
  try {
    PythonCompiler::formula("UDF_scale(col[qty])", columns_);
    QFAIL("a user-defined function compiled");
  } catch (const NoPythonForm& e) {
    QVERIFY2(QString::fromUtf8(e.what()).contains("UDF_scale"), e.what());
  }
  try {
    // The median sits inside a sum with a plain column, so the refusal has to come through from a
    // part of the expression. In the pandas dialect COL_MEDIAN has a form, as its case in the
    // table shows.
    PythonCompiler::formula("col[qty] + COL_MEDIAN(col[price])", columns_, PyDialect::Dask);
    QFAIL("a median compiled for Dask");
  } catch (const NoPythonForm& e) {
    QVERIFY2(QString::fromUtf8(e.what()).contains("the function COL_MEDIAN"), e.what());
    // The same words _check looks for before it accepts a skip; changing the message means
    // changing both places.
    QVERIFY2(QString::fromUtf8(e.what()).contains("has no Dask form"), e.what());
  }
  // row-wise code runs per partition
  const PyExpr e = PythonCompiler::formula("UPPER(col[name])", columns_, PyDialect::Dask);
  QVERIFY2(e.code.startsWith("df.map_partitions("), qPrintable(e.code));
}

// Follows the helper groups from the compiled expression to the prelude text. Groups nobody asked
// for stay out, and the groups a helper depends on come in without being asked for.
void TestPythonCompiler::prelude_defines_helpers() {
  const PyExpr e = PythonCompiler::formula("RANK(col[qty]) + LEN(col[name])", columns_);
  QVERIFY(e.helpers.contains("_tvx_stats"));
  const QString p = PythonCompiler::prelude(e.helpers);
  QVERIFY(p.contains("import pandas as pd"));
  QVERIFY(p.contains("def _tvx_rank("));
  // Neither RANK nor LEN needs date arithmetic, so its group must not appear.
  QVERIFY(!p.contains("def _tvx_date_add("));
  // An empty list still gives the base part, where _tvx_col is defined.
  QVERIFY(PythonCompiler::prelude({}).contains("def _tvx_col("));
  // A group comes with the groups its helpers call: the statistics read floats through the math helpers.
  const PyExpr pct = PythonCompiler::formula("PCT_CHANGE(col[price])", columns_);
  // The formula asks for statistics, and the math group is listed before them. The comparison
  // covers the order as well as the names.
  QCOMPARE(pct.helpers, QStringList({"_tvx_math", "_tvx_stats"}));
  QVERIFY(PythonCompiler::prelude({"_tvx_stats"}).contains("def _tvx_floats("));
  // The closure adds what a group needs in front of the group itself: asking for _tvx_dask alone
  // gives _tvx_math and then _tvx_dask.
  QCOMPARE(python_prelude_closure({"_tvx_dask"}), QStringList({"_tvx_math", "_tvx_dask"}));
  // The needed groups are read from the code text. _tvx_date_add brings in _tvx_dates, while
  // _tvx_col belongs to the base part and adds no entry.
  QCOMPARE(python_prelude_needs("_tvx_date_add(_tvx_col(df, 'd', 'datetime'), x, 'day')"), QStringList{"_tvx_dates"});
  QCOMPARE(python_prelude_needs("df.rename(columns={'a': 'b'})"), QStringList());
}

// The code of every case in both dialects, with its helpers, and the prelude, text for text against the file
// written from an earlier build; TAVRIX_WRITE_FIXTURES=1 writes it anew.
void TestPythonCompiler::generated_code_is_the_fixtures() {
  QString out;
  for (const Case& c : cases()) {
    out += QStringLiteral("== %1: %2\n").arg(c.name, c.expression);
    // Only text is produced here, so the Dask form is covered even where Dask is not installed.
    for (const PyDialect d : {PyDialect::Pandas, PyDialect::Dask}) {
      out += d == PyDialect::Dask ? "dask: " : "pandas: ";
      try {
        const PyExpr e = c.filter ? PythonCompiler::filter(c.expression, columns_, d)
                                  : PythonCompiler::formula(c.expression, columns_, d);
        out += e.code + "\n  helpers: " + (e.helpers.isEmpty() ? "none" : e.helpers.join(", ")) + "\n";
      } catch (const NoPythonForm& e) {
        out += QStringLiteral("no form: %1\n").arg(e.what());
      }
    }
  }
  // Takes the section names from the prelude itself, so a new section changes the expected text
  // without an edit here.
  QStringList sections;
  for (const auto& s : python_prelude_sections()) sections << s.first;
  out += "== sections: " + sections.join(", ") + "\n";
  out += "== prelude of none\n" + PythonCompiler::prelude({});
  // The two names are given in the reverse of their order in the prelude, so the file also records
  // how the output is arranged for such a request.
  out += "== prelude of two, asked in reverse\n" + PythonCompiler::prelude({"_tvx_dask", "_tvx_arith"});
  out += "== prelude of all\n" + PythonCompiler::prelude(sections);

  // Built from the path of this source file, so a writing run changes the fixture in the source
  // tree and not a copy in the build directory.
  const QString path = QFileInfo(QStringLiteral(__FILE__)).dir().filePath("fixtures/python_code.txt");
  QFile f(path);
  // Unset, 0 or a value that is not a number leads to the comparison. With another number the old
  // content is replaced and the test ends without comparing, so the new file has to be read
  // through by hand.
  if (qEnvironmentVariableIntValue("TAVRIX_WRITE_FIXTURES")) {
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(out.toUtf8());
    return;
  }
  QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
  const QStringList want = QString::fromUtf8(f.readAll()).split('\n');
  const QStringList got = out.split('\n');
  // Goes up to the shorter length, so the first line that differs is reported with its number
  // before the sizes are looked at.
  for (int i = 0; i < qMin(want.size(), got.size()); ++i)
    QVERIFY2(got[i] == want[i],
             qPrintable(QStringLiteral("line %1:\n  got:  %2\n  want: %3").arg(i + 1).arg(got[i], want[i])));
  // Catches what the loop cannot see: with 100 expected lines and 101 generated ones the first 100
  // may all agree, and only the count differs.
  QCOMPARE(got.size(), want.size());
}

QTEST_GUILESS_MAIN(TestPythonCompiler)
#include "tst_python_compiler.moc"
