/*
 * Packs a worksheet tab, a layer structure and a title into a chart tab opening, which
 * on_create_chart_tab hands to the hub.
 */
#include "worksheet/chart_tab_request.h"

#include "shell/tab.h"

TabOpening chart_tab_opening(Tab* parent_datasheet_tab, const SignalRegistry::LayerStructPtr& layer_struct,
                             const QString& graph_title) {
  auto payload = std::make_shared<ChartTabPayload>();
  payload->parent_tab = parent_datasheet_tab;
  // The payload's pointer is never null: a null or empty structure is replaced by a new list,
  // while a filled one stays shared with the caller.
  payload->layer_struct = layer_struct && !layer_struct->isEmpty() ? layer_struct : std::make_shared<QVariantList>();
  payload->graph_title = graph_title;
  // Without a parent the name is empty and the precondition yields false.
  return {.kind = TabKind::CHART,
          .tab_name = parent_datasheet_tab ? parent_datasheet_tab->tab_name() + QStringLiteral(" graph") : QString(),
          .payload = payload,
          .error_context = QStringLiteral("Could not open the chart"),
          .precondition = [parent_datasheet_tab]() { return parent_datasheet_tab != nullptr; }};
}

void on_create_chart_tab(SignalRegistry& hub, Tab* parent_datasheet_tab,
                         const SignalRegistry::LayerStructPtr& layer_struct, const QString& graph_title) {
  hub.on_open_tab(chart_tab_opening(parent_datasheet_tab, layer_struct, graph_title));
}
