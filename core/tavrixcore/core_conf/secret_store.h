#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <optional>

#include "tavrixcore/util/timed_mutex.h"

namespace tavrixcore {

// Protected storage of secrets: "enc:v1:" + Base64(nonce | AES-256-GCM ciphertext | tag). The key is
// derived (HKDF-SHA256) from a 32-byte master key kept in CONFIG_HOME/keys/secret.key (0600), created on
// the first protect; a second derived key signs worksheet files, so a signature never exposes the
// encryption key. A key file that others can read is tightened to 0600 (or refused when that fails).
// When the key file is lost, protected values are kept as they are stored; readers that use
// reveal_or_empty get an empty value, and the lost key is said once in the log with the list of stored
// secrets that must be entered again.
class SecretStore {
 public:
  static inline const QString PREFIX = QStringLiteral("enc:v1:");

  // An empty path means CONFIG_HOME/keys/secret.key.
  explicit SecretStore(const QString& key_path = {});
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Throws Error when the key cannot be had or encryption fails. Registers the plain text for redaction.
  QString protect(const QString& plain);
  // A text without the prefix is returned unchanged (values stored in clear earlier). Throws Error for a
  // protected text that was changed, cut, or made with another key. Registers the result for redaction.
  QString reveal(const QString& stored);
  static bool is_protected(const QString& text);
  // Like reveal, but a value that cannot be read gives "" and is noted as a stored secret that must be
  // entered again ("what" names it, e.g. "the password of connection 'Sales'").
  QString reveal_or_empty(const QString& stored, const QString& what);
  // Notes a stored secret that cannot be read; the first note logs the lost-key message.
  void note_unreadable(const QString& what);
  // Stored secrets noted as unreadable in this process.
  QStringList unreadable_secrets() const;
  // "" when nothing was noted; else says that the key was lost (or replaced) and lists the secrets.
  QString lost_key_message() const;
  // Reads the settings and the connection stores of CONFIG_HOME and notes every protected value that
  // cannot be read. Never creates a key. Returns lost_key_message().
  QString check_stored_secrets();
  // True when a protected value was asked for while the key file was missing.
  bool key_file_was_missing() const;

  // Collects, on this thread and while alive, the secrets noted as unreadable (e.g. while one file is read).
  class UnreadableScope {
   public:
    UnreadableScope();
    ~UnreadableScope();
    UnreadableScope(const UnreadableScope&) = delete;
    UnreadableScope& operator=(const UnreadableScope&) = delete;
    const QStringList& items() const { return items_; }

   private:
    friend class SecretStore;
    QStringList items_;
    UnreadableScope* outer_;
  };

  // Internal: the worksheet-signing key (32 bytes).
  QByteArray signing_key();
  QString key_path() const { return key_path_; }

 private:
  // create = false: throws Error when the key file is missing (reads never create a key).
  void ensure_keys(bool create);
  QByteArray load_or_create_master_key(bool create);
  // Tightens a key file that group or others can read, or throws Error saying how to fix it.
  void check_key_file_mode();

  QString key_path_;
  TimedMutex mutex_{QStringLiteral("secret store")};
  QByteArray enc_key_;
  QByteArray sign_key_;
  std::atomic<bool> key_missing_seen_{false};
  mutable TimedMutex notes_mutex_{QStringLiteral("secret store notes")};
  QStringList unreadable_;
};

SecretStore& secret_store_glbl();

// Settings codec for a secret text: stored protected, read back in clear (a clear value stored earlier
// is still read, with the "%%" rule); an empty text reads as none.
struct SecretTextCodec {
  static std::optional<QString> from_text(const QString& t);
  static QString to_text(const std::optional<QString>& v);
};

// Settings codec for a JSON list of records whose secret fields (see is_secret_field) are stored
// protected. Reads give the records with those fields still in protected form; reveal them when needed.
struct SecretJsonListCodec {
  static QList<QVariantMap> from_text(const QString& t);
  static QString to_text(const QList<QVariantMap>& v);
  // secret_fields::is_secret_field.
  static bool is_secret_field(const QString& name);
  // Protects every secret field not yet protected (and secret options in option texts), in nested records too.
  static QVariantMap protect_fields(const QVariantMap& record);
  static QJsonObject protect_fields(const QJsonObject& record);
};

// "key=value;key=value" texts (a connection's extra options): the values of secret-looking keys
// (secret_fields::is_secret_key) are stored protected, the rest as typed.
struct SecretOptionsText {
  // Fields that hold such texts.
  static bool is_options_field(const QString& name);
  static QString protect(const QString& text);
  // Protected values are revealed; one that cannot be read becomes "" and is noted with "what".
  static QString reveal(const QString& text, const QString& what);
};

}  // namespace tavrixcore
