#pragma once

#include <QString>
#include <memory>

#include "tavrixcore/cloud_def/cloud_auth.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// The simulated AWS account checks: an access key "AKIA" + 16 upper-case letters or digits with a 40-character
// secret is accepted; keys beginning "AKIADENIED" are refused (ACCESS_DENIED). Nothing leaves this machine.
class SimAwsBackend {
 public:
  static bool enabled();  // sim__aws_enabled
  // Success, ACCESS_DENIED for refused or malformed keys, NOT_CONFIGURED when AWS is off.
  static OPResult check(const std::shared_ptr<CloudAuth>& auth);
  static OPResult check_keys(const QString& access_key, const QString& secret_key);
  // 12 digits derived from the access key.
  static QString account_id(const QString& access_key);
  static QString nodes_root(const QString& region_name);  // sim/aws/nodes/<region>
  static QString accounts_path();                         // sim/aws/accounts.json
};

}  // namespace tavrixcore
