/* The yardstick of bench_engine_steps: plain DuckDB in a process of its own, through its C API with its default
 * settings (no settings of the application's engine, no Qt), doing what the benchmark's raw side does:
 *
 *   bench_duckdb_plain CSV RIGHT_CSV SETUP_SQL SQL DIGEST_SELECT [READ_OPTIONS]
 *
 * loads CSV as table raw_src (with type detection, and read_csv's READ_OPTIONS when given); with SETUP_SQL the load and
 * SETUP_SQL run before the clock (undo families), else the load is inside it; SQL, when not empty, becomes table
 * raw_out (%RIGHT% in it stands for RIGHT_CSV as a literal); then the row count and the first page of 100 rows as text.
 * It prints the same labelled line as the benchmark's own children (seconds, rows, the page's md5 through
 * DIGEST_SELECT, its peak resident size when the clock stops, and the time of what ran after the clock). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include "duckdb.h"

#define PAGE 100

static double now_s(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static double cpu_s(void) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

static double peak_mb(void) {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (double)ru.ru_maxrss / 1024.0;
}

static void die(const char* what, const char* detail) {
  printf("fail %s: %s\n", what, detail ? detail : "");
  exit(1);
}

/* A malloc'd string; caller frees. */
static char* format(const char* fmt, const char* a, const char* b) {
  const int n = snprintf(NULL, 0, fmt, a, b);
  char* s = malloc((size_t)n + 1);
  if (!s) die("out of memory", NULL);
  snprintf(s, (size_t)n + 1, fmt, a, b);
  return s;
}

/* text as a SQL string literal, quotes doubled; caller frees. */
static char* literal(const char* text) {
  size_t n = 2;
  for (const char* p = text; *p; ++p) n += *p == '\'' ? 2 : 1;
  char* s = malloc(n + 1);
  if (!s) die("out of memory", NULL);
  char* o = s;
  *o++ = '\'';
  for (const char* p = text; *p; ++p) {
    if (*p == '\'') *o++ = '\'';
    *o++ = *p;
  }
  *o++ = '\'';
  *o = 0;
  return s;
}

/* text with every %RIGHT% replaced by right; caller frees. */
static char* replace_right(const char* text, const char* right) {
  static const char key[] = "%RIGHT%";
  const size_t k = sizeof key - 1, r = strlen(right);
  size_t n = 0;
  for (const char* p = text; *p;) {
    if (strncmp(p, key, k) == 0) {
      n += r;
      p += k;
    } else {
      ++n;
      ++p;
    }
  }
  char* s = malloc(n + 1);
  if (!s) die("out of memory", NULL);
  char* o = s;
  for (const char* p = text; *p;) {
    if (strncmp(p, key, k) == 0) {
      memcpy(o, right, r);
      o += r;
      p += k;
    } else {
      *o++ = *p++;
    }
  }
  *o = 0;
  return s;
}

static void run(duckdb_connection con, const char* sql) {
  duckdb_result res;
  if (duckdb_query(con, sql, &res) == DuckDBError) die(duckdb_result_error(&res), sql);
  duckdb_destroy_result(&res);
}

/* The first value of the first row of sql's result, as text; caller frees with duckdb_free. */
static char* query_text(duckdb_connection con, const char* sql) {
  duckdb_result res;
  if (duckdb_query(con, sql, &res) == DuckDBError) die(duckdb_result_error(&res), sql);
  char* v = duckdb_value_varchar(&res, 0, 0);
  duckdb_destroy_result(&res);
  return v;
}

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    fprintf(stderr, "usage: %s CSV RIGHT_CSV SETUP_SQL SQL DIGEST_SELECT [READ_OPTIONS]\n", argv[0]);
    return 2;
  }
  const char *csv = argv[1], *right = argv[2], *setup = argv[3], *sql = argv[4], *select = argv[5];
  const char* options = argc == 7 && *argv[6] ? argv[6] : NULL;
  duckdb_database db;
  duckdb_connection con;
  if (duckdb_open(NULL, &db) == DuckDBError) die("cannot open DuckDB", NULL);
  if (duckdb_connect(db, &con) == DuckDBError) die("cannot connect", NULL);

  char* csv_lit = literal(csv);
  char* with = options ? format(", %s%s", options, "") : format("%s%s", "", "");
  char* load = format("CREATE TABLE raw_src AS SELECT * FROM read_csv(%s%s)", csv_lit, with);
  free(with);
  if (*setup) {
    run(con, load);
    run(con, setup);
  }
  const double start = now_s();
  if (!*setup) run(con, load);
  const char* out = "raw_src";
  if (*sql) {
    char* right_lit = literal(right);
    char* body = replace_right(sql, right_lit);
    char* create = format("CREATE TABLE raw_out AS %s%s", body, "");
    run(con, create);
    free(create);
    free(body);
    free(right_lit);
    out = "raw_out";
  }
  char* count_sql = format("SELECT count(*) FROM %s%s", out, "");
  char* rows = query_text(con, count_sql);
  char* page_sql = format("SELECT CAST(COLUMNS(*) AS VARCHAR) FROM %s LIMIT %s", out, "100");
  duckdb_result page;
  if (duckdb_query(con, page_sql, &page) == DuckDBError) die(duckdb_result_error(&page), page_sql);
  long long chars = 0;
  for (;;) {
    duckdb_data_chunk chunk = duckdb_fetch_chunk(page);
    if (!chunk) break;
    const idx_t n = duckdb_data_chunk_get_size(chunk);
    const idx_t cols = duckdb_data_chunk_get_column_count(chunk);
    for (idx_t c = 0; c < cols; ++c) {
      duckdb_vector v = duckdb_data_chunk_get_vector(chunk, c);
      duckdb_string_t* data = (duckdb_string_t*)duckdb_vector_get_data(v);
      uint64_t* valid = duckdb_vector_get_validity(v);
      for (idx_t i = 0; i < n; ++i)
        if (!valid || duckdb_validity_row_is_valid(valid, i)) chars += (long long)duckdb_string_t_length(data[i]);
    }
    duckdb_destroy_data_chunk(&chunk);
  }
  duckdb_destroy_result(&page);
  const double seconds = now_s() - start;
  const double after_start = now_s(), after_cpu = cpu_s();
  const double peak = peak_mb();

  /* The same digest as the benchmark's page_digest. */
  char* from = format("SELECT * FROM %s%s", out, "");
  char* inner = format("SELECT %s FROM (%s LIMIT 100)", *select ? select : "*", from);
  char* digest_sql = format(
      "SELECT md5(coalesce(string_agg(r, '|' ORDER BY n), '')) FROM (SELECT row_number() OVER () AS n, "
      "CAST(list_value(*COLUMNS(*)) AS VARCHAR) AS r FROM (SELECT CAST(COLUMNS(*) AS VARCHAR) FROM (%s)))%s",
      inner, "");
  char* digest = query_text(con, digest_sql);
  /* The database's close is the process's tear-down, which the whole-process figures keep on both sides. */
  printf("seconds=%.6f rows=%s digest=%s peak_mb=%.1f after_s=%.6f after_cpu=%.6f bytes=%lld\n", seconds, rows, digest,
         peak, now_s() - after_start, cpu_s() - after_cpu, chars);
  fflush(stdout);
  duckdb_disconnect(&con);
  duckdb_close(&db);
  duckdb_free(rows);
  duckdb_free(digest);
  free(digest_sql);
  free(inner);
  free(from);
  free(page_sql);
  free(count_sql);
  free(load);
  free(csv_lit);
  return 0;
}
