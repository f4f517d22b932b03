#include "tavrixcore/engine/file_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <random>
#include <set>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/text_input.h"
#include "tavrixcore/engine/xlsx_reader.h"

namespace tavrixcore::engine {

FileReader::Kind FileReader::kind_of(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt") || suffix == QLatin1String("part"))
    return Kind::CSV;
  if (suffix == QLatin1String("tsv")) return Kind::TSV;
  if (suffix == QLatin1String("json") || suffix == QLatin1String("jsonl") || suffix == QLatin1String("ndjson"))
    return Kind::JSON;
  if (suffix == QLatin1String("parquet")) return Kind::PARQUET;
  if (suffix == QLatin1String("xlsx")) return Kind::XLSX;
  return Kind::UNKNOWN;
}

std::vector<qint64> FileReader::random_positions(qint64 total, qint64 n) {
  n = std::clamp<qint64>(n, 0, total);
  std::vector<qint64> out;
  if (n == total) {
    out.resize(static_cast<size_t>(n));
    for (qint64 i = 0; i < n; ++i) out[static_cast<size_t>(i)] = i;
    return out;
  }
  // Floyd's algorithm: n distinct values with n draws.
  std::mt19937_64 gen(42);
  std::set<qint64> chosen;
  for (qint64 j = total - n; j < total; ++j) {
    const qint64 t = static_cast<qint64>(gen() % static_cast<quint64>(j + 1));
    if (!chosen.insert(t).second) chosen.insert(j);
  }
  out.assign(chosen.begin(), chosen.end());
  return out;
}

namespace {

// No sample size means every row.
SamplingTechnique technique_of(const SampleSpec& spec) {
  return spec.sample_size ? spec.technique : SamplingTechnique::ALL;
}

// A staged table's column names and types, read once for the renames and select items below.
struct StagedColumns {
  QStringList names;
  std::vector<duckdb_type> types;
};

StagedColumns staged_columns(DbConnection& con, const TableHandle& staged) {
  StagedColumns out;
  QueryResult probe = con.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(staged.quoted_name()));
  for (int c = 0; c < probe.column_count(); ++c) {
    out.names << probe.column_name(c);
    out.types.push_back(probe.column_type(c));
  }
  return out;
}

// The staged rows' data columns as select items: a source's in the engine's canonical types (refusing the
// reserved names before any of them reaches a worksheet), a worksheet table's as they are.
QStringList data_columns(DbConnection& con, const TableHandle& staged, const StagedColumns& cols, bool from_source) {
  QStringList names;
  std::vector<duckdb_type> types;
  for (int c = 0; c < cols.names.size(); ++c) {
    const QString& name = cols.names[c];
    if (from_source && name.startsWith(HIDDEN_PREFIX))
      throw InvalidInputError(QStringLiteral("Column names beginning with __tvx_ are reserved"));
    if (name == LABEL_COL || name == POS_COL) continue;
    names << name;
    types.push_back(cols.types[static_cast<size_t>(c)]);
  }
  if (from_source && names.isEmpty()) throw InvalidInputError(QStringLiteral("The data has no columns"));
  const QString rowid_name = Engine::free_rowid(con, staged.name(), cols.names);
  QStringList parts;
  for (int c = 0; c < names.size(); ++c) {
    const QString q = quote_identifier(names[c]);
    const QString src = names[c] == rowid_name ? quote_identifier(Engine::ROWID_ALIAS) : q;
    parts << QStringLiteral("%1 AS %2").arg(from_source ? canonical_expr(src, types[static_cast<size_t>(c)]) : src, q);
  }
  return parts;
}

// Renames a staged source's columns that begin with the reserved prefix (in `names` too); one sentence per
// renamed column.
QStringList rename_reserved(DbConnection& con, const TableHandle& staged, QStringList& names) {
  QStringList notes;
  for (int c = 0; c < names.size(); ++c) {
    if (!names[c].startsWith(HIDDEN_PREFIX)) continue;
    const QString old_name = names[c];
    names[c] = FileReader::free_reserved_name(old_name, names);
    con.execute(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                    .arg(staged.quoted_name(), quote_identifier(old_name), quote_identifier(names[c])));
    notes << QStringLiteral(
                 "the column \"%1\" was renamed to \"%2\" because names beginning with \"%3\" are "
                 "reserved")
                 .arg(old_name, names[c], HIDDEN_PREFIX);
  }
  return notes;
}

}  // namespace

QString FileReader::free_reserved_name(const QString& name, const QStringList& used) {
  QString base = name;
  while (base.startsWith(HIDDEN_PREFIX)) base = base.mid(2);
  QString out = base;
  for (int k = 1; used.contains(out) || out.startsWith(HIDDEN_PREFIX); ++k)
    out = QStringLiteral("%1.%2").arg(base).arg(k);
  return out;
}

ReadOutcome FileReader::sample_query(DbConnection& con, const QString& from_sql, const QString& table_name,
                                     const SampleSpec& spec, bool keep_labels, const QString& source_name,
                                     const QStringList& source_notes) {
  auto& eng = Engine::instance();
  const SamplingTechnique technique = technique_of(spec);
  const qint64 n = spec.sample_size ? std::max<qint64>(0, *spec.sample_size) : 0;
  ReadOutcome out;
  // Rows are staged in source order (a parallel scan; preserve_insertion_order keeps the order), so the
  // staged table's rowid is the source position. That avoids numbering the rows in a single-threaded window.
  // The stage keeps the source's own types and the view over it reads them in canonical types, so a CSV is
  // sniffed once and read in one pass.
  const QString canonical = QStringLiteral("SELECT * FROM (%1)").arg(from_sql);
  QString staged_sql = canonical;
  qint64 first_position = 0;
  TableHandlePtr positions;
  if (technique == SamplingTechnique::TOP) {
    staged_sql = QStringLiteral("%1 LIMIT %2").arg(canonical).arg(n);
  } else if (technique != SamplingTechnique::ALL) {
    const qint64 total = con.query_int(QStringLiteral("SELECT count(*) FROM (%1)").arg(from_sql));
    out.total_rows = total;
    const qint64 take = std::min(n, total);
    if (technique == SamplingTechnique::BOTTOM) {
      first_position = total - take;
      staged_sql = QStringLiteral("%1 LIMIT %2 OFFSET %3").arg(canonical).arg(take).arg(first_position);
    } else {
      const auto pos = random_positions(total, take);
      Column pc(QStringLiteral("p"), DType::INT64);
      pc.reserve(static_cast<qint64>(pos.size()));
      for (qint64 p : pos) pc.append_int(p);
      positions = eng.register_frame(con, *DataFrame::from_columns({pc}));
    }
  }
  TableHandlePtr staged = eng.create_table_as(con, eng.new_table_name(QStringLiteral("stage")), staged_sql);
  QStringList notes = source_notes;
  StagedColumns staged_cols = staged_columns(con, *staged);
  if (!keep_labels) notes << rename_reserved(con, *staged, staged_cols.names);
  // A top sample that filled up may have left rows out: the source's count tells the user how many.
  if (technique == SamplingTechnique::TOP && staged->row_count() >= n) {
    try {
      out.total_rows = con.query_int(QStringLiteral("SELECT count(*) FROM (%1)").arg(from_sql));
    } catch (const Error&) {
      // Without a count the sample is still read; only the total stays unknown.
    }
  }
  // A worksheet table's columns are canonical already (and it keeps its labels).
  const QStringList data_cols = data_columns(con, *staged, staged_cols, !keep_labels);
  QString label_expr = keep_labels ? LABEL_COL : QStringLiteral("(rowid + %1)").arg(first_position);
  if (positions) {
    // Keep the chosen positions, in source order, and stage once more so that rowid numbers the sample.
    // Kept labels stay as they are (text or number); source positions go to a reserved helper column that
    // no data column can be named.
    const QString src_pos = quote_identifier(HIDDEN_PREFIX + QStringLiteral("src_pos"));
    staged =
        eng.create_table_as(con, eng.new_table_name(QStringLiteral("stage")),
                            QStringLiteral("SELECT %1* FROM %2 WHERE rowid IN (SELECT p FROM %3) ORDER BY rowid")
                                .arg(keep_labels ? QString() : QStringLiteral("rowid::BIGINT AS %1, ").arg(src_pos),
                                     staged->quoted_name(), positions->quoted_name()));
    if (!keep_labels) label_expr = src_pos;
  }
  // The staged rows numbered by a view: no second copy of the data.
  const QStringList items = QStringList{QStringLiteral("%1 AS %2").arg(label_expr, LABEL_COL),
                                        QStringLiteral("rowid::BIGINT AS %1").arg(POS_COL)} +
                            data_cols;
  out.table = eng.create_view_as(
      con, table_name, QStringLiteral("SELECT %1 FROM %2").arg(items.join(QStringLiteral(", ")), staged->quoted_name()),
      staged);
  if (technique == SamplingTechnique::ALL) out.total_rows = out.table->row_count();
  if (!notes.isEmpty()) {
    QString text = notes.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (source_name.isEmpty())
      text[0] = text[0].toUpper();
    else
      text = source_name + QStringLiteral(": ") + text;
    out.warning = text;
  }
  if (technique != SamplingTechnique::ALL && n == 0) {
    const QString zero = QStringLiteral("Sample size is 0: no rows were read");
    out.warning = out.warning.isEmpty() ? zero : out.warning + QLatin1Char(' ') + zero;
  }
  return out;
}

namespace {

// The longest line (a row with its fields) a delimited file may hold; files with lines beyond the engine's
// default are read again with this limit.
constexpr qint64 MAX_LINE_MB = 64;
constexpr qint64 MAX_LINE_BYTES = MAX_LINE_MB * 1024 * 1024;
constexpr qint64 ENGINE_LINE_BYTES = 2000000;  // the engine's default line limit

// A column name the sniffer made up for a field without a header.
bool generated_name(const QString& name, int index) {
  static const QRegularExpression re(QStringLiteral("^column0*(\\d+)$"));
  const auto m = re.match(name);
  return m.hasMatch() && m.captured(1).toInt() == index;
}

QString rows_text(qint64 n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

QString quoted_list(const QStringList& names) {
  QStringList q;
  for (const auto& n : names) q << QLatin1Char('"') + n + QLatin1Char('"');
  return q.join(QStringLiteral(", "));
}

// The header's fields as the file writes them (after `skip` lines), split with the sniffed dialect.
QStringList raw_header(const QString& path, const CsvSniff& s, bool latin1) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (qint64 i = 0; i < s.skip; ++i) f.readLine();
  const QByteArray delim = s.delim.toUtf8();
  const char quote = s.quote.isEmpty() ? '\0' : s.quote.at(0).toLatin1();
  const char escape = s.escape.isEmpty() ? quote : s.escape.at(0).toLatin1();
  QList<QByteArray> fields{QByteArray()};
  bool quoted = false;
  char c = 0;
  while (f.getChar(&c)) {
    if (quoted) {
      if (c == escape && escape != quote) {
        char next = 0;
        if (f.getChar(&next)) fields.last() += next;
      } else if (c == quote) {
        char next = 0;
        if (f.peek(&next, 1) == 1 && next == quote) {
          f.getChar(&next);
          fields.last() += quote;
        } else {
          quoted = false;
        }
      } else {
        fields.last() += c;
      }
    } else if (c == quote && quote != '\0') {
      quoted = true;
    } else if (c == '\n' || c == '\r') {
      break;
    } else {
      fields.last() += c;
      if (!delim.isEmpty() && fields.last().endsWith(delim)) {
        fields.last().chop(delim.size());
        fields << QByteArray();
      }
    }
  }
  QStringList out;
  for (const QByteArray& b : fields) out << (latin1 ? QString::fromLatin1(b) : QString::fromUtf8(b));
  return out;
}

// Sentences naming the header fields the engine named itself: repeated names and empty ones.
QStringList renamed_header_notes(const QStringList& raw, const QStringList& names, int header_fields) {
  QStringList notes;
  QList<int> empty;
  QStringList repeated;  // in the order of their first repetition
  QHash<QString, QList<int>> repeats;
  for (int c = 0; c < header_fields && c < raw.size() && c < names.size(); ++c) {
    if (raw[c] == names[c]) continue;
    if (raw[c].isEmpty()) {
      empty << c;
    } else if (raw.mid(0, c).contains(raw[c])) {
      if (!repeats.contains(raw[c])) repeated << raw[c];
      repeats[raw[c]] << c;
    }
  }
  for (const QString& name : repeated) {
    QStringList parts;
    for (int c : repeats[name])
      parts << (parts.isEmpty() ? QStringLiteral("column %1 was named \"%2\"") : QStringLiteral("column %1 \"%2\""))
                   .arg(c + 1)
                   .arg(names[c]);
    notes << QStringLiteral("the header names \"%1\" more than once: %2").arg(name, parts.join(QStringLiteral(", ")));
  }
  if (!empty.isEmpty()) {
    QStringList numbers, new_names;
    for (int c : empty) {
      numbers << QString::number(c + 1);
      new_names << names[c];
    }
    notes << (empty.size() == 1 ? QStringLiteral("column %1 has no name in the header and was named %2")
                                : QStringLiteral("columns %1 have no name in the header and were named %2"))
                 .arg(numbers.join(QStringLiteral(", ")), quoted_list(new_names));
  }
  return notes;
}

// Rows with more or fewer fields than the header, counted by a scan that only splits fields.
struct RaggedRows {
  qint64 short_rows = 0;
  qint64 long_rows = 0;
  int max_fields = 0;
  QList<qint64> short_lines, long_lines;  // the first of them
};

RaggedRows count_ragged_rows(DbConnection& con, const QString& path, const CsvSniff& s, int header_fields,
                             const QString& enc, std::optional<qint64> line_limit) {
  QStringList names, types;
  for (int c = 0; c < header_fields; ++c) {
    names << QStringLiteral("c%1").arg(c);
    types << QStringLiteral("VARCHAR");
  }
  const QString lit = quote_literal(path);
  auto& eng = Engine::instance();
  const QString rejects = eng.new_table_name(QStringLiteral("rejects"));
  const QString scans = eng.new_table_name(QStringLiteral("reject_scans"));
  RaggedRows out;
  auto drop = [&] {
    for (const QString& t : {rejects, scans}) {
      try {
        con.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote_identifier(t)));
      } catch (const Error&) {
      }
    }
  };
  try {
    con.query_int(QStringLiteral("SELECT count(*) FROM read_csv(%1, %2, %3%4, null_padding = false, "
                                 "ignore_errors = true, store_rejects = true, rejects_table = %5, rejects_scan = %6)")
                      .arg(lit, dialect_options(s, s.header), columns_option(names, types), enc, quote_literal(rejects),
                           quote_literal(scans)));
    const QString limit = line_limit ? QStringLiteral(" AND line <= %1").arg(*line_limit) : QString();
    QueryResult r = con.query(
        QStringLiteral("SELECT count(DISTINCT line) FILTER (WHERE error_type::VARCHAR = 'MISSING COLUMNS'), "
                       "count(DISTINCT line) FILTER (WHERE error_type::VARCHAR = 'TOO MANY COLUMNS'), "
                       "coalesce(max(column_idx) FILTER (WHERE error_type::VARCHAR = 'TOO MANY COLUMNS'), 0)::BIGINT "
                       "FROM %1 WHERE error_type::VARCHAR IN ('MISSING COLUMNS', 'TOO MANY COLUMNS')%2")
            .arg(quote_identifier(rejects), limit));
    auto f = result_to_frame(r);
    out.short_rows = f->iat(0, 0).toLongLong();
    out.long_rows = f->iat(0, 1).toLongLong();
    out.max_fields = static_cast<int>(f->iat(0, 2).toLongLong());
    if (out.short_rows > 0 || out.long_rows > 0) {
      QueryResult at = con.query(
          QStringLiteral("SELECT error_type::VARCHAR = 'TOO MANY COLUMNS', p FROM (SELECT DISTINCT error_type, "
                         "line_byte_position::BIGINT AS p, row_number() OVER (PARTITION BY error_type ORDER BY "
                         "line_byte_position) AS k FROM (SELECT DISTINCT error_type, line_byte_position FROM %1 "
                         "WHERE error_type::VARCHAR IN ('MISSING COLUMNS', 'TOO MANY COLUMNS')%2)) WHERE k <= 10")
              .arg(quote_identifier(rejects), limit));
      auto g = result_to_frame(at);
      QList<qint64> short_at, long_at;
      for (qint64 i = 0; i < g->row_count(); ++i)
        (g->iat(i, 0).toBool() ? long_at : short_at) << g->iat(i, 1).toLongLong();
      out.short_lines = lines_at(path, short_at);
      out.long_lines = lines_at(path, long_at);
    }
  } catch (...) {
    drop();
    throw;
  }
  drop();
  return out;
}

// Sentences about columns whose numbers were read in another way: "the column "a" holds ..." / "the columns
// "a", "b" hold ...".
QString columns_note(const QStringList& names, const QString& one, const QString& many) {
  return (names.size() == 1 ? QStringLiteral("the column ") : QStringLiteral("the columns ")) + quoted_list(names) +
         QLatin1Char(' ') + (names.size() == 1 ? one : many);
}

// How the number-like columns are read, and why when not as the sniffer typed them.
struct NumberPlan {
  QStringList types;          // read_csv type of every column
  QList<bool> decimal_comma;  // read as text and converted from decimal-comma notation
  QStringList too_big, decimal_comma_names, kept_text;

  QStringList notes() const {
    QStringList out;
    if (!too_big.isEmpty())
      out << columns_note(too_big,
                          QStringLiteral("holds whole numbers beyond the 64-bit range and was kept as text so that "
                                         "every value stays exact"),
                          QStringLiteral("hold whole numbers beyond the 64-bit range and were kept as text so that "
                                         "every value stays exact"));
    if (!decimal_comma_names.isEmpty())
      out << columns_note(decimal_comma_names, QStringLiteral("was read as numbers written with a decimal comma"),
                          QStringLiteral("were read as numbers written with a decimal comma"));
    if (!kept_text.isEmpty())
      out << columns_note(kept_text,
                          QStringLiteral("holds numbers in the first rows and text further on and was kept as text"),
                          QStringLiteral("hold numbers in the first rows and text further on and were kept as text"));
    return out;
  }
  void to_text(int c, const QString& name, QStringList& reason) {
    types[c] = QStringLiteral("VARCHAR");
    if (decimal_comma[c]) {
      decimal_comma[c] = false;
      decimal_comma_names.removeAll(name);
    }
    if (!reason.contains(name)) reason << name;
  }
};

const QString WHOLE_NUMBER = QStringLiteral("[+-]?[0-9]+");
const QString DECIMAL_COMMA_NUMBER = QStringLiteral("[+-]?([0-9]+|[0-9]{1,3}(\\.[0-9]{3})+)(,[0-9]+)?");

// A decimal-comma column's value as a number; any other text stops the read (the column then stays text).
QString decimal_comma_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL WHEN regexp_full_match(trim(%1), '%2') "
             "THEN CAST(replace(replace(trim(%1), '.', ''), ',', '.') AS DOUBLE) "
             "ELSE error('decimal comma column %3') END")
      .arg(quoted, DECIMAL_COMMA_NUMBER)
      .arg(index);
}

// From this many number columns, their checks are one expression over a list of them (integers), or read the
// columns as rows (floats, with at most WIDE_CHECK_VALUES values): thousands of expressions take the engine
// seconds to plan.
constexpr int WIDE_CHECK_COLUMNS = 64;
constexpr qint64 WIDE_CHECK_VALUES = 16000000;

// An integer column's value: read as text, so that a fraction or other text beyond the sniffed rows stops the
// read (the engine's own integer read would round "2.5" to 3) and the column is read again in a looser type.
// One cast per value: coalesce evaluates the error only where the cast gave nothing.
QString whole_number_expr(const QString& quoted, int index) {
  return QStringLiteral(
             "CASE WHEN %1 IS NULL THEN NULL ELSE coalesce(TRY_CAST(CASE WHEN NOT (contains(%1, '.') OR "
             "contains(%1, 'e') OR contains(%1, 'E')) THEN %1 END AS BIGINT), error('integer column %2: ' || %1)) END")
      .arg(quoted)
      .arg(index);
}

// The same check for many integer columns read as text (`values`, a list of them; `indexes`, their column
// indexes) as one condition on each row: true, or an error naming the row's first column that is no integer.
QString whole_numbers_check(const QString& values, const QString& indexes) {
  const QString first_bad =
      QStringLiteral(
          "list_position(list_transform([%1], x -> x IS NOT NULL AND (contains(x, '.') OR contains(x, 'e') OR "
          "contains(x, 'E') OR TRY_CAST(x AS BIGINT) IS NULL)), true)")
          .arg(values);
  return QStringLiteral(
             "CASE WHEN coalesce(%1, 0) = 0 THEN true "
             "ELSE error('integer column ' || ([%2])[%1] || ': ' || ([%3])[%1]) END")
      .arg(first_bad, indexes, values);
}

// Reads the first rows as text to decide how number columns are read: in a semicolon-separated file, text
// columns of decimal-comma numbers become numbers (`text_columns`); DOUBLE columns (`doubles`, indexes) that
// hold only whole numbers are integers, or text when one goes beyond 64 bits. Returns whether a type changed.
bool check_numbers(DbConnection& con, const QString& lit, const CsvSniff& s, const QString& enc, NumberPlan& plan,
                   const QList<int>& doubles, bool text_columns) {
  QList<int> candidates;
  QStringList aggs;
  for (int c = 0; c < s.types.size(); ++c) {
    const QString q = quote_identifier(s.names[c]);
    if (doubles.contains(c)) {
      aggs << QStringLiteral("count(%1)").arg(q)
           << QStringLiteral("count_if(regexp_full_match(trim(%1), '%2'))").arg(q, WHOLE_NUMBER)
           << QStringLiteral(
                  "count_if(regexp_full_match(trim(%1), '%2') AND "
                  "TRY_CAST(trim(%1) AS BIGINT) IS NOT NULL)")
                  .arg(q, WHOLE_NUMBER);
    } else if (text_columns && s.types[c] == QLatin1String("VARCHAR")) {
      aggs << QStringLiteral("count(%1)").arg(q)
           << QStringLiteral("count_if(regexp_full_match(trim(%1), '%2'))").arg(q, DECIMAL_COMMA_NUMBER)
           << QStringLiteral("count_if(contains(%1, ','))").arg(q);
    } else {
      continue;
    }
    candidates << c;
  }
  if (candidates.isEmpty()) return false;
  QStringList text_types;
  for (int c = 0; c < s.names.size(); ++c) text_types << QStringLiteral("VARCHAR");
  QueryResult r = con.query(
      QStringLiteral("SELECT %1 FROM (SELECT * FROM read_csv(%2, %3, %4%5, null_padding = true, ignore_errors = true) "
                     "LIMIT %6)")
          .arg(aggs.join(QStringLiteral(", ")), lit, dialect_options(s, s.header), columns_option(s.names, text_types),
               enc)
          .arg(SNIFF_ROWS));
  auto f = result_to_frame(r);
  bool changed = false;
  for (int i = 0; i < candidates.size(); ++i) {
    const int c = candidates[i];
    auto at = [&](int k) { return f->iat(0, i * 3 + k).toLongLong(); };
    const qint64 n = at(0);
    if (n == 0) continue;
    if (doubles.contains(c)) {
      if (at(1) != n) continue;  // floating point: read as DOUBLE
      changed = true;
      if (at(2) == n) {
        plan.types[c] = QStringLiteral("BIGINT");
      } else {
        plan.types[c] = QStringLiteral("VARCHAR");
        plan.too_big << s.names[c];
      }
    } else if (at(1) == n && at(2) > 0) {
      changed = true;
      plan.decimal_comma[c] = true;
      plan.decimal_comma_names << s.names[c];
    }
  }
  return changed;
}

// The sniffed DOUBLE columns (indexes) that may have been whole numbers in the file: every value whole, or one
// beyond the range a double holds exactly. One scan of the loaded columns, which spares most files a second
// read of their first rows as text.
QList<int> whole_number_doubles(DbConnection& con, const TableHandle& table, const CsvSniff& s, const NumberPlan& plan,
                                const QStringList& names) {
  QList<int> doubles, unsure;
  QStringList quoted;
  for (int c = 0; c < plan.types.size() && c < s.types.size(); ++c) {
    if (plan.types[c] != QLatin1String("DOUBLE") || s.types[c] != QLatin1String("DOUBLE") || plan.decimal_comma[c])
      continue;
    if (table.column_index(names[c]) < 0) {
      unsure << c;
      continue;
    }
    quoted << quote_identifier(names[c]);
    doubles << c;
  }
  if (doubles.isEmpty()) return unsure;
  // Per column: values, values with a fraction (or NaN), values beyond 2^53.
  auto counts = [](const QString& v) {
    return QStringLiteral("count(%1), count_if(%1 <> trunc(%1) OR isnan(%1)), count_if(abs(%1) >= 9007199254740992)")
        .arg(v);
  };
  QList<qint64> found;  // three counts per column
  if (doubles.size() >= WIDE_CHECK_COLUMNS && table.row_count() * doubles.size() <= WIDE_CHECK_VALUES) {
    // Thousands of aggregates take the engine seconds to plan: the columns as rows of one list take three.
    QueryResult r = con.query(QStringLiteral("SELECT k, %1 FROM (SELECT unnest(range(%2)) AS k, unnest([%3]) AS v "
                                             "FROM %4) GROUP BY k")
                                  .arg(counts(QStringLiteral("v")))
                                  .arg(doubles.size())
                                  .arg(quoted.join(QStringLiteral(", ")), table.quoted_name()));
    auto f = result_to_frame(r);
    found = QList<qint64>(doubles.size() * 3, 0);
    for (qint64 i = 0; i < f->row_count(); ++i) {
      const qint64 k = f->iat(i, 0).toLongLong();
      for (int j = 0; j < 3; ++j) found[static_cast<int>(k) * 3 + j] = f->iat(i, j + 1).toLongLong();
    }
  } else {
    QStringList aggs;
    for (const QString& q : quoted) aggs << counts(q);
    QueryResult r =
        con.query(QStringLiteral("SELECT %1 FROM %2").arg(aggs.join(QStringLiteral(", ")), table.quoted_name()));
    auto f = result_to_frame(r);
    for (int i = 0; i < f->column_count(); ++i) found << f->iat(0, i).toLongLong();
  }
  for (int i = 0; i < doubles.size(); ++i) {
    auto at = [&](int k) { return found.value(i * 3 + k); };
    if ((at(0) > 0 && at(1) == 0) || at(2) > 0) unsure << doubles[i];
  }
  return unsure;
}

// A CSV or TSV file read whole: the sniffed dialect in one typed pass. Only files that need it pay more:
// ragged rows (short rows padded with nulls, extra fields in added columns) and typed columns that meet
// other values beyond the sniffed rows are read again.
ReadOutcome read_delimited(DbConnection& con, const QString& path, const QString& read_path, bool tsv,
                           const QString& encoding, bool long_lines, QStringList input_notes, const QString& table_name,
                           const SampleSpec& spec) {
  const QString file_name = QFileInfo(path).fileName();
  QString enc = QStringLiteral(", encoding = %1").arg(quote_literal(encoding));
  if (long_lines)
    enc += QStringLiteral(", max_line_size = %1, buffer_size = %2").arg(MAX_LINE_BYTES).arg(2 * MAX_LINE_BYTES);
  CsvDialect dialect(con, read_path, enc, tsv);
  CsvSniff& s = dialect.sniff;
  QString lit = quote_literal(dialect.read_path());
  // Fields of the header: the sniffer names fields beyond it (and empty header fields) itself.
  int header_fields = static_cast<int>(s.names.size());
  if (s.header)
    while (header_fields > 0 && generated_name(s.names[header_fields - 1], header_fields - 1)) --header_fields;
  if (header_fields == 0) header_fields = static_cast<int>(s.names.size());
  if (s.header)
    input_notes << renamed_header_notes(raw_header(dialect.read_path(), s, encoding == QLatin1String("latin-1")),
                                        s.names, header_fields);

  NumberPlan plan;
  plan.types = s.types;
  plan.decimal_comma = QList<bool>(s.types.size(), false);
  check_numbers(con, lit, s, enc, plan, {}, s.delim == QLatin1String(";"));
  bool doubles_checked = false;
  bool quoting_repaired = false;
  QStringList names = s.names;
  QStringList ragged_notes;
  bool ragged = false;
  // Counts the ragged rows and adds a column for every field beyond the header.
  auto read_ragged = [&] {
    ragged = true;
    std::optional<qint64> line_limit;
    if (technique_of(spec) == SamplingTechnique::TOP)
      line_limit = std::max<qint64>(0, *spec.sample_size) + s.skip + (s.header ? 1 : 0);
    const RaggedRows rows = count_ragged_rows(con, dialect.read_path(), s, header_fields, enc, line_limit);
    const int width = std::max<int>(static_cast<int>(names.size()), rows.max_fields);
    QStringList added;
    for (int c = 0; c < width; ++c) {
      if (c >= names.size()) {
        names << QString();
        plan.types << QStringLiteral("VARCHAR");
        plan.decimal_comma << false;
      }
      if (s.header && c >= header_fields) {
        QString name = QStringLiteral("Unnamed: %1").arg(c);
        for (int k = 1; names.contains(name); ++k) name = QStringLiteral("Unnamed: %1.%2").arg(c).arg(k);
        names[c] = name;
        added << name;
      } else if (names[c].isEmpty()) {
        names[c] = QStringLiteral("column%1").arg(c);
        added << names[c];
      }
    }
    if (rows.short_rows == 0 && rows.long_rows == 0) return;
    QStringList parts;
    const QString than = s.header ? QStringLiteral("the header") : QStringLiteral("the other rows");
    if (rows.short_rows > 0)
      parts << QStringLiteral("%1 had fewer fields than %2 and %3 padded with empty values: %4")
                   .arg(rows_text(rows.short_rows), than,
                        rows.short_rows == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                        lines_text(rows.short_lines, rows.short_rows));
    if (rows.long_rows > 0)
      parts << QStringLiteral("%1 had more fields, kept in the added %2 %3: %4")
                   .arg(rows_text(rows.long_rows),
                        added.size() == 1 ? QStringLiteral("column") : QStringLiteral("columns"), quoted_list(added),
                        lines_text(rows.long_lines, rows.long_rows));
    ragged_notes << parts.join(QStringLiteral("; "));
  };
  // The sniffer (which allows short rows) found more fields than the header holds.
  if (header_fields < s.names.size()) read_ragged();

  static const QRegularExpression structural(QStringLiteral("Expected Number of Columns: \\d+ Found: \\d+"));
  static const QRegularExpression conversion(
      QStringLiteral("converting column \"(.*)\"\\. Could not convert string \"(.*)\" to '(\\w+)'"));
  static const QRegularExpression decimal_comma_failed(QStringLiteral("^[A-Za-z ]*Error: decimal comma column (\\d+)"));
  static const QRegularExpression whole_number_failed(QStringLiteral("^[A-Za-z ]*Error: integer column (\\d+): (.*)$"),
                                                      QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression whole(QStringLiteral("^%1$").arg(WHOLE_NUMBER));
  static const QRegularExpression decimal_comma_value(QStringLiteral("^%1$").arg(DECIMAL_COMMA_NUMBER));
  const bool decimal_comma_file = s.delim == QLatin1String(";");
  // Every retry reads one column more loosely (or the rows as ragged), so the loop ends.
  const int max_attempts = 3 * static_cast<int>(names.size()) + 8;
  for (int attempt = 0;; ++attempt) {
    QStringList items;
    QStringList read_types = plan.types;
    bool converted = false;
    // Many integer columns are checked by one expression over a list of them: one per column takes the
    // engine seconds to plan. A top sample keeps the checks per column, so that its count reads no value.
    QList<int> integers;
    for (int c = 0; c < names.size(); ++c)
      if (!plan.decimal_comma[c] && plan.types[c] == QLatin1String("BIGINT")) integers << c;
    const bool one_check = integers.size() >= WIDE_CHECK_COLUMNS && technique_of(spec) != SamplingTechnique::TOP;
    for (int c = 0; c < names.size(); ++c) {
      const QString q = quote_identifier(names[c]);
      if (plan.decimal_comma[c]) {
        items << QStringLiteral("%1 AS %2").arg(decimal_comma_expr(q, c), q);
        converted = true;
      } else if (plan.types[c] == QLatin1String("BIGINT")) {
        read_types[c] = QStringLiteral("VARCHAR");
        items << (one_check ? QStringLiteral("TRY_CAST(%1 AS BIGINT) AS %1").arg(q)
                            : QStringLiteral("%1 AS %2").arg(whole_number_expr(q, c), q));
        converted = true;
      } else {
        items << q;
      }
    }
    QString from = QStringLiteral("SELECT %1 FROM read_csv(%2, %3, %4%5, null_padding = %6)")
                       .arg(converted ? items.join(QStringLiteral(", ")) : QStringLiteral("*"), lit,
                            dialect_options(s, s.header), columns_option(names, read_types), enc,
                            ragged ? QStringLiteral("true, parallel = false") : QStringLiteral("false"));
    if (one_check) {
      QStringList values, indexes;
      for (int c : integers) {
        values << quote_identifier(names[c]);
        indexes << QString::number(c);
      }
      from += QStringLiteral(" WHERE %1")
                  .arg(whole_numbers_check(values.join(QStringLiteral(", ")), indexes.join(QStringLiteral(", "))));
    }
    try {
      ReadOutcome out = FileReader::sample_query(con, from, table_name, spec, false, file_name,
                                                 input_notes + dialect.notes() + ragged_notes + plan.notes());
      if (!doubles_checked) {
        doubles_checked = true;
        const QList<int> unsure = whole_number_doubles(con, *out.table, s, plan, names);
        if (!unsure.isEmpty() && check_numbers(con, lit, s, enc, plan, unsure, false)) continue;
      }
      return out;
    } catch (const Error& e) {
      if (attempt >= max_attempts) throw;
      const QString m = e.message();
      // A row beyond the sniffed ones breaks the quoting: such rows are rewritten and the file read again.
      if (!quoting_repaired && m.contains(QLatin1String("unterminated quote"), Qt::CaseInsensitive)) {
        quoting_repaired = true;
        if (dialect.repair_quoting()) {
          lit = quote_literal(dialect.read_path());
          continue;
        }
      }
      if (!ragged && structural.match(m).hasMatch()) {
        read_ragged();
        continue;
      }
      const auto dm = decimal_comma_failed.match(m);
      if (dm.hasMatch()) {
        const int c = dm.captured(1).toInt();
        if (c < 0 || c >= names.size() || !plan.decimal_comma[c]) throw;
        plan.to_text(c, names[c], plan.kept_text);
        continue;
      }
      // A typed number column meets another value beyond the sniffed rows: a whole number beyond 64 bits
      // keeps the column as text, a decimal comma (semicolon files) or another number makes it floating
      // point, any other text keeps it as text.
      const auto cm = conversion.match(m);
      const auto wm = whole_number_failed.match(m);
      int c = cm.hasMatch() ? static_cast<int>(names.indexOf(cm.captured(1))) : -1;
      QString value = cm.captured(2).trimmed();
      if (wm.hasMatch()) {
        c = wm.captured(1).toInt();
        value = wm.captured(2).trimmed();
        if (c >= names.size() || plan.types[c] != QLatin1String("BIGINT")) throw;
      }
      if (c < 0) throw;
      if (plan.types[c] == QLatin1String("BIGINT")) {
        bool is_number = false;
        value.toDouble(&is_number);
        if (whole.match(value).hasMatch()) {
          plan.to_text(c, names[c], plan.too_big);
        } else if (decimal_comma_file && decimal_comma_value.match(value).hasMatch()) {
          plan.types[c] = QStringLiteral("VARCHAR");
          plan.decimal_comma[c] = true;
          plan.decimal_comma_names << names[c];
        } else if (is_number) {
          plan.types[c] = QStringLiteral("DOUBLE");
        } else {
          plan.to_text(c, names[c], plan.kept_text);
        }
      } else if (plan.types[c] == QLatin1String("DOUBLE")) {
        plan.to_text(c, names[c], plan.kept_text);
      } else {
        throw;
      }
    }
  }
}

bool is_line_size_error(const QString& engine_message) {
  return engine_message.contains(QLatin1String("Maximum line size"), Qt::CaseInsensitive);
}

bool looks_binary(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return f.read(64 * 1024).contains('\0');
}

}  // namespace

QString FileReader::plain_reason(Kind kind, const QString& engine_message, qint64 file_size) {
  const QString m = engine_message;
  const QString lower = m.toLower();
  if (kind == Kind::PARQUET &&
      (lower.contains(QLatin1String("magic bytes")) || lower.contains(QLatin1String("not a parquet file")) ||
       lower.contains(QLatin1String("too small to be a parquet file"))))
    return QStringLiteral("not a Parquet file");
  if (lower.contains(QLatin1String("not utf-8 encoded")) || lower.contains(QLatin1String("not latin-1 encoded")) ||
      lower.contains(QLatin1String("invalid unicode")))
    return QStringLiteral("not a text file");
  if (kind == Kind::JSON && lower.contains(QLatin1String("malformed json"))) {
    if (lower.contains(QLatin1String("unexpected end of data")))
      return QStringLiteral("the JSON ends early at byte %1").arg(file_size);
    static const QRegularExpression json_re(QStringLiteral("at byte (\\d+) in record/value (\\d+): ([^\\n]*)"));
    const auto jm = json_re.match(m);
    if (jm.hasMatch())
      return QStringLiteral("the JSON is not valid (record %1, byte %2: %3)")
          .arg(jm.captured(2), jm.captured(1),
               jm.captured(3).trimmed().chopped(jm.captured(3).trimmed().endsWith(QLatin1Char('.')) ? 1 : 0));
    return QStringLiteral("the JSON is not valid");
  }
  // The engine's first line without its class, and the CSV line it names.
  QStringList lines = m.split(QLatin1Char('\n'));
  static const QRegularExpression class_re(QStringLiteral("^[A-Za-z ]*Error: "));
  QString first = lines.value(0).trimmed();
  first.remove(class_re);
  static const QRegularExpression csv_line(QStringLiteral("^CSV Error on Line: (\\d+)"));
  const auto cm = csv_line.match(first);
  if (cm.hasMatch()) {
    QString reason;
    for (int i = 1; i < lines.size() && reason.isEmpty(); ++i) {
      const QString l = lines[i].trimmed();
      if (!l.isEmpty() && !l.startsWith(QLatin1String("Original Line"))) reason = l;
    }
    static const QRegularExpression hint(QStringLiteral("^Possible (fixes|Solution)"));
    if (reason.isEmpty() || hint.match(reason).hasMatch()) reason = QStringLiteral("the line cannot be read");
    return QStringLiteral("line %1: %2").arg(cm.captured(1), csv_reason_in_user_words(reason));
  }
  static const QRegularExpression internal(QStringLiteral("CREATE |SELECT |stage_\\d|__tvx_|rejects_\\d"));
  if (first.isEmpty() || internal.match(first).hasMatch())
    return QStringLiteral("the data engine could not read it (the details say why)");
  if (kind == Kind::CSV || kind == Kind::TSV) {
    const QString plain = csv_reason_in_user_words(first);
    return plain == QLatin1String("the line cannot be read")
               ? QStringLiteral("the file cannot be read as delimited text")
               : plain;
  }
  return first;
}

ReadOutcome FileReader::read(DbConnection& con, const QString& path, const QString& table_name,
                             const SampleSpec& spec) {
  const QFileInfo fi(path);
  if (!fi.exists()) throw Error(QStringLiteral("File not found: %1").arg(path));
  if (!fi.isFile() || !fi.isReadable()) throw Error(QStringLiteral("Cannot read %1: not a readable file").arg(path));
  const Kind kind = kind_of(path);
  if (kind == Kind::UNKNOWN)
    throw NotSupportedError(QStringLiteral("Cannot read %1: unsupported file type '%2'").arg(path, fi.suffix()));
  if (fi.size() == 0) throw Error(QStringLiteral("Cannot read %1: the file is empty").arg(path));
  if (kind == Kind::XLSX) return XlsxReader::read(con, path, table_name, spec);
  const bool delimited = kind == Kind::CSV || kind == Kind::TSV;
  std::optional<TextInput> text;
  if (delimited || kind == Kind::JSON) {
    text.emplace(path, delimited, ENGINE_LINE_BYTES, MAX_LINE_BYTES);
    if (looks_binary(text->read_path()))
      throw InvalidInputError(QStringLiteral("Cannot read %1: not a text file").arg(path));
    // The engine's JSON reader recurses once per level: a deep file would take minutes or overflow its stack.
    if (kind == Kind::JSON && TextInput::json_deeper_than(text->read_path(), TextInput::MAX_JSON_DEPTH))
      throw InvalidInputError(QStringLiteral("Cannot read %1: the JSON is nested deeper than %2 levels")
                                  .arg(path)
                                  .arg(TextInput::MAX_JSON_DEPTH));
  }
  // The engine's own refusal of a long line rebuilds the line first, which takes seconds per megabyte.
  if (delimited && text->too_long_line() > 0)
    throw InvalidInputError(QStringLiteral("Cannot read %1: line %2 is longer than %3 MB")
                                .arg(path)
                                .arg(text->too_long_line())
                                .arg(MAX_LINE_MB));
  const QString read_path = text ? text->read_path() : fi.absoluteFilePath();
  const QStringList input_notes = text ? text->notes() : QStringList();

  const QString lit = quote_literal(read_path);
  bool long_lines = delimited && text->long_line() > 0;
  auto attempt = [&](const QString& encoding) {
    if (delimited)
      return read_delimited(con, path, read_path, kind == Kind::TSV, encoding, long_lines, input_notes, table_name,
                            spec);
    const QString from = kind == Kind::JSON ? QStringLiteral("SELECT * FROM read_json_auto(%1)").arg(lit)
                                            : QStringLiteral("SELECT * FROM read_parquet(%1)").arg(lit);
    ReadOutcome o = sample_query(con, from, table_name, spec, false, fi.fileName(), input_notes);
    if (kind == Kind::PARQUET && !o.total_rows)
      o.total_rows = con.query_int(QStringLiteral("SELECT count(*) FROM read_parquet(%1)").arg(lit));
    return o;
  };
  auto failure = [&](const Error& e) {
    QString engine_text = e.details().isEmpty() ? e.message() : e.message() + QLatin1Char('\n') + e.details();
    if (read_path != fi.absoluteFilePath()) engine_text.replace(read_path, path);
    // The engine quotes the over-long line itself: only its reason is kept.
    if (is_line_size_error(e.message())) {
      const QStringList lines = e.message().split(QLatin1Char('\n'));
      engine_text = lines.value(0);
      for (const QString& l : lines)
        if (l.contains(QLatin1String("Maximum line size"))) engine_text += QLatin1Char('\n') + l.left(200);
    }
    log_manager_glbl().get_logger().warning(QStringLiteral("Reading %1 failed: %2").arg(path, engine_text));
    QString reason = plain_reason(kind, e.message(), fi.size());
    // The engine's line number is the sniffer's guess and the record spans lines: no number is given.
    if (is_line_size_error(e.message())) reason = QStringLiteral("a record is longer than %1 MB").arg(MAX_LINE_MB);
    return std::make_pair(QStringLiteral("Cannot read %1: %2").arg(path, reason), engine_text);
  };
  try {
    try {
      try {
        return attempt(QStringLiteral("utf-8"));
      } catch (const Error& e) {
        // A record of several lines can be longer than any line.
        if (!delimited || long_lines || !is_line_size_error(e.message())) throw;
        long_lines = true;
        return attempt(QStringLiteral("utf-8"));
      }
    } catch (const Error& e) {
      const QString m = e.message().toLower();
      const bool encoding_problem = m.contains(QLatin1String("unicode")) || m.contains(QLatin1String("utf-8")) ||
                                    m.contains(QLatin1String("utf8")) || m.contains(QLatin1String("encoding"));
      if ((kind != Kind::CSV && kind != Kind::TSV) || !encoding_problem) throw;
      return attempt(QStringLiteral("latin-1"));
    }
  } catch (const InvalidInputError& e) {
    const auto [msg, details] = failure(e);
    throw InvalidInputError(msg, details);
  } catch (const Error& e) {
    const auto [msg, details] = failure(e);
    throw Error(msg, details);
  }
}

}  // namespace tavrixcore::engine
