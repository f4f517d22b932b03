// Model commands: the least that the deferred actions of loading need until model building is built.
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTimer>

#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/clean_up_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/get_df_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/loader_thread.h"
#include "worksheet/step_on_node_thread.h"
#include "worksheet/step_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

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
