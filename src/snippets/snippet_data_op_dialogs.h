#pragma once

#include "dialogs/ws_tab_dialog_forms.h"

// The worksheet's data-operation dialogs with the snippets dialog behind its Snippets command.
class SnippetDataOpDialogs : public WSDataOpDialogForms {
 public:
  std::optional<SnippetChoice> snippet(QWidget* parent, Tab* parent_datasheet_tab) override;
};
