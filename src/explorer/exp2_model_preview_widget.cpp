/*
 * Shows one model version's details and reloads them when another version is chosen. The manager
 * turns each request into a background job, and the finished job's configuration goes to the
 * widget's display, which refills the version list and the labels. A choice in the list travels
 * back through the events object to the manager, which starts a new request for the current region
 * and model. Two guards hold this loop together: the list is refilled with its signals blocked,
 * and an answer counts only if its thread id is that of the latest request.
 */
#include "explorer/exp2_model_preview_widget.h"

#include <algorithm>

#include "forms/explorer_model_preview_form.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/model_type.h"
#include "widgets/get_model_config_thread.h"

using namespace tavrixcore;

// The events object is also the connection's context, so the handler is dropped when that object
// dies. A handler whose owner dies earlier must be disconnected through the returned connection.
QMetaObject::Connection Exp2ModelPreviewWidgetEvents::connect_model_version_changed(
    const std::function<void(std::optional<ModelVersionInfo>)>& handler) {
  return connect(this, &Exp2ModelPreviewWidgetEvents::_on_model_version_changed, this, handler);
}

Exp2ModelPreviewWidget::Exp2ModelPreviewWidget(QWidget* parent)
    : QWidget(parent), logger(&log_manager_glbl().get_logger()), ui(new Ui_ExplorerModelPreviewForm) {
  ui->setupUi(this);
  connect(ui->model_version_combo, &QComboBox::currentIndexChanged, this,
          [this](int) { _on_model_version_combo_changed(); });
  // Created after the combo is connected, which works because nothing changes the combo in
  // between; the slot uses events without a null check.
  events = std::make_unique<Exp2ModelPreviewWidgetEvents>();
}

Exp2ModelPreviewWidget::~Exp2ModelPreviewWidget() = default;

std::optional<ModelVersionInfo> Exp2ModelPreviewWidget::chosen_version_info() const {
  const QVariant data = ui->model_version_combo->currentData();
  // Default is added without item data, so its data is invalid; an empty combo reads the same way.
  if (!data.isValid()) return std::nullopt;
  return ModelVersionInfo{data.toString()};
}

void Exp2ModelPreviewWidget::_on_model_version_combo_changed() {
  events->on_model_version_changed(chosen_version_info());
}

void Exp2ModelPreviewWidget::_populate_model_version_combo(const ModelMeta& model_meta,
                                                           const std::optional<ModelVersionInfo>& selected) {
  QComboBox* combo = ui->model_version_combo;
  // Clearing and refilling change the current index. Unblocked, each such change would request a
  // new preview, whose display would refill the list again.
  const QSignalBlocker blocker(combo);
  combo->clear();
  QList<ModelMetaVersion> versions = model_meta.model_versions;
  // Highest id first, so that versions.first() below is the latest: ids 2, 5, 3 become 5, 3, 2.
  // Equal ids keep their given order.
  std::stable_sort(versions.begin(), versions.end(),
                   [](const ModelMetaVersion& a, const ModelMetaVersion& b) { return a.id > b.id; });
  combo->addItem(QStringLiteral("Default"));
  // The label names the concrete version, but the item data is the general latest tag, so choosing
  // this entry asks for the latest version and not for that fixed one. The production and staging
  // entries work alike.
  if (!versions.isEmpty())
    combo->addItem(QStringLiteral("Latest (%1)").arg(versions.first().to_model_version_info().version_tag),
                   ModelVersionInfo::create_latest().version_tag);
  if (model_meta.production_version)
    combo->addItem(QStringLiteral("Production (v%1)").arg(model_meta.production_version->version),
                   ModelVersionInfo::create_production().version_tag);
  if (model_meta.staging_version)
    combo->addItem(QStringLiteral("Staging (v%1)").arg(model_meta.staging_version->version),
                   ModelVersionInfo::create_staging().version_tag);
  for (const ModelMetaVersion& v : versions) {
    const QString tag = v.to_model_version_info().version_tag;
    combo->addItem(tag, tag);
  }
  // The first item added to an empty combo becomes current, so without a selection the list stands
  // on Default.
  if (!selected) return;
  // The validity test skips Default, which has no data. A tag that is not in the list leaves
  // Default current.
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemData(i).isValid() && combo->itemData(i).toString() == selected->version_tag) {
      combo->setCurrentIndex(i);
      return;
    }
}

// The count covers all columns even when the list of names is cut. Two columns, age and income,
// give "2 columns (age, income)"; a joined list of 60 characters is cut to its first 50 plus "
// ...".
QString Exp2ModelPreviewWidget::inputs_text(const QStringList& input_columns) {
  const int n = int(input_columns.size());
  if (n == 0) return QStringLiteral("None");
  QString list = input_columns.join(QStringLiteral(", "));
  if (list.size() > 50) list = list.left(50) + QStringLiteral(" ...");
  // The suffix and the list go in with one call, so a column name containing something like %3 is
  // not taken for a placeholder.
  return QStringLiteral("%1 column%2 (%3)").arg(n).arg(n > 1 ? QStringLiteral("s") : QString(), list);
}

// A classification score is a fraction shown as a percentage: 0.9137 becomes "91.37%". Scores of
// other model types go through the number format, and a missing score gives an empty text.
QString Exp2ModelPreviewWidget::score_text(const ModelConfig& model_conf, const NumberFormatUtil& format) {
  const ModelType model_type = ModelType_get_from_str(model_conf.problem_type);
  if (model_type == ModelType::CLASSIFICATION)
    return model_conf.score ? QString::number(*model_conf.score * 100.0, 'f', 2) + QLatin1Char('%') : QString();
  return model_conf.score ? format.format_number(*model_conf.score).toString() : QString();
}

void Exp2ModelPreviewWidget::display(const ModelMeta& model_meta, const ModelConfig& model_conf,
                                     const std::optional<ModelVersionInfo>& version_info) {
  // Undoes the manager's hide and disable, which is how the pane comes back once the details have
  // arrived.
  setVisible(true);
  setEnabled(true);
  _populate_model_version_combo(model_meta, version_info);
  ui->model_name_value_label->setText(model_conf.model_name);
  // A value this version does not have leaves its label empty, never the previous model's text.
  ui->build_date_value_label->setText(
      model_conf.version_name.isEmpty() ? QString() : model_conf.version_name.left(10).replace(QLatin1Char('_'), '-'));
  const QString problem = model_conf.problem_type;
  // Only the first letter stays upper case: CLASSIFICATION is shown as Classification.
  ui->technique_value_label->setText(problem.left(1).toUpper() + problem.mid(1).toLower());
  ui->score_value_label->setText(score_text(model_conf, tvx_number_format_util));
  QString algorithm;
  // The algorithm is optional here: if nothing is found or the lookup throws, its label stays
  // empty and the target and inputs are still filled in.
  try {
    if (const auto found = ModelAlgorithm::find(model_conf.final_model, ModelType_get_from_str(problem)))
      algorithm = found->long_name;
  } catch (...) {
    logger->warning(QStringLiteral("Couldn't get algorithm from model conf"), true);
  }
  ui->algoritm_value_label->setText(algorithm);
  ui->target_value_label->setText(model_conf.target.value_or(QString()));
  ui->inputs_value_label->setText(inputs_text(model_conf.input_columns));
}

Exp2ModelPreviewWidgetMgr::Exp2ModelPreviewWidgetMgr(Exp2ModelPreviewWidget* preview_widget_in,
                                                     bool select_model_versions_allowed, JobFactory job_factory)
    : preview_widget(preview_widget_in), _job_factory(std::move(job_factory)) {
  if (!_job_factory)
    _job_factory = [](QObject* parent, const Request& r) -> TVXThread* {
      return new GetModelConfigThread(parent, r.region, r.model_meta,
                                      r.version_info ? std::make_shared<ModelVersionInfo>(*r.version_info) : nullptr);
    };
  // A choice made before the first request does nothing, because current_model_meta is still null
  // and start_preview returns.
  _version_changed = preview_widget->events->connect_model_version_changed(
      [this](std::optional<ModelVersionInfo> v) { start_preview(current_region, current_model_meta, v); });
  hide();
  // Qt keeps a child that was disabled explicitly disabled when its parent is enabled, so
  // display's setEnabled(true) does not reopen the choice.
  if (!select_model_versions_allowed) preview_widget->ui->model_version_combo->setEnabled(false);
}

// The handler captures this manager while the widget may live on, so it must be disconnected here.
Exp2ModelPreviewWidgetMgr::~Exp2ModelPreviewWidgetMgr() { QObject::disconnect(_version_changed); }

void Exp2ModelPreviewWidgetMgr::hide() { preview_widget->setVisible(false); }

void Exp2ModelPreviewWidgetMgr::disable() { preview_widget->setEnabled(false); }

void Exp2ModelPreviewWidgetMgr::start_preview(const std::shared_ptr<K8sRegion>& region,
                                              const std::shared_ptr<ModelMeta>& model_meta,
                                              const std::optional<ModelVersionInfo>& version_info) {
  if (!model_meta) return;
  TVXThread* job = _job_factory(preview_widget, Request{region, model_meta, version_info});
  // Noted before the job starts, so that its answer is already recognised however soon it
  // finishes.
  _latest_job = job->thread_id();
  _thread_manager.start_thread(job, [this](TVXThread* t) { _on_get_model_config_thread_finished(t); });
  // When the version handler calls, region and model_meta refer to these very fields; assigning
  // them to themselves changes nothing.
  current_region = region;
  current_model_meta = model_meta;
  current_version_info = version_info;
}

void Exp2ModelPreviewWidgetMgr::_on_get_model_config_thread_finished(TVXThread* thread) {
  // An answer to an older request no longer matches the current_ fields.
  if (thread->thread_id() != _latest_job) return;
  auto* job = qobject_cast<GetModelConfigThread*>(thread);
  // A failed load, a job of another type or a missing part of the answer falls through to the
  // notification at the end.
  if (thread->success() && job && job->model_conf && job->model_meta) {
    try {
      // The version comes from the job and not from current_version_info, so the list shows what
      // was actually requested.
      preview_widget->display(*job->model_meta, *job->model_conf,
                              job->version_info ? std::optional<ModelVersionInfo>(*job->version_info) : std::nullopt);
      return;
    } catch (...) {
      // A configuration the pane cannot show (no problem type): said in the status bar like a failed load.
      thread->op_result = OPResult::from_exception(QStringLiteral("Could not show the model's details"));
    }
  }
  notifier_glbl().notify_thread_result(thread, {.force_status_bar = true});
}
