#include "core/wsm/common/wsm_test_helpers.h"

using namespace tavrixcore;

namespace tavrix_test {

Step delete_columns(const QStringList& cols) {
  return Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, cols}});
}

QStringList labels(const DataFramePtr& f) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->row_label(r).toString();
  return out;
}

}  // namespace tavrix_test
