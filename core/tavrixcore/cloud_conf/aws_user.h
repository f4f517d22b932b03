#pragma once

#include <QString>

namespace tavrixcore {

// Who an AWS key belongs to; never carries credentials.
struct AwsUser {
  QString account_id;
  QString username;
  QString to_string() const { return username + QStringLiteral(" (account ") + account_id + QLatin1Char(')'); }
};

}  // namespace tavrixcore
