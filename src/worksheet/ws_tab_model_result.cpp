// Model result follow-ups: the result dialog of a completed build and what the user ticks there.

#include "foundation/msg_box.h"
#include "worksheet/ws_tab.h"

using namespace tavrixcore;

void WSTab::_on_model_build_completed(const ModelConfig&, qint64, ModelType) {
  if (alert_box) alert_box->information(QStringLiteral("Model results are not available in this build yet."));
}
