/*
 * Feeds generated texts to the filter and formula compilers and runs what compiles on DuckDB, so
 * that a text is either refused or becomes SQL the database can bind. Three test slots make the
 * texts, from loose tokens, edited expressions and recursive trees, and hand each one to a shared
 * check. They draw from one random engine and add to the same counters, so the order of the slots
 * shapes both the texts and the totals. Two slots end by testing those totals, to show that enough
 * texts got past the compilers.
 */
#include <QtTest>

#include <random>

#include "common/lang_fixture.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/filter_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

// Random and mutated texts: the compilers either reject them with an expression error or give SQL that
// DuckDB runs or refuses cleanly; nothing else escapes and nothing crashes.
class TestLangFuzz : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void random_token_sequences();
  void mutated_expressions();
  void random_trees();

 private:
  // The Qt macros in here return from check alone, so after a failure the calling loop still goes
  // on to its next text.
  void check(const QString& text);
  QString tree(int depth, bool calls = true);
  int filters_ = 0;
  DuckTestDb db_;
  ColumnMetaList columns_;
  // The fixed seed makes a failing text come up again on the next run of the same build.
  std::mt19937 rng_{20240101};
  // Counts successful compilations, not texts: a text that both compilers accept adds two.
  int compiled_ = 0;
};

void TestLangFuzz::initTestCase() {
  // A value that is not a whole number reads as 0, which is then the seed.
  if (qEnvironmentVariableIsSet("LANG_FUZZ_SEED")) rng_.seed(qEnvironmentVariableIntValue("LANG_FUZZ_SEED"));
  create_lang_fixture(db_);
  columns_ = lang_fixture_columns(db_);
}

void TestLangFuzz::check(const QString& text) {
  // Printed before compiling, so after a crash the last TEXT line on stderr is the text that
  // caused it.
  if (qEnvironmentVariableIsSet("LANG_FUZZ_TRACE")) fprintf(stderr, "TEXT %s\n", qPrintable(text));
  for (const bool formula : {false, true}) {
    CompiledSql q;
    try {
      q = formula ? FormulaCompiler::compile(text, columns_) : FilterCompiler::compile(text, columns_);
    } catch (const ExpressionError&) {
      // A refusal ends this compiler's turn only; the loop still tries the text as a formula.
      continue;
    } catch (const NotSupportedError&) {
      continue;
    } catch (const std::exception& e) {
      QFAIL(qPrintable(QString("%1 escaped for '%2': %3").arg(formula ? "formula" : "filter", text, e.what())));
    }
    ++compiled_;
    if (!formula) {
      // the WHERE form keeps exactly the rows of the strict (never-null) form
      ++filters_;
      SqlParams params;
      ExprCompiler strict(ExprCompiler::Mode::Filter, columns_, params);
      const CompiledSql s = params.finish(strict.predicate(strict.parse(text)));
      // A run-time refusal of either query drops the comparison. The query of q runs once more
      // below, where its error text is judged.
      try {
        const QString a = db_.column_text("SELECT id FROM t WHERE " + q.sql + " ORDER BY __tvx_pos", q.params);
        const QString b = db_.column_text("SELECT id FROM t WHERE " + s.sql + " ORDER BY __tvx_pos", s.params);
        // Both id lists are in __tvx_pos order, so equal text means equal rows. One arg call fills
        // in the three values together, so a %2 inside a fuzzed text stays as it is.
        QVERIFY2(a == b, qPrintable(QString("'%1': %2 vs %3").arg(text, a, b)));
      } catch (const std::runtime_error&) {
      }
    }
    const QString sql = formula ? "SELECT " + q.sql + " FROM t ORDER BY __tvx_pos"
                                : "SELECT id FROM t WHERE " + q.sql + " ORDER BY __tvx_pos";
    try {
      db_.rows(sql, q.params);
    } catch (const std::runtime_error& e) {
      // DuckDB may refuse at run time (overflow, range); a binder or parser error means bad SQL from us
      const QString msg = e.what();
      if (qEnvironmentVariableIsSet("LANG_FUZZ_TRACE_ERRORS")) fprintf(stderr, "RUNERR %s\n", e.what());
      QVERIFY2(!msg.contains("Parser Error") && !msg.contains("Binder Error") && !msg.contains("not provided"),
               qPrintable(QString("'%1' -> %2\n%3").arg(text, msg, q.sql)));
    }
  }
}

void TestLangFuzz::random_token_sequences() {
  // Pieces such as ".startswith(" open a bracket that nothing need close, so unbalanced texts are
  // common. The literal with the quote and DROP TABLE tests that text stays data in the SQL.
  QStringList pool = {"col[qty]",
                      "col[price]",
                      "col[name]",
                      "col[flag]",
                      "col[day]",
                      "col[a]]b]",
                      "col[My col]",
                      "12",
                      "2.5",
                      "-3",
                      "0",
                      "'Paris'",
                      "'2024-01-01'",
                      "\"x'); DROP TABLE t; --\"",
                      "True",
                      "BLANK",
                      "==",
                      "!=",
                      "<",
                      ">=",
                      "+",
                      "-",
                      "*",
                      "/",
                      "//",
                      "%",
                      "**",
                      "and",
                      "or",
                      "not",
                      "~",
                      "&",
                      "|",
                      "(",
                      ")",
                      "[",
                      "]",
                      ",",
                      ".startswith(",
                      ".contains(",
                      "___p___"};
  for (const auto& f : FunctionCatalogue::all()) pool << f.name + "(";
  // Built after the catalogue names have joined the pool, since the upper bound of pick is taken
  // from its size here.
  std::uniform_int_distribution<int> len(1, 10), pick(0, int(pool.size()) - 1);
  for (int i = 0; i < 1500; ++i) {
    QStringList parts;
    const int n = len(rng_);
    for (int k = 0; k < n; ++k) parts << pool[pick(rng_)];
    check(parts.join(" "));
  }
  // Without this floor the test would also pass if the compilers refused every text and no SQL
  // ran.
  QVERIFY2(compiled_ > 5, qPrintable(QString::number(compiled_)));
}

QString TestLangFuzz::tree(int depth, bool calls) {
  static const QStringList atoms = {"col[qty]",     "col[price]", "col[name]", "col[flag]", "col[day]", "col[a]]b]",
                                    "col[My col]",  "12",         "2.5",       "-3",        "0",        "'Paris'",
                                    "'2024-01-01'", "'%Y'",       "'day'",     "True",      "BLANK"};
  static const QStringList ops = {"+", "-", "*", "/", "//", "%", "**", "==", "!=", "<", ">=", "and", "or"};
  // At depth 0 the range is 0 to 0, which leaves only an atom and ends the recursion.
  std::uniform_int_distribution<int> kind(0, depth <= 0 ? 0 : calls ? 6 : 5);
  switch (kind(rng_)) {
    case 0:
      return atoms[std::uniform_int_distribution<int>(0, int(atoms.size()) - 1)(rng_)];
    case 1:
      // Operands are joined without brackets, so the text groups by precedence and not by the
      // shape of the tree: "0" times the subtree "2.5 + 12" becomes "0 * 2.5 + 12".
      return tree(depth - 1, calls) + " " + ops[std::uniform_int_distribution<int>(0, int(ops.size()) - 1)(rng_)] +
             " " + tree(depth - 1, calls);
    case 2:
      return "(" + tree(depth - 1, calls) + ")";
    case 3:
      return "not " + tree(depth - 1, calls);
    default: {
      const auto& all = FunctionCatalogue::all();
      const FuncDef& f = all[std::uniform_int_distribution<int>(0, int(all.size()) - 1)(rng_)];
      // The call gets its required arguments plus none or one more: two required parameters give
      // two or three arguments. The extra one may fill an optional parameter or be one too many.
      int n = 0;
      for (const auto& p : f.params) n += p.required ? 1 : 0;
      n += std::uniform_int_distribution<int>(0, 1)(rng_);
      QStringList args;
      for (int i = 0; i < n; ++i) args << tree(depth - 1, calls);
      return f.name + "(" + args.join(", ") + ")";
    }
  }
}

void TestLangFuzz::random_trees() {
  const int before = compiled_;
  const int rounds =
      qEnvironmentVariableIsSet("LANG_FUZZ_ROUNDS") ? qEnvironmentVariableIntValue("LANG_FUZZ_ROUNDS") : 1500;
  for (int i = 0; i < rounds; ++i) check(tree(3, i % 2 == 0));
  // The bound does not scale with LANG_FUZZ_ROUNDS. A round adds at most two, so 75 rounds reach
  // 150 at best and cannot pass.
  QVERIFY2(compiled_ - before > 150, qPrintable(QString::number(compiled_ - before)));
  QVERIFY2(filters_ > 50, qPrintable(QString::number(filters_)));
}

void TestLangFuzz::mutated_expressions() {
  const QStringList seeds = {"(col[qty] > col[a] or col[qty] == 1) and col[a] < 7",
                             "col[name] == ['Paris', 'Rome']",
                             "col[day] >= '01/02/2024'",
                             "IF(col[qty] > 5, 'big', APPEND(col[name], '-', col[qty]))",
                             "ROLLING_MEAN(col[a], 2) + CUMSUM(col[qty]) / COL_SUM(col[qty])",
                             "DATE_DIFF('day', col[day], DATE(2024, 3, 1))",
                             "col[name].startswith('Pa') | ~col[flag]",
                             "ROUND(col[price] ** 2 // 3 % 7, 1)",
                             "PAD_LEFT(TEXT(col[qty]), 3, '0')"};
  // Characters listed twice, such as the square brackets, are drawn twice as often.
  const QString noise = "()[]'\",.+-*/%<>=!&|~_ 0123456789abcxyzTBcol[]";
  std::uniform_int_distribution<int> op(0, 2), ch(0, int(noise.size()) - 1);
  for (const QString& seed : seeds) {
    for (int i = 0; i < 60; ++i) {
      QString t = seed;
      // Cycles through one, two and three edits, so the 60 rounds give each seed 20 texts of each
      // kind.
      const int edits = 1 + i % 3;
      for (int e = 0; e < edits; ++e) {
        // Rebuilt for every edit because a removal or an insertion changes the last valid index.
        std::uniform_int_distribution<int> at(0, int(t.size()) - 1);
        const int p = t.isEmpty() ? 0 : at(rng_);
        switch (op(rng_)) {
          case 0:
            t.remove(p, 1);
            break;
          case 1:
            t.insert(p, noise[ch(rng_)]);
            break;
          default:
            t[p] = noise[ch(rng_)];
            break;
        }
      }
      check(t);
    }
  }
}

QTEST_GUILESS_MAIN(TestLangFuzz)
#include "tst_lang_fuzz.moc"
