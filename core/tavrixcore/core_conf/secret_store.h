#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "tavrixcore/util/timed_mutex.h"

namespace tavrixcore {

// Protected storage of secrets: "enc:v1:" + Base64(nonce | AES-256-GCM ciphertext | tag). The key is
// derived (HKDF-SHA256) from a 32-byte master key kept in CONFIG_HOME/keys/secret.key (0600), created on
// first use; a second derived key signs worksheet files, so a signature never exposes the encryption key.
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

  // Internal: the worksheet-signing key (32 bytes).
  QByteArray signing_key();
  QString key_path() const { return key_path_; }

 private:
  void ensure_keys();
  QByteArray load_or_create_master_key();

  QString key_path_;
  TimedMutex mutex_{QStringLiteral("secret store")};
  QByteArray enc_key_;
  QByteArray sign_key_;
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
  static bool is_secret_field(const QString& name);
  // Protects every secret field not yet protected, in nested records too.
  static QVariantMap protect_fields(const QVariantMap& record);
};

}  // namespace tavrixcore
