#pragma once

#include "ui_form_flex_edit.h"
#include "widgets/tvx_dialog.h"

// The generic plain-text view and edit dialog. The code that opens it sets the title, size, text, highlighter,
// wrapping, read-only state, spare buttons and button set through ui, runs exec() and reads the text back.
class FlexEditDialog : public TVXDialog {
  Q_OBJECT

 public:
  explicit FlexEditDialog(QWidget* parent);

  Ui_FlexEditForm ui;
};
