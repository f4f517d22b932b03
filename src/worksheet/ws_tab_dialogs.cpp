#include "worksheet/ws_tab_dialogs.h"

#include "ui_form_join.h"

namespace {

std::optional<QString> item_data(const QComboBox* combo) {
  const QVariant v = combo->currentData();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

}  // namespace

JoinChoice JoinChoice::from_form(const Ui_join_dialog& ui) {
  return {.style_text = ui.join_technique_combo->currentText(),
          .left_key = item_data(ui.left_col_combo),
          .right_ws = item_data(ui.right_ws_combo),
          .right_key = item_data(ui.right_col_combo),
          .suffix = ui.suffix_edit->text(),
          .add_summary = ui.add_summary_check->isChecked()};
}

WSTabDialogs& ws_tab_dialogs_glbl() {
  static WSTabDialogs dialogs;
  return dialogs;
}
