#pragma once

#include <optional>

#include "tavrixcore/cloud_def/cloud_auth.h"

namespace tavrixcore {

class AWSCloudAuth : public CloudAuth {
 public:
  AWSCloudAuth(QString aws_access_key_id, QString aws_secret_access_key, std::optional<QString> aws_profile = {},
               std::optional<QString> aws_session_token = {});

  QString aws_access_key_id;
  QString aws_secret_access_key;
  std::optional<QString> aws_profile;
  std::optional<QString> aws_session_token;

  QVariantMap to_dict() const override;
  // "AWS key AKIA...WXYZ" or "AWS profile <name>": never the secret key or token.
  QString to_string() const override;
};

}  // namespace tavrixcore
