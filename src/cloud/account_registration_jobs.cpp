#include "cloud/account_registration_jobs.h"

#include <QCoreApplication>

#include "foundation/msg_box.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_conf/user_manager.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::AWSCloudAuth;
using tavrixcore::CloudConf;

namespace {

AccountRegistrationThread::UserManagerFactory& user_manager_factory() {
  static AccountRegistrationThread::UserManagerFactory factory;
  return factory;
}

std::shared_ptr<AWSCloudAuth> as_aws(const std::shared_ptr<tavrixcore::CloudAuth>& auth) {
  auto aws = std::dynamic_pointer_cast<AWSCloudAuth>(auth);
  if (!aws) throw tavrixcore::InvalidInputError(QStringLiteral("The credentials are not AWS credentials"));
  return aws;
}

}  // namespace

AccountRegistrationThread::AccountRegistrationThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                                                     std::shared_ptr<tavrixcore::CloudAuth> cloud_auth,
                                                     const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), cloud_auth(std::move(cloud_auth)), region(std::move(region)) {
  set_writes_data(true);
}

void AccountRegistrationThread::set_user_manager_factory(UserManagerFactory factory) {
  user_manager_factory() = std::move(factory);
}

std::unique_ptr<tavrixcore::UserManager> AccountRegistrationThread::_make_user_manager() {
  if (user_manager_factory()) return user_manager_factory()();
  return std::make_unique<tavrixcore::UserManager>();
}

void AccountRegistrationThread::_save_as_default(const QVariantMap& conf_dict) {
  raise_if_interrupted();
  core_conf().add_cloud_config_as_default(conf_dict);
}

SaveUserInfoThread::SaveUserInfoThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                                       std::shared_ptr<tavrixcore::CloudAuth> cloud_auth,
                                       std::optional<QString> mfa_device, const QString& success_msg,
                                       const QString& error_msg)
    : AccountRegistrationThread(parent, std::move(region), std::move(cloud_auth), success_msg, error_msg),
      mfa_device(std::move(mfa_device)) {}

void SaveUserInfoThread::_run() {
  logger().debug(QStringLiteral("Starting to set user info to config "));
  if (!region) throw tavrixcore::InvalidInputError(QStringLiteral("No AWS region was chosen"));
  raise_if_interrupted();
  const auto users = _make_user_manager();
  const auto [user, result] = users->who_am_i(region, cloud_auth);
  op_result = result;
  if (!op_result.success) return;
  raise_if_interrupted();
  const std::optional<QString> instance_profile = users->get_my_instance_profile(region, cloud_auth);
  const auto aws = as_aws(cloud_auth);
  QString access_key, secret_key;
  if (!aws->aws_profile) {
    access_key = aws->aws_access_key_id;
    secret_key = aws->aws_secret_access_key;
  }
  const CloudConf conf({.cloud = region->cloud,
                        .cloud_region_name = region->name,
                        .account_id = user.account_id,
                        .user_name = user.username,
                        .access_key = access_key,
                        .secret_key = secret_key,
                        .profile = aws->aws_profile.value_or(QString()),
                        .instance_profile_name = instance_profile.value_or(QString()),
                        .mfa_device = mfa_device.value_or(QString())});
  _save_as_default(conf.to_conf_dict());
  logger().debug(QStringLiteral("User saved to config : ") + user.to_string());
}

CreateUserThread::CreateUserThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                                   std::shared_ptr<tavrixcore::CloudAuth> cloud_auth, const QString& username,
                                   const QString& email, bool is_tvx_admin, const QString& success_msg,
                                   const QString& error_msg)
    : AccountRegistrationThread(parent, std::move(region), std::move(cloud_auth), success_msg, error_msg),
      username(username),
      email(email),
      is_tvx_admin(is_tvx_admin) {}

void CreateUserThread::_stop_if_cancelled() {
  if (!interruption_requested()) return;
  if (user_created) {
    const QString msg = STOPPED_AFTER_USER_TEXT.arg(username);
    logger().warning(msg);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [msg] { MsgBox(nullptr).warning(msg); }, Qt::QueuedConnection);
  }
  raise_if_interrupted();
}

void CreateUserThread::_run() {
  logger().debug(QStringLiteral("Running CreateUserThread"));
  if (!region) throw tavrixcore::InvalidInputError(QStringLiteral("No AWS region was chosen"));
  raise_if_interrupted();
  const auto users = _make_user_manager();
  const auto [user, created] = users->create_tvx_user(region, cloud_auth, username, email, is_tvx_admin);
  op_result = created;
  if (!op_result.success) return;
  user_created = true;
  _stop_if_cancelled();
  const auto [new_auth, keyed] = users->create_user_auth(region, cloud_auth, username);
  op_result = keyed;
  if (!op_result.success) return;
  logger().debug(QStringLiteral("User Created- ") + user.to_string());
  _stop_if_cancelled();
  const std::optional<QString> instance_profile = users->get_my_instance_profile(region, cloud_auth);
  const auto aws = as_aws(new_auth);
  const CloudConf conf({.cloud = region->cloud,
                        .cloud_region_name = region->name,
                        .account_id = user.account_id,
                        .user_name = user.username,
                        .access_key = aws->aws_access_key_id,
                        .secret_key = aws->aws_secret_access_key,
                        .instance_profile_name = instance_profile.value_or(QString())});
  _stop_if_cancelled();
  _save_as_default(conf.to_conf_dict());
  logger().debug(QStringLiteral("User saved to config : ") + user.to_string());
}
