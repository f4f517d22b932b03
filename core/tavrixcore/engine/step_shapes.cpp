#include "tavrixcore/engine/step_shapes.h"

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
        if (step.step_type == StepType::JOIN) {
          shape.right_path = real_path(step.step_params.value(StepParam::CONN_CONF));
          if (!shape.right_path.isEmpty())
            shape.right = columns_of(
                FileReader::read(con, shape.right_path, eng.new_table_name(QStringLiteral("export_r")), {}).table);
        }
        table = StepRunner::run(con, table, step, eng.new_table_name(QStringLiteral("export")));
      }
    } catch (const std::exception& e) {
      throw Error(
          QStringLiteral("Step %1, %2, did not run again for the export").arg(i + 1).arg(step.get_friendly_name()),
          QString::fromUtf8(e.what()));
    }
    shape.out = columns_of(table);
    out << shape;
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
