#include <QtTest>

#include <QJsonDocument>

#include "common/lang_fixture.h"
#include "common/step_runner.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/step_sql.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

// Recorded steps, read back from their dictionary form as files and .dp commands give them, compiled
// and run on the language fixture.
class TestStepSql : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void steps_data();
  void steps();
  void steps_that_do_not_compile();

 private:
  DuckTestDb db_;
  StepRunner runner_{db_};
};

void TestStepSql::initTestCase() {
  create_lang_fixture(db_);
  QCOMPARE(
      db_.exec(
          "CREATE TABLE r AS SELECT 0::BIGINT AS __tvx_label, 0::BIGINT AS __tvx_pos, 5::BIGINT AS id, 'Y' AS city"),
      QString());
}

void TestStepSql::steps_data() {
  QTest::addColumn<QString>("step_json");
  QTest::addColumn<QString>("column");  // checked column ("labels" for the row labels)
  QTest::addColumn<QString>("values");
  QTest::newRow("DELETE_COLUMNS")
      << R"({"step_type": "DELETE_COLUMNS", "step_params": [["COLUMN_LIST", ["name", "price"]]]})"
      << "columns"
      << "id,qty,flag,day,a,a]b,My col";
  QTest::newRow("SORT")
      << R"({"step_type": "SORT", "step_params": [["COLUMN_LIST", ["qty"]], ["ASCENDING_LIST", [false]]]})"
      << "labels"
      << "1,0,5,6,3,4,2";
  QTest::newRow("SORT without flags") << R"({"step_type": "SORT", "step_params": [["COLUMN_LIST", ["qty"]]]})"
                                      << "labels"
                                      << "4,3,6,5,0,1,2";
  QTest::newRow("RUN_FILTER")
      << R"({"step_type": "RUN_FILTER", "step_params": [["FILTER_EXPRESSION", "col[qty] >= 5"]]})"
      << "labels"
      << "0,1,5";
  QTest::newRow("RENAME_COLUMN")
      << R"({"step_type": "RENAME_COLUMN", "step_params": [["FROM_COLUMN_NAME", "a]b"], ["TO_COLUMN_NAME", "b"]]})"
      << "columns"
      << "id,name,price,qty,flag,day,a,b,My col";
  QTest::newRow("RENAME_COLUMNS")
      << R"({"step_type": "RENAME_COLUMNS", "step_params": [["COLUMNS_DICT", {"$map": [["id", "key"], ["qty", "n"]]}]]})"
      << "columns"
      << "key,name,price,n,flag,day,a,a]b,My col";
  QTest::newRow("CHANGE_COLUMN_TYPE")
      << R"({"step_type": "CHANGE_COLUMN_TYPE", "step_params": [["COLUMN_NAME", "qty"], ["COLUMN_TYPE", "Text"]]})"
      << "qty"
      << "12,13,NULL,0,-7,5,1";
  QTest::newRow("UPDATE_VALUES float old")
      << R"({"step_type": "UPDATE_VALUES", "step_params": [["COLUMN_NAME", "price"], ["OLD_VALUE", {"$f": 12}], ["NEW_VALUE", 1]]})"
      << "price"
      << "1.0,12.5,nan,NULL,-3.5,100.0,0.0";
  QTest::newRow("UPDATE_VALUES null old")
      << R"({"step_type": "UPDATE_VALUES", "step_params": [["COLUMN_NAME", "name"], ["OLD_VALUE", null], ["NEW_VALUE", "?"]]})"
      << "name"
      << "Paris,Rome,?,,x'); DROP TABLE t; --,O'Brien,Pa";
  QTest::newRow("SPLIT_COLUMN")
      << R"({"step_type": "SPLIT_COLUMN", "step_params": [["COLUMN_NAME", "day"], ["SPLIT_USING", " "], ["NUMBER_OF_SPLITS", -1]]})"
      << "day_1"
      << "00:00:00,10:00:00,NULL,00:00:00,23:59:59,00:00:00,00:00:00";
  QTest::newRow("GROUP_BY")
      << R"({"step_type": "GROUP_BY", "step_params": [["COLUMN_LIST", ["flag"]], ["GROUP_BY_AGG_DICT", {"$map": [["qty", ["sum", "mad"]]]}]]})"
      << "qty_sum"
      << "7,17";
  QTest::newRow("TIME_SAMPLE")
      << R"({"step_type": "TIME_SAMPLE", "step_params": [["TIME_SAMPLE_DATE_COL", "day"], ["TIME_SAMPLE_SUMMARY_COL", "qty"], ["TIME_SAMPLE_AGG_METHOD", "sum"], ["TIME_SAMPLE_FREQUENCY", "MS"]]})"
      << "qty"
      << "-7,30,0,1";
  QTest::newRow("ONE_HOT")
      << R"({"step_type": "ONE_HOT", "step_params": [["COLUMN_NAME", "flag"], ["COLUMN_PREFIX", ""]]})"
      << "True"
      << "1,0,0,1,0,1,0";
  QTest::newRow("CATEGORICAL_MAP")
      << R"({"step_type": "CATEGORICAL_MAP", "step_params": [["COLUMN_NAME", "flag"], ["COLUMN_SUFFIX", "category"]]})"
      << "flag_category"
      << "1,0,-1,1,0,1,0";
  QTest::newRow("HANDLE_MISSING")
      << R"({"step_type": "HANDLE_MISSING", "step_params": [["HANDLE_MISSING_TECHNIQUE", "delete"], ["COLUMN_LIST", ["qty"]], ["HANDLE_MISSING_CUSTOM_VALUE", null]]})"
      << "labels"
      << "0,1,3,4,5,6";
  QTest::newRow("RUN_FORMULA")
      << R"({"step_type": "RUN_FORMULA", "step_params": [["NEW_COLUMN_NAME", "twice"], ["FORMULA_EXPRESSION", "col[qty] * 2"]]})"
      << "twice"
      << "24,26,NULL,0,-14,10,2";
  QTest::newRow("JOIN")
      << R"({"step_type": "JOIN", "step_params": [["CONN_CONF", null], ["RIGHT_WS_UUID", "u"], ["RIGHT_WS_NAME", "R"], ["LEFT_KEY_COLUMN_NAME", "id"], ["RIGHT_KEY_COLUMN_NAME", "id"], ["JOIN_TECHNIQUE", "inner"], ["JOIN_SUFFIX_FOR_OVERLAP", "_right"], ["JOIN_SUMMARY_COLUMN", false]]})"
      << "city"
      << "Y";
}

void TestStepSql::steps() {
  QFETCH(QString, step_json);
  QFETCH(QString, column);
  QFETCH(QString, values);
  const Step step = Step::from_dict(QJsonDocument::fromJson(step_json.toUtf8()).object());
  QVERIFY(StepSql::compiles(step.step_type));
  const StepResult r = runner_.run(
      StepSql::compile(step, runner_.table("t"), runner_.probe(), [this](const Step&) { return runner_.table("r"); }));
  if (column == "columns")
    QCOMPARE(r.columns.join(","), values);
  else if (column == "labels")
    QCOMPARE(r.labels.join(","), values);
  else
    QCOMPARE(r.column(column), values);
}

void TestStepSql::steps_that_do_not_compile() {
  for (const StepType t : {StepType::LOAD, StepType::SAVE, StepType::RUN_CODE, StepType::RUN_SQL, StepType::RUN_SNIPPET,
                           StepType::NODE_HANDLE_MISSING_INFER, StepType::NODE_PREDICT, StepType::PREDICT_API}) {
    QVERIFY(!StepSql::compiles(t));
    QVERIFY_THROWS_EXCEPTION(NotSupportedError, StepSql::compile(Step(t), runner_.table("t"), runner_.probe()));
  }
  // a missing parameter names itself
  QVERIFY_THROWS_EXCEPTION(InvalidInputError,
                           StepSql::compile(Step(StepType::RUN_FILTER), runner_.table("t"), runner_.probe()));
  // a join without its right data
  Step join(StepType::JOIN, {{StepParam::LEFT_KEY_COLUMN_NAME, "id"},
                             {StepParam::RIGHT_KEY_COLUMN_NAME, "id"},
                             {StepParam::JOIN_TECHNIQUE, "left"}});
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, StepSql::compile(join, runner_.table("t"), runner_.probe()));
}

QTEST_GUILESS_MAIN(TestStepSql)
#include "tst_step_sql.moc"
