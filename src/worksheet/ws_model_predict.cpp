// Predict: a prediction step with a model on the worksheet's Cloud Worker, in the experiment service or at the
// model hosting, and for a time-series model its forecast horizon and chart.

#include <QHash>

#include "foundation/msg_box.h"
#include "shell/tab.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/future_action.h"
#include "worksheet/ws_feature_host.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// Turns the choices made in the predict dialog into one prediction step and runs it. The dialog's
// answer comes back through a callback; the step is then built for the chosen model location, the
// user confirms any column that would be overwritten, and a time-series model adds its horizon
// and, if wanted, a chart queued for later. The confirmation comes before those extras because
// they change the sampling settings and the queue of future actions. The confirmation, the extras
// and the run itself are also used when a freshly built model predicts straight away.
bool is_time_series_problem(const std::optional<QString>& problem_type) {
  return problem_type && problem_type->toUpper().contains(QStringLiteral("TIME"));
}

// No value and an empty string both count as missing.
bool filled(const std::optional<QString>& s) { return s && !s->isEmpty(); }

}  // namespace

void WSModelCommands::on_predict() {
  if (!_host.ws_ready_check()) return;
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  // With a Kubernetes service configured the dialog offers its model hosting even without a worker.
  const bool k8s_active = !core_conf_glbl().k8s_config_list.get().isEmpty();
  // After a move to a worker the callback starts on_predict again from its first check, on the
  // host it is handed instead of a captured this.
  if (!_host.node() && !k8s_active) {
    _host.offer_move_to_worker([](WSFeatureHost& h) { h.model_commands().on_predict(); });
    return;
  }
  // Without a worksheet or frame the column list stays empty and the dialog opens all the same.
  const auto df = _host.wsm()->ws() ? _host.wsm()->ws()->df() : nullptr;
  QStringList columns;
  if (df)
    for (int c = 0; c < df->column_count(); ++c) columns << df->column_name(c);
  // The callback may come after the tab's commands are destroyed, hence the QPointer.
  WSModelFollowUpDialogs::get().predict(_host.dialog_parent(), _host.wsm(), _host.ws_tab_id(), columns,
                                        [self = QPointer<WSModelCommands>(this)](const PredictChoice& choice) {
                                          if (self) self->_on_predict_dialog_ok(choice);
                                        });
}

// The request for the MLflow page and the dialog's error are handled first, and neither of them
// builds a step.
void WSModelCommands::_on_predict_dialog_ok(const PredictChoice& dialog) {
  if (dialog.open_mlflow_ui) {
    _open_mlflow_ui();
    return;
  }
  if (dialog.error) {
    _host.alerts()->error(*dialog.error, {}, {}, std::nullopt, false, true);
    return;
  }
  const QStringList& selected = dialog.selected_features;
  const bool time_series = is_time_series_problem(dialog.problem_type);
  const QString problem_type = dialog.problem_type.value_or(QString());
  QString new_column_name = dialog.new_column_name;

  std::optional<Step> built;
  if (dialog.is_mlflow_location) {
    // Only this location gets a default name. For the others an empty name goes into the step as
    // it is, and _replace_column_confirmed then has nothing to ask.
    if (new_column_name.isEmpty()) new_column_name = QStringLiteral("prediction");
    QString uri = dialog.model_path;
    // Quotes go first and blanks after them, so that blanks inside the quotes are trimmed too: "'
    // models:/m/1 '" becomes "models:/m/1".
    uri.remove(u'\'').remove(u'"');
    built = Step(StepType::NODE_PREDICT, {{StepParam::NODE_MODEL_MLFLOW_MODEL_URI, uri.trimmed()},
                                          {StepParam::NEW_COLUMN_NAME, new_column_name},
                                          {StepParam::COLUMN_LIST, selected},
                                          {StepParam::MODEL_PROBLEM_TYPE, problem_type}});
  } else if (dialog.is_cloud_worker_location) {
    built = Step(StepType::NODE_PREDICT, {{StepParam::MODEL_CONF_FILE, dialog.model_path},
                                          {StepParam::NEW_COLUMN_NAME, new_column_name},
                                          {StepParam::COLUMN_LIST, selected},
                                          {StepParam::MODEL_PROBLEM_TYPE, problem_type}});
  } else if (dialog.is_api_location) {
    // The token travels in the step's parameters only; the step's name and the logs never show it.
    built = Step(StepType::PREDICT_API, {{StepParam::PREDICT_API_URL, dialog.predict_api_url},
                                         {StepParam::PREDICT_API_MODEL_ID, dialog.predict_api_model_id},
                                         {StepParam::PREDICT_API_TOKEN, dialog.predict_api_token.value_or(QString())},
                                         {StepParam::COLUMN_LIST, selected},
                                         {StepParam::PREDICT_API_BATCH_SIZE, CoreDef::DEFAULT_BATCH_SIZE},
                                         {StepParam::NEW_COLUMN_NAME, new_column_name}});
    // Without a worksheet the count is 0 and no compression is set; a row count exactly at the
    // limit is not compressed either.
    const qint64 row_count = _host.wsm()->ws() ? _host.wsm()->ws()->row_count() : 0;
    if (row_count > CoreDef::DO_NOT_COMPRESS_IF_ROW_COUNT_LESS_THAN)
      built->step_params.insert(StepParam::COMPRESSION_ALGO, QStringLiteral("lz4"));
  }
  // None of the three locations was chosen, so there is nothing to run.
  if (!built) return;
  // Has to stay ahead of _predict_time_series_extra_steps: a refusal here leaves the sampling
  // settings and the future actions untouched.
  if (!_replace_column_confirmed(new_column_name, selected, problem_type)) return;
  Step step = *built;

  // The model's own column names are sent only when they differ from the selected ones. Model
  // columns x, y with a, b selected are sent; with y, x selected they are not, since order is
  // ignored. Differing counts only log a warning and the run goes on.
  if (dialog.features_list.size() == selected.size()) {
    if (_model_column_matches_selected_columns(dialog.features_list, selected)) {
      Tab::logger().debug(QStringLiteral("Not sending model column list to predictor. "));
    } else {
      Tab::logger().debug(QStringLiteral(
          "Sending model column list to predictor since selector feature names do not match requested col names."));
      step.step_params.insert(StepParam::MODEL_COLUMN_LIST, dialog.features_list);
    }
  } else {
    Tab::logger().warning(
        QStringLiteral("Model feature count does not match selected features. Prediction might fail"));
  }

  // No activity line here: the run writes one with its outcome.
  const qsizetype queued_before = _host.future_action_count();
  // The number of future actions is taken before this call, which may queue a chart, so that
  // _run_predict_step can tell the chart from earlier entries. The selected column serves as the
  // date column only when it is the single one; otherwise the chart gets no date column.
  if (time_series &&
      !_predict_time_series_extra_steps(dialog.future_horizon, dialog.model_name, step, dialog.visualize,
                                        selected.size() == 1 ? std::optional<QString>(selected.first()) : std::nullopt,
                                        dialog.target_column, new_column_name))
    return;
  _run_predict_step(step, queued_before);
}

// Returns true without asking when the name is empty, there is no frame, or no column would be
// overwritten.
bool WSModelCommands::_replace_column_confirmed(const QString& new_column_name, const QStringList& inputs,
                                                const QString& problem_type) {
  const auto df = _host.wsm()->ws() ? _host.wsm()->ws()->df() : nullptr;
  if (new_column_name.isEmpty() || !df) return true;
  // An anomaly model writes its score beside its flag.
  QStringList written{new_column_name};
  // For an anomaly model and the name "flag", both "flag" and "flag score" are checked against the
  // frame.
  if (problem_type.toUpper().contains(QStringLiteral("ANOMALY"))) written << new_column_name + QStringLiteral(" score");
  QStringList taken;
  for (const QString& c : written)
    if (df->columns().contains(c)) taken << c;
  if (taken.isEmpty()) return true;
  QString text;
  if (taken.size() == 1) {
    const QString what = inputs.contains(taken.first()) ? QStringLiteral("an input of the model")
                                                        : QStringLiteral("a column of the worksheet");
    // Both values go into one arg call, so a "%2" within the column name is not mistaken for the
    // second place marker.
    text = QStringLiteral("The prediction column '%1' is %2 already: replace its values with the predictions?")
               .arg(taken.first(), what);
  } else {
    text = QStringLiteral(
               "The prediction columns '%1' are columns of the worksheet already: replace their values "
               "with the predictions?")
               .arg(taken.join(QStringLiteral("' and '")));
  }
  const auto answer = _host.alerts()->question(text, {}, QStringLiteral("Replace column?"), std::nullopt,
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  // Anything but an explicit Yes, including no answer at all, keeps the existing column.
  return answer && *answer == QMessageBox::Yes;
}

bool WSModelCommands::_run_predict_step(const Step& step, qsizetype queued_before) {
  // The observer sees the step before it runs, so also one that the host then refuses.
  if (predict_step_observer_for_tests) predict_step_observer_for_tests(step);
  if (_host.run_step(step)) return true;
  // A refused run shows no chart later.
  _host.drop_future_actions_from(queued_before);
  return false;
}

// Works on the caller's step by reference and must therefore come before _run_predict_step. It
// returns false only for a horizon that is not positive, after showing the error and before
// changing anything.
bool WSModelCommands::_predict_time_series_extra_steps(int future_horizon, const std::optional<QString>& model_name,
                                                       Step& step, bool visualize,
                                                       const std::optional<QString>& date_col,
                                                       const std::optional<QString>& target_col,
                                                       const std::optional<QString>& new_col) {
  if (future_horizon <= 0) {
    _host.alerts()->error(FUTURE_HORIZON_REQUIRED_MSG, {}, {}, std::nullopt, false, true);
    return false;
  }
  step.step_params.insert(StepParam::MODEL_FORECAST_HORIZON, future_horizon);
  // The worksheet's own settings: the sample fetched after the run holds the forecast rows too.
  if (auto ws = _host.wsm()->ws()) {
    SamplingSettings& settings = ws->sampling_settings();
    // Only a limit that is set and not zero grows: a sample of 1000 with a horizon of 12 becomes
    // 1012.
    if (settings.sample_size_app && *settings.sample_size_app != 0) *settings.sample_size_app += future_horizon;
  }
  if (visualize) _visualize_after_predicting(model_name, date_col, target_col, new_col);
  return true;
}

// Draws nothing itself: it queues a plot action carrying the title and, when the columns are
// known, the plot's structure.
void WSModelCommands::_visualize_after_predicting(const std::optional<QString>& graph_title,
                                                  const std::optional<QString>& date_col,
                                                  const std::optional<QString>& target_col,
                                                  const std::optional<QString>& new_col) {
  QString title;
  // Avoids doubling the word, whatever its case: "Sales" becomes "Sales Forecast", while "Q3
  // forecast" stays as it is.
  if (filled(graph_title))
    title = graph_title->toLower().contains(QStringLiteral("forecast")) ? *graph_title
                                                                        : *graph_title + QStringLiteral(" Forecast");
  else
    title = _host.ws_tab_name() + QStringLiteral(" forecast");
  QVariantMap extra_params{{QStringLiteral("graph_title"), title}};
  // All three columns are needed to describe the plot; if one is missing, the action carries just
  // the title.
  if (filled(date_col) && filled(target_col) && filled(new_col))
    extra_params.insert(QStringLiteral("layer_struct"),
                        WSTab::generate_plot_struct(*date_col, *target_col, date_col, new_col));
  _host.add_future_action(FutureAction(FutureActionType::VISUALIZE_PLOT, extra_params));
}

bool WSModelCommands::_model_column_matches_selected_columns(const QStringList& model_col_list,
                                                             const QStringList& selected_col_list) {
  // Same names equally often: a repeated selected column never stands in for a missing one.
  if (model_col_list.size() != selected_col_list.size()) return false;
  // Model names count up and selected names count down. An unknown name starts at 0 and drops to
  // -1 at once. With a, a, b against a, b, b the second b reaches -1, so the lists differ. As the
  // sizes are equal, never going below zero means that every count ends at zero.
  QHash<QString, int> counts;
  for (const QString& name : model_col_list) ++counts[name];
  for (const QString& name : selected_col_list)
    if (--counts[name] < 0) return false;
  return true;
}
