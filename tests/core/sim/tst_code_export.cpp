// Exported worksheet code run with the system Python: every kind of step, a chain, a join, the Dask dialect and
// the notebook give the worksheet's own rows, columns and types.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <cmath>

#include "code_export_runs.h"
#include "core/common/sim_worker.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

// Six unsorted records chosen for their edge cases: id 1 comes twice, qty 2.5 comes twice so that
// a sort on it has ties, and some names are not ASCII. One qty is empty and another is the text
// nan, because the worksheet tells a missing value from a NaN: the change to Integer must report
// exactly 1 NaN.
const QByteArray MAIN_CSV =
    "id,name,qty,flag,day,ts,tags\n"
    "3,Zoë,2.5,true,2024-01-03,2024-01-03 10:15:00,a b c\n"
    "1,amy,,false,2024-01-01,2024-01-01 00:30:00,x\n"
    "2,,nan,true,2024-01-01,2024-01-01 23:59:59,\n"
    "1,Ärger,7.0,,2024-01-05,2024-01-05 12:00:00,  p   q \n"
    "5,bob,-1.25,false,,2024-01-02 08:00:00,d e\n"
    "4,émile,2.5,true,2024-01-02,,f\n";

// Id 1 comes twice here as well as in main.csv, so a join on id multiplies those rows. Left ids 3,
// 1, 2, 1, 5, 4 give 1 + 2 + 1 + 2 + 1 + 1 = 8 rows in a left join, and the unmatched id 9 makes 9
// in an outer one. The second qty column makes the overlap suffix necessary.
const QByteArray RIGHT_CSV =
    "id,label,qty\n"
    "1,one,10\n"
    "3,three,30\n"
    "1,uno,11\n"
    "9,nine,90\n";

// Timestamps over years, weekends and hours outside 09:00-17:00, with a date column.
const QByteArray WIDE_CSV =
    "ts,d,v\n"
    "2023-12-30 18:00:00,2023-12-30,1\n"
    "2024-01-06 08:00:00,2024-01-06,2\n"
    "2024-01-15 16:59:59,2024-01-15,4\n"
    "2024-01-16 07:00:00,2024-01-16,8\n"
    "2024-02-29 23:00:00,2024-02-29,16\n"
    "2024-06-30 12:00:00,2024-06-30,32\n"
    ",,64\n"
    "2025-03-01 09:00:00,2025-03-01,128\n"
    "2026-11-14 10:30:00,2026-11-14,256\n";

// Day-first dates and times, which pandas alone reads month first where it can.
const QByteArray DAY_FIRST_CSV =
    "d,t,v\n"
    "13/01/2024,13/01/2024 10:00:00,1\n"
    "02/03/2024,02/03/2024 23:15:00,2\n"
    ",,3\n"
    "11/12/2024,11/12/2024 00:00:01,4\n";

// People to predict for: missing ages (an Int64 column), empty cities, a class that follows age and city.
QByteArray people_csv() {
  // No random numbers are used, so each run trains and predicts on the same 80 rows. As 37 and 60
  // share no factor, the ages go through 60 different values from 18 to 77 before they repeat.
  QByteArray out = "age,city,member,grade\n";
  const char* cities[] = {"Oslo", "Lima", "Pune", ""};
  for (int i = 0; i < 80; ++i) {
    const int age = 18 + (i * 37) % 60;
    // The cities take turns in the order Oslo, empty, Pune, Lima, since i * 7 modulo 4 gives 0, 3,
    // 2, 1.
    const char* city = cities[(i * 7) % 4];
    // Lima rows leave when older than 45, all others when 45 or younger. Row 3 is 69 and Lima, so
    // it leaves; row 1 is 55 with no city, so it stays. The empty city is still a valid C string
    // whose first character is the terminator, which counts as not L.
    const bool leave = (age > 45) == (city[0] == 'L');
    // Every eleventh age is blanked only here, after the class was worked out from it, so these
    // rows keep a class that follows an age the model cannot see.
    out += QStringLiteral("%1,%2,%3,%4\n")
               .arg(i % 11 == 0 ? QString() : QString::number(age), QString::fromLatin1(city),
                    i % 3 == 0 ? QStringLiteral("true") : QStringLiteral("false"),
                    leave ? QStringLiteral("leave") : QStringLiteral("stay"))
               .toUtf8();
  }
  return out;
}

// A daily series with an integer and a bool column, which the forecast rows leave empty.
QByteArray series_csv() {
  QByteArray out = "day,sales,shop,open\n";
  const QDate first(2024, 1, 1);
  // Sales rise by 2 a day with a weekly ripple on top: day 6 gives 100 + 12 + 6 = 118 and day 7
  // falls back to 114. The 90 days run from 1 January to 30 March 2024 without a gap, which suits
  // the daily frequency the model is built with.
  for (int i = 0; i < 90; ++i)
    out += QStringLiteral("%1,%2,%3,%4\n")
               .arg(first.addDays(i).toString(Qt::ISODate))
               .arg(100 + i * 2 + (i % 7))
               .arg(i % 3)
               .arg(i % 2 ? "true" : "false")
               .toUtf8();
  return out;
}

// Goes through a real Step and its own serialiser, so the table holds the same JSON objects that
// RunStepsRequest takes and no key is spelled by hand.
QJsonObject step(StepType t, StepParams p) { return Step(t, std::move(p)).to_dict(SecretForm::CLEAR); }

// Inserts the entries in the order written. A step parameter is a QVariant, so callers wrap the
// result in QVariant::fromValue.
OrderedMap omap(const QList<QPair<QString, QVariant>>& entries) {
  OrderedMap m;
  for (const auto& e : entries) m.insert(e.first, e.second);
  return m;
}

// The two lists are matched by position and need the same length: {"qty", "name"} with {false,
// true} sorts qty downwards and, within equal qty, name upwards.
QJsonObject sort_step(QStringList cols, QVariantList asc) {
  return step(StepType::SORT, {{StepParam::COLUMN_LIST, cols}, {StepParam::ASCENDING_LIST, asc}});
}
QJsonObject filter_step(const QString& e) { return step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, e}}); }
QJsonObject formula_step(const QString& name, const QString& e) {
  return step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, name}, {StepParam::FORMULA_EXPRESSION, e}});
}
// The right table's path is the one the worker sees; initTestCase writes the same file below
// home_. Both sides have a qty column, so the right one comes out with the suffix _right, and the
// summary column is asked for as well.
QJsonObject join_step(const QString& how) {
  return step(StepType::JOIN,
              {{StepParam::CONN_CONF,
                QVariant::fromValue<ConnConfPtr>(std::make_shared<NodeFileConnConf>("/home/ubuntu/in/right.csv"))},
               {StepParam::RIGHT_WS_UUID, QString("right-ws")},
               {StepParam::LEFT_KEY_COLUMN_NAME, QString("id")},
               {StepParam::RIGHT_KEY_COLUMN_NAME, QString("id")},
               {StepParam::JOIN_TECHNIQUE, how},
               {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QString("_right")},
               {StepParam::JOIN_SUMMARY_COLUMN, true}});
}
// A Python string literal of a path.
QString engine_literal(const QString& s) {
  // Qt writes the path as a one-element JSON array, which takes care of quotes and backslashes,
  // and the two brackets are then cut off: a"b becomes ["a\"b"] and then "a\"b". Python reads
  // these JSON escapes the same way.
  return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
// Text is turned into UTF-8 before it is encoded, so code with characters outside Latin-1 would
// survive; the encoded form itself is plain ASCII.
QString b64(const QString& s) { return QString::fromLatin1(s.toUtf8().toBase64()); }

// One line of the test table. rows() fills it by position, so the order of the fields is part of
// its use: a row that sets a late field must spell out those before it, and a new field belongs at
// the end with a default.
struct Row {
  QString name;
  QList<QJsonObject> steps;
  bool dask = false;      // the Dask export runs too
  bool notebook = false;  // the notebook is executed too
  // A file name below the in directory. One that ends in .csv also makes load_and_run demand the
  // formats the load read it with.
  QString source = "main.csv";
  // Any value but 0 also selects the row for each_row_in_blocks_alone, and needs dask set to have
  // an effect on reading.
  int block_bytes = 0;  // Dask reads the source in blocks of this size, and both exports write their result
  // The note the worksheet gives the steps; and whether a NaN the worksheet writes as the text nan is missing in
  // the exports (which hold NaN as missing).
  QString note = {};
  bool nan_text_missing = false;
};

// The v values of wide.csv are powers of two, so a sum tells which rows fell into a bin: 14 can
// only be 2 + 4 + 8, the three rows of January 2024. The 64 belongs to the row without a date and
// would show up at once if it were counted.
QJsonObject calendar_sample(const QString& date_col, const QString& agg, const QString& freq) {
  return step(StepType::TIME_SAMPLE, {{StepParam::TIME_SAMPLE_DATE_COL, date_col},
                                      {StepParam::TIME_SAMPLE_SUMMARY_COL, QString("v")},
                                      {StepParam::TIME_SAMPLE_AGG_METHOD, agg},
                                      {StepParam::TIME_SAMPLE_FREQUENCY, freq}});
}

// One step of each kind in a chain (the predictions aside, which have no Dask form).
QList<QJsonObject> every_kind(const QString& code) {
  // The order matters, as later steps use columns that earlier ones make: label comes from the
  // join, twice from the code, big_count from the grouping. The filter drops only id 5, whose qty
  // is neither blank nor its id below 5. The five rows left become 7 in the join, so the limit of
  // 20 in the SQL cuts nothing off.
  return {
      filter_step("col[id] < 5 or col[qty] == BLANK"),
      formula_step("big", "col[id] * 100"),
      sort_step({"qty", "name"}, {false, true}),
      step(StepType::UPDATE_VALUES,
           {{StepParam::COLUMN_NAME, QString("qty")}, {StepParam::OLD_VALUE, 2.5}, {StepParam::NEW_VALUE, 9.75}}),
      step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("custom")},
                                      {StepParam::COLUMN_LIST, QStringList{"name"}},
                                      {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QString("none")}}),
      step(StepType::HANDLE_MISSING,
           {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("average")}, {StepParam::COLUMN_LIST, QStringList{"qty"}}}),
      step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, QString("tags")},
                                    {StepParam::SPLIT_USING, QString("")},
                                    {StepParam::NUMBER_OF_SPLITS, 1}}),
      step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, QString("flag")}, {StepParam::COLUMN_PREFIX, QString("f")}}),
      step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, QString("name")}}),
      join_step("left"),
      step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, b64(code)}, {StepParam::CODE_BLOCK_IS_ENCODED, true}}),
      step(StepType::RUN_SQL, {{StepParam::CODE_BLOCK, b64("SELECT * FROM data ORDER BY id DESC LIMIT 20")},
                               {StepParam::TABLE_NAME, QString("data")}}),
      step(StepType::CHANGE_COLUMN_TYPE,
           {{StepParam::COLUMN_NAME, QString("big")}, {StepParam::COLUMN_TYPE, QString("Decimal")}}),
      step(StepType::RENAME_COLUMN,
           {{StepParam::FROM_COLUMN_NAME, QString("label")}, {StepParam::TO_COLUMN_NAME, QString("right label")}}),
      step(StepType::RENAME_COLUMNS, {{StepParam::COLUMNS_DICT, QVariant::fromValue(omap({{"twice", "double"}}))}}),
      step(StepType::TIME_SAMPLE, {{StepParam::TIME_SAMPLE_DATE_COL, QString("ts")},
                                   {StepParam::TIME_SAMPLE_SUMMARY_COL, QString("big")},
                                   {StepParam::TIME_SAMPLE_AGG_METHOD, QString("sum")},
                                   {StepParam::TIME_SAMPLE_FREQUENCY, QString("D")}}),
      step(StepType::GROUP_BY,
           {{StepParam::COLUMN_LIST, QStringList{"ts"}},
            {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(omap({{"big", QStringList{"sum", "mean", "count"}}}))}}),
      step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"big_count"}}}),
  };
}

// model_json: a classification model of people.csv on the worker; series_json: a daily model of series.csv.
QList<Row> rows(const QString& model_json, const QString& series_json) {
  // The block defines a function from frame to frame and holds no call to it. It copies the frame
  // before adding a column, so the input stays as it was. The chain in every_kind renames the
  // column twice, so both must change together.
  const QString code = "def add_total(df):\n    df = df.copy()\n    df['twice'] = df['id'] * 2\n    return df\n";
  // A row is known by its index: run_rows picks by it and builds the export names from it, and the
  // data function passes it on, so each call must give the same order. Where block_bytes is set it
  // is small on purpose. At 40 bytes the first cut in main.csv falls inside the first record,
  // which starts after a header of 29 bytes and is 53 long.
  return {
      {"load", {}, true, true},
      {"load day-first dates", {}, true, false, "dayfirst.csv"},
      {"delete columns", {step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"tags", "ts"}}})}, true},
      {"rename column",
       {step(StepType::RENAME_COLUMN,
             {{StepParam::FROM_COLUMN_NAME, QString("name")}, {StepParam::TO_COLUMN_NAME, QString("who \"q\"")}})},
       true},
      // Control characters, DEL and a line separator in a text written into the code: escaped, the same text.
      {"rename column to control characters",
       {step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, QString("name")},
                                       {StepParam::TO_COLUMN_NAME, QString::fromUtf8("a\tb\ac\x7f\\d\u2028e\u00e9")}})},
       true},
      {"rename columns",
       {step(StepType::RENAME_COLUMNS,
             {{StepParam::COLUMNS_DICT, QVariant::fromValue(omap({{"id", "key"}, {"qty", "n"}}))}})},
       true},
      {"change type to text",
       {step(StepType::CHANGE_COLUMN_TYPE,
             {{StepParam::COLUMN_NAME, QString("qty")}, {StepParam::COLUMN_TYPE, QString("Text")}})},
       true,
       false,
       "main.csv",
       0,
       {},
       true},
      {"change type to integer",
       {step(StepType::CHANGE_COLUMN_TYPE,
             {{StepParam::COLUMN_NAME, QString("qty")}, {StepParam::COLUMN_TYPE, QString("Integer")}})},
       true,
       false,
       "main.csv",
       0,
       "Column 'qty' held 1 NaN: they became missing values, as an Integer holds no NaN."},
      {"sort with ties and nulls", {sort_step({"qty", "name"}, {false, true})}, true, true},
      {"filter", {filter_step("col[qty] > 1")}, true},
      {"one hot",
       {step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, QString("name")}, {StepParam::COLUMN_PREFIX, QString("n")}})},
       true},
      {"categorical map", {step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, QString("qty")}})}, true},
      {"split column",
       {step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, QString("tags")},
                                      {StepParam::SPLIT_USING, QString("")},
                                      {StepParam::NUMBER_OF_SPLITS, 1}})},
       true},
      {"group by",
       {step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{"day"}},
                                  {StepParam::GROUP_BY_AGG_DICT,
                                   QVariant::fromValue(omap({{"qty", QStringList{"mean", "sum", "count", "std"}},
                                                             {"name", QStringList{"max"}}}))}})},
       true},
      {"time sample",
       {step(StepType::TIME_SAMPLE, {{StepParam::TIME_SAMPLE_DATE_COL, QString("ts")},
                                     {StepParam::TIME_SAMPLE_SUMMARY_COL, QString("qty")},
                                     {StepParam::TIME_SAMPLE_AGG_METHOD, QString("sum")},
                                     {StepParam::TIME_SAMPLE_FREQUENCY, QString("12H")}})},
       true},
      {"time sample by week", {calendar_sample("ts", "sum", "W")}, true, false, "wide.csv"},
      {"time sample by 2 months", {calendar_sample("ts", "count", "2M")}, false, false, "wide.csv"},
      {"time sample by quarter starts of a date", {calendar_sample("d", "sum", "QS")}, false, false, "wide.csv"},
      {"time sample by business quarter", {calendar_sample("ts", "max", "BQ")}, false, false, "wide.csv"},
      {"time sample by year", {calendar_sample("ts", "mean", "A")}, false, false, "wide.csv"},
      {"time sample by business year start", {calendar_sample("d", "sum", "BYS")}, false, false, "wide.csv"},
      {"time sample by half months", {calendar_sample("ts", "sum", "SM")}, false, false, "wide.csv"},
      {"time sample by half month starts", {calendar_sample("d", "min", "3SMS")}, false, false, "wide.csv"},
      {"time sample by business month", {calendar_sample("ts", "sum", "BM")}, false, false, "wide.csv"},
      {"time sample by business month start", {calendar_sample("ts", "sum", "BMS")}, false, false, "wide.csv"},
      {"time sample by business day", {calendar_sample("ts", "sum", "5B")}, false, false, "wide.csv"},
      {"time sample by business hour", {calendar_sample("ts", "sum", "40BH")}, false, false, "wide.csv"},
      {"update values",
       {step(StepType::UPDATE_VALUES,
             {{StepParam::COLUMN_NAME, QString("qty")}, {StepParam::OLD_VALUE, 2.5}, {StepParam::NEW_VALUE, 9.75}})},
       true},
      {"formula", {formula_step("total", "col[id] * 10 + 1")}, true},
      {"missing values deleted",
       {step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("delete")},
                                        {StepParam::COLUMN_LIST, QStringList{"name", "qty"}}})},
       true},
      {"missing values averaged",
       {step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("average")}})},
       true},
      {"missing values by polynomial",
       {step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("polynomial")},
                                        {StepParam::COLUMN_LIST, QStringList{"qty"}}})},
       true},
      {"join", {join_step("left")}, true},
      {"outer join", {join_step("outer")}, true},
      {"code",
       {step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, b64(code)}, {StepParam::CODE_BLOCK_IS_ENCODED, true}})},
       true},
      {"sql",
       {step(StepType::RUN_SQL, {{StepParam::CODE_BLOCK, b64("SELECT id, name FROM data ORDER BY id DESC LIMIT 4")},
                                 {StepParam::TABLE_NAME, QString("data")}})},
       true},
      {"six steps",
       {filter_step("col[id] < 5"), formula_step("big", "col[id] * 100"), sort_step({"big"}, {false}),
        step(StepType::RENAME_COLUMN,
             {{StepParam::FROM_COLUMN_NAME, QString("big")}, {StepParam::TO_COLUMN_NAME, QString("b")}}),
        step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"tags"}}}),
        step(StepType::UPDATE_VALUES, {{StepParam::COLUMN_NAME, QString("name")},
                                       {StepParam::OLD_VALUE, QString("amy")},
                                       {StepParam::NEW_VALUE, QString("Amy")}})},
       true,
       true},
      // A chain of every step kind but the predictions, on Dask as on pandas.
      {"every step kind in a chain", every_kind(code), true},
      // Dask partitions of a few records each: steps of rows alone over each, a sort over them all.
      {"per-row steps over blocks",
       {filter_step("col[id] < 5 or col[qty] == BLANK"), formula_step("big", "col[id] * 100"),
        step(StepType::RENAME_COLUMN,
             {{StepParam::FROM_COLUMN_NAME, QString("tags")}, {StepParam::TO_COLUMN_NAME, QString("t")}}),
        step(StepType::CHANGE_COLUMN_TYPE,
             {{StepParam::COLUMN_NAME, QString("big")}, {StepParam::COLUMN_TYPE, QString("Decimal")}}),
        step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("custom")},
                                        {StepParam::COLUMN_LIST, QStringList{"name"}},
                                        {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QString("none")}}),
        step(StepType::ONE_HOT, {{StepParam::COLUMN_NAME, QString("flag")}, {StepParam::COLUMN_PREFIX, QString("f")}}),
        step(StepType::SPLIT_COLUMN, {{StepParam::COLUMN_NAME, QString("t")},
                                      {StepParam::SPLIT_USING, QString("")},
                                      {StepParam::NUMBER_OF_SPLITS, 1}}),
        step(StepType::CATEGORICAL_MAP, {{StepParam::COLUMN_NAME, QString("name")}}), sort_step({"qty"}, {true}),
        formula_step("after", "col[big] + 1")},
       true,
       false,
       "main.csv",
       40},
      {"quoted line breaks over blocks",
       {formula_step("twice", "col[v] * 2"), filter_step("col[n] != 3")},
       true,
       false,
       "quoted.csv",
       16},
      {"missing values filled over blocks",
       {step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("average")},
                                        {StepParam::COLUMN_LIST, QStringList{"i", "f"}}}),
        step(StepType::HANDLE_MISSING,
             {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("minimum")}, {StepParam::COLUMN_LIST, QStringList{"g"}}}),
        step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, QString("maximum")}})},
       true,
       false,
       "averages.csv",
       64},
      {"predict with a model file",
       {step(StepType::NODE_PREDICT, {{StepParam::MODEL_CONF_FILE, model_json},
                                      {StepParam::NEW_COLUMN_NAME, QString("predicted grade")},
                                      {StepParam::COLUMN_LIST, QStringList{"age", "city", "member"}},
                                      {StepParam::MODEL_PROBLEM_TYPE, QString("classification")}})},
       false,
       true,
       "people.csv"},
      {"forecast with a model file",
       {step(StepType::NODE_PREDICT, {{StepParam::MODEL_CONF_FILE, series_json},
                                      {StepParam::NEW_COLUMN_NAME, QString("forecast")},
                                      {StepParam::COLUMN_LIST, QStringList()},
                                      {StepParam::MODEL_PROBLEM_TYPE, QString("time_series")},
                                      {StepParam::MODEL_FORECAST_HORIZON, 5}})},
       false,
       false,
       "series.csv"},
  };
}

// The counterpart of family() in the Python harness; both must sort types the same way, or equal
// columns are reported as different. Lowering the case first puts pandas' Int64 and int32 in one
// family, and whatever matches no prefix, such as object or string, counts as text.
QString family_of(const QString& dtype) {
  const QString d = dtype.toLower();
  if (d.startsWith("int") || d.startsWith("uint")) return "int";
  if (d.startsWith("float")) return "float";
  if (d.startsWith("bool")) return "bool";
  if (d.startsWith("datetime")) return "datetime";
  return "text";
}

// A cell as both sides are compared: numbers by value, a date without its midnight time.
QString norm(const QString& family, const QJsonValue& v) {
  // A missing cell gets a mark of its own, so it never equals an empty text.
  if (v.isNull()) return "<null>";
  QString t = v.toString();
  if (family == "float") {
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || std::isnan(d)) return "<null>";  // NaN is missing in the worksheet's languages
    // Twelve significant digits hide the last-bit differences between two ways of summing:
    // 0.30000000000000004 and 0.3 both become 0.3.
    return QString::number(d, 'g', 12);
  }
  // Python writes True where the worksheet may write true.
  if (family == "bool") return t.toLower();
  // The cut text is nine characters long with its leading space: 2024-01-05 00:00:00 becomes
  // 2024-01-05, while 23:59:59 stays.
  if (family == "datetime" && t.endsWith(" 00:00:00")) t.chop(9);
  // Integers and text are compared as written, so an integer shown as 3.0 on one side only is a
  // difference.
  return t;
}

}  // namespace

// Compares exported code with the worksheet it came from. All tests share one simulated worker,
// started in initTestCase. Each loads its own file and runs its steps through load_and_run before
// it calls generate, because the export is made from the worksheet the client holds at that
// moment. The written code is then run by the system Python outside the worker, and its answers
// are compared with the cells read from the worksheet.
class TestCodeExport : public QObject {
  Q_OBJECT

  std::shared_ptr<WebsClient> client_;
  // The local directory that the worker knows as /home/ubuntu. Requests name files by the worker's
  // path, while the tests and the Python they start use this one.
  QString home_;
  // Set in initTestCase, which Qt runs before any data function, so rows() can already use both
  // paths when test data is built.
  QString model_json_;   // the worker's path of people.csv's model.json
  QString series_json_;  // and of series.csv's

  // A model of a file built on the worker; its model.json, or "" and a warning.
  QString build_model(const QString& file, const QString& type, const QString& target, const QString& limit,
                      const QString& freq = {}) {
    // CreateModelRequest names no file, so the data has to be the loaded worksheet. An answer of
    // another type casts to null and is handled like no answer.
    auto load = std::dynamic_pointer_cast<LoadWSResponse>(
        api_manager_glbl().get_response(LoadWSRequest(std::make_shared<NodeFileConnConf>("/home/ubuntu/in/" + file),
                                                      nullptr, SamplingSettings(), "ws-model", std::nullopt),
                                        client_));
    if (!load || !load->op_result.success) return {};
    ModelConfigInit init;
    init.model_name = QStringLiteral("Model of ") + file;
    init.problem_type = type;
    init.target = target;
    // With an empty limit the field keeps its default instead of being set to an empty text.
    if (!limit.isEmpty()) init.limit_to_models = limit;
    init.feature_selection_percent = 100;
    init.user_name = QStringLiteral("tester");
    // With check false the request starts a build; with check true it asks how the build of the
    // given configuration is going.
    auto ask = [&](const ModelConfigPtr& c, bool check) {
      return std::dynamic_pointer_cast<CreateModelResponse>(
          api_manager_glbl().get_response(CreateModelRequest(c, check, 0), client_));
    };
    auto c = std::make_shared<ModelConfig>(init);
    // Only a time series passes a frequency. Its time column is fixed to day, the date column of
    // series.csv.
    if (!freq.isEmpty()) {
      c->time_feature = QStringLiteral("day");
      c->time_frequency = freq;
    }
    auto r = ask(c, false);
    if (!r || !r->op_result.success) {
      qWarning() << "model build refused:" << (r ? r->op_result.msg : QStringLiteral("no answer"));
      return {};
    }
    // Each poll sends back the configuration from the answer before it, so the worker gets its own
    // latest state and not the one first asked for.
    ModelConfigPtr cur = r->model_config;
    QElapsedTimer t;
    t.start();
    // Ends on either final state or after two minutes. A build that is still running then fails
    // the check below, just like one that failed.
    while (t.elapsed() < 120000 && cur->state != QLatin1String("completed") && cur->state != QLatin1String("failed")) {
      QTest::qWait(300);
      r = ask(cur, true);
      if (!r || !r->op_result.success) return {};
      cur = r->model_config;
    }
    if (cur->state != QLatin1String("completed")) {
      qWarning() << "model build:" << cur->state << cur->errors;
      return {};
    }
    // Joined from the directory the worker reported, so it is a path for the worker and can go
    // straight into a prediction step.
    return cur->model_dir + "/model.json";
  }

  // The idle state (its issues are handed out once).
  std::shared_ptr<GetWSStateResponse> wait_idle() {
    // Kept outside the lambda because the answer that ends the wait is the one to return: asking
    // again would give a state without the issues.
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), client_));
          // A missing answer counts as not yet idle, so one failed request does not end the wait.
          return st && !st->busy;
        },
        30000);
    // After the 30 seconds the last answer may be null or still busy; both come back as null.
    return st && !st->busy ? st : nullptr;
  }

  // The worksheet's result: columns of (name, family, cells).
  QString load_and_run(const QList<QJsonObject>& steps, QJsonArray& out, const QString& source = "main.csv",
                       const QString& note = {}) {
    // Gives an empty string on success and the reason otherwise. Columns are appended to out,
    // which is not cleared, so callers pass an empty array.
    auto load = std::dynamic_pointer_cast<LoadWSResponse>(
        api_manager_glbl().get_response(LoadWSRequest(std::make_shared<NodeFileConnConf>("/home/ubuntu/in/" + source),
                                                      nullptr, SamplingSettings(), "ws-main", std::nullopt),
                                        client_));
    if (!load || !load->op_result.success) return "load failed";
    // The load itself is the first step of the worksheet, so exactly one set of columns is
    // expected here and one more for each step after it.
    if (!load->step_columns || load->step_columns->size() != 1) return "the load did not send the file's columns";
    // And the formats it read the file's dates and times with, which the export takes instead of a sniff.
    if (source.endsWith(".csv") && !load->step_columns->first().value("read").isObject())
      return "the load did not send the formats it read the file with";
    if (!steps.isEmpty()) {
      // A good answer here means only that the steps were taken on; how they went is known once
      // the worker is idle.
      auto r = api_manager_glbl().get_op_result(RunStepsRequest(steps, false), client_);
      if (!r.success) return "steps: " + r.msg;
      auto st = wait_idle();
      if (!st) return "steps did not finish";
      const QString issues = st->async_op_issues_json_list->join("\n");
      // Without an expected note any issue is a failure. With one, the issues must contain it, so
      // a note that stops being given fails as well.
      if (note.isEmpty() ? !issues.isEmpty() : !issues.contains(note)) return "steps: " + issues;
      // The recorded steps include the load: six steps sent must give seven entries.
      if (st->step_dict_list.size() != steps.size() + 1)
        return QStringLiteral("%1 of %2 steps recorded").arg(st->step_dict_list.size() - 1).arg(steps.size());
      // The export below takes the steps' columns from these, not from a run of the steps again.
      if (!st->step_columns || st->step_columns->size() != st->step_dict_list.size())
        return "the worker's state has not every step's columns";
    }
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), std::nullopt));
    if (!dr.success) return "get_df: " + dr.msg;
    // Builds the same shape as table() in the harness, with a null cell as JSON null and others as
    // text, so the two results can be compared index by index.
    for (int c = 0; c < df->column_count(); ++c) {
      QJsonArray cells;
      for (qint64 r = 0; r < df->row_count(); ++r)
        cells.append(df->column(c).is_null(r) ? QJsonValue() : QJsonValue(df->column(c).text(r)));
      out.append(QJsonArray{df->column_name(c), family_of(df->dtype_name(c)), cells});
    }
    return {};
  }

  // The name serves as directory and as file stem: r3_pandas gives exports/r3_pandas/r3_pandas.py,
  // and beside it the notebook and the _dag.py file where their templates are asked for.
  OPResult generate(TVXEng eng, const QStringList& templates, const QString& name) {
    return api_manager_glbl().get_op_result(
        GenerateCodeRequest(eng, templates, "Main", "", OrderedMap(), name, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, false),
        client_);
  }

  // The rows picked of the table: the worksheet's result, then the Pandas (and Dask) library run on the same file
  // by /usr/bin/python3, every module in one Python process; what differs, or "" where all agree.
  QStringList run_rows(const QList<int>& picked) {
    // Flat store for all that is needed once Python has finished: the columns under the job's key,
    // and the row's name, block size and NaN rule under the key with a suffix.
    QJsonObject expected;
    QJsonArray jobs;  // [row key, module path, notebook path or "", source, block bytes, file to write or ""]
    QStringList failures;
    const QList<Row> table = rows(model_json_, series_json_);
    for (int i : picked) {
      const Row& row = table[i];
      QJsonArray cols;
      const QString err = load_and_run(row.steps, cols, row.source, row.note);
      // A row that fails in the worksheet is noted and left out, so the others are still tested.
      if (!err.isEmpty()) {
        failures << row.name + ": " + err;
        continue;
      }
      // Both exports are made while this row's worksheet is loaded, as the next row replaces it.
      // They share one expected result, since engines must not differ in what they give.
      for (TVXEng eng : {TVXEng::PANDAS, TVXEng::DASK}) {
        if (eng == TVXEng::DASK && !row.dask) continue;
        const QString key = QStringLiteral("r%1_%2").arg(i).arg(eng == TVXEng::DASK ? "dask" : "pandas");
        // JUPYTER and AIRFLOW go together: the harness derives the DAG's path from the notebook's
        // and compiles it whenever a notebook is given.
        const bool nb = row.notebook && eng == TVXEng::PANDAS;
        const OPResult gen =
            generate(eng, nb ? QStringList{"PYTHON_LIB", "JUPYTER", "AIRFLOW"} : QStringList{"PYTHON_LIB"}, key);
        if (!gen.success) {
          failures << row.name + " " + key + ": " + gen.msg + "\n" + gen.details;
          continue;
        }
        expected.insert(key, cols);
        const QString dir = home_ + "/exports/" + key + "/";
        // The block size is 0 for Pandas, which reads the file whole, but the file to write is set
        // for both engines so that the two can be compared afterwards.
        jobs.append(QJsonArray{key, dir + key + ".py", nb ? dir + key + ".ipynb" : QString(),
                               home_ + "/in/" + row.source, eng == TVXEng::DASK ? row.block_bytes : 0,
                               row.block_bytes ? dir + key + "_written.csv" : QString()});
        expected.insert(key + "_name", row.name);
        expected.insert(key + "_blocks", row.block_bytes);
        expected.insert(key + "_nan_text_missing", row.nan_text_missing);
      }
    }
    const QString harness = QDir::temp().filePath("tvx_code_export_harness.py");
    QFile h(harness);
    if (!h.open(QIODevice::WriteOnly)) return failures << "cannot write " + harness;
    h.write(code_export_runs::HARNESS);
    // Closing writes out what Qt still buffers; Python would otherwise find the script short or
    // empty. The same holds for the jobs file.
    h.close();
    const QString jobs_path = QDir::temp().filePath("tvx_code_export_jobs.json");
    const QString out_path = QDir::temp().filePath("tvx_code_export_out.json");
    QFile j(jobs_path);
    if (!j.open(QIODevice::WriteOnly)) return failures << "cannot write " + jobs_path;
    j.write(QJsonDocument(jobs).toJson());
    j.close();
    QProcess py;
    py.start("/usr/bin/python3", {harness, jobs_path, home_ + "/in/main.csv", out_path});
    // An exception in one job is caught in the harness and becomes that job's answer, so a bad
    // exit code means the harness itself broke and no answer can be used.
    if (!py.waitForFinished(300000) || py.exitCode() != 0)
      return failures << "the harness failed: " + QString::fromUtf8(py.readAllStandardError());
    QFile o(out_path);
    if (!o.open(QIODevice::ReadOnly)) return failures << "no answers in " + out_path;
    const QJsonObject results = QJsonDocument::fromJson(o.readAll()).object();
    // Goes through the jobs, not the answers: a job without an answer gives an empty object, whose
    // missing columns are then reported.
    for (const QJsonValue& jv : jobs) {
      const QString key = jv.toArray().at(0).toString();
      const QString what = expected.value(key + "_name").toString() + " (" + key + ")";
      const QJsonObject r = results.value(key).toObject();
      if (r.contains("error")) {
        failures << what + ": " + r.value("error").toString();
        continue;
      }
      if (key.endsWith("_dask") && expected.value(key + "_blocks").toInt() > 0) {
        // Read in several partitions, as at every block size, and written as the pandas export writes it.
        if (r.value("parts").toInt() < 2)
          failures << what + QStringLiteral(": %1 partitions read").arg(r.value("parts").toInt());
        // The list holds one text for each block size whose result differed from a read of the
        // whole file; it is empty when all sizes agree.
        for (const QJsonValue& e : r.value("sizes").toArray()) failures << what + ": " + e.toString();
        // Replaces the engine in the directory and in the file name at once:
        // r3_dask/r3_dask_written.csv becomes r3_pandas/r3_pandas_written.csv. This relies on both
        // jobs having the same row index.
        QFile dw(jv.toArray().at(5).toString()), pw(QString(jv.toArray().at(5).toString()).replace("_dask", "_pandas"));
        // Compared byte by byte, so number format, order of rows and line ends must match too,
        // which the cell comparison below would forgive in part.
        if (!dw.open(QIODevice::ReadOnly) || !pw.open(QIODevice::ReadOnly) || dw.readAll() != pw.readAll())
          failures << what + ": the written file is not the pandas export's";
      }
      // Only rows with a notebook have these two answers; for the others the key is absent, and a
      // bare toInt() could not tell that from success.
      if (r.contains("dag") && r.value("dag").toInt() != 0)
        failures << what + ": the DAG does not compile: " + r.value("dag_err").toString();
      if (r.contains("nb") && r.value("nb").toInt() != 0)
        failures << what + ": the notebook did not run: " + r.value("nb_err").toString();
      const QJsonArray want = expected.value(key).toArray();
      const QJsonArray got = r.value("lib").toArray();
      QStringList names_w, names_g;
      for (const auto& c : want) names_w << c.toArray().at(0).toString() + ":" + c.toArray().at(1).toString();
      for (const auto& c : got) names_g << c.toArray().at(0).toString() + ":" + c.toArray().at(1).toString();
      // Name and family are compared together and in order. After a mismatch the cells are
      // skipped, since the same index would no longer mean the same column.
      if (names_w != names_g) {
        failures << what + ": columns " + names_g.join(", ") + " instead of " + names_w.join(", ");
        continue;
      }
      for (int c = 0; c < want.size(); ++c) {
        const QString fam = want[c].toArray().at(1).toString();
        const QJsonArray cw = want[c].toArray().at(2).toArray(), cg = got[c].toArray().at(2).toArray();
        // All columns of a table have the same length, so one message is enough and the remaining
        // columns are left out.
        if (cw.size() != cg.size()) {
          failures << what + QStringLiteral(": %1 rows instead of %2").arg(cg.size()).arg(cw.size());
          break;
        }
        const bool nan_missing = expected.value(key + "_nan_text_missing").toBool();
        for (int k = 0; k < cw.size(); ++k) {
          // Applies to the worksheet's side alone. A qty changed to text holds the word nan there,
          // which norm would keep because the family is text, while the export has a missing cell.
          const QString w = nan_missing && cw[k].toString() == "nan" ? QString("<null>") : norm(fam, cw[k]);
          if (w != norm(fam, cg[k]))
            failures << what + QStringLiteral(": row %1 column %2: '%3' instead of '%4'")
                                   .arg(k)
                                   .arg(names_w[c], norm(fam, cg[k]), w);
        }
      }
    }
    return failures;
  }

 private slots:
  void initTestCase() {
    // The generated code runs for a while between requests on a busy machine: the worker waits for more.
    QVERIFY(QDir().mkpath(SimEnv::root()));
    // Written before the worker is launched, so the setting is there from its start. Truncating
    // drops whatever an earlier run left in the file.
    QFile faults(SimEnv::root() + QStringLiteral("/faults.json"));
    QVERIFY(faults.open(QIODevice::WriteOnly | QIODevice::Truncate));
    faults.write(R"({"worker_idle_minutes": 600})");
    faults.close();
    const tavrix_test::SimWorker w = tavrix_test::launch_local_worker();
    // A failed check in this function makes Qt skip all the tests, so none of them has to test for
    // a missing client or model.
    QVERIFY2(w.ok(), qPrintable(w.error));
    client_ = w.client;
    home_ = w.home;
    QDir().mkpath(home_ + "/in");
    // All files are in place before the first load, as the models are built from two of them just
    // below and the join reads right.csv whichever file is the main one.
    for (const auto& [name, bytes] :
         QList<QPair<QString, QByteArray>>{{"main.csv", MAIN_CSV},
                                           {"right.csv", RIGHT_CSV},
                                           {"wide.csv", WIDE_CSV},
                                           {"people.csv", people_csv()},
                                           {"series.csv", series_csv()},
                                           {"dayfirst.csv", DAY_FIRST_CSV},
                                           {"quoted.csv", code_export_runs::QUOTED_CSV},
                                           {"averages.csv", code_export_runs::averages_csv()}}) {
      // The file object lives for one turn of the loop, and its end closes and flushes the file.
      QFile f(home_ + "/in/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    // The build is limited to lr, and the target is the column that people_csv derives from age
    // and city.
    model_json_ = build_model("people.csv", "classification", "grade", "lr");
    QVERIFY2(!model_json_.isEmpty(), "the model of people.csv was not built");
    // No limit is given here; the frequency D is what makes build_model set the time column.
    series_json_ = build_model("series.csv", "time_series", "sales", "", "D");
    QVERIFY2(!series_json_.isEmpty(), "the model of series.csv was not built");
  }
  void cleanupTestCase() {
    // The client is let go first, so the test no longer holds it while the workers are being
    // stopped.
    client_.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  // All rows go to one run, so Python and its libraries are started once. Differences are
  // collected instead of stopping at the first, and each is logged on its own before the joined
  // text fails the test.
  void every_step_kind_gives_the_worksheet_result() {
    QList<int> all;
    for (int i = 0; i < rows(model_json_, series_json_).size(); ++i) all << i;
    const QStringList failures = run_rows(all);
    for (const QString& f : failures) qWarning().noquote() << f;
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
  }

  // The rows that read in blocks, each alone.
  void each_row_in_blocks_alone_data() {
    QTest::addColumn<int>("index");
    const QList<Row> table = rows(model_json_, series_json_);
    // The tag is the row's name, so one row can be picked on the command line, while the data is
    // only its index into the table.
    for (int i = 0; i < table.size(); ++i)
      if (table[i].block_bytes) QTest::newRow(qPrintable(table[i].name)) << i;
  }
  // In the run of all rows the modules share one Python process. Alone, a row cannot lean on
  // something an earlier module imported or set.
  void each_row_in_blocks_alone() {
    QFETCH(int, index);
    const QStringList failures = run_rows({index});
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
  }

  // The workflow's task, called as Airflow calls it (with the DAG's parameters) and with none: the result is
  // written to the output parameter, else beside the files, and holds the worksheet's rows.
  void the_workflow_task_writes_the_result() {
    // Of the ids 3, 1, 2, 1, 5, 4 the filter keeps four, and the sort gives 5, 4, 3, 2. The order
    // differs from the file's, so a task that skipped the sort would be noticed.
    const QList<QJsonObject> steps{filter_step("col[id] > 1"), sort_step({"id"}, {false})};
    QJsonArray cols;
    const QString err = load_and_run(steps, cols);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const OPResult gen = generate(TVXEng::PANDAS, {"AIRFLOW"}, "flow");
    QVERIFY2(gen.success, qPrintable(gen.msg + "\n" + gen.details));
    const QString dir = home_ + "/exports/flow";
    const QString given = QDir::temp().filePath("tvx_flow_given.csv");
    // Files left by an earlier run are removed first; otherwise the checks below could read an old
    // result and pass.
    QFile::remove(given);
    QFile::remove(dir + "/flow_result.csv");
    QProcess py;
    // The task is called twice, with an output path and without parameters. Python prints both
    // returned paths and whether Airflow could be imported as one JSON array, so nothing else may
    // be printed to standard output.
    py.start("/usr/bin/python3",
             {"-c", QStringLiteral("import importlib.util, json, sys\n"
                                   "spec = importlib.util.spec_from_file_location('flow_dag', %1)\n"
                                   "m = importlib.util.module_from_spec(spec)\n"
                                   "spec.loader.exec_module(m)\n"
                                   "a = m.run_steps(params={'output_path': %2})\n"
                                   "b = m.run_steps()\n"
                                   "try:\n    import airflow\n    has = True\nexcept ImportError:\n    has = False\n"
                                   "print(json.dumps([a, b, has]))\n")
                        .arg(engine_literal(dir + "/flow_dag.py"), engine_literal(given))});
    QVERIFY(py.waitForFinished(120000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QJsonArray out = QJsonDocument::fromJson(py.readAllStandardOutput().trimmed()).array();
    QCOMPARE(out.at(0).toString(), given);
    QCOMPARE(out.at(1).toString(), dir + "/flow_result.csv");
    // A missing Airflow is only noted, as the function can be called without it; the checks that
    // follow are the same either way.
    if (!out.at(2).toBool()) qInfo("Airflow is not installed: the DAG's task function was called directly");
    for (const QString& path : {given, dir + "/flow_result.csv"}) {
      QFile f(path);
      QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
      // Trimming removes the last line end, which would otherwise count as one more line.
      const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
      const QJsonArray ids = cols.at(0).toArray().at(2).toArray();
      // The extra line is the header: four ids need five lines.
      QCOMPARE(lines.size(), ids.size() + 1);
      // Reads the id up to the first comma, which works because id is the first column and an
      // integer is never quoted. The order is checked along with the values.
      for (int k = 0; k < ids.size(); ++k) QCOMPARE(QString(lines[k + 1].split(',').first()), ids[k].toString());
    }
  }

  // The README lists the files written; a module the code needs leads the file and the README, and the answer.
  void the_readme_and_first_line_name_what_was_written_data() {
    QTest::addColumn<QStringList>("templates");
    QTest::addColumn<QList<QJsonObject>>("steps");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("unlisted");
    QTest::addColumn<bool>("duckdb");
    const QList<QJsonObject> sort{sort_step({"id"}, {true})};
    // The unlisted names guard the other direction: a README that always named every kind of file
    // would fail here.
    QTest::newRow("notebook only") << QStringList{"JUPYTER"} << sort << QStringList{"readme_nb.ipynb"}
                                   << QStringList{"readme_nb.py`", "readme_nb_dag.py"} << false;
    QTest::newRow("library only") << QStringList{"PYTHON_LIB"} << sort << QStringList{"readme_lib.py"}
                                  << QStringList{".ipynb", "_dag.py"} << false;
    // The grouped count is a query that needs duckdb, so the module must be named in the README,
    // in the answer's message and in the first line of the library.
    QTest::newRow("SQL that needs duckdb")
        << QStringList{"PYTHON_LIB", "JUPYTER"}
        << QList<QJsonObject>{step(StepType::RUN_SQL,
                                   {{StepParam::CODE_BLOCK, b64("SELECT id, count(*) AS n FROM data GROUP BY id")},
                                    {StepParam::TABLE_NAME, QString("data")}})}
        << QStringList{"readme_sql.py", "readme_sql.ipynb", "duckdb"} << QStringList{"_dag.py"} << true;
  }
  void the_readme_and_first_line_name_what_was_written() {
    QFETCH(QStringList, templates);
    QFETCH(QList<QJsonObject>, steps);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, unlisted);
    QFETCH(bool, duckdb);
    QJsonArray cols;
    const QString err = load_and_run(steps, cols);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // The export name is taken from the first listed entry up to its dot, readme_nb.ipynb giving
    // readme_nb, so that entry must be a file name and not a word such as duckdb.
    const QString name = listed.first().section('.', 0, 0);
    const OPResult gen = generate(TVXEng::PANDAS, templates, name);
    QVERIFY2(gen.success, qPrintable(gen.msg + "\n" + gen.details));
    const QString dir = home_ + "/exports/" + name;
    QFile readme(dir + "/README.md");
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const QString& l : listed) QVERIFY2(text.contains(l), qPrintable(l + " missing from:\n" + text));
    for (const QString& u : unlisted) QVERIFY2(!text.contains(u), qPrintable(u + " listed in:\n" + text));
    // An equality, so the message must also keep silent about duckdb where the code does not need
    // it.
    QCOMPARE(gen.msg.contains("duckdb"), duckdb);
    // Without the library template there is no .py file to open, so this part applies only where
    // it was asked for.
    if (templates.contains("PYTHON_LIB")) {
      QFile lib(dir + "/" + name + ".py");
      QVERIFY(lib.open(QIODevice::ReadOnly));
      const QString first = QString::fromUtf8(lib.readLine());
      // Only the very first line counts: the need has to be seen before anything else in the file,
      // and must be absent when there is none.
      QCOMPARE(first.startsWith("\"\"\"Needs the Python module duckdb"), duckdb);
    }
  }

  // A step with no form in the chosen engine fails the export, naming it first; nothing is written.
  void a_step_without_a_form_fails_the_export_data() {
    // The engine travels as an int, which Qt's test tables know without registering a type, and is
    // cast back in the test.
    QTest::addColumn<int>("engine");
    QTest::addColumn<QList<QJsonObject>>("steps");
    QTest::addColumn<QString>("first_line");
    QTest::addColumn<QString>("source");
    // The load is step 1 and the filter step 2, so the formula with the median is step 3. The
    // filter before it shows that the message names the step that failed and not just the first
    // one.
    QTest::newRow("median of a column on Dask")
        << int(TVXEng::DASK)
        << QList<QJsonObject>{filter_step("col[id] > 1"), formula_step("m", "col[id] + COL_MEDIAN(col[qty])")}
        << "Step 3, "
        << "main.csv";
    // The worksheet itself can run this prediction; only the Dask export has to refuse it, as step
    // 2 right after the load.
    QTest::newRow("model prediction on Dask")
        << int(TVXEng::DASK)
        << QList<QJsonObject>{step(StepType::NODE_PREDICT,
                                   {{StepParam::MODEL_CONF_FILE, model_json_},
                                    {StepParam::COLUMN_LIST, QStringList()},
                                    {StepParam::MODEL_PROBLEM_TYPE, QString("classification")}})}
        << "Step 2, "
        << "people.csv";
    // Here the engine as a whole is refused, so no steps are needed and the message names the
    // engine instead of a step.
    QTest::newRow("Spark") << int(TVXEng::SPARK) << QList<QJsonObject>{} << "Spark code cannot be exported"
                           << "main.csv";
    QTest::newRow("RAPIDS") << int(TVXEng::RAPIDS) << QList<QJsonObject>{} << "RAPIDS code cannot be exported"
                            << "main.csv";
  }
  void a_step_without_a_form_fails_the_export() {
    QFETCH(int, engine);
    QFETCH(QList<QJsonObject>, steps);
    QFETCH(QString, first_line);
    QFETCH(QString, source);
    QJsonArray cols;
    // The steps must succeed in the worksheet first, so the failure below can only come from the
    // export.
    const QString err = load_and_run(steps, cols, source);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // Each data row gets its own name, such as refused_median_of_a_column_on_Dask, so the last
    // check cannot be met or broken by another row's directory.
    const QString name = QStringLiteral("refused_%1").arg(QTest::currentDataTag()).replace(' ', '_');
    const OPResult gen = generate(TVXEng(engine), {"PYTHON_LIB"}, name);
    QVERIFY(!gen.success);
    const QString msg = gen.msg;
    QVERIFY2(msg.startsWith(first_line), qPrintable(msg));
    if (first_line.startsWith("Step")) {
      // Only the first line of the message is tested for its ending; further lines may follow it.
      QVERIFY2(
          msg.section('\n', 0, 0).endsWith(TVXEng(engine) == TVXEng::DASK ? "has no Dask form" : "has no Pandas form"),
          qPrintable(msg));
    }
    QVERIFY(!msg.contains("completed"));
    // Not even the directory may exist, so a refusal has to come before anything is created.
    QVERIFY(!QFileInfo::exists(home_ + "/exports/" + name));
  }
};

// Needs no display: it sets up a QCoreApplication, whose event loop the waits in these tests run
// on.
QTEST_GUILESS_MAIN(TestCodeExport)
#include "tst_code_export.moc"
