#include "tavrixcore/core_conf/conf_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <limits>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_fields.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore {

namespace conf_text {

QString unescape_percent(const QString& text) {
  if (!text.contains(QLatin1Char('%'))) return text;
  QString out = text;
  out.replace(QStringLiteral("%%"), QStringLiteral("%"));
  return out;
}

bool to_bool(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes") || t == QLatin1String("on"))
    return true;
  if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("off"))
    return false;
  throw InvalidInputError(QStringLiteral("Not a boolean: '%1'").arg(text));
}

qint64 to_int64(const QString& text) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok, 10);
  if (!ok) throw InvalidInputError(QStringLiteral("Not an integer: '%1'").arg(text));
  return v;
}

double to_double(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok) throw InvalidInputError(QStringLiteral("Not a number: '%1'").arg(text));
  return v;
}

QString from_bool(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

QString from_double(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

}  // namespace conf_text

int ConfCodec<int>::from_text(const QString& t) {
  const qint64 v = conf_text::to_int64(t);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw InvalidInputError(QStringLiteral("Integer out of range: '%1'").arg(t));
  return static_cast<int>(v);
}

QStringList ConfCodec<QStringList>::from_text(const QString& t) {
  if (t.trimmed().isEmpty()) return {};
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray())
    throw InvalidInputError(QStringLiteral("Not a JSON list of texts"));
  QStringList out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isString()) throw InvalidInputError(QStringLiteral("Not a JSON list of texts"));
    out.append(v.toString());
  }
  return out;
}

QString ConfCodec<QStringList>::to_text(const QStringList& v) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(v)).toJson(QJsonDocument::Compact));
}

void conf_warn_unreadable(const QString& file_name, const QString& section, const QString& key) {
  // The value itself is never logged: it may be a secret.
  log_manager_glbl().get_logger().warning(
      QStringLiteral("Setting '%1' in section '%2' of %3 has an unreadable value; the default is used")
          .arg(key, section, file_name));
}

ConfBase::ConfBase() = default;
ConfBase::~ConfBase() = default;

QString ConfBase::conf_dir() const { return CorePaths::config_home(); }

QString ConfBase::conf_file_path() const { return QDir(conf_dir()).filePath(get_conf_file_name()); }

void ConfBase::ensure_loaded() const {
  if (loaded_) return;
  loaded_ = true;
  read_only_ = false;
  problems_.clear();
  doc_ = IniDocument();
  const QString path = conf_file_path();
  if (!QFileInfo::exists(path)) {
    const QString default_dir = get_default_config_dir();
    const QString default_copy = default_dir.isEmpty() ? QString() : QDir(default_dir).filePath(get_conf_file_name());
    if (default_copy.isEmpty() || !QFileInfo(default_copy).isFile()) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::copy(default_copy, path)) {
      problems_.append(QStringLiteral("Could not copy the default settings %1 to %2").arg(default_copy, path));
      log_manager_glbl().get_logger().warning(problems_.last());
      // Still read the default copy, so its values hold for this run.
      QFile in(default_copy);
      if (in.open(QIODevice::ReadOnly)) doc_ = IniDocument::parse(QString::fromUtf8(in.readAll()));
      return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    // Never overwrite a file we could not read: saving would lose the user's settings.
    read_only_ = true;
    problems_.append(QStringLiteral("Could not read the settings file %1: %2").arg(path, in.errorString()));
    log_manager_glbl().get_logger().error(problems_.last());
    return;
  }
  const QByteArray bytes = in.readAll();
  auto decoder = QStringDecoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    read_only_ = true;
    problems_.append(QStringLiteral("The settings file %1 is not UTF-8 text; it is left untouched").arg(path));
    log_manager_glbl().get_logger().error(problems_.last());
    return;
  }
  doc_ = IniDocument::parse(text);
  for (const QString& e : doc_.parse_errors()) problems_.append(QStringLiteral("%1: %2").arg(path, e));
  if (!doc_.parse_errors().isEmpty())
    log_manager_glbl().get_logger().warning(
        QStringLiteral("The settings file %1 has lines that were kept but not read: %2")
            .arg(path, doc_.parse_errors().join(QStringLiteral("; "))));
}

IniDocument& ConfBase::config() {
  TimedLock lock(mutex_);
  ensure_loaded();
  return doc_;
}

IniDocument ConfBase::config_copy() const {
  TimedLock lock(mutex_);
  ensure_loaded();
  return doc_;
}

std::optional<QString> ConfBase::raw_value(const QString& section, const QString& key) const {
  TimedLock lock(mutex_);
  ensure_loaded();
  return doc_.value(section, key);
}

QStringList ConfBase::load_problems() const {
  TimedLock lock(mutex_);
  ensure_loaded();
  return problems_;
}

void ConfBase::reload() {
  TimedLock lock(mutex_);
  loaded_ = false;
}

void ConfBase::write_locked(const IniDocument& doc) const {
  const QString path = conf_file_path();
  if (read_only_)
    throw Error(QStringLiteral("The settings file %1 could not be read, so it is not overwritten").arg(path));
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    throw Error(QStringLiteral("Could not create the folder of %1").arg(path));
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly))
    throw Error(QStringLiteral("Could not save the settings file %1: %2").arg(path, out.errorString()));
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray bytes = doc.to_text().toUtf8();
  if (out.write(bytes) != bytes.size()) {
    const QString why = out.errorString();
    out.cancelWriting();
    throw Error(QStringLiteral("Could not save the settings file %1: %2").arg(path, why));
  }
  if (!out.commit())
    throw Error(QStringLiteral("Could not save the settings file %1: %2").arg(path, out.errorString()));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

IniDocument ConfBase::protect_secrets(IniDocument doc) {
  // Secrets stored in clear by earlier versions are protected the first time the file is written again.
  for (const QString& section : doc.sections()) {
    for (const QString& key : doc.keys(section)) {
      const QString raw = doc.value(section, key).value_or(QString());
      if (raw.isEmpty()) continue;
      try {
        if (secret_fields::is_secret_field(key)) {
          if (!SecretStore::is_protected(raw))
            doc.set(section, key, secret_store_glbl().protect(conf_text::unescape_percent(raw)));
        } else if (raw.startsWith(QLatin1Char('['))) {
          const QJsonDocument json = QJsonDocument::fromJson(raw.toUtf8());
          if (!json.isArray()) continue;
          QJsonArray out;
          for (const QJsonValue& v : json.array())
            out.append(v.isObject() ? QJsonValue(SecretJsonListCodec::protect_fields(v.toObject())) : v);
          if (out != json.array())
            doc.set(section, key, QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact)));
        }
      } catch (const Error& e) {
        log_manager_glbl().get_logger().warning(
            QStringLiteral("Setting '%1' in section '%2' is kept as stored: %3").arg(key, section, e.message()));
      }
    }
  }
  return doc;
}

void ConfBase::_save() {
  TimedLock lock(mutex_);
  ensure_loaded();
  IniDocument next = protect_secrets(doc_);
  write_locked(next);
  doc_ = std::move(next);
}

void ConfBase::_save_value(const QString& section, const QString& key, const QString& text) {
  {
    TimedLock lock(mutex_);
    ensure_loaded();
    IniDocument next = doc_;
    next.set(section, key, text);
    next = protect_secrets(std::move(next));
    write_locked(next);
    doc_ = std::move(next);
  }
  _on_value_saved(section, key);
}

bool ConfBase::_remove_value(const QString& section, const QString& key) {
  {
    TimedLock lock(mutex_);
    ensure_loaded();
    if (!doc_.has_key(section, key)) return false;
    IniDocument next = doc_;
    next.remove_key(section, key);
    next = protect_secrets(std::move(next));
    write_locked(next);
    doc_ = std::move(next);
  }
  _on_value_saved(section, key);
  return true;
}

}  // namespace tavrixcore
