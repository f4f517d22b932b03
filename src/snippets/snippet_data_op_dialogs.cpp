#include "snippets/snippet_data_op_dialogs.h"

#include "foundation/msg_box.h"
#include "snippets/snippet_dialog.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/ws_tab.h"

std::optional<SnippetChoice> SnippetDataOpDialogs::snippet(QWidget* parent, Tab* parent_datasheet_tab) {
  tavrixcore::DataFramePtr df;
  if (auto* ws_tab = dynamic_cast<WSTab*>(parent_datasheet_tab); ws_tab && ws_tab->wsm() && ws_tab->wsm()->ws())
    df = ws_tab->wsm()->ws()->df();
  std::unique_ptr<SnippetDialog> dialog;
  try {
    dialog = std::make_unique<SnippetDialog>(parent, parent_datasheet_tab, df);
  } catch (...) {
    MsgBox(parent).error(
        QStringLiteral("Could not read the snippet library: ") + tavrixcore::Err::current_exception_user_text(), {}, {},
        std::nullopt, true);
    return std::nullopt;
  }
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  return SnippetChoice{dialog->get_current_snippet_as_step()};
}
