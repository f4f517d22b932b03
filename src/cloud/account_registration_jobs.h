#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"

namespace tavrixcore {
class CloudAuth;
class CloudRegion;
class UserManager;
}  // namespace tavrixcore

// Base of the two jobs that register an AWS account as the default cloud configuration. A job asked to stop
// (Cancel) stops before its next AWS call and before saving: after that point it creates no user and saves nothing.
// Keys are never logged nor put into a message.
class AccountRegistrationThread : public TVXThread {
  Q_OBJECT

 public:
  AccountRegistrationThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                            std::shared_ptr<tavrixcore::CloudAuth> cloud_auth, const QString& success_msg = {},
                            const QString& error_msg = {});

  // Makes the user manager of every job; tests put a stand-in for single AWS steps in place. Empty restores it.
  using UserManagerFactory = std::function<std::unique_ptr<tavrixcore::UserManager>()>;
  static void set_user_manager_factory(UserManagerFactory factory);

  const std::shared_ptr<tavrixcore::CloudAuth> cloud_auth;
  const std::shared_ptr<tavrixcore::CloudRegion> region;

 protected:
  static std::unique_ptr<tavrixcore::UserManager> _make_user_manager();
  // Saves the record as the default configuration unless the job was asked to stop.
  void _save_as_default(const QVariantMap& conf_dict);
};

// Identifies the chosen credentials with AWS, looks up the workers' instance profile and saves the account as the
// default configuration: a profile-based account keeps its profile name and no keys, typed keys are kept protected.
class SaveUserInfoThread : public AccountRegistrationThread {
  Q_OBJECT

 public:
  SaveUserInfoThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                     std::shared_ptr<tavrixcore::CloudAuth> cloud_auth,
                     std::optional<QString> mfa_device = std::nullopt, const QString& success_msg = {},
                     const QString& error_msg = {});

  const std::optional<QString> mfa_device;

 protected:
  void _run() override;
};

// Creates a new, minimum-privileged AWS user with the chosen credentials, makes its keys, looks up the instance
// profile (with the chosen credentials) and saves the new user's keys as the default configuration.
class CreateUserThread : public AccountRegistrationThread {
  Q_OBJECT

 public:
  inline static const QString KEYS_WITHOUT_USER_TEXT =
      QStringLiteral("The AWS user \"%1\" was created without keys; you can remove it in the AWS console.");
  inline static const QString STOPPED_AFTER_USER_TEXT = QStringLiteral(
      "Registering the AWS account was cancelled after the AWS user \"%1\" was created; it was not saved. You can "
      "remove it in the AWS console.");

  CreateUserThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                   std::shared_ptr<tavrixcore::CloudAuth> cloud_auth, const QString& username, const QString& email,
                   bool is_tvx_admin = false, const QString& success_msg = {}, const QString& error_msg = {});

  const QString username;
  const QString email;
  const bool is_tvx_admin;
  // True once the AWS user exists: a later failure leaves it behind without saved keys.
  std::atomic<bool> user_created{false};

 protected:
  void _run() override;

 private:
  // Stops when Cancel asked; a user made already is named in a box, since nobody takes the job's result then.
  void _stop_if_cancelled();
};
