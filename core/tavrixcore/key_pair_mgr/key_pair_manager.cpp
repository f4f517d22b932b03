#include "tavrixcore/key_pair_mgr/key_pair_manager.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <QFile>
#include <QRegularExpression>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

std::tuple<QString, QString, QString> KeyPairManager::get_latest_key_pair_name_and_path(
    const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>&, const QString& username) {
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
  QString user = username;
  user.replace(unsafe, QStringLiteral("_"));
  QString reg = region ? region->name : QStringLiteral("local");
  reg.replace(unsafe, QStringLiteral("_"));
  const QString name = QStringLiteral("tavrix-%1-%2").arg(user, reg);
  if (!CorePaths::make_private_dir(folder_)) throw Error(QStringLiteral("Could not create the folder %1").arg(folder_));
  const QString path = folder_ + QLatin1Char('/') + name + QStringLiteral(".pem");
  if (!QFile::exists(path)) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!key || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
      throw Error(QStringLiteral("Could not create the key pair %1").arg(name));
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    SafeWrite::File f(path);
    f.open(0600);
    f.write(data, n);
    f.commit(0600);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  return {name, path, QString()};
}

}  // namespace tavrixcore
