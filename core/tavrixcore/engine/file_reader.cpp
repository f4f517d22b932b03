#include "tavrixcore/engine/file_reader.h"

#include <QDateTime>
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
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan_ahead.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader_delimited.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/json_input.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/text_input.h"
#include "tavrixcore/engine/typed_text.h"
#include "tavrixcore/engine/xlsx_reader.h"

namespace tavrixcore::engine {

using delimited::ENGINE_LINE_BYTES;
using delimited::MAX_LINE_BYTES;
using delimited::MAX_LINE_MB;
using delimited::technique_of;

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

// A staged table's column names and types (as its handle read them) for the renames and select items below.
struct StagedColumns {
  QStringList names;
  std::vector<duckdb_type> types;
  std::vector<bool> exact;  // a DECIMAL of more digits than a double holds
};

StagedColumns staged_columns(const TableHandle& staged) {
  StagedColumns out;
  for (const EngineColumn& c : staged.engine_columns()) {
    out.names << c.name;
    out.types.push_back(c.type);
    const int at = staged.column_index(c.name);
    out.exact.push_back(at >= 0 && !staged.columns()[static_cast<size_t>(at)].decimal.isEmpty());
  }
  return out;
}

// The staged rows' data columns as select items: a source's in the engine's canonical types (refusing the
// reserved names before any of them reaches a worksheet), a worksheet table's as they are.
// Which of `columns` (quoted, of `types`) of `from` hold intervals of months or years, by one aggregate: a month has
// no fixed length, so such an interval is no frame duration.
QList<bool> month_interval_columns(DbConnection& con, const QString& from, const QStringList& columns,
                                   const std::vector<duckdb_type>& types) {
  QList<bool> months(columns.size(), false);
  QList<int> at;
  QStringList checks;
  for (int c = 0; c < columns.size(); ++c) {
    if (types[static_cast<size_t>(c)] != DUCKDB_TYPE_INTERVAL) continue;
    at << c;
    checks << QStringLiteral("coalesce(bool_or(datepart('year', %1) <> 0 OR datepart('month', %1) <> 0), false)")
                  .arg(columns[c]);
  }
  if (at.isEmpty()) return months;
  QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2").arg(checks.join(QStringLiteral(", ")), from));
  auto f = result_to_frame(r);
  for (int i = 0; i < at.size(); ++i) months[at[i]] = f->iat(0, i).toBool();
  return months;
}

// Dates and times beyond what a frame holds are kept as their text (`as_text`, their names): read as times
// they would stop every read of the table. Intervals of months are kept as their text too (`months_as_text`).
// `origins` takes the engine types of the source's columns read as text (bytes, nested values, UUIDs), by name.
QStringList data_columns(DbConnection& con, const TableHandle& staged, const StagedColumns& cols, bool from_source,
                         QStringList* as_text, QStringList* months_as_text = nullptr,
                         QHash<QString, QString>* origins = nullptr) {
  QStringList names;
  std::vector<duckdb_type> types;
  std::vector<bool> exact;
  for (int c = 0; c < cols.names.size(); ++c) {
    const QString& name = cols.names[c];
    if (from_source && name.startsWith(HIDDEN_PREFIX))
      throw InvalidInputError(QStringLiteral("Column names beginning with __tvx_ are reserved"));
    if (name == LABEL_COL || name == POS_COL) continue;
    names << name;
    types.push_back(cols.types[static_cast<size_t>(c)]);
    exact.push_back(cols.exact[static_cast<size_t>(c)]);
  }
  if (from_source && names.isEmpty()) throw InvalidInputError(QStringLiteral("The data has no columns"));
  const QString rowid_name = Engine::free_rowid(con, staged.name(), cols.names);
  QStringList quoted;
  for (const QString& n : names) quoted << quote_identifier(n);
  QList<bool> text = FileReader::far_time_columns(con, staged.quoted_name(), quoted, types);
  for (int c = 0; c < names.size(); ++c)
    if (text[c] && as_text) *as_text << names[c];
  if (from_source) {
    const QList<bool> months = month_interval_columns(con, staged.quoted_name(), quoted, types);
    for (int c = 0; c < names.size(); ++c) {
      if (!months[c]) continue;
      text[c] = true;
      if (months_as_text) *months_as_text << names[c];
    }
  }
  QStringList parts;
  QHash<QString, QString> kept;  // staged name: the column's name
  for (int c = 0; c < names.size(); ++c) {
    const QString q = quote_identifier(names[c]);
    const QString src = names[c] == rowid_name ? quote_identifier(Engine::ROWID_ALIAS) : q;
    if (origins && from_source && !text[c] && keeps_origin(types[static_cast<size_t>(c)]))
      kept.insert(names[c] == rowid_name ? Engine::ROWID_ALIAS : names[c], names[c]);
    const QString expr = text[c] ? QStringLiteral("CAST(%1 AS VARCHAR)").arg(src)
                         : from_source
                             ? canonical_expr(src, types[static_cast<size_t>(c)], exact[static_cast<size_t>(c)])
                             : src;
    parts << QStringLiteral("%1 AS %2").arg(expr, q);
  }
  const QHash<QString, QString> types_of = engine_type_names(con, staged.quoted_name(), kept.keys());
  for (auto it = types_of.cbegin(); it != types_of.cend(); ++it) origins->insert(kept.value(it.key()), it.value());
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

// The read's warning: its notes as one sentence (after the source's name), and a word on an empty sample.
QString read_warning(const QStringList& notes, const QString& source_name, bool empty_sample) {
  QString warning;
  if (!notes.isEmpty()) {
    QString text = notes.join(QStringLiteral("; ")) + QLatin1Char('.');
    // A value of several lines quoted in a note is shown on one line, its line ends written as \r and \n.
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    if (source_name.isEmpty())
      text[0] = text[0].toUpper();
    else
      text = source_name + QStringLiteral(": ") + text;
    warning = text;
  }
  if (empty_sample) {
    const QString zero = QStringLiteral("Sample size is 0: no rows were read");
    warning = warning.isEmpty() ? zero : warning + QLatin1Char(' ') + zero;
  }
  return warning;
}

}  // namespace

QList<bool> FileReader::far_time_columns(DbConnection& con, const QString& from, const QStringList& columns,
                                         const std::vector<duckdb_type>& types) {
  QList<bool> far(columns.size(), false);
  QList<int> times;
  QStringList checks;
  for (int c = 0; c < columns.size(); ++c) {
    const QString check = outside_frame_times(columns[c], types[static_cast<size_t>(c)]);
    if (check.isEmpty()) continue;
    times << c;
    checks << QStringLiteral("coalesce(bool_or(%1), false)").arg(check);
  }
  if (times.isEmpty()) return far;
  QueryResult r = con.query(QStringLiteral("SELECT %1 FROM %2").arg(checks.join(QStringLiteral(", ")), from));
  auto f = result_to_frame(r);
  for (int i = 0; i < times.size(); ++i) far[times[i]] = f->iat(0, i).toBool();
  return far;
}

QString FileReader::quoted_list(const QStringList& names) {
  QStringList q;
  for (const auto& n : names) q << QLatin1Char('"') + n + QLatin1Char('"');
  return q.join(QStringLiteral(", "));
}

QString FileReader::columns_note(const QStringList& names, const QString& one, const QString& many) {
  return (names.size() == 1 ? QStringLiteral("the column ") : QStringLiteral("the columns ")) + quoted_list(names) +
         QLatin1Char(' ') + (names.size() == 1 ? one : many);
}

QString FileReader::times_as_text_note(const QStringList& names) {
  const QString range = frame_times_range();
  return columns_note(
      names,
      QStringLiteral("holds dates outside the range a datetime column holds (%1) and was kept as text").arg(range),
      QStringLiteral("hold dates outside the range a datetime column holds (%1) and were kept as text").arg(range));
}

QString FileReader::long_digits_note(const QStringList& names) {
  return columns_note(
      names,
      QStringLiteral("holds numbers of more digits than a float keeps that no exact decimal of up to 38 "
                     "digits holds, and was kept as text so that every digit stays"),
      QStringLiteral("hold numbers of more digits than a float keeps that no exact decimal of up to 38 "
                     "digits holds, and were kept as text so that every digit stays"));
}

QString FileReader::free_reserved_name(const QString& name, const QStringList& used) {
  QString base = name;
  while (base.startsWith(HIDDEN_PREFIX)) base = base.mid(2);
  QString out = base;
  for (int k = 1; used.contains(out) || out.startsWith(HIDDEN_PREFIX); ++k)
    out = QStringLiteral("%1.%2").arg(base).arg(k);
  return out;
}

QString FileReader::unique_name(const QString& name, const QStringList& used) {
  QString unique = name;
  for (int i = 1; used.contains(unique, Qt::CaseInsensitive); ++i) unique = QStringLiteral("%1.%2").arg(name).arg(i);
  return unique;
}

QString FileReader::repeated_names_note(const QStringList& raw, const QStringList& names) {
  QStringList repeated;  // in the order of their first repetition
  QHash<QString, QStringList> parts;
  for (int c = 0; c < raw.size() && c < names.size(); ++c) {
    if (raw[c] == names[c] || raw[c].isEmpty() || !raw.mid(0, c).contains(raw[c], Qt::CaseInsensitive)) continue;
    const QString key = raw[c].toLower();
    if (!parts.contains(key)) repeated << raw[c];
    parts[key] << QStringLiteral("column %1 is \"%2\"").arg(c + 1).arg(names[c]);
  }
  QStringList notes;
  for (const QString& name : repeated)
    notes << QStringLiteral("the query names \"%1\" more than once: %2")
                 .arg(name, parts[name.toLower()].join(QStringLiteral(", ")));
  return notes.join(QStringLiteral("; "));
}

ReadOutcome FileReader::sample_query(DbConnection& con, const QString& from_sql, const QString& table_name,
                                     const SampleSpec& spec, bool keep_labels, const QString& source_name,
                                     const QStringList& source_notes, std::optional<qint64> source_rows) {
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
  // The source's row count: the caller's where it knows it, otherwise one count of the source.
  const auto source_count = [&] {
    return source_rows ? *source_rows : con.query_int(QStringLiteral("SELECT count(*) FROM (%1)").arg(from_sql));
  };
  if (technique == SamplingTechnique::TOP) {
    staged_sql = QStringLiteral("%1 LIMIT %2").arg(canonical).arg(n);
  } else if (technique != SamplingTechnique::ALL) {
    const qint64 total = source_count();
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
  // The scans before the read free their buffers into the allocator's arenas, which keep them (the engine raises
  // the threshold at which an arena gives memory back): given back before the read, they do not add to its peak.
  Engine::give_back_free_memory();
  TableHandlePtr staged = eng.create_table_as(con, eng.new_table_name(QStringLiteral("stage")), staged_sql);
  QStringList notes = source_notes;
  StagedColumns staged_cols = staged_columns(*staged);
  if (!keep_labels) notes << rename_reserved(con, *staged, staged_cols.names);
  // A top sample that filled up may have left rows out: the source's count tells the user how many.
  if (technique == SamplingTechnique::TOP && staged->row_count() >= n) {
    try {
      out.total_rows = source_count();
    } catch (const Error&) {
      // Without a count the sample is still read; only the total stays unknown.
    }
  }
  // A worksheet table's columns are canonical already (and it keeps its labels).
  QStringList months_as_text;
  QHash<QString, QString> origins;
  const QStringList data_cols =
      data_columns(con, *staged, staged_cols, !keep_labels, &out.times_as_text, &months_as_text, &origins);
  if (!out.times_as_text.isEmpty()) notes << FileReader::times_as_text_note(out.times_as_text);
  if (!months_as_text.isEmpty())
    notes << FileReader::columns_note(
        months_as_text,
        QStringLiteral("holds intervals of months, which have no fixed length, and was kept as text to keep them"),
        QStringLiteral("hold intervals of months, which have no fixed length, and were kept as text to keep them"));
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
  out.table->set_scans_in_position_order();
  out.table->set_origins(origins);
  if (!keep_labels && !positions) out.table->set_label_offset(first_position);
  if (technique == SamplingTechnique::ALL) out.total_rows = out.table->row_count();
  out.warning = read_warning(notes, source_name, technique != SamplingTechnique::ALL && n == 0);
  return out;
}

namespace {

bool is_line_size_error(const QString& engine_message) {
  return engine_message.contains(QLatin1String("Maximum line size"), Qt::CaseInsensitive);
}

// Zero bytes: delimited text keeps a few (TextInput removes them), JSON none.
bool looks_binary(const QString& path, bool delimited) {
  if (delimited) return TextInput::looks_binary(path);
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
    static const QRegularExpression hint(QStringLiteral("^Possible (fixes|Solution)"));
    // The quoted record may span many lines: the reason is the line above the engine's advice, when it gives one.
    QString reason;
    int advice = 1;
    while (advice < lines.size() && !hint.match(lines[advice].trimmed()).hasMatch() &&
           !lines[advice].trimmed().startsWith(QLatin1String("file = ")))
      ++advice;
    for (int i = advice - 1; advice < lines.size() && i >= 1 && reason.isEmpty(); --i) {
      const QString l = lines[i].trimmed();
      if (!l.isEmpty() && !l.startsWith(QLatin1String("Original Line"))) reason = l;
    }
    for (int i = 1; i < lines.size() && reason.isEmpty(); ++i) {
      const QString l = lines[i].trimmed();
      if (!l.isEmpty() && !l.startsWith(QLatin1String("Original Line"))) reason = l;
    }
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

namespace {

// The message of a failed read (the file and the reason in plain words) and the engine's text for the details,
// which the log keeps too.
std::pair<QString, QString> read_failure(FileReader::Kind kind, const QString& path, const QString& read_path,
                                         const QFileInfo& fi, const Error& e) {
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
  QString reason = FileReader::plain_reason(kind, e.message(), fi.size());
  // The engine's line number is the sniffer's guess and the record spans lines: no number is given.
  if (is_line_size_error(e.message())) reason = QStringLiteral("a record is longer than %1 MB").arg(MAX_LINE_MB);
  return std::make_pair(QStringLiteral("Cannot read %1: %2").arg(path, reason), engine_text);
}

}  // namespace

namespace {

// The tables read from files, while something holds them, with the file's state when it was read.
struct LoadedFile {
  std::weak_ptr<TableHandle> table;
  qint64 size = -1;
  QDateTime modified, changed;
};

TimedMutex loaded_mutex(QStringLiteral("FileReader.loaded"));
QHash<QString, LoadedFile> loaded_files;

// Specs that read the same rows have the same key: without a sample size, or with All, every row.
QString loaded_key(const QFileInfo& fi, const SampleSpec& spec) {
  const SamplingTechnique technique = technique_of(spec);
  const bool all = technique == SamplingTechnique::ALL;
  return QStringLiteral("%1\n%2\n%3\n%4")
      .arg(fi.absoluteFilePath())
      .arg(static_cast<int>(technique))
      .arg(all ? QStringLiteral("-") : QString::number(std::max<qint64>(0, *spec.sample_size)), spec.sheet_name);
}

bool same_state(const LoadedFile& f, const QFileInfo& fi) {
  return f.size == fi.size() && f.modified == fi.lastModified() && f.changed == fi.metadataChangeTime();
}

LoadedFile file_state(const QString& path) {
  const QFileInfo fi(path);
  return {{}, fi.size(), fi.lastModified(), fi.metadataChangeTime()};
}

void remember_loaded(const QString& path, const SampleSpec& spec, LoadedFile before, const TableHandlePtr& t) {
  const QFileInfo after(path);
  TimedLock lock(loaded_mutex);
  for (auto it = loaded_files.begin(); it != loaded_files.end();)
    it = it->table.expired() ? loaded_files.erase(it) : ++it;
  // A file that changed while it was read is not remembered.
  if (!t || !same_state(before, after)) return;
  before.table = t;
  loaded_files.insert(loaded_key(after, spec), before);
}

}  // namespace

TableHandlePtr FileReader::loaded(DbConnection& con, const QString& path, const SampleSpec& spec) {
  const QFileInfo fi(path);
  if (!fi.isFile()) return nullptr;
  TimedLock lock(loaded_mutex);
  const auto it = loaded_files.constFind(loaded_key(fi, spec));
  if (it == loaded_files.cend() || !same_state(*it, fi)) return nullptr;
  TableHandlePtr t = it->table.lock();
  return t && t->database() == con.database() ? t : nullptr;
}

ReadOutcome FileReader::read(DbConnection& con, const QString& path, const QString& table_name,
                             const SampleSpec& spec) {
  const LoadedFile before = file_state(path);
  ReadOutcome out = read_file(con, path, table_name, spec);
  // Values of other kinds of file carry their types: no formats.
  if (out.table && !out.table->time_formats()) out.table->set_time_formats({});
  remember_loaded(path, spec, before, out.table);
  return out;
}

ReadOutcome FileReader::read_file(DbConnection& con, const QString& path, const QString& table_name,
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
  // The dialect's first scan of the whole file makes the text check's line scan in the same reading of it.
  std::optional<ScanAhead> ahead;
  if (delimited && TextInput::likely_read_as_it_is(path))
    ahead.emplace(path, kind == Kind::TSV, ENGINE_LINE_BYTES, MAX_LINE_BYTES);
  std::optional<TextInput> text;
  if (delimited || kind == Kind::JSON) {
    TextInput::LinesOf lines_of;
    if (ahead) lines_of = [&ahead](const QString& p) { return ahead->lines_of(p); };
    text.emplace(path, delimited, ENGINE_LINE_BYTES, MAX_LINE_BYTES, std::move(lines_of));
    if (looks_binary(text->read_path(), delimited))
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
  QString read_path = text ? text->read_path() : fi.absoluteFilePath();
  QStringList input_notes = text ? text->notes() : QStringList();
  std::optional<JsonInput> json;
  if (kind == Kind::JSON) {
    json.emplace(read_path);
    read_path = json->read_path();
    input_notes << json->notes();
  }

  const QString lit = quote_literal(read_path);
  bool long_lines = delimited && text->long_line() > 0;
  auto attempt = [&](const QString& encoding) {
    if (delimited) {
      ReadOutcome o = delimited::read_delimited(con, path, read_path, kind == Kind::TSV, encoding, long_lines,
                                                text->quote_marks(), input_notes, table_name, spec);
      // The record's text: the file's own encoding, which the reader may have converted to UTF-8 first.
      if (o.table && o.table->load_record()) {
        LoadRecord r = *o.table->load_record();
        r.encoding =
            encoding == QLatin1String("latin-1") && text->codec() == QLatin1String("utf-8") ? encoding : text->codec();
        r.stray_encoding = text->stray_codec();
        r.line_ends_to_lf = text->line_ends_to_lf();
        o.table->set_load_record(std::move(r));
      }
      return o;
    }
    const QString from =
        kind == Kind::JSON ? json->from_sql(con, lit) : QStringLiteral("SELECT * FROM read_parquet(%1)").arg(lit);
    ReadOutcome o = sample_query(con, from, table_name, spec, false, fi.fileName(), input_notes);
    if (json && o.table && !json->date_formats().isEmpty())
      o.table->set_time_formats({QString(), QString(), json->date_formats()});
    if (kind == Kind::PARQUET && !o.total_rows)
      o.total_rows = con.query_int(QStringLiteral("SELECT count(*) FROM read_parquet(%1)").arg(lit));
    return o;
  };
  auto failure = [&](const Error& e) { return read_failure(kind, path, read_path, fi, e); };
  try {
    try {
      try {
        return attempt(text ? text->engine_encoding() : QStringLiteral("utf-8"));
      } catch (const Error& e) {
        // A record of several lines can be longer than any line.
        if (!delimited || long_lines || !is_line_size_error(e.message())) throw;
        long_lines = true;
        return attempt(text->engine_encoding());
      }
    } catch (const Error& e) {
      const QString m = e.message().toLower();
      const bool encoding_problem = m.contains(QLatin1String("unicode")) || m.contains(QLatin1String("utf-8")) ||
                                    m.contains(QLatin1String("utf8")) || m.contains(QLatin1String("encoding"));
      if ((kind != Kind::CSV && kind != Kind::TSV) || !encoding_problem) throw;
      // Text in another encoding (Windows-1252, Shift-JIS, Latin-1, ...) is converted to UTF-8 first.
      if (!text->convert_from_detected_encoding()) return attempt(QStringLiteral("latin-1"));
      read_path = text->read_path();
      input_notes = text->notes();
      return attempt(text->engine_encoding());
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
