#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "explorer/exp2_preview_widget_mgr_events.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/frame/data_frame.h"

class Exp2PreviewWidget;
class MsgBox;
namespace tavrixcore {
class Logger;
}

// What a finished preview gives the pane and the preview-ready event; every field may be absent.
struct PreviewResult {
  std::optional<QString> key;
  std::optional<QString> preview_text;
  tavrixcore::DataFramePtr df;
  std::optional<qint64> sample_rows;
  std::optional<qint64> total_rows;
  std::optional<qint64> total_size_in_bytes;
  std::optional<QString> file_path;
};

// Drives a source page's preview pane: shows a finished preview, then announces it through events, and passes
// the page's show, hide and disable on to the pane. Subclasses fetch the preview in start_preview.
class Exp2PreviewWidgetMgr {
 public:
  // Hides the pane.
  explicit Exp2PreviewWidgetMgr(Exp2PreviewWidget* preview_widget);
  virtual ~Exp2PreviewWidgetMgr();
  Exp2PreviewWidgetMgr(const Exp2PreviewWidgetMgr&) = delete;
  Exp2PreviewWidgetMgr& operator=(const Exp2PreviewWidgetMgr&) = delete;

  // Empties and hides the pane; a preview still on its way is no longer shown.
  void refresh();
  // Previews what conn_conf names; key only travels to the event. True when the preview was shown or started.
  virtual bool start_preview(const tavrixcore::ConnConfPtr& conn_conf,
                             const std::optional<QString>& key = std::nullopt) = 0;
  void disable();
  void display_as_loading();
  // Hides the pane; a preview still on its way is no longer shown.
  void hide();
  void display();

  QPointer<Exp2PreviewWidget> preview_widget;
  std::unique_ptr<MsgBox> alert_box;
  tavrixcore::Logger* logger = nullptr;
  Exp2PreviewWidgetMgrEvents events;

 protected:
  // Shows the result when it has a text or a frame (then the pane becomes visible and enabled), then emits
  // preview-ready. A display failure propagates and nothing is emitted.
  void _on_preview_result(const PreviewResult& result);
  // Starts a new request; results of earlier ones are stale from now on.
  quint64 _next_request_number() { return ++_latest_request_number; }
  quint64 _latest_request_number = 0;

 private:
  void _display_data(const std::optional<QString>& preview_text, const tavrixcore::DataFramePtr& df,
                     const std::optional<QString>& file_path);
};
