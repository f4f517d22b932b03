/*
 * Collects what a model deployment needs (the model.json path with its node, a prefix or model, a
 * deployment) and creates the model version before it closes. Choosing a prefix or model fills
 * state and starts a listing that fills the deployment choice. OK validates the input and starts a
 * creation job; only that job's success closes the dialog, with model_meta, model_meta_version and
 * model_created ready for the caller. While the creation job runs, the dialog refuses to close.
 */
#include "model_upload/upload_model_dialog.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QToolButton>

#include "dialogs/model_chooser.h"
#include "dialogs/source_chooser.h"
#include "foundation/notifier.h"
#include "model_upload/model_registry_jobs.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/tvx_conn.h"

// Lets a whole ModelDeployment be stored in a QVariant, as the data of a combo item.
Q_DECLARE_METATYPE(tavrixcore::ModelDeployment)

using namespace tavrixcore;

UploadModelDialog::UploadModelDialog(QWidget* parent, std::shared_ptr<CloudNode> node_in,
                                     std::optional<QString> model_conf_path_in,
                                     std::optional<QString> default_model_name_in)
    : TVXDialog(parent),
      node(std::move(node_in)),
      model_conf_path(std::move(model_conf_path_in)),
      default_model_name(std::move(default_model_name_in)) {
  ui.setupUi(this);
  // With both the node and the path given by the caller there is nothing to choose, and accept()
  // uses that path. If either is missing the row stays visible.
  if (node && model_conf_path)
    _set_row_visible(false, {ui.model_conf_path_label, ui.model_conf_path_line_edit,
                             ui.model_conf_path_select_tool_button, ui.model_def_help_button});
  _initialize();
  _create_event_handlers();
}

// Job callbacks capture this, so they are cut off before the widgets go.
UploadModelDialog::~UploadModelDialog() { thread_manager.disconnect(); }

void UploadModelDialog::_set_row_visible(bool visible, std::initializer_list<QWidget*> widgets) {
  for (QWidget* w : widgets) w->setVisible(visible);
}

void UploadModelDialog::_initialize() {
  // Deployments belong to a region, which is unknown until a prefix or model is chosen; the row
  // appears then.
  _set_row_visible(false, {ui.model_deployment_label, ui.model_deployment_combo, ui.model_deployment_help_button});
  // Without a suggested name the row stays hidden until the choice shows whether a name must be
  // typed or comes from an existing model.
  if (default_model_name)
    ui.model_name_line_edit->setText(*default_model_name);
  else
    _set_row_visible(false, {ui.model_name_label, ui.model_name_line_edit, ui.model_name_help_button});
  // Typing a prefix would bring neither its key nor its region, so the text can only come from the
  // chooser, which sets state as well.
  ui.model_prefix_line_edit->setReadOnly(true);
  ui.model_prefix_line_edit->setPlaceholderText(QStringLiteral("Select model prefix by clicking [...]"));
  ui.model_conf_path_line_edit->setReadOnly(true);
  ui.model_conf_path_line_edit->setPlaceholderText(QStringLiteral("Select model.json file by clicking [...]"));
  adjustSize();
}

void UploadModelDialog::_create_event_handlers() {
  connect(ui.model_conf_path_select_tool_button, &QToolButton::clicked, this, [this] { _start_explore_model_path(); });
  connect(ui.model_prefix_select_tool_button, &QToolButton::clicked, this, [this] { _start_explore_model_prefix(); });
  for (QToolButton* help : {ui.model_def_help_button, ui.model_prefix_help_button, ui.model_name_help_button,
                            ui.model_deployment_help_button})
    connect(help, &QToolButton::clicked, this, [this, help] { _on_help_button(help); });
}

// Null until a prefix or model has been chosen.
std::shared_ptr<K8sRegion> UploadModelDialog::region() const { return state ? state->region : nullptr; }

void UploadModelDialog::_start_explore_model_path() {
  // When a node is already known, the instance filter names it; otherwise the list is empty.
  const Explore2Task task{.mode = Explore2Mode::SELECT_PATH,
                          .ok_button_text = QStringLiteral("Select model .json file"),
                          .allowed_conn_types = QList<TVXConn>{TVXConn::NODE_FILE, TVXConn::LOCAL_FILE},
                          .allowed_node_instance_ids = node ? QStringList{node->instance_id()} : QStringList{}};
  if (!SourceChooser::installed()) {
    report_not_installed(this, QStringLiteral("data source chooser"));
    return;
  }
  const auto result = SourceChooser::get().choose_data_source(this, task);
  if (result) _explore2_model_path_task_complete(*result);
}

void UploadModelDialog::_explore2_model_path_task_complete(const Explore2Result& explore2_result) {
  QString path;
  if (const auto on_node = std::dynamic_pointer_cast<NodeFileConnConf>(explore2_result.conn_conf)) {
    path = on_node->file_path;
  } else if (const auto local = std::dynamic_pointer_cast<LocalFileConnConf>(explore2_result.conn_conf)) {
    path = local->file_path;
  } else {
    alert_box.warning(
        QStringLiteral("Please select a model .json file on the Cloud Worker you are currently using\n(or "
                       "on your local computer).\n\nThis file is usually named ") +
        CoreDef::MODEL_CONF_JSON_FILE_NAME);
    return;
  }
  // The check is case-sensitive, so "model.JSON" is turned away like "model.txt". The earlier path
  // and node then stay in place.
  if (!path.endsWith(QStringLiteral(".json"))) {
    alert_box.information(QStringLiteral("You have not selected a .json file and model loading might fail.\n\nModel "
                                         ".json files are usually named ") +
                          CoreDef::MODEL_CONF_JSON_FILE_NAME);
    return;
  }
  ui.model_conf_path_line_edit->setText(path);
  // The path and the node change together, because a path is meaningful only on the machine it was
  // chosen on.
  model_conf_path = path;
  node = explore2_result.node;
}

void UploadModelDialog::_start_explore_model_prefix() {
  QList<std::shared_ptr<CloudRegion>> regions;
  for (const auto& r : CloudRegions::get_k8s_regions()) regions.append(r);
  const Explore2Task task{.mode = Explore2Mode::SELECT_MODEL_PATH,
                          .ok_button_text = QStringLiteral("Select model prefix or model"),
                          .regions = regions,
                          .allowed_conn_types = QList<TVXConn>{},
                          .models_allowed = true,
                          .only_with_model_write_access = true};
  if (!ModelChooser::installed()) {
    report_not_installed(this, QStringLiteral("model chooser"));
    return;
  }
  const auto result = ModelChooser::get().choose_model(this, task);
  if (result) _explore2_model_prefix_task_complete(*result);
}

void UploadModelDialog::_explore2_model_prefix_task_complete(const Explore2ModelResult& result) {
  if (!result.model_meta && !result.model_prefix) return;
  // A chosen model wins over a prefix when the result holds both.
  if (result.model_meta) {
    state = std::make_unique<ModelSelectionState>(result.region, result.model_prefix, result.model_meta,
                                                  result.version_info);
    // The chooser may give a model without a separate prefix; the prefix is then taken from the
    // model itself.
    ui.model_prefix_line_edit->setText(result.model_prefix ? result.model_prefix->prefix
                                                           : result.model_meta->model_prefix.prefix);
    ui.model_name_line_edit->setText(result.model_meta->name);
    // accept() sends the id of an existing model and ignores this text, so it is not editable.
    ui.model_name_line_edit->setReadOnly(true);
  } else {
    state = std::make_unique<ModelSelectionState>(result.region, result.model_prefix);
    ui.model_prefix_line_edit->setText(result.model_prefix->prefix);
    // Clears a name left from a model chosen earlier but keeps the caller's suggestion. With the
    // default "sales", the text "sales" survives while "churn" is wiped.
    if (!default_model_name || ui.model_name_line_edit->text() != *default_model_name) ui.model_name_line_edit->clear();
    ui.model_name_line_edit->setPlaceholderText(QStringLiteral("Enter new model name"));
    ui.model_name_line_edit->setReadOnly(false);
  }
  _set_row_visible(true, {ui.model_name_label, ui.model_name_line_edit, ui.model_name_help_button});
  _set_row_visible(true, {ui.model_deployment_label, ui.model_deployment_combo, ui.model_deployment_help_button});
  adjustSize();
  _start_get_model_deployments_thread();
}

void UploadModelDialog::_start_get_model_deployments_thread() {
  if (!region()) return;
  // Only the latest listing fills the choice, so OK never sends another region's deployment.
  ui.model_deployment_combo->clear();
  // Each listing remembers its own number. If prefix A starts listing 1 and prefix B listing 2, a
  // late answer for A finds 1 against 2 and is dropped.
  const int number = ++_listing_number;
  auto* job = new GetModelDeploymentsThread(this, region());
  thread_manager.start_thread(job, [this, number](TVXThread* t) { _get_model_deployments_thread_finished(t, number); });
}

void UploadModelDialog::_get_model_deployments_thread_finished(TVXThread* thread, int listing_number) {
  // Tested before success, so an outdated listing's failure is not shown to the user either.
  if (listing_number != _listing_number) {
    logger().debug(QStringLiteral("Dropped a model deployment listing that is no longer the latest"));
    return;
  }
  auto* job = qobject_cast<GetModelDeploymentsThread*>(thread);
  if (job && job->success()) {
    _bind_deployments_combo(job->model_deployments);
    return;
  }
  // After a failed listing the choice stays empty, and accept() refuses until a later one
  // succeeds.
  NotifyOptions options;
  options.force_status_bar = true;
  notifier().notify_thread_result(thread, options);
}

void UploadModelDialog::_bind_deployments_combo(const std::optional<QList<ModelDeployment>>& model_deployments) {
  ui.model_deployment_combo->clear();
  if (!model_deployments) {
    logger().warning(QStringLiteral("No model Deployments found to populate combo"));
    return;
  }
  // The item carries the deployment itself, so accept() gets the key without a lookup by name, and
  // two deployments with equal names remain distinct.
  for (const ModelDeployment& d : *model_deployments)
    ui.model_deployment_combo->addItem(d.name, QVariant::fromValue(d));
}

// Does not close the dialog: it checks the input in order, stops at the first gap with a message,
// and otherwise hands over to the creation job.
void UploadModelDialog::accept() {
  const auto refuse = [this](const QString& msg) { notifier().popup_error(msg, {}, {}, {}, true); };
  if (!model_conf_path || model_conf_path->isEmpty())
    return refuse(QStringLiteral("You must select model config path (model.json)"));
  if (!state) return refuse(QStringLiteral("You must select model prefix or model"));
  std::optional<QString> new_model_name;
  std::optional<qint64> existing_model_id;
  // Exactly one of the two optionals gets a value, and this is how the job knows whether to create
  // a model or to use one.
  if (!state->model_meta) {
    new_model_name = ui.model_name_line_edit->text();
    if (new_model_name->isEmpty()) return refuse(QStringLiteral("You must select model or enter a new model name"));
  } else {
    existing_model_id = state->model_meta->model_id;
  }
  // The fallback can rely on model_meta, because the chooser's handler ignores a result with
  // neither a model nor a prefix.
  const QString prefix_key = state->model_prefix ? state->model_prefix->key : state->model_meta->model_prefix.key;
  const QVariant data = ui.model_deployment_combo->currentData();
  // An empty choice gives an invalid QVariant, which also covers a listing that is still running
  // or has failed.
  if (!data.isValid() || !data.canConvert<ModelDeployment>())
    return refuse(QStringLiteral("You must select model deployment"));
  _start_create_model_thread(prefix_key, data.value<ModelDeployment>().key, new_model_name, existing_model_id);
}

void UploadModelDialog::_start_create_model_thread(const QString& prefix_key, const QString& deployment_key,
                                                   std::optional<QString> new_model_name,
                                                   std::optional<qint64> existing_model_id) {
  auto* job = new CreateModelAndVersionThread(this, prefix_key, region(), deployment_key, existing_model_id,
                                              std::move(new_model_name));
  // Both are set before the job starts: the disabled buttons prevent a second creation, and the
  // flag blocks the other ways to close the dialog, such as Escape.
  ui.buttonBox->setEnabled(false);
  _create_job_running = true;
  thread_manager.start_thread(job, [this](TVXThread* t) { _start_create_model_thread_finished(t); });
}

// On failure the dialog stays open with its input, so the user can correct it and press OK again.
void UploadModelDialog::_start_create_model_thread_finished(TVXThread* thread) {
  _create_job_running = false;
  // Enables the buttons again on whichever path leaves this method, after the code below has run.
  struct Enable {
    QDialogButtonBox* box;
    ~Enable() { box->setEnabled(true); }
  } enable{ui.buttonBox};
  notifier().notify_thread_result(thread);
  auto* job = qobject_cast<CreateModelAndVersionThread*>(thread);
  if (job && job->success()) {
    model_meta = job->model_meta;
    model_meta_version = job->model_meta_version;
    // True when no existing id was sent, which includes a leftover unpublished model that the job
    // took over. The uploader passes the flag on to its job.
    model_created = !job->existing_model_id.has_value();
    // The base method is called directly, since this class's accept() would validate again and
    // start another creation.
    QDialog::accept();
  }
}

void UploadModelDialog::reject() {
  // Cancel and Escape arrive here. Closing now would end exec() and destroy the dialog before the
  // job could report the version it creates.
  if (_create_job_running) return;
  TVXDialog::reject();
}

void UploadModelDialog::closeEvent(QCloseEvent* event) {
  // Closing the window from its title bar arrives as an event, which must be ignored explicitly to
  // keep the window open.
  if (_create_job_running) {
    event->ignore();
    return;
  }
  TVXDialog::closeEvent(event);
}

void UploadModelDialog::_on_help_button(QToolButton* btn_clicked) {
  // The help text is the clicked button's tooltip, so one handler serves the four help buttons.
  alert_box.information(btn_clicked->toolTip(), {}, QStringLiteral("Help"));
}

// Compiled here, after the core metatype declarations this class relies on.
#include "foundation/service_slot.h"
#include "moc_upload_model_dialog.cpp"
