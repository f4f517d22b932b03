#pragma once

#include <QListWidgetItem>
#include <QString>
#include <QVariantList>
#include <functional>

#include "tavrixcore/frame/value_type.h"
#include "ui_form_pick_values.h"
#include "widgets/tvx_dialog.h"

// Ticks some distinct values of one column. The provider is asked for the values while the dialog is built and
// answers through the receiver: "Select All" first, the missing values as "Blank" under it, then the other values
// in ascending order (an exact decimal column's digits in numeric order). The caller reads the ticked rows of
// ui.listWidget after an accepted run (row 0 excluded).
class PickUniqueValueDialog : public TVXDialog {
  Q_OBJECT

 public:
  using Receiver = std::function<void(const QVariantList&)>;
  using Provider = std::function<void(const QString& col_name, int rows_to_return, const Receiver& receiver)>;

  PickUniqueValueDialog(QWidget* parent, const Provider& unique_value_provider, const QString& selected_column,
                        const tavrixcore::ValueType& value_type = {});

  // The text a list row shows for a value; missing values (null, NaN) are "Blank".
  static QString item_text(const QVariant& value);
  static bool is_missing(const QVariant& value);

  static inline const QString SELECT_ALL = QStringLiteral("Select All");
  static inline const QString BLANK_TEXT = QStringLiteral("Blank");
  // Item data that marks the rows of missing values (a text value "Blank" has the same text).
  static constexpr int MISSING_ROLE = Qt::UserRole + 1;

  Ui_PickValuesForm ui;
  Provider unique_value_provider;
  QString selected_column;
  tavrixcore::ValueType value_type;
  QVariantList unique_values;

 private:
  void _on_unique_value_received(const QVariantList& unique_values);
  void _on_list_widget_clicked(QListWidgetItem* item);
};
