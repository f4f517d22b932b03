// What a user waits for, worksheet against raw DuckDB, on generated realistic data: a CSV of N rows (default
// 5,000,000) with an id, a text key with repeated values, a join code, an integer with ties, a float with 1%
// empty values, timestamps, free text and a flag; and a second CSV of 100,000 rows for the join.
//
// Each family runs in fresh processes, raw and worksheet alternating, `pairs` times (default 5). The raw side is
// plain DuckDB in a process of its own: bench_duckdb_plain, a C program on DuckDB's C API with its default
// settings, so the whole-process figures hold the application against DuckDB alone. Inside the clock on both
// sides: the load with type detection, the step, the row count and the first page of 100 rows as text (raw: a
// VARCHAR query; worksheet: WorksheetManager, then the grid's table model). Outside the
// clock, a digest of the first page and the row count check that both sides produced the same rows (for
// sorts, the page's sort keys: raw DuckDB promises no order among ties). The table gives medians of each
// side, the paired median ratio worksheet/raw with its min and max, and peak memory per side: each child reports
// its own peak resident size (getrusage) when its clock stops, as labelled fields (`peak_mb=...`), and a row
// fails when a reported peak is not within the child's maximum resident size as the parent sees it.
//
// The wide family loads files of many columns (integers, floats and texts): 2,000 columns x 2,000 rows and
// 10,000 columns x 3 rows. The cols_cut family loads 64, 65 and 100 such columns x 1,000,000 rows: memory and time
// grow with the columns, with no step between the two.
//
// The shape family loads files of the shapes real exports have (FILE_SHAPES): short unquoted rows below and above
// 512 MB and at the benchmark's row count, Windows-1252 text, one stray quote half way down, `;` with decimal
// commas, records whose notes span lines and every field quoted; its raw side is plain DuckDB given the right
// options by hand (the encoding, the quote rule, the separators). shape_fidelity checks each such load as the
// fidelity family does.
//
// The undo families run their steps outside the clock (worksheet: one by one, as a user does; raw: the load and
// the last step's result); the clock then times the undo of the last step against raw DuckDB recomputing the
// state before it.
//
// The export and statistics families time the action alone, after a load outside the clock on both sides:
// export_csv, export_json and export_parquet against DuckDB's COPY ... TO of the loaded table, export_xlsx on
// its own (DuckDB writes no spreadsheet); quick_stats (every numeric and time column's figures) and col_stats
// (one column's figures and histogram) against one raw query of the same figures. Their check: the written
// file read back (row count and a hash of every row; for xlsx, every cell's text against the worksheet's), or the
// figures (how many, and their text).
//
// The history family times, on the worksheet side alone, Undo, a second Undo in a row, Redo and a new quick sort
// after 1 and after 100 recorded steps of a user's history (formulas, filters, renames, changed values, deleted columns
// and quick sorts, each sort replacing the earlier one as the worksheet tab does); each result is checked against a
// fresh replay of the same steps. Its rows give the time after 100 steps against the time after 1.
//
// The history_memory family builds the same 100-step history in one fresh process and reports that process's own
// resident memory (VmRSS) after the load, after the steps and 3 s later, right after the worksheet is closed and
// 3 s later, with the engine's in-memory tables, the versions and checkpoints the history kept and the cells of
// the tables it holds (its budget: VersionCache).
//
// The sum families time a Group By (by cat), a daily Time Sample and a Quick Pivot (cat by flag) summing one column,
// after the load of a Parquet copy of the data, against raw DuckDB's own sum of the same column: the price as a
// double (_dbl), as an exact DECIMAL(18,2) (_exact) and as an exact DECIMAL(38,10) (_exact38). Their check: every
// result row's values in order. time_sample_exact_filled times the exact Time Sample against raw DuckDB's daily sums
// with the empty days between filled, as the step gives them. formula_exact38 times `col[amount] * 2` on a
// DECIMAL(38,10) column of 16 whole digits against raw DuckDB's `amount * 2`, every digit checked (run alone,
// formula_exact38_query times the same in one process, `pairs` alternating repeats: bench_formula_query.h);
// group_by_huge38 a Group By sum of a DECIMAL(38,10) column of 28 whole digits, whose sums need more than 38 digits and
// are taken in doubles, against raw DuckDB's sums of its values as doubles.
//
// The fidelity family checks the load itself: after the load outside the clock, every column's name and type and
// an order-sensitive hash of its values (with each row's place) against raw DuckDB's read of the same file, on the
// generated CSV and on the 64, 65 and 100-column files.
//
// Run: build/bench/bench_engine_steps [rows] [pairs] [family ...]; BENCH_SHAPES=decimal_comma.csv,... runs the shape
// families on those files alone.
// Families: load sort_num sort_text_num filter_10 filter_50 group_by formula join pivot replay wide cols_cut
//           undo_group_by undo_time_sample
//           export_csv export_json export_parquet export_xlsx quick_stats col_stats history history_memory
//           group_by_dbl time_sample_dbl pivot_dbl group_by_exact time_sample_exact pivot_exact
//           group_by_exact38 time_sample_exact38 pivot_exact38 time_sample_exact_filled formula_exact38
//           formula_exact38_query group_by_huge38 fidelity
//           shape shape_fidelity
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_formula_query.h"
#include "bench_history.h"
#include "models/tvxtm.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/derived/pivot_table.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/engine/xlsx_reader.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/step_builders.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

constexpr int PAGE = 100;
constexpr qint64 RIGHT_ROWS = 100000;
// The wide family's files: columns, rows, file name.
struct WideShape {
  int columns;
  qint64 rows;
  const char* file;
};
constexpr WideShape WIDE_SHAPES[] = {{2000, 2000, "wide.csv"},
                                     {10000, 3, "wide_10000x3.csv"},
                                     {64, 1000000, "cols_64.csv"},
                                     {65, 1000000, "cols_65.csv"},
                                     {100, 1000000, "cols_100.csv"}};
// The exact decimal families' file: the generated data's key, time, flag and price as exact decimals of money's
// width (DECIMAL(18,2)) and of a database's unconstrained numeric (DECIMAL(38,10)), beside the price as a double.
constexpr const char* EXACT_SOURCE = "exact.parquet";
// The wide exact families' file: the key beside two DECIMAL(38,10) columns, `amount` with 16 whole digits and `huge`
// with 28, whose sums by key need more than 38 digits.
constexpr const char* WIDE_EXACT_SOURCE = "exact_wide.parquet";
// The shape families' files: each loaded by the worksheet as a user opens it, and by plain DuckDB told by hand how
// to read it (`raw_options`, read_csv's own). Short rows are an id, a city, an amount, a quantity, a ratio and a
// timestamp, unquoted (some 60 bytes a row); rows 0 means the benchmark's row count.
struct FileShape {
  const char* file;
  const char* raw_options;
  qint64 rows;
  const char* label;
};
constexpr FileShape FILE_SHAPES[] = {
    {"short_under.csv", "", 7500000, "short <512MB"},
    {"short_over.csv", "", 10000000, "short >512MB"},
    {"short_rows.csv", "", 0, "short rows"},
    {"cp1252.csv", "encoding = 'latin-1'", 0, "windows-1252"},
    {"stray_quote.csv", "quote = '', escape = ''", 0, "stray quote"},
    {"decimal_comma.csv", "delim = ';', decimal_separator = ','", 0, "decimal comma"},
    {"over_lines.csv", "", 0, "over lines"},
    {"all_quoted.csv", "", 0, "all quoted"},
};
// Whether a shape family runs on `file`: the environment's BENCH_SHAPES lists the files to run (comma-separated;
// unset: every shape), the same in each child process.
bool shape_chosen(const char* file) {
  const QString chosen = qEnvironmentVariable("BENCH_SHAPES");
  return chosen.isEmpty() || chosen.split(QLatin1Char(',')).contains(QString::fromLatin1(file));
}

Step filter_step(const QString& expr) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expr}});
}

Step sort_step(const QStringList& cols, const QVariantList& asc) {
  return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, cols}, {StepParam::ASCENDING_LIST, asc}});
}

Step formula_step(const QString& name, const QString& expr) {
  return Step(StepType::RUN_FORMULA,
              StepParams{{StepParam::NEW_COLUMN_NAME, name}, {StepParam::FORMULA_EXPRESSION, expr}});
}

Step join_step(const QString& right_csv) {
  return Step(StepType::JOIN,
              StepParams{{StepParam::CONN_CONF,
                          QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(right_csv)))},
                         {StepParam::RIGHT_WS_UUID, QStringLiteral("r")},
                         {StepParam::RIGHT_WS_NAME, QStringLiteral("codes")},
                         {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("code")},
                         {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("code")},
                         {StepParam::JOIN_TECHNIQUE, QStringLiteral("left")},
                         {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")},
                         {StepParam::JOIN_SUMMARY_COLUMN, false}});
}

// The saved worksheet of the replay family: a load and five steps.
QList<Step> replay_steps() {
  return {filter_step(QStringLiteral("col[qty] < 500")), formula_step(QStringLiteral("total"), "col[qty] * col[price]"),
          sort_step({"cat", "total"}, {true, false}),
          Step(StepType::RENAME_COLUMN, StepParams{{StepParam::FROM_COLUMN_NAME, QStringLiteral("note")},
                                                   {StepParam::TO_COLUMN_NAME, QStringLiteral("remark")}}),
          Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, QStringList{"id"}}})};
}

struct Family {
  const char* name;
  QString raw_sql;  // CREATE TABLE raw_out AS <this> (empty: raw_src itself)
  QString digest;   // select list of the page digest (empty: every column)
  std::function<std::shared_ptr<const DataFrame>(WorksheetManager&, const QString& dir)> ws;
  const char* source = "data.csv";  // the file both sides load
  QList<Step> undo_steps = {};      // undo families: the steps before the undo
  QString raw_setup = {};           // undo families: the raw side's last step, outside the clock
  const char* label = nullptr;      // the table's row name (empty: the family's name)
  const char* raw_options = "";     // read_csv's options on the raw side
};

std::shared_ptr<const DataFrame> run_steps(WorksheetManager& wsm, const QList<Step>& steps) {
  for (const auto& r : wsm.run_step_list(steps, false))
    if (!r.success) throw Error(r.msg + QStringLiteral(": ") + r.msgs.join(QStringLiteral("; ")));
  return wsm.ws()->df();
}

QList<Family> families() {
  auto load = [](WorksheetManager& wsm, const QString&) { return wsm.ws()->df(); };
  auto one = [](Step s) { return [s](WorksheetManager& wsm, const QString&) { return run_steps(wsm, {s}); }; };
  // Undo of the last step: the steps before it replayed as the worksheet does.
  auto undo_last = [](WorksheetManager& wsm, const QString&) {
    QList<Step> steps = wsm.ws()->steps_without_load_step();
    steps.removeLast();
    for (const auto& r : wsm.run_step_list(steps, true))
      if (!r.success) throw Error(r.msg + QStringLiteral(": ") + r.details);
    return wsm.ws()->df();
  };
  Step time_sample(StepType::TIME_SAMPLE, StepParams{{StepParam::TIME_SAMPLE_DATE_COL, QStringLiteral("ts")},
                                                     {StepParam::TIME_SAMPLE_SUMMARY_COL, QStringLiteral("qty")},
                                                     {StepParam::TIME_SAMPLE_AGG_METHOD, QStringLiteral("sum")},
                                                     {StepParam::TIME_SAMPLE_FREQUENCY, QStringLiteral("D")}});
  Step group(StepType::GROUP_BY,
             StepParams{{StepParam::COLUMN_LIST, QStringList{"cat"}},
                        {StepParam::GROUP_BY_AGG_DICT,
                         QVariant::fromValue(OrderedMap{{"price", QStringList{"mean", "count"}}})}});
  QList<Family> out{
      {"load", {}, {}, load},
      {"sort_num", "SELECT * FROM raw_src ORDER BY qty ASC NULLS LAST", "qty", one(sort_step({"qty"}, {true}))},
      {"sort_text_num", "SELECT * FROM raw_src ORDER BY cat DESC NULLS LAST, price DESC NULLS LAST", "cat, price",
       one(sort_step({"cat", "price"}, {false, false}))},
      {"filter_10", "SELECT * FROM raw_src WHERE qty < 100", {}, one(filter_step("col[qty] < 100"))},
      {"filter_50", "SELECT * FROM raw_src WHERE qty < 500", {}, one(filter_step("col[qty] < 500"))},
      {"group_by",
       "SELECT cat, avg(price) AS price_mean, count(price) AS price_count FROM raw_src GROUP BY cat ORDER BY cat",
       "cat, round(price_mean, 6), price_count",  // parallel float sums differ in the last digits
       one(group)},
      {"formula",
       "SELECT *, qty * price AS total FROM raw_src",
       {},
       one(formula_step("total", "col[qty] * col[price]"))},
      {"join",
       "SELECT l.*, r.region, r.weight FROM raw_src l LEFT JOIN read_csv(%RIGHT%) r ON l.code = r.code ORDER BY l.id",
       {},
       [](WorksheetManager& wsm, const QString& dir) {
         return run_steps(wsm, {join_step(QDir(dir).filePath(QStringLiteral("right.csv")))});
       }},
      {"pivot",
       "SELECT * FROM (PIVOT (SELECT cat, flag, price FROM raw_src WHERE cat IS NOT NULL AND flag IS NOT NULL) "
       "ON flag USING avg(price) GROUP BY cat) ORDER BY cat",
       "cat, round(COLUMNS(c -> c <> 'cat'), 6)",
       [](WorksheetManager& wsm, const QString&) {
         PivotSpec spec{
             QStringLiteral("price"), {QStringLiteral("cat")}, QStringLiteral("flag"), QStringLiteral("mean")};
         return PivotTable::pivot_table(*wsm.ws()->df(), spec);
       }},
      {"replay",
       "SELECT * EXCLUDE (id) RENAME (note AS remark) FROM (SELECT *, qty * price AS total FROM raw_src "
       "WHERE qty < 500) ORDER BY cat ASC NULLS LAST, total DESC NULLS LAST",
       "cat, total",
       [](WorksheetManager& wsm, const QString&) {
         // Opening the file replayed its steps.
         for (const auto& s : wsm.ws()->step_list())
           if (s.failed()) throw Error(s.get_friendly_name() + QStringLiteral(": ") + s.failure);
         return wsm.ws()->df();
       }},
      {"wide", {}, {}, load, WIDE_SHAPES[0].file, {}, {}, "wide 2000x2000"},
      {"wide", {}, {}, load, WIDE_SHAPES[1].file, {}, {}, "wide 10000x3"},
      {"cols_cut", {}, {}, load, WIDE_SHAPES[2].file, {}, {}, "cols 64x1M"},
      {"cols_cut", {}, {}, load, WIDE_SHAPES[3].file, {}, {}, "cols 65x1M"},
      {"cols_cut", {}, {}, load, WIDE_SHAPES[4].file, {}, {}, "cols 100x1M"},
      {"undo_group_by",
       "SELECT * FROM raw_src WHERE qty < 500",
       {},
       undo_last,
       "data.csv",
       {filter_step(QStringLiteral("col[qty] < 500")), group},
       "CREATE TABLE raw_last AS SELECT cat, avg(price) AS price_mean, count(price) AS price_count FROM raw_src "
       "WHERE qty < 500 GROUP BY cat ORDER BY cat"},
      {"undo_time_sample",
       "SELECT *, qty * price AS total FROM raw_src",
       {},
       undo_last,
       "data.csv",
       {formula_step(QStringLiteral("total"), "col[qty] * col[price]"), time_sample},
       "CREATE TABLE raw_last AS SELECT date_trunc('day', ts) AS ts, sum(qty) AS qty FROM raw_src GROUP BY 1 "
       "ORDER BY 1"},
  };
  for (const FileShape& shape : FILE_SHAPES)
    if (shape_chosen(shape.file))
      out << Family{"shape", {}, {}, load, shape.file, {}, {}, shape.label, shape.raw_options};
  return out;
}

void generate(const QString& dir, qint64 rows) {
  auto& con = Engine::instance().thread_connection();
  // Deterministic pseudo-random values from multiplicative hashes of the row number.
  con.execute(
      QStringLiteral(
          "COPY (SELECT i AS id, 'cat_' || lpad(CAST((i * 7919) % 2003 AS VARCHAR), 4, '0') AS cat, "
          "'K' || lpad(CAST((i * 104729) % 120000 AS VARCHAR), 6, '0') AS code, (i * 31337) % 1000 AS qty, "
          "CASE WHEN i % 100 = 7 THEN NULL ELSE round(((i * 2654435761) % 1000003) / 100.0, 2) END AS price, "
          "TIMESTAMP '2020-01-01' + to_seconds((i * 48271) % 126230400) AS ts, "
          "'order ' || i || ' for ' || (ARRAY['Oslo', 'Rome', 'Lima', 'Pune', 'Kyiv', 'Quito'])[1 + i % 6] || ', "
          "' || ((i * 13) % 97) || ' items, \"handle with care\"' AS note, (i * 7) % 3 = 0 AS flag "
          "FROM range(%1) t(i)) TO %2 (FORMAT csv, HEADER)")
          .arg(rows)
          .arg(quote_literal(QDir(dir).filePath(QStringLiteral("data.csv")))));
  con.execute(QStringLiteral("COPY (SELECT 'K' || lpad(CAST(i AS VARCHAR), 6, '0') AS code, 'region ' || (i % 40) AS "
                             "region, (i % 1000) / 8.0 AS weight FROM range(%1) t(i)) TO %2 (FORMAT csv, HEADER)")
                  .arg(RIGHT_ROWS)
                  .arg(quote_literal(QDir(dir).filePath(QStringLiteral("right.csv")))));
  for (const WideShape& shape : WIDE_SHAPES) {
    QStringList wide;
    for (int c = 0; c < shape.columns; ++c) {
      if (c % 3 == 0)
        wide << QStringLiteral("(i * %1) % 1000 AS c%2").arg(c + 7).arg(c);
      else if (c % 3 == 1)
        wide << QStringLiteral("round(((i * 2654435761 + %1) % 100003) / 100.0, 2) AS c%1").arg(c);
      else
        wide << QStringLiteral("'t' || ((i + %1) % 50) AS c%1").arg(c);
    }
    con.execute(QStringLiteral("COPY (SELECT %1 FROM range(%2) t(i)) TO %3 (FORMAT csv, HEADER)")
                    .arg(wide.join(QStringLiteral(", ")))
                    .arg(shape.rows)
                    .arg(quote_literal(QDir(dir).filePath(QString::fromLatin1(shape.file)))));
  }
  con.execute(QStringLiteral("COPY (SELECT cat, ts, flag, price, CAST(price AS DECIMAL(18,2)) AS amount, "
                             "CAST(price * 1000.0001 AS DECIMAL(38,10)) AS amount38 FROM read_csv(%1)) TO %2 "
                             "(FORMAT parquet)")
                  .arg(quote_literal(QDir(dir).filePath(QStringLiteral("data.csv"))),
                       quote_literal(QDir(dir).filePath(QString::fromLatin1(EXACT_SOURCE)))));
  con.execute(QStringLiteral("COPY (SELECT cat, CAST(price * 100000000000 AS DECIMAL(38,10)) AS amount, "
                             "CAST(price * 100000000000000000000000 AS DECIMAL(38,10)) AS huge FROM read_csv(%1)) TO "
                             "%2 (FORMAT parquet)")
                  .arg(quote_literal(QDir(dir).filePath(QStringLiteral("data.csv"))),
                       quote_literal(QDir(dir).filePath(QString::fromLatin1(WIDE_EXACT_SOURCE)))));
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  if (!wsm->load(std::make_shared<LocalFileConnConf>(QDir(dir).filePath(QStringLiteral("data.csv")))).success)
    throw Error(QStringLiteral("The generated CSV does not load"));
  run_steps(*wsm, replay_steps());
  wsm->save_ws_to_local_path(QDir(dir).filePath(QStringLiteral("replay") + CoreDef::APP_FILE_TYPE), false);
}

// The shape families' files, `rows` rows where a shape takes the benchmark's count.
void generate_shapes(const QString& dir, qint64 rows) {
  auto& con = Engine::instance().thread_connection();
  const QString cities = QStringLiteral("(ARRAY['Oslo', 'Rome', 'Lima', 'Pune', 'Kyiv', 'Quito'])[1 + i % 6]");
  const QString accented =
      QStringLiteral("(ARRAY['Zürich', 'Málaga', 'Århus', 'Genève', 'São Paulo', 'Reykjavík'])[1 + i % 6]");
  const QString amount = QStringLiteral("round(((i * 2654435761) % 1000003) / 100.0, 2)");
  // The short rows' columns, with the city and the amount as given; %1 left for the row count.
  auto short_rows = [](const QString& city, const QString& amount_sql) {
    return QStringLiteral(
               "SELECT i AS id, %1 AS city, %2 AS amount, (i * 31337) % 1000 AS qty, "
               "((i * 48271) % 1000000) / 1000000.0 AS ratio, "
               "TIMESTAMP '2020-01-01' + to_seconds((i * 48271) % 126230400) AS ts FROM range(%3) t(i)")
        .arg(city, amount_sql, QStringLiteral("%1"));
  };
  auto copy = [&](const QString& select, qint64 n, const char* file, const QString& options) {
    con.execute(QStringLiteral("COPY (%1) TO %2 (FORMAT csv, HEADER%3)")
                    .arg(select.arg(n), quote_literal(QDir(dir).filePath(QString::fromLatin1(file))), options));
  };
  for (const FileShape& shape : FILE_SHAPES) {
    if (!shape_chosen(shape.file)) continue;
    const qint64 n = shape.rows ? shape.rows : rows;
    const std::string_view file = shape.file;
    if (file.rfind("short", 0) == 0) {
      copy(short_rows(cities, amount), n, shape.file, {});
    } else if (file == "cp1252.csv") {
      // Written as UTF-8, then every character as its one Windows-1252 byte (the cities' letters are Latin-1's).
      copy(short_rows(accented, amount), n, "cp1252_utf8.csv", {});
      QFile in(QDir(dir).filePath(QStringLiteral("cp1252_utf8.csv")));
      QFile out(QDir(dir).filePath(QString::fromLatin1(shape.file)));
      if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1").arg(out.fileName()));
      while (!in.atEnd()) out.write(QString::fromUtf8(in.readLine()).toLatin1());
      in.remove();
    } else if (file == "stray_quote.csv") {
      // One unquoted field holding a double quote half way down, and no other double quote in the file (the
      // apostrophe as the quote mark writes it as it is).
      copy(short_rows(QStringLiteral("CASE WHEN i = %1 THEN '12\" pipe' ELSE %2 END").arg(n / 2).arg(cities), amount),
           n, shape.file, QStringLiteral(", QUOTE ''''"));
    } else if (file == "decimal_comma.csv") {
      // The amount and the ratio written with a decimal comma.
      copy(QStringLiteral("SELECT * REPLACE (replace(CAST(ratio AS VARCHAR), '.', ',') AS ratio) FROM (%1)")
               .arg(short_rows(cities, QStringLiteral("replace(CAST(%1 AS VARCHAR), '.', ',')").arg(amount))),
           n, shape.file, QStringLiteral(", DELIMITER ';'"));
    } else if (file == "over_lines.csv") {
      copy(QStringLiteral("SELECT *, 'order ' || id || chr(10) || 'handle, with care' AS note FROM (%1)")
               .arg(short_rows(cities, amount)),
           n, shape.file, {});
    } else if (file == "all_quoted.csv") {
      copy(short_rows(cities, amount), n, shape.file, QStringLiteral(", FORCE_QUOTE *"));
    }
  }
}

// md5 of the first page of `from_sql` (rows in order, column names left out), read through `select` (empty:
// every column).
QString page_digest(DbConnection& con, const QString& from_sql, const QString& select) {
  QueryResult r = con.query(
      QStringLiteral("SELECT md5(coalesce(string_agg(r, '|' ORDER BY n), '')) FROM (SELECT row_number() OVER () AS n, "
                     "CAST(list_value(*COLUMNS(*)) AS VARCHAR) AS r FROM (SELECT CAST(COLUMNS(*) AS VARCHAR) FROM "
                     "(SELECT %1 FROM (%2 LIMIT %3))))")
          .arg(select.isEmpty() ? QStringLiteral("*") : select, from_sql)
          .arg(PAGE));
  Chunk c = r.fetch_chunk();
  auto* data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(c.vector(0)));
  return QString::fromUtf8(duckdb_string_t_data(&data[0]), int(duckdb_string_t_length(data[0])));
}

// The child's peak resident memory so far, in MB (its own getrusage).
double own_peak_mb() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// The CPU time (user and system) the process has used so far, in seconds.
double own_cpu_s() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The wall and CPU time a child spends on its check after its clock stops, which the parent takes off the whole
// process's times.
struct AfterClock {
  QElapsedTimer wall;
  double cpu = own_cpu_s();
  AfterClock() { wall.start(); }
};

// A child's result line: labelled fields, read by name in the parent.
void report(double seconds, qint64 rows, const QString& digest, double peak_mb, const AfterClock& after,
            qint64 chars = -1) {
  std::printf("seconds=%.6f rows=%lld digest=%s peak_mb=%.1f after_s=%.6f after_cpu=%.6f", seconds,
              static_cast<long long>(rows), qPrintable(digest), peak_mb,
              static_cast<double>(after.wall.nsecsElapsed()) / 1e9, own_cpu_s() - after.cpu);
  if (chars >= 0) std::printf(" chars=%lld", static_cast<long long>(chars));
  std::printf("\n");
}

// Child side: the worksheet's run of one family; reports its time, rows, page digest and peak memory (taken when
// the clock stops, before the digest). The raw side is bench_duckdb_plain.
int run_phase(const QString& dir, int index) {
  const Family f = families().at(index);
  const QString csv = QDir(dir).filePath(QString::fromLatin1(f.source));
  auto& con = Engine::instance().thread_connection();  // the engine starts before the clock on both sides
  QElapsedTimer t;
  qint64 rows = 0, chars = 0;
  QString digest;
  const bool undo = !f.undo_steps.isEmpty();
  t.start();
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const QString source =
      f.name == std::string("replay") ? QDir(dir).filePath(QStringLiteral("replay") + CoreDef::APP_FILE_TYPE) : csv;
  const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(source));
  if (!loaded.success) {
    std::printf("fail %s\n", qPrintable(loaded.msg));
    return 1;
  }
  std::shared_ptr<const DataFrame> df;
  try {
    if (undo) {
      for (const Step& s : f.undo_steps) run_steps(*wsm, {s});
      t.start();
    }
    df = f.ws(*wsm, dir);
  } catch (const Error& e) {
    std::printf("fail %s\n", qPrintable(e.message()));
    return 1;
  }
  {
    TVXTM model(wsm->ws(), std::const_pointer_cast<DataFrame>(df));
    rows = df->row_count();
    const int n = std::min(model.rowCount(), PAGE);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < model.columnCount(); ++c) chars += model.data(model.index(r, c)).toString().size();
  }
  const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
  const AfterClock after;
  const double peak = own_peak_mb();
  TableHandlePtr table = Engine::instance().table_of(con, *df);
  digest = page_digest(
      con,
      QStringLiteral("SELECT * EXCLUDE (%1, %2) FROM %3 ORDER BY %2").arg(LABEL_COL, POS_COL, table->quoted_name()),
      f.digest);
  report(s, rows, digest, peak, after, chars);
  return 0;
}

// ---- families timed after the load

// What an action produced, for the check column.
struct Produced {
  qint64 rows = 0;
  QString digest;
};
using Check = std::function<Produced()>;

// The action runs inside the clock and returns the check, which runs outside it. A family without a raw
// side is timed on the worksheet side only.
struct AfterLoad {
  const char* name;
  std::function<Check(DbConnection&, const QString& dir)> raw;
  std::function<Check(WorksheetManager&, const QString& dir)> ws;
  const char* source = "data.csv";  // the file both sides load (read_csv or read_parquet on the raw side)
  const char* raw_options = "";     // read_csv's options on the raw side
};

// Row count and an md5 of every row in order (values only, as text), of a query's result; with `floats`, the values
// beside the keys (cat, ts) rounded to cents, as parallel double sums differ in their last digits.
Produced rows_digest(DbConnection& con, QString sql, bool floats) {
  if (floats)
    sql = QStringLiteral(
              "SELECT COLUMNS(c -> c IN ('cat', 'ts')), round(COLUMNS(c -> c NOT IN ('cat', 'ts')), 2) "
              "FROM (%1)")
              .arg(sql);
  const QStringList parts =
      con.query_value(QStringLiteral("SELECT count(*) || ' ' || md5(coalesce(string_agg(r, '|' ORDER BY n), '')) FROM "
                                     "(SELECT row_number() OVER () AS n, CAST(list_value(*COLUMNS(*)) AS VARCHAR) AS r "
                                     "FROM (SELECT CAST(COLUMNS(*) AS VARCHAR) FROM (%1)))")
                          .arg(sql))
          .toString()
          .split(QLatin1Char(' '));
  return Produced{parts.value(0).toLongLong(), parts.value(1)};
}

// The rows of a query of a key `cat` and sums, the sums as doubles to 12 significant digits.
Produced significant_rows(DbConnection& con, const QString& sql) {
  return rows_digest(
      con, QStringLiteral("SELECT cat, printf('%.11e', CAST(COLUMNS(c -> c <> 'cat') AS DOUBLE)) FROM (%1)").arg(sql),
      false);
}

// A worksheet frame's rows in order, checked.
Check frame_rows(std::shared_ptr<const DataFrame> df, bool floats) {
  return [df, floats] {
    auto& con = Engine::instance().thread_connection();
    TableHandlePtr table = Engine::instance().table_of(con, *df);
    return rows_digest(
        con,
        QStringLiteral("SELECT * EXCLUDE (%1, %2) FROM %3 ORDER BY %2").arg(LABEL_COL, POS_COL, table->quoted_name()),
        floats);
  };
}

// The raw side: the query's result made a table, as the worksheet makes its version, checked by its rows (read
// through `check_select`, outside the clock).
Check raw_rows(DbConnection& con, const QString& sql, bool floats, const QString& check_select = QStringLiteral("*")) {
  con.execute(QStringLiteral("CREATE TABLE raw_out AS %1").arg(sql));
  return [floats, check_select] {
    return rows_digest(Engine::instance().thread_connection(),
                       QStringLiteral("SELECT %1 FROM raw_out").arg(check_select), floats);
  };
}

// Row count and an md5 of every column's name, type and sum of hashes of (value, place) of a relation that numbers
// its rows from 0 in a column __tvx_rn.
Produced columns_digest(DbConnection& con, const QString& numbered) {
  const QString types =
      con.query_value(QStringLiteral("SELECT string_agg(column_name || ' ' || column_type, '|') FROM (DESCRIBE SELECT "
                                     "* EXCLUDE (__tvx_rn) FROM (%1))")
                          .arg(numbered))
          .toString();
  const QStringList parts =
      con.query_value(QStringLiteral("SELECT n || ' ' || md5(CAST(h AS VARCHAR)) FROM (SELECT count(*) AS n, "
                                     "list_value(sum(hash(COLUMNS(* EXCLUDE (__tvx_rn)), __tvx_rn))) AS h FROM (%1))")
                          .arg(numbered))
          .toString()
          .split(QLatin1Char(' '));
  return Produced{parts.value(0).toLongLong(),
                  QString::fromLatin1(QCryptographicHash::hash((types + QLatin1Char('#') + parts.value(1)).toUtf8(),
                                                               QCryptographicHash::Md5)
                                          .toHex())};
}

Step group_sum_step(const QString& column) {
  return Step(StepType::GROUP_BY, StepParams{{StepParam::COLUMN_LIST, QStringList{"cat"}},
                                             {StepParam::GROUP_BY_AGG_DICT,
                                              QVariant::fromValue(OrderedMap{{column, QStringList{"sum"}}})}});
}

Step time_sum_step(const QString& column) {
  return Step(StepType::TIME_SAMPLE, StepParams{{StepParam::TIME_SAMPLE_DATE_COL, QStringLiteral("ts")},
                                                {StepParam::TIME_SAMPLE_SUMMARY_COL, column},
                                                {StepParam::TIME_SAMPLE_AGG_METHOD, QStringLiteral("sum")},
                                                {StepParam::TIME_SAMPLE_FREQUENCY, QStringLiteral("D")}});
}

// Group By, Time Sample and Quick Pivot sums of `column` against raw DuckDB's own sums of it.
QList<AfterLoad> sum_families(const char* group, const char* time, const char* pivot, const QString& column) {
  const QString q = quote_identifier(column);
  const bool floats = column == QLatin1String("price");
  return {
      {group,
       [q, floats](DbConnection& con, const QString&) {
         return raw_rows(
             con,
             QStringLiteral("SELECT cat, sum(%1) FROM raw_src WHERE cat IS NOT NULL GROUP BY cat ORDER BY cat").arg(q),
             floats);
       },
       [column, floats](WorksheetManager& wsm, const QString&) {
         return frame_rows(run_steps(wsm, {group_sum_step(column)}), floats);
       },
       EXACT_SOURCE},
      {time,
       [q, floats](DbConnection& con, const QString&) {
         // the day's start as the worksheet labels it (a timestamp), for the check
         return raw_rows(con,
                         QStringLiteral("SELECT date_trunc('day', ts) AS ts, sum(%1) FROM raw_src WHERE ts IS NOT NULL "
                                        "GROUP BY 1 ORDER BY 1")
                             .arg(q),
                         floats, QStringLiteral("CAST(ts AS TIMESTAMP) AS ts, * EXCLUDE (ts)"));
       },
       [column, floats](WorksheetManager& wsm, const QString&) {
         return frame_rows(run_steps(wsm, {time_sum_step(column)}), floats);
       },
       EXACT_SOURCE},
      {pivot,
       [q, floats](DbConnection& con, const QString&) {
         return raw_rows(con,
                         QStringLiteral("SELECT * FROM (PIVOT (SELECT cat, flag, %1 FROM raw_src WHERE cat IS NOT NULL "
                                        "AND flag IS NOT NULL) ON flag USING sum(%1) GROUP BY cat) ORDER BY cat")
                             .arg(q),
                         floats);
       },
       [column, floats](WorksheetManager& wsm, const QString&) {
         return frame_rows(
             PivotTable::pivot_table(
                 *wsm.ws()->df(),
                 PivotSpec{column, {QStringLiteral("cat")}, QStringLiteral("flag"), QStringLiteral("sum")}),
             floats);
       },
       EXACT_SOURCE},
  };
}

// Row count and an order-free hash of every row of a file read back by `reader` (read_csv(...) etc.); a "T"
// between date and time reads as a space, as either side may write it.
Check read_back(const QString& reader, const QString& file) {
  return [reader, file] {
    auto& con = Engine::instance().thread_connection();
    const QString sql = QStringLiteral(
                            "SELECT count(*) || ' ' || md5(CAST(coalesce(sum(hash(CAST(list_value(*COLUMNS(*)) AS "
                            "VARCHAR))::HUGEINT), 0) AS VARCHAR)) FROM (SELECT replace(CAST(COLUMNS(*) AS VARCHAR), "
                            "'T', ' ') FROM %1(%2))")
                            .arg(reader, quote_literal(file));
    const QStringList parts = con.query_value(sql).toString().split(QLatin1Char(' '));
    QFile::remove(file);
    return Produced{parts.value(0).toLongLong(), parts.value(1)};
  };
}

Produced figures(const QStringList& texts) {
  return Produced{
      texts.size(),
      QString::fromLatin1(
          QCryptographicHash::hash(texts.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Md5).toHex())};
}

QString figure(double d) { return std::isnan(d) ? QStringLiteral("nan") : QString::number(d, 'g', 6); }

// The columns Quick Stats describes in the generated data, and whether each holds times.
const QList<QPair<QString, bool>> STAT_COLUMNS{{"id", false}, {"qty", false}, {"price", false}, {"ts", true}};

// The same CASE binning as the column statistics: ten bins between the finite minimum and maximum.
QString hist_cases() {
  QStringList cases;
  for (int i = 9; i >= 1; --i) cases << QStringLiteral("WHEN v >= lo + %1 * (hi - lo) / 10.0 THEN %1").arg(i);
  return cases.join(QLatin1Char(' '));
}

QList<AfterLoad> after_load_families() {
  auto out_file = [](const QString& dir, const char* side, const char* ext) {
    return QDir(dir).filePath(
        QStringLiteral("out_%1_%2.%3").arg(QLatin1String(side)).arg(getpid()).arg(QLatin1String(ext)));
  };
  auto raw_copy = [out_file](const char* ext, const char* options, const char* reader) {
    return [=](DbConnection& con, const QString& dir) -> Check {
      const QString file = out_file(dir, "raw", ext);
      con.execute(QStringLiteral("COPY raw_src TO %1 (%2)").arg(quote_literal(file), QLatin1String(options)));
      return read_back(QLatin1String(reader), file);
    };
  };
  auto ws_export = [out_file](const char* ext, OPResult (WorksheetManager::*fn)(const QString&), const char* reader) {
    return [=](WorksheetManager& wsm, const QString& dir) -> Check {
      const QString file = out_file(dir, "ws", ext);
      const OPResult r = (wsm.*fn)(file);
      if (!r.success) throw Error(r.msg);
      return read_back(QLatin1String(reader), file);
    };
  };
  QList<AfterLoad> out{
      {"export_csv", raw_copy("csv", "FORMAT csv, HEADER", "read_csv"),
       ws_export("csv", &WorksheetManager::export_to_csv, "read_csv")},
      {"export_json", raw_copy("json", "FORMAT json, ARRAY true", "read_json"),
       ws_export("json", &WorksheetManager::export_to_json, "read_json")},
      {"export_parquet", raw_copy("parquet", "FORMAT parquet", "read_parquet"),
       ws_export("parquet", &WorksheetManager::export_to_parquet, "read_parquet")},
      {"export_xlsx",
       {},
       [out_file](WorksheetManager& wsm, const QString& dir) -> Check {
         const QString file = out_file(dir, "ws", "xlsx");
         const OPResult r = wsm.export_to_xl(file);
         if (!r.success) throw Error(r.msg);
         // Check: the workbook read back by the application's reader, every cell's text against the worksheet's.
         return [file, frame = wsm.ws()->df()] {
           const auto back = XlsxReader::read_frame(file);
           QFile::remove(file);
           QString verdict = QStringLiteral("exact");
           if (back->columns() != frame->columns() || back->row_count() != frame->row_count())
             verdict = QStringLiteral("shape-differs");
           for (qint64 r = 0; r < back->row_count() && verdict == QLatin1String("exact"); ++r)
             for (int c = 0; c < frame->column_count(); ++c)
               if (back->value_text(r, c) != frame->value_text(r, c)) {
                 verdict = QStringLiteral("differs@%1,%2").arg(r).arg(c);
                 break;
               }
           return Produced{back->row_count(), verdict};
         };
       }},
      {"quick_stats",
       [](DbConnection& con, const QString&) -> Check {
         QStringList inner, outer;
         for (int k = 0; k < STAT_COLUMNS.size(); ++k) {
           const auto& [name, time] = STAT_COLUMNS[k];
           const QString v =
               time ? QStringLiteral("epoch_ns(%1)").arg(name) : QStringLiteral("CAST(%1 AS DOUBLE)").arg(name);
           const QString f = name == QLatin1String("price") ? QStringLiteral(" FILTER (WHERE NOT isnan(price))") : "";
           inner << QStringLiteral(
                        "count(%1)%2 AS n%3, avg(%1)%2 AS m%3, stddev_samp(%1)%2 AS s%3, min(%1)%2 AS lo%3, "
                        "quantile_cont(%1, [0.25, 0.5, 0.75])%2 AS q%3, max(%1)%2 AS hi%3")
                        .arg(v, f)
                        .arg(k);
           outer << QStringLiteral("n%1, m%1, s%1, lo%1, q%1[1], q%1[2], q%1[3], hi%1").arg(k);
         }
         auto res = std::make_shared<QueryResult>(
             con.query(QStringLiteral("SELECT COLUMNS(*)::DOUBLE FROM (SELECT %1 FROM (SELECT %2 FROM raw_src))")
                           .arg(outer.join(QStringLiteral(", ")), inner.join(QStringLiteral(", ")))));
         auto frame = std::shared_ptr<const DataFrame>(result_to_frame(*res));
         return [frame] {
           QStringList texts;
           for (int k = 0; k < STAT_COLUMNS.size(); ++k) {
             const bool time = STAT_COLUMNS[k].second;
             for (int i = 0; i < 8; ++i) {
               const int at = k * 8 + i;
               const double d = frame->is_null(0, at) ? std::nan("") : frame->iat(0, at).toDouble();
               if (!time)
                 texts << figure(d);
               else if (i == 0)
                 texts << QString::number(static_cast<qint64>(d));
               else
                 texts << (i == 2 || std::isnan(d) ? QString() : Timestamp{std::llround(d), {}}.to_string());
             }
           }
           return figures(texts);
         };
       },
       [](WorksheetManager& wsm, const QString&) -> Check {
         auto d = wsm.ws()->df()->describe();
         return [d] {
           QStringList texts;
           for (int c = 0; c < d->column_count(); ++c)
             for (qint64 r = 0; r < d->row_count(); ++r)
               texts << (d->dtype(c) == DType::FLOAT64 ? figure(d->column(c).double_at(r)) : d->value_text(r, c));
           return figures(texts);
         };
       }},
      {"col_stats",
       [](DbConnection& con, const QString&) -> Check {
         QStringList bins;
         for (int i = 0; i < 10; ++i) bins << QStringLiteral("count(*) FILTER (WHERE b = %1)").arg(i);
         auto res = std::make_shared<QueryResult>(con.query(
             QStringLiteral(
                 "WITH s AS (SELECT price AS v FROM raw_src WHERE price IS NOT NULL AND NOT isnan(price)), "
                 "a AS (SELECT count(v)::DOUBLE AS n, avg(v) AS m, stddev_samp(v) AS sd, min(v) AS mn, "
                 "quantile_cont(v, [0.25, 0.5, 0.75]) AS q, max(v) AS mx, min(v) FILTER (WHERE isfinite(v)) AS lo, "
                 "max(v) FILTER (WHERE isfinite(v)) AS hi FROM s), "
                 "h AS (SELECT %1 FROM (SELECT CASE %2 ELSE 0 END AS b FROM s, a WHERE isfinite(v) AND lo < hi)) "
                 "SELECT n, m, sd, mn, q[1], q[2], q[3], mx, h.* FROM a, h")
                 .arg(bins.join(QStringLiteral(", ")), hist_cases())));
         auto frame = std::shared_ptr<const DataFrame>(result_to_frame(*res));
         return [frame] {
           QStringList texts;
           for (int i = 0; i < 8; ++i) texts << figure(frame->iat(0, i).toDouble());
           for (int i = 8; i < 18; ++i) texts << QString::number(frame->iat(0, i).toLongLong());
           return figures(texts);
         };
       },
       [](WorksheetManager& wsm, const QString&) -> Check {
         auto st = wsm.get_col_stats(QStringLiteral("price"));
         return [st] {
           QStringList texts;
           for (const char* k : {"count", "mean", "std", "min", "25%", "50%", "75%", "max"})
             texts << figure(st->stats.value(QLatin1String(k)));
           for (qint64 h : st->hist_values) texts << QString::number(h);
           return figures(texts);
         };
       }},
  };
  out << sum_families("group_by_dbl", "time_sample_dbl", "pivot_dbl", QStringLiteral("price"));
  out << sum_families("group_by_exact", "time_sample_exact", "pivot_exact", QStringLiteral("amount"));
  out << sum_families("group_by_exact38", "time_sample_exact38", "pivot_exact38", QStringLiteral("amount38"));
  // A formula on a DECIMAL(38,10) column, exact on both sides (the check compares every digit).
  out << AfterLoad{"formula_exact38",
                   [](DbConnection& con, const QString&) {
                     return raw_rows(con, QStringLiteral("SELECT *, amount * 2 AS total FROM raw_src"), false);
                   },
                   [](WorksheetManager& wsm, const QString&) {
                     return frame_rows(run_steps(wsm, {formula_step("total", "col[amount] * 2")}), false);
                   },
                   WIDE_EXACT_SOURCE};
  // A Group By whose exact sums need more than 38 digits, taken in doubles, against raw DuckDB's sums of the
  // values as doubles; checked to 12 significant digits, as parallel sums differ in their last ones.
  out << AfterLoad{"group_by_huge38",
                   [](DbConnection& con, const QString&) -> Check {
                     con.execute(
                         QStringLiteral("CREATE TABLE raw_out AS SELECT cat, sum(CAST(huge AS DOUBLE)) AS s "
                                        "FROM raw_src WHERE cat IS NOT NULL GROUP BY cat ORDER BY cat"));
                     return [] {
                       return significant_rows(Engine::instance().thread_connection(),
                                               QStringLiteral("SELECT * FROM raw_out"));
                     };
                   },
                   [](WorksheetManager& wsm, const QString&) -> Check {
                     const auto df = run_steps(wsm, {group_sum_step(QStringLiteral("huge"))});
                     return [df] {
                       auto& con = Engine::instance().thread_connection();
                       TableHandlePtr table = Engine::instance().table_of(con, *df);
                       return significant_rows(con, QStringLiteral("SELECT * EXCLUDE (%1, %2) FROM %3 ORDER BY %2")
                                                        .arg(LABEL_COL, POS_COL, table->quoted_name()));
                     };
                   },
                   WIDE_EXACT_SOURCE};
  // The daily sums as raw DuckDB gives them with every day from the first to the last, the empty ones 0, as the
  // worksheet's Time Sample does.
  out << AfterLoad{"time_sample_exact_filled",
                   [](DbConnection& con, const QString&) {
                     return raw_rows(
                         con,
                         QStringLiteral("WITH s AS (SELECT date_trunc('day', ts) AS ts, sum(amount) AS amount FROM "
                                        "raw_src WHERE ts IS NOT NULL GROUP BY 1) SELECT d.ts, coalesce(s.amount, 0) "
                                        "FROM (SELECT unnest(range(min(ts), max(ts) + INTERVAL 1 DAY, INTERVAL 1 DAY)) "
                                        "AS ts FROM s) d LEFT JOIN s USING (ts) ORDER BY 1"),
                         false, QStringLiteral("CAST(ts AS TIMESTAMP) AS ts, * EXCLUDE (ts)"));
                   },
                   [](WorksheetManager& wsm, const QString&) {
                     return frame_rows(run_steps(wsm, {time_sum_step(QStringLiteral("amount"))}), false);
                   },
                   EXACT_SOURCE};
  // The load's own fidelity: the loaded table against raw DuckDB's.
  for (const char* source : {"data.csv", WIDE_SHAPES[2].file, WIDE_SHAPES[3].file, WIDE_SHAPES[4].file})
    out << AfterLoad{"fidelity",
                     [](DbConnection& con, const QString&) -> Check {
                       return [&con] {
                         return columns_digest(con, QStringLiteral("SELECT *, rowid AS __tvx_rn FROM raw_src"));
                       };
                     },
                     [](WorksheetManager& wsm, const QString&) -> Check {
                       return [df = wsm.ws()->df()] {
                         auto& con = Engine::instance().thread_connection();
                         TableHandlePtr table = Engine::instance().table_of(con, *df);
                         return columns_digest(con, QStringLiteral("SELECT * EXCLUDE (%1, %2), row_number() OVER "
                                                                   "(ORDER BY %2) - 1 AS __tvx_rn FROM %3")
                                                        .arg(LABEL_COL, POS_COL, table->quoted_name()));
                       };
                     },
                     source};
  // The same of each shape family's file, plain DuckDB told how to read it.
  for (const FileShape& shape : FILE_SHAPES) {
    if (!shape_chosen(shape.file)) continue;
    AfterLoad f = out.last();
    f.name = "shape_fidelity";
    f.source = shape.file;
    f.raw_options = shape.raw_options;
    out << f;
  }
  return out;
}

// Child side of an after-load family: reports its time, the check's rows and digest, and the peak memory before
// the check (which may read a whole file back).
int run_after_load_phase(const QString& phase, const QString& dir, int index) {
  const AfterLoad f = after_load_families().at(index);
  const QString csv = QDir(dir).filePath(QString::fromLatin1(f.source));
  const QString reader =
      csv.endsWith(QLatin1String(".parquet")) ? QStringLiteral("read_parquet") : QStringLiteral("read_csv");
  auto& con = Engine::instance().thread_connection();
  QElapsedTimer t;
  Check check;
  std::shared_ptr<WorksheetManager> wsm;  // outlives the clock, as the raw side's table does
  try {
    if (phase == QLatin1String("raw_after")) {
      const QString options = *f.raw_options ? QStringLiteral(", ") + QLatin1String(f.raw_options) : QString();
      con.execute(
          QStringLiteral("CREATE TABLE raw_src AS SELECT * FROM %1(%2%3)").arg(reader, quote_literal(csv), options));
      t.start();
      check = f.raw(con, dir);
    } else {
      wsm = WorksheetManager::create({}, SamplingSettings());
      const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(csv));
      if (!loaded.success) throw Error(loaded.msg);
      t.start();
      check = f.ws(*wsm, dir);
    }
  } catch (const Error& e) {
    std::printf("fail %s\n", qPrintable(e.message()));
    return 1;
  }
  const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
  const AfterClock after;
  const double peak = own_peak_mb();
  const Produced p = check();
  report(s, p.rows, p.digest, peak, after);
  return 0;
}

// ---- the history family

// A worksheet driven as the tab drives it: a new sort replaces the earlier sorts (a replay of the new list), and
// Undo of such a sort gives them back.
class HistorySheet {
 public:
  explicit HistorySheet(WorksheetManagerPtr wsm) : wsm_(std::move(wsm)) {}

  void act(const Step& step) {
    undone_.clear();
    if (step.step_type != StepType::SORT) return run({step}, false);
    const QList<Step> before = wsm_->ws()->steps_without_load_step();
    const QList<Step> after = ws_steps::sort_replay_list(wsm_->ws()->step_list(), step);
    if (after.size() == before.size() + 1 && ws_steps::starts_with_steps(after, before)) return run({step}, false);
    run(after, true);
    replaced_.append({before, after});
  }
  void undo() {
    const QList<Step> current = wsm_->ws()->steps_without_load_step();
    if (!replaced_.isEmpty() && replaced_.last().second.size() == current.size() &&
        ws_steps::starts_with_steps(current, replaced_.last().second)) {
      undone_.append({current.last(), replaced_.last()});
      run(replaced_.takeLast().first, true);
      return;
    }
    undone_.append({current.last(), std::nullopt});
    run(current.mid(0, current.size() - 1), true);
  }
  void redo() {
    const auto [step, replacement] = undone_.takeLast();
    if (!replacement) return run({step}, false);
    run(replacement->second, true);
    replaced_.append(*replacement);
  }
  qsizetype steps() const { return wsm_->ws()->steps_without_load_step().size(); }

 private:
  void run(const QList<Step>& steps, bool reset) {
    for (const auto& r : wsm_->run_step_list(steps, reset))
      if (!r.success) throw Error(r.msg + QStringLiteral(": ") + r.details);
  }
  using Replacement = std::pair<QList<Step>, QList<Step>>;
  WorksheetManagerPtr wsm_;
  QList<Replacement> replaced_;
  QList<std::pair<Step, std::optional<Replacement>>> undone_;
};

// An order-sensitive digest of every row of the worksheet's data (labels left out).
QString full_digest(DbConnection& con, const WorksheetManager& wsm) {
  TableHandlePtr t = Engine::instance().table_of(con, *wsm.ws()->df());
  return con
      .query_value(QStringLiteral("SELECT count(*) || ':' || coalesce(sum(hash(CAST(list_value(*COLUMNS(*)) AS "
                                  "VARCHAR)))::HUGEINT, 0) FROM (SELECT CAST(COLUMNS(* EXCLUDE (%1)) AS VARCHAR) "
                                  "FROM %2)")
                       .arg(LABEL_COL, t->quoted_name()))
      .toString();
}

// Child side: `arg` is "<undo|undo_again|redo|sort>:<steps>" (undo_again: the second Undo in a row, back to
// steps - 1). The history is built outside the clock; the clock times the
// action and the first page of the grid's model. The check replays the resulting step list afresh.
int run_history_phase(const QString& dir, const QString& arg) {
  const QString what = arg.section(QLatin1Char(':'), 0, 0);
  const int steps = arg.section(QLatin1Char(':'), 1, 1).toInt();
  const QString csv = QDir(dir).filePath(QStringLiteral("data.csv"));
  auto& con = Engine::instance().thread_connection();
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  QElapsedTimer t;
  qint64 chars = 0;
  try {
    if (!wsm->load(std::make_shared<LocalFileConnConf>(csv)).success) throw Error(QStringLiteral("load failed"));
    HistorySheet sheet(wsm);
    const bool again = what == QLatin1String("undo_again");
    const int before = what == QLatin1String("sort") || again ? steps : steps - 1;
    for (int i = 0; sheet.steps() < before; ++i) sheet.act(bench_history::action(i));
    const Step last = formula_step(QStringLiteral("last"), QStringLiteral("col[qty] + 1"));
    if (what != QLatin1String("sort")) sheet.act(last);
    if (what == QLatin1String("redo") || again) sheet.undo();
    t.start();
    if (what == QLatin1String("undo") || again)
      sheet.undo();
    else if (what == QLatin1String("redo"))
      sheet.redo();
    else
      sheet.act(sort_step({QStringLiteral("cat")}, {false}));
    TVXTM model(wsm->ws(), std::const_pointer_cast<DataFrame>(wsm->ws()->df()));
    const int n = std::min(model.rowCount(), PAGE);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < model.columnCount(); ++c) chars += model.data(model.index(r, c)).toString().size();
  } catch (const Error& e) {
    std::printf("fail %s\n", qPrintable(e.message()));
    return 1;
  }
  const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
  const AfterClock after;
  const double peak = own_peak_mb();
  const QString got = full_digest(con, *wsm);
  auto fresh = WorksheetManager::create({}, SamplingSettings());
  fresh->set_version_budget(0, 0);
  if (!fresh->load(std::make_shared<LocalFileConnConf>(csv)).success) return 1;
  for (const auto& r : fresh->run_step_list(wsm->ws()->steps_without_load_step(), false))
    if (!r.success) {
      std::printf("fail the fresh replay: %s\n", qPrintable(r.msg));
      return 1;
    }
  const QString want = full_digest(con, *fresh);
  report(s, wsm->ws()->df()->row_count(), got == want ? QStringLiteral("replay") : "differs:" + got + "/" + want, peak,
         after, chars);
  return 0;
}

// The process's own resident memory now, in MB (VmRSS).
double own_rss_mb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

// The engine's in-memory tables now, in MB: the load, the current data and the history's versions.
double engine_tables_mb() {
  return Engine::instance()
             .thread_connection()
             .query_value(QStringLiteral(
                 "SELECT coalesce(sum(memory_usage_bytes), 0) FROM duckdb_memory() WHERE tag = 'IN_MEMORY_TABLE'"))
             .toDouble() /
         1048576.0;
}

// Child side of the history's memory: the process's own resident memory after the load, after `arg` steps of the
// history (each on a thread of its own, as the tab runs them, the grid's first page read after it) and 3 s later,
// right after the worksheet is closed (as closing its tab does) and 3 s later; the engine's in-memory tables
// after the steps and after the close; the versions and checkpoints the history kept and the cells of the tables
// it holds besides the load and the current data, against the current data's cells.
int run_history_memory_phase(const QString& dir, const QString& arg) {
  const int steps = arg.toInt();
  const QString csv = QDir(dir).filePath(QStringLiteral("data.csv"));
  double loaded = 0, after = 0, steps_idle = 0, tables_mb = 0, closed = 0, close_ms = 0;
  qint64 versions = 0, checkpoints = 0, history_cells = 0, sheet_cells = 0;
  {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    if (!wsm->load(std::make_shared<LocalFileConnConf>(csv)).success) return 1;
    loaded = own_rss_mb();
    QString failure;
    HistorySheet sheet(wsm);
    for (int i = 0; sheet.steps() < steps && failure.isEmpty(); ++i) {
      // As the tab runs them: each action on a thread of its own, then the grid's first page.
      std::unique_ptr<QThread> job(QThread::create([&] {
        try {
          sheet.act(bench_history::action(i));
        } catch (const Error& e) {
          failure = e.message();
        }
      }));
      job->start();
      job->wait();
      TVXTM model(wsm->ws(), std::const_pointer_cast<DataFrame>(wsm->ws()->df()));
      for (int r = 0; r < std::min(model.rowCount(), PAGE); ++r)
        for (int c = 0; c < model.columnCount(); ++c) model.data(model.index(r, c));
    }
    if (!failure.isEmpty()) {
      std::printf("fail %s\n", qPrintable(failure));
      return 1;
    }
    after = own_rss_mb();
    QThread::msleep(3000);
    steps_idle = own_rss_mb();
    tables_mb = engine_tables_mb();
    history_cells = wsm->history_cells();
    sheet_cells = wsm->ws()->df()->row_count() * wsm->ws()->df()->column_count();
    const auto [v, c] = wsm->kept_versions();
    versions = v;
    checkpoints = c;
    QElapsedTimer closing;
    closing.start();
    wsm->delete_();
    close_ms = static_cast<double>(closing.nsecsElapsed()) / 1e6;
  }
  closed = own_rss_mb();
  // The engine's allocator gives freed memory back to the system after a short delay.
  QThread::msleep(3000);
  const double idle = own_rss_mb();
  std::printf(
      "rss_loaded_mb=%.0f rss_steps_mb=%.0f rss_steps_idle_3s_mb=%.0f rss_closed_mb=%.0f rss_closed_idle_3s_mb=%.0f "
      "engine_tables_mb=%.0f engine_tables_closed_mb=%.0f versions=%lld checkpoints=%lld history_cells=%lld "
      "sheet_cells=%lld close_ms=%.1f\n",
      loaded, after, steps_idle, closed, idle, tables_mb, engine_tables_mb(), static_cast<long long>(versions),
      static_cast<long long>(checkpoints), static_cast<long long>(history_cells), static_cast<long long>(sheet_cells),
      close_ms);
  return 0;
}

struct Run {
  double seconds = -1;
  double peak_mb = 0;     // as the child reported it
  double max_rss_mb = 0;  // the child's maximum resident size, from wait4
  // The whole process from its start to its end (its start-up and its teardown after main returns included),
  // without its check after the clock: wall time, and CPU time (user and system, from wait4).
  double process_s = -1, process_cpu = -1;
  std::string rows, digest, error;
};

// The value of `key=` in a line of labelled fields (empty when absent).
std::string field(const std::string& line, const std::string& key) {
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (line.compare(at, key.size() + 1, key + "=") == 0)
      return line.substr(at + key.size() + 1, end - at - key.size() - 1);
    at = end + 1;
  }
  return {};
}

// What a program in a fresh process wrote to its standard output, how it ended and what it used.
struct Finished {
  std::string out;
  int status = -1;
  struct rusage ru {};
  double wall = 0;
};

// Runs `args` (the program's path first) to its end.
Finished run_program(const std::vector<std::string>& args) {
  Finished f;
  int fds[2];
  if (pipe(fds) != 0) return f;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  QElapsedTimer started;
  started.start();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) f.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  wait4(pid, &f.status, 0, &f.ru);
  f.wall = static_cast<double>(started.nsecsElapsed()) / 1e9;
  return f;
}

// Parent side: one program (`args`, its path first) in a fresh process, with its own peak memory.
Run spawn(const std::vector<std::string>& args) {
  Run run;
  const Finished f = run_program(args);
  const std::string& out = f.out;
  const int status = f.status;
  const struct rusage& ru = f.ru;
  const double wall = f.wall;
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  run.max_rss_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  const std::string line = out.substr(0, out.find('\n'));
  const std::string seconds = field(line, "seconds"), peak = field(line, "peak_mb");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !seconds.empty() && !peak.empty()) {
    run.seconds = std::atof(seconds.c_str());
    run.peak_mb = std::atof(peak.c_str());
    run.rows = field(line, "rows");
    run.digest = field(line, "digest");
    run.process_s = wall - std::atof(field(line, "after_s").c_str());
    run.process_cpu = cpu - std::atof(field(line, "after_cpu").c_str());
  } else {
    run.error = out.empty() ? std::string("exit status ") + std::to_string(status) : out.substr(0, out.find('\n'));
  }
  return run;
}

// The raw side of the query families is plain DuckDB in a process of its own (bench_duckdb_plain beside this
// program: the C API with its default settings), so that the whole-process figures compare the application with
// what a user of DuckDB alone would run; every other phase is this program.
Run child(const char* self, const char* phase, const QString& dir, const std::string& arg) {
  if (std::strcmp(phase, "raw") == 0) {
    const Family f = families().at(std::stoi(arg));
    const QDir d(dir);
    const std::string plain =
        (QFileInfo(QString::fromLocal8Bit(self)).absolutePath() + "/bench_duckdb_plain").toStdString();
    return spawn({plain, d.filePath(QString::fromLatin1(f.source)).toStdString(),
                  d.filePath(QStringLiteral("right.csv")).toStdString(), f.raw_setup.toStdString(),
                  f.raw_sql.toStdString(), f.digest.toStdString(), f.raw_options});
  }
  return spawn({self, "--phase", phase, dir.toStdString(), arg});
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Parent side of the history family: each action after 1 and after 100 steps, `pairs` fresh processes each; the
// row after 100 gives its median against the one after 1.
void compare_history(const char* self, const QString& dir, int pairs) {
  for (const char* what : {"undo", "undo_again", "redo", "sort"}) {
    double at_one = 0;
    for (const int steps : {1, 100}) {
      const std::string arg = std::string(what) + ":" + std::to_string(steps);
      std::vector<double> secs, mb;
      std::string check = "ok", rows;
      for (int p = 0; p < pairs; ++p) {
        const Run r = child(self, "history", dir, arg);
        if (r.seconds < 0) {
          check = "failed: " + r.error;
          break;
        }
        secs.push_back(r.seconds);
        mb.push_back(r.peak_mb);
        rows = r.rows;
        if (r.digest != "replay") check = "DIFFERS FROM A REPLAY";
      }
      if (secs.empty()) {
        std::printf("%-14s %s\n", arg.c_str(), check.c_str());
        continue;
      }
      const double m = median(secs);
      if (steps == 1) at_one = m;
      char ratio[32] = "-";
      if (steps != 1 && at_one > 0) std::snprintf(ratio, sizeof ratio, "%.2f", m / at_one);
      std::printf("%-14s %8s %8.3f %7s %7.3f %7.3f %8s %8.0f %6s  %s (%s rows)\n", arg.c_str(), "-", m, ratio,
                  *std::min_element(secs.begin(), secs.end()), *std::max_element(secs.begin(), secs.end()), "-",
                  median(mb), "-", check.c_str(), rows.c_str());
      std::fflush(stdout);
    }
  }
}

// Parent side of the history's memory: one fresh process, its own resident memory at each point.
void history_memory(const char* self, const QString& dir) {
  const Finished f = run_program({self, "--phase", "history_memory", dir.toStdString(), "100"});
  std::printf("%-14s %s", "history_memory", f.out.empty() ? "failed\n" : f.out.c_str());
  std::fflush(stdout);
}

// Runs one family `pairs` times on each side (raw_phase null: the worksheet side only) and prints its row.
void compare_family(const char* self, const QString& dir, const char* name, const char* raw_phase, const char* ws_phase,
                    int index, int pairs) {
  std::vector<double> raw_s, ws_s, ratio, raw_mb, ws_mb, process_ratio, cpu_ratio;
  std::string check = raw_phase ? "ok" : "ws only", error;
  std::string rows_seen;
  for (int p = 0; p < pairs && error.empty(); ++p) {
    // The sides take turns at going first, so that neither always meets the other's after-effects.
    Run a, b;
    if (p % 2 == 1) b = child(self, ws_phase, dir, std::to_string(index));
    if (raw_phase) a = child(self, raw_phase, dir, std::to_string(index));
    if (p % 2 == 0) b = child(self, ws_phase, dir, std::to_string(index));
    if ((raw_phase && a.seconds < 0) || b.seconds < 0) {
      error = b.seconds >= 0 ? "raw: " + a.error : "worksheet: " + b.error;
      break;
    }
    // A reported peak must be a real one: above zero and within the child's maximum resident size (0.1 MB for
    // the rounding of the report).
    for (const Run* r : {raw_phase ? &a : nullptr, &b})
      if (r && (r->peak_mb <= 0 || r->peak_mb > r->max_rss_mb + 0.1)) {
        char text[160];
        std::snprintf(text, sizeof text, "%s peak %.1f MB not within its max RSS %.1f MB",
                      r == &a ? "raw" : "worksheet", r->peak_mb, r->max_rss_mb);
        error = text;
      }
    if (!error.empty()) break;
    ws_s.push_back(b.seconds);
    ws_mb.push_back(b.peak_mb);
    if (rows_seen.empty()) rows_seen = raw_phase ? a.rows : b.rows;
    if (!raw_phase) {
      // The worksheet side's own check (a pair that is not "exact" keeps its verdict).
      if (p == 0 || b.digest != "exact") check = "ws only, read back " + b.digest;
      continue;
    }
    raw_s.push_back(a.seconds);
    ratio.push_back(b.seconds / a.seconds);
    process_ratio.push_back(b.process_s / a.process_s);
    cpu_ratio.push_back(b.process_cpu / a.process_cpu);
    raw_mb.push_back(a.peak_mb);
    if (a.rows != b.rows)
      check = "ROWS " + a.rows + " vs " + b.rows;
    else if (a.digest != b.digest)
      check = std::strcmp(raw_phase, "raw") == 0 ? "PAGE DIFFERS" : "OUTPUT DIFFERS";
  }
  if (!error.empty()) {
    std::printf("%-14s failed: %s\n", name, error.c_str());
    return;
  }
  if (!raw_phase) {
    std::printf("%-14s %8s %8.3f %7s %7s %7s %8s %8.0f %6s %15s %15s  %s (%s rows)\n", name, "-", median(ws_s), "-",
                "-", "-", "-", median(ws_mb), "-", "-", "-", check.c_str(), rows_seen.c_str());
  } else {
    auto spread = [](const std::vector<double>& v) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f %.2f-%.2f", median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
      return std::string(text);
    };
    std::printf("%-14s %8.3f %8.3f %7.2f %7.2f %7.2f %8.0f %8.0f %6.2f %15s %15s  %s (%s rows)\n", name, median(raw_s),
                median(ws_s), median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), median(raw_mb), median(ws_mb),
                median(ws_mb) / median(raw_mb), spread(process_ratio).c_str(), spread(cpu_ratio).c_str(), check.c_str(),
                rows_seen.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "--phase") == 0) {
    if (std::strcmp(argv[2], "gen") == 0) {
      generate(QString::fromLocal8Bit(argv[3]), std::atoll(argv[4]));
      return 0;
    }
    if (std::strcmp(argv[2], "gen_shapes") == 0) {
      generate_shapes(QString::fromLocal8Bit(argv[3]), std::atoll(argv[4]));
      return 0;
    }
    if (std::strcmp(argv[2], "history") == 0)
      return run_history_phase(QString::fromLocal8Bit(argv[3]), QString::fromLatin1(argv[4]));
    if (std::strcmp(argv[2], "history_memory") == 0)
      return run_history_memory_phase(QString::fromLocal8Bit(argv[3]), QString::fromLatin1(argv[4]));
    if (std::strstr(argv[2], "_after"))
      return run_after_load_phase(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    return run_phase(QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
  }
  QTemporaryDir home;
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 5000000;
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  QStringList only;
  for (int i = 3; i < argc; ++i) only << QString::fromLatin1(argv[i]);
  const QString dir = home.path();
  // Runs in this process on data of its own, `pairs` its repeats; named alone, nothing else is generated.
  if (only.removeAll(QStringLiteral("formula_exact38_query")) > 0) {
    const int rc = bench_formula::formula_query_family(
        dir, rows, pairs, [](const QString& name) { return formula_step(name, "col[amount] * 2"); });
    if (rc != 0 || only.isEmpty()) return rc;
  }
  const Run gen = child(argv[0], "gen", dir, std::to_string(rows));
  Q_UNUSED(gen);
  if (!QFile::exists(QDir(dir).filePath(QStringLiteral("data.csv")))) {
    std::fprintf(stderr, "could not generate the data\n");
    return 1;
  }
  // The shapes' files (more than a gigabyte in all) only when a shape family runs.
  if (only.isEmpty() || only.contains(QStringLiteral("shape")) || only.contains(QStringLiteral("shape_fidelity"))) {
    const Run shapes = child(argv[0], "gen_shapes", dir, std::to_string(rows));
    const auto last = std::find_if(std::rbegin(FILE_SHAPES), std::rend(FILE_SHAPES),
                                   [](const FileShape& f) { return shape_chosen(f.file); });
    if (last != std::rend(FILE_SHAPES) && !QFile::exists(QDir(dir).filePath(QString::fromLatin1(last->file)))) {
      std::fprintf(stderr, "could not generate the shapes' files: %s\n", shapes.error.c_str());
      return 1;
    }
  }
  std::printf(
      "rows: %lld (CSV %.0f MB), %d pairs per family; times in s (medians), memory = each child's own peak RSS in "
      "MB when its clock stops\n",
      static_cast<long long>(rows),
      static_cast<double>(QFileInfo(QDir(dir).filePath(QStringLiteral("data.csv"))).size()) / 1048576.0, pairs);
  std::printf("%-14s %8s %8s %7s %7s %7s %8s %8s %6s %15s %15s  %s\n", "family", "raw s", "ws s", "ratio", "min", "max",
              "raw MB", "ws MB", "mem", "process wall", "process cpu", "check");
  const auto all = families();
  for (int i = 0; i < all.size(); ++i)
    if (only.isEmpty() || only.contains(QString::fromLatin1(all[i].name)))
      compare_family(argv[0], dir, all[i].label ? all[i].label : all[i].name, "raw", "ws", i, pairs);
  if (only.isEmpty() || only.contains(QStringLiteral("history"))) compare_history(argv[0], dir, pairs);
  if (only.isEmpty() || only.contains(QStringLiteral("history_memory"))) history_memory(argv[0], dir);
  const auto after = after_load_families();
  for (int i = 0; i < after.size(); ++i) {
    if (!only.isEmpty() && !only.contains(QString::fromLatin1(after[i].name))) continue;
    // A sheet holds CoreDef::MAX_EXCEL_ROWS data rows; the application refuses more and offers a sample.
    if (std::strcmp(after[i].name, "export_xlsx") == 0 && rows > CoreDef::MAX_EXCEL_ROWS) {
      std::printf("%-14s skipped: %lld rows are more than a sheet holds (%d)\n", after[i].name,
                  static_cast<long long>(rows), CoreDef::MAX_EXCEL_ROWS);
      continue;
    }
    // A family on more than one file names the file.
    const bool several = std::count_if(after.begin(), after.end(),
                                       [&](const AfterLoad& f) { return std::strcmp(f.name, after[i].name) == 0; }) > 1;
    const std::string label = several ? std::string(after[i].name) + ' ' + after[i].source : after[i].name;
    compare_family(argv[0], dir, label.c_str(), after[i].raw ? "raw_after" : nullptr, "ws_after", i, pairs);
  }
  return 0;
}
