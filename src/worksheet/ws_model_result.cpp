// Model result follow-ups: the result dialog of a completed build and what the user ticks there, started in a
// fixed order: register, predict, download the spreadsheet model, experiment page, notebook, deployment.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <utility>

#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "shell/tab.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/download_files_thread.h"
#include "worksheet/register_model_thread.h"
#include "worksheet/ws_feature_host.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// How often a result waiting for another dialog to close looks again.
constexpr int RESULT_WAIT_MSEC = 250;

const QString RESULT_TAB_GONE_MSG = QStringLiteral(
    "%1 worksheet changed while its model result was open; the next steps chosen there were not taken. The model "
    "is in the Cloud Worker's models folder: choose them from Predict or Deploy.");

// "Two   Words " -> "two-words"
QString default_deployment_name(const QString& model_name) {
  return model_name.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u'-');
}

QString new_column_name_for(const ModelConfig& conf) {
  const QString kind = conf.problem_type.toUpper();
  if (kind.contains(QStringLiteral("ANOMALY"))) return QStringLiteral("anomaly");
  if (kind.contains(QStringLiteral("CLUSTER"))) return QStringLiteral("segment");
  if (conf.target && !conf.target->isEmpty()) return QStringLiteral("predicted ") + *conf.target;
  return QStringLiteral("prediction");
}

}  // namespace

QStringList WSModelCommands::_model_feature_columns(const ModelConfig& model_conf) const {
  QStringList columns;
  if (const auto df = _host.wsm()->ws() ? _host.wsm()->ws()->df() : nullptr)
    for (int c = 0; c < df->column_count(); ++c) columns << df->column_name(c);
  if (model_conf.model_signature_json.isEmpty()) return columns;
  // A signature that cannot be read, whether the whole text or its inputs, leaves the frame's columns.
  QJsonParseError error;
  const QJsonDocument signature = QJsonDocument::fromJson(model_conf.model_signature_json.toUtf8(), &error);
  QString problem;
  QStringList names;
  if (error.error != QJsonParseError::NoError || !signature.isObject()) {
    problem = QStringLiteral("the signature is not a JSON object");
  } else {
    const QJsonDocument inputs =
        QJsonDocument::fromJson(signature.object().value(QStringLiteral("inputs")).toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !inputs.isArray()) {
      problem = QStringLiteral("its inputs are not a JSON list");
    } else {
      for (const QJsonValue& record : inputs.array()) {
        const QJsonValue name = record.toObject().value(QStringLiteral("name"));
        if (!name.isString()) {
          problem = QStringLiteral("an input has no name");
          break;
        }
        names << name.toString();
      }
    }
  }
  if (!problem.isEmpty()) {
    Tab::logger().error(QStringLiteral("Could not read model signature: ") + problem);
    return columns;
  }
  return names.isEmpty() ? columns : names;
}

void WSModelCommands::_on_model_build_completed(const ModelConfig& model_conf, qint64 build_duration_sec,
                                                ModelType problem_type) {
  // A status dialog still open closes, unless the user is saving its log; the polling that hands over here has
  // already resumed the heartbeat.
  if (const auto status = std::exchange(model_build_status_dialogs_first, nullptr); status && !status->saving_logs())
    status->reject();
  // The result never opens over another dialog (another tab's result, the quit question, a status dialog
  // saving its log): it waits until none is open, so no click meant for one reaches the other.
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(RESULT_WAIT_MSEC, this,
                       [self = QPointer<WSModelCommands>(this), model_conf, build_duration_sec, problem_type] {
                         if (self && !self->_host.is_closed())
                           self->_on_model_build_completed(model_conf, build_duration_sec, problem_type);
                       });
    return;
  }
  const QPointer<WSModelCommands> self(this);
  const QString tab_name = _host.ws_tab_name();
  const auto choice = WSModelFollowUpDialogs::get().model_result_for_tab(_host.dialog_parent(), tab_name, model_conf,
                                                                         build_duration_sec);
  // The tab may have gone while the result was open (closed, or replaced by a rebuild after its worker process was
  // lost): nothing of it is used, and the steps asked for are not taken without a word.
  if (!self || _host.is_closed()) {
    if (choice && (choice->predict_now || choice->deploy_model || choice->register_model || choice->download_xl ||
                   choice->show_experiment || choice->open_notebook))
      Tab::notifier().show_status_bar_warning(RESULT_TAB_GONE_MSG.arg(tab_name));
    return;
  }
  if (!choice) return;
  const QString model_conf_path = model_conf.model_dir + u'/' + CoreDef::MODEL_CONF_JSON_FILE_NAME;

  if (choice->register_model) {
    auto* job = new RegisterModelThread(
        _host.dialog_parent(), _host.wsm(), std::make_shared<ModelConfig>(model_conf),
        QStringLiteral("Successfully registered model ") + model_conf.model_name + QStringLiteral(" to MLflow"),
        QStringLiteral("Could not register model ") + model_conf.model_name + QStringLiteral(" to MLflow"));
    _host.start_job(job, [self = QPointer<WSModelCommands>(this)](TVXThread* t) {
      if (self) self->_on_model_registered(static_cast<RegisterModelThread*>(t));
    });
  }

  if (choice->predict_now)
    _predict_with_built_model(model_conf, problem_type, choice->forecast_horizon, choice->visualize_now);
  // Only this download waits for one under way; the other follow-ups still open.
  if (choice->download_xl) _download_xl_model(model_conf, choice->xl_path);

  if (choice->show_experiment) _view_experiment_result(model_conf);

  if (choice->open_notebook) _open_model_page_in_jupyter(model_conf, true);

  if (choice->deploy_model)
    WSModelFollowUpDialogs::get().upload_model_files(_host.dialog_parent(), _host.node(), model_conf_path,
                                                     default_deployment_name(model_conf.model_name));
}

void WSModelCommands::_predict_with_built_model(const ModelConfig& model_conf, ModelType problem_type,
                                                int forecast_horizon, bool visualize) {
  const bool time_series = problem_type == ModelType::TIME_SERIES;
  const QString new_col = new_column_name_for(model_conf);
  const QStringList features = model_conf.problem_type.toUpper().contains(QStringLiteral("TIME"))
                                   ? QStringList{model_conf.time_feature.value_or(QString())}
                                   : _model_feature_columns(model_conf);
  // A second model's prediction over the first one's columns asks, as a named prediction column does.
  if (!_replace_column_confirmed(new_col, features, model_conf.problem_type)) return;
  const QString model_conf_path = model_conf.model_dir + u'/' + CoreDef::MODEL_CONF_JSON_FILE_NAME;
  Step step(StepType::NODE_PREDICT, {{StepParam::MODEL_CONF_FILE, model_conf_path},
                                     {StepParam::NEW_COLUMN_NAME, new_col},
                                     {StepParam::COLUMN_LIST, features},
                                     {StepParam::MODEL_PROBLEM_TYPE, to_string(problem_type)}});
  // No activity line here: the run writes one with its outcome. A refused horizon skips only the prediction.
  const qsizetype queued_before = _host.future_action_count();
  if (!time_series || _predict_time_series_extra_steps(forecast_horizon, model_conf.model_name, step, visualize,
                                                       model_conf.time_feature, model_conf.target, new_col))
    _run_predict_step(step, queued_before);
}

void WSModelCommands::_download_xl_model(const ModelConfig& model_conf, const QString& xl_path) {
  if (download_xl_files_thread_is_running) {
    _host.alerts()->information(XL_DOWNLOAD_RUNNING_MSG);
    return;
  }
  const QString node_dir = CoreDef::NODE_HOME_PATH + u'/' + CoreDef::MODELS_DIR + u'/' + model_conf.short_model_name +
                           u'/' + model_conf.version_name;
  const QString node_file = node_dir + u'/' + CoreDef::XL_MODEL_FILE_NAME;
  auto* job = new DownloadFilesThread(
      _host.dialog_parent(), _host.wsm(), {node_file}, CoreDef::TEMP_FOLDER(), node_dir, false, false,
      {{QStringLiteral("local_xl_path"), xl_path}}, {},
      QStringLiteral("Could not download Excel model ") + node_file + QStringLiteral(" from Cloud Worker"));
  download_xl_files_thread_is_running = true;
  _host.start_job(job, [self = QPointer<WSModelCommands>(this)](TVXThread* t) {
    if (self) self->_xl_model_download_finished(static_cast<DownloadFilesThread*>(t));
  });
}
