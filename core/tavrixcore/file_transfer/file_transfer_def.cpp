/*
 * Holds the definition of one copy job and derives from it a transfer kind and a short text for
 * each end. The kind is strict: a missing or unsupported connection throws. The texts use
 * fallbacks instead, so they can be built even for a definition that has no valid kind. Nothing is
 * cached, so results follow the public fields as they stand at each call.
 */
#include "tavrixcore/file_transfer/file_transfer_def.h"

#include <QFileInfo>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// The values are base-3 digits in file_transfer_type(), so renumbering or adding a side changes
// its results.
enum class Side { LOCAL = 0, NODE = 1, CLOUD = 2 };

Side side_of(const ConnConfPtr& c) {
  if (!c) throw InvalidInputError(QStringLiteral("A file transfer needs a source and a target connection"));
  switch (c->conn_type) {
    case TVXConn::LOCAL_FILE:
      return Side::LOCAL;
    case TVXConn::NODE_FILE:
      return Side::NODE;
    case TVXConn::S3:
      return Side::CLOUD;
    default:
      throw InvalidInputError(QStringLiteral("Files cannot be transferred with %1").arg(to_string(c->conn_type)));
  }
}

QString side_label(const ConnConfPtr& c, const std::shared_ptr<CloudNode>& node) {
  if (!c) return QString();
  switch (c->conn_type) {
    case TVXConn::LOCAL_FILE:
      return QStringLiteral("Local");
    case TVXConn::NODE_FILE:
      return node ? QStringLiteral("Cloud Worker ") + node->name() : QStringLiteral("Cloud Worker");
    case TVXConn::S3:
      return QStringLiteral("S3");
    default:
      return to_string(c->conn_type);
  }
}

QString s3_url(const ConnConfPtr& c, const QString& key) {
  const auto* s3 = dynamic_cast<const S3ConnConf*>(c.get());
  return QStringLiteral("s3://") + (s3 ? s3->s3_bucket : QString()) + QLatin1Char('/') + key;
}

}  // namespace

FileTransferDef::FileTransferDef(const Init& init)
    : source_conn_conf(init.source_conn_conf),
      source_node(init.source_node),
      source_path_list(init.source_path_list),
      source_path_to_cut(init.source_path_to_cut),
      target_conn_conf(init.target_conn_conf),
      target_node(init.target_node),
      target_dir_path(init.target_dir_path),
      skip_unmodified_files(init.skip_unmodified_files) {}

FileTransferType FileTransferDef::file_transfer_type() const {
  const int s = static_cast<int>(side_of(source_conn_conf));
  const int t = static_cast<int>(side_of(target_conn_conf));
  // Source is the high digit: NODE to CLOUD is 1 * 3 + 2 = 5. FileTransferType must number its
  // pairs in this order, as the cast checks nothing.
  return static_cast<FileTransferType>(s * 3 + t);
}

QString FileTransferDef::source_text() const {
  QString where;
  // One path is shown whole. Several share the cut prefix or, without one, the parent of the first
  // path: /d/a and /d/b give "/d" and then " (2 items)". An empty list shows just the prefix.
  if (source_path_list.size() == 1) {
    where = source_path_list.first();
  } else {
    where = source_path_to_cut.isEmpty() && !source_path_list.isEmpty() ? QFileInfo(source_path_list.first()).path()
                                                                        : source_path_to_cut;
  }
  if (source_conn_conf && source_conn_conf->conn_type == TVXConn::S3) where = s3_url(source_conn_conf, where);
  QString text = side_label(source_conn_conf, source_node) + QStringLiteral(": ") + where;
  if (source_path_list.size() > 1) text += QStringLiteral(" (%1 items)").arg(source_path_list.size());
  return text;
}

QString FileTransferDef::target_text() const {
  QString where = target_dir_path;
  if (target_conn_conf && target_conn_conf->conn_type == TVXConn::S3) where = s3_url(target_conn_conf, where);
  return side_label(target_conn_conf, target_node) + QStringLiteral(": ") + where;
}

}  // namespace tavrixcore
