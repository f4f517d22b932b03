/*
 * Checks the ws_steps builders and helper decisions as plain function calls, with no worker or
 * dialog running. Most tests are tables: a slot ending in _data fills the rows, and Qt Test runs
 * the slot of the same name once per row, which fetches its columns by name. Builders are compared
 * through the stored JSON text, so one string comparison covers the step type, the order of the
 * parameters and the worker flag. The replay tests build whole step lists and compare what
 * sort_replay_list returns, while the rest feed single texts, dtypes or sizes to one helper. The
 * test class has no fields, so the tests do not depend on each other.
 */
#include <QtTest>

#include <QJsonDocument>
#include <functional>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/col_stats.h"
#include "tavrixcore/ws/col_view_stat.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/step_builders.h"

using namespace tavrixcore;

// The worksheet commands' steps without a tab: what each builder records (type, parameters in order, the
// worker flag) and the small decisions the commands take from texts and types.

using StepMaker = std::function<Step()>;
// The table columns hand values over through Qt's metatype system, so the function type is
// declared to it before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(StepMaker)
using RenamePairs = QList<std::pair<QString, QString>>;
// The alias is needed here: the macro takes one argument, and the comma inside std::pair<QString,
// QString> would split the type into two.
Q_DECLARE_METATYPE(RenamePairs)

namespace {

// The step as stored: its dictionary in compact JSON.
QString stored(const Step& step) {
  // Qt keeps the keys of a JSON object sorted, so the text is the same however the dictionary was
  // filled. The order of the parameters still shows, because step_params is an array of pairs.
  return QString::fromUtf8(QJsonDocument(step.to_dict()).toJson(QJsonDocument::Compact));
}

}  // namespace

class TestStepBuilders : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs private slots in the order they are declared and does not run a slot ending in
  // _data as a test of its own, so a table and its test must keep matching names.
  void builders_record_type_and_params_data();
  void builders_record_type_and_params();
  void sql_without_table_name_is_refused();
  void sort_replay_keeps_other_steps_in_order();
  void sort_replay_keeps_the_sort_an_order_formula_rests_on_data();
  void sort_replay_keeps_the_sort_an_order_formula_rests_on();
  void missing_and_join_choices_data();
  void missing_and_join_choices();
  void hist_filter_values_data();
  void hist_filter_values();
  void change_value_typed_text_data();
  void change_value_typed_text();
  void summarized_columns_take_exact_decimals();

  // The command-side choices: rename records, type conversion, the group-by worker rule, SQL-friendly names.
  // Records keyed by name follow a rename all at once, so a swap lands right.
  void rename_col_records_swaps() {
    // Three records cover both ends of a swap and a bystander: "c" is in no pair and must come out
    // unchanged.
    QList<ColViewStat> views(3);
    views[0].col_name = "a";
    views[1].col_name = "b";
    views[2].col_name = "c";
    // These records are held by pointer and there are only two of them, so the rename has to go by
    // name, not by matching positions in the two lists.
    QList<std::shared_ptr<ColStats>> stats{std::make_shared<ColStats>(), std::make_shared<ColStats>()};
    stats[0]->col_name = "b";
    stats[1]->col_name = "c";
    // Applied one after the other, the pairs would turn "a" into "b" and then back into "a",
    // leaving two columns called "a". Each record must be looked up by the name it had before the
    // call.
    ws_steps::rename_col_records(views, stats, {{"a", "b"}, {"b", "a"}});
    QCOMPARE(views[0].col_name, QString("b"));
    QCOMPARE(views[1].col_name, QString("a"));
    QCOMPARE(views[2].col_name, QString("c"));
    QCOMPARE(stats[0]->col_name, QString("a"));
    QCOMPARE(stats[1]->col_name, QString("c"));
  }

  // The position is an index into the list of convert_type_items: 0 text, 1 integer, 2 decimal, 3
  // date time, 4 boolean. Reordering that list breaks these rows as well as the ones in
  // convert_type_values_data.
  void convert_preselects_by_dtype_data() {
    QTest::addColumn<QString>("dtype");
    QTest::addColumn<int>("position");
    QTest::newRow("int64") << "int64" << 1;
    QTest::newRow("uint8") << "uint8" << 1;
    QTest::newRow("float32") << "float32" << 2;
    // The dtype name carries a unit and a time zone, and it must still be recognised as a date
    // time.
    QTest::newRow("datetime zoned") << "datetime64[ns, UTC]" << 3;
    QTest::newRow("bool") << "bool" << 4;
    QTest::newRow("object") << "object" << 0;
    QTest::newRow("category") << "category" << 0;
    // Case matters in dtype names: "int64" gives position 1, while "Int64" falls back to text at
    // position 0.
    QTest::newRow("nullable Int64 is none of them") << "Int64" << 0;
    QTest::newRow("exact decimal") << "decimal" << 2;
  }

  void convert_preselects_by_dtype() {
    QFETCH(QString, dtype);
    QFETCH(int, position);
    QCOMPARE(ws_steps::convert_type_preselect(tavrixcore::ValueType::of_name(dtype)), position);
  }

  // The label shown for an item and the value recorded in the step can differ. Item 3 shows an
  // example moment in parentheses, and only "Date Time" is recorded.
  void convert_type_values_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("text") << 0 << "Text";
    QTest::newRow("integer") << 1 << "Integer";
    QTest::newRow("decimal") << 2 << "Decimal";
    QTest::newRow("date time") << 3 << "Date Time";
    QTest::newRow("boolean") << 4 << "Boolean";
  }

  void convert_type_values() {
    QFETCH(int, item);
    QFETCH(QString, recorded);
    // A fixed moment makes the label predictable, and its one-digit hour, minute and second show
    // the padding: 8:5:9 becomes 08:05:09.
    const QStringList items = ws_steps::convert_type_items(QDateTime(QDate(2023, 1, 31), QTime(8, 5, 9)));
    QCOMPARE(items[3], QString("Date Time (2023-01-31 08:05:09)"));
    QCOMPARE(ws_steps::convert_type_value(items[item]), recorded);
  }

  // The group-by runs on the worker only when there is one, both sample sizes are known and the
  // worker's is strictly larger.
  void group_by_worker_rule_data() {
    QTest::addColumn<bool>("has_node");
    QTest::addColumn<std::optional<qint64>>("node_rows");
    QTest::addColumn<std::optional<qint64>>("app_rows");
    QTest::addColumn<bool>("on_node");
    using R = std::optional<qint64>;
    QTest::newRow("worker holds more") << true << R(100000) << R(1000) << true;
    // A tie stays in the application: 1000 rows on the worker are not more than 1000 rows here.
    QTest::newRow("equal sizes") << true << R(1000) << R(1000) << false;
    QTest::newRow("worker size none") << true << R() << R(1000) << false;
    // An empty std::optional compares as smaller than any number, so a bare node > app would be
    // true for 100000 against none. The rule has to check that both sizes are set.
    QTest::newRow("app size none") << true << R(100000) << R() << false;
    QTest::newRow("no worker") << false << R(100000) << R(1000) << false;
  }

  void group_by_worker_rule() {
    QFETCH(bool, has_node);
    QFETCH(std::optional<qint64>, node_rows);
    QFETCH(std::optional<qint64>, app_rows);
    QFETCH(bool, on_node);
    // Only the two sizes the rule reads are set; the other settings keep their defaults.
    SamplingSettings settings;
    settings.sample_size_node = node_rows;
    settings.sample_size_app = app_rows;
    QCOMPARE(ws_steps::group_by_on_node(has_node, settings), on_node);
  }

  void sql_friendly_test_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("friendly");
    // Letters of any script count, not just a to z. The superscript two is fine after a letter, as
    // in the last name, but the next list shows that it may not come first.
    for (const char* n : {"id", "Name2", "sales_2023", "_lead", "___", "café", "Straße", "日本", "x²"})
      QTest::newRow(n) << QString::fromUtf8(n) << true;
    // A digit of another script is refused as the first character just like 2 is. The empty name
    // gets the row title "empty", because it would leave the row without a readable title.
    for (const char* n : {"2021", "my col", "a-b", "a.b", "a]b", "it's", "²x", "٣abc", ""})
      QTest::newRow(*n ? n : "empty") << QString::fromUtf8(n) << false;
  }

  void sql_friendly_test() {
    QFETCH(QString, name);
    QFETCH(bool, friendly);
    QCOMPARE(ws_steps::is_sql_friendly(name), friendly);
  }

  // New names for the unfriendly columns only, in column order, never clashing.
  void sql_friendly_renames_data() {
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<RenamePairs>("renames");
    QTest::newRow("blank") << QStringList{"id", "my col"} << RenamePairs{{"my col", "my_col"}};
    // The underscore is put in front and the digit stays, so "2021" becomes "_2021" and not
    // "_021".
    QTest::newRow("leading digit") << QStringList{"2021"} << RenamePairs{{"2021", "_2021"}};
    QTest::newRow("dots") << QStringList{"a.b.c"} << RenamePairs{{"a.b.c", "a_b_c"}};
    QTest::newRow("two blanks") << QStringList{"  "} << RenamePairs{{"  ", "__"}};
    // A name is taken wherever its column stands: "a_b" comes after "a b" and still blocks it, so
    // the first free name is "a_b_2".
    QTest::newRow("existing name") << QStringList{"a b", "a_b"} << RenamePairs{{"a b", "a_b_2"}};
    // Names given out earlier in the same call are taken too. All three columns reduce to "a_b",
    // so they get the plain name, then the suffix 2, then 3.
    QTest::newRow("chosen names") << QStringList{"a b", "a-b", "a.b"}
                                  << RenamePairs{{"a b", "a_b"}, {"a-b", "a_b_2"}, {"a.b", "a_b_3"}};
    // The suffix counts up until a name is free: "a_b" and "a_b_2" both exist, which leaves
    // "a_b_3".
    QTest::newRow("suffix taken too") << QStringList{"a b", "a_b", "a_b_2"} << RenamePairs{{"a b", "a_b_3"}};
    // a friendly accented name stays; an unfriendly one loses its accent
    QTest::newRow("accents") << QStringList{"café", "café au lait"} << RenamePairs{{"café au lait", "caf__au_lait"}};
    // The emoji takes two UTF-16 units in a QString. Replacing unit by unit would give "x__", so
    // the replacement has to work on whole characters.
    QTest::newRow("one underscore per character") << QStringList{"x😀"} << RenamePairs{{"x😀", "x_"}};
    QTest::newRow("empty name") << QStringList{"", "id"} << RenamePairs{{"", "unnamed"}};
    QTest::newRow("all friendly") << QStringList{"id", "_x", "Name2"} << RenamePairs{};
  }

  void sql_friendly_renames() {
    QFETCH(QStringList, columns);
    QFETCH(RenamePairs, renames);
    // The first argument is the full column list, so that friendly columns count as taken names;
    // the second narrows the renaming to the unfriendly ones.
    QCOMPARE(ws_steps::sql_friendly_renames(columns, ws_steps::not_sql_friendly_cols(columns)), renames);
  }

  // The question lists each name followed by a blank and cuts that list at 100 characters. The
  // short list at the end shows that the trailing blank stays and no dots are added when nothing
  // is cut.
  void sql_friendly_question_cuts_the_list() {
    QStringList names;
    // Each name is 18 characters long and padded with dashes to 20, which makes the length of the
    // list easy to work out.
    for (int i = 0; i < 8; ++i) names << QString("column number %1 ab").arg(i).leftJustified(20, '-');
    const QString list = names.join(' ') + ' ';
    // Eight names of 20 characters with a blank after each make 8 * 21 = 168, well over the limit
    // of 100. This guards the test's own input.
    QCOMPARE(list.size(), 168);
    const QString head =
        "The below columns names are not SQL friendly. Would you like to auto rename them? (You can "
        "undo this change using the steps menu)\n\n";
    // The cut goes by characters and not by names: 100 characters hold four whole names (84) and
    // the first 16 characters of the fifth.
    QCOMPARE(ws_steps::sql_friendly_question(names), head + list.left(100) + " ...");
    QCOMPARE(ws_steps::sql_friendly_question({"a b"}), head + "a b ");
  }
};

// Each row stores a function and not a finished step, so the builder runs inside the test of its
// own row and not while the table is being filled. The raw strings need the delimiter j because
// the text f(col[a])" in one of them contains the pair that would end a plain raw string.
void TestStepBuilders::builders_record_type_and_params_data() {
  QTest::addColumn<StepMaker>("make");
  QTest::addColumn<QString>("expected");
  using namespace ws_steps;
  // clang-format off
  QTest::newRow("delete") << StepMaker([] { return delete_columns_step({"a", "b"}); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_LIST",["a","b"]]],"step_type":"DELETE_COLUMNS"})j");
  // The two lists run in parallel: the flag at an index belongs to the column at the same index,
  // so "a" sorts ascending and "b" descending.
  QTest::newRow("sort") << StepMaker([] { return sort_step({"a", "b"}, {true, false}); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_LIST",["a","b"]],["ASCENDING_LIST",[true,false]]],"step_type":"SORT"})j");
  QTest::newRow("filter") << StepMaker([] { return filter_step("col[a] > 1"); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["FILTER_EXPRESSION","col[a] > 1"]],"step_type":"RUN_FILTER"})j");
  // The builder puts the column name into col[...], which lets a name with a blank work. The value
  // arrives already written as a literal, quotes included, and is copied as it is.
  QTest::newRow("quick filter quotes the name") << StepMaker([] { return quick_filter_step("my col", "==", "'x'"); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["FILTER_EXPRESSION","col[my col] == 'x'"]],"step_type":"RUN_FILTER"})j");
  QTest::newRow("rename one") << StepMaker([] { return rename_column_step("a", "b"); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["FROM_COLUMN_NAME","a"],["TO_COLUMN_NAME","b"]],"step_type":"RENAME_COLUMN"})j");
  // The pairs are stored as an array under $map because a JSON object would sort its keys and put
  // "a" before "z".
  QTest::newRow("rename many keeps order") << StepMaker([] { return rename_columns_step({"z", "a"}, {"z2", "a2"}); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMNS_DICT",{"$map":[["z","z2"],["a","a2"]]}]],"step_type":"RENAME_COLUMNS"})j");
  QTest::newRow("convert") << StepMaker([] { return change_column_type_step("a", "Integer"); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_NAME","a"],["COLUMN_TYPE","Integer"]],"step_type":"CHANGE_COLUMN_TYPE"})j");
  // The number of splits is recorded although the caller gives none.
  QTest::newRow("split") << StepMaker([] { return split_column_step("a", ","); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_NAME","a"],["SPLIT_USING",","],["NUMBER_OF_SPLITS",-1]],"step_type":"SPLIT_COLUMN"})j");
  // The aggregations use the same ordered $map form, here with a list of functions per column, so
  // the order of columns and of functions survives.
  QTest::newRow("group by") << StepMaker([] { return group_by_step({"k"}, {{"v", {"sum", "mean"}}, {"w", {"count"}}}); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_LIST",["k"]],["GROUP_BY_AGG_DICT",{"$map":[["v",["sum","mean"]],["w",["count"]]]}]],"step_type":"GROUP_BY"})j");
  QTest::newRow("one hot") << StepMaker([] { return one_hot_step("c", "c_"); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_NAME","c"],["COLUMN_PREFIX","c_"]],"step_type":"ONE_HOT"})j");
  QTest::newRow("categorical") << StepMaker([] { return categorical_map_step("c", "_idx"); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_NAME","c"],["COLUMN_SUFFIX","_idx"]],"step_type":"CATEGORICAL_MAP"})j");
  QTest::newRow("time sample") << StepMaker([] { return time_sample_step("d", "v", "sum", "1D"); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["TIME_SAMPLE_DATE_COL","d"],["TIME_SAMPLE_SUMMARY_COL","v"],["TIME_SAMPLE_AGG_METHOD","sum"],["TIME_SAMPLE_FREQUENCY","1D"]],"step_type":"TIME_SAMPLE"})j");
  // With no functions the UDF_DEF_CODE_LIST parameter is left out altogether and not stored as an
  // empty list; the next row shows it present.
  QTest::newRow("formula") << StepMaker([] { return formula_step("n", "col[a] * 2", {}); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["NEW_COLUMN_NAME","n"],["FORMULA_EXPRESSION","col[a] * 2"]],"step_type":"RUN_FORMULA"})j");
  QTest::newRow("formula with functions") << StepMaker([] { return formula_step("n", "f(col[a])", {"def f(x): return x"}); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["NEW_COLUMN_NAME","n"],["FORMULA_EXPRESSION","f(col[a])"],["UDF_DEF_CODE_LIST",["def f(x): return x"]]],"step_type":"RUN_FORMULA"})j");
  // An invalid QVariant is stored as null, while the old value stays a JSON number and does not
  // become text.
  QTest::newRow("update values") << StepMaker([] { return update_values_step("a", 1, QVariant()); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["COLUMN_NAME","a"],["OLD_VALUE",1],["NEW_VALUE",null]],"step_type":"UPDATE_VALUES"})j");
  QTest::newRow("missing, custom value") << StepMaker([] { return handle_missing_step("custom", {"a"}, QStringLiteral("0")); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["HANDLE_MISSING_TECHNIQUE","custom"],["COLUMN_LIST",["a"]],["HANDLE_MISSING_CUSTOM_VALUE","0"]],"step_type":"HANDLE_MISSING"})j");
  // Unlike the function list of a formula, a custom value that is not given is still recorded, as
  // null.
  QTest::newRow("missing, no value") << StepMaker([] { return handle_missing_step("delete", {"a"}, std::nullopt); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["HANDLE_MISSING_TECHNIQUE","delete"],["COLUMN_LIST",["a"]],["HANDLE_MISSING_CUSTOM_VALUE",null]],"step_type":"HANDLE_MISSING"})j");
  // Python code is stored in encoded form with a flag beside it that says so. The replay test
  // further down builds its code step by hand and stores plain text without that flag.
  QTest::newRow("code") << StepMaker([] { return custom_code_step("df = df", false, {}, false); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["CODE_BLOCK","ZGYgPSBkZg=="],["CODE_BLOCK_IS_ENCODED",true]],"step_type":"RUN_CODE"})j");
  // The second argument selects SQL, which changes the step type and adds the table name. The last
  // one is the worker flag, and this is the one row where run_on_node is true.
  QTest::newRow("sql on worker") << StepMaker([] { return custom_code_step("select 1", true, "t", true); })
      << QString::fromUtf8(R"j({"run_on_node":true,"step_params":[["CODE_BLOCK","c2VsZWN0IDE="],["TABLE_NAME","t"]],"step_type":"RUN_SQL"})j");
  // The connection is nested under $conn_conf with its unset fields written as null. The eight
  // arguments before the empty last one map to the eight parameters in the same order, so swapping
  // two strings in the call shows up here.
  QTest::newRow("join") << StepMaker([] { return join_step(std::make_shared<LocalFileConnConf>("/data/r.csv"), "u-1", "right", "id", "rid", "left", "_right", true, {}); })
      << QString::fromUtf8(R"j({"run_on_node":false,"step_params":[["CONN_CONF",{"$conn_conf":{"conn_type":"LOCAL_FILE","file_path":"/data/r.csv","sample_size":null,"sample_size_app":null,"sampling_method":null,"sheet_name":null,"type_name":"LocalFileConnConf","ws_uuid":""}}],["RIGHT_WS_UUID","u-1"],["RIGHT_WS_NAME","right"],["LEFT_KEY_COLUMN_NAME","id"],["RIGHT_KEY_COLUMN_NAME","rid"],["JOIN_TECHNIQUE","left"],["JOIN_SUFFIX_FOR_OVERLAP","_right"],["JOIN_SUMMARY_COLUMN",true]],"step_type":"JOIN"})j");
  // clang-format on
}

void TestStepBuilders::builders_record_type_and_params() {
  QFETCH(StepMaker, make);
  QFETCH(QString, expected);
  // The builder is called here, so a builder that throws fails only its own row.
  QCOMPARE(stored(make()), expected);
}

// SQL needs a table name to refer to the data by. The builder checks this when the step is built,
// before anything is run.
void TestStepBuilders::sql_without_table_name_is_refused() {
  try {
    ws_steps::custom_code_step("select 1", true, {}, false);
    // Reached only when the builder returns normally. An exception of another type is not caught
    // below and fails the test too.
    QFAIL("no error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QStringLiteral("No SQL able name defined"));
  }
}

void TestStepBuilders::sort_replay_keeps_other_steps_in_order() {
  // The list starts with its load step, and the expected result shows that sort_replay_list leaves
  // that step out.
  const Step load(StepType::LOAD);
  const Step filter = ws_steps::filter_step("col[a] > 1");
  // This sort can go because nothing after it depends on the order of the rows: the rename does
  // not, and the new sort sets the order again.
  const Step old_sort = ws_steps::sort_step({"a"}, {true});
  const Step rename = ws_steps::rename_column_step("a", "b");
  const Step new_sort = ws_steps::sort_step({"b"}, {false});
  QStringList got;
  for (const Step& s : ws_steps::sort_replay_list({load, filter, old_sort, rename}, new_sort)) got << stored(s);
  // The new sort comes last, after the rename, so it can name the column "b" that the rename
  // creates.
  QCOMPARE(got, (QStringList{stored(filter), stored(rename), stored(new_sort)}));
}

// Steps by letter: s = earlier sort, f = formula, d = other step, c = Python code, p = snippet, q = query,
// i = polynomial interpolation, m = average fill; the expected list names the kept steps by index.
void TestStepBuilders::sort_replay_keeps_the_sort_an_order_formula_rests_on_data() {
  // An earlier sort stays only when some later step may give other results in another row order.
  // The indexes count the letters from 0 and leave out the load step that the test puts in front.
  QTest::addColumn<QStringList>("formulas");  // one per "f", in order
  QTest::addColumn<QString>("steps");
  QTest::addColumn<QList<int>>("kept");
  QTest::newRow("CUMSUM after a sort") << QStringList{"CUMSUM(col[q])"} << "sdf" << QList<int>{0, 1, 2};
  QTest::newRow("LAG after a sort") << QStringList{"LAG(col[id], 1)"} << "sf" << QList<int>{0, 1};
  // The first sort feeds the formula and stays, while the last one, at index 3, has no
  // order-dependent step after it and is dropped. The lower-case name shows that function names
  // match in either case.
  QTest::newRow("sort after the formula gives way") << QStringList{"lead(col[id])"} << "sfds" << QList<int>{0, 1, 2};
  // The call is found inside a larger expression and with a blank before its parenthesis.
  QTest::newRow("nested in arithmetic") << QStringList{"1 + ROLLING_MEAN (col[q], 3)"} << "sf" << QList<int>{0, 1};
  // Every sort before the formula stays, not only the nearest one, since the first may still
  // decide the order of rows that tie in the second.
  QTest::newRow("PCT_CHANGE") << QStringList{"PCT_CHANGE(col[q])"} << "ssf" << QList<int>{0, 1, 2};
  QTest::newRow("row-wise formula") << QStringList{"col[q] * 2"} << "sf" << QList<int>{1};
  // A rank follows from the values themselves, so the order of the rows before it does not matter.
  QTest::newRow("ranks order by value") << QStringList{"RANK(col[q])"} << "sf" << QList<int>{1};
  QTest::newRow("whole-column mean") << QStringList{"COL_MEAN(col[q])"} << "sf" << QList<int>{1};
  // Only real calls count. Here the name stands inside a quoted text, in the next row inside a
  // column reference, and in the one after that without a parenthesis.
  QTest::newRow("name inside a text") << QStringList{"'CUMSUM(' + col[t]"} << "sf" << QList<int>{1};
  QTest::newRow("name inside a column reference") << QStringList{"col[LAG(x]] + 1"} << "sf" << QList<int>{1};
  QTest::newRow("word without a call") << QStringList{"col[q] + LAG"} << "sf" << QList<int>{1};
  // The code in this step only returns its input, yet the sort stays: code, snippets and queries
  // count as order-dependent whatever they contain.
  QTest::newRow("Python code after a sort") << QStringList{} << "sc" << QList<int>{0, 1};
  QTest::newRow("snippet after a sort") << QStringList{} << "ssp" << QList<int>{0, 1, 2};
  QTest::newRow("query after a sort") << QStringList{} << "sdq" << QList<int>{0, 1, 2};
  // Interpolation fills a gap from the neighbouring rows, so their order matters. The average fill
  // further down uses the same step type but lets the sort go.
  QTest::newRow("interpolation after a sort") << QStringList{} << "si" << QList<int>{0, 1};
  QTest::newRow("sort after the code gives way") << QStringList{} << "scds" << QList<int>{0, 1, 2};
  QTest::newRow("average fill is row-wise") << QStringList{} << "sm" << QList<int>{1};
  // Each sort is judged by what follows it. The sort at index 0 has CUMSUM after it and stays; the
  // one at index 2 is followed only by a plain formula and goes, which leaves 0, 1 and 3.
  QTest::newRow("earlier formula, later plain one")
      << QStringList{"CUMSUM(col[q])", "col[q] + 1"} << "sfsf" << QList<int>{0, 1, 3};
}

void TestStepBuilders::sort_replay_keeps_the_sort_an_order_formula_rests_on() {
  QFETCH(QStringList, formulas);
  QFETCH(QString, steps);
  QFETCH(QList<int>, kept);
  // With the load step already in the list, the first letter sees a size of 1.
  QList<Step> list{Step(StepType::LOAD)};
  for (const QChar c : steps) {
    // The direction changes with the position, so two neighbouring sorts store different texts. In
    // "ssf" the first is descending and the second ascending, and keeping them in the wrong order
    // would fail.
    if (c == u's') list << ws_steps::sort_step({"q"}, {list.size() % 2 == 0});
    if (c == u'd') list << ws_steps::filter_step("col[q] > 1");
    // Takes the next formula off the list, so a row needs as many formulas as it has letters f.
    // The position in the new column's name keeps the names apart.
    if (c == u'f') list << ws_steps::formula_step(QStringLiteral("n%1").arg(list.size()), formulas.takeFirst(), {});
    if (c == u'c') list << Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, "def f(df):\n    return df\n"}});
    if (c == u'p') list << Step(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, "~/snippets/s.py"}});
    if (c == u'q')
      list << Step(StepType::RUN_SQL, {{StepParam::TABLE_NAME, "t"}, {StepParam::CODE_BLOCK, "SELECT * FROM t"}});
    if (c == u'i' || c == u'm') list << ws_steps::handle_missing_step(c == u'i' ? "polynomial" : "average", {"q"}, {});
  }
  const Step new_sort = ws_steps::sort_step({"id"}, {true});
  QStringList expected;
  // The + 1 steps over the load step: kept index 0 is list entry 1.
  for (int i : kept) expected << stored(list.at(i + 1));
  expected << stored(new_sort);
  QStringList got;
  for (const Step& s : ws_steps::sort_replay_list(list, new_sort)) got << stored(s);
  QCOMPARE(got, expected);
}

void TestStepBuilders::missing_and_join_choices_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("missing average") << "missing"
                                   << "Fill with Average (mean)"
                                   << "average";
  // The text holds both "custom" and "delete", and "custom" comes first in it. The answer is still
  // "delete", so the place in the text does not decide.
  QTest::newRow("missing first code word") << "missing"
                                           << "Custom value, not delete"
                                           << "delete";
  // A text without any known word falls back to "delete", so a new technique has to be added to
  // the lookup to be recognised at all.
  QTest::newRow("missing none") << "missing"
                                << "something else"
                                << "delete";
  QTest::newRow("missing polynomial") << "missing"
                                      << "POLYNOMIAL fit"
                                      << "polynomial";
  // The remark in parentheses is dropped and the rest is put in lower case.
  QTest::newRow("join default") << "join"
                                << "Left (Default)"
                                << "left";
  QTest::newRow("join plain") << "join"
                              << "Inner"
                              << "inner";
}

void TestStepBuilders::missing_and_join_choices() {
  QFETCH(QString, kind);
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(kind == "missing" ? ws_steps::missing_technique(text) : ws_steps::join_technique(text), expected);
}

void TestStepBuilders::hist_filter_values_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<bool>("boolean_column");
  QTest::addColumn<QString>("expected");  // "none" for no value
  QTest::newRow("float") << QVariant(2.5) << false << "2.5";
  // Text is trimmed and read as a float, which is why 3 is written as 3.0.
  QTest::newRow("text number") << QVariant(" 3 ") << false << "3.0";
  // Text with a thousands separator gives no value; it is not read as 1000 or cut to 1.
  QTest::newRow("grouped digits") << QVariant("1,000") << false << "none";
  QTest::newRow("infinite") << QVariant(qInf()) << false << "none";
  // In a boolean column a bar edge is a number between 0 and 1 and is mapped to one of the two
  // values: 0.7 to True and, in the next row, 0.2 to False.
  QTest::newRow("bool column, bar edge") << QVariant(0.7) << true << "True";
  QTest::newRow("bool column, low edge") << QVariant(0.2) << true << "False";
  QTest::newRow("bool column, text") << QVariant("False") << true << "False";
  // In a column that is not boolean, even a boolean value is written as a number.
  QTest::newRow("bool value") << QVariant(true) << false << "1.0";
}

void TestStepBuilders::hist_filter_values() {
  QFETCH(QVariant, value);
  QFETCH(bool, boolean_column);
  QFETCH(QString, expected);
  // A missing result is turned into the word "none" so that both outcomes fit one text column.
  QCOMPARE(ws_steps::hist_filter_value_text(value, boolean_column).value_or("none"), expected);
}

void TestStepBuilders::change_value_typed_text_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("dtype");
  QTest::addColumn<QVariant>("expected");
  // An empty entry means no value. The invalid QVariant is what the "update values" row above
  // stores as null.
  QTest::newRow("empty is none") << ""
                                 << "int64" << QVariant();
  QTest::newRow("text column keeps text") << "12"
                                          << "object" << QVariant("12");
  QTest::newRow("integer") << "-12"
                           << "int64" << QVariant(qint64(-12));
  // A whole number becomes an integer even in a float column, so "3.0" gives 3, while "2.5" stays
  // a double.
  QTest::newRow("whole float as integer") << "3.0"
                                          << "float64" << QVariant(qint64(3));
  QTest::newRow("decimal") << "2.5"
                           << "float64" << QVariant(2.5);
  // Text that is not a number is passed on as typed and not refused.
  QTest::newRow("other text as typed") << "abc"
                                       << "int64" << QVariant("abc");
  // Doubles of this size are 2 apart, so the .25 would be lost on the way through one. The digits
  // therefore stay text, and only the outer blanks are trimmed.
  QTest::newRow("exact decimal keeps its digits") << " 12345678901234567.25 "
                                                  << "decimal" << QVariant("12345678901234567.25");
  QTest::newRow("boolean column reads the word") << "False"
                                                 << "bool" << QVariant("False");
  QTest::newRow("boolean column, 1 stays text") << "1"
                                                << "bool" << QVariant("1");
  // The column type decides, not the look of the text: these digits would be a valid integer in a
  // number column.
  QTest::newRow("date column, digits stay text") << "20240105"
                                                 << "datetime64[ns]" << QVariant("20240105");
}

void TestStepBuilders::change_value_typed_text() {
  QFETCH(QString, typed);
  QFETCH(QString, dtype);
  QFETCH(QVariant, expected);
  const QVariant got = ws_steps::change_value_new_value(typed, tavrixcore::ValueType::of_name(dtype));
  QCOMPARE(got.isValid(), expected.isValid());
  if (expected.isValid()) {
    // QVariant treats equal numbers of different types as equal, so without this check a double
    // 3.0 would pass where the integer 3 is expected.
    QCOMPARE(got.typeId(), expected.typeId());
    QCOMPARE(got, expected);
  }
}

// Group-by, time sample and pivot offer every number column to summarize, an exact decimal one (held as its
// digits) among them; text, dates and booleans are not offered.
void TestStepBuilders::summarized_columns_take_exact_decimals() {
  using namespace tavrixcore;
  Column qty("qty", DType::INT64), price("price", DType::FLOAT64), amount("amount", DType::OBJECT),
      note("note", DType::OBJECT), when("when", DType::DATETIME), flag("flag", DType::BOOL);
  // "amount" and "note" have the same dtype, so this flag is all that tells a number held as text
  // from ordinary text.
  amount.set_exact_decimal(true);
  qty.append_int(1);
  price.append_double(0.5);
  amount.append_text(std::string_view("12345678901234567.1234000000"));
  note.append_text(QStringLiteral("a"));
  // The date column is filled with an integer and must still be left out, so the way values are
  // held cannot be the test.
  when.append_int(0);
  flag.append_bool(true);
  const auto df = DataFrame::from_columns({qty, note, amount, when, price, flag});
  // The names come back in the order of the frame, not by kind: "amount" stands between the two
  // ordinary number columns because it does so in the list above.
  QCOMPARE(ws_steps::numeric_columns(*df), QStringList({"qty", "amount", "price"}));
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestStepBuilders)
#include "tst_step_builders.moc"
