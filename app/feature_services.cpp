/*
 * Creates one object for each implementation and hands its address to the install function of the
 * matching interface, so that code in lower folders reaches dialogs, choosers and worker services
 * through the interface alone. The objects are function-local statics: they are built on the first
 * call, in the order written, and destroyed at exit in reverse order. The installed pointers
 * therefore stay valid while the application runs.
 */
#include "feature_services.h"

#include "cloud/cloud_manager_services.h"
#include "deploy/workflow_deployment.h"
#include "dialogs/ws_model_build_dialog_forms.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "explorer/explorer_model_chooser.h"
#include "explorer/explorer_source_chooser.h"
#include "model_upload/model_follow_up_dialog_forms.h"
#include "snippets/snippet_data_op_dialogs.h"
#include "tabs/web_page_widget_views.h"

void install_feature_services() {
  // They live until exit, like the interfaces that reach them.
  static SnippetDataOpDialogs data_op_dialogs;
  static WSReviewDialogForms review_dialogs;
  static WSWorkerConfigForm worker_config;
  static WorkflowDeployment deployment;
  static ExplorerWorkflowDeployment explorer_deployment;
  static CloudManagerServices cloud_services;
  static ExplorerSourceChooser source_chooser;
  static CloudManagerWorkerSource worker_source;
  static WSModelBuildDialogForms model_build_dialogs;
  static ExplorerModelChooser model_chooser;
  static WebPageWidgetViews web_page_views;
  WSDataOpDialogs::install(&data_op_dialogs);
  WSReviewDialogs::install(&review_dialogs);
  WSWorkerConfig::install(&worker_config);
  WSDeployment::install(&deployment);
  Exp2WorkflowDeployment::install(&explorer_deployment);
  CloudWorkerServices::install(&cloud_services);
  SourceChooser::install(&source_chooser);
  WorkerSource::install(&worker_source);
  WSModelBuildDialogs::install(&model_build_dialogs);
  // Only its place before its own install matters; it is built when control reaches this line.
  static ModelFollowUpDialogForms model_follow_ups;
  WSModelFollowUpDialogs::install(&model_follow_ups);
  ModelChooser::install(&model_chooser);
  Exp2WebPageViews::install(&web_page_views);
}
