#pragma once

#include <QString>
#include <memory>
#include <tuple>

#include "tavrixcore/cloud_def/cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_region.h"

namespace tavrixcore {

// Key pairs for AWS launches, one per user and region, kept as private key files (0600) in a folder.
class KeyPairManager {
 public:
  explicit KeyPairManager(QString folder) : folder_(std::move(folder)) {}
  // (name "tavrix-<username>-<region>", key file path, reserved ""); creates the key the first time.
  // Throws Error when the key cannot be written.
  std::tuple<QString, QString, QString> get_latest_key_pair_name_and_path(const std::shared_ptr<CloudRegion>& region,
                                                                          const std::shared_ptr<CloudAuth>& auth,
                                                                          const QString& username);

 private:
  QString folder_;
};

}  // namespace tavrixcore
