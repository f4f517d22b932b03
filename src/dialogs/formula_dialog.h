#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSizePolicy>
#include <QStringList>
#include <QTreeWidgetItem>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "foundation/number_format_util.h"
#include "tavrixcore/core_def/tvx_function.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/frame/data_frame.h"
#include "ui_form_formula.h"
#include "widgets/tvx_dialog.h"

class ExpressionMessageLabel;
class QLineEdit;
class TVXCodeTextEdit;
class TVXHighlighter;

// The formula builder over one worksheet's data: the function catalogue and the user's UDFs as a searchable
// tree, one row per parameter (a column or a typed value), the call text added into the final formula, tests
// of the call and of the formula on one row, and the Python UDF editor. Accepted, it hands back the formula
// text, the new column name and the sources of the UDFs that the formula calls. Every handler keeps its errors
// to itself: a bad row number or a failing evaluation shows in the matching result label. OK checks the formula
// against the columns first and stays open with the reason under the final formula when it does not compile.
class FormulaDialog : public TVXDialog {
  Q_OBJECT

 public:
  inline static const QString SELECT_OR_TYPE = QStringLiteral("Select column or type a value");
  inline static const QString SELECT_OR_TYPE_OPTIONAL = QStringLiteral("Select column or type a value (optional)");
  static const QString UDF_TEMPLATE;
  static const QString UDF_GUIDANCE_TEXT;

  FormulaDialog(QWidget* parent, std::shared_ptr<const tavrixcore::DataFrame> df);

  // The final formula trimmed, with its line feeds removed.
  QString get_formula_text() const;
  // Opened again after the step failed: the new column's name and the formula back, with why it failed.
  void set_retry(const QString& new_column_name, const QString& formula_text, const QString& message);

  Ui_FormulaForm ui;
  std::shared_ptr<const tavrixcore::DataFrame> df;
  tavrixcore::DataPrepC dpc;
  QList<QLabel*> arr_param_label;
  QList<QSizePolicy> arr_param_label_size_policy;
  QList<QComboBox*> arr_param_combo;
  QList<QLabel*> arr_param_test_label;
  std::optional<tavrixcore::TVXFunction> current_tvx_function;
  QStringList arr_used_udf;  // sources of the UDFs the formula calls, in call order
  NumberFormatUtil tvx_number_format_util;
  int fn_param_grid_last_processed_param_id = -1;
  int fn_param_grid_total_dynamic_param_shown = 0;
  QStringList arr_column;
  qint64 row_count = 0;
  bool new_column_name_edited_by_user = false;
  QSizePolicy h_pref_v_fixed_size_policy;
  TVXCodeTextEdit* udf_code_text_edit = nullptr;
  QHBoxLayout* code_box_layout = nullptr;
  bool edit_udf_mode = false;

  QTreeWidgetItem* cat_math_tree_item = nullptr;
  QTreeWidgetItem* cat_text_tree_item = nullptr;
  QTreeWidgetItem* cat_statistics_tree_item = nullptr;
  QTreeWidgetItem* cat_datetime_tree_item = nullptr;
  QTreeWidgetItem* cat_logic_tree_item = nullptr;
  QTreeWidgetItem* cat_udf_tree_item = nullptr;
  QPointer<TVXHighlighter> highlighter;             // of the final formula box, knows every listed function name
  ExpressionMessageLabel* message_label = nullptr;  // why the formula cannot run, under the final formula

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Runs a handler body; an error it lets through is shown in an error box instead of reaching Qt.
  void _guarded(const std::function<void()>& body);
  // The error's type and message as the result labels and the error box show it.
  static QString _error_text(const std::exception& e);

  // dialog spine
  void _connect_formula_handlers();
  void _on_ok();
  void _on_cancel();
  void _on_formula_help();
  void _on_final_formula_text_changed();
  void _on_new_column_name_edited();
  void _add_used_udf_to_list(const QString& formula_text);

  // catalogue tree and search
  void _populate_function_tree();
  void _on_function_selection_changed();
  static QString _get_function_details(const tavrixcore::TVXFunction& tvx_function);
  std::pair<int, int> _find_closest_match_in_function_tree(const QString& search_text);
  void _on_search_text_changed();

  // parameter grid
  void _populate_add_function_grid();
  void _add_param_to_function_grid();
  void _add_function_grid_bottom_widgets();

  // parameter values and type checks
  void _on_param_combo_changed(QComboBox* param_combo_box, const QString& text = {});
  static QString _check_df_param_type(const QString& param_name, const QString& dtype, const QString& expected_type);
  static QString _check_typed_param_type(const QString& param_name, const QString& typed_text,
                                         const QString& expected_type);
  QString _get_val_formatted(const QVariant& value) const;

  // call text
  // (function_code, all_required_params_entered, potential_formula_name)
  std::tuple<QString, bool, QString> _build_function() const;
  static QString _format_argument(const QString& text, const QStringList& arr_column);
  void _on_add_function();

  // instant tests
  void _on_test_function_checkbox_clicked();
  void _on_test_formula_checkbox_clicked();
  void _step_row(QLineEdit* row_edit, QLabel* result_label, int delta);
  void _on_test_function_row_no_edited();
  void _on_test_formula_row_no_edited();
  void _test_function();
  void _test_formula();
  // The row number of a test row field; none (with the reason in result_label) when it is not a whole number.
  std::optional<qint64> _read_row_no(QLineEdit* row_edit, QLabel* result_label) const;

  // UDF editor
  void _build_udf_editor();
  void _toggle_udf_editing_mode(bool udf_components_visible);
  void _on_add_udf();
  void _on_edit_udf();
  void _on_delete_udf();
  void _on_run_udf();
  void _on_register_or_update_udf();
  void _on_ignore_udf();
  void _highlight_error(const QString& udf_code, const QString& err_details);
  // Runs the code in the script namespace and validates it; false (with the label set) when it failed.
  bool _exec_and_validate_udf(const QString& code);
};
