#pragma once

#include <memory>

#include "explorer/exp2_preview_widget_mgr.h"

namespace tavrixcore {
class LocalFile;
}

// The local files page's preview: a bounded read of the file at once, on the user-interface thread.
class Exp2LocalFilePreviewWidgetMgr : public Exp2PreviewWidgetMgr {
 public:
  explicit Exp2LocalFilePreviewWidgetMgr(Exp2PreviewWidget* preview_widget);
  ~Exp2LocalFilePreviewWidgetMgr() override;

  // Shows text in the pane in place of a preview and reports a preview without data.
  void show_message(const std::optional<QString>& key, const QString& text);
  // conn_conf must be a LocalFileConnConf (InvalidInputError otherwise, before anything is read). A file that
  // cannot be read is logged and answers false; nothing is emitted and the pane stays as it was.
  bool start_preview(const tavrixcore::ConnConfPtr& conn_conf,
                     const std::optional<QString>& key = std::nullopt) override;

  std::unique_ptr<tavrixcore::LocalFile> local_file;
};
