#include "tavrixcore/api_base/in_memory_conn_conf.h"

#include <QUuid>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {

using namespace conn_conf_util;

InMemoryConnConf::InMemoryConnConf(QString ws_uuid, std::shared_ptr<const DataFrame> df)
    : ConnConf(TVXConn::IN_MEMORY) {
  this->ws_uuid = std::move(ws_uuid);
  if (df) set_df(std::move(df));
}

void InMemoryConnConf::set_df(std::shared_ptr<const DataFrame> df) {
  df_ = std::move(df);
  frame_id_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  stored_row_count_.reset();
  stored_columns_.clear();
}

std::optional<qint64> InMemoryConnConf::row_count() const {
  if (df_) return df_->row_count();
  return stored_row_count_;
}

QList<QPair<QString, QString>> InMemoryConnConf::columns() const {
  if (!df_) return stored_columns_;
  QList<QPair<QString, QString>> out;
  for (int i = 0; i < df_->column_count(); ++i) out.append({df_->column_name(i), df_->dtype_name(i)});
  return out;
}

QString InMemoryConnConf::friendly_desc() const { return QStringLiteral("In-memory data"); }

QString InMemoryConnConf::friendly_long_desc() const {
  const auto n = row_count();
  return n ? QStringLiteral("In-memory data (%1 rows)").arg(*n) : QStringLiteral("In-memory data");
}

ConnConfPtr InMemoryConnConf::clone() const { return std::make_shared<InMemoryConnConf>(*this); }

bool InMemoryConnConf::same_source(const ConnConf& other) const {
  const auto* o = dynamic_cast<const InMemoryConnConf*>(&other);
  return o && o->ws_uuid == ws_uuid && o->frame_id_ == frame_id_;
}

QStringList InMemoryConnConf::field_names() const {
  return {QStringLiteral("frame_id"), QStringLiteral("row_count"), QStringLiteral("columns")};
}

QVariant InMemoryConnConf::get_field_value(const QString& name) const {
  if (name == QLatin1String("frame_id")) return frame_id_;
  if (name == QLatin1String("row_count")) return from_opt(row_count());
  QVariantList cols;
  for (const auto& c : columns()) cols << QVariant(QStringList{c.first, c.second});
  return cols;
}

void InMemoryConnConf::set_field_value(const QString& name, const QVariant& value) {
  if (name == QLatin1String("frame_id")) {
    // A frame_id read back names a frame stored elsewhere; the frame itself is not here.
    frame_id_ = to_text(value);
    df_.reset();
  } else if (name == QLatin1String("row_count")) {
    stored_row_count_ = to_opt_int(value, name);
  } else {
    stored_columns_.clear();
    for (const QVariant& c : value.toList()) {
      const QStringList pair = c.toStringList();
      if (pair.size() != 2) throw InvalidInputError(QStringLiteral("Malformed in-memory column description"));
      stored_columns_.append({pair.at(0), pair.at(1)});
    }
  }
}

}  // namespace tavrixcore
