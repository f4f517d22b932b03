#pragma once

#include <QList>
#include <QPair>

#include "tavrixcore/api_base/conn_conf.h"

namespace tavrixcore {

class DataFrame;

// A frame held in this process (clipboard data, a worksheet's data for a join). Its rows never
// travel in the JSON form: that keeps ws_uuid, frame_id, the row count and the typed columns.
class InMemoryConnConf : public ConnConf {
 public:
  explicit InMemoryConnConf(QString ws_uuid = {}, std::shared_ptr<const DataFrame> df = {});

  std::shared_ptr<const DataFrame> df() const { return df_; }
  // Replacing the frame gives it a new frame_id.
  void set_df(std::shared_ptr<const DataFrame> df);
  const QString& frame_id() const { return frame_id_; }
  // Row count and (name, type name) columns of the frame, or as read back from JSON.
  std::optional<qint64> row_count() const;
  QList<QPair<QString, QString>> columns() const;

  QString friendly_desc() const override;
  QString friendly_long_desc() const override;
  QString type_name() const override { return QStringLiteral("InMemoryConnConf"); }
  ConnConfPtr clone() const override;
  bool same_source(const ConnConf& other) const override;
  QStringList field_names() const override;

  inline static const QString NOT_STORED_MSG = QStringLiteral("In-memory data is not stored in this file");

 protected:
  QVariant get_field_value(const QString& name) const override;
  void set_field_value(const QString& name, const QVariant& value) override;

 private:
  std::shared_ptr<const DataFrame> df_;
  QString frame_id_;
  std::optional<qint64> stored_row_count_;
  QList<QPair<QString, QString>> stored_columns_;
};

}  // namespace tavrixcore
