#include "tavrixcore/engine/step_shapes.h"

#include <QJsonArray>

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

lang::ColumnMetaList columns_of(const TableHandlePtr& t) {
  return t ? lang::StepQueries::table_of(*t).columns : lang::ColumnMetaList();
}

// A join's right data as a replay reads it.
void read_right(StepShape& shape, const Step& step, const std::function<QString(const QVariant&)>& real_path) {
  shape.right_path = real_path(step.step_params.value(StepParam::CONN_CONF));
  if (shape.right_path.isEmpty()) return;
  auto& eng = Engine::instance();
  shape.right = columns_of(
      FileReader::read(eng.thread_connection(), shape.right_path, eng.new_table_name(QStringLiteral("export_r")), {})
          .table);
}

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
    shape.in = columns_of(table);
    try {
      if (step.step_type == StepType::LOAD) {
        const QString path = real_path(step.step_params.value(StepParam::CONN_CONF));
        if (!path.isEmpty())
          table = FileReader::read(con, path, eng.new_table_name(QStringLiteral("export")), {}).table;
      } else if (table) {
        if (step.step_type == StepType::JOIN) read_right(shape, step, real_path);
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

std::optional<QList<StepShape>> stored_step_shapes(const QList<Step>& steps, const QList<lang::StepColumns>& columns,
                                                   const std::function<QString(const QVariant&)>& real_path) {
  if (steps.isEmpty() || steps.size() != columns.size() || steps.first().step_type != StepType::LOAD)
    return std::nullopt;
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
    if (step.step_type == StepType::JOIN) {
      try {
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

QList<QJsonObject> step_columns_to_json(const QList<lang::StepColumns>& columns) {
  QList<QJsonObject> out;
  for (const auto& c : columns) {
    QJsonObject o;
    if (c) {
      QJsonArray cols;
      for (const auto& m : *c) cols.append(QJsonArray{m.name, m.sql_type});
      o.insert(QStringLiteral("columns"), cols);
    }
    out << o;
  }
  return out;
}

QList<lang::StepColumns> step_columns_from_json(const QList<QJsonObject>& list) {
  QList<lang::StepColumns> out;
  for (const QJsonObject& o : list) {
    if (!o.contains(QStringLiteral("columns"))) {
      out << std::nullopt;
      continue;
    }
    const QJsonValue v = o.value(QStringLiteral("columns"));
    if (!v.isArray()) throw InvalidInputError(QStringLiteral("The step columns are not a list"));
    lang::ColumnMetaList cols;
    for (const QJsonValue& c : v.toArray()) {
      const QJsonArray pair = c.toArray();
      if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
        throw InvalidInputError(QStringLiteral("A step column is not a [name, type] pair"));
      cols << lang::ColumnMeta{pair[0].toString(), pair[1].toString()};
    }
    out << cols;
  }
  return out;
}

TimeFormats sniffed_time_formats(const QString& path) {
  const auto kind = FileReader::kind_of(path);
  if (kind != FileReader::Kind::CSV && kind != FileReader::Kind::TSV) return {};
  try {
    const CsvSniff s = sniff_csv(Engine::instance().thread_connection(), quote_literal(path), {});
    return {s.date_format, s.timestamp_format};
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tavrixcore::engine
