#pragma once

#include <QIcon>
#include <QLabel>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/explore2_result.h"
#include "foundation/explore2_task.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "ui_form_save.h"
#include "widgets/save_mode.h"
#include "widgets/tvx_dialog.h"

namespace tavrixcore {
class CloudNode;
class CloudRegion;
class EngConf;
class WorksheetManager;
}  // namespace tavrixcore

// Save, save as, export data or apply steps to another source: one dialog for the four operations of SaveMode.
// It only collects choices; the worksheet tab reads output_conn_conf(), save_mode, input_conn_conf() and
// include_data once exec() was accepted and does the work. The operation combo's index is the SaveMode value.
class SaveDialog : public TVXDialog {
  Q_OBJECT

 public:
  // The platform's save-file dialog; replaceable so that tests can answer it. Returns "" when cancelled.
  using SaveFileAsker = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter, QString* selected_filter)>;
  inline static SaveFileAsker get_save_file_name;

  SaveDialog(QWidget* parent, bool is_local_file, const QString& tab_name, SaveMode save_mode, qint64 row_count,
             std::shared_ptr<tavrixcore::WorksheetManager> wsm);

  bool advanced_options_on() const;
  tavrixcore::ConnConfPtr input_conn_conf() const { return _input_conn_conf; }
  // The destination, a new configuration on every read: a path in the path box becomes a local file with the
  // included-data choice; a local file chosen in the explorer keeps its path and takes that choice too; any other
  // explorer choice is returned as chosen. None until a destination is known.
  tavrixcore::ConnConfPtr output_conn_conf() const;

  // The default folder of saved worksheets, created with its parents when missing.
  static QString _get_app_path();
  // A path typed in the path box as the file it names: "~" is the home folder, and a name without a folder (or a
  // relative one) lies in the default folder, which the box shows.
  static QString typed_path(const QString& typed);

  Ui_SaveForm ui;
  bool is_local_file = true;
  std::shared_ptr<tavrixcore::WorksheetManager> wsm;
  QString tab_name;
  qint64 row_count = 0;
  std::shared_ptr<tavrixcore::CloudNode> input_node;
  std::shared_ptr<tavrixcore::EngConf> input_eng_conf;
  std::shared_ptr<tavrixcore::CloudNode> output_node;
  std::shared_ptr<tavrixcore::EngConf> output_eng_conf;
  bool save_mode = false;
  bool export_data_mode = false;
  bool apply_steps_mode = false;
  bool include_data = true;

  inline static const QString LOCAL_APPLY_STEPS_MSG = QStringLiteral(
      "Applying steps to a different data source is not supported for Local Files.\n\nPlease read your data using a "
      "Cloud Worker to flexibly switch between data sources. If you need to use a local data source, please upload it "
      "to a cloud location first.");
  inline static const QString NO_DATA_WARNING = QStringLiteral(
      "Warning: If you do not include any data and loose access to the current data sources, opening the worksheet "
      "later will result in an empty view with steps only. We recommended you to include at least some data.");
  inline static const QString SELECT_INPUT_FIRST_MSG = QStringLiteral("Please select input data source first");
  inline static const QString PARQUET_TITLE = QStringLiteral("Cloud Worker needed");
  inline static const QString PARQUET_MSG = QStringLiteral(
      "Parquet files need to be processed on a Cloud Worker. \nPlease select a Cloud Worker file as data destination");
  inline static const QString ROWS_TITLE = QStringLiteral("Rows to include");

 private:
  friend struct SaveDialogTestAccess;

  // construction, modes and results
  void _on_advanced_button();
  void _set_operation_combo_with_mode(SaveMode save_mode);
  QString _get_default_file_name() const;
  void _set_defaults(SaveMode save_mode);
  // Throws InvalidInputError "Unknown mode <value>" for a value outside SaveMode.
  void _update_mode(SaveMode save_mode);

  // operation choice, visibility, included data, warnings
  void _populate_combos();
  void _populate_operation_combo();
  static QString _get_save_mode_combo_text(SaveMode save_mode);
  QIcon _get_save_mode_combo_icon(SaveMode save_mode) const;
  void _on_operation_changed();
  void _handle_widget_visibility();
  void _on_include_data_sampling_combo_changed();
  void _include_data_changed();
  QString _get_include_data_sampling_combo_value() const;
  void _display_warning(const QString& warning);
  void _hide_warning();
  // Accepts unless the rows to include are not a usable number, or a typed worksheet save names another kind of
  // file (then the dialog switches to Export Data and stays open).
  void _on_ok();
  // The rows box as a whole number; none for other text.
  std::optional<qint64> _rows_to_include() const;

  // input data source and output destination
  void _on_input_conn_browse_button_clicked();
  void _on_output_conn_browse_button_clicked();
  void _start_explore(bool is_input, const std::optional<QList<std::shared_ptr<tavrixcore::CloudRegion>>>& regions = {},
                      const std::optional<QList<tavrixcore::TVXConn>>& allowed_conn_types = {},
                      const std::optional<QStringList>& allowed_node_instance_ids = {},
                      const std::optional<QString>& default_file_name = {});
  void _handle_local_save();
  // A local file for a save: another kind than a worksheet switches to Export Data; Parquet is refused (false).
  bool _take_local_path(const QString& path);
  std::optional<QString> _show_local_file_dialog();
  void _explore2_task_complete(bool is_input, const Explore2Result& explore2_result);
  static void _handle_conn_img_label(const tavrixcore::ConnConfPtr& conn_conf, QLabel* img_label);

  tavrixcore::ConnConfPtr _input_conn_conf;
  std::shared_ptr<tavrixcore::CloudRegion> _input_region;
  tavrixcore::ConnConfPtr _output_conn_conf;
  // The destination was chosen in the explorer (the path box no longer names it).
  bool _output_from_explorer = false;
  QString _asked_path;  // the file the save-file dialog chose, which it asked to replace
  // The worker or engine warning shown last, so that a later choice can take it away.
  QString _conn_warning;
};
