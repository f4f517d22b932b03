// The interfaces lower folders call: what they answer before the application installs them, that the
// application's installation puts its own implementation behind every one, and a fake's hand-back on removal.
#include <QtTest>

#include "cloud/cloud_app_manager_factory.h"
#include "cloud/cloud_manager_services.h"
#include "deploy/workflow_deployment.h"
#include "dialogs/model_chooser.h"
#include "dialogs/source_chooser.h"
#include "dialogs/worker_source.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "explorer/exp2_web_page_views.h"
#include "explorer/explorer_model_chooser.h"
#include "explorer/explorer_source_chooser.h"
#include "feature_services.h"
#include "support/fake_feature_services.h"
#include "tabs/web_page_widget_views.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/core_def/errors.h"

class TestFeatureServices : public QObject {
  Q_OBJECT

  static bool none_installed() {
    return !WSDataOpDialogs::installed() && !WSReviewDialogs::installed() && !WSWorkerConfig::installed() &&
           !WSDeployment::installed() && !CloudWorkerServices::installed() && !SourceChooser::installed() &&
           !WorkerSource::installed() && !ModelChooser::installed() && !Exp2WebPageViews::installed();
  }

 private slots:
  // Runs first: nothing is installed yet, and every answer is "cancelled", false or empty without a dialog.
  void defaults_answer_cancelled() {
    QVERIFY(none_installed());
    QVERIFY(!WSDataOpDialogs::get().sort(nullptr, {"a"}, {"a"}));
    QVERIFY(!WSDataOpDialogs::get().save(nullptr, true, "t", SaveMode::SAVE, 1, nullptr));
    QVERIFY(!WSReviewDialogs::get().steps(nullptr, {}, "t", "x = 1", {}).accepted);
    QVERIFY(!WSReviewDialogs::get().activity_log(nullptr, "log"));
    bool called = false;
    WSReviewDialogs::get().step_list(nullptr, {}, 1, {}, [&](const StepsReview&) { called = true; });
    WSWorkerConfig::get().cloud_worker_config(nullptr, 1, nullptr, nullptr, CloudWorkerConfigTask::DEFAULT, nullptr,
                                              std::nullopt, [&](const CloudWorkerConfigChoice&) { called = true; });
    QVERIFY(!called);
    QVERIFY(!WSDeployment::get().deploy(nullptr, nullptr, "d", tavrixcore::TVXEng::AUTO));
    QVERIFY(!CloudWorkerServices::get().verify_wn_is_active());
    QVERIFY(!CloudWorkerServices::get().verify_k8s_is_active());
    QVERIFY(!CloudWorkerServices::get().get_default_cloud_conf());
    QVERIFY(!SourceChooser::get().choose_data_source(nullptr, Explore2Task{}));
    QVERIFY(WorkerSource::get().get_region_list().isEmpty());
    QVERIFY(!WorkerSource::get().get_preferred_region());
    QVERIFY(!WorkerSource::get().worker_launcher());
    QVERIFY(!ModelChooser::get().choose_model(nullptr, Explore2Task{.mode = Explore2Mode::SELECT_MODEL}));
    QWidget parent;
    const Exp2WebPageView view = Exp2WebPageViews::get().create_view(&parent, nullptr, nullptr, std::nullopt);
    QVERIFY(!view.widget);
    QVERIFY(!view.display);
    QVERIFY(parent.children().isEmpty());
  }

  void application_installs_every_interface() {
    install_feature_services();
    QVERIFY(dynamic_cast<WSDataOpDialogForms*>(&WSDataOpDialogs::get()));
    QVERIFY(dynamic_cast<WSReviewDialogForms*>(&WSReviewDialogs::get()));
    QVERIFY(dynamic_cast<WSWorkerConfigForm*>(&WSWorkerConfig::get()));
    QVERIFY(dynamic_cast<WorkflowDeployment*>(&WSDeployment::get()));
    QVERIFY(dynamic_cast<CloudManagerServices*>(&CloudWorkerServices::get()));
    QVERIFY(dynamic_cast<ExplorerSourceChooser*>(&SourceChooser::get()));
    QVERIFY(dynamic_cast<CloudManagerWorkerSource*>(&WorkerSource::get()));
    QVERIFY(dynamic_cast<ExplorerModelChooser*>(&ModelChooser::get()));
    QVERIFY(dynamic_cast<WebPageWidgetViews*>(&Exp2WebPageViews::get()));
  }

  // Before the Cloud Worker manager is made the installed services answer as the defaults do, except that the
  // explorer's launcher says the manager is missing.
  void cloud_services_without_a_manager() {
    install_feature_services();
    QVERIFY(!CloudAppManagerFactory::find_singleton());
    QVERIFY(!CloudWorkerServices::get().verify_wn_is_active());
    QVERIFY(!CloudWorkerServices::get().verify_k8s_is_active());
    QVERIFY(!CloudWorkerServices::get().get_default_cloud_conf());
    QVERIFY(WorkerSource::get().get_region_list().isEmpty());
    QVERIFY(!WorkerSource::get().get_preferred_region());
    WorkerSource::get().launch_with_dialog(std::make_shared<tavrixcore::AWSRegion>("us-east-1", "US East"));
    QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, WorkerSource::get().worker_launcher());
  }

  // A fake answers what it is given, passes the rest on to what was installed, and puts that back when it goes.
  void fake_passes_on_and_hands_back() {
    install_feature_services();
    WSDataOpDialogs* real = &WSDataOpDialogs::get();
    {
      tavrix_test::FakeWSServices fakes;
      fakes.install();
      QCOMPARE(&WSDataOpDialogs::get(), static_cast<WSDataOpDialogs*>(&fakes));
      fakes.on.verify_wn_is_active = [] { return true; };
      QVERIFY(CloudWorkerServices::get().verify_wn_is_active());
      fakes.on.verify_wn_is_active = {};
      QVERIFY(!CloudWorkerServices::get().verify_wn_is_active());  // the real one: no manager
    }
    QCOMPARE(&WSDataOpDialogs::get(), real);
    QVERIFY(dynamic_cast<CloudManagerServices*>(&CloudWorkerServices::get()));
  }
};

QTEST_MAIN(TestFeatureServices)
#include "tst_feature_services.moc"
