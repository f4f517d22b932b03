/*
 * Lets the user choose a model, loads its configuration in a background job, and pairs the model's
 * inputs with worksheet columns. A location decides how the model is found: a chooser for the
 * service and for files on the cloud worker, a search dialog for MLflow. Both kinds of load end in
 * _display_model, whose result decides whether OK is enabled. Each load takes a number from
 * _load_number, and a result with an outdated number is dropped. After OK the caller's callback
 * reads the answers through the getters at the end.
 */
#include "dialogs/predict_dialog.h"
#include "shell/tab_payloads.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QUuid>

#include "dialogs/feature_matcher.h"
#include "dialogs/get_model_meta_thread.h"
#include "dialogs/model_chooser.h"
#include "dialogs/search_models_dialog.h"
#include "dialogs/source_chooser.h"
#include "foundation/app_state.h"
#include "foundation/explore2_model_result.h"
#include "foundation/explore2_result.h"
#include "foundation/icon_manager.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "foundation/tvx_generic_util.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/util/safe_write.h"
#include "widgets/get_model_config_thread.h"

using namespace tavrixcore;

namespace {

// Ends in a space because the usual file name is appended when the message is shown.
const QString NOT_JSON_FILE_MSG = QStringLiteral(
    "You have not selected a .json file and model loading might fail.\n\nModel .json files are usually named ");

}  // namespace

PredictDialog::PredictDialog(QWidget* parent, WorksheetManagerPtr wsm_in, int parent_tab_id_in,
                             QStringList arr_all_columns_in, OnDialogOk on_dialog_ok_in)
    : TVXDialog(parent),
      wsm(std::move(wsm_in)),
      parent_tab_id(parent_tab_id_in),
      arr_all_columns(std::move(arr_all_columns_in)),
      on_dialog_ok(std::move(on_dialog_ok_in)),
      fixed_size_policy(QSizePolicy::Fixed, QSizePolicy::Fixed) {
  ui.setupUi(this);
  ui.header_img_label->setPixmap(QPixmap(QStringLiteral(":/rc/img/toolbar/predict.png"))
                                     .scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // OK goes to _on_ok instead of straight to accept(), so an incomplete column choice can keep the
  // dialog open.
  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(ui.buttonBox, &QDialogButtonBox::rejected, this, [this] { _on_cancel(); });
  _hide_model_frames();
  _resize_dialog();
  connect(ui.model_location_combo, &QComboBox::currentTextChanged, this,
          [this] { _on_model_location_combo_changed(); });
  // Filling the combo is done with its signals blocked, so the handler is called by hand
  // afterwards to set up the first location.
  _populate_model_location_combo();
  _on_model_location_combo_changed();
  connect(ui.load_model_button, &QPushButton::clicked, this, [this] { _on_load_model_details_clicked(); });
  connect(ui.pick_model_path_tool_button, &QToolButton::clicked, this, [this] { _on_pick_model_path_clicked(); });
  ui.forecast_horizon_spinbox->setValue(CoreDef::MODEL_BUILD_TIME_SERIES_FORECAST_HORIZON_DEFAULT_VALUE);
  connect(ui.open_model_ws_button, &QPushButton::clicked, this, [this] { _on_open_model_ws(); });
  ui.open_model_ws_button->hide();
  // These form widgets are not used as input rows. They leave the grid so that they do not share
  // cells with the rows _display_features adds from row 0.
  for (QWidget* w : {static_cast<QWidget*>(ui.temp_field_name_label), static_cast<QWidget*>(ui.temp_param_combo),
                     static_cast<QWidget*>(ui.temp_field_help)}) {
    w->hide();
    ui.params_grid_layout->removeWidget(w);
  }
  // This policy is the template that _display_features copies for each label and combo.
  fixed_size_policy.setHorizontalStretch(0);
  fixed_size_policy.setVerticalStretch(0);
  // OK stays off until a model has been loaded and displayed.
  _set_ok_enabled(false);
}

// A job can belong to the parent widget and so outlive this dialog, while its finish callback
// captures the dialog. The connections are therefore cut first.
PredictDialog::~PredictDialog() { thread_manager.disconnect(); }

void PredictDialog::_set_ok_enabled(bool enabled) {
  if (QPushButton* ok = ui.buttonBox->button(QDialogButtonBox::Ok)) ok->setEnabled(enabled);
}

// Jobs are given to the parent widget when there is one, so that closing this dialog does not
// destroy a job that is still running.
QObject* PredictDialog::_job_owner() { return parentWidget() ? static_cast<QObject*>(parentWidget()) : this; }

// ---- locations

bool PredictDialog::is_api_location() const {
  // The location tests look for a word in the combo's visible text, lower-cased. Rewording an
  // entry must keep its word, or the dialog takes the wrong branch.
  return ui.model_location_combo->currentText().toLower().contains(QStringLiteral("service"));
}
bool PredictDialog::is_cloud_worker_location() const {
  return ui.model_location_combo->currentText().toLower().startsWith(QStringLiteral("cloud"));
}
bool PredictDialog::is_mlflow_location() const {
  return ui.model_location_combo->currentText().toLower().contains(QStringLiteral("mlflow"));
}
bool PredictDialog::is_s3_location() const {
  return ui.model_location_combo->currentText().toLower().contains(QStringLiteral("s3"));
}

void PredictDialog::_populate_model_location_combo() {
  // Clearing and adding items change the current text, which would otherwise run the location
  // handler on a half-filled list.
  const QSignalBlocker blocker(ui.model_location_combo);
  ui.model_location_combo->clear();
  ui.model_location_combo->addItem(icons().model_api_icon(), API_LOCATION);
  // The cloud worker and MLflow entries depend on a node, so without one the service is the only
  // location offered.
  if (wsm && wsm->node()) {
    ui.model_location_combo->addItem(icons().cloud_data_icon(), CLOUD_WORKER_LOCATION);
    ui.model_location_combo->addItem(icons().mlflow_icon(), MLFLOW_LOCATION);
  }
}

void PredictDialog::_on_model_location_combo_changed() {
  // Whatever was loaded before does not belong to the new location, so OK must wait for a new
  // load.
  _set_ok_enabled(false);
  // A load still running belongs to the previous location: its result is dropped.
  ++_load_number;
  const bool api = is_api_location();
  const bool mlflow = is_mlflow_location();
  const bool cloud_worker = is_cloud_worker_location();
  ui.model_path_line_edit->setText(QString());
  _clean_model_details_widgets();
  _hide_model_frames();
  _resize_dialog();
  // A service address comes from the chooser and loads as soon as it is picked. The field is
  // therefore read-only and the load button hidden, while the other locations accept typed text.
  ui.model_path_line_edit->setReadOnly(api);
  ui.load_model_button->setVisible(!api);
  if (api) {
    ui.model_path_label->setText(QStringLiteral("Model address:"));
    ui.model_path_line_edit->setPlaceholderText(QStringLiteral("Please click [...] to search for models"));
  } else if (cloud_worker) {
    ui.model_path_label->setText(QStringLiteral("Model path:"));
    ui.model_path_line_edit->setPlaceholderText(
        QStringLiteral("Model .json file on Cloud Worker. Click [...] to search"));
  } else if (mlflow) {
    ui.model_path_label->setText(QStringLiteral("Model URI:"));
    ui.model_path_line_edit->setPlaceholderText(QStringLiteral("Model or run URI. Click [...] to search"));
  }
}

void PredictDialog::_hide_model_frames() {
  ui.model_details_header_frame->hide();
  ui.model_details_frame->hide();
  ui.model_details_ts_frame->hide();
}

void PredictDialog::_on_ok() {
  // The column check is skipped when the user only wants the MLflow UI, since no model need be
  // loaded then, and for a time series, which takes its date column from the configuration.
  if (!open_mlflow_ui && !is_time_series()) {
    // Every model input needs its column, so the columns read line up with the model's inputs.
    for (qsizetype i = 0; i < feature_combo_list.size() && i < features_list.size(); ++i) {
      // The first entry of each combo is blank, so empty text means that no column was chosen. The
      // check stops at the first such input and names it.
      if (feature_combo_list[i]->currentText().isEmpty()) {
        alert_box.error(
            QStringLiteral("Please choose a worksheet column for the model input \"%1\".").arg(features_list[i]), {},
            {}, std::nullopt, false, true);
        return;
      }
    }
  }
  // The dialog is accepted before the callback runs. The callback gets the dialog itself and can
  // still read its widgets.
  accept();
  if (on_dialog_ok) on_dialog_ok(this);
}

void PredictDialog::_on_cancel() { reject(); }

// ---- choosing a model and loading its metadata

void PredictDialog::_on_pick_model_path_clicked() {
  if (is_api_location() || is_cloud_worker_location()) {
    _start_explore();
    return;
  }
  if (!is_mlflow_location()) return;
  SearchModelsDialog search(parent ? parent.data() : this, wsm);
  if (!search.exec()) return;
  // The request is recorded first and then sent through _on_ok, which skips the column check
  // because of the flag.
  if (search.open_mlflow_ui) {
    open_mlflow_ui = true;
    _on_ok();
    return;
  }
  const QString version = search.ui.v_to_use_combo->currentText();
  // The URI is composed only from a complete choice: model "churn" with version "3" gives
  // "models:/churn/3". Otherwise the field keeps its text, and in both cases loading waits for the
  // load button.
  if (search.selected_model && !search.selected_model->isEmpty() && !version.isEmpty())
    ui.model_path_line_edit->setText(QStringLiteral("models:/") + *search.selected_model + QStringLiteral("/") +
                                     version);
}

void PredictDialog::_start_explore() {
  if (is_api_location()) {
    QList<std::shared_ptr<CloudRegion>> regions;
    for (const auto& region : CloudRegions::get_k8s_regions()) regions.append(region);
    const Explore2Task task{.mode = Explore2Mode::SELECT_MODEL,
                            .ok_button_text = QStringLiteral("OK"),
                            .regions = regions,
                            .allowed_conn_types = QList<TVXConn>{},
                            .models_allowed = true,
                            .select_model_versions_allowed = true};
    // The chooser is a service installed at run time, so its presence is tested before get() is
    // called.
    if (!ModelChooser::installed()) {
      report_not_installed(this, QStringLiteral("model chooser"));
      return;
    }
    const auto result = ModelChooser::get().choose_model(this, task);
    // An empty result changes nothing, so the model already shown remains.
    if (result) _explore2_task_complete_4_api(result);
    return;
  }
  const auto node = wsm->node();
  // The choice is narrowed to files on the node in use: one region, one connection type and one
  // instance id.
  const Explore2Task task{.mode = Explore2Mode::SELECT_PATH,
                          .ok_button_text = QStringLiteral("Select model .json file"),
                          .regions = QList<std::shared_ptr<CloudRegion>>{node->region()},
                          .allowed_conn_types = QList<TVXConn>{TVXConn::NODE_FILE},
                          .allowed_node_instance_ids = QStringList{node->instance_id()}};
  if (!SourceChooser::installed()) {
    report_not_installed(this, QStringLiteral("data source chooser"));
    return;
  }
  const auto result = SourceChooser::get().choose_data_source(this, task);
  // As with the model chooser, no result leaves the path field untouched.
  if (result) _explore2_task_complete_4_cloud_worker(*result);
}

void PredictDialog::_explore2_task_complete_4_api(const std::shared_ptr<Explore2ModelResult>& explore2_model_result) {
  if (!explore2_model_result || !explore2_model_result->model_meta) {
    alert_box.warning(QStringLiteral("Please select a model"));
    return;
  }
  // Must be in place before the load starts, because _load_api_model_meta takes the region, the
  // metadata and the version from it.
  model_selection_state = std::make_unique<ModelSelectionState>(
      explore2_model_result->region, std::make_shared<ModelPrefix>(explore2_model_result->model_meta->model_prefix),
      explore2_model_result->model_meta, explore2_model_result->version_info);
  ui.model_path_line_edit->setText(model_selection_state->model_url());
  // Unlike the other locations, a picked service model loads at once, since the load button is
  // hidden here.
  _load_api_model_meta();
}

void PredictDialog::_explore2_task_complete_4_cloud_worker(const Explore2Result& explore2_result) {
  // The cast yields null for a missing configuration as well as for one of another class, so a
  // single test covers both.
  const auto file_conf = std::dynamic_pointer_cast<NodeFileConnConf>(explore2_result.conn_conf);
  if (!file_conf || file_conf->conn_type != TVXConn::NODE_FILE) {
    alert_box.warning(QStringLiteral("Please select a model .json file on the Cloud Worker you are currently "
                                     "using.\n\nThis file is usually named ") +
                      CoreDef::MODEL_CONF_JSON_FILE_NAME);
    return;
  }
  ui.model_path_line_edit->setText(file_conf->file_path);
  // Only a hint: the path stays in the field, and the user may still try to load it.
  if (!file_conf->file_path.endsWith(QStringLiteral(".json")))
    alert_box.information(NOT_JSON_FILE_MSG + CoreDef::MODEL_CONF_JSON_FILE_NAME);
}

void PredictDialog::_prepare_model_meta_view_searching() {
  // The button comes back in _get_model_meta_finished, so this method may run only when a metadata
  // job is certain to follow.
  ui.load_model_button->setEnabled(false);
  _set_ok_enabled(false);
  _clean_model_details_widgets();
  _hide_model_frames();
  _resize_dialog();
}

void PredictDialog::_load_api_model_meta() {
  _set_ok_enabled(false);
  // The callback captures this number. If a load has number 5 and the user then switches location,
  // the counter becomes 6 and the result of load 5 is dropped on arrival.
  const int number = ++_load_number;
  auto* job = new GetModelConfigThread(_job_owner(), model_selection_state->region, model_selection_state->model_meta,
                                       model_selection_state->version_info);
  thread_manager.start_thread(job, [this, number](TVXThread* t) { _get_model_config_thread_finished(t, number); });
}

void PredictDialog::_get_model_config_thread_finished(TVXThread* thread, int load_number) {
  auto* job = qobject_cast<GetModelConfigThread*>(thread);
  // The selection state is tested too, because the token below is stored in it.
  if (!job || load_number != _load_number || !model_selection_state) {
    logger().debug(QStringLiteral("Dropped the configuration of a model that is no longer the latest load"));
    return;
  }
  if (!job->success()) {
    _set_ok_enabled(false);
    notifier().popup_result(false, job->op_result.msg, job->op_result.details);
    return;
  }
  // The job may bring a token with the configuration; it is kept with the selection for later use
  // of the model.
  if (job->token) model_selection_state->set_token(*job->token);
  // A job can succeed and still deliver a configuration that cannot be displayed, so OK follows
  // the result of the display step.
  _set_ok_enabled(_display_model(job->model_conf));
}

void PredictDialog::_load_mlflow_model_meta() { _load_model_meta(true); }
void PredictDialog::_load_cloud_worker_model() { _load_model_meta(false); }

// Both variants share the checks and the numbering. The flag chooses the hint for an empty field
// and which of the job's two optional arguments receives the text: the URI or the file path.
void PredictDialog::_load_model_meta(bool mlflow) {
  const QString text = ui.model_path_line_edit->text().trimmed();
  if (text.isEmpty()) {
    alert_box.information(mlflow ? QStringLiteral("Please provide an MLflow model URI like one of the below, or click "
                                                  "[...] to search.\n\nE.g. models:/ model name / model "
                                                  "version\nE.g. runs:/ run id /model")
                                 : QStringLiteral("Please provide the path of model .json file"));
    return;
  }
  // One metadata job runs at a time. Switching location makes a running job's result obsolete but
  // does not end the job, so a new load has to wait until it finishes.
  if (model_meta_thread_is_running) {
    alert_box.information(QStringLiteral("Still working on getting model information. Please try in a moment."));
    return;
  }
  // Comes after the checks above, because an early return from here on would leave the load button
  // disabled.
  _prepare_model_meta_view_searching();
  const int number = ++_load_number;
  auto* job = mlflow ? new GetModelMetaThread(_job_owner(), wsm, text, std::nullopt)
                     : new GetModelMetaThread(_job_owner(), wsm, std::nullopt, text);
  // Set before the job starts, so the finish handler is sure to reset it afterwards.
  model_meta_thread_is_running = true;
  thread_manager.start_thread(job, [this, number](TVXThread* t) { _get_model_meta_finished(t, number); });
}

void PredictDialog::_get_model_meta_finished(TVXThread* thread, int load_number) {
  // The flag and the button are reset before the number is checked, so a dropped result also makes
  // room for the next load.
  model_meta_thread_is_running = false;
  ui.load_model_button->setEnabled(true);
  auto* job = qobject_cast<GetModelMetaThread*>(thread);
  if (!job || load_number != _load_number) {
    logger().debug(QStringLiteral("Dropped the metadata of a model that is no longer the latest load"));
    return;
  }
  // Kept for failed loads as well. _on_open_model_ws later reads the worksheet data from here, and
  // a failed load must not leave that of an earlier model.
  last_completed_get_model_meta_thread = CompletedModelMeta{job->success(), job->model_conf, job->prepare_ws_binary};
  if (!job->success()) {
    _set_ok_enabled(false);
    notifier().notify_thread_result(job);
    return;
  }
  // The button for the model's worksheet is offered only when the load brought data for it.
  const bool has_ws = job->prepare_ws_binary && !job->prepare_ws_binary->isEmpty();
  _set_ok_enabled(_display_model(job->model_conf, has_ws));
}

// ---- model details and feature rows

void PredictDialog::_on_load_model_details_clicked() {
  // There is no branch for the service, where the load button is hidden.
  if (is_mlflow_location())
    _load_mlflow_model_meta();
  else if (is_cloud_worker_location())
    _load_cloud_worker_model();
}

// The compact size that suits the dialog while its model frames are hidden.
void PredictDialog::_resize_dialog() { resize(600, 180); }

// Removes the rows of the previous model. It must run before _display_features, which appends to
// the same two lists and starts again at grid row 0.
void PredictDialog::_clean_model_details_widgets() {
  try {
    ui.open_model_ws_button->hide();
    const qsizetype count = feature_label_list.size();
    for (qsizetype i = 0; i < count; ++i) {
      feature_label_list[i]->setText(QString());
      feature_label_list[i]->hide();
      // A label is added before its combo, so the combo list can be shorter if building the rows
      // was interrupted.
      if (i < feature_combo_list.size()) {
        feature_combo_list[i]->clear();
        feature_combo_list[i]->hide();
      }
      try {
        // Leaving the layout does not delete a widget; the details frame is still its parent and
        // owner.
        ui.params_grid_layout->removeWidget(feature_label_list[i]);
        if (i < feature_combo_list.size()) ui.params_grid_layout->removeWidget(feature_combo_list[i]);
      } catch (const std::exception& e) {
        logger().error(QStringLiteral("Could not remove feature widgets: ") + QString::fromUtf8(e.what()));
      }
    }
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Could not clear dynamic items for model: ") + QString::fromUtf8(e.what()));
  }
  // Placed after the try block, so both lists end up empty even when the clean-up above failed.
  feature_label_list.clear();
  feature_combo_list.clear();
}

// Builds one row per input. The label, the combo and the name in features_list share the same
// index, which _on_ok and _fuzzy_match_features rely on.
void PredictDialog::_display_features() {
  const qsizetype count = features_list.size();
  for (qsizetype i = 0; i < count; ++i) {
    const QString name = features_list[i];
    auto* label = new QLabel(ui.model_details_frame);
    label->setObjectName(QStringLiteral("feature_label_") + QString::number(i));
    // A copy is changed, so the height-for-width flag of one widget does not reach the shared
    // template.
    QSizePolicy label_policy = fixed_size_policy;
    label_policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(label_policy);
    label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    label->setText(name + QStringLiteral(" : "));
    feature_label_list.append(label);
    ui.params_grid_layout->addWidget(label, static_cast<int>(i), 0, 1, 1, Qt::AlignRight | Qt::AlignVCenter);

    auto* combo = new QComboBox(ui.model_details_frame);
    combo->setObjectName(QStringLiteral("feature_combo_") + QString::number(i));
    fix_dark_mode(combo);
    // The blank entry stands for "not chosen" and is selected until a match or the user picks a
    // column.
    combo->addItem(QString());
    combo->addItems(arr_all_columns);
    QSizePolicy combo_policy = fixed_size_policy;
    combo_policy.setHeightForWidth(combo->sizePolicy().hasHeightForWidth());
    combo->setSizePolicy(combo_policy);
    feature_combo_list.append(combo);
    ui.params_grid_layout->addWidget(combo, static_cast<int>(i), 1, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

// A target column wins over the problem type: target "price" gives "predicted price". Without one,
// the type is searched for a word in upper case, so spelling variants that contain it give the
// same name.
QString PredictDialog::default_prediction_name(const ModelConfig& conf) {
  if (conf.target && !conf.target->isEmpty()) return QStringLiteral("predicted ") + *conf.target;
  const QString type = conf.problem_type.toUpper();
  if (type.contains(QStringLiteral("ANOMALY"))) return QStringLiteral("anomaly");
  if (type.contains(QStringLiteral("CLUSTER"))) return QStringLiteral("segment");
  return QStringLiteral("prediction");
}

// Gives the lower-case display word for a frequency alias, or nothing for an unknown alias, in
// which case the caller leaves its label alone.
std::optional<QString> PredictDialog::frequency_word(const QString& time_frequency) {
  const auto options = TVXGenericUtil::get_time_series_frequency_options(true).first;
  for (const auto& [alias, shown] : options)
    if (alias == time_frequency) return shown.toLower();
  return std::nullopt;
}

// Shows a loaded configuration and answers whether OK may be enabled. False means that the user
// has already been told why.
bool PredictDialog::_display_model(const std::shared_ptr<ModelConfig>& conf, bool model_ws_button_visible) {
  // Stored even when it is null, so the getters never answer for the model shown before.
  model_conf = conf;
  if (!conf || conf->model_name.isEmpty()) {
    alert_box.error(LOAD_FAILED_MSG);
    return false;
  }
  ui.model_name_label->setText(conf->model_name);
  ui.model_description_label->setText(conf->model_desc.value_or(QString()));
  // For a time series the name is numbered until it is free: if "predicted sales" and "predicted
  // sales 2" are columns already, the result is "predicted sales 3".
  QString name = default_prediction_name(*conf);
  // A forecast keeps the rows of an earlier one: its default name is one the sheet has not taken yet.
  if (conf->problem_type.toUpper().contains(QStringLiteral("TIME")))
    for (int n = 2; arr_all_columns.contains(name); ++n)
      name = default_prediction_name(*conf) + u' ' + QString::number(n);
  ui.predicted_label_name_line_edit->setText(name);
  // Also hides the worksheet button, so the line that sets its visibility has to come later.
  _clean_model_details_widgets();
  features_list.clear();
  // A model without a signature is still accepted; it just has no input rows.
  if (!conf->model_signature_json.isEmpty()) {
    QJsonParseError parse_error;
    const QJsonDocument signature = QJsonDocument::fromJson(conf->model_signature_json.toUtf8(), &parse_error);
    // A signature that is not JSON rejects the model, whereas unreadable inputs inside a valid
    // signature are only logged.
    if (parse_error.error != QJsonParseError::NoError) {
      alert_box.error(LOAD_FAILED_MSG, QStringLiteral("The model signature is not JSON: ") + parse_error.errorString());
      return false;
    }
    // The inputs are JSON stored as a string inside the JSON signature, hence the second parse. An
    // inputs string of [{"name": "age", "type": "long"}] adds the feature "age".
    const QJsonValue inputs_text = signature.object().value(QStringLiteral("inputs"));
    QJsonParseError inputs_error;
    const QJsonDocument inputs = QJsonDocument::fromJson(inputs_text.toString().toUtf8(), &inputs_error);
    if (!inputs_text.isString() || inputs_error.error != QJsonParseError::NoError || !inputs.isArray()) {
      logger().debug(QStringLiteral("Could not read model signature: the inputs are not a JSON array"));
    } else {
      for (const QJsonValue& input : inputs.array()) {
        const QJsonObject o = input.toObject();
        if (!input.isObject() || !o.contains(QStringLiteral("name")) || !o.contains(QStringLiteral("type"))) {
          logger().debug(QStringLiteral("Could not read model signature: an input without name or type"));
          break;
        }
        const QJsonValue name = o.value(QStringLiteral("name"));
        // A name that is not a string is converted, so the number 7 becomes "7".
        features_list.append(name.isString() ? name.toString() : name.toVariant().toString());
      }
    }
  }
  ui.open_model_ws_button->setVisible(model_ws_button_visible);
  // Needs the complete features_list, and the matching at the end needs the combos created here.
  _display_features();
  ui.model_details_header_frame->show();
  // A series needs no input columns, only the name of its prediction column.
  ui.model_details_frame->show();
  // The input rows and the forecast settings exclude each other, depending on the type of the
  // model.
  ui.model_parameters_label->setVisible(!is_time_series());
  ui.params_scroll_area->setVisible(!is_time_series());
  ui.model_details_ts_frame->setVisible(is_time_series());
  if (is_time_series()) {
    if (conf->time_frequency && !conf->time_frequency->isEmpty())
      if (const auto word = frequency_word(*conf->time_frequency)) ui.frequency_label->setText(*word);
  }
  _fuzzy_match_features();
  return true;
}

void PredictDialog::_fuzzy_match_features() {
  // Matching is only a convenience: if it fails, the combos stay blank and the user chooses by
  // hand.
  try {
    const QList<int> matches = FeatureMatcher::match(features_list, arr_all_columns);
    for (qsizetype i = 0; i < matches.size() && i < feature_combo_list.size(); ++i) {
      // A negative entry means that no column was found for this input.
      if (matches[i] < 0) continue;
      // The column is looked up by its text, because the blank first entry shifts the combo's
      // positions against arr_all_columns.
      const int at = feature_combo_list[i]->findText(arr_all_columns[matches[i]], Qt::MatchExactly);
      if (at >= 0) feature_combo_list[i]->setCurrentIndex(at);
    }
  } catch (const std::exception& e) {
    logger().error(QStringLiteral("Fuzzy matching features failed: ") + QString::fromUtf8(e.what()));
  }
}

// ---- answers and the model's worksheet

bool PredictDialog::is_time_series() const {
  // False until a model is loaded, so callers that get true may use model_conf without a further
  // test.
  return model_conf && !model_conf->problem_type.isEmpty() &&
         model_conf->problem_type.toUpper().contains(QStringLiteral("TIME"));
}
std::optional<QString> PredictDialog::problem_type() const {
  // An empty optional means that no model is loaded, as opposed to a model whose type is an empty
  // text.
  return model_conf ? std::optional<QString>(model_conf->problem_type) : std::nullopt;
}
std::optional<QString> PredictDialog::model_name() const {
  return model_conf ? std::optional<QString>(model_conf->model_name) : std::nullopt;
}
std::optional<QString> PredictDialog::target_column() const { return model_conf ? model_conf->target : std::nullopt; }
int PredictDialog::future_horizon() const { return ui.forecast_horizon_spinbox->value(); }
bool PredictDialog::visualize() const { return ui.visualize_now_check->isChecked(); }
QString PredictDialog::new_column_name() const { return ui.predicted_label_name_line_edit->text(); }

// A time series yields just its date column. Other models yield the chosen columns in the order of
// their inputs, and since _on_ok rejects blanks, position i belongs to input i.
QStringList PredictDialog::get_selected_features() const {
  if (is_time_series()) {
    const QString date_column = model_conf->time_feature.value_or(QString());
    // The worksheet and its data may each be absent. Each step passes null on, and the case ends
    // in the same error as a missing column.
    const auto ws = wsm ? wsm->ws() : nullptr;
    const auto df = ws ? ws->df() : nullptr;
    if (df && df->columns().contains(date_column)) return {date_column};
    // Thrown to the caller, which must expect it: the date column is not checked when OK is
    // pressed.
    throw InvalidInputError(QStringLiteral("Could not find ") + date_column +
                            QStringLiteral(" date column in the data set. Please rename an existing date column or "
                                           "add a new one to forecast."));
  }
  QStringList selected;
  for (const QComboBox* combo : feature_combo_list)
    if (!combo->currentText().isEmpty()) selected.append(combo->currentText());
  return selected;
}

void PredictDialog::_on_open_model_ws() {
  const auto& last = last_completed_get_model_meta_thread;
  // Covers three cases with one message: no load has finished yet, the load brought no worksheet,
  // or the worksheet is empty.
  if (!last || !last->prepare_ws_binary || last->prepare_ws_binary->isEmpty()) {
    notifier().popup_error(QStringLiteral("Could not retrieve worksheet"));
    return;
  }
  const QString folder = CoreDef::TEMP_FOLDER();
  QDir().mkpath(folder);
  // A new random name for each opening keeps a second tab from overwriting the file of the first.
  const QString path =
      QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + CoreDef::APP_FILE_TYPE);
  // The worksheet arrives as base64 text and is decoded before writing. The returned text is empty
  // on success and describes the problem otherwise.
  const QString problem = tavrixcore::SafeWrite::try_write_file(path, QByteArray::fromBase64(*last->prepare_ws_binary));
  if (!problem.isEmpty()) {
    notifier().popup_error(problem, {});
    return;
  }
  const QString model = last->model_conf ? last->model_conf->model_name : QString();
  // The file must be complete before this signal, because the new tab is opened from its path.
  session_state().signal_hub->on_open_tab(local_file_tab_opening(path, model + QStringLiteral(" data prep")));
}

// Compiled here, after the core metatype declarations this class relies on.
#include "foundation/service_slot.h"
#include "moc_predict_dialog.cpp"
