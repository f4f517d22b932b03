/*
 * Runs the form in which a user picks how worksheet steps are exported, and hands the picks out
 * through const getters. The constructor connects the signals first and fills the widgets
 * afterwards, so filling the combos already runs the change handlers. Picking a region clears the
 * service list and starts a background search, whose answer returns through a callback and is
 * matched against _pending_search. The schedule combo keeps presets as item data and free cron
 * text in its edit field, and accept() checks the result before a workflow dialog may close.
 */
#include "dialogs/ws_deploy_dialog.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimeZone>
#include <QUrl>

#include "dialogs/cron_validator.h"
#include "foundation/app_conf.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/engine_choices.h"
#include "widgets/get_workflow_services_thread.h"

using tavrixcore::K8sRegion;
using tavrixcore::TVXEng;
using tavrixcore::WorkflowService;

namespace {

// What one export option puts on the form; view_code is the state given to the exported-code check
// box when the option is picked.
struct OptionRow {
  QString description;
  QString title;
  bool view_code;
};

// Any value other than AIRFLOW and JUPYTER gets the library texts, so an unknown option goes
// unnoticed here; _on_deploy_option_select throws for those before it calls this.
OptionRow option_row(const QString& option) {
  if (option == WSDeployDialog::AIRFLOW)
    return {
        QStringLiteral("<b>Workflow Automations</b> streamline data and AI tasks like extraction, cleaning, "
                       "analysis, training and prediction. Crucial for building, deploying and consuming AI models, "
                       "they allow task scheduling at regular intervals\u2014hourly, daily, weekly, etc.\u2014to "
                       "ensure efficient, timely data management, AI model quality and decision-making."),
        QStringLiteral("Deploy Workflow to Production"), false};
  if (option == WSDeployDialog::JUPYTER)
    return {QStringLiteral("<b>Jupyter Notebooks</b> offer dynamic and interactive coding environments, enabling the "
                           "creation of complex data processing, analysis, and machine learning tasks. These notebooks "
                           "facilitate seamless sharing of documents, significantly enhancing collaboration and "
                           "knowledge exchange among users."),
            QStringLiteral("Create Jupyter Notebook"), true};
  return {
      QStringLiteral("<b>Python libraries</b> allow you to seamlessly integrate your data processing, analysis, and "
                     "machine learning tasks into other systems or workflows, enhancing efficiency and "
                     "collaboration in environments like IDEs and orchestration tools. This feature can bridge your "
                     "analytical work with broader application contexts."),
      QStringLiteral("Create Python Library"), true};
}

// "@daily" -> "Daily"
QString interval_text(const QString& value) {
  QString text = value;
  text.remove(QLatin1Char('@'));
  return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1).toLower();
}

}  // namespace

WSDeployDialog::WSDeployDialog(QWidget* parent, std::shared_ptr<tavrixcore::WorksheetManager> wsm,
                               const QString& deployment_name, TVXEng default_engine)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().deploy_icon());
  this->wsm = std::move(wsm);
  this->deployment_name = deployment_name;
  data_engine = default_engine;
  // Must be true before _create_ui, which may start the first service search: while it is set, a
  // search that finds nothing shows no warning box.
  is_initial_workflow_service_search = true;
  // Connected before the widgets are filled: preselecting the worksheet's region in _create_ui has
  // to reach _on_region_combo_changed, or no service search would start for it.
  _event_handlers();
  _create_ui();
  adjustSize();
}

void WSDeployDialog::_event_handlers() {
  connect(ui.advanced_button, &QToolButton::pressed, this, &WSDeployDialog::_on_advanced_button);
  connect(ui.deploy_option_workflow_button, &QPushButton::clicked, this, [this] { _on_deploy_option_select(AIRFLOW); });
  connect(ui.deploy_option_jupyter_button, &QPushButton::clicked, this, [this] { _on_deploy_option_select(JUPYTER); });
  connect(ui.deploy_option_python_lib_button, &QPushButton::clicked, this,
          [this] { _on_deploy_option_select(PYTHON_LIB); });
  QComboBox* interval = ui.schedule_interval_combo;
  // Four signals share this handler so that the placeholder text goes away whether the user moves
  // through the list or picks from it.
  const auto started_editing = [this] { _on_schedule_interval_combo_started_editing(); };
  connect(interval, &QComboBox::highlighted, this, started_editing);
  connect(interval, &QComboBox::activated, this, started_editing);
  connect(interval, &QComboBox::textActivated, this, started_editing);
  connect(interval, &QComboBox::textHighlighted, this, started_editing);
  connect(interval, &QComboBox::currentIndexChanged, this, &WSDeployDialog::_schedule_interval_changed);
  connect(ui.region_combo, &QComboBox::currentIndexChanged, this, &WSDeployDialog::_on_region_combo_changed);
  _help_button_event_handlers();
}

void WSDeployDialog::_help_button_event_handlers() {
  // The lambda captures the button pointer by value; the loop variable is gone by the time a click
  // arrives.
  for (QToolButton* button :
       {ui.deployment_name_help_button, ui.schedule_interval_help_button, ui.region_help_button,
        ui.workflow_service_help_button, ui.data_engine_help_button, ui.schedule_start_date_help_button,
        ui.view_exported_code_help_button, ui.save_cloud_credentials_help_button})
    connect(button, &QToolButton::clicked, this, [this, button] { _on_help_button(button); });
}

void WSDeployDialog::_create_ui() {
  ui.advanced_frame->hide();
  change_font_size(ui.advanced_button, {.increment_size = 1});
  ui.deployment_name_edit->setText(deployment_name);
  ui.save_cloud_credentials_check->setChecked(false);
  for (const auto& [text, eng] : data_engine_choices()) ui.data_engine_combo->addItem(text, QVariant::fromValue(eng));
  // If no row carries the default engine, the combo keeps the row it already shows.
  for (int i = 0; i < ui.data_engine_combo->count(); ++i) {
    if (ui.data_engine_combo->itemData(i).value<TVXEng>() == data_engine) {
      ui.data_engine_combo->setCurrentIndex(i);
      break;
    }
  }
  current_deployment_option = AIRFLOW;
  // Takes the same path as a click, so the highlighted button, description, title and visible
  // fields match the option from the start.
  _on_deploy_option_select(AIRFLOW);
  _initialize_scheduling();
}

// The picked option comes first: AIRFLOW gives {AIRFLOW, PYTHON_LIB}, while JUPYTER gives
// {JUPYTER} alone.
QStringList WSDeployDialog::get_selected_template_list() const {
  QStringList list{current_deployment_option};
  if (current_deployment_option == AIRFLOW) list << PYTHON_LIB;
  return list;
}

// The arrow direction is the only record of whether the advanced frame is open, so nothing else
// may change it without also updating the frame.
bool WSDeployDialog::advanced_options_on() const { return ui.advanced_button->arrowType() == Qt::DownArrow; }

void WSDeployDialog::_on_deploy_option_select(const QString& deploy_option) {
  current_deployment_option = deploy_option;
  // All three styles are reset first, so that just the picked button ends up with the highlight.
  ui.deploy_option_workflow_button->setStyleSheet(QString());
  ui.deploy_option_jupyter_button->setStyleSheet(QString());
  ui.deploy_option_python_lib_button->setStyleSheet(QString());
  _show_or_hide_workflow_params(deploy_option == AIRFLOW);
  QPushButton* button = nullptr;
  if (deploy_option == AIRFLOW)
    button = ui.deploy_option_workflow_button;
  else if (deploy_option == JUPYTER)
    button = ui.deploy_option_jupyter_button;
  else if (deploy_option == PYTHON_LIB)
    button = ui.deploy_option_python_lib_button;
  else
    throw tavrixcore::NotSupportedError(QStringLiteral("Unknown option ") + deploy_option);
  const OptionRow row = option_row(deploy_option);
  button->setStyleSheet(SELECTED_MODEL_BTN_STYLE);
  ui.deploy_option_description_label->setText(row.description);
  setWindowTitle(row.title);
  // Each pick overwrites the check box, including a tick the user set earlier.
  ui.view_exported_code_check->setChecked(row.view_code);
  adjustSize();
}

void WSDeployDialog::_on_advanced_button() {
  // Flip the arrow first: the next line asks advanced_options_on() again and must get the new
  // state.
  ui.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
  ui.advanced_frame->setVisible(advanced_options_on());
  adjustSize();
}

// Hiding leaves the values in the widgets, so they return unchanged when the workflow option is
// picked again.
void WSDeployDialog::_show_or_hide_workflow_params(bool visible) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui.schedule_interval_combo, ui.schedule_interval_label, ui.schedule_interval_help_button,
           ui.schedule_start_date_label, ui.schedule_start_date_time_edit, ui.schedule_start_date_help_button,
           ui.workflow_service_combo, ui.workflow_service_label, ui.workflow_service_help_button, ui.region_combo,
           ui.region_label, ui.region_help_button})
    w->setVisible(visible);
  adjustSize();
}

// ---- schedule

void WSDeployDialog::_initialize_scheduling() {
  // Today's date at 00:00, shown as that wall-clock time in the UTC widget.
  ui.schedule_start_date_time_edit->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0), QTimeZone::utc()));
  _initialize_schedule_interval_combo();
  _initialize_region_combo();
}

void WSDeployDialog::_initialize_schedule_interval_combo() {
  QComboBox* combo = ui.schedule_interval_combo;
  combo->clear();
  // Row 0 is the placeholder; its data matches no preset, so the getter goes on to look at the
  // text.
  combo->addItem(SELECT_INTERVAL, QString());
  for (const QString& value : SCHEDULE_INTERVALS) combo->addItem(interval_text(value), value);
  // With the placeholder at row 0, @once is 1, @hourly is 2 and @daily is 3, so daily is the
  // default. Reordering SCHEDULE_INTERVALS changes it.
  combo->setCurrentIndex(3);
}

void WSDeployDialog::_initialize_region_combo() {
  ui.region_combo->addItem(SELECT_REGION, QVariant());
  // Added after the region placeholder, because a change of the region combo clears this combo and
  // would take the row away again.
  ui.workflow_service_combo->addItem(SELECT_REGION, QVariant());
  const QList<std::shared_ptr<K8sRegion>> regions =
      list_k8s_regions ? list_k8s_regions() : tavrixcore::CloudRegions::get_k8s_regions();
  for (const auto& region : regions)
    if (region) ui.region_combo->addItem(region->long_name, QVariant::fromValue(region));
  const auto node = wsm ? wsm->node() : nullptr;
  const auto node_region = node ? node->region() : nullptr;
  // Without a Kubernetes region on the worksheet's node the placeholder stays selected and no
  // search starts yet.
  if (!node_region || !node_region->is_k8s()) return;
  // Preselection is a convenience: an exception here, also one thrown while the search starts, is
  // logged and the dialog still opens.
  try {
    for (int i = 0; i < ui.region_combo->count(); ++i) {
      const auto region = ui.region_combo->itemData(i).value<std::shared_ptr<K8sRegion>>();
      // Regions are matched by hash key, since the node may hold a different object for the same
      // region than the list does.
      if (region && region->hash_key() == node_region->hash_key()) {
        // Fires _on_region_combo_changed at once, which starts the initial service search.
        ui.region_combo->setCurrentIndex(i);
        break;
      }
    }
  } catch (...) {
    logger().error(QStringLiteral("Could not set default k8s region"), true);
  }
}

void WSDeployDialog::_on_schedule_interval_combo_started_editing() {
  // Clears the text while the placeholder row is current, so the user need not delete it before
  // typing; other rows keep their text.
  if (ui.schedule_interval_combo->currentIndex() == 0) ui.schedule_interval_combo->setEditText(QString());
}

void WSDeployDialog::_schedule_interval_changed() {
  if (ui.schedule_interval_combo->currentData().toString() != CUSTOM_INTERVAL) return;
  // The current row still carries @custom while the edit field now holds "0 2 * * THU";
  // get_selected_schedule_interval skips that data and returns the text.
  ui.schedule_interval_combo->setEditText(CUSTOM_EXAMPLE);
  const auto answer = alert_box.question(CUSTOM_QUESTION, {}, QStringLiteral("Custom CRON interval"), std::nullopt,
                                         alert_box.Yes | alert_box.No, alert_box.Yes);
  // The box may return no answer, which counts as No; the example expression stays in the field
  // either way.
  if (answer && *answer == alert_box.Yes) _open_cron_help_page();
}

void WSDeployDialog::_open_cron_help_page() {
  const QUrl page(app_prefs().help__docs_page(CRON_HELP_TOPIC));
  const QString shown = page.isLocalFile() ? page.toLocalFile() : page.toString();
  // A local page is checked on disk first, so a missing file gets its own message instead of the
  // one about the browser.
  if (page.isLocalFile() && !QFileInfo::exists(page.toLocalFile())) {
    alert_box.error(QStringLiteral("The cron expression help page ") + shown + QStringLiteral(" was not found."));
    return;
  }
  if (!QDesktopServices::openUrl(page))
    alert_box.error(QStringLiteral("Could not open the cron expression help page ") + shown +
                    QStringLiteral(": no web browser is set up to open it."));
}

std::optional<QString> WSDeployDialog::get_selected_schedule_interval() const {
  const QString data = ui.schedule_interval_combo->currentData().toString();
  // A preset is returned as its stored value, "@daily" rather than the shown "Daily". @custom is
  // excluded because it just marks that the text holds the expression.
  if (SCHEDULE_INTERVALS.contains(data) && data != CUSTOM_INTERVAL) return data;
  const QString text = ui.schedule_interval_combo->currentText();
  if (text == SELECT_INTERVAL || text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<double> WSDeployDialog::get_selected_schedule_start_date_ts() const {
  const QDateTime shown = ui.schedule_start_date_time_edit->dateTime();
  if (!shown.isValid()) return std::nullopt;
  // The widget shows UTC: read its wall-clock value as UTC whatever the machine's zone.
  const QDateTime utc(shown.date(), shown.time(), QTimeZone::utc());
  // Milliseconds become seconds with the fraction kept: midnight one day after the epoch is
  // 86400000 ms and gives 86400.0.
  return utc.toMSecsSinceEpoch() / 1000.0;
}

void WSDeployDialog::accept() {
  // The schedule fields are hidden for the other options, so their content must not keep the
  // dialog open.
  if (current_deployment_option != AIRFLOW) {
    TVXDialog::accept();
    return;
  }
  const std::optional<QString> interval = get_selected_schedule_interval();
  // No interval at all is accepted too. A typed "@custom" is not taken as a preset and has to pass
  // the cron check like other text.
  const bool valid = !interval || (SCHEDULE_INTERVALS.contains(*interval) && *interval != CUSTOM_INTERVAL) ||
                     CronValidator::is_valid(*interval);
  if (valid) {
    TVXDialog::accept();
    return;
  }
  // The interval holds a value here, because a missing one counted as valid above. Rejected text
  // such as "0 2 ? * THU" gets the hint about replacing the question mark.
  alert_box.error(QStringLiteral("Your cron value: '") + *interval + QStringLiteral("' is not valid.\n\nPlease ") +
                      (interval->contains(QLatin1Char('?')) ? QStringLiteral("consider replacing ? with *")
                                                            : QStringLiteral("check again")),
                  {}, {}, std::nullopt, false, true);
}

// ---- region and workflow service

std::shared_ptr<K8sRegion> WSDeployDialog::selected_region() const {
  // Null for the placeholder row, which carries no region.
  return ui.region_combo->currentData().value<std::shared_ptr<K8sRegion>>();
}

std::optional<QString> WSDeployDialog::selected_workflow_service_key() const {
  const QVariant data = ui.workflow_service_combo->currentData();
  // The placeholder, loading and no-service rows hold an empty variant, so they give no key.
  if (!data.canConvert<WorkflowService>() || !data.isValid()) return std::nullopt;
  return data.value<WorkflowService>().key;
}

TVXEng WSDeployDialog::selected_data_engine() const {
  const TVXEng eng = ui.data_engine_combo->currentData().value<TVXEng>();
  return eng == TVXEng::AUTO ? TVXEng::PANDAS : eng;
}

void WSDeployDialog::_on_region_combo_changed() {
  ui.workflow_service_combo->clear();
  // Whatever was being searched no longer counts.
  _pending_search = nullptr;
  const auto region = selected_region();
  // The placeholder region ends here with an empty service list; a search still running was
  // already disowned above.
  if (!region) return;
  _start_get_workflow_services_thread(region);
}

void WSDeployDialog::_start_get_workflow_services_thread(std::shared_ptr<K8sRegion> region) {
  ui.workflow_service_combo->clear();
  ui.workflow_service_combo->addItem(LOADING, QVariant());
  ui.workflow_service_combo->setCurrentIndex(0);
  GetWorkflowServicesThread* thread = make_workflow_services_thread ? make_workflow_services_thread(this, region)
                                                                    : new GetWorkflowServicesThread(this, region);
  // Recorded before the start, so that even an answer delivered at once is recognised as the
  // awaited one.
  _pending_search = thread;
  // The cast relies on the manager passing back the thread it was given here.
  thread_manager.start_thread(thread, [this](TVXThread* t) {
    _get_workflow_services_thread_finished(static_cast<GetWorkflowServicesThread*>(t));
  });
}

void WSDeployDialog::_get_workflow_services_thread_finished(GetWorkflowServicesThread* thread) {
  // An answer for a region no longer chosen would pair that region's service with another region.
  const bool current = thread && thread == _pending_search.data();
  const bool initial = is_initial_workflow_service_search;
  // The first search to end uses up the silent turn, even if its answer is then dropped as
  // outdated; later empty results do warn.
  is_initial_workflow_service_search = false;
  if (!current) return;
  _pending_search = nullptr;
  // A failed search, a missing list and an empty list are treated alike: the combo shows the
  // no-service row.
  if (thread->op_result.success && thread->workflow_services && !thread->workflow_services->isEmpty()) {
    _populate_workflow_services_combo(*thread->workflow_services);
    return;
  }
  ui.workflow_service_combo->clear();
  ui.workflow_service_combo->addItem(NO_SERVICE, QVariant());
  ui.workflow_service_combo->setCurrentIndex(0);
  if (!initial) alert_box.warning(NO_SERVICE_MSG);
}

void WSDeployDialog::_populate_workflow_services_combo(const QList<WorkflowService>& workflow_services) {
  ui.workflow_service_combo->clear();
  // The whole service travels as item data, from which selected_workflow_service_key later takes
  // the key.
  for (const WorkflowService& service : workflow_services)
    ui.workflow_service_combo->addItem(service.name, QVariant::fromValue(service));
  ui.workflow_service_combo->setEnabled(true);
}

void WSDeployDialog::_on_help_button(QToolButton* btn_clicked) {
  // The help text is the button's own tooltip, so editing a tooltip in the form also changes this
  // box.
  alert_box.information(btn_clicked->toolTip(), {}, QStringLiteral("Help"));
}
