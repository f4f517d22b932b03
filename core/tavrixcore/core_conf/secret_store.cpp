/*
 * Keeps secrets encrypted inside ordinary text settings, under keys derived from one master key
 * file. Writing goes from a codec through protect(), which loads or creates the master key,
 * encrypts with AES-256-GCM and returns prefix plus Base64; reading takes the reverse path and
 * refuses to create a key. Both directions register the clear text with the log for redaction.
 * Values that cannot be read are noted by description, so callers can carry on and the user can be
 * told what to enter again. Text without the prefix counts as plain, and becomes protected when a
 * codec next writes it.
 */
#include "tavrixcore/core_conf/secret_store.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <sys/stat.h>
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
#include <functional>
#include <memory>

#include "tavrixcore/core_conf/conf_base.h"
#include "tavrixcore/core_conf/ini_document.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_fields.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// The key length serves as the master key file size, the size of each derived key and the AES-256
// key size, so changing it would make existing key files count as damaged.
constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
// Authenticated with each value but not stored in the blob. Encryption and decryption must pass
// the same bytes, or the tag check fails for values already saved.
const QByteArray kAad = QByteArrayLiteral("enc:v1");

// Derives one 32-byte key from the master with HKDF-SHA256. The label goes in as the info input,
// so different labels give unrelated keys from the same master; changing a label changes its key
// and makes earlier results unusable.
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

// Returns nonce, ciphertext and tag in one array. GCM adds no padding, so 5 bytes of text give 12
// + 5 + 16 = 33 bytes, which protect() turns into 44 Base64 characters.
QByteArray gcm_encrypt(const QByteArray& key, const QByteArray& plain) {
  // Drawn anew for each call, since GCM loses its protection when a nonce repeats under the same
  // key. It also makes equal secrets look different when stored.
  QByteArray nonce(kNonceLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceLen) != 1)
    throw Error(QStringLiteral("Could not get random bytes for a secret"));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray cipher(plain.size() + 16, '\0');
  int len = 0;
  int total = 0;
  auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
  // The cipher is chosen first without key or IV, because the IV length has to be set before the
  // IV itself is passed. The update with a null output feeds only the additional data.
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
  // The tag exists only after the final step, so it cannot be fetched earlier.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, tag.data()) == 1;
  if (!ok) throw Error(QStringLiteral("Could not protect a secret"));
  cipher.resize(total);
  return nonce + cipher + tag;
}

// Empty optional when the data does not authenticate.
std::optional<QByteArray> gcm_decrypt(const QByteArray& key, const QByteArray& blob) {
  // 28 bytes is the smallest valid blob: a nonce and a tag around empty text. The check also keeps
  // the slice length below from going negative.
  if (blob.size() < kNonceLen + kTagLen) return std::nullopt;
  const QByteArray nonce = blob.left(kNonceLen);
  const QByteArray tag = blob.right(kTagLen);
  // For the 33-byte blob of a 5-byte text this takes 5 bytes from offset 12, leaving the last 16
  // as the tag.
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
  // The expected tag must be set before the final step, which does the comparison.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag_copy.data()) == 1;
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
  // The decrypted bytes are already in the buffer here, but they are unverified until the final
  // step succeeds, so a failure returns none of them.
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

// Makes the key file private before its content is used. A file with mode 0644 has 044 left under
// the mask 077, so it is set to 0600 and a warning is logged; mode 0600 leaves 0 and passes
// silently.
void SecretStore::check_key_file_mode() {
  const QByteArray name = QFile::encodeName(key_path_);
  struct stat st {};
  // A failing stat is not reported here; the caller's open then gives the error for a file that
  // cannot be reached.
  if (::stat(name.constData(), &st) != 0 || (st.st_mode & 077) == 0) return;
  if (::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0)
    throw Error(QStringLiteral("The secret key %1 can be read by other users and could not be made private (%2); "
                               "it is not used. Make it private with: chmod 600 %1")
                    .arg(key_path_, QString::fromLocal8Bit(std::strerror(errno))));
  log_manager_glbl().get_logger().warning(
      QStringLiteral("The secret key %1 could be read by other users; it was made private (mode 0600)").arg(key_path_));
}

// Returns the 32 master bytes or throws. With create false a missing file is an error, because a
// fresh key could not open values made with the old one.
QByteArray SecretStore::load_or_create_master_key(bool create) {
  const QString dir = QFileInfo(key_path_).absolutePath();
  if (create && !CorePaths::make_private_dir(dir))
    throw Error(QStringLiteral("Could not create the key folder %1").arg(dir));
  // The second round serves the case where another process links its key between the existence
  // check and link(): the loop then reads that key instead of the one generated here.
  for (int attempt = 0; attempt < 2; ++attempt) {
    QFile in(key_path_);
    if (in.exists()) {
      check_key_file_mode();
      if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Could not read the secret key %1: %2").arg(key_path_, in.errorString()));
      const QByteArray key = in.readAll();
      // A damaged key is never replaced: that would make every stored secret unreadable for good.
      if (key.size() != kKeyLen)
        throw Error(QStringLiteral("The secret key %1 is damaged (wrong size); protected values cannot be read")
                        .arg(key_path_));
      return key;
    }
    if (!create) {
      // Remembered so that lost_key_message() can say the key was lost rather than replaced, even
      // if protect() creates a new key later.
      key_missing_seen_ = true;
      throw Error(
          QStringLiteral("The secret key %1 was lost: protected values made with it cannot be read").arg(key_path_));
    }
    QByteArray key(kKeyLen, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLen) != 1)
      throw Error(QStringLiteral("Could not get random bytes for the secret key"));
    // Written whole to a temporary file, then linked into place only when no key exists yet, so two
    // processes starting at once end up with the same key.
    QTemporaryFile tmp(dir + QStringLiteral("/secret.key.XXXXXX"));
    // The bytes are synced to disk before the key gets its final name, so that name does not
    // appear with unwritten content behind it. The temporary file lies in the key's own folder
    // because a hard link cannot cross file systems.
    if (!tmp.open() || tmp.write(key) != kKeyLen || !tmp.flush() || ::fsync(tmp.handle()) != 0)
      throw Error(QStringLiteral("Could not write the secret key in %1").arg(dir));
    // A hard link shares the inode, so the mode set here is also the mode of the final key file.
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray tmp_name = QFile::encodeName(tmp.fileName());
    const QByteArray final_name = QFile::encodeName(key_path_);
    // link() fails when the target exists, where a rename would replace it. On success the
    // temporary name is removed by QTemporaryFile and the key stays under its final name.
    if (::link(tmp_name.constData(), final_name.constData()) == 0) return key;
    if (errno != EEXIST)
      throw Error(QStringLiteral("Could not store the secret key %1: %2")
                      .arg(key_path_, QString::fromLocal8Bit(std::strerror(errno))));
    // Another process was first: use its key.
  }
  // Reached when both rounds find no key yet link() reports an existing name, as with a dangling
  // symbolic link at the key path.
  throw Error(QStringLiteral("Could not read the secret key %1").arg(key_path_));
}

// Loads the master once and keeps the derived keys for the life of the object, so a key file
// swapped later is not noticed. A failed load leaves enc_key_ empty, and the next call tries
// again.
void SecretStore::ensure_keys(bool create) {
  TimedLock lock(mutex_);
  if (!enc_key_.isEmpty()) return;
  QByteArray master = load_or_create_master_key(create);
  enc_key_ = hkdf(master, QByteArrayLiteral("tavrix secret store v1"));
  sign_key_ = hkdf(master, QByteArrayLiteral("tavrix worksheet signature v1"));
  // Only the derived keys are needed from here on, so this copy of the master is overwritten.
  master.fill('\0');
}

// Does not test for the prefix: text that is already protected would be wrapped a second time, so
// callers check is_protected() first.
QString SecretStore::protect(const QString& plain) {
  ensure_keys(true);
  log_manager_glbl().add_redaction(plain);
  const QByteArray blob = gcm_encrypt(enc_key_, plain.toUtf8());
  return PREFIX + QString::fromLatin1(blob.toBase64());
}

// Throws when the key cannot be loaded, the Base64 is malformed or the tag does not match. Text
// without the prefix comes back unchanged, needs no key and is not registered for redaction.
QString SecretStore::reveal(const QString& stored) {
  if (!is_protected(stored)) return stored;
  ensure_keys(false);
  const QByteArray b64 = stored.mid(PREFIX.size()).toLatin1();
  // Strict decoding turns a stray character into an error instead of skipping it.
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

namespace {
// Innermost open scope of this thread. The scopes form a chain through outer_, so each thread
// collects only the failures noted on it.
thread_local SecretStore::UnreadableScope* current_scope = nullptr;
}  // namespace

SecretStore::UnreadableScope::UnreadableScope() : outer_(current_scope) { current_scope = this; }
// Restores the enclosing scope, which works only if scopes end in reverse order on the thread that
// opened them.
SecretStore::UnreadableScope::~UnreadableScope() { current_scope = outer_; }

// For callers that must go on without the value: the failure is noted under the given description
// and an empty string stands in. The stored text itself is not touched.
QString SecretStore::reveal_or_empty(const QString& stored, const QString& what) {
  try {
    return reveal(stored);
  } catch (const Error&) {
    note_unreadable(what);
    return {};
  }
}

void SecretStore::note_unreadable(const QString& what) {
  // Each open scope gets the item, even one already in the store-wide list, so a scope reports its
  // own failures although the log mentions an item once.
  for (UnreadableScope* s = current_scope; s; s = s->outer_)
    if (!s->items_.contains(what)) s->items_.append(what);
  bool first = false;
  {
    TimedLock lock(notes_mutex_);
    if (unreadable_.contains(what)) return;
    first = unreadable_.isEmpty();
    unreadable_.append(what);
  }
  // Logged after the lock is released, because lost_key_message() takes notes_mutex_ itself
  // through unreadable_secrets().
  Logger& log = log_manager_glbl().get_logger();
  if (first) {
    log.warning(lost_key_message());
  } else {
    log.warning(QStringLiteral("Another stored secret must be entered again: %1").arg(what));
  }
}

QStringList SecretStore::unreadable_secrets() const {
  TimedLock lock(notes_mutex_);
  return unreadable_;
}

bool SecretStore::key_file_was_missing() const { return key_missing_seen_.load(); }

// Empty when nothing has been noted, which callers can read as "no problem". Otherwise the wording
// depends on whether a missing key file was ever seen.
QString SecretStore::lost_key_message() const {
  const QStringList items = unreadable_secrets();
  if (items.isEmpty()) return {};
  const QString list = items.join(QStringLiteral("; "));
  if (key_file_was_missing())
    return QStringLiteral(
               "The secret key %1 was lost, so stored secrets protected with it cannot be read. "
               "They are kept, but must be entered again: %2")
        .arg(key_path_, list);
  return QStringLiteral(
             "Stored secrets could not be read: the secret key %1 was replaced since they were saved, "
             "or they were changed. They must be entered again: %2")
      .arg(key_path_, list);
}

namespace {

// Label of a stored record for messages: its name, else another field that tells it apart.
QString record_label(const QJsonObject& o) {
  // The first non-empty string wins; a field that is absent or not a string reads as empty and is
  // passed over.
  for (const char* k : {"name", "email", "account_id", "host_url", "cloud_region_name"}) {
    const QString v = o.value(QLatin1String(k)).toString();
    if (!v.isEmpty()) return QStringLiteral("'%1'").arg(v);
  }
  return {};
}

// Calls found(field, stored) for every protected text in a JSON value, with the path of record labels.
void walk_protected(const QJsonValue& v, const QString& field, const QString& where,
                    const std::function<void(const QString&, const QString&, const QString&)>& found) {
  if (v.isString()) {
    const QString t = v.toString();
    if (SecretStore::is_protected(t)) {
      found(field, where, t);
    } else if (t.contains(SecretStore::PREFIX)) {
      // Option texts: "key=enc:v1:...;..."
      for (const QString& part : t.split(QLatin1Char(';'))) {
        // Only the first "=" separates key and value, so Base64 padding stays in the value: in
        // "password=enc:v1:AbC=" the split is at index 8. Base64 has no ";", so splitting the
        // options at it keeps protected values whole.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && SecretStore::is_protected(part.mid(eq + 1).trimmed()))
          found(field + QLatin1Char(' ') + part.left(eq).trimmed(), where, part.mid(eq + 1).trimmed());
      }
    }
  } else if (v.isArray()) {
    // Elements have no key of their own and are reported under the field name of the array.
    for (const QJsonValue& e : v.toArray()) walk_protected(e, field, where, found);
  } else if (v.isObject()) {
    const QJsonObject o = v.toObject();
    const QString label = record_label(o);
    // An object without a label takes that of its parent, so a password nested in a record named
    // "a" is still reported as belonging to 'a'.
    const QString inner = label.isEmpty() ? where : label;
    for (auto it = o.begin(); it != o.end(); ++it) walk_protected(it.value(), it.key(), inner, found);
  }
}

}  // namespace

// Tries to decrypt each protected value it finds in core.conf and the connection files, only to
// learn which ones fail; the clear texts are dropped. Files that cannot be opened are skipped. The
// returned message also covers failures noted before this call.
QString SecretStore::check_stored_secrets() {
  const auto try_one = [this](const QString& stored, const QString& what) {
    try {
      reveal(stored);
    } catch (const Error&) {
      note_unreadable(what);
    }
  };
  const QDir home(CorePaths::config_home());
  QFile conf(home.filePath(QStringLiteral("core.conf")));
  if (conf.open(QIODevice::ReadOnly)) {
    const IniDocument doc = IniDocument::parse(QString::fromUtf8(conf.readAll()));
    for (const QString& section : doc.sections()) {
      for (const QString& key : doc.keys(section)) {
        const QString raw = doc.value(section, key).value_or(QString());
        if (SecretStore::is_protected(raw)) {
          try_one(raw, QStringLiteral("%1 (section [%2] of core.conf)").arg(key, section));
        } else if (raw.contains(PREFIX)) {
          // The prefix sits inside the value, so it may be a JSON list or object of records. Text
          // that is not JSON parses to an empty object and yields nothing to check.
          const QJsonDocument json = QJsonDocument::fromJson(raw.toUtf8());
          walk_protected(json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object()), key, {},
                         [&](const QString& field, const QString& where, const QString& stored) {
                           try_one(stored,
                                   QStringLiteral("%1 of %2 (%3 in section [%4] of core.conf)")
                                       .arg(field, where.isEmpty() ? QStringLiteral("a record") : where, key, section));
                         });
        }
      }
    }
  }
  const QDir conns(home.filePath(QStringLiteral("connections")));
  for (const QString& file : conns.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    QFile f(conns.filePath(file));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QJsonArray entries =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("connections")).toArray();
    for (const QJsonValue& e : entries) {
      const QString name = e.toObject().value(QStringLiteral("name")).toString();
      // The name stands beside conn_conf rather than in it, so it is taken from the entry and the
      // label found by the walk is ignored.
      walk_protected(e.toObject().value(QStringLiteral("conn_conf")), QString(), QString(),
                     [&](const QString& field, const QString&, const QString& stored) {
                       try_one(stored, QStringLiteral("%1 of connection '%2'").arg(field, name));
                     });
    }
  }
  return lost_key_message();
}

// Creates the master key when there is none, so it suits making signatures.
QByteArray SecretStore::signing_key() {
  ensure_keys(true);
  return sign_key_;
}

// For use where a new key would be pointless: a missing, damaged or unreadable key file gives an
// empty optional instead of an exception, and no file is created.
std::optional<QByteArray> SecretStore::existing_signing_key() {
  try {
    ensure_keys(false);
  } catch (const Error&) {
    return std::nullopt;
  }
  return sign_key_;
}

SecretStore& secret_store_glbl() {
  static SecretStore store;
  return store;
}

// Empty text means no value. Protected text is revealed, and a failure there reaches the caller as
// an exception; other text is percent-unescaped and registered for redaction.
std::optional<QString> SecretTextCodec::from_text(const QString& t) {
  if (t.isEmpty()) return std::nullopt;
  if (SecretStore::is_protected(t)) return secret_store_glbl().reveal(t);
  const QString plain = conf_text::unescape_percent(t);
  log_manager_glbl().add_redaction(plain);
  return plain;
}

// An empty string is stored like an absent value, so it reads back as an empty optional.
QString SecretTextCodec::to_text(const std::optional<QString>& v) {
  if (!v || v->isEmpty()) return {};
  return secret_store_glbl().protect(*v);
}

bool SecretJsonListCodec::is_secret_field(const QString& name) { return secret_fields::is_secret_field(name); }

namespace {
// A text field as stored: secret fields protected (once), secret-looking options inside option text protected.
QString protect_text_field(const QString& key, const QString& text) {
  // The prefix test makes saving repeatable: a record loaded with its values still protected is
  // written back as it was.
  if (SecretJsonListCodec::is_secret_field(key) && !text.isEmpty() && !SecretStore::is_protected(text))
    return secret_store_glbl().protect(text);
  if (SecretOptionsText::is_options_field(key)) return SecretOptionsText::protect(text);
  return text;
}
}  // namespace

// Works on a copy and goes down into nested maps, so the caller's record keeps its clear values.
QVariantMap SecretJsonListCodec::protect_fields(const QVariantMap& record) {
  QVariantMap out = record;
  for (auto it = out.begin(); it != out.end(); ++it) {
    if (it.value().typeId() == QMetaType::QVariantMap) {
      it.value() = protect_fields(it.value().toMap());
    } else if (it.value().typeId() == QMetaType::QString) {
      it.value() = protect_text_field(it.key(), it.value().toString());
    }
  }
  return out;
}

QJsonObject SecretJsonListCodec::protect_fields(const QJsonObject& record) {
  QJsonObject out = record;
  for (auto it = out.begin(); it != out.end(); ++it) {
    const QJsonValue v = it.value();
    if (v.isObject()) {
      it.value() = protect_fields(v.toObject());
    } else if (v.isString()) {
      it.value() = protect_text_field(it.key(), v.toString());
    }
  }
  return out;
}

bool SecretOptionsText::is_options_field(const QString& name) { return name == QLatin1String("extra_options"); }

// Protects the values of secret-looking keys and leaves the other options as they are:
// "user=bob;password=abc" becomes "user=bob;password=enc:v1:...". Running it again changes
// nothing, since protected values are skipped.
QString SecretOptionsText::protect(const QString& text) {
  if (text.isEmpty()) return text;
  QStringList parts = text.split(QLatin1Char(';'));
  for (QString& part : parts) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    // A part without "=", or with nothing before it, has no key to judge.
    if (eq <= 0 || !secret_fields::is_secret_key(part.left(eq))) continue;
    const QString value = part.mid(eq + 1).trimmed();
    if (value.isEmpty() || SecretStore::is_protected(value)) continue;
    part = part.left(eq + 1) + secret_store_glbl().protect(value);
  }
  return parts.join(QLatin1Char(';'));
}

// Reverse of protect(), except that an unreadable value becomes "key=" and is noted, so one lost
// secret does not cost the remaining options.
QString SecretOptionsText::reveal(const QString& text, const QString& what) {
  if (!text.contains(SecretStore::PREFIX)) return text;
  QStringList parts = text.split(QLatin1Char(';'));
  for (QString& part : parts) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString value = part.mid(eq + 1).trimmed();
    if (!SecretStore::is_protected(value)) continue;
    part = part.left(eq + 1) +
           secret_store_glbl().reveal_or_empty(value, QStringLiteral("%1 in %2").arg(part.left(eq).trimmed(), what));
  }
  return parts.join(QLatin1Char(';'));
}

// Blank text is an empty list, but one element that is not an object rejects the whole text.
// Protected values stay protected in the returned maps; revealing them is left to the caller.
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

// Each record passes through protect_fields() before it becomes JSON, so clear values of secret
// text fields are encrypted on the way out.
QString SecretJsonListCodec::to_text(const QList<QVariantMap>& v) {
  QJsonArray arr;
  for (const QVariantMap& m : v) arr.append(QJsonObject::fromVariantMap(protect_fields(m)));
  return QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

}  // namespace tavrixcore
