/*
 * Keeps a copied selection together and answers two path questions for pasting it: what a key's
 * parent is, and whether a transfer would copy an item into itself. The refusal check first asks
 * whether both ends are one storage, then brings the target and each source path to the same
 * normalised form and compares them. The path functions change nothing; the caller gets a message
 * or no value.
 */
#include "explorer/copy_source.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"

using tavrixcore::TVXConn;

CopySource::CopySource(std::shared_ptr<tavrixcore::ConnConf> conn_conf, QStringList path_list,
                       QString source_path_to_cut, std::shared_ptr<tavrixcore::CloudRegion> region,
                       std::shared_ptr<tavrixcore::CloudNode> node)
    : conn_conf(std::move(conn_conf)),
      path_list(std::move(path_list)),
      source_path_to_cut(std::move(source_path_to_cut)),
      region(std::move(region)),
      node(std::move(node)) {}

namespace copy_paths {

namespace {

bool is_separator(QChar c, bool windows_paths) {
  return c == QLatin1Char('/') || (windows_paths && c == QLatin1Char('\\'));
}

// Cleaned form for comparisons: worker and object-storage keys are POSIX paths, local ones absolute.
QString normalised(const QString& path, bool local) {
  // A relative local path is resolved against the current directory, so it can be compared with an
  // absolute one.
  if (local) return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // The added slash roots the key, so data/jan/ becomes /data/jan and an empty path becomes the
  // root, which contains every other key.
  QString p = QDir::cleanPath(QLatin1Char('/') + path);
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

bool same_or_inside(const QString& target, const QString& source) {
  if (target == source) return true;
  // The separator belongs to the prefix, otherwise /data/january would count as inside /data/jan.
  // The root already ends with one, and a second would match nothing.
  return target.startsWith(source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/'));
}

std::optional<TVXConn> kind_of(const std::shared_ptr<tavrixcore::ConnConf>& conf) {
  if (!conf) return std::nullopt;
  return conf->conn_type;
}

// Whether both sides of the transfer are one storage.
bool same_storage(const tavrixcore::FileTransferDef& def) {
  const auto source = kind_of(def.source_conn_conf);
  const auto target = kind_of(def.target_conn_conf);
  // Two missing confs would compare equal, so a missing source is ruled out first. A true result
  // therefore means that both confs exist.
  if (!source || source != target) return false;
  switch (*source) {
    case TVXConn::LOCAL_FILE:
      return true;
    case TVXConn::NODE_FILE:
      // If either node is missing the workers cannot be told apart; they count as one, so the
      // paths are still compared.
      return !def.source_node || !def.target_node || def.source_node->instance_id() == def.target_node->instance_id();
    case TVXConn::S3: {
      const auto* s = dynamic_cast<const tavrixcore::S3ConnConf*>(def.source_conn_conf.get());
      const auto* t = dynamic_cast<const tavrixcore::S3ConnConf*>(def.target_conn_conf.get());
      return s && t && s->s3_bucket == t->s3_bucket;
    }
    default:
      return false;
  }
}

}  // namespace

QString parent_path(const QString& key, bool windows_paths) {
  qsizetype last = -1;
  for (qsizetype i = key.size() - 1; i >= 0; --i) {
    if (is_separator(key[i], windows_paths)) {
      last = i;
      break;
    }
  }
  if (last < 0) return {};
  if (last == 0) return key.left(1);
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:$"));
  const QString head = key.left(last);
  // For "C:\a.csv" the last separator is at index 2 and head is "C:", so three characters are
  // kept. A bare "C:" would mean the drive's current directory, not its root.
  if (windows_paths && drive.match(head).hasMatch()) return key.left(last + 1);
  return head;
}

std::optional<QString> refuse_target_inside_source(const tavrixcore::FileTransferDef& def) {
  if (!same_storage(def)) return std::nullopt;
  const bool local = def.target_conn_conf->conn_type == TVXConn::LOCAL_FILE;
  const QString target = normalised(def.target_dir_path, local);
  for (const QString& path : def.source_path_list) {
    if (!same_or_inside(target, normalised(path, local))) continue;
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" within a folder name
    // is not replaced.
    return QStringLiteral("The target folder %1 is the copied item or lies inside it: %2")
        .arg(def.target_dir_path, path);
  }
  return std::nullopt;
}

}  // namespace copy_paths
