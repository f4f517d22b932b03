// Files the worksheet read, read again by the exported code: the Python library of the pandas and the Dask export,
// run alone with /usr/bin/python3 as a user runs it, writes every cell as the sheet shows it.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "support/polluted_files.h"
#include "support/script_jobs.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/engine/csv_value_forms.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixworker::WorkerCodeExport;

namespace {

// Checks that exported Python reads a file as the worksheet did. Each ReadCase gives the bytes of
// a file and a key that steps_of() turns into worksheet steps. The main test loads the file, runs
// the steps, exports the code, runs the script on the same file and compares its rows with the
// sheet's frame as text, once for pandas and once for Dask. A second test compares the word lists
// inside the exported code with the C++ lists of the engine. Every data row works in its own
// temporary directory, so rows share no files.
struct ReadCase {
  // The tag names the data row and also steers the test: phrases in it such as "exact" or
  // "computed in floats" decide whether the head of the script is checked, so rewording a tag can
  // change what is tested.
  const char* tag;
  QByteArray bytes;
  QString file_name = QStringLiteral("data.csv");
  QString steps;        // "" for the load alone, else a key of steps_of()
  bool reopen = false;  // the worksheet saved with its rows and opened again before the export
};

// The steps of a case after the load.
QList<Step> steps_of(const QString& key) {
  // The case with this key has two cells of 9223372036854775807 in group a, whose sum,
  // 18446744073709551614, does not fit in an int64; group b gives 5 - 3 = 2.
  if (key == QLatin1String("group sum")) {
    OrderedMap aggs;
    aggs.insert(QStringLiteral("n"), QStringList{QStringLiteral("sum"), QStringLiteral("count")});
    return {Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("g")}},
                                      {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(aggs)}})};
  }
  if (key == QLatin1String("python step")) {
    // The code travels as base64, and CODE_BLOCK_IS_ENCODED has to say so. Its case holds 2^63-1
    // in id, or beside a missing cell in n, so the step runs on a frame whose n a float column
    // would round.
    const QByteArray code = "def plus_one(df):\n    df = df.copy()\n    df['m'] = df['id'] + 1\n    return df\n";
    return {Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, QString::fromLatin1(code.toBase64())},
                                      {StepParam::CODE_BLOCK_IS_ENCODED, true}})};
  }
  // The split works on the digits as text, so a price that went through a double on the way would
  // show other digits in the new columns.
  if (key == QLatin1String("split on a point"))
    return {Step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, QStringLiteral("price")},
                                          {StepParam::SPLIT_USING, QStringLiteral(".")},
                                          {StepParam::NUMBER_OF_SPLITS, -1}})};
  if (key == QLatin1String("one-hot"))
    return {Step(StepType::ONE_HOT,
                 {{StepParam::COLUMN_NAME, QStringLiteral("a")}, {StepParam::COLUMN_PREFIX, QStringLiteral("a")}})};
  if (key == QLatin1String("formula over another column"))
    return {Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("twice")},
                                         {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[id] * 2")}})};
  // False in the ascending list means largest first. The case's three large values differ by
  // 0.0001 only, and the order has to be ids 5, 1, 2 and then 4, which holds -1.5.
  if (key == QLatin1String("sort")) {
    return {Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("p")}},
                                  {StepParam::ASCENDING_LIST, QVariantList{false}}})};
  }
  if (key == QLatin1String("time sort"))
    return {Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("t")}},
                                  {StepParam::ASCENDING_LIST, QVariantList{true}}})};
  // Group a must give 123456789012345678901.25 + 0.01 = 123456789012345678901.26. In group b, 0.10
  // + 0.20 - 0.30 is exactly zero in decimals, while doubles leave about 5.6e-17.
  if (key == QLatin1String("exact group sums")) {
    OrderedMap aggs;
    aggs.insert(QStringLiteral("p"), QStringList{QStringLiteral("sum"), QStringLiteral("min"), QStringLiteral("max")});
    return {Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("g")}},
                                      {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(aggs)}})};
  }
  // This is four times p: 123456789012345678901.2345 gives 493827156049382715604.938, far more
  // digits than a double's 15 to 17.
  if (key == QLatin1String("exact arithmetic"))
    return {Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("q")},
                                         {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[p] + col[p] * 3")}})};
  // The "+ 0" and "* 1" make both sides computed values and not bare columns. Id 1 passes by
  // 0.0001 and id 4 by 0.25; id 2 fails by 0.1, and id 5 fails as -0.01 is below 0.
  if (key == QLatin1String("exact comparison"))
    return {Step(StepType::RUN_FILTER,
                 {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[p] > col[q] + 0 and col[q] * 1 >= -1")}})};
  // Id 1 ends in .2345 and passes; id 2 equals the limit and does not. Doubles of this size lie
  // 16384 apart, so a limit read as a float could not part the two.
  if (key == QLatin1String("comparison with a decimal number"))
    return {Step(StepType::RUN_FILTER,
                 {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[p] > 123456789012345678901.2344")}})};
  // The numbers are chosen to pass by the last digit. For id 1, p * 1.5 is
  // 185185183518518518351.85175; adding 0.0001 and 25 gives 185185183518518518376.85185, just
  // 0.00001 above the filter's limit. Id 4 passes through the second condition, as 4 > 3, and id 3
  // has no p and fails 3 > 3. The filter reads the column q that the formula makes, so the steps
  // must keep this order.
  if (key == QLatin1String("decimal numbers in a formula"))
    return {Step(StepType::RUN_FORMULA,
                 {{StepParam::NEW_COLUMN_NAME, QStringLiteral("q")},
                  {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[p] * 1.5 - -0.0001 + col[id] * 25")}}),
            Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION,
                                         QStringLiteral("col[q] > 18518518351851851837685184e-5 or col[id] > 3")}})};
  // Both limits are excluded and all three large values round to one double, so only decimal
  // comparison can keep id 1 (.2345) and drop ids 2 (.2344) and 4 (.2346).
  if (key == QLatin1String("decimal numbers of one float"))
    return {Step(StepType::RUN_FILTER,
                 {{StepParam::FILTER_EXPRESSION,
                   QStringLiteral("col[p] > 123456789012345678901.2344 and col[p] < 123456789012345678901.2346")}})};
  // Half of id 1's p is 61728394506172839450.61725, above the limit by 0.00005. That gap is lost
  // in doubles, and this is the one case whose tag expects the script to say it computes in
  // floats.
  if (key == QLatin1String("decimal division"))
    return {Step(StepType::RUN_FILTER,
                 {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[p] / 2 > 61728394506172839450.6172")}})};
  // Taking away id * -2 adds twice the id: id 1 gives d = p + 2, so big is false, and id -2 gives
  // -0.00001 - 4 = -4.00001, so big is true. The second formula needs the d of the first.
  if (key == QLatin1String("exact formulas"))
    return {Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("d")},
                                         {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[p] - col[id] * -2")}}),
            Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("big")},
                                         {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[p] >= col[d]")}})};
  // Two keys share one step, and the first letter picks the technique, so a further key starting
  // with "a" would become an average. The exact mean of the average case is
  // 23407245438650478.641152263, where doubles lie 4 apart. The custom value has blanks around it
  // and six decimals, two more than any cell of its column.
  if (key == QLatin1String("average fill") || key == QLatin1String("custom fill"))
    return {Step(StepType::HANDLE_MISSING,
                 {{StepParam::HANDLE_MISSING_TECHNIQUE,
                   key.startsWith(u'a') ? QStringLiteral("average") : QStringLiteral("custom")},
                  {StepParam::COLUMN_LIST, QStringList{QStringLiteral("p")}},
                  {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QStringLiteral(" -1234567.123456 ")}})};
  if (key == QLatin1String("NaN formula"))
    return {Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QStringLiteral("v")},
                                         {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[x] + 1")}})};
  // Id 3 is an empty cell and ids 5 to 7 pass by their id, so only ids 2 and 4, written nan and
  // NaN, depend on whether a NaN counts as BLANK.
  if (key == QLatin1String("NaN filter"))
    return {
        Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[x] == BLANK or col[id] > 4")}})};
  if (key == QLatin1String("NaN sort"))
    return {Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("x")}},
                                  {StepParam::ASCENDING_LIST, QVariantList{false}}})};
  // Group a mixes NaN with numbers, group b holds a missing cell and a NaN, and group c holds inf
  // and -inf, whose sum is NaN in IEEE arithmetic.
  if (key == QLatin1String("NaN group")) {
    OrderedMap aggs;
    aggs.insert(QStringLiteral("x"),
                QStringList{QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("max")});
    return {Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{QStringLiteral("g")}},
                                      {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(aggs)}})};
  }
  // An unknown key ends here like the empty one, so a misspelt key gives a case that tests the
  // load alone and raises no error.
  return {};
}

// Calls row with 0 to n - 1 and adds the line feed itself, so a row must not end in one. The
// header is taken as it is and has to bring its own.
QByteArray many_rows(const QByteArray& header, int n, const std::function<QByteArray(int)>& row) {
  QByteArray b = header;
  for (int i = 0; i < n; ++i) b += row(i) + '\n';
  return b;
}

// Values of each kind the sheet holds, one file each.
QList<ReadCase> value_kinds() {
  // Members left out of a case take the defaults of ReadCase. The two date files hold the same
  // days: 13/01/2020 can only be day first, which makes 02/03/2021 the 2nd of March, and
  // 01/13/2020 can only be month first, which makes 03/02/2021 that day too. 2^53+1 is the first
  // whole number a double cannot hold.
  return {
      {"day-first dates", "id,d\n1,13/01/2020\n2,02/03/2021\n3,\n4,25/12/1999\n"},
      {"month-first dates", "id,d\n1,01/13/2020\n2,03/02/2021\n3,\n4,12/25/1999\n"},
      {"NaN apart from a missing cell", "id,x\n1,1.5\n2,nan\n3,\n4,NaN\n5,-2.25\n"},
      {"infinities", "id,x\n1,1.5\n3,inf\n4,-inf\n5,\n"},
      {"2^53+1", "id,n\n1,9007199254740993\n2,5\n3,\n"},
      {"2^63-1 and a missing cell", "id,n\n1,9223372036854775807\n2,\n3,-9223372036854775808\n"},
      {"unsigned 2^64-1", "id,n\n1,18446744073709551615\n2,7\n"},
      {"CR and LF inside fields", "id,t,n\n1,\"first\rsecond\",5\n2,\"a\nb\",6\n3,plain,7\n"},
      {"a lone CR in a quoted field", "id,t,n\n1,first,5\n2,\"first\rsecond\",6\n3,third,7\n"},
      {"times of day", "id,t\n1,00:00\n2,13:05:09\n3,\n4,23:59:59.250\n5,07:30\n"},
      {"the end of a day, a one-digit hour and digits past microseconds",
       "id,t\n1,24:00:00\n2,1:05\n3,12:30:15.1234567\n4,\n5,06:00:00.000\n"},
      {"a sort on times of day", "id,t,n\n1,13:05,2\n2,,3\n3,00:00:30,4\n4,09:15:00.5,5\n", "data.csv", "time sort"},
      {"times of day saved and reopened", "id,t\n1,00:00\n2,\n3,18:45:01.5\n", "data.csv", "", true},
      {"a sort on times of day saved and reopened", "id,t\n1,13:05\n2,\n3,00:00:30\n", "data.csv", "time sort", true},
      {"exact decimals of 18 digits", "id,p\n1,1234567890123456.78\n2,-0.05\n3,\n4,9999999999999999.99\n5,7.1\n"},
      {"exact decimals of 25 digits", "id,p\n1,123456789012345678901.2345\n2,-7.5\n3,\n4,0.0001\n"},
      {"exact decimals of 38 digits",
       "id,p\n1,123456789012345678901234567890123.45678\n2,0.00001\n3,\n4,-99999999999999999999999999999999.99999\n"},
  };
}

// Exact decimals through the steps that read their digits or compute with them.
QList<ReadCase> decimal_steps() {
  QList<ReadCase> out;
  out << ReadCase{"a split of a 25-digit price on a point", "id,price\n1,8971857886668192345678901.25\n2,12.50\n3,\n",
                  "data.csv", "split on a point"};
  out << ReadCase{"one-hot column names of exact decimals",
                  "id,a\n1,-999999999999999999.99\n2,5.25\n3,-999999999999999999.99\n4,\n", "data.csv", "one-hot"};
  out << ReadCase{"an untouched exact column of 300 cells",
                  many_rows("id,p\n", 300,
                            [](int i) {
                              // Row 0 holds 12345678901231000.10. From row 244 on, 1000 + i * 37
                              // has five digits, as 244 gives 10028, so the whole part grows from
                              // 17 to 18 digits; 10 + i % 90 keeps the decimals at two, from 10 to
                              // 99.
                              return QByteArray::number(i) + ",1234567890123" + QByteArray::number(1000 + i * 37) +
                                     "." + QByteArray::number(10 + i % 90);
                            }),
                  "data.csv", "formula over another column"};
  // One file serves four cases. It sets the words nan and NaN beside a truly empty cell and both
  // infinities, and the tag of each case is also its key in steps_of(), so the two must be changed
  // together.
  const QByteArray nan = "id,g,x\n1,a,1.5\n2,a,nan\n3,b,\n4,b,NaN\n5,a,-2.25\n6,c,inf\n7,c,-inf\n";
  for (const char* key : {"NaN formula", "NaN filter", "NaN sort", "NaN group"})
    out << ReadCase{key, nan, "data.csv", QString::fromLatin1(key)};
  // Rows 0 to 513 are nan and the last 86 are 0.5, so a reader that judged the column by its first
  // 514 rows would see no number.
  out << ReadCase{"514 NaN cells of a float column",
                  many_rows("id,x\n", 600, [](int i) { return QByteArray::number(i) + (i < 514 ? ",nan" : ",0.5"); })};
  out << ReadCase{"a sort on exact decimals",
                  "id,p\n1,123456789012345678901.2345\n2,123456789012345678901.2344\n3,\n4,-1.5\n"
                  "5,123456789012345678901.2346\n",
                  "data.csv", "sort"};
  out << ReadCase{"Group By sums of exact decimals",
                  "g,p\na,123456789012345678901.25\nb,0.10\na,0.01\nb,0.20\na,\nb,-0.30\n", "data.csv",
                  "exact group sums"};
  out << ReadCase{"arithmetic on exact decimals", "id,p\n1,123456789012345678901.2345\n2,-7.5\n3,\n", "data.csv",
                  "exact arithmetic"};
  out << ReadCase{"a comparison of exact decimals",
                  "id,p,q\n1,123456789012345678901.2345,123456789012345678901.2344\n2,123456789012345678900.9,"
                  "123456789012345678901\n3,,5\n4,1.5,1.25\n5,-0.01,0\n",
                  "data.csv", "exact comparison"};
  out << ReadCase{"exact formulas of 38 digits",
                  "id,p\n1,123456789012345678901234567890123.45678\n-2,-0.00001\n3,\n,7\n", "data.csv",
                  "exact formulas"};
  out << ReadCase{"missing exact decimals filled with their average",
                  "id,p\n1,12345678901234567.1234567891\n2,\n3,-1.0000000001\n4,57876057414716869.80\n", "data.csv",
                  "average fill"};
  out << ReadCase{"a custom value widens an exact column", "id,p\n1,99999999999999.9999\n2,\n3,-0.0001\n", "data.csv",
                  "custom fill"};
  out << ReadCase{"a comparison of exact decimals with a decimal number",
                  "id,p\n1,123456789012345678901.2345\n2,123456789012345678901.2344\n3,\n4,1e2\n", "data.csv",
                  "comparison with a decimal number"};
  out << ReadCase{"exact decimals and decimal numbers in a formula",
                  "id,p\n1,123456789012345678901.2345\n2,123456789012345678901.2344\n3,\n4,-0.5\n", "data.csv",
                  "decimal numbers in a formula"};
  out << ReadCase{
      "exact decimals between decimal numbers a float cannot tell apart",
      "id,p\n1,123456789012345678901.2345\n2,123456789012345678901.2344\n3,\n4,123456789012345678901.2346\n",
      "data.csv", "decimal numbers of one float"};
  out << ReadCase{"a division of exact decimals computed in floats",
                  "id,p\n1,123456789012345678901.2345\n2,123456789012345678900.0001\n3,\n4,1e2\n", "data.csv",
                  "decimal division"};
  return out;
}

// The shapes the exported reader once read otherwise than the sheet.
QList<ReadCase> read_faults() {
  QList<ReadCase> out;
  out << ReadCase{"day-first dates with missing cells", many_rows("id,when,amount\n", 50000, [](int i) {
                    // Days stop at 28, so every day and month pair is a real date. Row 12 is the
                    // first that cannot be month first: 13/01/2012. Row 7 and each 50th after it
                    // have no date, 1000 cells in all.
                    const int day = 1 + i % 28, month = 1 + (i / 28) % 12;
                    const QByteArray d = i % 50 == 7 ? QByteArray()
                                                     : QByteArray::number(day).rightJustified(2, '0') + '/' +
                                                           QByteArray::number(month).rightJustified(2, '0') + '/' +
                                                           QByteArray::number(2000 + i % 20);
                    return QByteArray::number(i) + ',' + d + ',' + QByteArray::number(i % 97);
                  })};
  out << ReadCase{"Group By sum of int64 values past 2^63",
                  "g,n\na,9223372036854775807\na,9223372036854775807\nb,5\na,\nb,-3\n", "data.csv", "group sum"};
  out << ReadCase{"a Python step over 2^63-1 and a missing cell",
                  "id,n\n1,9223372036854775807\n2,\n3,-9223372036854775808\n", "data.csv", "python step"};
  out << ReadCase{"decimal commas", "id;val\n1;1,5\n2;2,25\n3;-0,5\n4;\n"};
  // Here the point groups thousands and the comma starts the decimals, so 1.234,75 is 1234.75. The
  // two escaped bytes are one UTF-8 letter.
  out << ReadCase{"semicolon file of decimal commas, thousands and day-first dates",
                  "id;when;amount;city\n1;13/01/2024;1,5;K\xc3\xb6ln\n2;02/03/2024;1.234,75;Lyon\n3;;-0,25;Ghent\n"
                  "4;25/12/2023;10,0;Porto\n"};
  // The last amount, 1.234.567, has two points and so cannot be a decimal number; it shows that
  // 1.000 in the same column is a thousand.
  out << ReadCase{"dots between thousands", "id;amount;val\n1;1.000;1,5\n2;25.000;2,5\n3;1.234.567;3,0\n"};
  // Only the third row opens a quote, and nothing closes it. A reader that took it as a quoted
  // field would swallow the thousands of rows that follow.
  out << ReadCase{"stray quote early in a semicolon file", many_rows("id;name;amount\n", 21000, [](int i) {
                    return i == 2 ? QByteArray("3;\"broken; field;30")
                                  : QByteArray::number(i + 1) + ";name " + QByteArray::number(i) + ";" +
                                        QByteArray::number(i % 7) + ",5";
                  })};
  out << ReadCase{"stray quote in the header", "id,\"name,amount\n1,Ann,5\n2,Bob,6\n3,Cy,7\n"};
  out << ReadCase{"backslash-escaped quotes", "id,t,n\n1,\"say \\\"hi\\\", ok\",5\n2,\"plain, text\",6\n3,\"x\",7\n"};
  // In the file the fifth name holds a backslash, then a real line feed, all between apostrophes,
  // so one record covers two lines.
  out << ReadCase{"a line end escaped with a backslash inside a value quoted with apostrophes",
                  "id,name,v\n1,'name 1',1.5\n2,'name 2',2.5\n3,'name 3',3.5\n4,'name 4',4.5\n5,'first\\\nsecond 5',"
                  "5.5\n6,'name 6',6.5\n7,'name 7',7.5\n8,'name 8',8.5\n"};
  // Row 4 has no comma between the name and the quoted text, and that text holds a comma of its
  // own; the row therefore still has three commas outside or inside quotes, but only two of them
  // can separate fields.
  out << ReadCase{"missing separator before a quote",
                  "id,name,desc,url\n1,Red cup,\"Holds 200 ml, plain\",https://example.com/1\n"
                  "2,Green cup,\"Holds 250 ml, plain\",https://example.com/2\n"
                  "3,Tea pot,\"Holds 1 l, glass\",https://example.com/3\n"
                  "4,Blue mug\"Holds 300 ml, dishwasher safe\",https://example.com/4\n"
                  "5,Plate,\"Flat, white\",https://example.com/5\n"};
  out << ReadCase{"a footer line of text below an empty row of commas",
                  "region,units,revenue\r\nr1,10,100.5\r\nr2,20,200.5\r\nr3,30,300.5\r\n,,\r\nSource: ERP export\r\n"};
  out << ReadCase{"a footer line of text below an empty row of semicolons",
                  many_rows("Umsatz 2024;;\r\n;;\r\nRegion;Menge;Umsatz\r\n", 1000, [](int i) {
                    // Each row ends in a lone carriage return that many_rows() completes to CR LF.
                    // The last row, 999, also carries the empty row and the footer, as nothing can
                    // be added after many_rows() has built the rows.
                    return "r" + QByteArray::number(i) + ';' + QByteArray::number(i) + ';' + QByteArray::number(i) +
                           (i == 999 ? ",5\r\n;;\r\nQuelle: ERP\r" : ",5\r");
                  })};
  out << ReadCase{"a footer line of text below an empty row of tabs",
                  "Umsatz 2024\t\t\n\t\t\nRegion\tMenge\tUmsatz\nr1\t1\t1,5\nr2\t2\t2,5\nr3\t3\t3,5\n\t\t\n"
                  "Quelle: ERP\n"};
  // The byte e9 followed by a line feed is not valid UTF-8, while the rest of the file is plain
  // ASCII.
  out << ReadCase{"one byte of another encoding", "id,name\n1,Ann\n2,Jos\xe9\n3,Bob\n"};
  // The size of 20 is needed because the text is full of zero bytes, and a QByteArray made from
  // the pointer alone would stop at the first. The escape \000 is written with three digits so
  // that the 1 after it stays a character of its own.
  out << ReadCase{"UTF-16 text", QByteArray("\xff\xfei\0d\0,\0n\0\n\0001\0,\0\xe9\0\n\0", 20)};
  return out;
}

// A failed check in here marks the test as failed but returns from this helper only; the caller
// goes on. The file is closed, and so flushed, when f goes out of scope, before anything reads it.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

class TestWorkerCodeExportReads : public QObject {
  Q_OBJECT

 private slots:
  // Every file of the reader's fixture table, of the faults the exported reader had and of the value kinds, through
  // the pandas and the Dask library: the script's output holds the sheet's names and every cell as the sheet shows it.
  void files_read_as_the_sheet_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("reopen");
    // The fixture files join with a tag and bytes only, so they run as data.csv, with no steps and
    // no reopening.
    QList<ReadCase> cases = value_kinds() + read_faults() + decimal_steps();
    for (const auto& p : tavrix_test::polluted_files()) cases << ReadCase{p.tag, p.bytes};
    // Every case gives two rows, and the engine stands before the tag, as in "DASK infinities".
    // The values must be streamed in the order of the columns added above.
    for (const char* e : {"PANDAS", "DASK"})
      for (const ReadCase& c : cases)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(e), QLatin1String(c.tag))))
            << c.bytes << c.file_name << QString::fromLatin1(e) << c.steps << c.reopen;
  }
  void files_read_as_the_sheet() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(QString, engine);
    QFETCH(QString, steps);
    QFETCH(bool, reopen);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath(file_name), out = home.filePath("out.csv");
    write(src, bytes);
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(src));
    QVERIFY2(loaded.success, qPrintable(loaded.msg));
    // One result comes back per step, and the message of the first that failed is shown. With no
    // steps the loop has nothing to check.
    for (const OPResult& ran : wsm->run_step_list(steps_of(steps), false)) QVERIFY2(ran.success, qPrintable(ran.msg));
    if (reopen) {
      const QString saved_path = home.filePath(QStringLiteral("ws") + CoreDef::APP_FILE_TYPE);
      const OPResult saved = wsm->save_ws(std::make_shared<LocalFileConnConf>(saved_path), true);
      QVERIFY2(saved.success, qPrintable(saved.msgs_text() + saved.details));
      // A new manager takes the place of the old one, so that what is exported and compared below
      // comes from the saved worksheet and not from memory.
      wsm = WorksheetManager::create();
      const OPResult opened = wsm->load(std::make_shared<LocalFileConnConf>(saved_path));
      QVERIFY2(opened.success, qPrintable(opened.msgs_text() + opened.details));
      // The saved rows keep the time column's mark.
      QCOMPARE(wsm->current_table()->origins().value(QStringLiteral("t")), QStringLiteral("TIME"));
    }
    GenerateCodeRequest r(TVXEng_from_string(engine), {"PYTHON_LIB"}, "Main", "", OrderedMap(), "ws1", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    // The request goes through JSON and back before it is used, so a field that its JSON form lost
    // would show up in the script. The step columns have to be set before that, and after the
    // steps have run.
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    QString problem;
    // The script is given the same source file the sheet loaded. A failure of the run as a whole
    // comes back in problem, one of this script in the "error" of its result, which is filed under
    // the output path.
    const QJsonObject ran = tavrix_test::run_script_jobs(
        home.path(), {QJsonObject{{"script", home.filePath("exports/ws1/ws1.py")}, {"input", src}, {"output", out}}},
        &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QJsonObject result = ran.value(out).toObject();
    QVERIFY2(!result.contains("error"), qPrintable(result.value("error").toString()));
    const QJsonArray got = result.value("rows").toArray();
    const DataFrame& df = *wsm->ws()->df();
    // A missing cell becomes empty text, the way it stands in a CSV file, so this comparison
    // cannot tell a missing cell from an empty string.
    const auto sheet_row = [&df](qint64 k) {
      QStringList sheet;
      for (int c = 0; c < df.column_count(); ++c)
        sheet << (df.column(c).is_valid(k) ? df.column(c).text(k) : QString());
      return sheet;
    };
    // Row 0 of the script's output is the header, so the sheet's row k is found at k + 1.
    const auto script_row = [&got](qint64 k) {
      QStringList cells;
      for (const auto& v : got[k + 1].toArray()) cells << v.toString();
      return cells;
    };
    // The first lines name the exact decimal columns computed in floats: only those the expression languages read
    // or make; the steps of exact decimals keep them exact.
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    // The tag begins with the engine's name, so it is searched for phrases and not compared whole.
    // Cases with none of these phrases skip the check of the script's head.
    if (tag.contains(QLatin1String("exact")) || tag.contains(QLatin1String("past 2^63")) ||
        tag.endsWith(QLatin1String("computed in floats")) || tag.contains(QLatin1String("on a point"))) {
      QFile script(home.filePath("exports/ws1/ws1.py"));
      QVERIFY(script.open(QIODevice::ReadOnly));
      const QByteArray head = script.read(2000);
      const bool floats = tag.endsWith(QLatin1String("computed in floats"));
      // Tested both ways: the division case must carry the note, and the other cases picked here
      // must not. Only the first 2000 bytes are searched, so the note has to stand near the top of
      // the script.
      QVERIFY2(head.contains("Computes in floats") == floats, head.constData());
      if (floats) {
        QVERIFY2(head.contains("exact decimals: the column 'p'."), head.constData());
      }
    }
    // The counts are compared first, because the loop below indexes the script's rows by the
    // sheet's row count.
    QCOMPARE(got.size(), df.row_count() + 1);
    QStringList names, header;
    for (int c = 0; c < df.column_count(); ++c) names << df.column(c).name();
    for (const auto& v : got[0].toArray()) header << v.toString();
    QCOMPARE(header, names);
    // Cells are compared as text and in order, so a different number of decimals or a changed row
    // order fails even where the values are equal.
    for (qint64 k = 0; k < df.row_count(); ++k) {
      const QStringList sheet = sheet_row(k), cells = script_row(k);
      QVERIFY2(
          cells == sheet,
          qPrintable(
              QStringLiteral("row %1: %2 where the sheet has %3").arg(k + 1).arg(cells.join('|'), sheet.join('|'))));
    }
  }

  // The exported reader's words of a missing value and of a report's total are the reader's own lists, written once
  // into the library and the notebook when the code is made; the bundled runtime holds none of its own.
  void word_lists_are_the_readers_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("form");
    QTest::newRow("pandas library") << "PANDAS"
                                    << "PYTHON_LIB";
    QTest::newRow("Dask library") << "DASK"
                                  << "PYTHON_LIB";
    QTest::newRow("pandas notebook") << "PANDAS"
                                     << "JUPYTER";
  }
  // Works in two stages: it checks as text that each list is assigned once in the exported code,
  // then runs the code's definitions in Python and compares the lists with those of the engine.
  void word_lists_are_the_readers() {
    QFETCH(QString, engine);
    QFETCH(QString, form);
    QFile bundled(QStringLiteral(":/tavrixcore/python/code_export_text.py"));
    QVERIFY(bundled.open(QIODevice::ReadOnly));
    const QByteArray runtime = bundled.readAll();
    QVERIFY(runtime.contains("_MISSING_WORDS") && runtime.contains("_TOTAL_WORDS"));
    // The runtime may use both names but must not assign them; the space and equals sign tell an
    // assignment from a use.
    QVERIFY2(!runtime.contains("_MISSING_WORDS =") && !runtime.contains("_TOTAL_WORDS ="), "a list of its own");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("data.csv");
    write(src, "region,units\nnorth,3\nsouth,NA\n\nTotal,3\n");
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(src));
    QVERIFY2(loaded.success, qPrintable(loaded.msg));
    GenerateCodeRequest r(TVXEng_from_string(engine), {form}, "Main", "", OrderedMap(), "ws1", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    QFile made(home.filePath(form == QLatin1String("JUPYTER") ? "exports/ws1/ws1.ipynb" : "exports/ws1/ws1.py"));
    QVERIFY(made.open(QIODevice::ReadOnly));
    QByteArray code = made.readAll();
    if (form == QLatin1String("JUPYTER")) {
      // The code cells in order, as a notebook runs them.
      QByteArray cells;
      // A notebook is JSON, and the source of a cell is a list of lines that keep their own line
      // ends, so they are joined with nothing between. Text cells are left out, as they are not
      // Python.
      for (const auto& cell : QJsonDocument::fromJson(code).object().value("cells").toArray())
        if (cell.toObject().value("cell_type").toString() == QLatin1String("code"))
          for (const auto& line : cell.toObject().value("source").toArray()) cells += line.toString().toUtf8();
      code = cells;
    }
    // The leading line feed counts only assignments that start a line, not indented ones or a
    // mention inside other code.
    QCOMPARE(code.count("\n_MISSING_WORDS = "), 1);
    QCOMPARE(code.count("\n_TOTAL_WORDS = "), 1);
    // The lists the code runs with, in its own Python.
    const QString script = home.filePath("lists.py");
    // Only the part above the SOURCE_PATH line is run, which is enough to define the lists without
    // reading a source file. If that line is absent, index() raises an error and the exit code
    // checked below is not 0. The name "exported" keeps a block guarded by __main__ from running.
    write(script,
          "import json, sys\n"
          "code = open(sys.argv[1], encoding='utf-8').read()\n"
          "space = {'__name__': 'exported'}\n"
          "exec(compile(code[:code.index('\\nSOURCE_PATH = ')], 'exported', 'exec'), space)\n"
          "print(json.dumps([sorted(space['_MISSING_WORDS']), sorted(space['_TOTAL_WORDS'])]))\n");
    const QString code_path = home.filePath("code.py");
    write(code_path, code);
    QProcess py;
    py.start("/usr/bin/python3", {script, code_path});
    // Waits up to two minutes; the exit code means nothing until the process has finished.
    QVERIFY(py.waitForFinished(120000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QJsonArray got = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    // Both sides go through this one sort, so the order in which Python or the engine keeps its
    // words does not matter. Repeated words still count.
    const auto sorted = [](QStringList words) {
      std::sort(words.begin(), words.end());
      return words;
    };
    const auto listed = [&sorted](const auto& words) {
      QStringList out;
      // A string_view need not end in a zero byte, so its size is passed along with the pointer.
      for (const std::string_view w : words) out << QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size()));
      return sorted(out);
    };
    QCOMPARE(sorted(got.at(0).toVariant().toStringList()), listed(tavrixcore::engine::value_forms::missing_words));
    QCOMPARE(sorted(got.at(1).toVariant().toStringList()), listed(tavrixcore::engine::value_forms::total_words));
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportReads)
#include "tst_worker_code_export_reads.moc"
