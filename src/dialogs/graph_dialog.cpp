/*
 * Lets the user compose a graph as a list of layers, each one a chart type with its columns and
 * extra features. The form is checked and turned into a layer by add_layer, which appends it to
 * arr_layer; the visible list is then rebuilt from arr_layer, so the two share the same order. A
 * layer is a list of name and value pairs whose leading positions are fixed by chart type, and the
 * code that reads layers back depends on those positions. Accepting the dialog requires at least
 * one layer.
 */
#include "dialogs/graph_dialog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_type.h"

namespace {

// One layer entry, a two-item string list wrapped in a QVariant; pair_value and the feature loop
// in _update_layers_list unpack the same shape.
QVariant pair(const QString& name, const QString& value) { return QStringList{name, value}; }

// Reads the value of the entry at a position without checking its name. A position past the end or
// an incomplete entry gives an empty string.
QString pair_value(const QVariantList& layer, int index) {
  if (index >= layer.size()) return {};
  const QStringList entry = layer[index].toStringList();
  return entry.size() > 1 ? entry[1] : QString();
}

}  // namespace

// Fills the combos from the column list and preselects columns. arr_type is matched to arr_column
// by index, so both must be passed in the same order.
GraphDialog::GraphDialog(QWidget* parent, const QString& parent_tab_name, const QStringList& arr_column,
                         const QStringList& arr_type, const QStringList& arr_selected_columns)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().graph_icon());
  setWindowTitle(QStringLiteral("Ad-hoc graph for ") + parent_tab_name);
  this->arr_column = arr_column;
  this->arr_type = arr_type;
  this->arr_selected_columns = arr_selected_columns;
  ui.addNewGraphFrame->hide();
  ui.applyPushButton->hide();
  connect(ui.graphTypeComboBox, &QComboBox::currentIndexChanged, this, &GraphDialog::_on_graph_type_changed);
  connect(ui.deleteLayerPushButton, &QPushButton::clicked, this, &GraphDialog::_on_delete_layer);
  ui.additionalFeaturesTextEdit->setPlaceholderText(QStringLiteral("feature=value\nSample feature:\nlinestyle=--\n"));
  connect(ui.advanced_button, &QToolButton::pressed, this, &GraphDialog::_on_advanced_button);
  change_font_size(ui.advanced_button, {.increment_size = 1});

  ui.xAxisComboBox->addItem(SELECT_COLUMN);
  ui.xAxisComboBox->addItems(arr_column);
  ui.yAxisComboBox->addItem(SELECT_COLUMN);
  ui.yAxisComboBox->addItems(arr_column);
  ui.sizeComboBox->addItem(SELECT_COLUMN_OPTIONAL);
  ui.sizeComboBox->addItems(arr_column);
  ui.colorComboBox->addItem(SELECT_COLUMN_OPTIONAL);
  ui.colorComboBox->addItems(arr_column);
  // By position: X, Y, size, colour; a name that is not a column leaves its combo on the first item.
  const QList<QComboBox*> preselected{ui.xAxisComboBox, ui.yAxisComboBox, ui.sizeComboBox, ui.colorComboBox};
  // Stops at the shorter of the two lists, so fewer than four names preselect only the leading
  // combos and extra names are ignored.
  for (int i = 0; i < preselected.size() && i < arr_selected_columns.size(); ++i)
    preselected[i]->setCurrentText(arr_selected_columns[i]);

  ui.updateLayerPushButton->hide();
  connect(ui.addLayerPushButton, &QPushButton::clicked, this, &GraphDialog::_on_add_layer_button);
  IconManager& catalogue = icons();
  ui.graphTypeComboBox->addItem(catalogue.graph_plot_icon(), AppDef::GRAPH_PLOT);
  ui.graphTypeComboBox->addItem(catalogue.graph_hist_icon(), AppDef::GRAPH_HIST);
  ui.graphTypeComboBox->addItem(catalogue.graph_boxplot_icon(), AppDef::GRAPH_BOXPLOT);
  ui.graphTypeComboBox->addItem(catalogue.graph_bar_icon(), AppDef::GRAPH_BAR);
  ui.graphTypeComboBox->addItem(catalogue.graph_barh_icon(), AppDef::GRAPH_BARH);
  ui.graphTypeComboBox->addItem(catalogue.graph_scatter_icon(), AppDef::GRAPH_SCATTER);
  // Called explicitly so that the rows match the initial graph type and arrow, whatever signals
  // fired while the combo was being filled.
  _update_widget_visibility();
  _update_layers_list();
  // After the pre-selection, so that it keeps arr_selected_columns.
  for (QComboBox* combo : preselected)
    connect(combo, &QComboBox::currentIndexChanged, this, &GraphDialog::_on_axis_changed);
  connect(ui.tipPushButton, &QPushButton::clicked, this, &GraphDialog::_on_tip_button);
}

// The arrow on the button is the only record of this state: down means open. Changing the arrow
// elsewhere would open or close the options at the next refresh.
bool GraphDialog::advanced_options_on() const { return ui.advanced_button->arrowType() == Qt::DownArrow; }

void GraphDialog::_on_advanced_button() {
  ui.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
  _update_widget_visibility();
}

void GraphDialog::_on_graph_type_changed() { _update_widget_visibility(); }

// Shows only the rows the chosen graph type uses. Hiding a combo does not clear it, so add_layer
// must decide by graph type, not by content, which combos to read.
void GraphDialog::_update_widget_visibility() {
  ui.advanced_options_frame->setVisible(advanced_options_on());
  const QString style = ui.graphTypeComboBox->currentText();
  bool y_row = false;
  bool size_colour_rows = false;
  if (style == AppDef::GRAPH_PLOT || style == AppDef::GRAPH_BAR || style == AppDef::GRAPH_BARH) {
    y_row = true;
  } else if (style == AppDef::GRAPH_SCATTER) {
    y_row = true;
    size_colour_rows = true;
  }
  ui.yAxisLabel->setVisible(y_row);
  ui.yAxisComboBox->setVisible(y_row);
  ui.sizeLabel->setVisible(size_colour_rows);
  ui.sizeComboBox->setVisible(size_colour_rows);
  ui.colorLabel->setVisible(size_colour_rows);
  ui.colorComboBox->setVisible(size_colour_rows);
  // Shrinks or grows the dialog to fit the rows now visible.
  adjustSize();
}

// Index of the first free-form feature in a layer, after the fixed entries: type and x make 2, y
// makes 3, s and c make 5. It must change together with the order in which add_layer appends. An
// unknown type gives -1, which _update_layers_list never uses as an index because it throws first.
int GraphDialog::first_feature_index(const QString& layer_type) {
  if (layer_type == QLatin1String("hist") || layer_type == QLatin1String("boxplot")) return 2;
  if (layer_type == QLatin1String("plot") || layer_type == QLatin1String("bar") || layer_type == QLatin1String("barh"))
    return 3;
  if (layer_type == QLatin1String("scatter")) return 5;
  return -1;
}

// Builds the layer in a local list and appends it only once every check has passed. Any error
// therefore leaves arr_layer and the form unchanged, and the user can correct the input and try
// again.
void GraphDialog::add_layer() {
  const QString style = ui.graphTypeComboBox->currentText();
  const QString x = ui.xAxisComboBox->currentText();
  if (x == SELECT_COLUMN) {
    alert_box.error(QStringLiteral("Please select a column for X Axis."), {}, {}, {}, false, true);
    return;
  }
  QString y;
  QString size;
  QString colour;
  QString layer_type;
  bool y_required = true;
  const bool scatter = style == AppDef::GRAPH_SCATTER;
  if (style == AppDef::GRAPH_HIST) {
    layer_type = QStringLiteral("hist");
    // Histograms and box plots use x alone. The y combo is hidden for them and may still hold an
    // earlier choice, which this flag keeps out of the layer.
    y_required = false;
  } else if (style == AppDef::GRAPH_BOXPLOT) {
    layer_type = QStringLiteral("boxplot");
    y_required = false;
  } else if (style == AppDef::GRAPH_PLOT) {
    layer_type = QStringLiteral("plot");
  } else if (style == AppDef::GRAPH_BAR) {
    layer_type = QStringLiteral("bar");
  } else if (style == AppDef::GRAPH_BARH) {
    layer_type = QStringLiteral("barh");
  } else if (scatter) {
    layer_type = QStringLiteral("scatter");
    if (ui.sizeComboBox->currentText() != SELECT_COLUMN_OPTIONAL) size = ui.sizeComboBox->currentText();
    if (ui.colorComboBox->currentText() != SELECT_COLUMN_OPTIONAL) colour = ui.colorComboBox->currentText();
  } else {
    throw tavrixcore::InvalidInputError(QStringLiteral("Unknown graph type: ") + style);
  }

  // The order is part of the format: type at 0, x at 1, then y, s and c where used. Readers go by
  // position, so a new fixed entry also means updating first_feature_index.
  QVariantList layer{pair(QStringLiteral("type"), layer_type), pair(QStringLiteral("x"), x)};
  if (y_required) {
    y = ui.yAxisComboBox->currentText();
    if (y == SELECT_COLUMN) {
      alert_box.error(QStringLiteral("Please select a column for Y Axis."), {}, {}, {}, false, true);
      return;
    }
  }
  if (!y.isEmpty()) layer << pair(QStringLiteral("y"), y);
  // A text column where the chart needs numbers: said here, with the form as the user left it.
  const QList<std::pair<QString, QString>> numbers{
      {layer_type == QLatin1String("hist") ? x : QString(), QStringLiteral("a histogram")},
      {layer_type == QLatin1String("boxplot") ? x : QString(), QStringLiteral("a box plot")},
      {layer_type == QLatin1String("bar") ? y : QString(), QStringLiteral("bar heights")},
      {layer_type == QLatin1String("barh") ? x : QString(), QStringLiteral("bar lengths")},
      {size, QStringLiteral("a marker size")}};
  // Roles that do not apply have an empty name and are skipped. For a bar chart of x "city" and y
  // "price" only "price" is checked, so text categories are fine; for a horizontal bar the lengths
  // come from x, so x is checked instead.
  for (const auto& [name, use] : numbers)
    if (!name.isEmpty() && holds_text(name)) {
      alert_box.error(QStringLiteral("Column '%1' holds text; %2 needs numbers").arg(name, use), {}, {}, {}, false,
                      true);
      return;
    }
  // A scatter layer always has both, so that its features start at the same place.
  if (!size.isEmpty() || scatter) layer << pair(QStringLiteral("s"), size);
  // An unset colour is stored as an empty value, which the layer list shows as "None".
  if (!colour.isEmpty() || scatter) layer << pair(QStringLiteral("c"), colour);

  QString features = ui.additionalFeaturesTextEdit->toPlainText();
  if (!features.isEmpty()) {
    // Quotes are dropped, so linestyle='--' and linestyle=-- give the same pair. Spaces are kept
    // as typed.
    features.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    for (const QString& line : features.split(QLatin1Char('\n'))) {
      if (line.isEmpty()) continue;
      const QStringList parts = line.split(QLatin1Char('='));
      // Exactly one "=" is allowed per line: "a=b=c" splits into three parts and "abc" into one,
      // and both are refused. Blank lines were skipped above.
      if (parts.size() != 2) {
        alert_box.error(QStringLiteral("Please use feature_name=some_value format\nfor the below feature.\n") + line,
                        {}, {}, {}, false, true);
        return;
      }
      layer << pair(parts[0], parts[1]);
    }
  }

  // The explicit QVariant keeps the layer as one element; appending the bare list would add its
  // entries to arr_layer one by one.
  arr_layer << QVariant(layer);
  _update_layers_list();
  // Clears the form for the next layer but keeps the graph type. Where a selection changes, this
  // also triggers _on_axis_changed, which empties arr_selected_columns.
  ui.xAxisComboBox->setCurrentText(SELECT_COLUMN);
  ui.yAxisComboBox->setCurrentText(SELECT_COLUMN);
  ui.sizeComboBox->setCurrentText(SELECT_COLUMN_OPTIONAL);
  ui.colorComboBox->setCurrentText(SELECT_COLUMN_OPTIONAL);
  ui.additionalFeaturesTextEdit->setPlainText(QString());
}

void GraphDialog::_on_add_layer_button() { add_layer(); }

// Looks up the column's type at the same index in arr_type. A column that is unknown or has no
// type counts as not text, so it does not block a layer.
bool GraphDialog::holds_text(const QString& column) const {
  const qsizetype i = arr_column.indexOf(column);
  if (i < 0 || i >= arr_type.size()) return false;
  return tavrixcore::value_type_is_text(arr_type[i]);
}

// With no layers yet, the current form is taken as the single layer, so a simple graph needs no
// click on Add. If add_layer refuses it, the list is still empty and the dialog stays open. Once a
// layer exists, whatever is left in the form is not added.
void GraphDialog::accept() {
  if (arr_layer.isEmpty()) add_layer();
  if (arr_layer.isEmpty()) return;
  TVXDialog::accept();
}

// The preselected columns hold only until an axis, size or colour choice changes, whether by the
// user or by the reset in add_layer.
void GraphDialog::_on_axis_changed() { arr_selected_columns.clear(); }

// Opens the documentation page from the preferences. A local page is checked for existence first,
// and paths are shown in native file form instead of as a URL.
void GraphDialog::_on_tip_button() {
  const QUrl page(app_prefs().help__graph_features_page());
  const QString shown = page.isLocalFile() ? page.toLocalFile() : page.toString();
  // A browser would only show its own error for a page that is not there.
  if (page.isLocalFile() && !QFileInfo::exists(page.toLocalFile())) {
    alert_box.error(QStringLiteral("The features documentation ") + shown + QStringLiteral(" was not found."));
    return;
  }
  if (!QDesktopServices::openUrl(page))
    alert_box.error(QStringLiteral("Could not open the features documentation ") + shown +
                    QStringLiteral(": no web browser is set up to open it."));
}

void GraphDialog::_on_delete_layer() {
  // List rows and arr_layer share one order, so the row is also the index of the layer to remove.
  // Without a current item the row is -1.
  const int row = ui.layersListWidget->selectionModel()->currentIndex().row();
  if (row < 0) {
    alert_box.error(QStringLiteral("Please select a layer to delete."), {}, {}, {}, false, true);
    return;
  }
  arr_layer.removeAt(row);
  ui.layersListWidget->clearSelection();
  // Rebuilding from arr_layer brings the rows back in step with it after the removal.
  _update_layers_list();
}

// Rebuilds the whole list from arr_layer, one row per entry in the same order, which
// _on_delete_layer relies on. Sorting or filtering the rows here would make it delete the wrong
// layer.
void GraphDialog::_update_layers_list() {
  ui.layersListWidget->clear();
  IconManager& catalogue = icons();
  for (const QVariant& entry : arr_layer) {
    const QVariantList layer = entry.toList();
    const QString layer_type = pair_value(layer, 0);
    const QString x = pair_value(layer, 1);
    // Read by position before the type is known. For a histogram or box plot, index 2 is already a
    // feature, so those branches must not use y.
    const QString y = pair_value(layer, 2);
    QString text;
    QIcon icon;
    if (layer_type == QLatin1String("hist")) {
      text = QStringLiteral("Histogram (X: ") + x;
      icon = catalogue.graph_hist_icon();
    } else if (layer_type == QLatin1String("boxplot")) {
      text = QStringLiteral("Boxplot (X: ") + x;
      icon = catalogue.graph_boxplot_icon();
    } else if (layer_type == QLatin1String("plot")) {
      text = QStringLiteral("Plot (X: ") + x + QStringLiteral(", Y: ") + y;
      icon = catalogue.graph_plot_icon();
    } else if (layer_type == QLatin1String("bar")) {
      text = QStringLiteral("Bar (X: ") + x + QStringLiteral(", Y: ") + y;
      icon = catalogue.graph_bar_icon();
    } else if (layer_type == QLatin1String("barh")) {
      text = QStringLiteral("Horizontal Bar (X: ") + x + QStringLiteral(", Y: ") + y;
      icon = catalogue.graph_barh_icon();
    } else if (layer_type == QLatin1String("scatter")) {
      // add_layer always stores both entries for a scatter layer, even when empty, so 3 and 4 are
      // size and colour and never features.
      const QString size = pair_value(layer, 3);
      const QString colour = pair_value(layer, 4);
      text = QStringLiteral("Scatter Plot (X: ") + x + QStringLiteral(", Y: ") + y + QStringLiteral(", Size: ") +
             (size.isEmpty() ? QStringLiteral("None") : size) + QStringLiteral(", Color: ") +
             (colour.isEmpty() ? QStringLiteral("None") : colour);
      icon = catalogue.graph_scatter_icon();
    } else {
      throw tavrixcore::InvalidInputError(QStringLiteral("Unknown chart type ") + layer_type);
    }
    // Appends the features after the fixed entries. A plot of a and b with linestyle=-- starts at
    // index 3 and reads "Plot (X: a, Y: b, linestyle: --)".
    for (int i = first_feature_index(layer_type); i < layer.size(); ++i) {
      const QStringList feature = layer[i].toStringList();
      text += QStringLiteral(", ") + feature.value(0) + QStringLiteral(": ") + feature.value(1);
    }
    text += QLatin1Char(')');
    // The list widget takes ownership of the item, and clear() deletes it at the next rebuild.
    ui.layersListWidget->addItem(new QListWidgetItem(icon, text));
  }
}
