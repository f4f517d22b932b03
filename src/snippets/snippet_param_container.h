#pragma once

#include <QStringList>
#include <QVariant>
#include <memory>

#include "foundation/msg_box.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"

class QWidget;
class Ui_SnippetParamForm;
namespace tavrixcore {
class Logger;
}

// One input row of a snippet parameter: a choice list, a text field or a date-time editor chosen from the
// parameter's type, and for list parameters an add button with the list of added values and a remove button.
// Not a widget: the row's widgets belong to the parent given to the constructor.
//
// Values are QVariants: invalid (absent), bool, qint64, double or QString; a list parameter yields a
// QVariantList of values of the parameter's type.
class SnippetParamContainer {
 public:
  static constexpr int PARAM_LABEL_INDENT = 5;

  SnippetParamContainer(QWidget* parent, tavrixcore::SnippetParam snippet_param, QStringList column_list,
                        int param_label_width);
  ~SnippetParamContainer();
  SnippetParamContainer(const SnippetParamContainer&) = delete;
  SnippetParamContainer& operator=(const SnippetParamContainer&) = delete;

  // The row's value; never throws (a text that is not of the parameter's type is logged and gives absent).
  QVariant get_current_value(bool remove_current_value = false, bool ignore_list_items = false);
  // Pixels a label needs for the text: its advance in the labels' font plus twice the indent.
  static int get_text_width(const QString& string);

  // Text form of a value as a list item shows it (100.0, 1e-05, True).
  static QString value_text(const QVariant& value);
  // The value converted to type; throws InvalidInputError for a text that is not one.
  static QVariant convert_type(tavrixcore::SnippetParamTypes type, const QVariant& val);

  void _on_param_add_button_clicked();
  void _on_param_remove_button_clicked();

  std::unique_ptr<Ui_SnippetParamForm> ui;
  QStringList column_list;
  MsgBox alert_box;
  tavrixcore::SnippetParam snippet_param;
  int param_label_width = 0;
  bool is_date_time = false;
  bool is_combo = false;
  bool is_edit = false;

 private:
  static tavrixcore::Logger& logger();
  void _adjust_visible_state();
  void _attach_event_handlers();
  void _fill_widget_values();
  void _handle_help_and_spacer_status();
  QVariant _convert_type(const QVariant& val) const { return convert_type(snippet_param.param_type, val); }
};
