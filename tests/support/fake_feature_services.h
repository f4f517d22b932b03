/*
 * Provides test fakes that take the place of installed interfaces and answer from functions the
 * test supplies. FakeWSServices covers five worksheet interfaces, is switched on by install() and
 * passes calls without an answer on to whatever was there before. FakeSourceChooser and
 * FakeWorkerSource install themselves in their constructors instead, and on destruction reset the
 * interface to null if they are still the installed one. Without an answer FakeWorkerSource mostly
 * returns empty values or does nothing, while FakeSourceChooser needs its function set. The
 * interfaces are given plain pointers to the fakes, so a fake has to stay at one address while
 * installed.
 */
#pragma once

#include <functional>

#include "dialogs/source_chooser.h"
#include "dialogs/worker_source.h"
#include "worksheet/ws_tab_dialogs.h"

namespace tavrix_test {

// The answers a fake gives, one per method of its interfaces, of the same names and signatures. An unset answer
// passes the call on to what was installed before the fake.
struct WSServiceAnswers {
  // For the answers returning std::optional, an unset function and a function returning
  // std::nullopt differ: with the first the call goes on to the earlier interface, with the second
  // the caller gets the empty optional and nothing else runs.
  std::function<std::optional<JoinChoice>(QWidget*, const QString&,
                                          const QList<std::shared_ptr<tavrixcore::WorksheetManager>>&,
                                          const std::optional<QString>&)>
      join;
  std::function<std::optional<XLPrepChoice>(QWidget*, const QString&, qint64, bool)> xl_prep;
  std::function<std::optional<SortChoice>(QWidget*, const QStringList&, const QStringList&)> sort;
  std::function<std::optional<QString>(QWidget*, const UniqueValueProvider&, const QString&, const QVariant&,
                                       const QStringList&, const QStringList&)>
      filter;
  std::function<std::optional<GroupByChoice>(QWidget*, const QStringList&, const QStringList&)> group_by;
  std::function<std::optional<QuickPivotTexts>(QWidget*, const QStringList&, const QStringList&, const QStringList&)>
      quick_pivot;
  std::function<std::optional<TimeSampleChoice>(QWidget*, const QStringList&, const QStringList&, const QStringList&,
                                                bool)>
      time_sample;
  std::function<std::optional<FormulaChoice>(QWidget*, const std::shared_ptr<tavrixcore::WorksheetManager>&)> formula;
  // Unlike filter, gets no selected column or cell value; a DialogRetry comes last instead.
  std::function<std::optional<QString>(QWidget*, const UniqueValueProvider&, const QStringList&, const QStringList&,
                                       const DialogRetry&)>
      filter_again;
  std::function<std::optional<FormulaChoice>(QWidget*, const std::shared_ptr<tavrixcore::WorksheetManager>&,
                                             const QString&, const DialogRetry&)>
      formula_again;
  std::function<std::optional<SnippetChoice>(QWidget*, Tab*)> snippet;
  std::function<std::optional<SaveChoice>(QWidget*, bool, const QString&, SaveMode, qint64,
                                          const std::shared_ptr<tavrixcore::WorksheetManager>&)>
      save;
  // Returns a plain StepsReview rather than an optional, so the answer has to build one in every
  // case.
  std::function<StepsReview(QWidget*, const QList<tavrixcore::Step>&, const QString&, const QString&, const QString&)>
      steps;
  // Returns nothing: the review reaches the caller only if the answer calls the function it gets
  // last. It is not given the StepColumns that the method of the same name receives.
  std::function<void(QWidget*, const QList<tavrixcore::Step>&, int, const std::function<void(const StepsReview&)>&)>
      step_list;
  std::function<bool(QWidget*, const QString&)> activity_log;
  // Takes its shared pointers by value, so the answer may keep or move them. As with step_list,
  // the choice is delivered by calling the last argument; an answer that does not call it leaves
  // the caller without one.
  std::function<void(QWidget*, int, tavrixcore::ConnConfPtr, std::shared_ptr<tavrixcore::SamplingSettings>,
                     CloudWorkerConfigTask, std::shared_ptr<tavrixcore::CloudNode>, std::optional<int>,
                     const std::function<void(const CloudWorkerConfigChoice&)>&)>
      cloud_worker_config;
  std::function<std::optional<DeployChoice>(QWidget*, const std::shared_ptr<tavrixcore::WorksheetManager>&,
                                            const QString&, tavrixcore::TVXEng)>
      deploy;
  std::function<void(QWidget*, const std::shared_ptr<tavrixcore::K8sRegion>&, const QString&, const QString&,
                     const QString&, const std::shared_ptr<tavrixcore::CloudNode>&)>
      deploy_workflow_files;
  // From here on the answers belong to CloudWorkerServices and outlast clear_dialogs(), so a test
  // can set them once and reset its dialogs between steps.
  std::function<bool()> verify_wn_is_active;
  std::function<std::optional<tavrixcore::CloudConf>()> get_default_cloud_conf;
  std::function<void(const std::shared_ptr<tavrixcore::CloudNode>&)> refresh_node_system_stat;
  std::function<bool()> verify_k8s_is_active;
  std::function<void(const std::shared_ptr<tavrixcore::CloudNode>&)> start_worker;

  // Unsets the dialogs' answers, leaving the Cloud Worker services' ones.
  void clear_dialogs();
};

// Stands in for every interface the worksheet calls. install() puts it in the place of what is installed then;
// the destructor puts that back.
class FakeWSServices final : public WSDataOpDialogs,
                             public WSReviewDialogs,
                             public WSWorkerConfig,
                             public WSDeployment,
                             public CloudWorkerServices {
 public:
  // Installs nothing by itself, so `on` can be filled before install() puts the fake to use.
  FakeWSServices() = default;
  // A copy would carry the installed flag and the noted predecessors, and its destructor would
  // then put them back while the first fake is still in use.
  FakeWSServices(const FakeWSServices&) = delete;
  FakeWSServices& operator=(const FakeWSServices&) = delete;
  // Runs before the members are destroyed, so the interfaces stop pointing here while `on` still
  // exists.
  ~FakeWSServices() override { uninstall(); }

  // Notes what is installed at the time of the call, not at construction, so anything that should
  // receive the passed-on calls must be installed earlier. A second call without uninstall()
  // between has no effect.
  void install();
  // May be called early to bring the earlier interfaces back within a test; the destructor then
  // finds nothing left to do. install() can follow again.
  void uninstall();

  // Looked up on each call, so answers can be set, changed or emptied while the fake is installed.
  WSServiceAnswers on;

  std::optional<JoinChoice> join(QWidget* parent, const QString& tab_name,
                                 const QList<std::shared_ptr<tavrixcore::WorksheetManager>>& wsm_list,
                                 const std::optional<QString>& selected_col_name) override;
  std::optional<XLPrepChoice> xl_prep(QWidget* parent, const QString& tab_name, qint64 row_count,
                                      bool has_webs_client) override;
  std::optional<SortChoice> sort(QWidget* parent, const QStringList& all, const QStringList& selected) override;
  std::optional<QString> filter(QWidget* parent, const UniqueValueProvider& provider, const QString& selected_column,
                                const QVariant& cell_value, const QStringList& column_list,
                                const QStringList& col_type_list) override;
  std::optional<GroupByChoice> group_by(QWidget* parent, const QStringList& all, const QStringList& numeric) override;
  std::optional<QuickPivotTexts> quick_pivot(QWidget* parent, const QStringList& all, const QStringList& numeric,
                                             const QStringList& selected) override;
  std::optional<TimeSampleChoice> time_sample(QWidget* parent, const QStringList& dates, const QStringList& numbers,
                                              const QStringList& selected, bool visualize) override;
  std::optional<FormulaChoice> formula(QWidget* parent,
                                       const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) override;
  std::optional<QString> filter_again(QWidget* parent, const UniqueValueProvider& provider,
                                      const QStringList& column_list, const QStringList& col_type_list,
                                      const DialogRetry& retry) override;
  std::optional<FormulaChoice> formula_again(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                             const QString& new_column_name, const DialogRetry& retry) override;
  std::optional<SnippetChoice> snippet(QWidget* parent, Tab* tab) override;
  std::optional<SaveChoice> save(QWidget* parent, bool is_local_file, const QString& tab_name, SaveMode save_mode,
                                 qint64 row_count, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm) override;
  StepsReview steps(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, const QString& tab_name,
                    const QString& dp_content, const QString& dp_error_and_warning) override;
  // The one method here whose parameters differ from those of its answer, which is why its body
  // does not use the forwarding macro.
  void step_list(QWidget* parent, const QList<tavrixcore::Step>& original_step_list, int tab_id,
                 const StepColumns& columns, const std::function<void(const StepsReview&)>& on_ok) override;
  bool activity_log(QWidget* parent, const QString& activity_text) override;
  void cloud_worker_config(QWidget* parent, int parent_tab_id, tavrixcore::ConnConfPtr conn_conf,
                           std::shared_ptr<tavrixcore::SamplingSettings> sampling_settings, CloudWorkerConfigTask task,
                           std::shared_ptr<tavrixcore::CloudNode> node, std::optional<int> worker_id,
                           const std::function<void(const CloudWorkerConfigChoice&)>& on_ok) override;
  std::optional<DeployChoice> deploy(QWidget* parent, const std::shared_ptr<tavrixcore::WorksheetManager>& wsm,
                                     const QString& deployment_name, tavrixcore::TVXEng default_engine) override;
  void deploy_workflow_files(QWidget* parent, const std::shared_ptr<tavrixcore::K8sRegion>& region,
                             const QString& workflow_service_key, const QString& workflow_key,
                             const QString& workflow_files_dir,
                             const std::shared_ptr<tavrixcore::CloudNode>& node) override;
  bool verify_wn_is_active() override;
  std::optional<tavrixcore::CloudConf> get_default_cloud_conf() override;
  void refresh_node_system_stat(const std::shared_ptr<tavrixcore::CloudNode>& node) override;
  bool verify_k8s_is_active() override;
  void start_worker(const std::shared_ptr<tavrixcore::CloudNode>& node) override;

 private:
  // True between install() and uninstall(); while it is set, the pointers below describe the state
  // to return to.
  bool _installed = false;
  // Where calls without an answer go, one pointer per interface. Not owned, and null until the
  // first install(), so what they point to has to outlive the fake's use. They differ from the
  // `_before` pointers when nothing was installed: this one then holds the object get() gave,
  // while its `_before` is null.
  WSDataOpDialogs* _data_op = nullptr;
  WSReviewDialogs* _review = nullptr;
  WSWorkerConfig* _worker_config = nullptr;
  WSDeployment* _deployment = nullptr;
  CloudWorkerServices* _services = nullptr;
  // What was installed before, null for the defaults.
  WSDataOpDialogs* _data_op_before = nullptr;
  WSReviewDialogs* _review_before = nullptr;
  WSWorkerConfig* _worker_config_before = nullptr;
  WSDeployment* _deployment_before = nullptr;
  CloudWorkerServices* _services_before = nullptr;
};

// Stands in for the explorer behind the dialogs' source chooser.
class FakeSourceChooser final : public SourceChooser {
 public:
  using Answer = std::function<std::optional<Explore2Result>(QWidget*, const Explore2Task&)>;
  // The answer is stored before the body installs the fake, so a call can't reach it half built.
  // Any chooser installed earlier is replaced and not remembered.
  explicit FakeSourceChooser(Answer answer) : _answer(std::move(answer)) { SourceChooser::install(this); }
  // The destructor compares the installed address with its own, so the object that was installed
  // must be the one that is destroyed.
  FakeSourceChooser(const FakeSourceChooser&) = delete;
  FakeSourceChooser& operator=(const FakeSourceChooser&) = delete;
  // Resets the interface only while this fake is the installed one. If a second fake was created
  // during the first's life, destroying the first leaves the second in place; destroying the
  // second then installs null, not the first. installed() is checked before get(), which can give
  // an object even when nothing is installed.
  ~FakeSourceChooser() override {
    if (SourceChooser::installed() && &SourceChooser::get() == this) SourceChooser::install(nullptr);
  }
  // There is no fallback, so the function given to the constructor must not be empty: calling an
  // empty std::function throws std::bad_function_call.
  std::optional<Explore2Result> choose_data_source(QWidget* parent, const Explore2Task& task) override {
    return _answer(parent, task);
  }

 private:
  Answer _answer;
};

// Stands in for the Cloud Worker manager behind the worker source; an unset answer is the default's.
class FakeWorkerSource final : public WorkerSource {
 public:
  // Each member may be left unset, so a test fills in just the calls it cares about. What happens
  // without an answer is decided method by method below.
  struct Answers {
    std::function<QList<RegionPtr>()> get_region_list;
    std::function<QList<NodePtr>(const RegionPtr&)> get_node_list;
    std::function<RegionPtr()> get_preferred_region;
    std::function<void(const RegionPtr&)> launch_with_dialog;
    // Receives the LaunchReady by value, so the answer can call it at once, keep it to call later,
    // or drop it to act out a launch that does not become ready.
    std::function<void(const RegionPtr&, LaunchReady)> launch_with_dialog_then;
    std::function<void(const NodePtr&, LaunchReady)> start_then;
    std::function<WorkerLauncher()> worker_launcher;
  };
  // Takes the place of the installed source at once, as FakeSourceChooser does, with the answers
  // already moved in.
  explicit FakeWorkerSource(Answers answers) : on(std::move(answers)) { WorkerSource::install(this); }
  FakeWorkerSource(const FakeWorkerSource&) = delete;
  FakeWorkerSource& operator=(const FakeWorkerSource&) = delete;
  // Leaves a source that was installed after this one alone; otherwise resets to null rather than
  // to an earlier source.
  ~FakeWorkerSource() override {
    if (WorkerSource::installed() && &WorkerSource::get() == this) WorkerSource::install(nullptr);
  }
  // Public and read on each call, so a test can change an answer after construction.
  Answers on;

  // Unset gives an empty list, so a test that needs a region must supply one.
  QList<RegionPtr> get_region_list() override { return on.get_region_list ? on.get_region_list() : QList<RegionPtr>{}; }
  // The answer gets the region asked about and can give different nodes per region; unset, each
  // region has none.
  QList<NodePtr> get_node_list(const RegionPtr& region) override {
    return on.get_node_list ? on.get_node_list(region) : QList<NodePtr>{};
  }
  // Unset gives a null region, so code under test has to cope with having no preference.
  RegionPtr get_preferred_region() override { return on.get_preferred_region ? on.get_preferred_region() : nullptr; }
  void launch_with_dialog(const RegionPtr& region) override {
    if (on.launch_with_dialog) on.launch_with_dialog(region);
  }
  // Without an answer this runs the base class's version instead of doing nothing. The qualified
  // name is needed: an unqualified call would dispatch back to this override and recurse without
  // end. on_ready is moved in just the branch that runs.
  void launch_with_dialog_then(const RegionPtr& region, LaunchReady on_ready) override {
    if (on.launch_with_dialog_then)
      on.launch_with_dialog_then(region, std::move(on_ready));
    else
      WorkerSource::launch_with_dialog_then(region, std::move(on_ready));
  }
  // Without an answer on_ready is dropped uncalled, unlike in launch_with_dialog_then, which hands
  // it to the base class. A test that waits for the continuation has to set start_then and call it
  // there.
  void start_then(const NodePtr& node, LaunchReady on_ready) override {
    if (on.start_then) on.start_then(node, std::move(on_ready));
  }
  // Unset gives a default-constructed WorkerLauncher, made anew on each call.
  WorkerLauncher worker_launcher() override { return on.worker_launcher ? on.worker_launcher() : WorkerLauncher{}; }
};

}  // namespace tavrix_test
