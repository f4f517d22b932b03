/*
 * Sets up the form and enlarges its text box's font.
 */
#include "dialogs/flex_edit_dialog.h"

FlexEditDialog::FlexEditDialog(QWidget* parent) : TVXDialog(parent) {
  ui.setupUi(this);
  change_font_size(ui.mainPlainTextEdit, {.increment_size = 3});
}
