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
class TVXThread;

// A chart of a worksheet's data frame, drawn once while the tab opens: from the given layers, or from those the
// graph dialog asks for when none came; a dialog that made no layer opens no tab. The columns of a large frame
// are read off the window's thread and the chart is drawn when they arrive (the tab is PROCESSING until then;
// a failure then is told and closes the tab). Its navigation toolbar sits in the main window's toolbar area and
// shows only while the tab is current.
class GraphTab : public Tab {
  Q_OBJECT

 public:
  GraphTab(int tab_id, const QString& tab_name, tavrixcore::DataFramePtr df, const QString& parent_tab_name,
           const QStringList& column_list, const QStringList& type_list, const QStringList& selected_col_list,
           const QVariantList& layer_struct = {}, const QString& graph_title = {}, const QString& tool_tip = {},
           TabState state = TabState::UNKNOWN);
  ~GraphTab() override;

  // Frames of more rows have their columns read in a background job.
  static constexpr qint64 READ_IN_BACKGROUND_ABOVE = 100000;

  bool open(const std::optional<QVariantMap>& open_dict = std::nullopt) override;
  // True once the chart is drawn and the images of its painted scatter points have arrived.
  bool chart_shown() const { return _shown; }
  void delete_() override;
  // Its columns' job is detached when the tab closes (its result is dropped), so nothing calls the tab back.
  bool releasable() const override { return true; }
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

 signals:
  // The chart is drawn and its painted points are on screen (once per tab).
  void shown();

 private:
  void _draw_graph();
  void _on_columns_read(TVXThread* thread);
  void _on_drawn();
  void _check_shown();

  bool _shown = false;
};
