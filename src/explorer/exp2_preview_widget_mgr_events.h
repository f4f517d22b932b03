#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// A preview manager's announcement that a preview was shown: whether a table sample was handed to the pane, the
// previewed key, and the sample's, the object's row counts and the object's size (each none when unknown).
class Exp2PreviewWidgetMgrEvents : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                                     std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes)>;

  Exp2PreviewWidgetMgrEvents() = default;

  // The handler runs synchronously in the emission, as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_preview_ready(const QObject* context, Handler handler);
  // A connection that is not (or no longer) connected is ignored.
  void disconnect_preview_ready(const QMetaObject::Connection& connection);
  void on_preview_ready(bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                        std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes);

 signals:
  void _on_preview_ready(bool has_df, const std::optional<QString>& key, std::optional<qint64> sample_rows,
                         std::optional<qint64> total_rows, std::optional<qint64> total_size_in_bytes);
};
