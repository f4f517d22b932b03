/*
 * Lets the user choose what to do with a worksheet (save it, export its data or apply its steps to
 * another source) and where the result goes. The operation combo drives the rest: a change resets
 * the mode flags and the path box and works out again which widgets show. The destination comes
 * from the path box or from the data source chooser, and output_conn_conf() settles which one
 * counts. Row choices live in the widgets and are read when the result is asked for. OK goes
 * through _on_ok, which accepts only when no check stops it.
 */
#include "dialogs/save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>

#include "dialogs/source_chooser.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/service_slot.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/local_region.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using tavrixcore::CloudRegion;
using tavrixcore::ConnConfPtr;
using tavrixcore::CoreDef;
using tavrixcore::LocalFileConnConf;
using tavrixcore::TVXConn;

namespace {

constexpr qint64 MAX_ROWS = AppDef::MAX_RECOMMENDED_ROWS_TO_SAVE;
constexpr int CONN_IMG_SIZE = 32;

bool ends_with_ci(const QString& text, const QString& suffix) { return text.endsWith(suffix, Qt::CaseInsensitive); }

}  // namespace

// ---- construction, modes and results

SaveDialog::SaveDialog(QWidget* parent, bool is_local_file, const QString& tab_name, SaveMode save_mode,
                       qint64 row_count, std::shared_ptr<tavrixcore::WorksheetManager> wsm)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().save_icon);
  this->is_local_file = is_local_file;
  this->wsm = std::move(wsm);
  // Filled before the combo's signal is connected: adding the first item moves the index from -1
  // to 0, which would otherwise run _on_operation_changed in a half-built dialog.
  _populate_combos();
  change_font_size(ui.input_data_label, {.is_bold = true, .weight = QFont::Bold});
  change_font_size(ui.input_conn_summary_label, {.is_italic = true});
  change_font_size(ui.output_data_label, {.is_bold = true, .weight = QFont::Bold});
  change_font_size(ui.output_conn_summary_label, {.is_italic = true});
  change_font_size(ui.cloud_node_label, {.is_italic = true});
  change_font_size(ui.warning_label, {.is_bold = true, .weight = QFont::Bold});
  this->tab_name = tab_name;
  this->row_count = row_count;
  ui.input_conn_img_label->setText(QString());
  ui.output_conn_img_label->setText(QString());

  connect(ui.advanced_button, &QToolButton::pressed, this, &SaveDialog::_on_advanced_button);
  change_font_size(ui.advanced_button, {.increment_size = 1});
  connect(ui.operation_combo, &QComboBox::currentIndexChanged, this, &SaveDialog::_on_operation_changed);
  connect(ui.include_data_sampling_combo, &QComboBox::currentTextChanged, this,
          &SaveDialog::_on_include_data_sampling_combo_changed);
  connect(ui.input_conn_browse_button, &QToolButton::clicked, this, &SaveDialog::_on_input_conn_browse_button_clicked);
  connect(ui.output_conn_browse_button, &QToolButton::clicked, this,
          &SaveDialog::_on_output_conn_browse_button_clicked);
  // The form connects accepted to accept(); OK goes through the checks instead.
  disconnect(ui.buttonBox, &QDialogButtonBox::accepted, this, nullptr);
  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &SaveDialog::_on_ok);

  // Needs is_local_file, set above, because the mode decides the window's layout together with it.
  _set_operation_combo_with_mode(save_mode);
  // Has to follow the operation choice: _update_mode overwrites the path box and would wipe the
  // default path.
  _set_defaults(save_mode);
  // Above the limit the dialog proposes the top MAX_ROWS rows and toggles the advanced options. A
  // worksheet of exactly MAX_ROWS rows takes the other branch and keeps its full count.
  if (row_count > MAX_ROWS) {
    ui.include_data_sampling_combo->setCurrentText(QStringLiteral("Include Top"));
    ui.include_data_rows_edit->setText(QString::number(MAX_ROWS));
    _on_advanced_button();
  } else {
    ui.include_data_rows_edit->setText(QString::number(row_count));
  }
}

// The button's arrow is the only record of this state, so whatever changes the arrow also changes
// what _handle_widget_visibility shows.
bool SaveDialog::advanced_options_on() const { return ui.advanced_button->arrowType() == Qt::DownArrow; }

void SaveDialog::_on_advanced_button() {
  ui.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
  _handle_widget_visibility();
}

void SaveDialog::_set_operation_combo_with_mode(SaveMode save_mode) {
  // The enum value doubles as the combo position, and _on_operation_changed turns the position
  // back into a mode. all_save_modes() must therefore list the modes in the order of their values,
  // starting at 0.
  ui.operation_combo->setCurrentIndex(static_cast<int>(save_mode));
  // setCurrentIndex emits nothing when the index is already the wanted one, so the handler is also
  // called by hand. When the index did change, this second run sets the same state again. For a
  // refused APPLY_STEPS it finds index 0, so the message is not repeated.
  _on_operation_changed();
}

QString SaveDialog::_get_app_path() {
  const QString path = CoreDef::WORKING_DIR();
  // mkpath also succeeds when the folder already exists, so the throw means that it could not be
  // made. In the two save modes the error leaves through the constructor.
  if (!QDir().mkpath(path))
    throw tavrixcore::Error(QStringLiteral("Could not create the folder %1").arg(QDir::toNativeSeparators(path)));
  return path;
}

QString SaveDialog::_get_default_file_name() const {
  return tab_name.endsWith(CoreDef::APP_FILE_TYPE) ? tab_name : tab_name + CoreDef::APP_FILE_TYPE;
}

void SaveDialog::_set_defaults(SaveMode save_mode) {
  // The other two operations keep what _update_mode put in the box.
  if (save_mode != SaveMode::SAVE && save_mode != SaveMode::SAVE_AS) return;
  const QString path = QDir(_get_app_path()).filePath(_get_default_file_name());
  ui.output_conn_edit->setText(path);
  _output_conn_conf = std::make_shared<LocalFileConnConf>(path);
}

void SaveDialog::_update_mode(SaveMode save_mode) {
  // The parameter hides the member flag of the same name, hence this->. All three flags are
  // cleared first, so no more than one is on after the switch.
  this->save_mode = false;
  export_data_mode = false;
  apply_steps_mode = false;
  switch (save_mode) {
    case SaveMode::SAVE:
    case SaveMode::SAVE_AS:
      this->save_mode = true;
      setWindowTitle(QStringLiteral("Save Worksheet"));
      break;
    case SaveMode::EXPORT_DATA:
      export_data_mode = true;
      setWindowTitle(QStringLiteral("Export Data"));
      break;
    case SaveMode::APPLY_STEPS:
      apply_steps_mode = true;
      setWindowTitle(QStringLiteral("Apply Steps"));
      break;
    default:
      throw tavrixcore::InvalidInputError(QStringLiteral("Unknown mode %1").arg(static_cast<int>(save_mode)));
  }
  ui.cloud_node_label->setText(QString());
  // A local export starts in the default folder, shown in the box: a name typed after it, or alone, goes there.
  const QString folder = QDir::toNativeSeparators(QDir(CoreDef::WORKING_DIR()).absolutePath() + u'/');
  ui.output_conn_edit->setText(save_mode == SaveMode::EXPORT_DATA && is_local_file ? folder : QString());
  ui.output_conn_edit->setToolTip(QStringLiteral("A name without a folder is written in %1").arg(folder));
  // Comes last because it reads the flags set above.
  _handle_widget_visibility();
}

// Takes the chooser's result first, then the text in the box, then the stored conf. A chosen local
// file and a typed path also get the sampling method and row count shown at the moment of the
// call; a chosen destination of another kind is returned as stored.
ConnConfPtr SaveDialog::output_conn_conf() const {
  const auto with_rows = [this](std::shared_ptr<LocalFileConnConf> conf) -> ConnConfPtr {
    conf->sampling_method = _get_include_data_sampling_combo_value();
    conf->sample_size = _rows_to_include();
    return conf;
  };
  if (_output_from_explorer) {
    // The rows are written into a clone, so the stored conf stays as the chooser gave it however
    // often this is called.
    if (auto local = std::dynamic_pointer_cast<LocalFileConnConf>(_output_conn_conf))
      return with_rows(std::static_pointer_cast<LocalFileConnConf>(ConnConfPtr(local->clone())));
    return _output_conn_conf;
  }
  // The box is emptied on every change of operation, so any text in it is this operation's path. Blanks are no path.
  const QString typed = ui.output_conn_edit->text().trimmed();
  if (!typed.isEmpty()) return with_rows(std::make_shared<LocalFileConnConf>(typed_path(typed)));
  return _output_conn_conf;
}

// Turns the text of the box into a full path, so that _on_ok, output_conn_conf() and _asked_path
// all compare and use the same form. "report.csv" becomes a file in the working folder,
// "~/a/../b.csv" becomes b.csv in the home folder, and blank text stays empty.
QString SaveDialog::typed_path(const QString& typed) {
  QString path = typed.trimmed();
  // The tilde goes first: Qt counts "~/x" as relative, so the next step would put it under the
  // working folder. mid(1) keeps the slash, giving home + "/x". A form such as "~name" is not
  // expanded and is treated as a plain relative name.
  if (path == u'~' || path.startsWith(QStringLiteral("~/"))) path = QDir::homePath() + path.mid(1);
  if (!path.isEmpty() && QFileInfo(path).isRelative()) path = QDir(CoreDef::WORKING_DIR()).filePath(path);
  return path.isEmpty() ? path : QDir::cleanPath(path);
}

// ---- operation choice, visibility, included data, warnings

void SaveDialog::_populate_combos() { _populate_operation_combo(); }

void SaveDialog::_populate_operation_combo() {
  for (SaveMode mode : all_save_modes())
    ui.operation_combo->addItem(_get_save_mode_combo_icon(mode), _get_save_mode_combo_text(mode),
                                static_cast<int>(mode));
}

QString SaveDialog::_get_save_mode_combo_text(SaveMode save_mode) {
  switch (save_mode) {
    case SaveMode::SAVE:
      return QStringLiteral("Save Worksheet");
    case SaveMode::SAVE_AS:
      return QStringLiteral("Save Worksheet As");
    case SaveMode::EXPORT_DATA:
      return QStringLiteral("Export Data");
    case SaveMode::APPLY_STEPS:
      return QStringLiteral("Apply Steps to another Data Source");
  }
  // Reached only by a value outside the enum.
  return {};
}

QIcon SaveDialog::_get_save_mode_combo_icon(SaveMode save_mode) const {
  return save_mode == SaveMode::SAVE || save_mode == SaveMode::SAVE_AS ? icons().save_icon : icons().export_data_icon;
}

void SaveDialog::_on_operation_changed() {
  const SaveMode mode = SaveMode_from_value(ui.operation_combo->currentIndex());
  _update_mode(mode);
  if (mode == SaveMode::APPLY_STEPS && is_local_file) {
    alert_box.information(LOCAL_APPLY_STEPS_MSG);
    // Changing the index runs this handler again, nested, and that inner run moves flags, title
    // and widgets to the first operation. Nothing may follow here that still relies on mode.
    ui.operation_combo->setCurrentIndex(0);
  }
}

void SaveDialog::_handle_widget_visibility() {
  const bool any_mode = save_mode || export_data_mode || apply_steps_mode;
  // Decides between the read-only summary label and the editable path box, which exclude each
  // other here. Saving shows the box, applying steps shows the summary, and an export shows the
  // box only for a local file.
  const bool summary = is_local_file ? apply_steps_mode : (export_data_mode || apply_steps_mode);
  ui.advanced_button->setVisible(save_mode);
  ui.include_data_frame->setVisible(save_mode && advanced_options_on());
  ui.output_conn_browse_button->setVisible(any_mode);
  ui.output_data_label->setVisible(any_mode);
  ui.output_conn_summary_label->setVisible(summary);
  ui.output_conn_img_label->setVisible(summary && _output_conn_conf != nullptr);
  ui.output_conn_edit->setVisible(!summary);
  ui.input_conn_browse_button->setVisible(apply_steps_mode);
  ui.input_data_label->setVisible(apply_steps_mode);
  ui.input_conn_img_label->setVisible(apply_steps_mode && _input_conn_conf != nullptr);
  ui.input_conn_summary_label->setVisible(apply_steps_mode);
  ui.cloud_node_label->setVisible(apply_steps_mode);
  // Each layout pass hides the warning, so a warning that should stay visible has to be displayed
  // after this call.
  ui.warning_label->setVisible(false);
  adjustSize();
}

void SaveDialog::_on_include_data_sampling_combo_changed() { _include_data_changed(); }

void SaveDialog::_include_data_changed() {
  // The choice is recognised by the start of its lower-cased text, here and in
  // _get_include_data_sampling_combo_value. Rewording the combo's items means changing these
  // prefixes too.
  const QString choice = ui.include_data_sampling_combo->currentText().toLower();
  include_data = !choice.startsWith(QStringLiteral("do not"));
  // Only "include all" may propose more than MAX_ROWS. The other choices start at the smaller of
  // the two numbers, so a worksheet with 50 rows proposes 50 as long as the limit is higher.
  const qint64 rows = choice.startsWith(QStringLiteral("include all")) ? row_count : std::min(row_count, MAX_ROWS);
  ui.include_data_rows_edit->setText(QString::number(rows));
  ui.include_data_rows_edit->setVisible(include_data);
  ui.include_data_rows_label->setVisible(include_data);
  if (include_data) {
    _hide_warning();
  } else {
    _display_warning(NO_DATA_WARNING);
    // Replaces the number set above, so that a result read without data carries a row count of 0.
    ui.include_data_rows_edit->setText(QStringLiteral("0"));
  }
}

QString SaveDialog::_get_include_data_sampling_combo_value() const {
  const QString choice = ui.include_data_sampling_combo->currentText().toLower();
  if (choice.startsWith(QStringLiteral("include top"))) return QStringLiteral("TOP");
  if (choice.startsWith(QStringLiteral("include bottom"))) return QStringLiteral("BOTTOM");
  // "Do not include" ends here as well; it differs from "include all" by include_data being false
  // and by the row count of 0.
  return QStringLiteral("ALL");
}

void SaveDialog::_display_warning(const QString& warning) {
  ui.warning_label->setText(warning);
  ui.warning_label->setVisible(true);
  adjustSize();
}

void SaveDialog::_hide_warning() {
  ui.warning_label->setVisible(false);
  adjustSize();
}

std::optional<qint64> SaveDialog::_rows_to_include() const {
  bool ok = false;
  const qint64 n = ui.include_data_rows_edit->text().trimmed().toLongLong(&ok);
  // toLongLong also fails on blank text, fractions and numbers too large for 64 bits. So "12.5"
  // and "-3" both give no value, while "0" is valid here and is judged in _on_ok.
  if (!ok || n < 0) return std::nullopt;
  return n;
}

void SaveDialog::_on_ok() {
  // The row box matters only when a worksheet is saved with data; in other cases its text is not
  // checked.
  if (save_mode && include_data) {
    const QString text = ui.include_data_rows_edit->text();
    const std::optional<qint64> rows = _rows_to_include();
    const QString method = _get_include_data_sampling_combo_value();
    if (!rows) {
      alert_box.error(QStringLiteral("The rows to include must be a whole number; '%1' is not.").arg(text), {},
                      ROWS_TITLE, std::nullopt, false, true);
      return;
    }
    // Zero is accepted with ALL, which lets an empty worksheet be saved; top or bottom of zero
    // rows is refused.
    if (*rows < 1 && method != QStringLiteral("ALL")) {
      alert_box.error(QStringLiteral("Please include at least 1 row with \"%1\".")
                          .arg(ui.include_data_sampling_combo->currentText()),
                      {}, ROWS_TITLE, std::nullopt, false, true);
      return;
    }
  }
  // A typed name of another kind of file is an export: show the switch before anything is written.
  const QString typed = ui.output_conn_edit->text().trimmed();
  // Catches an export confirmed with just the prefilled folder, once that folder exists.
  // isHidden() asks whether the box itself was hidden, whereas isVisible() would also be false
  // while the dialog is not on screen.
  if (!_output_from_explorer && !ui.output_conn_edit->isHidden() && !typed.isEmpty() &&
      QFileInfo(typed_path(typed)).isDir()) {
    alert_box.error(QStringLiteral("%1 is a folder: please type a file name after it.")
                        .arg(QDir::toNativeSeparators(typed_path(typed))),
                    {}, QStringLiteral("Export Data"), std::nullopt, false, true);
    return;
  }
  if (save_mode && !_output_from_explorer && !ui.output_conn_edit->isHidden() && !typed.isEmpty() &&
      !ends_with_ci(typed, CoreDef::APP_FILE_TYPE)) {
    // Returns without accepting, so a second OK is needed. With "data.csv" the first OK switches
    // to Export Data and puts the name back in the box; the second finds save_mode off and goes on
    // to the replace question.
    _take_local_path(typed);
    return;
  }
  // A file typed in the box is replaced only when the user says so, as the save-file dialog asks.
  if (!save_mode && !_output_from_explorer && !ui.output_conn_edit->isHidden() && !typed.isEmpty()) {
    const QString path = typed_path(typed);
    // _asked_path holds the file already confirmed in the save-file dialog, so the user is not
    // asked twice. Editing the box to another existing file brings the question back.
    if (path != _asked_path && QFileInfo(path).isFile()) {
      const auto answer = alert_box.question(
          QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)), {},
          QStringLiteral("Export Data"), std::nullopt, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel, {},
          {{QMessageBox::Yes, QStringLiteral("Replace")}});
      if (answer != QMessageBox::Yes) return;
    }
  }
  accept();
}

// ---- input data source and output destination

void SaveDialog::_on_input_conn_browse_button_clicked() {
  std::optional<QList<std::shared_ptr<CloudRegion>>> regions;
  std::optional<QStringList> allowed_node_instance_ids;
  const auto node = wsm ? wsm->node() : nullptr;
  if (node) {
    regions = QList<std::shared_ptr<CloudRegion>>{node->region()};
    const auto ws = wsm->ws();
    // Only a worksheet that was loaded from a file on the node ties the new input to that same
    // node; otherwise just the region is limited.
    if (ws && std::dynamic_pointer_cast<tavrixcore::NodeFileConnConf>(ws->load_step_conn_conf()))
      allowed_node_instance_ids = QStringList{node->instance_id()};
  }
  _start_explore(true, regions, std::nullopt, allowed_node_instance_ids);
}

void SaveDialog::_on_output_conn_browse_button_clicked() {
  const auto node = wsm ? wsm->node() : nullptr;
  if (save_mode) {
    // The local region is always offered for saving, and the node's region is added when the
    // worksheet runs on one.
    QList<std::shared_ptr<CloudRegion>> regions{std::make_shared<tavrixcore::LocalRegion>()};
    if (node) regions << node->region();
    _start_explore(false, regions, QList<TVXConn>{TVXConn::LOCAL_FILE, TVXConn::NODE_FILE}, std::nullopt,
                   _get_default_file_name());
  } else if (export_data_mode) {
    // An export from a node stays on that node, and without a node it goes to the local region.
    if (node)
      _start_explore(false, QList<std::shared_ptr<CloudRegion>>{node->region()}, std::nullopt,
                     QStringList{node->instance_id()});
    else
      _start_explore(false, QList<std::shared_ptr<CloudRegion>>{std::make_shared<tavrixcore::LocalRegion>()});
  } else if (apply_steps_mode) {
    // The output must lie in the region of the input, so the input has to be chosen first.
    if (!_input_region) {
      alert_box.information(SELECT_INPUT_FIRST_MSG);
      return;
    }
    std::optional<QStringList> ids;
    // An input file on a node also binds the output to that node; for other inputs any output
    // allowed by the region limit is offered.
    if (std::dynamic_pointer_cast<tavrixcore::NodeFileConnConf>(_input_conn_conf) && input_node)
      ids = QStringList{input_node->instance_id()};
    _start_explore(false, QList<std::shared_ptr<CloudRegion>>{_input_region}, std::nullopt, ids);
  }
}

void SaveDialog::_start_explore(bool is_input, const std::optional<QList<std::shared_ptr<CloudRegion>>>& regions,
                                const std::optional<QList<TVXConn>>& allowed_conn_types,
                                const std::optional<QStringList>& allowed_node_instance_ids,
                                const std::optional<QString>& default_file_name) {
  // Saving a local worksheet uses the plain save-file dialog, so the region, type and name
  // arguments are not used on this path.
  if (save_mode && is_local_file) {
    _handle_local_save();
    return;
  }
  Explore2Task task{
      .mode = is_input ? Explore2Mode::SELECT_PATH : Explore2Mode::SAVE,
      .ok_button_text = is_input ? QStringLiteral("Select input") : QStringLiteral("Select output"),
      .regions = regions,
      .allowed_conn_types = allowed_conn_types,
      .allowed_node_instance_ids = allowed_node_instance_ids,
      .default_file_name = default_file_name,
  };
  if (!SourceChooser::installed()) {
    report_not_installed(this, QStringLiteral("data source chooser"));
    return;
  }
  const std::optional<Explore2Result> result = SourceChooser::get().choose_data_source(this, task);
  // No result leaves the earlier choice and its labels untouched.
  if (result) _explore2_task_complete(is_input, *result);
}

void SaveDialog::_handle_local_save() {
  const std::optional<QString> path = _show_local_file_dialog();
  // The save-file dialog asked before a file is replaced.
  if (path && _take_local_path(*path)) _asked_path = typed_path(*path);
}

bool SaveDialog::_take_local_path(const QString& path) {
  // The mode switch comes before the path is stored, because changing the operation resets the
  // path box. The text must equal the one from _get_save_mode_combo_text for the combo to find it.
  // If the operation is Export Data already, nothing is reset.
  if (!ends_with_ci(path, CoreDef::APP_FILE_TYPE)) ui.operation_combo->setCurrentText(QStringLiteral("Export Data"));
  if (ends_with_ci(path, QStringLiteral(".parquet"))) {
    alert_box.error(PARQUET_MSG, {}, PARQUET_TITLE, std::nullopt, false, true);
    return false;
  }
  // Both widgets get the path since the current mode decides which of them is shown;
  // output_conn_conf() reads the box even when it is hidden.
  ui.output_conn_summary_label->setText(path);
  ui.output_conn_edit->setText(path);
  return true;
}

std::optional<QString> SaveDialog::_show_local_file_dialog() {
  const QString ws_filter = QStringLiteral("Tavrix AI Worksheet (*") + CoreDef::APP_FILE_TYPE + QStringLiteral(")");
  const QString filter = ws_filter + QStringLiteral(
                                         ";; Comma Separated (*.csv);; Excel (*.xlsx);; Parquet (*.parquet);; Csv Part "
                                         "(*.part);; JavaScript Object Notation (*.json);;");
  QString selected = ws_filter;
  const QString caption = QStringLiteral("Save File");
  const QString start = ui.output_conn_edit->text();
  // When get_save_file_name is set it stands in for the Qt dialog and gets the same arguments.
  // Either way an empty path means that the user cancelled, and then last_used_folder keeps its
  // value.
  const QString path = get_save_file_name ? get_save_file_name(this, caption, start, filter, &selected)
                                          : QFileDialog::getSaveFileName(this, caption, start, filter, &selected);
  if (path.isEmpty()) return std::nullopt;
  session_state().last_used_folder = QFileInfo(path).path();
  return path;
}

void SaveDialog::_explore2_task_complete(bool is_input, const Explore2Result& explore2_result) {
  const QString desc = explore2_result.conn_conf ? explore2_result.conn_conf->friendly_long_desc() : QString();
  if (is_input) {
    _input_conn_conf = explore2_result.conn_conf;
    _input_region = explore2_result.region;
    input_node = explore2_result.node;
    input_eng_conf = explore2_result.eng_conf;
    ui.input_conn_summary_label->setText(desc);
    ui.input_conn_summary_label->show();
    _handle_conn_img_label(_input_conn_conf, ui.input_conn_img_label);
  } else {
    _output_conn_conf = explore2_result.conn_conf;
    // A result without a conf turns this off, so a typed path counts again.
    _output_from_explorer = _output_conn_conf != nullptr;
    output_node = explore2_result.node;
    output_eng_conf = explore2_result.eng_conf;
    ui.output_conn_summary_label->setText(desc);
    ui.output_conn_summary_label->show();
    ui.output_conn_edit->hide();
    _handle_conn_img_label(_output_conn_conf, ui.output_conn_img_label);
  }
  // The steps run on the input's node with the input's engine, so the output side plays no part in
  // this text.
  if (input_node && input_eng_conf)
    ui.cloud_node_label->setText(input_node->short_desc() + QStringLiteral(" Cloud Worker and ") +
                                 tavrixcore::name(input_eng_conf->eng_type) +
                                 QStringLiteral(" data processing engine will be used to apply steps."));
  QString warning;
  // Both warnings are worked out from the stored input and output, not just from the new result,
  // so it makes no difference which side was chosen last. A side without a node or engine raises
  // no warning.
  if (input_node && output_node && input_node->instance_id() != output_node->instance_id())
    warning = QStringLiteral("Warning: Data source and destination Cloud Workers are different. \nSource: ") +
              input_node->short_desc() + QStringLiteral(" (will be used)\nDestination: ") + output_node->short_desc() +
              QStringLiteral(" (will be ignored)");
  // The engine warning wins.
  if (input_eng_conf && output_eng_conf && !(*input_eng_conf == *output_eng_conf))
    warning = QStringLiteral("Warning: Data processing engines are different. \nSource: ") +
              tavrixcore::name(input_eng_conf->eng_type) + QStringLiteral(" (will be used)\nDestination: ") +
              tavrixcore::name(output_eng_conf->eng_type) + QStringLiteral(" (will be ignored)");
  if (!warning.isEmpty()) {
    _display_warning(warning);
    _conn_warning = warning;
  } else if (!_conn_warning.isEmpty() && ui.warning_label->text() == _conn_warning) {
    // A later choice that removes the difference takes its warning away.
    _hide_warning();
    _conn_warning.clear();
  }
  adjustSize();
}

void SaveDialog::_handle_conn_img_label(const ConnConfPtr& conn_conf, QLabel* img_label) {
  // Clearing as well as hiding keeps an old icon from coming back when the label is shown later.
  if (!conn_conf) {
    img_label->hide();
    img_label->clear();
    return;
  }
  const QPixmap pixmap(tavrixcore::TVXConnIcons::get_icon_path(conn_conf->conn_type));
  // A missing icon gives a null pixmap, which is passed on unscaled because there is nothing to
  // scale. The aspect ratio is kept, so a 64 by 32 icon becomes 32 by 16.
  img_label->setPixmap(
      pixmap.isNull() ? pixmap
                      : pixmap.scaled(CONN_IMG_SIZE, CONN_IMG_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  img_label->show();
}
