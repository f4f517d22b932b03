/*
 * Simulates AWS user management on a JSON accounts file. That file maps an account id to its
 * users, and each user name to its fields and keys. Calls first have the credentials checked, then
 * the writing ones read the whole file, change it in memory and write it back. Most report failure
 * in the returned result, but the instance profile call throws.
 */
#include "tavrixcore/cloud_conf/user_manager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>

#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_aws_backend.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

namespace {

// Draws from the system's random generator, as the text also serves as a secret. The bound is
// exclusive, so indexes run from 0 to k - 1.
QString random_text(int n, const char* alphabet) {
  const int k = static_cast<int>(strlen(alphabet));
  QString s;
  for (int i = 0; i < n; ++i) s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(k)]);
  return s;
}

}  // namespace

std::pair<AwsUser, OPResult> UserManager::who_am_i(const std::shared_ptr<CloudRegion>& region,
                                                   const std::shared_ptr<CloudAuth>& auth) {
  const OPResult r = SimAwsBackend::check(auth);
  if (!r.success) return {AwsUser(), r};
  auto aws = std::dynamic_pointer_cast<AWSCloudAuth>(auth);
  // Credentials without a profile get a fixed user name.
  const QString name = aws->aws_profile.value_or(QStringLiteral("sim-user"));
  return {AwsUser{SimAwsBackend::account_id(aws->aws_access_key_id), name}, OPResult::ok()};
}

std::pair<AwsUser, OPResult> UserManager::create_tvx_user(const std::shared_ptr<CloudRegion>& region,
                                                          const std::shared_ptr<CloudAuth>& auth,
                                                          const QString& username, const QString& email,
                                                          bool is_tvx_admin) {
  auto [me, r] = who_am_i(region, auth);
  if (!r.success) return {AwsUser(), r};
  if (username.trimmed().isEmpty())
    return {AwsUser(), OPResult::fail(QStringLiteral("A user name is needed"), {}, OPResultErrorCode::INVALID_INPUT)};
  QJsonObject accounts = SimEnv::read_json(SimAwsBackend::accounts_path());
  // A missing account reads as an empty object, so the first user of an account needs no special
  // case.
  QJsonObject users = accounts.value(me.account_id).toObject();
  users.insert(username, QJsonObject{{"email", email}, {"admin", is_tvx_admin}});
  // JSON objects are values: `users` is a copy, and the change is lost unless it is put back into
  // `accounts`.
  accounts.insert(me.account_id, users);
  if (!SimEnv::write_json_private(SimAwsBackend::accounts_path(), accounts))
    return {AwsUser(), OPResult::fail(QStringLiteral("Could not write %1").arg(SimAwsBackend::accounts_path()))};
  return {AwsUser{me.account_id, username}, OPResult::ok(QStringLiteral("Created user %1").arg(username))};
}

std::pair<std::shared_ptr<AWSCloudAuth>, OPResult> UserManager::create_user_auth(
    const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth, const QString& user_name) {
  auto [me, r] = who_am_i(region, auth);
  if (!r.success) return {nullptr, r};
  // Four fixed characters and 16 random ones give a key id of 20.
  const QString key = QStringLiteral("AKIA") + random_text(16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  const QString secret = random_text(40, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  QJsonObject accounts = SimEnv::read_json(SimAwsBackend::accounts_path());
  QJsonObject users = accounts.value(me.account_id).toObject();
  QJsonObject user = users.value(user_name).toObject();
  QJsonArray keys = user.value("keys").toArray();
  // Appended, so the user's earlier keys stay listed. The file gets the protected secret, while
  // the plain one leaves only in the returned credentials.
  keys.append(QJsonObject{{"access_key", key}, {"secret_key", secret_store_glbl().protect(secret)}});
  // Each changed copy is put back into its parent, from the innermost outwards, before the file is
  // written.
  user.insert("keys", keys);
  users.insert(user_name, user);
  accounts.insert(me.account_id, users);
  // If the write fails the new key pair is not returned, so the caller never holds keys the file
  // does not know.
  if (!SimEnv::write_json_private(SimAwsBackend::accounts_path(), accounts))
    return {nullptr, OPResult::fail(QStringLiteral("Could not write %1").arg(SimAwsBackend::accounts_path()))};
  return {std::make_shared<AWSCloudAuth>(key, secret), OPResult::ok()};
}

// Once the check passes, this implementation returns the same fixed name for every account.
std::optional<QString> UserManager::get_my_instance_profile(const std::shared_ptr<CloudRegion>& region,
                                                            const std::shared_ptr<CloudAuth>& auth) {
  const OPResult r = SimAwsBackend::check(auth);
  if (!r.success) throw OperationError(r);
  return QStringLiteral("tavrix-sim-instance-profile");
}

}  // namespace tavrixcore
