/*
 * Turns the join form into plain values, checks join and group-by choices, and gives the dialog
 * and worker interfaces their fallback answers. A join is read from the widgets in one pass and
 * judged afterwards from the copied values alone. The fallbacks answer as a cancelled dialog
 * would, with an empty optional, false, a default struct or a callback left uncalled, so callers
 * need no extra branch. The two model-build fallbacks also report a missing feature, one when
 * called and the other when its returned view is run.
 */
#include "worksheet/ws_tab_dialogs.h"

#include <QPointer>

#include "foundation/msg_box.h"
#include "foundation/service_slot.h"
#include "ui_form_join.h"
#include "worksheet/step_builders.h"

namespace {

// With no current item, or an item without data, currentData() is an invalid variant and the
// result is none. An item holding an empty, non-null string still gives a filled optional, so
// testing for presence alone does not prove that a key was chosen.
std::optional<QString> item_data(const QComboBox* combo) {
  const QVariant v = combo->currentData();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

}  // namespace

JoinChoice JoinChoice::from_form(const Ui_join_dialog& ui) {
  // The style is taken as the displayed text, not item data, because refusal() maps that text to a
  // technique.
  return {.style_text = ui.join_technique_combo->currentText(),
          .left_key = item_data(ui.left_col_combo),
          .right_ws = item_data(ui.right_ws_combo),
          .right_key = item_data(ui.right_col_combo),
          .suffix = ui.suffix_edit->text(),
          .add_summary = ui.add_summary_check->isChecked()};
}

// The first failing check supplies the message, so with nothing chosen in a keyed join the user is
// asked for the left column first. A cross join matches no columns: without keys but with a right
// worksheet it passes.
std::optional<QString> JoinChoice::refusal() const {
  const bool cross = ws_steps::join_technique(style_text) == QLatin1String("cross");
  // value_or folds a missing key and an empty one into the same refusal.
  if (!cross && left_key.value_or(QString()).isEmpty()) return NO_LEFT_KEY_MSG;
  if (!cross && right_key.value_or(QString()).isEmpty()) return NO_RIGHT_KEY_MSG;
  if (!right_ws) return NO_RIGHT_WS_MSG;
  return std::nullopt;
}

// Only the two outer lists are tested: {"region"} with nothing to summarize gets the second
// message, while the aggregation codes inside each pair are not looked at.
std::optional<QString> group_by_refusal(const GroupByChoice& choice) {
  if (choice.first.isEmpty()) return QStringLiteral("Please select one or more columns to group by.");
  if (choice.second.isEmpty()) return QStringLiteral("Please select one or more columns to summarize (aggregate).");
  return std::nullopt;
}

// ---- defaults: the feature is not installed

std::optional<JoinChoice> WSDataOpDialogs::join(QWidget*, const QString&,
                                                const QList<std::shared_ptr<tavrixcore::WorksheetManager>>&,
                                                const std::optional<QString>&) {
  return std::nullopt;
}

std::optional<XLPrepChoice> WSDataOpDialogs::xl_prep(QWidget*, const QString&, qint64, bool) { return std::nullopt; }

std::optional<SortChoice> WSDataOpDialogs::sort(QWidget*, const QStringList&, const QStringList&) {
  return std::nullopt;
}

std::optional<QString> WSDataOpDialogs::filter(QWidget*, const UniqueValueProvider&, const QString&, const QVariant&,
                                               const QStringList&, const QStringList&) {
  return std::nullopt;
}

std::optional<GroupByChoice> WSDataOpDialogs::group_by(QWidget*, const QStringList&, const QStringList&) {
  return std::nullopt;
}

std::optional<QuickPivotTexts> WSDataOpDialogs::quick_pivot(QWidget*, const QStringList&, const QStringList&,
                                                            const QStringList&) {
  return std::nullopt;
}

std::optional<TimeSampleChoice> WSDataOpDialogs::time_sample(QWidget*, const QStringList&, const QStringList&,
                                                             const QStringList&, bool) {
  return std::nullopt;
}

std::optional<FormulaChoice> WSDataOpDialogs::formula(QWidget*, const std::shared_ptr<tavrixcore::WorksheetManager>&) {
  return std::nullopt;
}

std::optional<QString> WSDataOpDialogs::filter_again(QWidget*, const UniqueValueProvider&, const QStringList&,
                                                     const QStringList&, const DialogRetry&) {
  return std::nullopt;
}

std::optional<FormulaChoice> WSDataOpDialogs::formula_again(QWidget*,
                                                            const std::shared_ptr<tavrixcore::WorksheetManager>&,
                                                            const QString&, const DialogRetry&) {
  return std::nullopt;
}

std::optional<SnippetChoice> WSDataOpDialogs::snippet(QWidget*, Tab*) { return std::nullopt; }

std::optional<SaveChoice> WSDataOpDialogs::save(QWidget*, bool, const QString&, SaveMode, qint64,
                                                const std::shared_ptr<tavrixcore::WorksheetManager>&) {
  return std::nullopt;
}

// Callers must test accepted before using the step list, since the empty list here would otherwise
// read as every step removed.
StepsReview WSReviewDialogs::steps(QWidget*, const QList<tavrixcore::Step>&, const QString&, const QString&,
                                   const QString&) {
  return {};
}

// on_ok is never run, which is also how a cancel looks, so callers cannot count on the callback
// for cleanup.
void WSReviewDialogs::step_list(QWidget*, const QList<tavrixcore::Step>&, int, const StepColumns&,
                                const std::function<void(const StepsReview&)>&) {}

bool WSReviewDialogs::activity_log(QWidget*, const QString&) { return false; }

void WSWorkerConfig::cloud_worker_config(QWidget*, int, tavrixcore::ConnConfPtr,
                                         std::shared_ptr<tavrixcore::SamplingSettings>, CloudWorkerConfigTask,
                                         std::shared_ptr<tavrixcore::CloudNode>, std::optional<int>,
                                         const std::function<void(const CloudWorkerConfigChoice&)>&) {}

std::optional<DeployChoice> WSDeployment::deploy(QWidget*, const std::shared_ptr<tavrixcore::WorksheetManager>&,
                                                 const QString&, tavrixcore::TVXEng) {
  return std::nullopt;
}

void WSDeployment::deploy_workflow_files(QWidget*, const std::shared_ptr<tavrixcore::K8sRegion>&, const QString&,
                                         const QString&, const QString&,
                                         const std::shared_ptr<tavrixcore::CloudNode>&) {}

bool CloudWorkerServices::verify_wn_is_active() { return false; }

std::optional<tavrixcore::CloudConf> CloudWorkerServices::get_default_cloud_conf() { return std::nullopt; }

void CloudWorkerServices::refresh_node_system_stat(const std::shared_ptr<tavrixcore::CloudNode>&) {}

bool CloudWorkerServices::verify_k8s_is_active() { return false; }

void CloudWorkerServices::start_worker(const std::shared_ptr<tavrixcore::CloudNode>&) {}

namespace {

// Lets model_status() return a usable object instead of null, so callers can run and close it
// without a special case.
class UnavailableModelStatus final : public ModelStatusView {
 public:
  explicit UnavailableModelStatus(QWidget* parent) : _parent(parent) {}
  // Returns with all three flags false, so the answer asks neither to abort the build nor to open
  // its log folder.
  Answer exec() override {
    report_not_installed(_parent, QStringLiteral("model build status dialog"));
    return {};
  }
  bool saving_logs() const override { return false; }
  void reject() override {}

 private:
  // The view can outlive the widget; QPointer then turns null, so exec() never passes on a
  // dangling pointer.
  QPointer<QWidget> _parent;
};

}  // namespace

BuildModelChoice WSModelBuildDialogs::build_model(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>&,
                                                  const QString&, std::optional<ModelOption>,
                                                  const std::optional<QStringList>&,
                                                  const std::optional<QList<tavrixcore::ExperimentService>>&) {
  report_not_installed(parent, QStringLiteral("build-model dialog"));
  return {};
}

// The handler is never called, and nothing is reported until exec() runs.
std::shared_ptr<ModelStatusView> WSModelBuildDialogs::model_status(QWidget* parent, const ModelBuildStatusHandler&) {
  return std::make_shared<UnavailableModelStatus>(parent);
}
