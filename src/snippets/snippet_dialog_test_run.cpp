// The snippets dialog's trial: a snippet run on a sample of the worksheet's data, shown in place of the tree.
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRegularExpression>

#include "foundation/notifier.h"
#include "models/tvxtm.h"
#include "snippets/snippet_dialog.h"
#include "snippets/test_snippet_thread.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "ui_form_snippet_picker.h"

void SnippetDialog::_on_test() {
  if (selected_snippet && _refuse_missing_values()) return;
  ui->test_button->setEnabled(false);
  const QString method = ui->sampling_combo->currentText().toUpper();
  std::optional<qint64> size;
  if (method != QLatin1String("ALL")) {
    static const QRegularExpression whole(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    const QString text = ui->sample_size_edit->text().trimmed();
    bool ok = whole.match(text).hasMatch();
    const qint64 n = ok ? text.toLongLong(&ok) : 0;
    if (!ok) {
      notifier().popup_error(QStringLiteral("Please enter an integer for sample row count"));
      ui->test_button->setEnabled(true);
      return;
    }
    size = n;
  }
  if (!selected_snippet || !selected_snippet->snippet_meta) {
    ui->test_button->setEnabled(true);
    return;
  }
  auto* job = new TestSnippetThread(
      this, df, method, size, selected_snippet->snippet_meta->snippet_path, get_snippet_code().value_or(QString()),
      get_snippet_params().value_or(tavrixcore::OrderedMap()), {}, QStringLiteral("Could not test snippet"));
  thread_manager.start_thread(job, [this](TVXThread* t) { _on_test_snippet_finished(t); });
}

void SnippetDialog::_on_test_snippet_finished(TVXThread* test_snippet_thread) {
  ui->test_button->setEnabled(true);
  if (!test_snippet_thread->success()) {
    notifier().notify_thread_result(test_snippet_thread);
    return;
  }
  try {
    update_grid_model(static_cast<TestSnippetThread*>(test_snippet_thread)->test_df);
    ui->test_back_button->show();
    ui->snippets_tree_container_widget->hide();
    ui->test_table_view->show();
  } catch (...) {
    logger().error(QStringLiteral("Could not test snippet:"), true);
    alert_box.error(QStringLiteral("Error occurred while updating test results table data. ") +
                        tavrixcore::Err::current_exception_user_text(),
                    {}, {}, std::nullopt, true);
  }
}

void SnippetDialog::update_grid_model(const tavrixcore::DataFramePtr& new_df) {
  TVXTM* old_model = grid_model;
  grid_model = new TVXTM(nullptr, new_df);
  grid_model->setParent(this);
  ui->test_table_view->setModel(grid_model);
  if (old_model) old_model->deleteLater();
  if (QItemSelectionModel* sel = ui->test_table_view->selectionModel()) sel->clear();
  refresh_model_view();
  ui->test_table_view->selectColumn(grid_model->columnCount() - 1);
  ui->test_table_view->clearSelection();
}

void SnippetDialog::refresh_model_view() {
  if (auto* model = qobject_cast<TVXTM*>(ui->test_table_view->model())) {
    model->beginResetModel();
    model->endResetModel();
  }
}

void SnippetDialog::_on_test_back_button() {
  ui->test_table_view->hide();
  ui->snippets_tree_container_widget->show();
  ui->test_back_button->hide();
}
