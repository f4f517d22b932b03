#pragma once

#include <QStringList>
#include <QVariantList>

#include "ui_form_graph.h"
#include "widgets/tvx_dialog.h"

// Defines an ad-hoc chart of a worksheet as a list of layers: the chart style, the X, Y, size and colour columns
// and extra "feature=value" plotting features per layer. The chart tab reads arr_layer, the legend check and the
// title after an accepted run.
//
// arr_layer holds one QVariantList per layer, each entry a QStringList pair {name, value}. The leading entries
// are "type" and "x", then "y" for plot, bar, barh and scatter, then "s" and "c" for scatter (empty when no
// column was chosen); the feature pairs follow them.
class GraphDialog : public TVXDialog {
  Q_OBJECT

 public:
  GraphDialog(QWidget* parent, const QString& parent_tab_name, const QStringList& arr_column,
              const QStringList& arr_type, const QStringList& arr_selected_columns);

  // True while the advanced options are expanded (the arrow of advanced_button points down).
  bool advanced_options_on() const;
  // Appends one layer built from the form, or says why it cannot (a missing column, a text column where the
  // chart needs numbers, a malformed feature) and leaves the form as it is. Also called by the chart tab after
  // the dialog closed with no layer.
  void add_layer();
  // OK with no layer listed adds the form's layer first; when the form cannot make one, the dialog stays open
  // with the user's choices and says why.
  void accept() override;

  // The position of the first feature pair in a layer of the given type; -1 for an unknown type.
  static int first_feature_index(const QString& layer_type);

  Ui_GraphForm ui;
  QVariantList arr_layer;
  QStringList arr_column;
  QStringList arr_type;
  QStringList arr_selected_columns;
  const QString SELECT_COLUMN = QStringLiteral("Select column");
  const QString SELECT_COLUMN_OPTIONAL = QStringLiteral("Select column (optional)");

 private:
  bool holds_text(const QString& column) const;  // by arr_type
  void _on_advanced_button();
  void _on_graph_type_changed();
  void _update_widget_visibility();
  void _on_add_layer_button();
  void _on_axis_changed();
  void _on_tip_button();
  void _on_delete_layer();
  void _update_layers_list();
};
