/*
 * Converts the description of one file chunk to JSON and back; the chunk's bytes are not part of
 * the object.
 */
#include "tavrixcore/api_manager/upload_file_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

// conn_conf stays unset here, so a caller that targets object storage assigns it afterwards.
UploadFileRequest::UploadFileRequest(QString node_path_, qint64 offset_, qint64 size_, double mtime_, bool last_)
    : node_path(std::move(node_path_)),
      offset(std::move(offset_)),
      size(std::move(size_)),
      mtime(std::move(mtime_)),
      last(std::move(last_)) {}

QJsonObject UploadFileRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("node_path"), QJsonValue(node_path));
  o.insert(QStringLiteral("offset"), QJsonValue(offset));
  o.insert(QStringLiteral("size"), QJsonValue(size));
  o.insert(QStringLiteral("mtime"), QJsonValue(mtime));
  o.insert(QStringLiteral("last"), QJsonValue(last));
  // The key is written only when a connection is set.
  if (conn_conf) o.insert(QStringLiteral("conn_conf"), RecordJson::conn_conf(conn_conf));
  return o;
}

UploadFileRequest UploadFileRequest::from_json(const QJsonObject& o) {
  UploadFileRequest r;
  r.node_path = o.value(QStringLiteral("node_path")).toString();
  // The contains() test keeps the field's default when the key is absent. Numbers pass through a
  // double, which holds whole values exactly up to 2^53.
  if (o.contains(QStringLiteral("offset")))
    r.offset = static_cast<qint64>(o.value(QStringLiteral("offset")).toDouble());
  if (o.contains(QStringLiteral("size"))) r.size = static_cast<qint64>(o.value(QStringLiteral("size")).toDouble());
  if (o.contains(QStringLiteral("mtime"))) r.mtime = o.value(QStringLiteral("mtime")).toDouble();
  if (o.contains(QStringLiteral("last"))) r.last = o.value(QStringLiteral("last")).toBool();
  r.conn_conf = RecordJson::conn_conf(o.value(QStringLiteral("conn_conf")));
  return r;
}

}  // namespace tavrixcore
