// Model commands: the least that the deferred actions of loading need until model building is built.

#include "foundation/msg_box.h"
#include "worksheet/ws_tab.h"

using namespace tavrixcore;

QVariantList WSTab::_generate_plot_struct(const QString& x_1, const QString& y_1, const std::optional<QString>& x_2,
                                          const std::optional<QString>& y_2) {
  const auto layer = [](const QString& x, const QString& y) {
    return QVariant(QVariantList{QVariant(QStringList{QStringLiteral("type"), QStringLiteral("plot")}),
                                 QVariant(QStringList{QStringLiteral("x"), x}),
                                 QVariant(QStringList{QStringLiteral("y"), y})});
  };
  QVariantList layers{layer(x_1, y_1)};
  if (x_2 && y_2 && !x_2->isEmpty() && !y_2->isEmpty()) layers << layer(*x_2, *y_2);
  return layers;
}

void WSTab::_on_model(const ModelOption*, const std::optional<QStringList>&) {
  // Model building comes with its own subsystem; until then the request is answered plainly.
  if (alert_box) alert_box->information(MODEL_NOT_AVAILABLE_MSG);
}
