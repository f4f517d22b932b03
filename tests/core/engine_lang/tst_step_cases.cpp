/*
 * Runs the step-language cases as data-driven tests, one test row for each case. A case gets its
 * tables created in a database of its own, then run_steps() compiles and runs its steps in order,
 * each reading the table the step before it left. The result, or the error that stopped it, comes
 * back as an Outcome, which cases() holds against the expectations. Two further tests cover the
 * case reader and the diff text themselves.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>

#include "common/step_cases.h"
#include "common/step_runner.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/step_sql.h"
#include "tavrixcore/engine/sql_quote.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;
using step_cases::row_text;

// Runs every case of the step-language case files (cases/*.test): filters, formulas and recorded steps
// on small tables, against the expected rows or error.
class TestStepCases : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test pairs the two slots by the _data suffix: cases_data() runs first, then cases() once
  // for each row it added.
  void cases_data();
  void cases();
  void format_reads_back();
  void diff_marks_both_sides();
};

namespace {

// The static list is filled on the first call, so the index stored by cases_data() still points at
// the same case when cases() looks it up.
const QList<StepCase>& all_cases() {
  static const QList<StepCase> cases = step_cases::read_folder(QStringLiteral(TAVRIX_STEP_CASES_DIR));
  return cases;
}

// The label and position columns come first, so the case's own columns start at placeholder 3:
// column 0 of type DOUBLE is inserted as CAST($3 AS DOUBLE). Throws on the first statement that
// fails.
void create_table(DuckTestDb& db, const CaseTable& t) {
  QStringList defs{"__tvx_label BIGINT", "__tvx_pos BIGINT"};
  QStringList values{"$1", "$2"};
  for (int i = 0; i < t.columns.size(); ++i) {
    defs << engine::quote_identifier(t.columns[i]) + ' ' + t.types[i];
    values << QStringLiteral("CAST($%1 AS %2)").arg(i + 3).arg(t.types[i]);
  }
  const QString name = engine::quote_identifier(t.name);
  QString err = db.exec("CREATE TABLE " + name + " (" + defs.join(", ") + ")");
  const QString insert = "INSERT INTO " + name + " VALUES (" + values.join(", ") + ")";
  for (qint64 i = 0; err.isEmpty() && i < t.rows.size(); ++i) {
    QVariantList params{i, i};
    // A null cell is bound as an invalid QVariant, while an empty but non-null cell is still bound
    // as a string.
    for (const QString& cell : t.rows[int(i)]) params << (cell.isNull() ? QVariant() : QVariant(cell));
    err = db.exec(insert, params);
  }
  if (!err.isEmpty())
    throw std::runtime_error(QStringLiteral("table %1 (%2): %3").arg(t.name, t.where, err).toStdString());
}

// When failed is set, the error fields count and result and notes are empty; otherwise result and
// notes describe the last step. An error_pos of -1 means the error carries no position.
struct Outcome {
  bool failed = false;
  QString error_type;
  QString error_message;
  int error_pos = -1;
  StepResult result;
  QStringList notes;  // the last step's
};

Outcome run_steps(DuckTestDb& db, StepRunner& runner, const StepCase& c) {
  Outcome o;
  try {
    StepTable in = runner.table(c.input);
    for (int i = 0; i < c.steps.size(); ++i) {
      const CaseStep& s = c.steps[i];
      CompiledSql q;
      if (s.kind == CaseStep::Kind::Filter) {
        q = StepQueries::run_filter(in, s.text, runner.probe());
      } else if (s.kind == CaseStep::Kind::Formula) {
        q = StepQueries::run_formula(in, s.new_column, s.text, runner.probe());
      } else {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(s.text.toUtf8(), &pe);
        // A broken step is a mistake in the case, not an engine error. It leaves run_steps() as
        // invalid_argument, so even a case that expects an error fails on it.
        if (!doc.isObject()) throw std::invalid_argument("step JSON: " + pe.errorString().toStdString());
        StepSql::RightTableFn right;
        if (!c.right.isEmpty()) right = [&](const Step&) { return runner.table(c.right); };
        q = StepSql::compile(Step::from_dict(doc.object()), in, runner.probe(), right);
      }
      o.result = runner.run(q);
      o.notes = q.notes;
      // The last step's table is not copied, because got_rows() reads it from "out". With two
      // steps, step_1 is created after the first and "out" holds the second.
      if (i + 1 < c.steps.size()) {  // the next step reads this one's table
        const QString next = QStringLiteral("step_%1").arg(i + 1);
        const QString err = db.exec("CREATE TABLE " + next + " AS SELECT * FROM out");
        if (!err.isEmpty()) throw std::runtime_error(err.toStdString());
        in = runner.table(next);
      }
    }
  } catch (const ExpressionError& e) {
    // The whole Outcome is replaced, so results of earlier steps that succeeded are dropped.
    o = {true, e.type_name(), e.message(), e.position(), {}};
  } catch (const Error& e) {
    o = {true, e.type_name(), e.message(), -1, {}};
  } catch (const std::invalid_argument&) {
    // This handler must stand before the std::exception one, which would otherwise catch
    // invalid_argument too and report it as an EngineError.
    throw;
  } catch (const std::exception& e) {
    o = {true, QStringLiteral("EngineError"), QString::fromUtf8(e.what()), -1, {}};
  }
  return o;
}

// Rows of the written table "out" for the case's columns, each as a file row.
QStringList got_rows(DuckTestDb& db, const StepCase& c, const StepResult& r) {
  const QStringList cols = c.projection.isEmpty() ? r.columns : c.projection;
  QStringList select;
  for (const QString& col : cols) select << engine::quote_identifier(col);
  QStringList out;
  if (select.isEmpty()) return out;
  for (const QStringList& row : db.probe({"SELECT " + select.join(", ") + " FROM out", {}})) out << row_text(row);
  return out;
}

// Got rows shaped like the expected ones: kept whole, or the rows around a gap of the expected rows.
QStringList shaped(const QStringList& expected, const QStringList& got) {
  // With expected rows a, gap, z, g is 1 and tail is 1, so got rows a, b, c, z become a, gap, z
  // and compare equal. A gap may also stand for no rows at all.
  const int g = int(expected.indexOf(step_cases::gap));
  if (g < 0) return got;
  const int tail = int(expected.size()) - g - 1;
  // With fewer rows than stand around the gap, the head and tail slices would overlap and count a
  // row twice. The rows go back unshaped and show up as a difference.
  if (got.size() < g + tail) return got;
  return got.mid(0, g) + QStringList{step_cases::gap} + got.mid(got.size() - tail);
}

}  // namespace

void TestStepCases::cases_data() {
  QTest::addColumn<int>("index");
  const QList<StepCase>& cases = all_cases();
  for (int i = 0; i < cases.size(); ++i)
    QTest::addRow("%s %s", qPrintable(cases[i].where()), qPrintable(cases[i].name)) << i;
}

void TestStepCases::cases() {
  QFETCH(int, index);
  const StepCase& c = all_cases()[index];
  if (!c.parse_error.isEmpty()) QFAIL(qPrintable(c.parse_error));
  DuckTestDb db;
  StepRunner runner(db);
  for (const QString& name : {c.input, c.right}) {
    if (name.isEmpty()) continue;
    if (!c.tables.contains(name)) QFAIL(qPrintable(c.where() + ": no table " + name));
    try {
      // A table that cannot be created fails the test here, before any Outcome exists, so it can't
      // pass for the error a case expects.
      create_table(db, c.tables[name]);
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }
  Outcome o;
  try {
    o = run_steps(db, runner, c);
  } catch (const std::invalid_argument& e) {
    QFAIL(qPrintable(c.where() + ": " + e.what()));
  }

  // Mismatches are gathered rather than stopping at the first, so one failure message shows all of
  // them.
  QStringList problems;
  if (c.expect_error) {
    if (!o.failed) {
      problems << QStringLiteral("expected an error, got %1 rows:").arg(o.result.rows.size());
      problems << got_rows(db, c, o.result).mid(0, 20);
    } else {
      const QString got = QStringLiteral("%1 at %2: %3").arg(o.error_type).arg(o.error_pos).arg(o.error_message);
      // Parts the case leaves open don't count: an empty type or a negative position is skipped,
      // and an empty fragment is contained in any message.
      if ((!c.error_type.isEmpty() && c.error_type != o.error_type) ||
          (c.error_pos >= 0 && c.error_pos != o.error_pos) || !o.error_message.contains(c.error_fragment))
        problems << "expected error: " + (c.error_type.isEmpty() ? QStringLiteral("any") : c.error_type) +
                        (c.error_pos >= 0 ? QStringLiteral(" at %1").arg(c.error_pos) : QString()) + ": ..." +
                        c.error_fragment + "..."
                 << "got error:      " + got;
    }
  } else if (o.failed) {
    problems
        << QStringLiteral("unexpected error: %1 at %2: %3").arg(o.error_type).arg(o.error_pos).arg(o.error_message);
  } else {
    const StepResult& r = o.result;
    if (c.check_columns && r.columns != c.columns)
      problems << "columns expected: " + row_text(c.columns) << "columns got:      " + row_text(r.columns);
    if (c.check_types) {
      // Sizes are compared first, which keeps the index in range. The expected types BIGINT, *
      // accept BIGINT, VARCHAR but not a third column.
      bool same = r.types.size() == c.types.size();
      for (int i = 0; same && i < c.types.size(); ++i) same = c.types[i] == "*" || c.types[i] == r.types[i];
      if (!same) problems << "types expected: " + row_text(c.types) << "types got:      " + row_text(r.types);
    }
    for (const auto& [column, type] : c.column_types) {
      const int i = int(r.columns.indexOf(column));
      const QString got = i < 0 ? QStringLiteral("(no column)") : r.types[i];
      if (got != type) problems << QStringLiteral("type of %1: expected %2, got %3").arg(column, type, got);
    }
    const QString notes = o.notes.join(' ');
    for (const QString& part : c.notes)
      if (!notes.contains(part)) problems << QStringLiteral("note expected to hold '%1', got '%2'").arg(part, notes);
    if (c.no_note && !notes.isEmpty()) problems << "no note expected, got " + notes;
    // A negative count means no check, while 0 does require an empty result.
    if (c.count >= 0 && r.rows.size() != c.count)
      problems << QStringLiteral("row count: expected %1, got %2").arg(c.count).arg(r.rows.size());
    if (c.renumbered) {
      QStringList fresh;
      for (int i = 0; i < r.labels.size(); ++i) fresh << QString::number(i);
      if (r.labels != fresh) problems << "labels are not renumbered 0..n-1: " + r.labels.join(",");
    }
    if (c.check_rows) {
      QStringList expected;
      // The gap marker stays raw because shaped() finds it by exact match. Other rows go through
      // row_text(), as the got rows do.
      for (const QStringList& row : c.rows) expected << (row == QStringList{step_cases::gap} ? row[0] : row_text(row));
      QStringList got;
      QString error;
      try {
        got = shaped(expected, got_rows(db, c, r));
      } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
      }
      if (!error.isEmpty()) {
        problems << "reading the rows failed: " + error;
      } else {
        // Sorting comes after shaping, so a gap is still cut by the original row positions.
        if (c.rowsort) {
          expected.sort();
          got.sort();
        }
        if (expected != got)
          problems << QStringLiteral("rows differ (- expected only, + got only)%1:")
                          .arg(c.projection.isEmpty() ? QString() : " for " + row_text(c.projection))
                   << step_cases::diff(expected, got);
      }
    }
  }
  if (!problems.isEmpty())
    QFAIL(qPrintable(QStringLiteral("\n%1: case '%2'\n").arg(c.where(), c.name) + problems.join('\n')));
}

// Cells that need quoting read back as written, and the reader refuses what it cannot read.
void TestStepCases::format_reads_back() {
  QTemporaryDir dir;
  const QStringList row{QString(), "", "  x ", "a|b", "say \"hi\"\\", "NULL", "...", "#1", "line\nbreak", "O'Brien"};
  QFile f(dir.filePath("x.test"));
  QVERIFY(f.open(QIODevice::WriteOnly));
  const QString header =
      "c0:VARCHAR | c1:VARCHAR | c2:VARCHAR | c3:VARCHAR | c4:VARCHAR | c5:VARCHAR | "
      "c6:VARCHAR | c7:VARCHAR | c8:VARCHAR | my:col:VARCHAR\n";
  f.write(("table x\n" + header + row_text(row) + "\n\nfrom x\ncase back\nfilter 1 == 1\nexpect\n" + row_text(row) +
           "\n\ncase bad\nfilter 1 == 1\nexpect\n1 |  | 2\n")
              .toUtf8());
  f.close();
  const QList<StepCase> cases = step_cases::read_file(f.fileName());
  // The colon in my:col checks that the type is split off at the last colon of a header cell.
  QCOMPARE(cases.size(), 2);
  QCOMPARE(cases[0].parse_error, QString());
  QCOMPARE(cases[0].tables["x"].columns.last(), QString("my:col"));
  QCOMPARE(cases[0].tables["x"].rows.value(0), row);
  QCOMPARE(cases[0].rows.value(0), row);
  // QString's == treats null and empty as equal, so the comparisons above can't tell the first two
  // cells apart.
  QVERIFY(cases[0].rows[0][0].isNull() && !cases[0].rows[0][1].isNull());
  QVERIFY2(cases[1].parse_error.contains("x.test:14: empty cell"), qPrintable(cases[1].parse_error));
}

void TestStepCases::diff_marks_both_sides() {
  QCOMPARE(step_cases::diff({"1", "2", "3"}, {"1", "3", "4"}), QString("    1\n  - 2\n    3\n  + 4"));
}

// In a zone away from UTC, so that no case passes only because local time is UTC.
int main(int argc, char** argv) {
  // Set before the application and any test code, so that nothing has read the zone yet; tzset()
  // makes the C library take up the new value. This is why main() is written out.
  qputenv("TZ", "America/New_York");
  tzset();
  QCoreApplication app(argc, argv);
  TestStepCases test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_step_cases.moc"
