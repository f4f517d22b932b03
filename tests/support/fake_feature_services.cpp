/*
 * Puts one fake object in the place of five worksheet interfaces and routes their calls. install()
 * notes for each interface what was installed and where calls went until then, then installs the
 * fake. From there a call first looks for the function of the same name in `on`; if that is set
 * its result is the result, otherwise the call goes to the noted target with the same arguments.
 * uninstall() puts the noted interfaces back, and the two flip a shared flag so that repeated
 * calls do nothing.
 */
#include "fake_feature_services.h"

namespace tavrix_test {

// Assigning {} empties a std::function, so the next call of that method finds no answer and passes
// on to the target again. An answer missing from this list survives the clearing, so a new dialog
// answer needs its own line here.
void WSServiceAnswers::clear_dialogs() {
  join = {};
  xl_prep = {};
  sort = {};
  filter = {};
  group_by = {};
  quick_pivot = {};
  time_sample = {};
  formula = {};
  filter_again = {};
  formula_again = {};
  snippet = {};
  save = {};
  steps = {};
  step_list = {};
  activity_log = {};
  cloud_worker_config = {};
  deploy = {};
}

namespace {

// Hands back two pointers that differ when nothing was installed: `before` is then null, while the
// returned target is the object get() gives in that case. The first is for putting things back,
// the second for passing calls on.
template <class Interface>
Interface* swap_in(Interface* fake, Interface*& before) {
  // installed() is asked first because get() gives an object even when nothing is installed;
  // storing that one would make uninstall() install it explicitly instead of going back to null.
  before = Interface::installed() ? &Interface::get() : nullptr;
  // The one installed before, or the defaults: where an unset answer passes the call.
  Interface* target = &Interface::get();
  // Comes after both reads above. Read afterwards, the target would be the fake itself, and an
  // unset answer would call itself without end.
  Interface::install(fake);
  return target;
}

}  // namespace

// The flag matters beyond saving work: a second pass would find the fake already installed and
// note it as both target and predecessor, losing the real ones.
void FakeWSServices::install() {
  if (_installed) return;
  _installed = true;
  // The interface is named explicitly because `this` is a FakeWSServices*, which does not match
  // the type of the second argument; with the name given, `this` converts to the right base.
  _data_op = swap_in<WSDataOpDialogs>(this, _data_op_before);
  _review = swap_in<WSReviewDialogs>(this, _review_before);
  _worker_config = swap_in<WSWorkerConfig>(this, _worker_config_before);
  _deployment = swap_in<WSDeployment>(this, _deployment_before);
  _services = swap_in<CloudWorkerServices>(this, _services_before);
}

// The destructor calls this too, so the flag keeps a fake that was never installed from replacing
// live interfaces with null. Fakes that overlap must be uninstalled in reverse: with A installed
// and then B, taking A out first restores what preceded A, and taking B out later installs A
// again. The targets keep their values; a later install() sets them anew.
void FakeWSServices::uninstall() {
  if (!_installed) return;
  _installed = false;
  WSDataOpDialogs::install(_data_op_before);
  WSReviewDialogs::install(_review_before);
  WSWorkerConfig::install(_worker_config_before);
  WSDeployment::install(_deployment_before);
  CloudWorkerServices::install(_services_before);
}

// Each method answers with its set answer or passes the call on.
#define TAVRIX_FAKE_CALL(target, name, ...) return on.name ? on.name(__VA_ARGS__) : target->name(__VA_ARGS__)

// The macro uses one name for both the answer and the target's method, so the two must be spelled
// alike. The target is null until the first install(), so calling a method directly on a fake that
// was never installed needs its answer set.
std::optional<JoinChoice> FakeWSServices::join(QWidget* parent, const QString& tab_name,
                                               const QList<std::shared_ptr<tavrixcore::WorksheetManager>>& wsm_list,
                                               const std::optional<QString>& selected_col_name) {
  TAVRIX_FAKE_CALL(_data_op, join, parent, tab_name, wsm_list, selected_col_name);
}
// A set answer that returns std::nullopt is final: the test is whether the function is set, not
// whether its result holds a value.
std::optional<XLPrepChoice> FakeWSServices::xl_prep(QWidget* parent, const QString& tab_name, qint64 row_count,
                                                    bool has_webs_client) {
  TAVRIX_FAKE_CALL(_data_op, xl_prep, parent, tab_name, row_count, has_webs_client);
}
std::optional<SortChoice> FakeWSServices::sort(QWidget* parent, const QStringList& all, const QStringList& selected) {
  TAVRIX_FAKE_CALL(_data_op, sort, parent, all, selected);
}
std::optional<QString> FakeWSServices::filter(QWidget* parent, const UniqueValueProvider& provider,
                                              const QString& selected_column, const QVariant& cell_value,
                                              const QStringList& column_list, const QStringList& col_type_list) {
  TAVRIX_FAKE_CALL(_data_op, filter, parent, provider, selected_column, cell_value, column_list, col_type_list);
}
std::optional<GroupByChoice> FakeWSServices::group_by(QWidget* parent, const QStringList& all,
                                                      const QStringList& numeric) {
  TAVRIX_FAKE_CALL(_data_op, group_by, parent, all, numeric);
}
std::optional<QuickPivotTexts> FakeWSServices::quick_pivot(QWidget* parent, const QStringList& all,
                                                           const QStringList& numeric, const QStringList& selected) {
  TAVRIX_FAKE_CALL(_data_op, quick_pivot, parent, all, numeric, selected);
}
std::optional<TimeSampleChoice> FakeWSServices::time_sample(QWidget* parent, const QStringList& dates,
                                                            const QStringList& numbers, const QStringList& selected,
                                                            bool visualize) {
  TAVRIX_FAKE_CALL(_data_op, time_sample, parent, dates, numbers, selected, visualize);
}
std::optional<FormulaChoice> FakeWSServices::formula(QWidget* parent,
                                                     const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) {
  TAVRIX_FAKE_CALL(_data_op, formula, parent, wsm);
}
std::optional<QString> FakeWSServices::filter_again(QWidget* parent, const UniqueValueProvider& provider,
                                                    const QStringList& column_list, const QStringList& col_type_list,
                                                    const DialogRetry& retry) {
  TAVRIX_FAKE_CALL(_data_op, filter_again, parent, provider, column_list, col_type_list, retry);
}
std::optional<FormulaChoice> FakeWSServices::formula_again(QWidget* parent,
                                                           const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                                           const QString& new_column_name, const DialogRetry& retry) {
  TAVRIX_FAKE_CALL(_data_op, formula_again, parent, wsm, new_column_name, retry);
}
std::optional<SnippetChoice> FakeWSServices::snippet(QWidget* parent, Tab* tab) {
  TAVRIX_FAKE_CALL(_data_op, snippet, parent, tab);
}
std::optional<SaveChoice> FakeWSServices::save(QWidget* parent, bool is_local_file, const QString& tab_name,
                                               SaveMode save_mode, qint64 row_count,
                                               const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) {
  TAVRIX_FAKE_CALL(_data_op, save, parent, is_local_file, tab_name, save_mode, row_count, wsm);
}
StepsReview FakeWSServices::steps(QWidget* parent, const QList<tavrixcore::Step>& original_step_list,
                                  const QString& tab_name, const QString& dp_content,
                                  const QString& dp_error_and_warning) {
  TAVRIX_FAKE_CALL(_review, steps, parent, original_step_list, tab_name, dp_content, dp_error_and_warning);
}
// Written out because the answer takes one argument fewer than the method: `columns` reaches the
// target but not on.step_list. The return ends the call there, so the target is not run as well.
void FakeWSServices::step_list(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, int tab_id,
                               const StepColumns& columns, const std::function<void(const StepsReview&)>& on_ok) {
  if (on.step_list) return on.step_list(parent, original_step_list, tab_id, on_ok);
  _review->step_list(parent, original_step_list, tab_id, columns, on_ok);
}
bool FakeWSServices::activity_log(QWidget* parent, const QString& activity_text) {
  TAVRIX_FAKE_CALL(_review, activity_log, parent, activity_text);
}
// The arguments are moved in both branches of the macro's conditional, but just one branch is
// evaluated, so each pointer is moved once. The result goes through on_ok, not through a return
// value.
void FakeWSServices::cloud_worker_config(QWidget* parent, int parent_tab_id, tavrixcore::ConnConfPtr conn_conf,
                                         std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings,
                                         CloudWorkerConfigTask task, std::shared_ptr<tavrixcore::CloudNode> node,
                                         std::optional<int> worker_id,
                                         const std::function<void(const CloudWorkerConfigChoice&)>& on_ok) {
  TAVRIX_FAKE_CALL(_worker_config, cloud_worker_config, parent, parent_tab_id, std::move(conn_conf),
                   std::move(sampling_settings), task, std::move(node), worker_id, on_ok);
}
std::optional<DeployChoice> FakeWSServices::deploy(QWidget* parent,
                                                   const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                                   const QString& deployment_name, tavrixcore::TVXEng default_engine) {
  TAVRIX_FAKE_CALL(_deployment, deploy, parent, wsm, deployment_name, default_engine);
}
// Returning the macro's conditional from a void method is valid, as both of its branches are void.
void FakeWSServices::deploy_workflow_files(QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& region,
                                           const QString& workflow_service_key, const QString& workflow_key,
                                           const QString& workflow_files_dir,
                                           const std::shared_ptr<tavrixcore::CloudNode>& node) {
  TAVRIX_FAKE_CALL(_deployment, deploy_workflow_files, parent, region, workflow_service_key, workflow_key,
                   workflow_files_dir, node);
}
// Without arguments the macro's argument list expands to nothing, leaving plain calls with empty
// parentheses.
bool FakeWSServices::verify_wn_is_active() { TAVRIX_FAKE_CALL(_services, verify_wn_is_active); }
std::optional<tavrixcore::CloudConf> FakeWSServices::get_default_cloud_conf() {
  TAVRIX_FAKE_CALL(_services, get_default_cloud_conf);
}
void FakeWSServices::refresh_node_system_stat(const std::shared_ptr<tavrixcore::CloudNode>& node) {
  TAVRIX_FAKE_CALL(_services, refresh_node_system_stat, node);
}
bool FakeWSServices::verify_k8s_is_active() { TAVRIX_FAKE_CALL(_services, verify_k8s_is_active); }
// With on.start_worker unset the request goes on to the services installed before, so a test that
// wants no such call sets an answer, even an empty lambda.
void FakeWSServices::start_worker(const std::shared_ptr<tavrixcore::CloudNode>& node) {
  TAVRIX_FAKE_CALL(_services, start_worker, node);
}

#undef TAVRIX_FAKE_CALL

}  // namespace tavrix_test
