#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_preview_widget_mgr.h"
#include "foundation/thread_manager.h"

class CloudAppManager;
class Notifier;
class PreviewThread;
namespace tavrixcore {
class WebsClientManager;
}

// The preview of the pages whose objects are reached through a Cloud Worker: runs PreviewThread on the page's
// worker and shows the answer. Only the latest request is shown and announced; an earlier one that finishes later
// only refreshes the worker's figures. A failure shows the worker's messages in the pane, and a missing driver of
// an extension kind is explained in a box with the kind's icon.
class Exp2CloudPreviewWidgetMgr : public Exp2PreviewWidgetMgr {
 public:
  inline static const QString DEFAULT_ERROR_MSG = QStringLiteral("Could not preview data");
  inline static const QString STATUS_BAR_ERROR_MSG = QStringLiteral("Could not preview data, please try again later..");

  // cloud_node_mgr: the Cloud Worker manager; null takes the process-wide one.
  Exp2CloudPreviewWidgetMgr(Exp2PreviewWidget* preview_widget,
                            std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                            CloudAppManager* cloud_node_mgr = nullptr);
  ~Exp2CloudPreviewWidgetMgr() override;

  // Starts the background preview and answers true; the pane is left to the caller.
  bool start_preview(const tavrixcore::ConnConfPtr& conn_conf,
                     const std::optional<QString>& key = std::nullopt) override;
  bool start_preview(const tavrixcore::ConnConfPtr& conn_conf, const std::optional<QString>& key, bool popup_error,
                     const QString& error_msg = DEFAULT_ERROR_MSG);

  CloudAppManager* cloud_node_mgr = nullptr;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  Notifier* notifier = nullptr;
  ThreadManager thread_manager;

 protected:
  // Starts the built job with _on_api_get_preview_data as its on-finished handler.
  virtual void _start_job(PreviewThread* preview_thread);
  void _on_api_get_preview_data(PreviewThread* preview_thread);
  void _display_extension_error_if_required(PreviewThread* preview_thread);

 private:
  void _refresh_node_figures(PreviewThread* preview_thread);
};
