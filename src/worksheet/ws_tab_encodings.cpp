// Encodings: one-hot and categorical maps of a single column, with the question over many unique values.
#include <QInputDialog>
#include <QLineEdit>

#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"

using namespace tavrixcore;

namespace {

// The one column an encoding works on, or none after the error box.
std::optional<QString> single_encoding_column(WSTab& tab, const QString& what) {
  const QStringList selected = tab.get_selected_columns(false);
  // Exactly one column passes; none and several share the error below and differ only in its
  // opening words.
  if (selected.size() == 1) return selected.first();
  // The argument completes the sentence: two selected columns and "one hot encoding" give "Please
  // select only one column to create one hot encoding."
  tab.alert_box->error((selected.isEmpty() ? QStringLiteral("Please select a column to create ")
                                           : QStringLiteral("Please select only one column to create ")) +
                           what + QStringLiteral("."),
                       {}, {}, std::nullopt, false, true);
  return std::nullopt;
}

// Yes to the many-values question, or at most the limit of unique values; false also when counting failed.
bool confirm_unique_values(WSTab& tab, const QString& column_name, const QString& msg_tail) {
  MsgBox* alert_box = tab.alert_box.get();
  qint64 count = 0;
  try {
    count = tab.wsm()->get_unique_values_count(column_name);
  } catch (const std::exception& e) {
    // The failure is reported here, so callers can stop on false without a message of their own.
    alert_box->error(QStringLiteral("Could not count the unique values of column ") + column_name +
                     QStringLiteral(": ") + QString::fromUtf8(e.what()));
    return false;
  }
  // The limit is inclusive: a count equal to it passes unasked, one more brings up the question.
  if (count <= AppDef::ASK_USER_TO_ONE_HOT_IF_UNIQUE_VALUE_MORE_THAN) return true;
  // The tail must start with a space because it follows the number directly, as in "Selected
  // column city has 900 unique values."
  const auto answer = alert_box->question(
      QStringLiteral("Selected column ") + column_name + QStringLiteral(" has ") + QString::number(count) + msg_tail,
      {}, QStringLiteral("Many Unique Values"), std::nullopt, alert_box->Yes | alert_box->No, alert_box->No);
  return answer == alert_box->Yes;
}

}  // namespace

// Each check can end the command early, and the step runs only at the very end, so cancelling at
// any point adds no step.
void WSTab::on_one_hot() {
  if (!ws_ready_check()) return;
  const auto column_name = single_encoding_column(*this, QStringLiteral("one hot encoding"));
  if (!column_name) return;
  if (!confirm_unique_values(*this, *column_name,
                             QStringLiteral(" unique values.\nA new column will be created for each unique value. "
                                            "\n\nDo you want to continue?")))
    return;
  bool ok = false;
  const QString prefix = QInputDialog::getText(mainwnd(), QStringLiteral("One Hot Encoding for ") + *column_name,
                                               QStringLiteral("Please enter a prefix for new column names:"),
                                               QLineEdit::Normal, *column_name, &ok);
  // ok tells a cancel from an accepted empty text; an emptied prefix is still passed on to the
  // step.
  if (!ok) return;
  run_step(ws_steps::one_hot_step(*column_name, prefix));
}

// Follows the same path as on_one_hot(), with a question about the column's type placed before the
// counting, so declining it avoids the count.
void WSTab::on_categorical_map() {
  if (!ws_ready_check()) return;
  const auto column_name = single_encoding_column(*this, QStringLiteral("categorical mapping"));
  if (!column_name) return;
  const auto df = wsm()->ws() ? wsm()->ws()->df() : nullptr;
  // The index is -1 without a worksheet, without a frame or when the name is not found; the type
  // question is then skipped rather than reading a column that does not exist.
  const int c = df ? df->columns().indexOf(*column_name) : -1;
  // By what the values compute as: an exact decimal (stored as its digits) is a number, not text.
  if (c >= 0 && !value_type_of(*df, c).is_text()) {
    const auto answer = alert_box->question(
        QStringLiteral("Categorical mapping is usually done on Text columns. \n\nDo you want to continue?"), {},
        QStringLiteral("Categorical mapping for non-text?"), std::nullopt, alert_box->Yes | alert_box->No,
        alert_box->No);
    if (answer != alert_box->Yes) return;
  }
  // A non-text column with many values therefore brings two questions, and both need a Yes.
  if (!confirm_unique_values(*this, *column_name, QStringLiteral(" unique values. \n\nDo you want to continue?")))
    return;
  bool ok = false;
  const QString suffix = QInputDialog::getText(mainwnd(), QStringLiteral("Categorical Map for ") + *column_name,
                                               QStringLiteral("Please enter a suffix for new column name:"),
                                               QLineEdit::Normal, QStringLiteral("category"), &ok);
  if (!ok) return;
  run_step(ws_steps::categorical_map_step(*column_name, suffix));
}
