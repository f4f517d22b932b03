/*
 * Runs one account task against a Kubernetes-hosted service and leaves its outcome in op_result.
 * The constructor normalises the input and refuses an unknown task, so _run can pick the path by
 * task alone. Signing in goes through the token manager, whose token then fills k8s_config for the
 * console client. A changed or reset password is followed by a fresh login with the new one.
 */
#include "settings/k8s_login_thread.h"

#include <QRegularExpression>

#include "tavrixcore/api_k8s/cluster_definition.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::OPResult;

namespace {

const QString K8S = QStringLiteral("k8s");

// All three callers are catch (...) handlers, so the exception is still current while this result,
// flagged with exc_info, is built.
OPResult caught_failure(const QString& msg) {
  return OPResult({.success = false, .msg = msg, .exc_info = true, .exc_msg_in_details_only = true});
}

bool is_loopback_host(const QString& address) {
  static const QRegularExpression host_part(QStringLiteral("^(\\[[^\\]]*\\]|[^:/?#]*)"));
  const QString host = host_part.match(address).captured(1).toLower();
  if (host == QLatin1String("localhost") || host == QLatin1String("[::1]")) return true;
  static const QRegularExpression ipv4_127(QStringLiteral("^127(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}$"));
  return ipv4_127.match(host).hasMatch();
}

}  // namespace

K8sLoginThread::K8sLoginThread(QObject* parent, const QString& task, const QString& host_url, const QString& email,
                               std::optional<QString> password, std::optional<QString> old_password,
                               std::optional<QString> reset_code, const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      task(task),
      host_url(with_scheme(host_url)),
      email(email.trimmed().toLower()),
      password(std::move(password)),
      old_password(std::move(old_password)),
      reset_code(std::move(reset_code)) {
  // A sign-in writes nothing; a password change or reset does on the service.
  set_writes_data(task != LOGIN);
  // Inside this body the names mean the parameters, not the fields; password, old_password and
  // reset_code have already been moved from.
  if (task != LOGIN && task != CHANGE_PWD && task != RESET_PWD_SEND_CODE && task != RESET_PWD_CHANGE_WITH_CODE)
    throw tavrixcore::InvalidInputError(QStringLiteral("Unknown task"));
}

K8sLoginThread::~K8sLoginThread() = default;

QString K8sLoginThread::with_scheme(const QString& host_url) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  if (scheme.match(host_url).hasMatch()) return host_url;
  return (is_loopback_host(host_url) ? QStringLiteral("http://") : QStringLiteral("https://")) + host_url;
}

void K8sLoginThread::_run() {
  if (task == LOGIN) {
    _login();
  } else if (task == CHANGE_PWD) {
    _change_password();
  } else {
    _reset_password();
  }
}

void K8sLoginThread::_prepare_token_manager(const QString& with_password) {
  k8s_token_mgr = std::make_shared<tavrixcore::K8sTokenManager>(host_url, email, with_password);
}

void K8sLoginThread::_sign_in(const QString& with_password) {
  _prepare_token_manager(with_password);
  const tavrixcore::K8sToken token = k8s_token_mgr->login_with_credentials();
  // Reached only when the login did not throw; after a failed one k8s_config keeps its earlier
  // value.
  k8s_config = std::make_shared<tavrixcore::K8sConfig>(host_url, email, token.refresh_token, token.username);
}

void K8sLoginThread::_login() {
  try {
    _sign_in(password.value_or(QString()));
    tavrixcore::K8sConsoleClient client(std::make_shared<tavrixcore::K8sRegion>(k8s_config, K8S, K8S, K8S));
    auto [cluster, result] = client.get_cluster_definition();
    op_result = result;
    // The names are filled in only from a successful answer. After a failed one k8s_config is
    // already set, so op_result decides whether the task succeeded.
    if (op_result.success) {
      k8s_config->set_cluster_name(cluster.name);
      k8s_config->set_region_name(cluster.region_name);
    }
  } catch (...) {
    op_result = caught_failure(LOGIN_FAILED);
  }
}

void K8sLoginThread::_change_password() {
  try {
    _sign_in(old_password.value_or(QString()));
    tavrixcore::K8sConsoleClient client(std::make_shared<tavrixcore::K8sRegion>(k8s_config, K8S, K8S, K8S));
    op_result = client.change_password(email, old_password.value_or(QString()), password.value_or(QString()));
  } catch (...) {
    op_result = caught_failure(CHANGE_FAILED);
    return;
  }
  if (!op_result.success) return;
  _login();
  // The password is already changed here, so the failure says so and carries the login's message
  // along.
  if (!op_result.success) op_result = OPResult::fail(CHANGED_BUT_LOGIN_FAILED, op_result.msg);
}

void K8sLoginThread::_reset_password() {
  try {
    // No password or token is at hand in a reset, so this configuration names just the host and
    // the account.
    k8s_config = std::make_shared<tavrixcore::K8sConfig>(host_url, email);
    tavrixcore::K8sConsoleClient client(std::make_shared<tavrixcore::K8sRegion>(k8s_config));
    op_result = client.reset_password(email, reset_code, password);
  } catch (...) {
    op_result = caught_failure(reset_code ? RESET_FAILED : SEND_CODE_FAILED);
    return;
  }
  // Sending a code ends here, since there is no new password to sign in with yet.
  if (!op_result.success || task != RESET_PWD_CHANGE_WITH_CODE) return;
  _login();
  if (!op_result.success) op_result = OPResult::fail(CHANGED_BUT_LOGIN_FAILED, op_result.msg);
}
