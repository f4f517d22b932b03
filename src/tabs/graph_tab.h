#pragma once

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "shell/tab.h"
#include "tavrixcore/frame/data_frame.h"

class ChartCanvas;
class ChartNavToolbar;
class GraphDrawer;
class PlotAxes;
class QVBoxLayout;

// A chart of a worksheet's data frame, drawn once while the tab opens: from the given layers, or from those the
// graph dialog asks for when none came. Its navigation toolbar sits in the main window's toolbar area and shows
// only while the tab is current.
class GraphTab : public Tab {
  Q_OBJECT

 public:
  GraphTab(int tab_id, const QString& tab_name, tavrixcore::DataFramePtr df, const QString& parent_tab_name,
           const QStringList& column_list, const QStringList& type_list, const QStringList& selected_col_list,
           const QVariantList& layer_struct = {}, const QString& graph_title = {}, const QString& tool_tip = {},
           TabState state = TabState::UNKNOWN);
  ~GraphTab() override;

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  void delete_() override;
  void lost_focus() override;
  void gained_focus() override;
  std::optional<QIcon> icon() const override;
  QStringList get_mainwnd_actions_to_hide() override;

  tavrixcore::DataFramePtr df;
  QString parent_tab_name;
  QStringList column_list;
  QStringList type_list;
  QStringList selected_col_list;
  bool display_legend = true;
  QVariantList layer_struct;
  QString graph_title;
  std::unique_ptr<GraphDrawer> graph_drawer;
  QPointer<QVBoxLayout> vbox_layout;
  QPointer<ChartCanvas> figure_canvas;
  QPointer<ChartNavToolbar> nav_toolbar;
  PlotAxes* ax = nullptr;

 protected:
  void _create_actions() override {}
  void _create_widgets() override;
  // Runs the graph dialog; false when it was cancelled. Tests replace it.
  virtual bool _ask_for_layers();

 private:
  void _draw_graph();
};
