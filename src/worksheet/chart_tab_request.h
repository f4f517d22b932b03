#pragma once

#include <QString>

#include "foundation/signal_registry.h"

// A chart of the worksheet it belongs to.
namespace TabKind {
inline const QString CHART = QStringLiteral("chart");
}  // namespace TabKind

struct ChartTabPayload : TabPayload {
  Tab* parent_tab = nullptr;
  SignalRegistry::LayerStructPtr layer_struct;
  QString graph_title;
};

// An empty layer structure means "ask the user"; the chart then gets a list of its own.
TabOpening chart_tab_opening(Tab* parent_datasheet_tab, const SignalRegistry::LayerStructPtr& layer_struct = nullptr,
                             const QString& graph_title = QString());

void on_create_chart_tab(SignalRegistry& hub, Tab* parent_datasheet_tab,
                         const SignalRegistry::LayerStructPtr& layer_struct = nullptr,
                         const QString& graph_title = QString());
