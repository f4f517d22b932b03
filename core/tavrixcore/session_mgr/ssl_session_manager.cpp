/*
 * Makes four self-signed certificates, each with its own fresh key, and hands them out as PEM
 * texts together with the first one's private key. The set is built on the first call and kept in
 * a static cache behind a mutex, so all callers in the process get the same texts.
 */
#include "tavrixcore/session_mgr/ssl_session_manager.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <memory>
#include <mutex>
#include <optional>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

struct Made {
  QString cert_pem, key_pem;
};

QString bio_text(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The memory belongs to the BIO and has no closing NUL, so the text is copied by length before
  // the BIO is freed.
  return QString::fromLatin1(data, static_cast<qsizetype>(n));
}

// A self-signed certificate with a fresh P-256 key, valid for a year.
Made make_self_signed(const char* common_name) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) throw Error(QStringLiteral("Could not create a key for the Cloud Worker certificates"));
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  // X.509 versions count from zero, so 2 means version 3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  // This points into the certificate itself: adding the entry changes the subject directly, and it
  // must not be freed here.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // The signature covers the fields above, so they must all be set before this call.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
    throw Error(QStringLiteral("Could not sign the Cloud Worker certificate"));
  std::unique_ptr<BIO, decltype(&BIO_free)> cb(BIO_new(BIO_s_mem()), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> kb(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(cb.get(), cert.get());
  PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return Made{bio_text(cb.get()), bio_text(kb.get())};
}

}  // namespace

std::array<QString, 5> SSLSessionManager::get_final_package() {
  static std::mutex m;
  static std::optional<std::array<QString, 5>> cached;
  std::lock_guard<std::mutex> g(m);
  // If making any of them throws, the cache stays empty and the next call starts again.
  if (!cached) {
    const Made server = make_self_signed("tavrix-worker");
    const Made app_ca = make_self_signed("tavrix-app-ca");
    const Made root = make_self_signed("tavrix-worker-root-ca");
    const Made user = make_self_signed("tavrix-app-user");
    cached = std::array<QString, 5>{server.cert_pem, server.key_pem, app_ca.cert_pem, root.cert_pem, user.cert_pem};
  }
  return *cached;
}

}  // namespace tavrixcore
