#include "feature_services.h"

#include "cloud/cloud_manager_services.h"
#include "deploy/workflow_deployment.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "explorer/explorer_source_chooser.h"
#include "snippets/snippet_data_op_dialogs.h"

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
  WSDataOpDialogs::install(&data_op_dialogs);
  WSReviewDialogs::install(&review_dialogs);
  WSWorkerConfig::install(&worker_config);
  WSDeployment::install(&deployment);
  Exp2WorkflowDeployment::install(&explorer_deployment);
  CloudWorkerServices::install(&cloud_services);
  SourceChooser::install(&source_chooser);
  WorkerSource::install(&worker_source);
}
