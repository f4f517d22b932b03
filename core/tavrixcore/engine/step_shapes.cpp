/*
 * Works out the columns before and after each step of a worksheet and carries them over the wire
 * as JSON. One route runs the steps again on the engine, passing the table of one step to the
 * next; the other builds the same list from stored columns and touches a file only for a join
 * whose read is not stored. The stored route answers nullopt where it cannot stand in for a
 * replay. The JSON functions keep one entry per step, so columns and reads pair up by index. The
 * last two functions inspect a single delimited file and turn a failure into an empty result.
 */
#include "tavrixcore/engine/step_shapes.h"

#include <QJsonArray>
#include <algorithm>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore::engine {

namespace {

// A null handle gives an empty list: the `in` of the first step, and of steps that run before any
// file is loaded.
lang::ColumnMetaList columns_of(const TableHandlePtr& t) {
  return t ? lang::StepQueries::table_of(*t).columns : lang::ColumnMetaList();
}

// A join's right data as a replay reads it.
void read_right(StepShape& shape, const Step& step, const std::function<QString(const QVariant&)>& real_path) {
  shape.right_path = real_path(step.step_params.value(StepParam::CONN_CONF));
  // An empty path means the right side is no file; the shape then keeps no right columns, formats
  // or record.
  if (shape.right_path.isEmpty()) return;
  auto& eng = Engine::instance();
  const TableHandlePtr t =
      FileReader::read(eng.thread_connection(), shape.right_path, eng.new_table_name(QStringLiteral("export_r")), {})
          .table;
  // `t` may be the last handle of the table just read, which is dropped with it, so the shape
  // takes its own copies here.
  shape.right = columns_of(t);
  shape.formats = t->time_formats();
  shape.record = t->load_record();
}

QJsonArray columns_json(const lang::ColumnMetaList& cols) {
  QJsonArray out;
  for (const auto& m : cols) out.append(QJsonArray{m.name, m.sql_type});
  return out;
}

// The text columns' origins {name: origin} beside the [name, type] pairs, which readers without them still read.
QJsonObject origins_json(const lang::ColumnMetaList& cols) {
  QJsonObject out;
  for (const auto& m : cols)
    if (!m.origin.isEmpty()) out.insert(m.name, m.origin);
  return out;
}

// `v`: the [name, type] pairs; `origins`: their origins, absent in older records.
lang::ColumnMetaList columns_from(const QJsonValue& v, const QJsonValue& origins = {}) {
  if (!v.isArray()) throw InvalidInputError(QStringLiteral("The step columns are not a list"));
  // A missing value converts to an empty object, so without stored origins every lookup below
  // gives an empty origin.
  const QJsonObject by_name = origins.toObject();
  lang::ColumnMetaList cols;
  for (const QJsonValue& c : v.toArray()) {
    const QJsonArray pair = c.toArray();
    if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
      throw InvalidInputError(QStringLiteral("A step column is not a [name, type] pair"));
    lang::ColumnMeta m{pair[0].toString(), pair[1].toString()};
    m.origin = by_name.value(m.name).toString();
    cols << m;
  }
  return cols;
}

// Order counts, and lists of different length are unequal because both ends are passed. Origins
// are compared too: step_columns_to_json leaves out a read's columns only when nothing would be
// lost by taking the step's own.
bool same_columns(const lang::ColumnMetaList& a, const lang::ColumnMetaList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.name == y.name && x.sql_type == y.sql_type && x.origin == y.origin;
  });
}

// `i` counts from 0 and the message from 1, so a failure at i = 2 is reported as step 3. The
// original error text becomes the detail.
Error not_again(int i, const Step& step, const std::exception& e) {
  return Error(QStringLiteral("Step %1, %2, did not run again for the export").arg(i + 1).arg(step.get_friendly_name()),
               QString::fromUtf8(e.what()));
}

}  // namespace

QList<StepShape> replay_step_shapes(const QList<Step>& steps,
                                    const std::function<QString(const QVariant& conn_conf)>& real_path) {
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  QList<StepShape> out;
  TableHandlePtr table;
  for (int i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    StepShape shape;
    // Taken before the step runs, because the run replaces `table` with its result.
    shape.in = columns_of(table);
    try {
      if (step.step_type == StepType::LOAD) {
        const QString path = real_path(step.step_params.value(StepParam::CONN_CONF));
        // A load without a file leaves `table` as it was. If it is still null, the steps after it
        // are skipped and get empty shapes until a load does give a table, so the result still has
        // one shape per step.
        if (!path.isEmpty()) {
          table = FileReader::read(con, path, eng.new_table_name(QStringLiteral("export")), {}).table;
          shape.formats = table->time_formats();
          shape.record = table->load_record();
        }
      } else if (table) {
        if (step.step_type == StepType::JOIN) read_right(shape, step, real_path);
        // The assignment releases the handle of the previous version; its table is dropped then
        // unless something else, such as a view over it, still holds it.
        table = StepRunner::run(con, table, step, eng.new_table_name(QStringLiteral("export")));
      }
    } catch (const std::exception& e) {
      throw not_again(i, step, e);
    }
    shape.out = columns_of(table);
    out << shape;
  }
  return out;
}

// Chains the stored results: with stored columns (a, b) for the load and (a) for the next step,
// the shapes are in () out (a, b), then in (a, b) out (a).
std::optional<QList<StepShape>> stored_step_shapes(const QList<Step>& steps, const QList<lang::StepColumns>& columns,
                                                   const QList<StepRead>& reads,
                                                   const std::function<QString(const QVariant&)>& real_path) {
  if (steps.isEmpty() || steps.size() != columns.size() || steps.first().step_type != StepType::LOAD)
    return std::nullopt;
  // One unknown entry rules out the whole list, since it is also the input of the step after it.
  // The loop below relies on this check when it dereferences columns[i].
  for (const auto& c : columns)
    if (!c) return std::nullopt;
  // Without a file the replay has no table and gives no columns: it costs nothing.
  if (real_path(steps.first().step_params.value(StepParam::CONN_CONF)).isEmpty()) return std::nullopt;
  QList<StepShape> out;
  lang::ColumnMetaList before;
  for (int i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    // A later load reads a file again: only a replay knows what it gives.
    if (i > 0 && step.step_type == StepType::LOAD) return std::nullopt;
    StepShape shape;
    shape.in = before;
    // An index past the end gives an empty read, which is why `reads` may be shorter than `steps`.
    const StepRead read = reads.value(i);
    if (read) {
      shape.formats = read->formats;
      shape.record = read->record;
    }
    // With a stored read the right file is not opened; its path is still resolved, and the stored
    // columns are used only if that path is not empty.
    if (step.step_type == StepType::JOIN && read) {
      shape.right_path = real_path(step.step_params.value(StepParam::CONN_CONF));
      if (!shape.right_path.isEmpty()) shape.right = read->columns;
    } else if (step.step_type == StepType::JOIN) {
      try {
        // Without a stored read the file has to be read now. This also fills the formats and
        // record, and a failure is reported as in a replay.
        read_right(shape, step, real_path);
      } catch (const std::exception& e) {
        throw not_again(i, step, e);
      }
    }
    shape.out = *columns[i];
    before = shape.out;
    out << shape;
  }
  return out;
}

QList<QJsonObject> step_columns_to_json(const QList<lang::StepColumns>& columns, const QList<StepRead>& reads) {
  QList<QJsonObject> out;
  for (qsizetype i = 0; i < columns.size(); ++i) {
    const lang::StepColumns& c = columns[i];
    QJsonObject o;
    if (c) o.insert(QStringLiteral("columns"), columns_json(*c));
    // The key is left out when no column has an origin; columns_from reads its absence as no
    // origins.
    if (const QJsonObject origins = c ? origins_json(*c) : QJsonObject(); !origins.isEmpty())
      o.insert(QStringLiteral("origins"), origins);
    if (const StepRead read = reads.value(i)) {
      QJsonObject r{{"date_format", read->formats.date}, {"timestamp_format", read->formats.timestamp}};
      // Written only when some columns have formats of their own; the reader takes a missing key
      // as none.
      if (!read->formats.columns.isEmpty()) {
        QJsonObject own;
        for (auto it = read->formats.columns.cbegin(); it != read->formats.columns.cend(); ++it)
          own.insert(it.key(), it.value());
        r.insert(QStringLiteral("column_formats"), own);
      }
      if (read->record) r.insert(QStringLiteral("record"), load_record_to_json(*read->record));
      // A load's file usually has the very columns of the step's result, so they are not written
      // twice. A join's right file differs from the joined result and gets its own list, as does a
      // read whose step columns are unknown.
      if (!c || !same_columns(*c, read->columns)) {
        r.insert(QStringLiteral("columns"), columns_json(read->columns));
        // These origins belong to the read's own column list, so they are written only beside it.
        // The reader takes columns and origins from the same object and never mixes the two
        // levels.
        if (const QJsonObject origins = origins_json(read->columns); !origins.isEmpty())
          r.insert(QStringLiteral("origins"), origins);
      }
      o.insert(QStringLiteral("read"), r);
    }
    out << o;
  }
  return out;
}

QList<StepRead> step_reads_from_json(const QList<QJsonObject>& list) {
  QList<StepRead> out;
  for (const QJsonObject& o : list) {
    if (!o.contains(QStringLiteral("read"))) {
      // An empty entry keeps the result aligned with the list: entry i belongs to step i.
      out << std::nullopt;
      continue;
    }
    const QJsonValue v = o.value(QStringLiteral("read"));
    // toObject() on a value of another type gives an empty object, so the check below rejects a
    // "read" that is no object without a separate path.
    const QJsonValue date = v.toObject().value(QStringLiteral("date_format"));
    const QJsonValue timestamp = v.toObject().value(QStringLiteral("timestamp_format"));
    if (!v.isObject() || !date.isString() || !timestamp.isString())
      throw InvalidInputError(QStringLiteral("A step's read file has no date and timestamp formats"));
    FileRead read;
    read.formats = {date.toString(), timestamp.toString()};
    const QJsonObject own = v.toObject().value(QStringLiteral("column_formats")).toObject();
    // A format that is not a string becomes an empty string here instead of an error, unlike the
    // two required formats above.
    for (auto it = own.constBegin(); it != own.constEnd(); ++it) read.formats.columns.insert(it.key(), it->toString());
    if (const QJsonValue rec = v.toObject().value(QStringLiteral("record")); rec.isObject())
      read.record = load_record_from_json(rec.toObject());
    const QJsonValue cols = v.toObject().value(QStringLiteral("columns"));
    // Only a missing key falls back to the step's own columns. A null or any other value that is
    // no array makes columns_from throw, and so does a fallback to a step that has no columns
    // either.
    read.columns = cols.isUndefined()
                       ? columns_from(o.value(QStringLiteral("columns")), o.value(QStringLiteral("origins")))
                       : columns_from(cols, v.toObject().value(QStringLiteral("origins")));
    out << read;
  }
  return out;
}

QList<lang::StepColumns> step_columns_from_json(const QList<QJsonObject>& list) {
  QList<lang::StepColumns> out;
  for (const QJsonObject& o : list) {
    // A missing key means the columns are not known, which differs from an empty array: that one
    // gives a known list of no columns.
    if (!o.contains(QStringLiteral("columns"))) {
      out << std::nullopt;
      continue;
    }
    out << columns_from(o.value(QStringLiteral("columns")), o.value(QStringLiteral("origins")));
  }
  return out;
}

std::optional<LoadRecord> delimited_read_record(const QString& path) {
  const auto kind = FileReader::kind_of(path);
  if (kind != FileReader::Kind::CSV && kind != FileReader::Kind::TSV) return std::nullopt;
  try {
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    // A table already loaded from this file saves a second read; the file is read under a new name
    // only when there is none.
    TableHandlePtr t = FileReader::loaded(con, path, {});
    if (!t) t = FileReader::read(con, path, eng.new_table_name(QStringLiteral("export_rec")), {}).table;
    return t ? t->load_record() : std::nullopt;
  } catch (const std::exception&) {
    // The caller gets the same empty answer for a failed read as for a file that is not delimited.
    return std::nullopt;
  }
}

TimeFormats sniffed_time_formats(const QString& path) {
  const auto kind = FileReader::kind_of(path);
  if (kind != FileReader::Kind::CSV && kind != FileReader::Kind::TSV) return {};
  try {
    // The path goes into SQL text, hence the quoting. Only the two general formats are filled in;
    // the formats by column stay empty.
    const CsvSniff s = sniff_csv(Engine::instance().thread_connection(), quote_literal(path), {});
    return {s.date_format, s.timestamp_format};
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tavrixcore::engine
