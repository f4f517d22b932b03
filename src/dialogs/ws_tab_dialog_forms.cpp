#include "dialogs/ws_tab_dialog_forms.h"

#include "dialogs/join_dialog.h"
#include "foundation/msg_box.h"

namespace {

void say_not_available(QWidget* parent, const QString& dialog) {
  MsgBox box(parent);
  box.information(dialog + QStringLiteral(" is not available in this build yet."));
}

}  // namespace

void register_ws_tab_dialogs(WSTabDialogs& dialogs) {
  dialogs.join = [](QWidget* parent, const QString& tab_name,
                    const QList<std::shared_ptr<tavrixcore::WorksheetManager>>& wsm_list,
                    const std::optional<QString>& selected_col_name) -> std::optional<JoinChoice> {
    JoinDialog dialog(parent, tab_name, wsm_list, selected_col_name);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return JoinChoice::from_form(dialog.ui);
  };
  dialogs.steps = [](QWidget* parent, const QList<tavrixcore::Step>&, const QString&, const QString&, const QString&) {
    say_not_available(parent, QStringLiteral("The steps dialog"));
    return StepsReview{};
  };
  dialogs.xl_prep = [](QWidget* parent, const QString&, qint64, bool) -> std::optional<XLPrepChoice> {
    say_not_available(parent, QStringLiteral("The Excel Prep dialog"));
    return std::nullopt;
  };
}
