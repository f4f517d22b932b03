/*
 * Keeps a private list of steps in which row numbers, selected_step_id and removed_step_id_list
 * all index updated_step_list. Removing a step marks its row and records its position; the list
 * keeps its length until OK, when the marked steps are dropped and the _on_ok callback is handed
 * the dialog. Edits go straight into updated_step_list: the loading step through the source
 * chooser, text steps through a loop that decodes, shows, checks and stores the text. When
 * data-prep commands are given, the list is rebuilt from them and the old marks are discarded.
 */
#include "dialogs/steps_dialog.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QListWidgetItem>
#include <QPixmap>
#include <QStringDecoder>

#include "dialogs/flex_edit_dialog.h"
#include "dialogs/source_chooser.h"
#include "foundation/icon_manager.h"
#include "foundation/service_slot.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/snippets_helper/snippet_helper.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_highlighter.h"
#include "widgets/tvx_python_highlighter.h"
#include "widgets/tvx_sql_highlighter.h"

using namespace tavrixcore;

namespace {

// Turns a stored CODE_BLOCK value back into text and throws InvalidInputError instead of showing
// damaged code, which the user could otherwise save over the original. A missing value reads as
// empty text and gives empty code without an error.
QString decode_code_block(const QVariant& stored) {
  const auto bytes = QByteArray::fromBase64Encoding(
      stored.toString().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!bytes) throw InvalidInputError(QStringLiteral("The step's code is not valid Base64 text"));
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The conversion to QString is what runs the decoder, so hasError() has a meaning only after
  // this statement; holding the result in an auto variable would put the decoding off.
  const QString text = decoder(*bytes);
  if (decoder.hasError()) throw InvalidInputError(QStringLiteral("The step's code is not valid UTF-8 text"));
  return text;
}

// The inverse of decode_code_block: UTF-8 first, then Base64, so that "x=1" is stored as "eD0x".
// Base64 output is plain ASCII, which is why fromLatin1 loses nothing.
QString encode_code_block(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// Clones step by step, because copying the QList alone would merely share its data or use Step's
// copy constructor. Edits to step_params and failure are then made on the clones.
QList<Step> deep_copy(const QList<Step>& steps) {
  QList<Step> out;
  out.reserve(steps.size());
  for (const Step& s : steps) out << s.clone();
  return out;
}

}  // namespace

StepsDialog::StepsDialog(QWidget* parent, const QList<Step>& original_step_list, OnOk on_ok, const QString& tab_name,
                         std::optional<int> tab_id, const QString& dp_content, const QString& dp_error_and_warning)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().steps_icon());
  _on_ok = std::move(on_ok);
  updated_step_list = deep_copy(original_step_list);
  parent_tab_id = tab_id;
  // The parameter hides the member of the same name, so this-> is needed here; the later tests in
  // this constructor read the parameter.
  this->dp_content = dp_content;
  dp_errors = dp_error_and_warning;
  change_font_size(ui.stepsListWidget, {.increment_size = 2});
  connect(ui.removeStep, &QPushButton::clicked, this, &StepsDialog::_on_remove_step);
  ui.showDPErrorsPushButton->hide();
  // The two modes are exclusive: without commands the user can remove all steps at once, with
  // commands that button gives way to the one that edits them.
  if (dp_content.isEmpty()) {
    connect(ui.removeAllSteps, &QPushButton::clicked, this, &StepsDialog::_on_remove_all_steps);
    ui.editDPPushButton->hide();
    _display_steps();
  } else {
    setWindowTitle(QStringLiteral("Detected Data Prep steps for %1").arg(tab_name));
    connect(ui.editDPPushButton, &QPushButton::clicked, this, &StepsDialog::_on_edit_dp);
    ui.removeAllSteps->hide();
    connect(ui.showDPErrorsPushButton, &QPushButton::clicked, this, &StepsDialog::_on_show_dp_errors);
    // Replaces the copy of original_step_list made above and shows the errors button again if the
    // conversion reported something. A conversion that throws here leaves the constructor, as
    // there is no handler around it, unlike in _on_edit_dp.
    _update_steps_from_dp();
  }
  connect(ui.viewEditStepPushButton, &QPushButton::clicked, this, &StepsDialog::_on_view_edit);
  connect(ui.stepsListWidget, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* current, QListWidgetItem*) { _on_steps_list_current_item_changed(current); });
  ui.stepsListWidget->clearSelection();
  // Starts on the last step: five steps give position 4, an empty list gives -1. The field is set
  // directly and the button refreshed below, so neither depends on the list emitting a change
  // signal.
  selected_step_id = int(updated_step_list.size()) - 1;
  ui.stepsListWidget->setCurrentRow(selected_step_id, QItemSelectionModel::Select);
  _enable_disable_edit_button();
  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &StepsDialog::_on_ok_clicked);
}

// ---- hand-back

void StepsDialog::_update_new_steps() {
  // Collects the kept steps in a new list because the marks are positions in the full one, and
  // erasing in place would shift them. With four steps and marks 1 and 3, steps 0 and 2 remain.
  // Afterwards the marks no longer match updated_step_list, so this must run once per set of
  // marks.
  QList<Step> kept;
  const qsizetype n = updated_step_list.size();
  for (qsizetype i = 0; i < n; ++i)
    if (!removed_step_id_list.contains(int(i))) kept << updated_step_list[i];
  updated_step_list = kept;
}

void StepsDialog::_on_ok_clicked() {
  // Pruning comes before the callback, which reads the final steps from the dialog's public
  // fields. The dialog is accepted before the callback runs, so an error in it is logged and shown
  // but does not reopen the dialog.
  _update_new_steps();
  accept();
  if (!_on_ok) return;
  try {
    _on_ok(*this);
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not apply the edited steps"), true);
    alert_box.error(QString::fromUtf8(e.what()));
  }
}

// ---- rows and selection

void StepsDialog::_display_steps() {
  // Rebuilds the rows so that row i shows step i, which the removal and editing code relies on.
  // Strike-outs from removed_step_id_list are not redrawn, so a caller has to empty that list
  // first. clear() deletes the old items, and addItem hands the new ones to the widget.
  ui.stepsListWidget->clear();
  const qsizetype n = updated_step_list.size();
  for (qsizetype i = 0; i < n; ++i) {
    auto* item = new QListWidgetItem();
    item->setText(_get_step_text(updated_step_list, int(i)));
    item->setIcon(_get_icon(updated_step_list[i]));
    _mark_failed(item, updated_step_list[i]);
    ui.stepsListWidget->addItem(item);
  }
}

// The leading number is also read back by _on_steps_list_current_item_changed, so it must stay
// first and be followed by a closing bracket. Position 2 of a failed step gives "3) FAILED: " and
// the friendly name.
QString StepsDialog::_get_step_text(const QList<Step>& step_list, int step_id) {
  const Step& step = step_list.at(step_id);
  return QString::number(step_id + 1) + QStringLiteral(") ") + (step.failed() ? FAILED_MARK : QString()) +
         step.get_friendly_name();
}

// Must run after the item is created and before other code recolours it; a step that did not fail
// gets its tooltip cleared while its colour is left alone.
void StepsDialog::_mark_failed(QListWidgetItem* item, const Step& step) {
  if (!step.failed()) {
    item->setToolTip({});
    return;
  }
  item->setForeground(QColor(QStringLiteral("red")));
  item->setToolTip(QStringLiteral("This step failed when the steps last ran: ") + step.failure);
}

// Falls back to the general steps icon for a step type without a case and for an exception, for
// example from a loading step without a connection, so that one bad step cannot stop the whole
// list from being shown.
QIcon StepsDialog::_get_icon(const Step& step) {
  try {
    IconManager& ic = icons();
    switch (step.step_type) {
      case StepType::LOAD: {
        const ConnConfPtr conn_conf = ConnConfFactory::create_or_get(step.step_params.value(StepParam::CONN_CONF));
        if (!conn_conf) throw InvalidInputError(QStringLiteral("The loading step has no connection"));
        // For local files the extension picks the icon, compared with case: "a.csv" gets the table
        // icon and "a.xlsx" the Excel one. Other extensions and other kinds of connection drop
        // through to the icon of the connection type.
        if (const auto* local = dynamic_cast<const LocalFileConnConf*>(conn_conf.get())) {
          const QString& path = local->file_path;
          if (path.endsWith(QLatin1String(".csv")) || path.endsWith(QLatin1String(".part")) ||
              path.endsWith(QLatin1String(".parquet")))
            return ic.table_mini_icon();
          if (path.endsWith(QLatin1String(".xlsx"))) return ic.xl_mini_icon();
        }
        QIcon icon;
        icon.addPixmap(QPixmap(TVXConnIcons::get_icon_path(conn_conf->conn_type)));
        return icon;
      }
      case StepType::SAVE:
        return ic.save_icon;
      case StepType::JOIN:
        return ic.join_icon();
      case StepType::DELETE_COLUMNS:
        return ic.delete_columns_icon();
      case StepType::RENAME_COLUMN:
      case StepType::RENAME_COLUMNS:
        return ic.rename_columns_icon();
      case StepType::CHANGE_COLUMN_TYPE:
        return ic.convert_column_type_icon();
      case StepType::RUN_FILTER:
        return ic.filter_column_icon();
      case StepType::RUN_FORMULA:
        return ic.formula_icon();
      case StepType::ONE_HOT:
        return ic.one_hot_icon();
      case StepType::CATEGORICAL_MAP:
        return ic.categorical_map_icon();
      case StepType::SPLIT_COLUMN:
        return ic.split_column_icon();
      case StepType::HANDLE_MISSING:
      case StepType::NODE_HANDLE_MISSING_INFER:
        return ic.missing_icon();
      case StepType::UPDATE_VALUES:
        return ic.change_value_icon();
      case StepType::RUN_CODE:
        return ic.code_icon();
      case StepType::RUN_SNIPPET:
        return ic.snippets_icon();
      case StepType::SORT:
        return ic.sort_column_icon();
      case StepType::GROUP_BY:
        return ic.groupby_columns_icon();
      case StepType::TIME_SAMPLE:
        return ic.time_sample_icon();
      case StepType::NODE_PREDICT:
      case StepType::PREDICT_API:
        return ic.predict_icon();
      case StepType::NODE_MODEL_BUILD:
        return ic.model_icon();
      case StepType::RUN_SQL:
        return ic.sql_icon();
    }
    // Reached when no case returned. The switch has no default, which lets the compiler warn about
    // an enumerator that is not handled.
    logger().error(QStringLiteral("Icon for step ") + to_string(step.step_type) + QStringLiteral(" is not defined"));
  } catch (const std::exception&) {
    logger().warning(QStringLiteral("Could not set icon for step"), true);
  }
  return icons().steps_icon();
}

void StepsDialog::_on_steps_list_current_item_changed(QListWidgetItem* current) {
  // The list reports a null item when it loses its current row, for example while being cleared;
  // the last position is then kept.
  if (!current) return;
  const QString text = current->text();
  bool ok = false;
  // Takes the position from the row text: "3) ..." gives 3 and so position 2. Text without a
  // leading number leaves the selection unchanged.
  const int number = text.left(text.indexOf(u')')).toInt(&ok);
  if (!ok) return;
  selected_step_id = number - 1;
  _enable_disable_edit_button();
}

void StepsDialog::_enable_disable_edit_button() {
  // With no valid position the button keeps its previous state, which is why _on_view_edit checks
  // the range again.
  if (selected_step_id < 0 || selected_step_id >= updated_step_list.size()) return;
  // The enabled types have to match what _on_view_edit can open: LOAD goes to the source chooser,
  // the other five have a case in _prepare_editor, which throws for the rest. A new editable type
  // needs a case here, there and in _store_edited_text.
  switch (updated_step_list[selected_step_id].step_type) {
    case StepType::LOAD:
    case StepType::RUN_FILTER:
    case StepType::RUN_FORMULA:
    case StepType::RUN_CODE:
    case StepType::RUN_SNIPPET:
    case StepType::RUN_SQL:
      ui.viewEditStepPushButton->setEnabled(true);
      break;
    default:
      ui.viewEditStepPushButton->setEnabled(false);
  }
}

// ---- removing

void StepsDialog::_mark_removed(QListWidgetItem* item) {
  QFont font = item->font();
  font.setStrikeOut(true);
  item->setFont(font);
  item->setForeground(QColor(QStringLiteral("red")));
  // Dropping the selection lets the red strike-out show instead of the highlight. It does not move
  // the current row, so currentRow() still names this row afterwards.
  item->setSelected(false);
}

void StepsDialog::_on_remove_step() {
  QListWidget* list = ui.stepsListWidget;
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) {
    alert_box.error(QStringLiteral("Please select a step to remove."), {}, {}, {}, false, true);
    return;
  }
  // The loading step is protected only in first place, since the steps after it work on the data
  // it brings in. A list that starts with another type may lose its first step.
  if (list->currentRow() == 0 && !updated_step_list.isEmpty() &&
      StepType_is_load_step(updated_step_list[0].step_type)) {
    alert_box.error(QStringLiteral("Cannot remove data loading step."), {}, {}, {}, false, true);
    return;
  }
  if (list->currentRow() < 0) return;
  _mark_removed(selected.first());
  // Removing an already marked row again must not record it twice. The sort below keeps the
  // positions ascending whatever the order of clicks: marking 3 and then 1 gives 1, 3.
  if (!removed_step_id_list.contains(list->currentRow())) removed_step_id_list << list->currentRow();
  std::sort(removed_step_id_list.begin(), removed_step_id_list.end());
  // Moves on to the next row, so repeated clicks walk down the list. After marking position 1 of
  // four, row 2 becomes current and the change signal updates selected_step_id to 2.
  if (selected_step_id < updated_step_list.size())
    list->setCurrentRow(selected_step_id + 1, QItemSelectionModel::Select);
  change_made = true;
}

void StepsDialog::_on_remove_all_steps() {
  QListWidget* list = ui.stepsListWidget;
  list->clear();
  // Earlier marks are dropped before all rows are marked afresh, so no position is listed twice.
  // Three steps starting with a loading step give 1, 2; without a loading step they give 0, 1, 2.
  // The steps themselves stay in updated_step_list until OK.
  removed_step_id_list.clear();
  const qsizetype n = updated_step_list.size();
  for (qsizetype i = 0; i < n; ++i) {
    auto* item = new QListWidgetItem(_get_step_text(updated_step_list, int(i)));
    list->addItem(item);
    if (i == 0 && StepType_is_load_step(updated_step_list[0].step_type)) continue;
    _mark_removed(item);
    removed_step_id_list << int(i);
  }
  change_made = true;
}

// ---- viewing and editing

void StepsDialog::_on_view_edit() {
  // A handler's error never reaches the event loop: it is shown and the step stays as it was.
  try {
    // The button can still be enabled after _update_steps_from_dp has reset the position to -1, so
    // the range is checked before indexing.
    if (selected_step_id < 0 || selected_step_id >= updated_step_list.size()) return;
    if (ui.stepsListWidget->currentRow() < 0) return;
    if (updated_step_list[selected_step_id].step_type == StepType::LOAD)
      _change_load_step();
    else
      _edit_text_step(updated_step_list[selected_step_id]);
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Error:"), true);
    alert_box.error(QString::fromUtf8(e.what()));
  }
}

void StepsDialog::_change_load_step() {
  logger().debug(QStringLiteral("LOAd_STEP_WILL_CHANGE"));
  const Explore2Task task{.mode = Explore2Mode::SELECT_PATH, .ok_button_text = QStringLiteral("Select")};
  if (!SourceChooser::installed()) {
    report_not_installed(this, QStringLiteral("data source chooser"));
    return;
  }
  const std::optional<Explore2Result> result = SourceChooser::get().choose_data_source(this, task);
  if (!result || !result->conn_conf) return;
  Step& load_step = updated_step_list[0];
  const ConnConfPtr current = ConnConfFactory::create_or_get(load_step.step_params.value(StepParam::CONN_CONF));
  // Compares the connections by value, not by pointer, so choosing the same source again counts as
  // no change. If the step had no connection, whatever was chosen is taken.
  if (current && *result->conn_conf == *current) return;
  // These public fields carry the choice to the _on_ok callback: the new node and sampling
  // settings are not part of the step, whose parameters receive just the connection.
  load_step_changed = true;
  load_step_new_node = result->node;
  sampling_settings = result->sampling_settings;
  load_step.step_params.insert(StepParam::CONN_CONF, QVariant::fromValue(result->conn_conf));
  QListWidgetItem* row = ui.stepsListWidget->item(0);
  row->setText(_get_step_text(updated_step_list, 0));
  row->setForeground(QColor(QStringLiteral("green")));
  row->setIcon(_get_icon(updated_step_list[0]));
}

// Sets up title, highlighter and text for the step's type, and returns in initial_text the text
// against which _edit_text_step detects a change.
void StepsDialog::_prepare_editor(FlexEditDialog& editor, const Step& step, QString& initial_text) {
  QPlainTextEdit* box = editor.ui.mainPlainTextEdit;
  QTextDocument* doc = box->document();
  // Each highlighter is a child of the document, so it lives as long as the text box.
  switch (step.step_type) {
    case StepType::RUN_FILTER:
      editor.setWindowTitle(QStringLiteral("Edit Filter Step"));
      new TVXHighlighter(doc, false);
      initial_text = step.step_params.value(StepParam::FILTER_EXPRESSION).toString();
      break;
    case StepType::RUN_FORMULA:
      editor.setWindowTitle(QStringLiteral("Edit Formula Step"));
      new TVXHighlighter(doc, true);
      initial_text = step.step_params.value(StepParam::FORMULA_EXPRESSION).toString();
      // The field outlives each editor, so code from a formula opened earlier must be cleared
      // before this step's functions are appended.
      udf_codes.clear();
      if (step.step_params.contains(StepParam::UDF_DEF_CODE_LIST)) {
        for (const QVariant& code : step.step_params.value(StepParam::UDF_DEF_CODE_LIST).toList())
          udf_codes += code.toString() + QStringLiteral("\n\n");
        editor.ui.firstPushButton->setText(QStringLiteral("View UDF code"));
        editor.ui.firstPushButton->show();
        // The button belongs to the editor, which is created anew for each attempt, so the
        // connection ends with it and clicks are not handled twice.
        connect(editor.ui.firstPushButton, &QPushButton::clicked, this, &StepsDialog::_on_display_udf_code);
      }
      break;
    case StepType::RUN_CODE:
      editor.setWindowTitle(QStringLiteral("Edit Code Step"));
      new TVXPythonHighlighter(doc);
      initial_text = decode_code_block(step.step_params.value(StepParam::CODE_BLOCK));
      box->setWordWrapMode(QTextOption::NoWrap);
      break;
    case StepType::RUN_SNIPPET:
      editor.setWindowTitle(QStringLiteral("Edit Snippet Parameters"));
      new TVXPythonHighlighter(doc);
      initial_text = _get_snippet_params_as_code(step);
      box->setWordWrapMode(QTextOption::NoWrap);
      break;
    case StepType::RUN_SQL:
      editor.setWindowTitle(QStringLiteral("Edit SQL Step"));
      new TVXSQLHighlighter(doc);
      initial_text = decode_code_block(step.step_params.value(StepParam::CODE_BLOCK));
      box->setWordWrapMode(QTextOption::NoWrap);
      break;
    default:
      throw InvalidInputError(to_string(step.step_type) + QStringLiteral(" steps cannot be edited"));
  }
  // The text box normalises line ends: "a\r\nb" comes back as "a\nb" and would otherwise look like
  // an edit.
  box->setPlainText(initial_text);
  // Compare with what the box gives back, so that OK on an untouched text changes nothing.
  initial_text = box->toPlainText();
}

void StepsDialog::_edit_text_step(const Step& step) {
  // Fixes the position for the whole edit, so that the step stored and the row recoloured are the
  // same even if the selection moves.
  const int step_id = selected_step_id;
  QString initial_text;
  std::optional<QString> retry_text;
  while (true) {
    FlexEditDialog editor(this);
    editor.resize(600, 400);
    editor.ui.firstPushButton->hide();
    editor.ui.secondPushButton->hide();
    // Stands outside the try block below: a step whose stored code cannot be decoded raises its
    // error to _on_view_edit and ends the edit, since opening the editor again would not help.
    _prepare_editor(editor, step, initial_text);
    if (retry_text) editor.ui.mainPlainTextEdit->setPlainText(*retry_text);
    if (editor.exec() != QDialog::Accepted) return;
    const QString edited = editor.ui.mainPlainTextEdit->toPlainText();
    // The comparison is with the stored text, not with the last refused one. Typing a bad filter,
    // seeing it refused and then restoring the original text therefore ends the edit with nothing
    // changed.
    if (edited == initial_text) return;
    try {
      _store_edited_text(updated_step_list[step_id], edited);
      break;
    } catch (const InvalidInputError& e) {
      // Refused: say why and open the editor again on the user's text.
      alert_box.error(QString::fromUtf8(e.what()), {}, {}, {}, false, true);
      retry_text = edited;
    }
  }
  QListWidgetItem* row = ui.stepsListWidget->item(step_id);
  row->setText(_get_step_text(updated_step_list, step_id));
  row->setToolTip({});
  row->setForeground(QColor(QStringLiteral("green")));
  row->setSelected(false);
  change_made = true;
}

std::optional<QString> StepsDialog::_expression_error(const Step& step, bool formula, const QString& text) const {
  // The columns now are the step's own when no later step removes, renames or retypes one: then the check is the
  // Filter or Formula dialog's own.
  static const QList<StepType> keep_columns{StepType::RUN_FILTER, StepType::SORT, StepType::RUN_FORMULA,
                                            StepType::UPDATE_VALUES, StepType::SAVE};
  qsizetype at = -1;
  // Finds the step by address, so the caller must pass the element of updated_step_list itself. A
  // copy is not found, leaves the position at -1 and gets the looser check.
  for (qsizetype i = 0; i < updated_step_list.size(); ++i)
    if (&updated_step_list[i] == &step) at = i;
  bool columns_known = at >= 0 && !column_names.isEmpty();  // none given: the dialog was opened without them
  // Looks only at later steps that are not marked for removal. A filter followed by a sort keeps
  // the full column check; a later RENAME_COLUMN turns it off, because column_names then holds the
  // new name while the filter still needs the old one.
  for (qsizetype i = at + 1; columns_known && i < updated_step_list.size(); ++i)
    if (!removed_step_id_list.contains(int(i)) && !keep_columns.contains(updated_step_list[i].step_type))
      columns_known = false;
  if (!columns_known || text.trimmed().isEmpty())
    return LangText::step_expression_error(formula, text, column_names, dtype_names);
  return formula ? LangText::formula_error(text, column_names, dtype_names)
                 : LangText::filter_error(text, column_names, dtype_names);
}

void StepsDialog::_store_edited_text(Step& step, const QString& text) const {
  switch (step.step_type) {
    case StepType::RUN_FILTER:
    case StepType::RUN_FORMULA: {
      const bool formula = step.step_type == StepType::RUN_FORMULA;
      // A refusal throws before anything is written, here and in the snippet and SQL cases, so the
      // step keeps its old text and its failure mark while the user corrects the new one.
      if (const auto error = _expression_error(step, formula, text)) throw InvalidInputError(*error);
      step.step_params.insert(formula ? StepParam::FORMULA_EXPRESSION : StepParam::FILTER_EXPRESSION, text);
      step.failure.clear();  // to be seen on the next run
      break;
    }
    case StepType::RUN_CODE:
      step.step_params.insert(StepParam::CODE_BLOCK, encode_code_block(text));
      step.failure.clear();  // the edited code's own outcome shows after the next run
      break;
    case StepType::RUN_SNIPPET: {
      const QVariant params = _get_updated_snippet_params_dict(step.step_params.value(StepParam::SNIPPET_PARAMS), text);
      step.step_params.insert(StepParam::SNIPPET_PARAMS, params);
      step.failure.clear();
      break;
    }
    case StepType::RUN_SQL: {
      const QString table_name = step.step_params.value(StepParam::TABLE_NAME).toString();
      // The name must occur with the same case: for a table "Sales", a statement that mentions
      // just "sales" is refused.
      if (!text.contains(table_name, Qt::CaseSensitive))
        throw InvalidInputError(QStringLiteral("Could not find table name\n") + table_name +
                                QStringLiteral("\nin the updated SQL statement.\n\nPlease continue using the table "
                                               "name when you first authored the SQL statement"));
      step.step_params.insert(StepParam::CODE_BLOCK, encode_code_block(text));
      step.step_params.insert(StepParam::TABLE_NAME, table_name);
      step.failure.clear();
      break;
    }
    default:
      break;
  }
}

void StepsDialog::_on_display_udf_code() {
  // Opens on top of the formula editor and shows what _prepare_editor gathered in udf_codes. The
  // text is read-only and the result of exec() is ignored, so nothing flows back into the step.
  FlexEditDialog viewer(this);
  viewer.resize(600, 400);
  viewer.setWindowTitle(QStringLiteral("User Defined Function (UDF) code"));
  viewer.ui.firstPushButton->hide();
  viewer.ui.secondPushButton->hide();
  viewer.ui.mainPlainTextEdit->setPlainText(udf_codes);
  new TVXPythonHighlighter(viewer.ui.mainPlainTextEdit->document(), true);
  viewer.ui.mainPlainTextEdit->setReadOnly(true);
  viewer.ui.mainPlainTextEdit->setWordWrapMode(QTextOption::NoWrap);
  viewer.ui.buttonBox->setStandardButtons(QDialogButtonBox::Close);
  viewer.exec();
}

// ---- snippet parameters as code

QString StepsDialog::_get_snippet_params_as_code(const Step& step) {
  (void)step.step_params.value(StepParam::SNIPPET_PARAMS);  // a snippet step always has them
  const QString path = step.step_params.value(StepParam::SNIPPET_PATH).toString();
  const QString code = decode_code_block(step.step_params.value(StepParam::CODE_BLOCK));
  const SnippetMeta meta = SnippetHelper::get_snippet_meta(path, code);
  // The title line starts with "#", so Python skips it when _get_updated_snippet_params_dict
  // parses the edited text.
  return QStringLiteral("# Update snippet parameters for ") + meta.name_for_users + QStringLiteral("\n\n") +
         DataPrepC::get_snippet_params_assigner(step, meta, 0, true, false);
}

QVariant StepsDialog::_get_updated_snippet_params_dict(const QVariant& snippet_params_dict,
                                                       const QString& new_statement) {
  const PythonParseResult parsed = PythonBridge::parse_python(new_statement);
  if (!parsed.ok)
    throw InvalidInputError(
        QStringLiteral("%1: %2 (line %3)").arg(parsed.error_type, parsed.error_message).arg(parsed.error_line));
  // The parameters may be held in an OrderedMap or a QVariantMap, and the result keeps the type it
  // came in. A value of another type matches no names and is returned unchanged.
  const bool ordered = snippet_params_dict.typeId() == qMetaTypeId<OrderedMap>();
  OrderedMap ordered_params = ordered ? snippet_params_dict.value<OrderedMap>() : OrderedMap();
  QVariantMap map_params =
      snippet_params_dict.typeId() == QMetaType::QVariantMap ? snippet_params_dict.toMap() : QVariantMap();
  for (const PythonName& name : parsed.names) {
    if (name.kind != QLatin1String("assign")) continue;
    // Updates known parameters but never adds one: with n = 5 stored, the text "n = 7" and "extra
    // = 1" changes n to 7 and ignores extra. A parameter whose line was deleted keeps its old
    // value.
    if (!(ordered ? ordered_params.contains(name.name) : map_params.contains(name.name))) continue;
    if (!name.unstorable.isEmpty())
      throw InvalidInputError(QStringLiteral("Parameter '%1' cannot take a %2 value. Please give it a text, a "
                                             "number, True or False.")
                                  .arg(name.name, name.unstorable));
    // An expression such as n = a + b, or None, is passed over without an error, and the parameter
    // keeps its stored value.
    if (!name.literal || !name.value.isValid()) continue;  // not a literal, or None
    if (ordered)
      ordered_params.insert(name.name, name.value);
    else
      map_params.insert(name.name, name.value);
  }
  if (ordered) return QVariant::fromValue(ordered_params);
  if (snippet_params_dict.typeId() == QMetaType::QVariantMap) return map_params;
  return snippet_params_dict;
}

// ---- detected data-preparation commands

void StepsDialog::_update_steps_from_dp() {
  // Runs before any field is touched, so commands that make it throw leave the steps, marks and
  // selection as they were.
  auto [steps, errors] = WorksheetManager::process_dp_commands(dp_content);
  updated_step_list = deep_copy(steps);
  dp_errors = errors;
  change_made = true;
  // Marks and the selection named rows of the old list; kept, OK would drop steps the user never marked.
  removed_step_id_list.clear();
  selected_step_id = -1;
  _display_steps();
  ui.showDPErrorsPushButton->setVisible(!dp_errors.isEmpty());
}

void StepsDialog::_on_edit_dp() {
  QInputDialog input(this);
  input.setWindowTitle(QStringLiteral("Excel Data Prep"));
  input.setInputMode(QInputDialog::TextInput);
  input.setLabelText(QStringLiteral("You can manually edit Data Prep (.dp) commands that has been detected:"));
  input.setTextValue(dp_content);
  input.resize(600, 500);
  input.setOption(QInputDialog::UsePlainTextEditForTextInput);
  if (input.exec() != QDialog::Accepted) return;
  // Stored before the conversion, so after a failure the next opening shows the user's own text
  // for correction, while the list still shows the steps from before.
  dp_content = input.textValue();
  try {
    _update_steps_from_dp();
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Error:"), true);
    alert_box.error(QString::fromUtf8(e.what()));
  }
}

void StepsDialog::_on_show_dp_errors() {
  QInputDialog input(this);
  input.setWindowTitle(QStringLiteral("Excel Data Prep Errors"));
  input.setInputMode(QInputDialog::TextInput);
  input.setLabelText(QStringLiteral("Following errors happened while processing changes:"));
  input.setTextValue(dp_errors);
  input.resize(500, 300);
  // The plain-text box gives room for several lines of messages. Changes typed into it are
  // dropped, as its text is not read back.
  input.setOption(QInputDialog::UsePlainTextEditForTextInput);
  input.setCancelButtonText(QString());
  input.exec();
}
