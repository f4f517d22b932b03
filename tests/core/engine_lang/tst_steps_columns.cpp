#include <QtTest>

#include "common/lang_fixture.h"
#include "common/step_runner.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/timestamp.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

// Column steps on the language fixture "t" (see lang_fixture.cpp): ids 0..6, labels = ids.
class TestStepsColumns : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void delete_columns();
  void rename_columns_data();
  void rename_columns();
  void change_column_type_data();
  void change_column_type();
  void update_values_data();
  void update_values();
  void split_column_data();
  void split_column();
  void one_hot();
  void one_hot_limits();
  void categorical_map();
  void run_formula();
  void decode_sql_code();

 private:
  DuckTestDb db_;
  StepRunner runner_{db_};
  StepTable t_;
};

void TestStepsColumns::initTestCase() {
  create_lang_fixture(db_);
  t_ = runner_.table("t");
  QCOMPARE(
      db_.exec(
          R"(CREATE TABLE conv AS SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, * EXCLUDE (i) FROM (VALUES
      (0, '12', '31/01/2024', '01/31/2024', 'yes', '2024-01-31T10:00:00', 1.9::DOUBLE, 'a,b,c', 'x'),
      (1, ' -3 ', '01/02/2024', '02/01/2024', 'N', '2024-02-01', -1.9, 'd', 'y'),
      (2, '+7', NULL, NULL, '1', NULL, 'NaN', NULL, 'x'),
      (3, NULL, '', '', NULL, '2024-03-01 00:00', NULL, 'e,,f', NULL),
      (4, '5', '29/02/2024', '02/29/2024', 'F', '2024-03-02', 0.5, '  x   y  z ', 'y')
    ) v(i, s_int, s_dmy, s_mdy, s_bool, s_iso, f, s, s_0))"),
      QString());
}

void TestStepsColumns::delete_columns() {
  const StepResult r = runner_.run(StepQueries::delete_columns(t_, {"name", "a]b"}));
  QCOMPARE(r.columns, QStringList({"id", "price", "qty", "flag", "day", "a", "My col"}));
  QCOMPARE(r.labels, QStringList({"0", "1", "2", "3", "4", "5", "6"}));
  try {
    StepQueries::delete_columns(t_, {"id", "nope"});
    QFAIL("expected an error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QString("Column 'nope' does not exist"));
  }
  QStringList all;
  for (const auto& c : t_.columns) all << c.name;
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::delete_columns(t_, all));
}

void TestStepsColumns::rename_columns_data() {
  QTest::addColumn<QStringList>("pairs");  // from, to, from, to, ...
  QTest::addColumn<QString>("columns");    // result columns joined by "|", or "ERR:<fragment>"
  QTest::newRow("one") << QStringList{"name", "city"} << "id|city|price|qty|flag|day|a|a]b|My col";
  QTest::newRow("swap bracketed names") << QStringList{"a", "a]b", "a]b", "a"}
                                        << "id|name|price|qty|flag|day|a]b|a|My col";
  QTest::newRow("quote in new name") << QStringList{"My col", "it's \"x\""}
                                     << "id|name|price|qty|flag|day|a|a]b|it's \"x\"";
  QTest::newRow("case change of itself") << QStringList{"name", "NAME"} << "id|NAME|price|qty|flag|day|a|a]b|My col";
  QTest::newRow("existing name") << QStringList{"name", "qty"} << "ERR:Column 'qty' already exists";
  QTest::newRow("existing name other case") << QStringList{"name", "QTY"} << "ERR:already exists";
  QTest::newRow("two to one") << QStringList{"name", "x", "qty", "x"} << "ERR:Column 'x' already exists";
  QTest::newRow("empty") << QStringList{"name", ""} << "ERR:empty";
  QTest::newRow("unknown") << QStringList{"nope", "x"} << "ERR:Column 'nope' does not exist";
  QTest::newRow("reserved") << QStringList{"name", "__tvx_pos"} << "ERR:reserved";
}

void TestStepsColumns::rename_columns() {
  QFETCH(QStringList, pairs);
  QFETCH(QString, columns);
  QList<QPair<QString, QString>> p;
  for (int i = 0; i + 1 < pairs.size(); i += 2) p.append({pairs[i], pairs[i + 1]});
  try {
    const StepResult r = runner_.run(p.size() == 1 ? StepQueries::rename_column(t_, p[0].first, p[0].second)
                                                   : StepQueries::rename_columns(t_, p));
    QCOMPARE(r.columns.join("|"), columns);
    QCOMPARE(r.rows.size(), 7);
  } catch (const InvalidInputError& e) {
    QVERIFY2(columns.startsWith("ERR:") && e.message().contains(columns.mid(4)), qPrintable(e.message()));
  }
}

void TestStepsColumns::change_column_type_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("column");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("values");  // "|"-joined, or "ERR:<fragment>"
  QTest::addColumn<QString>("sql_type");
  QTest::newRow("int to text") << "t"
                               << "qty"
                               << "Text"
                               << "12|13|NULL|0|-7|5|1"
                               << "VARCHAR";
  QTest::newRow("float to text") << "t"
                                 << "price"
                                 << "Text"
                                 << "12.0|12.5|NULL|NULL|-3.5|100.0|0.0"
                                 << "VARCHAR";
  QTest::newRow("bool to text") << "t"
                                << "flag"
                                << "Text"
                                << "True|False|NULL|True|False|True|False"
                                << "VARCHAR";
  QTest::newRow("datetime to text") << "t"
                                    << "day"
                                    << "Text"
                                    << "2024-01-01 00:00:00|2024-01-02 10:00:00|NULL|2024-02-01 00:00:00|"
                                       "2023-12-31 23:59:59|2024-01-01 00:00:00|2024-03-01 00:00:00"
                                    << "VARCHAR";
  QTest::newRow("float to int truncates") << "conv"
                                          << "f"
                                          << "Integer"
                                          << "1|-1|NULL|NULL|0"
                                          << "BIGINT";
  QTest::newRow("bool to int") << "t"
                               << "flag"
                               << "Integer"
                               << "1|0|NULL|1|0|1|0"
                               << "BIGINT";
  QTest::newRow("text to int strict") << "conv"
                                      << "s_int"
                                      << "Integer"
                                      << "12|-3|7|NULL|5"
                                      << "BIGINT";
  QTest::newRow("text not int") << "t"
                                << "name"
                                << "Integer"
                                << "ERR:Value 'Paris' in column 'name' is not an Integer"
                                << "";
  QTest::newRow("fraction text not int") << "conv"
                                         << "f"
                                         << "Text"
                                         << "1.9|-1.9|NULL|NULL|0.5"
                                         << "VARCHAR";
  QTest::newRow("text to decimal") << "conv"
                                   << "s_int"
                                   << "Decimal"
                                   << "12.0|-3.0|7.0|NULL|5.0"
                                   << "DOUBLE";
  QTest::newRow("day first dates") << "conv"
                                   << "s_dmy"
                                   << "Date Time"
                                   << "2024-01-31 00:00:00|2024-02-01 00:00:00|NULL|NULL|2024-02-29 00:00:00"
                                   << "TIMESTAMP";
  QTest::newRow("month first dates") << "conv"
                                     << "s_mdy"
                                     << "Date Time"
                                     << "2024-01-31 00:00:00|2024-02-01 00:00:00|NULL|NULL|2024-02-29 00:00:00"
                                     << "TIMESTAMP";
  QTest::newRow("iso dates") << "conv"
                             << "s_iso"
                             << "Date Time"
                             << "2024-01-31 10:00:00|2024-02-01 00:00:00|NULL|2024-03-01 00:00:00|2024-03-02 00:00:00"
                             << "TIMESTAMP";
  QTest::newRow("not dates") << "t"
                             << "name"
                             << "Date Time"
                             << "ERR:is not a Date Time"
                             << "";
  QTest::newRow("numbers refused as dates") << "t"
                                            << "qty"
                                            << "Date Time"
                                            << "ERR:cannot become Date Time"
                                            << "";
  QTest::newRow("text to bool") << "conv"
                                << "s_bool"
                                << "Boolean"
                                << "true|false|true|NULL|false"
                                << "BOOLEAN";
  QTest::newRow("number to bool") << "t"
                                  << "qty"
                                  << "Boolean"
                                  << "true|true|NULL|false|true|true|true"
                                  << "BOOLEAN";
  QTest::newRow("unknown type") << "t"
                                << "qty"
                                << "Money"
                                << "ERR:Unknown column type"
                                << "";
}

void TestStepsColumns::change_column_type() {
  QFETCH(QString, table);
  QFETCH(QString, column);
  QFETCH(QString, type);
  QFETCH(QString, values);
  QFETCH(QString, sql_type);
  try {
    const StepResult r =
        runner_.run(StepQueries::change_column_type(runner_.table(table), column, type, runner_.probe()));
    QCOMPARE(r.column(column, "|"), values);
    QCOMPARE(r.types[r.columns.indexOf(column)], sql_type);
  } catch (const InvalidInputError& e) {
    QVERIFY2(values.startsWith("ERR:") && e.message().contains(values.mid(4)), qPrintable(e.message()));
  }
}

void TestStepsColumns::update_values_data() {
  QTest::addColumn<QString>("column");
  QTest::addColumn<QVariant>("old_value");
  QTest::addColumn<QVariant>("new_value");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("sql_type");
  const QVariant none;
  QTest::newRow("int to int") << "qty" << QVariant::fromValue<qint64>(12) << QVariant::fromValue<qint64>(99)
                              << "99|13|NULL|0|-7|5|1"
                              << "BIGINT";
  QTest::newRow("null cells") << "qty" << none << QVariant::fromValue<qint64>(0) << "12|13|0|0|-7|5|1"
                              << "BIGINT";
  QTest::newRow("integral double into int")
      << "qty" << QVariant::fromValue<qint64>(13) << QVariant(4.0) << "12|4|NULL|0|-7|5|1"
      << "BIGINT";
  QTest::newRow("fraction widens int") << "qty" << QVariant::fromValue<qint64>(13) << QVariant(2.5)
                                       << "12.0|2.5|NULL|0.0|-7.0|5.0|1.0"
                                       << "DOUBLE";
  QTest::newRow("text widens int") << "qty" << QVariant::fromValue<qint64>(5) << QVariant("five")
                                   << "12|13|NULL|0|-7|five|1"
                                   << "VARCHAR";
  QTest::newRow("to null") << "qty" << QVariant::fromValue<qint64>(5) << none << "12|13|NULL|0|-7|NULL|1"
                           << "BIGINT";
  QTest::newRow("NaN is null") << "price" << none << QVariant(0.0) << "12.0|12.5|0.0|0.0|-3.5|100.0|0.0"
                               << "DOUBLE";
  QTest::newRow("float old as int") << "price" << QVariant::fromValue<qint64>(100) << QVariant::fromValue<qint64>(1)
                                    << "12.0|12.5|nan|NULL|-3.5|1.0|0.0"
                                    << "DOUBLE";
  QTest::newRow("number into text column") << "name" << QVariant("Paris") << QVariant::fromValue<qint64>(7)
                                           << "7|Rome|NULL||x'); DROP TABLE t; --|O'Brien|Pa"
                                           << "VARCHAR";
  QTest::newRow("sql-looking old text") << "name" << QVariant("x'); DROP TABLE t; --") << QVariant("safe")
                                        << "Paris|Rome|NULL||safe|O'Brien|Pa"
                                        << "VARCHAR";
  QTest::newRow("datetime by text") << "day" << QVariant("2024-01-01") << QVariant("2025-06-30 12:00:00")
                                    << "2025-06-30 12:00:00|2024-01-02 10:00:00|NULL|2024-02-01 00:00:00|"
                                       "2023-12-31 23:59:59|2025-06-30 12:00:00|2024-03-01 00:00:00"
                                    << "TIMESTAMP";
  Timestamp ts{1704067200000000000LL, ""};  // 2024-01-01 00:00:00
  QTest::newRow("datetime by timestamp")
      << "day" << QVariant::fromValue(ts) << none
      << "NULL|2024-01-02 10:00:00|NULL|2024-02-01 00:00:00|2023-12-31 23:59:59|NULL|"
         "2024-03-01 00:00:00"
      << "TIMESTAMP";
  QTest::newRow("bool old") << "flag" << QVariant(true) << QVariant::fromValue<qint64>(7) << "7|0|NULL|7|0|7|0"
                            << "BIGINT";
}

void TestStepsColumns::update_values() {
  QFETCH(QString, column);
  QFETCH(QVariant, old_value);
  QFETCH(QVariant, new_value);
  QFETCH(QString, values);
  QFETCH(QString, sql_type);
  const StepResult r = runner_.run(StepQueries::update_values(t_, column, old_value, new_value));
  QString got = r.column(column, "|");
  QCOMPARE(got, values);
  QCOMPARE(r.types[r.columns.indexOf(column)], sql_type);
  QCOMPARE(r.labels.size(), 7);
}

void TestStepsColumns::split_column_data() {
  QTest::addColumn<QString>("split_using");
  QTest::addColumn<int>("splits");
  QTest::addColumn<QString>("parts");  // new columns, each "|"-joined, separated by " / "
  QTest::newRow("comma unlimited") << "," << -1
                                   << "s_0.1=a|d|NULL|e|  x   y  z  / s_1=b|NULL|NULL||NULL / s_2=c|NULL|NULL|f|NULL";
  QTest::newRow("comma once") << "," << 1 << "s_0.1=a|d|NULL|e|  x   y  z  / s_1=b,c|NULL|NULL|,f|NULL";
  QTest::newRow("no split") << "," << 0 << "s_0.1=a,b,c|d|NULL|e,,f|  x   y  z ";
  QTest::newRow("white space") << "" << -1
                               << "s_0.1=a,b,c|d|NULL|e,,f|x / s_1=NULL|NULL|NULL|NULL|y / s_2=NULL|NULL|NULL|NULL|z";
  QTest::newRow("white space once") << "" << 1 << "s_0.1=a,b,c|d|NULL|e,,f|x / s_1=NULL|NULL|NULL|NULL|y  z";
  QTest::newRow("regex chars literal") << ".*" << -1 << "s_0.1=a,b,c|d|NULL|e,,f|  x   y  z ";
}

void TestStepsColumns::split_column() {
  QFETCH(QString, split_using);
  QFETCH(int, splits);
  QFETCH(QString, parts);
  const StepTable conv = runner_.table("conv");
  const StepResult r = runner_.run(StepQueries::split_column(conv, "s", split_using, splits, runner_.probe()));
  QStringList got;
  for (int i = conv.columns.size(); i < r.columns.size(); ++i) got << r.columns[i] + "=" + r.column(r.columns[i], "|");
  QCOMPARE(got.join(" / "), parts);
  QCOMPARE(r.column("s_0", "|"), QString("x|y|x|NULL|y"));  // the existing column is untouched
}

void TestStepsColumns::one_hot() {
  const StepResult r = runner_.run(StepQueries::one_hot(t_, "name", "n", runner_.probe()));
  QCOMPARE(r.columns.mid(9), QStringList({"n_", "n_O'Brien", "n_Pa", "n_Paris", "n_Rome", "n_x'); DROP TABLE t; --"}));
  QCOMPARE(r.column("n_Paris", "|"), QString("1|0|0|0|0|0|0"));
  QCOMPARE(r.column("n_", "|"), QString("0|0|0|1|0|0|0"));  // empty text is a value; null is none
  QCOMPARE(r.types.last(), QString("UTINYINT"));
  QCOMPARE(r.column("name", "|").split("|").size(), 7);  // the source column stays
  // no prefix: names are the value texts, clashes get ".1", an empty text gets a name
  const StepResult s = runner_.run(StepQueries::one_hot(t_, "My col", "", runner_.probe()));
  QCOMPARE(s.columns.mid(9), QStringList({"(blank)", "x", "y", "z"}));
  const StepResult b = runner_.run(StepQueries::one_hot(t_, "flag", "flag", runner_.probe()));
  QCOMPARE(b.columns.mid(9), QStringList({"flag_False", "flag_True"}));
  const StepResult a = runner_.run(StepQueries::one_hot(t_, "a", "", runner_.probe()));
  QCOMPARE(a.columns.mid(9), QStringList({"1", "2", "3", "4", "5", "6"}));
}

void TestStepsColumns::one_hot_limits() {
  QCOMPARE(
      db_.exec("CREATE TABLE many AS SELECT range AS __tvx_label, range AS __tvx_pos, range AS v FROM range(1001)"),
      QString());
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::one_hot(runner_.table("many"), "v", "v", runner_.probe()));
  QCOMPARE(
      db_.exec("CREATE TABLE clash AS SELECT 0::BIGINT AS __tvx_label, 0::BIGINT AS __tvx_pos, 'a' AS v, 1 AS V_A"),
      QString());
  const StepResult r = runner_.run(StepQueries::one_hot(runner_.table("clash"), "v", "v", runner_.probe()));
  QCOMPARE(r.columns, QStringList({"v", "V_A", "v_a.1"}));
  // a value that looks like a hidden column's name does not become one
  QCOMPARE(db_.exec("CREATE TABLE hidden AS SELECT 0::BIGINT AS __tvx_label, 0::BIGINT AS __tvx_pos, '__tvx_pos' AS v"),
           QString());
  const StepResult h = runner_.run(StepQueries::one_hot(runner_.table("hidden"), "v", "", runner_.probe()));
  QCOMPARE(h.columns, QStringList({"v", "_tvx_pos"}));
}

void TestStepsColumns::categorical_map() {
  const StepResult r = runner_.run(StepQueries::categorical_map(t_, "qty", "category"));
  QCOMPARE(r.column("qty_category", "|"), QString("4|5|-1|1|0|3|2"));
  QCOMPARE(r.types.last(), QString("BIGINT"));
  const StepResult s = runner_.run(StepQueries::categorical_map(t_, "price", "c"));  // NaN is missing
  QCOMPARE(s.column("price_c", "|"), QString("2|3|-1|-1|0|4|1"));
}

void TestStepsColumns::run_formula() {
  StepResult r = runner_.run(StepQueries::run_formula(t_, "double", "col[qty] * 2"));
  QCOMPARE(r.columns.last(), QString("double"));
  QCOMPARE(r.column("double", "|"), QString("24|26|NULL|0|-14|10|2"));
  r = runner_.run(StepQueries::run_formula(t_, "qty", "CUMSUM(col[qty])"));  // replaces in place
  QCOMPARE(r.columns.size(), t_.columns.size());
  QCOMPARE(r.column("qty", "|"), QString("12|25|NULL|25|18|23|24"));
  r = runner_.run(StepQueries::run_formula(t_, "note", "'x\\'); DROP TABLE t; --'"));
  QCOMPARE(r.column("note", "|").split("|").first(), QString("x'); DROP TABLE t; --"));
  QCOMPARE(db_.column_text("SELECT count(*) FROM t"), QString("7"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::run_formula(t_, "", "1"));
  QVERIFY_THROWS_EXCEPTION(FormulaError, StepQueries::run_formula(t_, "x", ""));
}

void TestStepsColumns::decode_sql_code() {
  QCOMPARE(StepQueries::decode_sql_code(QString::fromLatin1(QByteArray("SELECT * FROM t").toBase64())),
           QString("SELECT * FROM t"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::decode_sql_code("SELECT * FROM t"));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepQueries::decode_sql_code(""));
}

QTEST_GUILESS_MAIN(TestStepsColumns)
#include "tst_steps_columns.moc"
