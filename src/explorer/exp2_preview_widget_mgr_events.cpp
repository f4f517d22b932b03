#include "explorer/exp2_preview_widget_mgr_events.h"

QMetaObject::Connection Exp2PreviewWidgetMgrEvents::connect_preview_ready(const QObject* context, Handler handler) {
  return connect(this, &Exp2PreviewWidgetMgrEvents::_on_preview_ready, context ? context : this, std::move(handler),
                 Qt::DirectConnection);
}

void Exp2PreviewWidgetMgrEvents::disconnect_preview_ready(const QMetaObject::Connection& connection) {
  disconnect(connection);
}

void Exp2PreviewWidgetMgrEvents::on_preview_ready(bool has_df, const std::optional<QString>& key,
                                                  std::optional<qint64> sample_rows, std::optional<qint64> total_rows,
                                                  std::optional<qint64> total_size_in_bytes) {
  emit _on_preview_ready(has_df, key, sample_rows, total_rows, total_size_in_bytes);
}
