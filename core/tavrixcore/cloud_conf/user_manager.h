#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/cloud_conf/aws_user.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// AWS users of an account (simulated: the accounts file below the simulation folder). Background jobs only.
// The calls are virtual so that a caller's tests can stand in for single steps.
class UserManager {
 public:
  virtual ~UserManager() = default;

  virtual std::pair<AwsUser, OPResult> who_am_i(const std::shared_ptr<CloudRegion>& region,
                                                const std::shared_ptr<CloudAuth>& auth);
  virtual std::pair<AwsUser, OPResult> create_tvx_user(const std::shared_ptr<CloudRegion>& region,
                                                       const std::shared_ptr<CloudAuth>& auth, const QString& username,
                                                       const QString& email, bool is_tvx_admin);
  // A new key pair for the user; the secret is kept protected in the accounts file.
  virtual std::pair<std::shared_ptr<AWSCloudAuth>, OPResult> create_user_auth(
      const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth, const QString& user_name);
  // Throws OperationError when the account is refused.
  virtual std::optional<QString> get_my_instance_profile(const std::shared_ptr<CloudRegion>& region,
                                                         const std::shared_ptr<CloudAuth>& auth);
};

}  // namespace tavrixcore
