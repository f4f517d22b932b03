#include "tabs/graph_tab.h"

#include <QMainWindow>
#include <QVBoxLayout>

#include "dialogs/graph_dialog.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "foundation/thread_manager.h"
#include "tabs/chart_columns_thread.h"
#include "tabs/plot/chart_canvas.h"
#include "tabs/plot/graph_drawer.h"
#include "tabs/plot/plot_axes.h"
#include "tabs/plot/plot_style.h"
#include "tabs/plot/scatter_cloud_item.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

GraphTab::GraphTab(int tab_id, const QString& tab_name, tavrixcore::DataFramePtr df, const QString& parent_tab_name,
                   const QStringList& column_list, const QStringList& type_list, const QStringList& selected_col_list,
                   const QVariantList& layer_struct, const QString& graph_title, const QString& tool_tip,
                   TabState state)
    : Tab(tab_id, tab_name, tool_tip, state),
      df(std::move(df)),
      parent_tab_name(parent_tab_name),
      column_list(column_list),
      type_list(type_list),
      selected_col_list(selected_col_list),
      layer_struct(layer_struct),
      graph_title(graph_title) {}

GraphTab::~GraphTab() {
  graph_drawer.reset();
  delete nav_toolbar.data();
}

void GraphTab::_create_widgets() {
  if (session_state().is_dark_mode) PlotStyle::use(QStringLiteral("dark_background"));
  vbox_layout = new QVBoxLayout(tab_widget);
  vbox_layout->setContentsMargins(0, 0, 0, 0);
  figure_canvas = new ChartCanvas(AppDef::GRAPH_FIG_SIZE_WIDTH, AppDef::GRAPH_FIG_SIZE_HEIGHT, tab_widget);
  vbox_layout->addWidget(figure_canvas);
  nav_toolbar = new ChartNavToolbar(figure_canvas, mainwnd());
  nav_toolbar->setVisible(false);
  ax = figure_canvas->ax();
}

bool GraphTab::_ask_for_layers() {
  GraphDialog dialog(mainwnd(), parent_tab_name, column_list, type_list, selected_col_list);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (dialog.arr_layer.isEmpty()) dialog.add_layer();
  display_legend = dialog.ui.displayLegendCheckBox->isChecked();
  graph_title = dialog.ui.titleLineEdit->text();
  layer_struct = dialog.arr_layer;
  return true;
}

bool GraphTab::open(const std::optional<QVariantMap>&) {
  try {
    if (layer_struct.isEmpty()) {
      if (!_ask_for_layers()) return false;
      // The dialog said why it could not make a layer: no chart, so no tab.
      if (layer_struct.isEmpty()) return false;
    }
    ax->set_title(graph_title);
    _draw_graph();
    if (QMainWindow* window = mainwnd()) {
      window->addToolBar(nav_toolbar);
      nav_toolbar->setVisible(true);
    }
    return true;
  } catch (const std::exception& e) {
    // The cause leads; the trace stays under the details.
    const QString cause = QString::fromUtf8(e.what());
    logger().error(QStringLiteral("Could not create graph: %1").arg(cause));
    notifier().popup_error(QStringLiteral("Could not create graph: ") + cause, tavrixcore::Err::get_err_traceback());
    return false;
  }
}

void GraphTab::_draw_graph() {
  set_state(TabState::PROCESSING);
  graph_drawer = std::make_unique<GraphDrawer>(df, figure_canvas.data(), ax, display_legend, layer_struct);
  if (!df || df->row_count() <= READ_IN_BACKGROUND_ABOVE) {
    graph_drawer->draw();
    _on_drawn();
    return;
  }
  const QStringList names = graph_drawer->column_names();
  // An unknown column is refused before the tab opens.
  for (const QString& name : names)
    if (df->column_index(name) < 0)
      throw tavrixcore::InvalidInputError(QStringLiteral("Column '%1' is not in the worksheet's data").arg(name));
  // Lines and scatters are reduced and made ready there too: the window's thread hands them to the chart.
  auto* job = new ChartColumnsThread(mainwnd(), df, names, graph_drawer->line_x_names(), graph_drawer->scatter_layers(),
                                     graph_drawer->plot_pixels(), graph_drawer->line_layers());
  thread_manager->start_thread(job, [this](TVXThread* t) { _on_columns_read(t); });
}

void GraphTab::_on_columns_read(TVXThread* thread) {
  if (state() == TabState::DELETED || !graph_drawer) return;
  auto* job = static_cast<ChartColumnsThread*>(thread);
  try {
    if (!job->success())
      throw tavrixcore::InvalidInputError(job->op_result.details.isEmpty() ? job->op_result.msg
                                                                           : job->op_result.details);
    graph_drawer->draw(std::move(job->columns), std::move(job->x_orders), std::move(job->scatters),
                       std::move(job->lines));
    _on_drawn();
  } catch (const std::exception& e) {
    const QString cause = QString::fromUtf8(e.what());
    logger().error(QStringLiteral("Could not create graph: %1").arg(cause));
    notifier().popup_error(QStringLiteral("Could not create graph: ") + cause, {}, {}, {}, true);
    set_state(TabState::ERROR);
    if (SignalRegistry* hub = signal_hub()) hub->on_remove_tab(tab_id);
  }
}

void GraphTab::_on_drawn() {
  logger().debug(QStringLiteral("Chart '%1' drawn in %2 ms").arg(tab_name()).arg(graph_drawer->timer.elapsed_ms()));
  set_state(TabState::READY);
  if (ax)
    for (ScatterCloudItem* cloud : ax->clouds())
      connect(cloud, &ScatterCloudItem::image_ready, this, &GraphTab::_check_shown);
  _check_shown();
}

void GraphTab::_check_shown() {
  if (_shown || !ax) return;
  for (const ScatterCloudItem* cloud : ax->clouds())
    if (!cloud->rendered()) return;
  _shown = true;
  emit shown();
}

void GraphTab::gained_focus() {
  Tab::gained_focus();
  if (nav_toolbar && mainwnd() && mainwnd()->toolBarArea(nav_toolbar) != Qt::NoToolBarArea)
    nav_toolbar->setVisible(true);
}

void GraphTab::lost_focus() {
  if (nav_toolbar) nav_toolbar->setVisible(false);
}

void GraphTab::delete_() {
  Tab::delete_();
  try {
    if (!nav_toolbar && !figure_canvas && !graph_drawer && !ax) throw tavrixcore::InvalidInputError("already cleared");
    if (nav_toolbar) {
      if (QMainWindow* window = mainwnd()) window->removeToolBar(nav_toolbar);
      delete nav_toolbar.data();
    }
    if (ax) {
      // The plot area lives in the canvas.
      if (figure_canvas) ax->clear();
      ax = nullptr;
    }
    if (figure_canvas) figure_canvas->close();
    figure_canvas = nullptr;
    if (graph_drawer) {
      graph_drawer->df.reset();
      graph_drawer.reset();
    }
    df.reset();
  } catch (const std::exception& e) {
    logger().debug(QStringLiteral("Could not clear graph: %1").arg(QString::fromUtf8(e.what())));
  }
}

std::optional<QIcon> GraphTab::icon() const { return icons().graph_icon(); }

QStringList GraphTab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),        QStringLiteral("save"),
          QStringLiteral("save_as"),     QStringLiteral("save_toolbar"),
          QStringLiteral("rename"),      QStringLiteral("export_data"),
          QStringLiteral("apply_steps"), QStringLiteral("settings_separator"),
          QStringLiteral("settings"),    QStringLiteral("help"),
          QStringLiteral("about"),       QStringLiteral("cloud")};
}
