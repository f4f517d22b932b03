#include "tavrixcore/object_store/object_store.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

namespace {

const QString PART_SUFFIX = QStringLiteral(".tvx-part");

// A key as it can be shown in a message (a NUL made visible).
QString shown(const QString& key) {
  QString s = key;
  s.replace(QChar(0), QStringLiteral("\\0"));
  return s;
}

bool inside(const QString& base, const QString& path) {
  return path == base || path.startsWith(base + QLatin1Char('/'));
}

// Marker files of tools that write folders of part files, skipped when a prefix is read as one table.
bool is_marker(const QString& name) {
  return name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.')) || name.endsWith(PART_SUFFIX);
}

}  // namespace

ObjectStore::ObjectStore(QString bucket) : bucket_(std::move(bucket)) {}

std::pair<std::shared_ptr<ObjectStore>, OPResult> ObjectStore::open(const S3ConnConf& conf) {
  const QString endpoint = conf.endpoint_url.value_or(QString()).trimmed();
  if (!endpoint.isEmpty() && endpoint != QLatin1String("sim://"))
    return {nullptr, OPResult::fail(QStringLiteral("Only the local object storage simulation is available"),
                                    QStringLiteral("Endpoint: %1").arg(endpoint), OPResultErrorCode::NOT_SUPPORTED)};
  const QString bucket = conf.s3_bucket.trimmed();
  if (bucket.isEmpty())
    return {nullptr, OPResult::fail(QStringLiteral("No bucket given"), {}, OPResultErrorCode::INVALID_INPUT)};
  static const QRegularExpression valid(QStringLiteral("^[a-z0-9][a-z0-9.-]{1,61}[a-z0-9]$"));
  if (!valid.match(bucket).hasMatch() || bucket.contains(QLatin1String("..")))
    return {nullptr, OPResult::fail(QStringLiteral("Invalid bucket name: %1").arg(shown(bucket)),
                                    QStringLiteral("A bucket name has 3 to 63 characters: lower-case letters, "
                                                   "digits, dots and hyphens"),
                                    OPResultErrorCode::INVALID_INPUT)};
  if (conf.aws_access_key_id.trimmed().isEmpty() || conf.aws_secret_access_key.isEmpty())
    return {nullptr, OPResult::fail(QStringLiteral("No access key given for the bucket %1").arg(bucket), {},
                                    OPResultErrorCode::ACCESS_DENIED)};
  if (conf.aws_access_key_id.trimmed().startsWith(QLatin1String("AKIADENIED")))
    return {nullptr, OPResult::fail(QStringLiteral("Access denied to the bucket %1").arg(bucket),
                                    QStringLiteral("AccessDenied: the access key was refused"),
                                    OPResultErrorCode::ACCESS_DENIED)};
  return {std::shared_ptr<ObjectStore>(new ObjectStore(bucket)), OPResult::ok()};
}

QString ObjectStore::buckets_root() { return SimEnv::root() + QStringLiteral("/s3"); }

QString ObjectStore::bucket() const { return bucket_; }

QString ObjectStore::bucket_path() const { return buckets_root() + QLatin1Char('/') + bucket_; }

bool ObjectStore::bucket_exists() const { return QFileInfo(bucket_path()).isDir(); }

namespace {
// The bucket folder with links resolved as far as it exists.
QString real_bucket(const QString& root, const QString& bucket) {
  const QString b = root + QLatin1Char('/') + bucket;
  const QString canon = QFileInfo(b).canonicalFilePath();
  if (!canon.isEmpty()) return canon;
  const QString root_canon = QFileInfo(root).canonicalFilePath();
  return (root_canon.isEmpty() ? QDir::cleanPath(QDir(root).absolutePath()) : root_canon) + QLatin1Char('/') + bucket;
}
}  // namespace

QString ObjectStore::resolve(const QString& key, QString* err) const {
  auto refuse = [&](const QString& why) {
    if (err) *err = QStringLiteral("Invalid key %1: %2").arg(shown(key), why);
    return QString();
  };
  if (key.contains(QChar(0))) return refuse(QStringLiteral("it holds a NUL character"));
  if (key.contains(QLatin1Char('\\'))) return refuse(QStringLiteral("keys separate folders with \"/\", not \"\\\""));
  if (key.startsWith(QLatin1Char('/'))) return refuse(QStringLiteral("keys are relative to the bucket"));
  if (key.split(QLatin1Char('/')).contains(QStringLiteral("..")))
    return refuse(QStringLiteral("\"..\" is not allowed in a key"));
  const QString base = real_bucket(buckets_root(), bucket_);
  const QString joined = QDir::cleanPath(base + QLatin1Char('/') + key);
  if (!inside(base, joined)) return refuse(QStringLiteral("it leads outside the bucket %1").arg(bucket_));
  if (!QFileInfo(base).isDir()) return joined;
  // Links are resolved for the part that exists; the rest is appended.
  QString existing = joined;
  QString rest;
  while (!QFileInfo::exists(existing) && existing != base) {
    const QFileInfo fi(existing);
    if (fi.isSymLink()) return refuse(QStringLiteral("it leads outside the bucket %1").arg(bucket_));  // dangling
    rest = rest.isEmpty() ? fi.fileName() : fi.fileName() + QLatin1Char('/') + rest;
    existing = fi.absolutePath();
  }
  QString resolved = QFileInfo(existing).canonicalFilePath();
  if (resolved.isEmpty()) return refuse(QStringLiteral("it leads outside the bucket %1").arg(bucket_));
  if (!rest.isEmpty()) resolved += QLatin1Char('/') + rest;
  if (!inside(base, resolved)) return refuse(QStringLiteral("it leads outside the bucket %1").arg(bucket_));
  return resolved;
}

namespace {
OPResult no_bucket(const QString& bucket) {
  return OPResult::fail(QStringLiteral("No such bucket: %1").arg(bucket), {}, OPResultErrorCode::NOT_FOUND);
}
}  // namespace

QStringList ObjectStore::list_keys(const QString& prefix, OPResult* r) const {
  if (!bucket_exists()) {
    if (r) *r = no_bucket(bucket_);
    return {};
  }
  const qsizetype cut = prefix.lastIndexOf(QLatin1Char('/')) + 1;
  const QString dir_key = prefix.left(cut);
  QString err;
  const QString dir = resolve(dir_key, &err);
  if (dir.isEmpty()) {
    if (r) *r = OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT);
    return {};
  }
  const QString base = real_bucket(buckets_root(), bucket_);
  QStringList out;
  if (QFileInfo(dir).isDir()) {
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.endsWith(PART_SUFFIX)) continue;
      const QString canon = QFileInfo(path).canonicalFilePath();
      if (canon.isEmpty() || !inside(base, canon)) continue;  // a link that leaves the bucket
      const QString key = dir_key + path.mid(dir.size() + 1);
      if (key.startsWith(prefix)) out << key;
    }
  }
  out.sort();
  if (r) *r = OPResult::ok();
  return out;
}

QStringList ObjectStore::source_keys(const S3ConnConf& conf, OPResult* r) const {
  auto fail = [&](const OPResult& f) {
    if (r) *r = f;
    return QStringList();
  };
  if (!bucket_exists()) return fail(no_bucket(bucket_));
  QStringList keys = conf.s3_keys;
  if (keys.isEmpty()) keys << conf.default_prefix.value_or(QString());
  QStringList out;
  for (const QString& key : keys) {
    QString err;
    const QString real = resolve(key, &err);
    if (real.isEmpty()) return fail(OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT));
    const QString url = QStringLiteral("s3://%1/%2").arg(bucket_, key);
    if (key.isEmpty() || key.endsWith(QLatin1Char('/')) || QFileInfo(real).isDir()) {
      const QString prefix = key.isEmpty() || key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
      OPResult lr;
      QStringList found;
      for (const QString& k : list_keys(prefix, &lr)) {
        const QString name = k.mid(k.lastIndexOf(QLatin1Char('/')) + 1);
        if (is_marker(name)) continue;
        QString e;
        if (QFileInfo(resolve(k, &e)).size() == 0) continue;
        found << k;
      }
      if (!lr.success) return fail(lr);
      if (found.isEmpty())
        return fail(OPResult::fail(QStringLiteral("No files under %1").arg(url), {}, OPResultErrorCode::NOT_FOUND));
      for (const QString& k : found)
        if (!out.contains(k)) out << k;
    } else if (!QFileInfo(real).isFile()) {
      return fail(OPResult::fail(QStringLiteral("No such key: %1").arg(url), {}, OPResultErrorCode::NOT_FOUND));
    } else if (!out.contains(key)) {
      out << key;
    }
  }
  if (r) *r = OPResult::ok();
  return out;
}

ListingPage ObjectStore::list_page(const QString& prefix, int max_size, const std::optional<QString>& starting_token,
                                   OPResult* r) const {
  if (!bucket_exists()) {
    if (r) *r = no_bucket(bucket_);
    return {};
  }
  const qsizetype cut = prefix.lastIndexOf(QLatin1Char('/')) + 1;
  const QString dir_key = prefix.left(cut);
  const QString start = prefix.mid(cut);
  QString err;
  const QString dir = resolve(dir_key, &err);
  if (dir.isEmpty()) {
    if (r) *r = OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT);
    return {};
  }
  const QString base = real_bucket(buckets_root(), bucket_);
  QList<ObjectStorageMeta> entries;
  if (QFileInfo(dir).isDir()) {
    const QDir d(dir);
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      if (!fi.fileName().startsWith(start) || fi.fileName().endsWith(PART_SUFFIX)) continue;
      const QString canon = fi.canonicalFilePath();
      if (canon.isEmpty() || !inside(base, canon)) continue;  // a link that leaves the bucket
      ObjectStorageMeta m;
      m.name = fi.fileName();
      m.is_folder = fi.isDir();
      m.key = dir_key + m.name + (m.is_folder ? QStringLiteral("/") : QString());
      m.prefix = dir_key;
      if (!m.is_folder) m.size = fi.size();
      m.last_modified = fi.lastModified().toUTC();
      entries << m;
    }
  }
  return ListingPager::page(entries, QStringLiteral("s3://%1/%2").arg(bucket_, prefix), max_size, starting_token, r);
}

OPResult ObjectStore::create_folder(const QString& key) {
  QString k = key;
  if (k.endsWith(QLatin1Char('/'))) k.chop(1);
  const qsizetype cut = k.lastIndexOf(QLatin1Char('/')) + 1;
  const QString parent = k.left(cut);
  const QString name = k.mid(cut);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\')))
    return OPResult::fail(QStringLiteral("Invalid folder name: %1").arg(shown(key)), {},
                          OPResultErrorCode::INVALID_INPUT);
  QString err;
  const QString real = resolve(k, &err);
  if (real.isEmpty()) return OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT);
  if (!parent.isEmpty() && !QFileInfo(resolve(parent, &err)).isDir())
    return OPResult::fail(QStringLiteral("Cannot create the folder %1: the folder %2 does not exist in the bucket %3")
                              .arg(shown(key), parent, bucket_),
                          QStringLiteral("A folder name cannot hold \"/\""), OPResultErrorCode::INVALID_INPUT);
  const QFileInfo fi(real);
  if (fi.isDir()) return OPResult::ok(QStringLiteral("The folder %1 already exists").arg(k + QLatin1Char('/')));
  if (fi.exists())
    return OPResult::fail(QStringLiteral("Cannot create the folder %1: a key of that name exists").arg(key), {},
                          OPResultErrorCode::INVALID_INPUT);
  if (!QDir().mkpath(real))
    return OPResult::fail(QStringLiteral("Could not create the folder %1 in the bucket %2").arg(key, bucket_));
  return OPResult::ok(QStringLiteral("Created the folder %1").arg(k + QLatin1Char('/')));
}

OPResult ObjectStore::delete_keys(const QStringList& keys, bool delete_sub_keys) {
  if (!bucket_exists()) return no_bucket(bucket_);
  const QString base = real_bucket(buckets_root(), bucket_);
  struct Target {
    QString path;
    bool folder;
  };
  QList<Target> targets;
  for (const QString& key : keys) {
    QString k = key;
    while (k.endsWith(QLatin1Char('/'))) k.chop(1);
    if (k.isEmpty())
      return OPResult::fail(QStringLiteral("The bucket %1 itself cannot be deleted").arg(bucket_), {},
                            OPResultErrorCode::INVALID_INPUT);
    QString err;
    const QString real = resolve(k, &err);
    if (real.isEmpty()) return OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT);
    // A link inside the bucket is removed itself, not what it points to.
    const QString lexical = QDir::cleanPath(base + QLatin1Char('/') + k);
    const QFileInfo link(lexical);
    if (link.isSymLink()) {
      targets << Target{lexical, false};
      continue;
    }
    const QFileInfo fi(real);
    if (!fi.exists())
      return OPResult::fail(QStringLiteral("No such key: s3://%1/%2").arg(bucket_, key), {},
                            OPResultErrorCode::NOT_FOUND);
    if (fi.isDir() && !delete_sub_keys)
      return OPResult::fail(QStringLiteral("%1 is a folder: it is deleted only with everything under it").arg(key),
                            QStringLiteral("Ask for its sub-keys to be deleted too"), OPResultErrorCode::INVALID_INPUT);
    targets << Target{real, fi.isDir()};
  }
  for (const Target& t : targets) {
    const bool done = t.folder ? QDir(t.path).removeRecursively() : QFile::remove(t.path);
    if (!done)
      return OPResult::fail(
          QStringLiteral("Could not delete %1 in the bucket %2").arg(t.path.mid(base.size() + 1), bucket_));
  }
  return OPResult::ok(QStringLiteral("Deleted %1 keys").arg(targets.size()));
}

QString ObjectStore::writable_path(const QString& key, QString* err) {
  if (key.isEmpty() || key.endsWith(QLatin1Char('/'))) {
    if (err) *err = QStringLiteral("Invalid key %1: a file key names a file, not a folder").arg(shown(key));
    return {};
  }
  if (resolve(key, err).isEmpty()) return {};
  const QString parent_key = key.left(key.lastIndexOf(QLatin1Char('/')) + 1);
  if (!QDir().mkpath(resolve(parent_key, err))) {
    if (err && err->isEmpty()) *err = QStringLiteral("Could not create the bucket %1").arg(bucket_);
    return {};
  }
  // Resolved again: the folders now exist and any link among them is followed.
  const QString path = resolve(key, err);
  if (!path.isEmpty() && QFileInfo(path).isDir()) {
    if (err) *err = QStringLiteral("Cannot write %1: a folder of that name exists").arg(shown(key));
    return {};
  }
  return path;
}

OPResult ObjectStore::put_file(const QString& local_path, const QString& key) {
  QString err;
  const QString path = writable_path(key, &err);
  if (path.isEmpty()) return OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT);
  const QString part = path + PART_SUFFIX;
  QFile::remove(part);
  if (!QFile::copy(local_path, part))
    return OPResult::fail(QStringLiteral("Could not write s3://%1/%2").arg(bucket_, key), local_path);
  QFile::remove(path);
  if (!QFile::rename(part, path)) {
    QFile::remove(part);
    return OPResult::fail(QStringLiteral("Could not write s3://%1/%2").arg(bucket_, key));
  }
  return OPResult::ok(QStringLiteral("Wrote s3://%1/%2").arg(bucket_, key));
}

}  // namespace tavrixcore
