/*
 * Decides on AWS credentials by their shape alone and derives the account number and storage paths
 * of the simulated cloud. The check on an account object extracts its key pair and passes it to
 * the key check, which holds the on/off switch and the format rules. No state is kept between
 * calls; the paths follow the current simulation root.
 */
#include "tavrixcore/sim/sim_aws_backend.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

bool SimAwsBackend::enabled() { return core_conf_glbl().sim__aws_enabled.get(); }

OPResult SimAwsBackend::check_keys(const QString& access_key, const QString& secret_key) {
  // Tested before the format, so a malformed key reports NOT_CONFIGURED while AWS is switched off.
  if (!enabled())
    return OPResult::fail(QStringLiteral("AWS is not reachable from this installation"), {},
                          OPResultErrorCode::NOT_CONFIGURED);
  static const QRegularExpression key_re(QStringLiteral("^AKIA[0-9A-Z]{16}$"));
  if (!key_re.match(access_key).hasMatch() || secret_key.size() != 40)
    return OPResult::fail(QStringLiteral("The AWS access key is not valid"),
                          QStringLiteral("An access key is AKIA followed by 16 letters or digits, with a 40-character "
                                         "secret key"),
                          OPResultErrorCode::ACCESS_DENIED);
  // Such a key is well formed: these ten characters plus ten more satisfy the pattern above, which
  // allows testing a refusal apart from a typing error.
  if (access_key.startsWith(QLatin1String("AKIADENIED")))
    return OPResult::fail(QStringLiteral("Access denied for the AWS access key"), {}, OPResultErrorCode::ACCESS_DENIED);
  return OPResult::ok();
}

OPResult SimAwsBackend::check(const std::shared_ptr<CloudAuth>& auth) {
  auto aws = std::dynamic_pointer_cast<AWSCloudAuth>(auth);
  // The cast gives null both for a null pointer and for another kind of account.
  if (!aws)
    return OPResult::fail(QStringLiteral("An AWS account is needed for this region"), {},
                          OPResultErrorCode::UNAUTHORIZED);
  return check_keys(aws->aws_access_key_id, aws->aws_secret_access_key);
}

QString SimAwsBackend::account_id(const QString& access_key) {
  const QByteArray h = QCryptographicHash::hash(access_key.toUtf8(), QCryptographicHash::Sha256);
  QString digits;
  // One hash byte gives one digit, for example 0x1f = 31 gives 1, so the same key yields the same
  // number on each call.
  for (int i = 0; digits.size() < 12; ++i) digits += QString::number(static_cast<uchar>(h.at(i % h.size())) % 10);
  return digits;
}

QString SimAwsBackend::nodes_root(const QString& region_name) {
  return SimEnv::root() + QStringLiteral("/aws/nodes/") + region_name;
}

QString SimAwsBackend::accounts_path() { return SimEnv::root() + QStringLiteral("/aws/accounts.json"); }

}  // namespace tavrixcore
