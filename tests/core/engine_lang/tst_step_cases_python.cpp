// The step-language cases (cases/*.test) run through the exported code's pandas and Dask forms, as they run
// through SQL: every case that gives rows on the engine gives the same rows, cell for cell and in order, when its
// steps are exported and run with /usr/bin/python3 (Dask over two partitions; a join reads the case's right table
// as its file). A step the dialect refuses is counted, not compared.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "code_export_forms.h"
#include "common/step_cases.h"
#include "common/step_runner.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/python_compiler.h"
#include "tavrixcore/engine/lang/step_sql.h"
#include "tavrixcore/engine/sql_quote.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;
namespace cx = tavrixworker::code_export;

// One slot handles all the cases, so that Python and its libraries start once. Differences are
// therefore collected and reported together, not as separate test rows.
class TestStepCasesPython : public QObject {
  Q_OBJECT
 private slots:
  void cases_give_the_engine_rows();
};

namespace {

// Label and position both take the row's index. read_table() sorts by __tvx_pos to get the rows
// back in the case's order.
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
    // A null cell is bound as an invalid QVariant, apart from an empty string.
    for (const QString& cell : t.rows[int(i)]) params << (cell.isNull() ? QVariant() : QVariant(cell));
    err = db.exec(insert, params);
  }
  if (!err.isEmpty()) throw std::runtime_error(err.toStdString());
}

// Pairs names and types by index, so types needs at least as many entries as names.
ColumnMetaList metas(const QStringList& names, const QStringList& types) {
  ColumnMetaList out;
  for (int i = 0; i < names.size(); ++i) out << ColumnMeta{names[i], types[i]};
  return out;
}

// The export code takes Step objects, whereas the engine calls for filters and formulas take the
// bare text. This builds the Step for these two kinds and reads the other kind from its JSON.
Step step_of(const CaseStep& s) {
  if (s.kind == CaseStep::Kind::Filter) return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, s.text}});
  if (s.kind == CaseStep::Kind::Formula)
    return Step(StepType::RUN_FORMULA,
                {{StepParam::NEW_COLUMN_NAME, s.new_column}, {StepParam::FORMULA_EXPRESSION, s.text}});
  return Step::from_dict(QJsonDocument::fromJson(s.text.toUtf8()).object());
}

// One case on the engine: its input's (and right table's) cells and types, the shape around each step and the
// last step's rows; false when the engine refuses it (an error case).
struct EngineRun {
  QStringList in_names, in_types;
  QList<QStringList> in_rows;
  QStringList right_names, right_types;  // a join's right table
  QList<QStringList> right_rows;
  QList<Step> steps;
  // Entry i belongs to steps[i]; both lists grow together in run_on_engine().
  QList<cx::StepShape> shapes;
  StepResult out;
};

// A table's visible columns, their types and its cells in row order.
void read_table(DuckTestDb& db, const QString& table, QStringList& names, QStringList& types,
                QList<QStringList>& rows) {
  // Names and types are appended, so the caller passes empty lists. The __tvx_ columns stay out of
  // the data that is later handed to Python.
  for (const auto& [n, t] : db.table_columns(table))
    if (!n.startsWith("__tvx_")) names << n, types << t;
  QStringList cols;
  for (const QString& n : names) cols << engine::quote_identifier(n);
  rows = db.rows("SELECT " + cols.join(", ") + " FROM " + engine::quote_identifier(table) + " ORDER BY __tvx_pos");
}

// A false return means there is nothing to compare: the case is unreadable, expects an error,
// names a table it doesn't have, has no steps or fails on the engine. The run may be half filled
// by then, and the caller drops it.
bool run_on_engine(const StepCase& c, EngineRun& run) {
  if (!c.parse_error.isEmpty() || c.expect_error || !c.tables.contains(c.input)) return false;
  if (!c.right.isEmpty() && !c.tables.contains(c.right)) return false;
  DuckTestDb db;
  StepRunner runner(db);
  try {
    create_table(db, c.tables[c.input]);
    StepTable in = runner.table(c.input);
    read_table(db, c.input, run.in_names, run.in_types, run.in_rows);
    StepSql::RightTableFn right;
    if (!c.right.isEmpty()) {
      create_table(db, c.tables[c.right]);
      read_table(db, c.right, run.right_names, run.right_types, run.right_rows);
      // The right table is created and read before the steps start, since the callback looks it up
      // by name when it is called.
      right = [&](const Step&) { return runner.table(c.right); };
    }
    // Holds the columns going into the next step. If a formula adds c to a and b, its shape runs
    // from a, b to a, b, c, and the following step starts from a, b, c.
    ColumnMetaList before = metas(run.in_names, run.in_types);
    for (int i = 0; i < c.steps.size(); ++i) {
      const Step step = step_of(c.steps[i]);
      CompiledSql q;
      if (c.steps[i].kind == CaseStep::Kind::Filter)
        q = StepQueries::run_filter(in, c.steps[i].text, runner.probe());
      else if (c.steps[i].kind == CaseStep::Kind::Formula)
        q = StepQueries::run_formula(in, c.steps[i].new_column, c.steps[i].text, runner.probe());
      else
        q = StepSql::compile(step, in, runner.probe(), right);
      // Overwritten by each step, so after the loop it holds the last one's columns, types and
      // rows.
      run.out = runner.run(q);
      const ColumnMetaList after = metas(run.out.columns, run.out.types);
      run.steps << step;
      // The right table's columns go with each step of the case, and they are empty when the case
      // has no right table.
      run.shapes << cx::StepShape{before, after, metas(run.right_names, run.right_types),
                                  c.right.isEmpty() ? QString() : QStringLiteral("right")};
      before = after;
      // The output is copied under its own name because the next step's result goes to "out"
      // again.
      const QString next = QStringLiteral("step_%1").arg(i + 1);
      if (!db.exec("CREATE TABLE " + next + " AS SELECT * FROM out").isEmpty()) return false;
      in = runner.table(next);
    }
  } catch (const std::exception&) {
    // An engine error takes the case out of the comparison and does not fail this test.
    return false;
  }
  return !run.steps.isEmpty();
}

// {"kinds": [[name, kind]], "rows": [[cell or null]]}
QJsonObject table_json(const QStringList& names, const QStringList& types, const QList<QStringList>& rows) {
  QJsonArray kinds, cells;
  for (const ColumnMeta& m : metas(names, types)) kinds.append(QJsonArray{m.name, cx::kind_of(m)});
  for (const QStringList& r : rows) {
    QJsonArray row;
    // A cell reading NULL becomes JSON null, which the harness passes on as None.
    for (const QString& cell : r) row.append(cell == "NULL" ? QJsonValue() : QJsonValue(cell));
    cells.append(row);
  }
  return {{"kinds", kinds}, {"rows", cells}};
}

// The cells compared: numbers by value to 12 digits (NaN is missing), booleans in lower case, times without a
// midnight time.
QString norm(const QString& type, const QJsonValue& v) {
  // JSON null and the text NULL end up the same, so a missing value on either side compares equal.
  if (v.isNull()) return QStringLiteral("NULL");
  QString t = v.toString();
  const QString u = type.toUpper();
  // Twelve significant digits hide rounding noise and trailing zeros: 0.30000000000000004 and 0.3
  // both give 0.3, and 1.50 gives 1.5. Text that doesn't parse as a number is left as it is.
  if (u == "DOUBLE" || u == "FLOAT" || u.startsWith("DECIMAL")) {
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && std::isnan(d)) return QStringLiteral("NULL");
    if (ok) return QString::number(d, 'g', 12);
  }
  if (u == "BOOLEAN") return t.toLower();
  // The suffix is nine characters long with its leading space, so chop(9) leaves just the date.
  if (u.startsWith("TIMESTAMP") && t.endsWith(" 00:00:00")) t.chop(9);
  return t;
}

// Takes three paths: the runtime source, the jobs and the output. The runtime is executed once
// into G, and each run gets a copy of it, so step functions and the replaced read_data don't carry
// over to the next run. Results are stored under the job's key plus ":pandas" or ":dask". An
// exception is stored there too, so one failing case doesn't stop the rest. Dask input is split
// with sort=False to keep the row order that the comparison relies on.
const char* HARNESS = R"PY(import json, sys, traceback
G = {"__name__": "tvx_cases"}
exec(compile(open(sys.argv[1], encoding="utf-8").read(), "runtime", "exec"), G)
import dask.dataframe as dd
G["dd"] = dd
cast, text_of, _to_kind = G["cast"], G["text_of"], G["_to_kind"]

def value(t, kind):
    if t is None:
        return None
    if kind in ("int", "uint8"):
        return int(t)
    if kind == "float":
        return float(t)
    if kind == "bool":
        return t.lower() == "true"
    if kind in ("datetime", "date"):
        return G["pd"].Timestamp(t)
    return t

def frame(t):
    pd = G["pd"]
    data = {}
    for j, (name, kind) in enumerate(t["kinds"]):
        vals = [value(r[j], kind) for r in t["rows"]]
        data[name] = pd.Series(_to_kind(vals, kind, name))
    df = pd.DataFrame(data) if data else pd.DataFrame(index=range(len(t["rows"])))
    return cast(df, t["kinds"])

out = {}
for c in json.load(open(sys.argv[2], encoding="utf-8")):
    for dialect in ("pandas", "dask"):
        code = c.get(dialect)
        if code is None:
            continue
        key = c["key"] + ":" + dialect
        try:
            ns = dict(G)
            if "right" in c:  # the join's right file is the case's right table
                ns["read_data"] = lambda path, columns, formats=None, dialect=None: frame(c["right"])
            exec(compile(code, key, "exec"), ns)
            df = frame(c["input"])
            if dialect == "dask":
                df = dd.from_pandas(df, npartitions=2, sort=False)
            for name in c["steps"]:
                df = ns[name](df)
            if dialect == "dask":
                df = df.compute()
            df = cast(df, c["result"])
            kinds = dict(c["result"])
            out[key] = {"columns": [str(x) for x in df.columns],
                        "rows": [[text_of(v, kinds.get(col)) for col, v in zip(df.columns, row)]
                                 for row in df.astype(object).itertuples(index=False)]}
        except Exception:
            out[key] = {"error": traceback.format_exc(limit=3)}
json.dump(out, open(sys.argv[3], "w", encoding="utf-8"))
)PY";

}  // namespace

void TestStepCasesPython::cases_give_the_engine_rows() {
  const QList<StepCase> all = step_cases::read_folder(QStringLiteral(TAVRIX_STEP_CASES_DIR));
  // Without this check, an empty folder would pass with nothing compared.
  QVERIFY(!all.isEmpty());
  QJsonArray jobs;
  // Keeps the engine's results under the key that is also sent to Python, so the answers can be
  // matched to them later.
  QHash<QString, EngineRun> runs;
  QStringList helpers;
  int refused_dask = 0, refused_pandas = 0, engine_only = 0;
  for (const StepCase& c : all) {
    if (!c.engine_only.isEmpty()) {
      ++engine_only;
      continue;
    }
    EngineRun run;
    if (!run_on_engine(c, run)) continue;
    const QString key = c.where() + " " + c.name;
    QJsonObject job{{"key", key}};
    // Each dialect gets its own Program, shared by all steps of the case. Its helpers and rights
    // are read only once every step has been written.
    for (cx::Dialect d : {cx::Dialect::Pandas, cx::Dialect::Dask}) {
      cx::Program prog;
      prog.dialect = d;
      QString code;
      QJsonArray names;
      try {
        for (int i = 0; i < run.steps.size(); ++i) {
          // Numbering starts at 2, so a case with two steps defines step_2 and step_3. The harness
          // calls them in the order of the names list, each on the frame the one before returned.
          const QString name = QStringLiteral("step_%1").arg(i + 2);
          code += QStringLiteral("def %1(df):\n").arg(name) + cx::step_body(run.steps[i], run.shapes[i], prog, i + 2) +
                  QStringLiteral("\n\n");
          names << name;
        }
      } catch (const cx::NoForm&) {
        // One refused step drops the whole case for this dialect, including code already written
        // for earlier steps. The loop goes on, so the other dialect can still run.
        ++(d == cx::Dialect::Dask ? refused_dask : refused_pandas);
        continue;
      }
      helpers << prog.helpers;
      // The code for right tables goes ahead of the step functions in the same source.
      job.insert(d == cx::Dialect::Dask ? "dask" : "pandas", prog.rights.join(QString()) + code);
      job.insert("steps", names);
    }
    // The "steps" entry is there once at least one dialect produced code; with none, there is
    // nothing to run.
    if (!job.contains("steps")) continue;
    QJsonArray result;
    // The harness casts the final frame to these kinds before turning its cells into text, so both
    // dialects are read by the engine's result types.
    for (const ColumnMeta& m : run.shapes.last().out) result.append(QJsonArray{m.name, cx::kind_of(m)});
    job.insert("result", result);
    job.insert("input", table_json(run.in_names, run.in_types, run.in_rows));
    // The harness replaces read_data only when this entry is present.
    if (!run.right_names.isEmpty()) job.insert("right", table_json(run.right_names, run.right_types, run.right_rows));
    jobs.append(job);
    runs.insert(key, run);
  }
  // Helpers were collected over all cases and both dialects, and one prelude serves every run.
  helpers.removeDuplicates();
  QFile rt(QStringLiteral(":/tavrixcore/python/code_export_io.py"));
  QFile formats_rt(QStringLiteral(":/tavrixcore/python/code_export_formats.py"));
  QFile text_rt(QStringLiteral(":/tavrixcore/python/code_export_text.py"));
  QFile steps_rt(QStringLiteral(":/tavrixcore/python/code_export_runtime.py"));
  QFile dask_rt(QStringLiteral(":/tavrixcore/python/code_export_dask.py"));
  QVERIFY(rt.open(QIODevice::ReadOnly) && formats_rt.open(QIODevice::ReadOnly) && text_rt.open(QIODevice::ReadOnly) &&
          steps_rt.open(QIODevice::ReadOnly) && dask_rt.open(QIODevice::ReadOnly));
  QTemporaryDir dir;
  // The parts are executed as one source in a single namespace. The blank lines between them keep
  // a part without a final newline from running into the next.
  const QByteArray runtime = rt.readAll() + "\n\n" + formats_rt.readAll() + "\n\n" + text_rt.readAll() + "\n\n" +
                             steps_rt.readAll() + "\n\n" + dask_rt.readAll() + "\n\n" +
                             PythonCompiler::prelude(helpers).toUtf8();
  for (const auto& [name, bytes] : QList<QPair<QString, QByteArray>>{
           {"runtime.py", runtime}, {"jobs.json", QJsonDocument(jobs).toJson()}, {"harness.py", HARNESS}}) {
    // The file object goes out of scope at the end of each turn, which closes and flushes it
    // before Python starts.
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
  }
  QProcess py;
  py.start("/usr/bin/python3", {dir.filePath("harness.py"), dir.filePath("runtime.py"), dir.filePath("jobs.json"),
                                dir.filePath("out.json")});
  // The limit of 600000 ms is ten minutes for all cases together. The call also returns false if
  // Python can't be started.
  QVERIFY(py.waitForFinished(600000));
  // Errors in a single case are caught inside the harness, so a non-zero exit code points to the
  // runtime, the imports or the harness itself.
  QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
  QFile o(dir.filePath("out.json"));
  QVERIFY(o.open(QIODevice::ReadOnly));
  const QJsonObject results = QJsonDocument::fromJson(o.readAll()).object();
  QStringList failures;
  int compared = 0;
  for (auto it = results.begin(); it != results.end(); ++it) {
    // Only the last field, the dialect, is cut off, as a key may contain colons: "a.test:12
    // sum:dask" gives "a.test:12 sum".
    const QString key = it.key().section(':', 0, -2);
    const EngineRun& run = runs[key];
    const QJsonObject r = it.value().toObject();
    ++compared;
    if (r.contains("error")) {
      failures << it.key() + ": " + r.value("error").toString();
      continue;
    }
    QStringList got_cols;
    for (const auto& v : r.value("columns").toArray()) got_cols << v.toString();
    // Names and order must both match, because the cells below are paired by column index.
    if (got_cols != run.out.columns) {
      failures << it.key() + ": columns " + got_cols.join(", ") + " instead of " + run.out.columns.join(", ");
      continue;
    }
    const QJsonArray rows = r.value("rows").toArray();
    // Equal row counts keep the index into the engine's rows in range below.
    if (rows.size() != run.out.rows.size()) {
      failures << it.key() + QStringLiteral(": %1 rows instead of %2").arg(rows.size()).arg(run.out.rows.size());
      continue;
    }
    for (int k = 0; k < rows.size(); ++k)
      for (int j = 0; j < got_cols.size(); ++j) {
        // Both sides are normalised by the engine's column type and compared position by position,
        // so a different row order counts as a difference.
        const QString want = run.out.rows[k][j] == "NULL" ? QStringLiteral("NULL")
                                                          : norm(run.out.types[j], QJsonValue(run.out.rows[k][j]));
        const QString got = norm(run.out.types[j], rows[k].toArray().at(j));
        if (want != got)
          failures << it.key() +
                          QStringLiteral(": row %1 column %2: '%3' instead of '%4'").arg(k).arg(got_cols[j], got, want);
      }
  }
  // Printed on success too, since refused cases don't fail the test and show up only in these
  // counts.
  qInfo(
      "%d cases read, %d give rows on the engine: %d runs compared (pandas and Dask); refused: %d "
      "pandas, %d Dask; %d for the engine only",
      int(all.size()), int(runs.size()), compared, refused_pandas, refused_dask, engine_only);
  // Every difference is logged before the check below ends the test with just their number.
  for (const QString& f : failures) qWarning().noquote() << f;
  QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 differences").arg(failures.size())));
}

QTEST_GUILESS_MAIN(TestStepCasesPython)
#include "tst_step_cases_python.moc"
