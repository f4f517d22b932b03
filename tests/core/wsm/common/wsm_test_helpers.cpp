/*
 * Builds worksheets and steps for the worksheet manager tests and turns the outcome into text that
 * is easy to compare. A test takes a manager from loaded_csv, runs steps from the builders on it,
 * then reads the result with contents or labels. The builders only fill in step parameters;
 * nothing is joined, filtered or grouped until a manager runs the step.
 */
#include "core/wsm/common/wsm_test_helpers.h"

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/ws/sampling_settings.h"

using namespace tavrixcore;

namespace tavrix_test {

// Here `csv` is a file path, whereas right_csv in join_on is the CSV text itself.
WorksheetManagerPtr loaded_csv(const QString& csv) {
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv));
  if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
  return wsm;
}

Step delete_columns(const QStringList& cols) {
  return Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, cols}});
}

// As a left join, a row with city Oslo gets country NO, and one with city Paris stays with a
// missing country.
Step join_cities() { return join_on("city,country\nOslo,NO\nRome,IT\n", "city", "city"); }

Step join_on(const QString& right_csv, const QString& left_key, const QString& right_key) {
  auto right = DataFrame::read_csv_text(right_csv);
  // The right side's id and name are the same for every call, whatever right_csv holds.
  return Step(StepType::JOIN,
              StepParams{{StepParam::CONN_CONF,
                          QVariant::fromValue(ConnConfPtr(std::make_shared<InMemoryConnConf>(QString(), right)))},
                         {StepParam::RIGHT_WS_UUID, QString("r")},
                         {StepParam::RIGHT_WS_NAME, QString("cities")},
                         {StepParam::LEFT_KEY_COLUMN_NAME, left_key},
                         {StepParam::RIGHT_KEY_COLUMN_NAME, right_key},
                         {StepParam::JOIN_TECHNIQUE, QString("left")},
                         {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QString("_right")},
                         {StepParam::JOIN_SUMMARY_COLUMN, false}});
}

// `expr` uses the worksheet's own column syntax, such as col[id] > 0.
Step filter(const QString& expr) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expr}});
}

Step formula(const QString& name, const QString& expr) {
  return Step(StepType::RUN_FORMULA,
              StepParams{{StepParam::NEW_COLUMN_NAME, name}, {StepParam::FORMULA_EXPRESSION, expr}});
}

Step rename_col(const QString& from, const QString& to) {
  return Step(StepType::RENAME_COLUMN,
              StepParams{{StepParam::FROM_COLUMN_NAME, from}, {StepParam::TO_COLUMN_NAME, to}});
}

Step group(const QString& key, const QString& value) {
  return Step(StepType::GROUP_BY, StepParams{{StepParam::COLUMN_LIST, QStringList{key}},
                                             {StepParam::GROUP_BY_AGG_DICT,
                                              QVariant::fromValue(OrderedMap{{value, QStringList{"sum", "count"}}})}});
}

QString contents(const WorksheetManagerPtr& wsm) {
  const auto t = wsm->current_table();
  // Names and row count come from the frame, the values from the engine table. Each value is cast
  // to VARCHAR first because list_value needs one common type. __tvx_pos sorts the rows but is
  // kept out of the lists; without that ORDER BY the row order would not be fixed. A row labelled
  // 0 with values 1 and x reads [0, 1, x].
  return wsm->ws()->df()->columns().join(",") + "|" + QString::number(wsm->ws()->df()->row_count()) + "|" +
         engine::Engine::instance()
             .thread_connection()
             .query_value(QStringLiteral("SELECT string_agg(CAST(list_value(*COLUMNS(* EXCLUDE (__tvx_pos))) AS "
                                         "VARCHAR), ';' ORDER BY __tvx_pos) FROM (SELECT __tvx_pos, CAST(COLUMNS(* "
                                         "EXCLUDE (__tvx_pos)) AS VARCHAR) FROM %1)")
                              .arg(t->quoted_name()))
             .toString();
}

QStringList labels(const DataFramePtr& f) {
  QStringList out;
  // r is a position, not a label; a frame without rows gives an empty list.
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->row_label(r).toString();
  return out;
}

}  // namespace tavrix_test
