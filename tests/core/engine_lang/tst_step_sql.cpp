#include <QtTest>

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
  void steps_that_do_not_compile();

 private:
  DuckTestDb db_;
  StepRunner runner_{db_};
};

void TestStepSql::initTestCase() { create_lang_fixture(db_); }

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
