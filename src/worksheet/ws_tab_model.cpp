// The tab's entry points to its model commands, the progress bar a build reports on, and the worker heartbeat
// paused while a long worker task runs.

#include <QProgressBar>

#include "foundation/notifier.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_ui.h"

QVariantList WSTab::generate_plot_struct(const QString& x_1, const QString& y_1, const std::optional<QString>& x_2,
                                         const std::optional<QString>& y_2) {
  const auto layer = [](const QString& x, const QString& y) {
    return QVariant(QVariantList{QVariant(QStringList{QStringLiteral("type"), QStringLiteral("plot")}),
                                 QVariant(QStringList{QStringLiteral("x"), x}),
                                 QVariant(QStringList{QStringLiteral("y"), y})});
  };
  QVariantList layers{layer(x_1, y_1)};
  if (x_2 && y_2 && !x_2->isEmpty() && !y_2->isEmpty()) layers << layer(*x_2, *y_2);
  return layers;
}

void WSTab::_on_model(const ModelOption* model_option, const std::optional<QStringList>& selected_column_list) {
  _model_commands->on_model(model_option, selected_column_list);
}

void WSTab::on_predict() { _model_commands->on_predict(); }

void WSTab::update_progress_bar(int percent, const QString& text) {
  if (!ui || !ui->progress_bar) return;
  QProgressBar* bar = ui->progress_bar;
  if (bar->value() != percent) bar->setValue(percent);
  if (bar->format() != text) bar->setFormat(text);
}

void WSTab::gained_focus() {
  Tab::gained_focus();
  _model_commands->gained_focus();
  // The status bar's figures are this sheet's, or none.
  if (!display_col_stats()) notifier().show_status_bar2(QString());
}

void WSTab::starting_long_running_node_task() { core->set_heart_beat_on(false); }

void WSTab::long_running_node_task_finished() {
  // A closed tab sends no heartbeat again.
  if (state() == TabState::DELETED || core->is_deleted()) return;
  core->set_heart_beat_on(true);
}
