#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/object_store/listing_page.h"

namespace tavrixcore {

// Object storage kept in folders: bucket <name> is SimEnv::root()/s3/<name>/, a key is a relative path with
// "/" inside it, and a folder key ends with "/". A bucket is created by its first write.
class ObjectStore {
 public:
  // Opens the folder-backed store for an S3 configuration (refuses http(s) endpoints and denied keys).
  static std::pair<std::shared_ptr<ObjectStore>, OPResult> open(const S3ConnConf& conf);
  // The folder that holds every bucket.
  static QString buckets_root();

  QString bucket() const;
  // The bucket's folder (it may not exist yet).
  QString bucket_path() const;
  bool bucket_exists() const;
  // The real file or folder path of a key inside the bucket, or empty with *err set (absolute keys, "..",
  // "\\", NUL, anything resolving outside the bucket, symlinks included).
  QString resolve(const QString& key, QString* err) const;
  // Keys (files only, recursively) under a prefix ("" = the whole bucket), sorted.
  QStringList list_keys(const QString& prefix, OPResult* r) const;
  // The files a source names: each key as it is, each key ending with "/" (or naming a folder) by the files
  // under it; with no keys the default prefix. Marker files ("_SUCCESS", names starting with "." or "_") and
  // empty files under a prefix are left out. Empty with *r failed when a key is refused or missing.
  QStringList source_keys(const S3ConnConf& conf, OPResult* r) const;
  // One level under a prefix (folders first, then by name): at most max_size entries (1000 when not
  // positive) after the entry a token from an earlier page names. A prefix not ending with "/" filters the
  // names of its last level.
  ListingPage list_page(const QString& prefix, int max_size, const std::optional<QString>& starting_token,
                        OPResult* r) const;
  // Creates a folder key; its parent must exist and its name hold no "/" or "..".
  OPResult create_folder(const QString& key);
  // Deletes files and, with delete_sub_keys, folders with everything under them. Every key is checked before
  // anything is deleted.
  OPResult delete_keys(const QStringList& keys, bool delete_sub_keys);
  // The path to write a key to: the bucket and the key's folders are created. Empty with *err on refusal.
  QString writable_path(const QString& key, QString* err);
  // Copies a local file to a key through a temporary name renamed at the end.
  OPResult put_file(const QString& local_path, const QString& key);

 private:
  explicit ObjectStore(QString bucket);
  QString bucket_;
};

}  // namespace tavrixcore
