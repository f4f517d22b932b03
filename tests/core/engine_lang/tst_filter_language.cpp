/*
 * Compiles filter expressions to SQL conditions with a separate list of bound values, and checks
 * the SQL text, that list and the rows selected. A fixture table, made once before the other tests
 * run, supplies the rows and the columns that names are resolved against. Tests of name handling
 * pass column lists of their own and look only at the compiled text.
 */
#include <QtTest>

#include "common/lang_fixture.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/filter_compiler.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

class TestFilterLanguage : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void values_are_bound_never_spliced();
  void unescaped_names_take_longest_match();
  void depth_is_bounded();

 private:
  QString run(const QString& expr);
  DuckTestDb db_;
  ColumnMetaList columns_;
};

void TestFilterLanguage::initTestCase() {
  create_lang_fixture(db_);
  // Read from the table just created, so the two steps cannot change places.
  columns_ = lang_fixture_columns(db_);
}

QString TestFilterLanguage::run(const QString& expr) {
  const CompiledSql where = FilterCompiler::compile(expr, columns_);
  return db_.column_text("SELECT id FROM t WHERE " + where.sql + " ORDER BY __tvx_pos", where.params);
}

void TestFilterLanguage::values_are_bound_never_spliced() {
  const QString evil = "x'); DROP TABLE t; --";
  // The single quote would end a string literal if the value were written into the SQL, so it must
  // turn up unchanged among the parameters.
  const CompiledSql c = FilterCompiler::compile("col[name] == \"" + evil + "\" or col[My col] == 'y'", columns_);
  QVERIFY(!c.sql.contains("DROP"));
  QVERIFY(c.params.contains(evil));
  QVERIFY(c.sql.contains("\"My col\""));
  QCOMPARE(db_.column_text("SELECT count(*) FROM t"), QString("7"));
  // placeholder numbering never touches a quoted name that looks like one
  const CompiledSql d = FilterCompiler::compile("col[p$1\"] == 5", {{"p$1\"", "BIGINT"}});
  // The quote inside the name is doubled within the quoted identifier, while $1 stays as it is.
  QVERIFY2(d.sql.contains("\"p$1\"\"\""), qPrintable(d.sql));
  QCOMPARE(d.params, QVariantList({QVariant::fromValue<qint64>(5)}));
}

void TestFilterLanguage::unescaped_names_take_longest_match() {
  // as the filter dialog writes them: blanks and a single "]" inside the name
  const ColumnMetaList cols = {{"a", "BIGINT"}, {"a b]c", "BIGINT"}, {"a b]c d", "BIGINT"}};
  // Ending the name at the first "]" would leave "a b", which is no column here.
  QVERIFY(FilterCompiler::compile("col[a b]c] == 1", cols).sql.contains("\"a b]c\""));
  QVERIFY(FilterCompiler::compile("col[a b]c d] == 1", cols).sql.contains("\"a b]c d\""));
  QVERIFY(FilterCompiler::compile("col[a] == 1", cols).sql.contains("\"a\" "));
}

void TestFilterLanguage::depth_is_bounded() {
  const QString parens = QString("(").repeated(100000) + "col[qty] > 1" + QString(")").repeated(100000);
  QStringList chain(20000, "col[qty]");
  // The sum and the chain of "and" hold no parentheses, so a limit on brackets alone would not be
  // enough.
  const QStringList deep = {parens, QString("not ").repeated(50000) + "col[flag]",
                            "col[qty] > " + QString("-").repeated(50000) + "1", chain.join(" + ") + " > 1",
                            QString("col[flag] and ").repeated(5000) + "col[flag]"};
  for (const QString& text : deep) {
    try {
      FilterCompiler::compile(text, columns_);
      QFAIL("expected a FilterError");
    } catch (const FilterError& e) {
      QVERIFY2(e.message().contains("nested too deeply"), qPrintable(e.message()));
    }
  }
  // ordinary depth works
  QCOMPARE(run(QString("(").repeated(50) + "col[qty] > 5" + QString(")").repeated(50)), QString("0,1"));
  QStringList terms(60, "col[qty]");
  // Sixty times qty is over 600 only where qty is over 10.
  QCOMPARE(run(terms.join(" + ") + " > 600"), QString("0,1"));
}

QTEST_GUILESS_MAIN(TestFilterLanguage)
#include "tst_filter_language.moc"
