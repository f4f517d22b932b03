#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

#include "tavrixcore/core_conf/ini_document.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

// Text form of a settings value. from_text throws InvalidInputError for text it cannot convert.
// Text types read "%%" as "%" (the settings files' escape rule); text is written as given.
template <class T>
struct ConfCodec;

namespace conf_text {
QString unescape_percent(const QString& text);
bool to_bool(const QString& text);      // True/False, 1/0, yes/no, on/off, any case
qint64 to_int64(const QString& text);   // decimal integer
double to_double(const QString& text);  // decimal number
QString from_bool(bool v);              // "True"/"False"
QString from_double(double v);
}  // namespace conf_text

template <>
struct ConfCodec<bool> {
  static bool from_text(const QString& t) { return conf_text::to_bool(t); }
  static QString to_text(bool v) { return conf_text::from_bool(v); }
};
template <>
struct ConfCodec<int> {
  static int from_text(const QString& t);
  static QString to_text(int v) { return QString::number(v); }
};
template <>
struct ConfCodec<qint64> {
  static qint64 from_text(const QString& t) { return conf_text::to_int64(t); }
  static QString to_text(qint64 v) { return QString::number(v); }
};
template <>
struct ConfCodec<double> {
  static double from_text(const QString& t) { return conf_text::to_double(t); }
  static QString to_text(double v) { return conf_text::from_double(v); }
};
template <>
struct ConfCodec<QString> {
  static QString from_text(const QString& t) { return conf_text::unescape_percent(t); }
  static QString to_text(const QString& v) { return v; }
};
// An empty stored text reads as none.
template <>
struct ConfCodec<std::optional<QString>> {
  static std::optional<QString> from_text(const QString& t) {
    if (t.isEmpty()) return std::nullopt;
    return conf_text::unescape_percent(t);
  }
  static QString to_text(const std::optional<QString>& v) { return v.value_or(QString()); }
};
// Stored as a JSON array of texts (no "%%" rule: JSON is stored verbatim).
template <>
struct ConfCodec<QStringList> {
  static QStringList from_text(const QString& t);
  static QString to_text(const QStringList& v);
};

// Base of settings files kept in INI form in the configuration folder. Nothing is read in the
// constructor; the first access loads the file. Every access holds the object's TimedMutex.
class ConfBase {
 public:
  virtual ~ConfBase();
  ConfBase(const ConfBase&) = delete;
  ConfBase& operator=(const ConfBase&) = delete;

  virtual QString get_conf_file_name() const = 0;
  virtual QString get_default_config_dir() const = 0;

  // The parsed document. Callers that change it call _save() afterwards. Not for use across threads:
  // prefer config_copy(), _get and _save_value there.
  IniDocument& config();
  IniDocument config_copy() const;

  // Converted value; throws ConfigError for a missing section/key or text that does not convert.
  template <class T>
  T _get(const QString& section, const QString& key) const {
    const std::optional<QString> raw = raw_value(section, key);
    if (!raw) throw ConfigError(QStringLiteral("No setting '%1' in section '%2'").arg(key, section));
    try {
      return ConfCodec<T>::from_text(*raw);
    } catch (const InvalidInputError&) {
      throw ConfigError(QStringLiteral("Setting '%1' in section '%2' has an unreadable value").arg(key, section));
    }
  }

  // Raw stored text (no "%%" rule), none when missing.
  std::optional<QString> raw_value(const QString& section, const QString& key) const;

  // Write the whole document atomically (mode 0600). Throws Error when the file cannot be written;
  // the file on disk then stays as it was.
  void _save();
  // Set one value and save at once; on a failed save the value in memory is left unchanged too.
  void _save_value(const QString& section, const QString& key, const QString& text);
  // Remove one value and save at once; false when it was not there.
  bool _remove_value(const QString& section, const QString& key);

  // The working copy: CONFIG_HOME/<get_conf_file_name()>.
  QString conf_file_path() const;
  // Forget the loaded document; the next access reads the file again.
  void reload();
  // Problems met while loading (malformed lines, an unreadable file); empty when none.
  QStringList load_problems() const;

 protected:
  ConfBase();
  // Called after a value was saved (outside the lock), so subclasses can react to a change.
  virtual void _on_value_saved(const QString& section, const QString& key) {}
  // Folder of the working copy; CONFIG_HOME unless a subclass says otherwise.
  virtual QString conf_dir() const;
  TimedMutex& conf_mutex() const { return mutex_; }

 private:
  void ensure_loaded() const;
  void write_locked(const IniDocument& doc) const;
  // The document with every clear secret (secret_fields) protected, also inside JSON lists of records.
  static IniDocument protect_secrets(IniDocument doc);

  mutable TimedMutex mutex_{QStringLiteral("settings")};
  mutable bool loaded_ = false;
  mutable bool read_only_ = false;  // the file exists but could not be read: never overwrite it
  mutable IniDocument doc_;
  mutable QStringList problems_;
};

// A typed setting of a ConfBase: reads fall back to the default when the key is missing or its text
// does not convert; assigning stores and saves at once.
template <class T, class Codec = ConfCodec<T>>
class ConfValue {
 public:
  ConfValue(ConfBase* owner, QString section, QString key, T default_value)
      : owner_(owner), section_(std::move(section)), key_(std::move(key)), default_(std::move(default_value)) {}
  ConfValue(const ConfValue&) = delete;
  ConfValue& operator=(const ConfValue&) = delete;

  T get() const {
    const std::optional<QString> raw = owner_->raw_value(section_, key_);
    if (!raw) return default_;
    try {
      return Codec::from_text(*raw);
    } catch (const std::exception&) {
      warn_unreadable();
      return default_;
    }
  }
  operator T() const { return get(); }  // NOLINT: reads like the attribute it stands for
  T operator()() const { return get(); }

  void set(const T& v) { owner_->_save_value(section_, key_, Codec::to_text(v)); }
  ConfValue& operator=(const T& v) {
    set(v);
    return *this;
  }
  // Remove the stored value so that reads give the default again.
  void reset() { owner_->_remove_value(section_, key_); }
  bool is_set() const { return owner_->raw_value(section_, key_).has_value(); }

  const T& default_value() const { return default_; }
  const QString& section() const { return section_; }
  const QString& key() const { return key_; }

 private:
  void warn_unreadable() const;

  ConfBase* owner_;
  QString section_;
  QString key_;
  T default_;
  mutable std::atomic<bool> warned_{false};
};

void conf_warn_unreadable(const QString& file_name, const QString& section, const QString& key);

template <class T, class Codec>
void ConfValue<T, Codec>::warn_unreadable() const {
  if (!warned_.exchange(true)) conf_warn_unreadable(owner_->get_conf_file_name(), section_, key_);
}

}  // namespace tavrixcore
