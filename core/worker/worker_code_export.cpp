/*
 * Turns a worksheet's steps into Python code and writes it under exports/ in the home, in a folder
 * named after the export. generate() checks the request, has shapes() find the columns after each
 * step, and passes steps and shapes to build(), which fills one Program. The module, the notebook
 * and the README are written from that Program, so they agree on paths, columns and steps; the DAG
 * only imports the module and uses names in it. build() must walk the steps in order, since
 * step_body() may add to the Program as it goes.
 */
#include "worker_code_export.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/step_shapes.h"
#include "tavrixcore/python/driver_files.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/safe_write.h"

#if __has_include("tavrixcore/engine/lang/python_compiler.cpp")
#include "tavrixcore/engine/lang/python_compiler.h"
#include "tavrixcore/engine/lang/python_prelude.h"
// Set only where the expression compiler's source is in the tree. Without it build() does not scan
// the step code for helper names and header() writes no filter and formula functions.
#define TAVRIX_PYTHON_EXPRESSIONS 1
#endif

#include "code_export_forms.h"

using namespace tavrixcore;

namespace tavrixworker {

using namespace code_export;

namespace {

// An empty result means the data is not in a file: the connection is null, of another kind, or
// names no path. build() turns that into its refusal for the load and for the save step, so a new
// kind of file connection has to be added here first.
QString real_path_of(const QString& home, const QVariant& conn) {
  const ConnConfPtr c = conn.value<ConnConfPtr>();
  QString path;
  if (auto nf = std::dynamic_pointer_cast<NodeFileConnConf>(c)) path = nf->file_path;
  if (auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(c)) path = lf->file_path;
  if (path.isEmpty()) return {};
  // A step the worker ran holds the real path already.
  if (std::dynamic_pointer_cast<LocalFileConnConf>(c) && (path == home || path.startsWith(home + QLatin1Char('/'))))
    return path;
  return NodePaths::map(home, path);
}

// Makes text fit for a triple-quoted Python docstring: without double quotes it cannot end the
// string early, and without backslashes it cannot start an escape. The cut to 200 characters comes
// after the removal.
QString clean_doc(QString s) { return s.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).left(200); }

// Fills the Program, with one Python function for each step but the load. The engine is checked
// before the steps are looked at, so generate() can call this with empty lists just to get the
// refusal. A step without a Python form ends the whole export with an error that names the step.
Program build(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps,
              const QList<StepShape>& shapes) {
  Program prog;
  if (r.engine == TVXEng::SPARK)
    throw NotSupportedError(QStringLiteral(
        "Spark code cannot be exported: the Cloud Workers have no Spark cluster to run it; choose Pandas or Dask"));
  if (r.engine == TVXEng::RAPIDS || r.engine == TVXEng::RAPIDS_DASK)
    throw NotSupportedError(QStringLiteral(
        "RAPIDS code cannot be exported: the Cloud Workers have no NVIDIA GPU to run it; choose Pandas or Dask"));
  prog.dialect = r.engine == TVXEng::DASK ? Dialect::Dask : Dialect::Pandas;
  for (int i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const StepShape shape = shapes.value(i);
    if (step.step_type == StepType::LOAD) {
      prog.source_path = real_path_of(home, step.step_params.value(StepParam::CONN_CONF));
      prog.source_columns = shape.out;
      prog.read_paths << prog.source_path;
      // Both helpers may open the file at this path when the shape lacks the record of its read,
      // so they run only once there is a path; an empty one is refused just below.
      if (!prog.source_path.isEmpty()) {
        prog.source_formats = time_formats_literal(shape.formats, prog.source_path, shape.out, shape.record);
        prog.source_dialect = csv_dialect_literal(shape.record, prog.source_path);
      }
      if (prog.source_path.isEmpty())
        throw NotSupportedError(QStringLiteral("Step %1, %2, has no %3 form\nThe data does not come from a file")
                                    .arg(i + 1)
                                    .arg(step.get_friendly_name(), engine_name(prog.dialect)));
      continue;
    }
    // The number counts the load step too: with the load first, the next step becomes step_2.
    // Messages use the same i + 1, so function names and errors point at the same step.
    const QString name = QStringLiteral("step_%1").arg(i + 1);
    QString body;
    try {
      // The Program goes in by reference and the step may record its needs there, such as a join's
      // right file or the bridge module, so each step must be written once and in order.
      body = step_body(step, shape, prog, i + 1);
    } catch (const NoForm& e) {
      throw NotSupportedError(QStringLiteral("Step %1, %2, has no %3 form")
                                  .arg(i + 1)
                                  .arg(step.get_friendly_name(), engine_name(prog.dialect)) +
                              (e.why.isEmpty() ? QString() : QStringLiteral("\n") + e.why));
    } catch (const std::exception& e) {
      throw NotSupportedError(
          QStringLiteral("Step %1, %2, has no %3 form\n%4")
              .arg(i + 1)
              .arg(step.get_friendly_name(), engine_name(prog.dialect), QString::fromUtf8(e.what())));
    }
    // The body comes indented by four spaces, which matches the docstring line put before it. The
    // title is kept uncleaned for the notebook's heading; only the docstring gets the cleaned
    // text.
    prog.blocks << Block{
        step.get_friendly_name(),
        QStringLiteral("def %1(df):\n    \"\"\"%2\"\"\"\n").arg(name, clean_doc(step.get_friendly_name())) + body,
        name};
    prog.result_columns = shape.out;
  }
  if (prog.source_path.isEmpty()) throw InvalidInputError(QStringLiteral("The worksheet has no load step"));
  if (prog.blocks.isEmpty()) prog.result_columns = prog.source_columns;
  // The save step is not turned into a function: only its path is taken, to place the default
  // output beside it. Without a save step target_path stays empty and the code gets None for both
  // TARGET_PATH and OUTPUT_PATH.
  if (r.export_data_step_dict) {
    const Step save = Step::from_dict(*r.export_data_step_dict);
    prog.target_path = real_path_of(home, save.step_params.value(StepParam::CONN_CONF));
    if (prog.target_path.isEmpty())
      throw NotSupportedError(QStringLiteral("The save step, %1, has no %2 form\nIts destination is not a file")
                                  .arg(save.get_friendly_name(), engine_name(prog.dialect)));
  }
#ifdef TAVRIX_PYTHON_EXPRESSIONS
  // The helpers the written code names, whatever form wrote it, with all they call.
  for (const Block& b : prog.blocks) prog.helpers << engine::lang::python_prelude_needs(b.def);
  prog.helpers = engine::lang::python_prelude_closure(prog.helpers);
#endif
  return prog;
}

// Joins the bundled runtime files into one text, so an exported file carries the rules it runs by.
// Python executes them in this order, so a name used while loading has to come from an earlier
// file; the word lists go right before the text rules that read them.
QString runtime_source(bool dask) {
  QString out;
  QList<const char*> names{"code_export_io.py", "code_export_formats.py", "code_export_text.py",
                           "code_export_runtime.py", "code_export_predict.py"};
  if (dask) names << "code_export_dask.py";
  for (const char* name : names) {
    // The text rules read the reader's own word lists.
    if (QLatin1String(name) == QLatin1String("code_export_text.py"))
      out += reader_words_source() + QStringLiteral("\n\n");
    out += QString::fromUtf8(LocalFile::bundled(QStringLiteral(":/tavrixcore/python/") + QLatin1String(name),
                                                QStringLiteral("The code export runtime is missing from this build"))) +
           QStringLiteral("\n\n");
  }
  return out;
}

// Where a run without an output writes: beside the worksheet's save file, named after it and the export (and
// numbered where that names the save file or a file the code reads).
QString default_output(const GenerateCodeRequest& r, const Program& prog) {
  // Needs a target path, which both callers check first. For the target /d/out.csv and the export
  // sales, the base is out_sales and the first choice /d/out_sales.csv; a name such as a.b.csv
  // keeps a.b as its base and .csv as its suffix.
  const QFileInfo target(prog.target_path);
  const QString suffix = target.suffix().isEmpty() ? QString() : QLatin1Char('.') + target.suffix();
  const auto taken = [&](const QString& path) {
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto same = [&](const QString& other) {
      return !other.isEmpty() && QDir::cleanPath(QFileInfo(other).absoluteFilePath()) == p;
    };
    return same(prog.target_path) || std::any_of(prog.read_paths.begin(), prog.read_paths.end(), same);
  };
  const QString base = target.completeBaseName() + QLatin1Char('_') + r.export_name;
  QString out = target.dir().filePath(base + suffix);
  // Numbers start at 2: if the code reads /d/out_sales.csv, the result goes to /d/out_sales_2.csv,
  // then _3 and so on. The loop ends because the list of read paths is finite.
  for (int n = 2; taken(out); ++n) out = target.dir().filePath(QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix));
  return out;
}

// Writes all that comes before the steps, for the module and for the notebook's first code cell
// alike: docstring, imports, runtime, expression functions, then the constants. The docstring has
// to stay first for Python to take it as the module's.
QString header(const GenerateCodeRequest& r, const Program& prog) {
  const QString needs = needs_note(prog);
  QString s =
      QStringLiteral("\"\"\"") +
      (needs.isEmpty() ? QString()
                       : QString(needs).remove(QLatin1Char('"')).remove(QLatin1Char('\\')) + QStringLiteral("\n\n")) +
      QStringLiteral("Data preparation steps of the worksheet %1, exported by Tavrix (%2).\n")
          .arg(clean_doc(r.worksheet_name), engine_name(prog.dialect));
  if (prog.dialect == Dialect::Dask) {
    s += QStringLiteral(
        "\nA delimited file is read in blocks of whole records, one partition each (a file whose rows need a\n"
        "repair of their quoting, with lines above its header, or of another format is read whole first), and a\n"
        "delimited result is written partition by partition. The partitions run one after another in this\n"
        "process, unless a dask scheduler is set up (dask.config, a distributed Client).\n");
    if (prog.partition_steps.isEmpty() && prog.whole_steps.isEmpty())
      s += QStringLiteral("\nEvery step runs as dask.dataframe code.\n");
    if (!prog.partition_steps.isEmpty())
      s += QStringLiteral("\nSteps run through pandas partitions (map_partitions):\n");
    for (const QString& t : prog.partition_steps) s += QStringLiteral("- ") + clean_doc(t) + QLatin1Char('\n');
    if (!prog.whole_steps.isEmpty())
      s += QStringLiteral(
          "\nSteps that need every row in their order (a stable sort on several columns, groups in key order, a join "
          "in the left rows' order, the distinct values of a column, user code and SQL over the whole frame) run on "
          "one partition of every row (repartition(npartitions=1), then map_partitions), which gives the "
          "worksheet's result exactly:\n");
    for (const QString& t : prog.whole_steps) s += QStringLiteral("- ") + clean_doc(t) + QLatin1Char('\n');
  }
  s += QStringLiteral("\"\"\"\nimport os\nimport sys\n\n");
  if (prog.dialect == Dialect::Dask) s += QStringLiteral("import dask.dataframe as dd\n");
  s += QStringLiteral("\n# ---- the engine's rules for each kind of step\n\n") +
       runtime_source(prog.dialect == Dialect::Dask);
#ifdef TAVRIX_PYTHON_EXPRESSIONS
  if (prog.expressions || !prog.helpers.isEmpty())
    s += QStringLiteral("\n\n# ---- the filter and formula functions\n\n") +
         engine::lang::PythonCompiler::prelude(prog.helpers);
#endif
  if (r.save_cloud_credentials)
    s += QStringLiteral(
        "\n\n# Credentials are read from the environment when the code runs; they are never stored here.\n"
        "TAVRIX_EMAIL = os.environ.get(\"TAVRIX_EMAIL\")\n"
        "TAVRIX_REFRESH_TOKEN = os.environ.get(\"TAVRIX_REFRESH_TOKEN\")\n");
  // One arg() call with all four strings fills the places in a single pass. Chained calls would
  // search the text already put in, so a path such as a%2.csv would be changed by the next call.
  s += QStringLiteral("\n\nSOURCE_PATH = %1\nSOURCE_COLUMNS = %2\nSOURCE_FORMATS = %3\nSOURCE_DIALECT = %4\n")
           .arg(pystr(prog.source_path), read_kinds_literal(prog.source_columns), prog.source_formats,
                prog.source_dialect);
  if (!prog.target_path.isEmpty())
    s += QStringLiteral(
        "# The worksheet's own Export Data file, which a run never writes over: without an output it writes\n"
        "# OUTPUT_PATH, beside it.\n");
  s += QStringLiteral("TARGET_PATH = %1\nOUTPUT_PATH = %2\nRESULT_COLUMNS = %3\n")
           .arg(prog.target_path.isEmpty() ? QStringLiteral("None") : pystr(prog.target_path),
                prog.target_path.isEmpty() ? QStringLiteral("None") : pystr(default_output(r, prog)),
                kinds_literal(prog.result_columns));
  // Each entry assigns one RIGHT_N, and the list below refers to those names, so the assignments
  // must come first. Two right files give READ_PATHS = [SOURCE_PATH, RIGHT_1, RIGHT_2]; the source
  // has to stay at the front, because run() swaps it for the given input through READ_PATHS[1:]
  // when an output is given.
  for (const QString& right : prog.rights) s += right;
  QStringList reads{QStringLiteral("SOURCE_PATH")};
  for (int k = 1; k <= prog.rights.size(); ++k) reads << QStringLiteral("RIGHT_%1").arg(k);
  s += QStringLiteral(
           "# The files the code reads, which a run without an output never writes over.\nREAD_PATHS = [%1]\n")
           .arg(reads.join(QStringLiteral(", ")));
  return s;
}

QString load_code(const Program& prog, const QString& path_expr) {
  if (prog.dialect == Dialect::Dask)
    return QStringLiteral("dask_read(%1, SOURCE_COLUMNS, SOURCE_FORMATS, SOURCE_DIALECT)").arg(path_expr);
  return QStringLiteral("read_data(%1, SOURCE_COLUMNS, SOURCE_FORMATS, SOURCE_DIALECT)").arg(path_expr);
}

// The end of run(): the result written where asked; Dask writes it partition by partition and gives back the
// dask frame it wrote, or, with no output, the result as one pandas frame.
QString run_end(const Program& prog) {
  // Without a target the partitions are computed into one frame whose index may repeat from
  // partition to partition, so it is reset before the cast.
  if (prog.dialect == Dialect::Dask)
    return QStringLiteral(
        "    if target:\n        write_partitions(df, target, RESULT_COLUMNS)\n        return df\n"
        "    return cast(dask_compute(df)[0].reset_index(drop=True), RESULT_COLUMNS)\n");
  return QStringLiteral(
      "    df = cast(df, RESULT_COLUMNS)\n"
      "    if target:\n        write_data(df, target, RESULT_COLUMNS)\n"
      "    return df\n");
}

// Step code is appended, not passed through arg(), so percent signs in it stay as they are. STEPS
// lists the functions by name and so must follow their definitions.
QString lib_source(const GenerateCodeRequest& r, const Program& prog) {
  QString s = header(r, prog);
  QStringList names;
  for (const Block& b : prog.blocks) {
    s += QStringLiteral("\n\n") + b.def;
    names << b.name;
  }
  s += QStringLiteral("\n\nSTEPS = [%1]\n").arg(names.join(QStringLiteral(", ")));
  // run() feeds each step the frame the one before it gave. given_output() gets the files this run
  // reads, with the given input in place of the source, while default_output() gets the given
  // input as well as the full READ_PATHS. sys.argv counts the script itself, so more than three
  // entries means more than two paths, and fewer than three means no output was named.
  s += QStringLiteral(
           "\n\ndef run(input_path=None, output_path=None):\n"
           "    if output_path:\n"
           "        target = given_output(output_path, [input_path or SOURCE_PATH] + READ_PATHS[1:])\n"
           "    else:\n"
           "        target = default_output(OUTPUT_PATH, [input_path] + READ_PATHS)\n"
           "    df = %1\n"
           "    for step in STEPS:\n        df = step(df)\n"
           "%2"
           "\n\nif __name__ == \"__main__\":\n"
           "    if len(sys.argv) > 3 or any(a in (\"-h\", \"--help\") for a in sys.argv[1:]):\n"
           "        sys.exit(\"usage: python3 %3.py [input file] [output file]\")\n"
           "    try:\n        df = run(*sys.argv[1:3])\n"
           "    except StepError as e:\n        sys.exit(str(e))\n"
           "    if len(sys.argv) < 3 and not OUTPUT_PATH:\n"
           "        print(\"%d rows made; no output file was given, so nothing was written \"\n"
           "              \"(python3 %3.py [input file] [output file])\" % len(df), file=sys.stderr)\n")
           .arg(load_code(prog, QStringLiteral("input_path or SOURCE_PATH")), run_end(prog), r.export_name);
  return s;
}

// The notebook format keeps a cell's text as a list of lines, each with its line end. Two ended
// lines split into three parts, the last one empty and dropped, and give two entries; without the
// final line end the last entry has none. An empty text gives an empty list.
QJsonArray lines_of(const QString& text) {
  QJsonArray a;
  const QStringList parts = text.split(QLatin1Char('\n'));
  for (int i = 0; i < parts.size(); ++i) {
    if (i == parts.size() - 1 && parts[i].isEmpty()) break;
    a.append(parts[i] + (i < parts.size() - 1 ? QStringLiteral("\n") : QString()));
  }
  return a;
}

QJsonObject md_cell(const QString& text) {
  return QJsonObject{{"cell_type", "markdown"}, {"metadata", QJsonObject()}, {"source", lines_of(text)}};
}

QJsonObject code_cell(const QString& text) {
  return QJsonObject{{"cell_type", "code"},
                     {"metadata", QJsonObject()},
                     {"execution_count", QJsonValue()},
                     {"outputs", QJsonArray()},
                     {"source", lines_of(text)}};
}

// The cells share one df, which each step replaces, so they have to be run once each from top to
// bottom; running a step's cell twice applies that step twice.
QByteArray notebook(const GenerateCodeRequest& r, const Program& prog) {
  QJsonArray cells;
  const QString needs = needs_note(prog);
  cells.append(md_cell((needs.isEmpty() ? QString() : needs + QStringLiteral("\n\n")) +
                       QStringLiteral("# %1\nData preparation steps exported by Tavrix (%2). The first code cell "
                                      "holds the engine's rules; each step follows in its own cell.")
                           .arg(r.worksheet_name, engine_name(prog.dialect))));
  cells.append(code_cell(header(r, prog)));
  cells.append(md_cell(QStringLiteral("## Load\nRead `%1` with the column types the worksheet found.")
                           .arg(QFileInfo(prog.source_path).fileName())));
  cells.append(code_cell(QStringLiteral("df = %1\n").arg(load_code(prog, QStringLiteral("SOURCE_PATH")))));
  for (const Block& b : prog.blocks) {
    cells.append(md_cell(QStringLiteral("## ") + b.title));
    cells.append(code_cell(b.def + QStringLiteral("\n\ndf = %1(df)\n").arg(b.name)));
  }
  cells.append(md_cell(QStringLiteral("## Result")));
  cells.append(code_cell(
      prog.dialect == Dialect::Dask
          ? QStringLiteral("if default_output(OUTPUT_PATH, READ_PATHS):\n    write_partitions(df, OUTPUT_PATH, "
                           "RESULT_COLUMNS)\ndf.head()\n")
          : QStringLiteral(
                "df = cast(df, RESULT_COLUMNS)\nif default_output(OUTPUT_PATH, READ_PATHS):\n    write_data(df, "
                "OUTPUT_PATH, RESULT_COLUMNS)\ndf.head()\n")));
  const QJsonObject nb{
      {"nbformat", 4},
      {"nbformat_minor", 4},
      {"metadata", QJsonObject{{"kernelspec",
                                QJsonObject{{"name", "python3"}, {"display_name", "Python 3"}, {"language", "python"}}},
                               {"language_info", QJsonObject{{"name", "python"}}}}},
      {"cells", cells}};
  return QJsonDocument(nb).toJson();
}

// The result file of a workflow run when neither its parameters nor the worksheet's save step name one.
QString default_result(const GenerateCodeRequest& r) { return r.export_name + QStringLiteral("_result.csv"); }

// Takes nothing from the Program: the code refers to SOURCE_PATH, OUTPUT_PATH, READ_PATHS,
// default_output and run in the exported module, so renaming one of them there breaks the DAG.
QString dag_source(const GenerateCodeRequest& r) {
  // The pattern gives arguments for datetime.datetime without leading zeros, which Python does not
  // accept in whole numbers: 1709510400 becomes 2024, 3, 4. The day is taken in UTC and the time
  // of day is dropped.
  const QString start = r.schedule_start_date_ts
                            ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*r.schedule_start_date_ts), Qt::UTC)
                                  .toString(QStringLiteral("yyyy, M, d"))
                            : QStringLiteral("2024, 1, 1");
  // The export name stands bare as a Python identifier here, so it must have passed the module
  // name check. The task takes each path from its argument, then from the DAG's parameters, then
  // from the module. %6 is the default file's plain name for the docstring and %7 the same name as
  // a Python literal.
  return QStringLiteral(
             "\"\"\"Airflow DAG running the exported steps of %1.\n\n"
             "Its task reads the DAG's parameters input_path and output_path (set them when triggering a run, or\n"
             "change their defaults below): the input defaults to the worksheet's file, the output to a new\n"
             "file beside the worksheet's save step's file (never that file itself), else %6 beside this\n"
             "file. Airflow is imported only when a scheduler loads this file; without it the file still\n"
             "compiles and run_steps() runs the task.\n\"\"\"\n"
             "import datetime\nimport os\nimport sys\n\n"
             "HERE = os.path.dirname(os.path.abspath(__file__))\n"
             "sys.path.insert(0, HERE)\n\n"
             "PARAMS = {\"input_path\": None, \"output_path\": None}\n\n\n"
             "def run_steps(input_path=None, output_path=None, params=None, **context):\n"
             "    \"\"\"The task: the steps run over the input, the result written to the output; the path "
             "written.\"\"\"\n"
             "    import %2\n\n"
             "    given = dict(PARAMS, **(params or {}))\n"
             "    source = input_path or given.get(\"input_path\") or %2.SOURCE_PATH\n"
             "    target = output_path or given.get(\"output_path\") or %2.default_output(%2.OUTPUT_PATH or "
             "os.path.join(HERE, %7), [source] + %2.READ_PATHS)\n"
             "    %2.run(source, target)\n"
             "    return target\n\n\n"
             "def build_dag():\n"
             "    from airflow import DAG\n"
             "    from airflow.operators.python import PythonOperator\n\n"
             "    with DAG(%3, schedule_interval=%4, start_date=datetime.datetime(%5), catchup=False,\n"
             "             params=dict(PARAMS)) as dag:\n"
             "        PythonOperator(task_id=\"run_steps\", python_callable=run_steps)\n"
             "    return dag\n\n\n"
             "try:\n    import airflow  # noqa: F401\nexcept ImportError:\n    dag = None\nelse:\n"
             "    dag = build_dag()\n")
      .arg(clean_doc(r.worksheet_name), r.export_name, py(r.export_name),
           r.schedule_interval ? py(*r.schedule_interval) : QStringLiteral("None"), start, default_result(r),
           pystr(default_result(r)));
}

// The README of the files written (`templates`: the templates written, the library first when the DAG needs it).
QString readme(const GenerateCodeRequest& r, const Program& prog, const QStringList& templates) {
  QString s = QStringLiteral("# %1\n\nCode exported by Tavrix from the worksheet %2 (%3).\n\n")
                  .arg(r.export_name, clean_doc(r.worksheet_name), engine_name(prog.dialect));
  const QString needs = needs_note(prog);
  if (!needs.isEmpty()) s += needs + QStringLiteral("\n\n");
  if (templates.contains(QLatin1String("PYTHON_LIB")))
    s += QStringLiteral(
             "- `%1.py`: `python3 %1.py [input file] [output file]`, or `import %1; %1.run(input_path, "
             "output_path)`.\n")
             .arg(r.export_name);
  if (templates.contains(QLatin1String("JUPYTER")))
    s += QStringLiteral(
             "- `%1.ipynb`: the steps, one cell each (`jupyter nbconvert --to notebook --execute %1.ipynb`).\n")
             .arg(r.export_name);
  if (templates.contains(QLatin1String("AIRFLOW")))
    s += QStringLiteral(
             "- `%1_dag.py`: an Airflow DAG whose task runs `%1.py` over its parameters `input_path` and "
             "`output_path` (by default the worksheet's file, and the file beside the save step's file or `%2` "
             "beside the files). "
             "Airflow is imported only when the file is loaded where it is installed; this Cloud Worker has no "
             "Airflow, so here the file only compiles, and `run_steps()` in it runs the task.\n")
             .arg(r.export_name, default_result(r));
  if (prog.bridge)
    s += QStringLiteral(
             "- `%1.py` and the folder `%2/`: the Cloud Worker's prediction module and the driver modules it loads. "
             "The prediction steps import it from the folder of the file that runs them, so keep both beside the "
             "files; they read the model files of this Cloud Worker.\n")
             .arg(BRIDGE_MODULE, BRIDGE_FOLDER);
  // The name comes from the same default_output() that sets OUTPUT_PATH in the code, so the README
  // and the code agree.
  if (!prog.target_path.isEmpty())
    s += QStringLiteral(
             "\nWithout an output file the code writes `%1` beside the worksheet's Export Data file `%2`, never over "
             "that file.\n")
             .arg(QFileInfo(default_output(r, prog)).fileName(), QFileInfo(prog.target_path).fileName());
  return s;
}

void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  SafeWrite::write_file(path, bytes);
}

}  // namespace

QList<StepShape> WorkerCodeExport::replay(const QString& home, const QList<Step>& steps) {
  return engine::replay_step_shapes(steps, [&home](const QVariant& conn) { return real_path_of(home, conn); });
}

// Tries three sources in order: the columns sent with the request, the stored ones the caller
// passes, and a replay of the steps. The next is tried when one gives no shapes, and a malformed
// list in the request counts as giving none.
QList<StepShape> WorkerCodeExport::shapes(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps,
                                          const QList<engine::lang::StepColumns>& stored,
                                          const QList<engine::StepRead>& stored_reads) {
  const auto path = [&home](const QVariant& conn) { return real_path_of(home, conn); };
  if (r.step_columns) {
    QList<engine::StepRead> reads;
    try {
      reads = engine::step_reads_from_json(*r.step_columns);
    } catch (const InvalidInputError&) {
      // Without the reads the files are sniffed and a join's right file read again.
    }
    try {
      if (auto s = engine::stored_step_shapes(steps, engine::step_columns_from_json(*r.step_columns), reads, path))
        return *s;
    } catch (const InvalidInputError&) {
      // A malformed list is not the peer's shapes: the steps run again.
    }
  }
  if (auto s = engine::stored_step_shapes(steps, stored, stored_reads, path)) return *s;
  return replay(home, steps);
}

QString WorkerCodeExport::python_lib(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps,
                                     const QList<StepShape>& shapes) {
  return lib_source(r, build(home, r, steps, shapes));
}

namespace {

// The name becomes a folder, a file name and a Python import. The pattern has no dot or slash, so
// the export stays in one folder directly under exports; up to 99 characters may follow the first,
// which cannot be a digit.
bool valid_module_name(const QString& name) {
  static const QRegularExpression module_name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,99}$"));
  return module_name.match(name).hasMatch();
}

}  // namespace

// generate() does not look at replace_existing, so a caller that wants earlier files kept has to
// ask here first and not go on when a list comes back.
std::optional<QStringList> WorkerCodeExport::kept_files(const QString& home, const GenerateCodeRequest& r) {
  // Only an explicit false keeps files; an unset flag counts as leave to replace. A bad name gives
  // no list, and generate() then reports it.
  if (!r.replace_existing || *r.replace_existing || !valid_module_name(r.export_name)) return std::nullopt;
  QStringList out;
  const QDir dir(home + QStringLiteral("/exports/") + r.export_name);
  for (const QFileInfo& f : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
    out << NodePaths::to_node_path(home, f.absoluteFilePath());
  return out.isEmpty() ? std::nullopt : std::optional<QStringList>(out);
}

// Returns the node paths of what was written, with the bridge's folder as one entry and the README
// left out. Files are replaced by name only: others from an earlier export stay in the folder,
// since nothing here clears it.
QStringList WorkerCodeExport::generate(const QString& home, const GenerateCodeRequest& r, const QList<Step>& steps,
                                       QString* note, const QList<engine::lang::StepColumns>& stored,
                                       const QList<engine::StepRead>& stored_reads) {
  if (!valid_module_name(r.export_name))
    throw InvalidInputError(QStringLiteral("The export name %1 is not a valid Python module name").arg(r.export_name));
  // Checked before any step is looked at. The last branch of the loop that makes the files counts
  // on it: what is neither the library nor the notebook is taken as the DAG.
  for (const QString& t : r.template_list)
    if (t != QLatin1String("PYTHON_LIB") && t != QLatin1String("JUPYTER") && t != QLatin1String("AIRFLOW"))
      throw InvalidInputError(QStringLiteral("Unknown code template %1").arg(t));
  // build() always throws for these engines. Calling it with no steps gives the refusal before
  // shapes() can spend time on a replay.
  if (r.engine == TVXEng::SPARK || r.engine == TVXEng::RAPIDS || r.engine == TVXEng::RAPIDS_DASK)
    build(home, r, {}, {});
  const Program prog = build(home, r, steps, shapes(home, r, steps, stored, stored_reads));
  if (note) *note = needs_note(prog);
  const QString dir = home + QStringLiteral("/exports/") + r.export_name;
  // Every file is made before any is written: a failure leaves no half export.
  QList<QPair<QString, QByteArray>> files;
  // A copy, because the library may be put in front: a request for AIRFLOW alone becomes
  // PYTHON_LIB, AIRFLOW, and the README then describes both.
  QStringList templates = r.template_list;
  // The DAG imports the module.
  if (templates.contains(QLatin1String("AIRFLOW")) && !templates.contains(QLatin1String("PYTHON_LIB")))
    templates.prepend(QStringLiteral("PYTHON_LIB"));
  for (const QString& t : templates) {
    if (t == QLatin1String("PYTHON_LIB"))
      files.append({dir + QLatin1Char('/') + r.export_name + QStringLiteral(".py"), lib_source(r, prog).toUtf8()});
    else if (t == QLatin1String("JUPYTER"))
      files.append({dir + QLatin1Char('/') + r.export_name + QStringLiteral(".ipynb"), notebook(r, prog)});
    else
      files.append({dir + QLatin1Char('/') + r.export_name + QStringLiteral("_dag.py"), dag_source(r).toUtf8()});
  }
  const QString driver_dir = dir + QLatin1Char('/') + BRIDGE_FOLDER;
  if (prog.bridge) {
    files.append({dir + QLatin1Char('/') + BRIDGE_MODULE + QStringLiteral(".py"), DriverFiles::entry(BRIDGE_FOLDER)});
    for (const auto& [name, bytes] : DriverFiles::modules())
      files.append({driver_dir + QLatin1Char('/') + name, bytes});
  }
  QStringList out;
  // The slash in the prefix test matters: it leaves out only files inside the driver folder, so
  // the bridge module beside it is still listed under its own name.
  for (const auto& [path, bytes] : files) {
    write_file(path, bytes);
    // The driver's modules are listed as their folder.
    if (!path.startsWith(driver_dir + QLatin1Char('/'))) out << NodePaths::to_node_path(home, path);
  }
  if (prog.bridge) out << NodePaths::to_node_path(home, driver_dir);
  write_file(dir + QStringLiteral("/README.md"), readme(r, prog, templates).toUtf8());
  return out;
}

}  // namespace tavrixworker
