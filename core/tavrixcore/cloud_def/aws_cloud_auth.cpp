#include "tavrixcore/cloud_def/aws_cloud_auth.h"

namespace tavrixcore {

AWSCloudAuth::AWSCloudAuth(QString aws_access_key_id, QString aws_secret_access_key, std::optional<QString> aws_profile,
                           std::optional<QString> aws_session_token)
    : aws_access_key_id(std::move(aws_access_key_id)),
      aws_secret_access_key(std::move(aws_secret_access_key)),
      aws_profile(std::move(aws_profile)),
      aws_session_token(std::move(aws_session_token)) {}

QVariantMap AWSCloudAuth::to_dict() const {
  QVariantMap m{{QStringLiteral("aws_access_key_id"), aws_access_key_id},
                {QStringLiteral("aws_secret_access_key"), aws_secret_access_key}};
  if (aws_profile) m.insert(QStringLiteral("aws_profile"), *aws_profile);
  if (aws_session_token) m.insert(QStringLiteral("aws_session_token"), *aws_session_token);
  return m;
}

QString AWSCloudAuth::to_string() const {
  if (aws_profile && !aws_profile->isEmpty()) return QStringLiteral("AWS profile ") + *aws_profile;
  // Only the last four characters of the key id, as consoles show it.
  const QString tail = aws_access_key_id.right(4);
  return QStringLiteral("AWS key ...") + tail;
}

}  // namespace tavrixcore
