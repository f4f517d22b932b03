#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"

namespace tavrixcore {
class K8sConfig;
class K8sTokenManager;
}  // namespace tavrixcore

// One task against one Kubernetes-hosted service: sign in, change the password, have a reset code e-mailed, or
// reset the password with that code. On success k8s_config holds the account. Passwords, the reset code and the
// tokens are never logged nor put into a message.
class K8sLoginThread : public TVXThread {
  Q_OBJECT

 public:
  inline static const QString LOGIN = QStringLiteral("LOGIN");
  inline static const QString CHANGE_PWD = QStringLiteral("CHANGE_PWD");
  inline static const QString RESET_PWD_SEND_CODE = QStringLiteral("RESET_PWD_SEND_CODE");
  inline static const QString RESET_PWD_CHANGE_WITH_CODE = QStringLiteral("RESET_PWD_CHANGE_WITH_CODE");

  inline static const QString LOGIN_FAILED =
      QStringLiteral("Login was not successful. Please check your information and try again.");
  inline static const QString CHANGE_FAILED =
      QStringLiteral("Changing password was not successful. Please check your information and try again.");
  inline static const QString CHANGED_BUT_LOGIN_FAILED = QStringLiteral(
      "Your password was changed, but signing in with the new password was not successful. Please sign in with "
      "your new password.");
  inline static const QString SEND_CODE_FAILED = QStringLiteral("Password reset code was not sent successfully");
  inline static const QString RESET_FAILED = QStringLiteral("Password reset was not successful");

  // Throws InvalidInputError "Unknown task" for any other task.
  K8sLoginThread(QObject* parent, const QString& task, const QString& host_url, const QString& email,
                 std::optional<QString> password = std::nullopt, std::optional<QString> old_password = std::nullopt,
                 std::optional<QString> reset_code = std::nullopt, const QString& success_msg = {},
                 const QString& error_msg = {});
  ~K8sLoginThread() override;

  // "http://" in front of a loopback host (localhost, 127.0.0.0/8, [::1]) without a scheme, "https://" in front of
  // any other address without one; an address with a scheme (any case) stays as typed.
  static QString with_scheme(const QString& host_url);

  const QString task;
  const QString host_url;
  const QString email;
  const std::optional<QString> password;
  const std::optional<QString> old_password;
  const std::optional<QString> reset_code;
  std::shared_ptr<tavrixcore::K8sTokenManager> k8s_token_mgr;
  std::shared_ptr<tavrixcore::K8sConfig> k8s_config;

 protected:
  void _run() override;

 private:
  void _prepare_token_manager(const QString& password);
  // Signs in with the token manager and builds k8s_config from its token.
  void _sign_in(const QString& with_password);
  void _login();
  void _change_password();
  void _reset_password();
};
