#include "core/wsm/common/wsm_test_helpers.h"

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/ws/sampling_settings.h"

using namespace tavrixcore;

namespace tavrix_test {

WorksheetManagerPtr loaded_csv(const QString& csv) {
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv));
  if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
  return wsm;
}

Step delete_columns(const QStringList& cols) {
  return Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, cols}});
}

Step join_cities() { return join_on("city,country\nOslo,NO\nRome,IT\n", "city", "city"); }

Step join_on(const QString& right_csv, const QString& left_key, const QString& right_key) {
  auto right = DataFrame::read_csv_text(right_csv);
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

QStringList labels(const DataFramePtr& f) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->row_label(r).toString();
  return out;
}

}  // namespace tavrix_test
