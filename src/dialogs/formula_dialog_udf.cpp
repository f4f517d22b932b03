// The formula builder's Python UDF editor: add, edit, run, register and delete a UDF.
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>

#include "dialogs/formula_dialog.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/script_namespace.h"
#include "tavrixcore/steps/step.h"
#include "widgets/tvx_code_text_edit.h"

using tavrixcore::DataPrepC;
using tavrixcore::Err;
using tavrixcore::TVXFunction;

namespace {

// A busy cursor while user code runs (each run is bounded by the UDF time-out).
struct BusyCursor {
  // Qt keeps override cursors on a stack, so the push here and the pop in the destructor must stay
  // paired. Tying them to a scope restores the cursor on each early return and on an exception
  // too.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would run the destructor a second time and pop a cursor it never pushed.
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// Builds the code editor inside the placeholder frame of the form and wires the UDF buttons. Each
// slot goes through _guarded instead of being connected directly, so a new button should follow
// the same pattern.
void FormulaDialog::_build_udf_editor() {
  udf_code_text_edit = new TVXCodeTextEdit(ui.codePlaceholderFrame, true);
  udf_code_text_edit->setObjectName(QStringLiteral("udf_code_text_edit"));
  code_box_layout = new QHBoxLayout(ui.codePlaceholderFrame);
  code_box_layout->setObjectName(QStringLiteral("code_box_layout"));
  code_box_layout->setContentsMargins(0, 0, 0, 0);
  code_box_layout->addWidget(udf_code_text_edit);
  ui.udfTestResultLabel->setText(UDF_GUIDANCE_TEXT);

  ui.udfGroupBox->hide();
  connect(ui.addUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_add_udf(); }); });
  connect(ui.editUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_edit_udf(); }); });
  connect(ui.deleteUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_delete_udf(); }); });
  connect(ui.registerUDFPushButton, &QPushButton::clicked, this,
          [this] { _guarded([this] { _on_register_or_update_udf(); }); });
  connect(ui.ignoreUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_ignore_udf(); }); });
  connect(ui.runUDFPushButton, &QPushButton::clicked, this, [this] { _guarded([this] { _on_run_udf(); }); });
  // Both act on current_tvx_function, so they start hidden, before any function has been picked.
  ui.editUDFPushButton->hide();
  ui.deleteUDFPushButton->hide();
  edit_udf_mode = false;
}

// Switches the dialog between browsing functions (v false) and editing a UDF (v true). The OK
// button is hidden while editing, so the formula cannot be confirmed with it until the UDF is
// registered or ignored.
void FormulaDialog::_toggle_udf_editing_mode(bool v) {
  ui.udfGroupBox->setVisible(v);
  ui.searchFrame->setVisible(!v);
  ui.functionsTreeWidget->setVisible(!v);
  // Works one way: entering the editor hides this group and the edit and delete buttons, but
  // leaving it does not show them again here.
  if (v) ui.addFunctionGroupBox->hide();
  ui.finalFormulaGroupBox->setVisible(!v);
  ui.addUDFPushButton->setVisible(!v);
  if (v) {
    ui.editUDFPushButton->hide();
    ui.deleteUDFPushButton->hide();
  }
  ui.okPushButton->setVisible(!v);
}

void FormulaDialog::_on_add_udf() {
  udf_code_text_edit->setPlainText(UDF_TEMPLATE);
  // With this flag false, _on_register_or_update_udf asks before it overwrites a stored UDF of the
  // same name.
  edit_udf_mode = false;
  _toggle_udf_editing_mode(true);
}

// Loads the source of the selected function into the editor. Category and name must both match an
// entry of dpc.arr_udf, so a function that merely shares its name with a UDF is not opened. When
// no source is found the editor stays closed.
void FormulaDialog::_on_edit_udf() {
  edit_udf_mode = true;
  if (!current_tvx_function) return;
  QString code;
  for (const TVXFunction& f : dpc.arr_udf)
    if (f.category == current_tvx_function->category && f.name == current_tvx_function->name) {
      code = DataPrepC::get_udf_code(f.name);
      break;
    }
  if (code.isEmpty()) return;
  udf_code_text_edit->setPlainText(code);
  _toggle_udf_editing_mode(true);
}

void FormulaDialog::_on_delete_udf() {
  if (!current_tvx_function) return;
  // A copy, so the name stays the same through the question and the messages, whatever happens to
  // current_tvx_function meanwhile.
  const QString name = current_tvx_function->name;
  if (alert_box.question(
          QStringLiteral("Are you sure that you want to delete the below User Defined Function?\n") + name + ".", {},
          QStringLiteral("Confirm deleting UDF"), {}, alert_box.Yes | alert_box.No, alert_box.No) != alert_box.Yes)
    return;
  // Stays false when delete_udf throws, so a refusal and an exception both end in the same "Could
  // not delete" message; the exception is logged as well.
  bool deleted = false;
  try {
    deleted = DataPrepC::delete_udf(name);
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not delete UDF ") + name + ": " + _error_text(e), true);
  }
  if (deleted)
    alert_box.information(QStringLiteral("UDF ") + name + QStringLiteral("() has been deleted"));
  else
    alert_box.information(QStringLiteral("Could not delete UDF ") + name +
                          QStringLiteral("(). \n\nPlease try to close and re-open formula dialog."));
}

// Runs the code, then validates it; true means both passed. On false the reason is already in the
// result label, so callers just return. The run comes first, so validate_udf only sees code that
// executed without an error.
bool FormulaDialog::_exec_and_validate_udf(const QString& code) {
  try {
    // Defines the function in the namespace that _on_run_udf later evaluates its test expression
    // in; without this step the expression would not find the current version.
    tavrixcore::script_namespace_glbl().exec(code);
    const QString reason = DataPrepC::validate_udf(code);
    if (!reason.isEmpty()) {
      ui.udfTestResultLabel->setText(QStringLiteral("Error: ") + reason);
      return false;
    }
    return true;
  } catch (const tavrixcore::OperationError& e) {
    // No usable interpreter: its answer, and nothing else.
    ui.udfTestResultLabel->setText(e.message());
    return false;
  } catch (const std::exception&) {
    _highlight_error(code, Err::get_err_traceback());
    return false;
  }
}

// Tests the text now in the editor, saved or not. The code is executed again on each click, so the
// test expression calls the latest edit. With an empty expression the code is still run and
// validated before the hint appears.
void FormulaDialog::_on_run_udf() {
  BusyCursor busy;
  const QString code = udf_code_text_edit->toPlainText();
  const QString expression = ui.testUDFLineEdit->text();
  if (!_exec_and_validate_udf(code)) return;
  QString result;
  if (expression.isEmpty()) {
    result = QStringLiteral(
        "Error: Please enter the name of your udf and the parameters to test with. \nSuch as: udf_abc(123)");
  } else {
    try {
      result = tavrixcore::script_namespace_glbl().eval_text(expression);
    } catch (const tavrixcore::OperationError& e) {
      result = e.message();
    } catch (const std::exception&) {
      // The code itself has passed by now, so an error here comes from evaluating the test
      // expression, for example a wrong argument count, and no editor line is highlighted.
      result = QStringLiteral("Error in your test code: \n") + Err::get_err_traceback();
    }
  }
  ui.udfTestResultLabel->setText(result);
}

// Validates the code, takes the UDF's name from it, saves it and returns to browsing. Each failure
// returns before the mode switch, so the editor stays open with the user's text intact.
void FormulaDialog::_on_register_or_update_udf() {
  const QString code = udf_code_text_edit->toPlainText();
  {
    // The inner block ends the busy cursor before any message box below opens.
    BusyCursor busy;
    if (!_exec_and_validate_udf(code)) return;
  }
  const QString name = tavrixcore::Step::get_method_name_in_code(code);
  if (name.isEmpty()) return;
  // Names must be lower case: "Add_Tax" differs from "add_tax", so it is refused and the
  // lower-case form is shown as the example.
  if (name != name.toLower()) {
    ui.udfTestResultLabel->setText(QStringLiteral("UDF name must bu all small letters. E.g. ") + name.toLower());
    return;
  }
  // Overwriting is expected when editing, so the question is only asked for a UDF opened through
  // Add.
  if (!edit_udf_mode && !DataPrepC::get_udf_code(name).isEmpty()) {
    if (alert_box.question(name.toUpper() + QStringLiteral(" already exists.\nWould you like to overwrite?"), {},
                           QStringLiteral("Overwrite UDF?"), {}, alert_box.Yes | alert_box.No,
                           alert_box.No) != alert_box.Yes)
      return;
  }
  bool saved = false;
  QString failure;
  try {
    const tavrixcore::OPResult r = DataPrepC::save_udf(name, code);
    saved = r.success;
    failure = r.msg;
  } catch (const std::exception& e) {
    // Prefers the text meant for users and falls back to what(), so that the message does not end
    // without a reason when that text is empty.
    failure = tavrixcore::Err::current_exception_user_text();
    if (failure.isEmpty()) failure = QString::fromUtf8(e.what());
  }
  if (!saved) {
    const QString msg = QStringLiteral("Could not save UDF ") + name.toUpper() + QStringLiteral("(): ") + failure;
    ui.udfTestResultLabel->setText(msg);
    alert_box.error(msg, {}, {}, {}, false, true);
    return;
  }
  alert_box.information(name.toUpper() + QStringLiteral("() has been saved."), {}, QStringLiteral("UDF Saved"));
  // Rebuilds the tree so that it reflects the saved UDF before it becomes visible again.
  _populate_function_tree();
  ui.editUDFPushButton->hide();
  ui.deleteUDFPushButton->hide();
  _toggle_udf_editing_mode(false);
}

// Leaves without asking or saving. The text remains in the hidden editor until Add or Edit
// replaces it.
void FormulaDialog::_on_ignore_udf() { _toggle_udf_editing_mode(false); }

void FormulaDialog::_highlight_error(const QString& udf_code, const QString& err_details) {
  ui.udfTestResultLabel->setText(err_details);
  try {
    const int at = err_details.indexOf(QLatin1String("line "));
    if (at < 0) return;
    const int close = err_details.indexOf(QLatin1Char(')'), at);
    if (close < 0) return;
    bool ok = false;
    const int line = err_details.mid(at + 5, close - at - 5).trimmed().toInt(&ok);
    if (!ok) return;
    QTextDocument* doc = udf_code_text_edit->document();
    // characterCount() includes the closing paragraph separator, so the last valid cursor position
    // is one less. Both positions are clamped to it because setPosition rejects values out of
    // range.
    const int last_pos = doc->characterCount() - 1;
    // Qt counts lines from 0 and the traceback from 1, so line - 1 is the faulty line and line is
    // the one after it.
    const QTextBlock block = doc->findBlockByLineNumber(line - 1);
    QTextCursor cursor(doc);
    cursor.setPosition(std::clamp(block.isValid() ? block.position() : 0, 0, last_pos));
    const QTextBlock next = doc->findBlockByLineNumber(line);
    const int end = next.isValid() && next.position() > 0 ? next.position() - 1 : int(udf_code.size());
    cursor.setPosition(std::clamp(end, 0, last_pos), QTextCursor::KeepAnchor);
    udf_code_text_edit->setTextCursor(cursor);
  } catch (const std::exception&) {
  }
}
