#include "tavrixcore/core_conf/secret_store.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <memory>

#include "tavrixcore/core_conf/conf_base.h"
#include "tavrixcore/core_conf/core_paths.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
const QByteArray kAad = QByteArrayLiteral("enc:v1");

QByteArray hkdf(const QByteArray& master, const QByteArray& label) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                  EVP_PKEY_CTX_free);
  QByteArray out(kKeyLen, '\0');
  size_t out_len = out.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char*>(master.constData()),
                                 master.size()) <= 0 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(label.constData()), label.size()) <=
          0 ||
      EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &out_len) <= 0 ||
      out_len != static_cast<size_t>(kKeyLen))
    throw Error(QStringLiteral("Could not derive the secret store keys"));
  return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray gcm_encrypt(const QByteArray& key, const QByteArray& plain) {
  QByteArray nonce(kNonceLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceLen) != 1)
    throw Error(QStringLiteral("Could not get random bytes for a secret"));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray cipher(plain.size() + 16, '\0');
  int len = 0;
  int total = 0;
  auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.constData()),
                              kAad.size()) == 1;
  ok = ok && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                               reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) == 1;
  total += len;
  QByteArray tag(kTagLen, '\0');
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, tag.data()) == 1;
  if (!ok) throw Error(QStringLiteral("Could not protect a secret"));
  cipher.resize(total);
  return nonce + cipher + tag;
}

// Empty optional when the data does not authenticate.
std::optional<QByteArray> gcm_decrypt(const QByteArray& key, const QByteArray& blob) {
  if (blob.size() < kNonceLen + kTagLen) return std::nullopt;
  const QByteArray nonce = blob.left(kNonceLen);
  const QByteArray tag = blob.right(kTagLen);
  const QByteArray cipher = blob.mid(kNonceLen, blob.size() - kNonceLen - kTagLen);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray plain(cipher.size() + 16, '\0');
  int len = 0;
  int total = 0;
  auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad.constData()),
                              kAad.size()) == 1;
  ok = ok && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                               reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size()) == 1;
  total = len;
  QByteArray tag_copy = tag;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag_copy.data()) == 1;
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
  if (!ok) return std::nullopt;
  total += len;
  plain.resize(total);
  return plain;
}

}  // namespace

SecretStore::SecretStore(const QString& key_path)
    : key_path_(key_path.isEmpty() ? QDir(CorePaths::config_home()).filePath(QStringLiteral("keys/secret.key"))
                                   : key_path) {}

bool SecretStore::is_protected(const QString& text) { return text.startsWith(PREFIX); }

QByteArray SecretStore::load_or_create_master_key() {
  const QString dir = QFileInfo(key_path_).absolutePath();
  if (!CorePaths::make_private_dir(dir)) throw Error(QStringLiteral("Could not create the key folder %1").arg(dir));
  for (int attempt = 0; attempt < 2; ++attempt) {
    QFile in(key_path_);
    if (in.exists()) {
      if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Could not read the secret key %1: %2").arg(key_path_, in.errorString()));
      const QByteArray key = in.readAll();
      // A damaged key is never replaced: that would make every stored secret unreadable for good.
      if (key.size() != kKeyLen)
        throw Error(QStringLiteral("The secret key %1 is damaged (wrong size); protected values cannot be read")
                        .arg(key_path_));
      return key;
    }
    QByteArray key(kKeyLen, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLen) != 1)
      throw Error(QStringLiteral("Could not get random bytes for the secret key"));
    // Written whole to a temporary file, then linked into place only when no key exists yet, so two
    // processes starting at once end up with the same key.
    QTemporaryFile tmp(dir + QStringLiteral("/secret.key.XXXXXX"));
    if (!tmp.open() || tmp.write(key) != kKeyLen || !tmp.flush() || ::fsync(tmp.handle()) != 0)
      throw Error(QStringLiteral("Could not write the secret key in %1").arg(dir));
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray tmp_name = QFile::encodeName(tmp.fileName());
    const QByteArray final_name = QFile::encodeName(key_path_);
    if (::link(tmp_name.constData(), final_name.constData()) == 0) return key;
    if (errno != EEXIST)
      throw Error(QStringLiteral("Could not store the secret key %1: %2")
                      .arg(key_path_, QString::fromLocal8Bit(std::strerror(errno))));
    // Another process was first: use its key.
  }
  throw Error(QStringLiteral("Could not read the secret key %1").arg(key_path_));
}

void SecretStore::ensure_keys() {
  TimedLock lock(mutex_);
  if (!enc_key_.isEmpty()) return;
  QByteArray master = load_or_create_master_key();
  enc_key_ = hkdf(master, QByteArrayLiteral("tavrix secret store v1"));
  sign_key_ = hkdf(master, QByteArrayLiteral("tavrix worksheet signature v1"));
  master.fill('\0');
}

QString SecretStore::protect(const QString& plain) {
  ensure_keys();
  log_manager_glbl().add_redaction(plain);
  const QByteArray blob = gcm_encrypt(enc_key_, plain.toUtf8());
  return PREFIX + QString::fromLatin1(blob.toBase64());
}

QString SecretStore::reveal(const QString& stored) {
  if (!is_protected(stored)) return stored;
  ensure_keys();
  const QByteArray b64 = stored.mid(PREFIX.size()).toLatin1();
  const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
  std::optional<QByteArray> plain;
  if (decoded) plain = gcm_decrypt(enc_key_, *decoded);
  if (!plain)
    throw Error(
        QStringLiteral("A protected value could not be read: it was changed, or it was protected with another key"));
  const QString text = QString::fromUtf8(*plain);
  log_manager_glbl().add_redaction(text);
  return text;
}

QByteArray SecretStore::signing_key() {
  ensure_keys();
  return sign_key_;
}

SecretStore& secret_store_glbl() {
  static SecretStore store;
  return store;
}

std::optional<QString> SecretTextCodec::from_text(const QString& t) {
  if (t.isEmpty()) return std::nullopt;
  if (SecretStore::is_protected(t)) return secret_store_glbl().reveal(t);
  const QString plain = conf_text::unescape_percent(t);
  log_manager_glbl().add_redaction(plain);
  return plain;
}

QString SecretTextCodec::to_text(const std::optional<QString>& v) {
  if (!v || v->isEmpty()) return {};
  return secret_store_glbl().protect(*v);
}

bool SecretJsonListCodec::is_secret_field(const QString& name) {
  static const QStringList fields = {QStringLiteral("secret_key"),   QStringLiteral("aws_secret_access_key"),
                                     QStringLiteral("password"),     QStringLiteral("refresh_token"),
                                     QStringLiteral("access_token"), QStringLiteral("session_token"),
                                     QStringLiteral("token")};
  return fields.contains(name.toLower());
}

QVariantMap SecretJsonListCodec::protect_fields(const QVariantMap& record) {
  QVariantMap out = record;
  for (auto it = out.begin(); it != out.end(); ++it) {
    if (it.value().typeId() == QMetaType::QVariantMap) {
      it.value() = protect_fields(it.value().toMap());
    } else if (is_secret_field(it.key()) && it.value().typeId() == QMetaType::QString) {
      const QString text = it.value().toString();
      if (!text.isEmpty() && !SecretStore::is_protected(text)) it.value() = secret_store_glbl().protect(text);
    }
  }
  return out;
}

QList<QVariantMap> SecretJsonListCodec::from_text(const QString& t) {
  if (t.trimmed().isEmpty()) return {};
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray())
    throw InvalidInputError(QStringLiteral("Not a JSON list of records"));
  QList<QVariantMap> out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) throw InvalidInputError(QStringLiteral("Not a JSON list of records"));
    out.append(v.toObject().toVariantMap());
  }
  return out;
}

QString SecretJsonListCodec::to_text(const QList<QVariantMap>& v) {
  QJsonArray arr;
  for (const QVariantMap& m : v) arr.append(QJsonObject::fromVariantMap(protect_fields(m)));
  return QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

}  // namespace tavrixcore
