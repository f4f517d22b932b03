#include "explorer/exp2_preview_widget_mgr.h"

#include "explorer/exp2_preview_widget.h"
#include "foundation/msg_box.h"
#include "tavrixcore/core_conf/log_manager.h"

Exp2PreviewWidgetMgr::Exp2PreviewWidgetMgr(Exp2PreviewWidget* preview_widget_in)
    : preview_widget(preview_widget_in),
      alert_box(std::make_unique<MsgBox>(preview_widget_in)),
      logger(&tavrixcore::log_manager_glbl().get_logger()) {
  hide();
}

Exp2PreviewWidgetMgr::~Exp2PreviewWidgetMgr() = default;

void Exp2PreviewWidgetMgr::refresh() {
  _next_request_number();
  if (preview_widget) preview_widget->refresh();
}

void Exp2PreviewWidgetMgr::_on_preview_result(const PreviewResult& result) {
  _display_data(result.preview_text, result.df, result.file_path);
  events.on_preview_ready(result.df != nullptr, result.key, result.sample_rows, result.total_rows,
                          result.total_size_in_bytes);
}

void Exp2PreviewWidgetMgr::_display_data(const std::optional<QString>& preview_text, const tavrixcore::DataFramePtr& df,
                                         const std::optional<QString>& file_path) {
  if (!df && !preview_text) return;
  if (!preview_widget) return;
  preview_widget->display_data(preview_text, df, file_path);
  display();
}

void Exp2PreviewWidgetMgr::disable() {
  if (preview_widget) preview_widget->disable();
}

void Exp2PreviewWidgetMgr::display_as_loading() {
  if (preview_widget) preview_widget->display_as_loading();
}

void Exp2PreviewWidgetMgr::hide() {
  _next_request_number();
  if (preview_widget) preview_widget->setVisible(false);
}

void Exp2PreviewWidgetMgr::display() {
  if (!preview_widget) return;
  preview_widget->setVisible(true);
  preview_widget->setEnabled(true);
}
